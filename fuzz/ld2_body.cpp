// LD2 bodies in their XML form, read as the LD2 translator reads a unit's
// body: a CLD2Exception (thrown as a pointer) is its own to catch.

#include "ld2/PlcLD2Objects.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CString text;
  if (!fuzz::DecodeInput(data, size, text)) return 0;
  fuzz::RecordProgramErrors();
  fuzz::AsPlccMain([&] {
    CPlcLD2Code code;
    try {
      code.XMLDeserialize(text.GetString());
    } catch (CLD2Exception* exception) {
      delete exception;
    }
  });
  return 0;
}
