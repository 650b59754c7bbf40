// SFC bodies in both stored forms (XML and the IEC text form with its STEP
// and TRANSITION blocks), read as the SFC translator reads a program's body.

#include "core/PlcProgram.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcXMLSFCCode.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CString text;
  if (!fuzz::DecodeInput(data, size, text)) return 0;
  fuzz::RecordProgramErrors();
  fuzz::AsPlccMain([&] {
    CPlcProgram owner;
    owner.SetName(L"FUZZ");
    int code = 1;
    CSourceRef position;
    std::unique_ptr<CPlcSFCParsingResult> result(
        CPlcSFCCode::Deserialize(text.GetString(), &owner, &code, &position, nullptr));
  });
  return 0;
}
