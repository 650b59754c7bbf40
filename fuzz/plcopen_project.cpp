// The PLCopen project import: a TC6 document read through the native loader
// entry (its "project" root takes the PLCopen branch), as plcc import and
// plcc check read a PLCopen file.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CString text;
  if (!fuzz::DecodeInput(data, size, text)) return 0;
  fuzz::AsPlccMain([&] {
    fuzz::PlccSession session;
    session.reader.PreProcessModuleXMLFile(text.GetString(), fuzz::kInputName);
  });
  return 0;
}
