// The CODESYS text import: a whole export (.EXP) turned into a module, as
// plcc import runs it, and the same text as one unit body rewritten.

#include "exchange/ExternalSourceCode.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CString text;
  if (!fuzz::DecodeInput(data, size, text)) return 0;
  text.Replace(L"\r\n", L"\n");
  fuzz::AsPlccMain([&] {
    fuzz::PlccSession session;
    CExternalSourceCode importer(nullptr);
    std::unique_ptr<CPlcModule> module(importer.Import(text.GetString(), fuzz::kInputName, &session.reader));
  });
  fuzz::AsPlccMain([&] {
    CExternalSourceCode converter(nullptr);
    converter.ProcessCodesysCode(text);
  });
  return 0;
}
