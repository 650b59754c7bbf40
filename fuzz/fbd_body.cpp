// FBD and LD bodies in both stored forms (XML and the legacy network text),
// read as the FBD and LD translators read a unit's body.

#include "fbd/PlcFBDCode.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CString text;
  if (!fuzz::DecodeInput(data, size, text)) return 0;
  fuzz::RecordProgramErrors();
  for (const NetType type : {NET_FBD, NET_LD}) {
    fuzz::AsPlccMain([&] {
      CString message;
      std::unique_ptr<CPlcFBDCode> code(
          CPlcFBDCode::Deserialize(text.GetString(), &message, type == NET_LD ? L"ErrParsLD.txt" : L"ErrParsFBD.txt", type));
    });
  }
  return 0;
}
