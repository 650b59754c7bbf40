// The native project and library loader: a "main" or "lib" document read
// into the module, as plcc check reads a project file. A "project" root takes
// the PLCopen import branch of the same entry.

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
