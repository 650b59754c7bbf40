#include "cli/CommandSupport.h"

#include <cstdio>
#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"

void PrintLine(const CString& text) {
  std::string narrow = CStringToStdString(text);
  narrow += '\n';
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

bool ReadModuleFile(const CString& path, CPlcModule& module, CPlcResource& resource, CMsgParser& sink,
                    CPlcErrors& errors) {
  CPPlcModule parser;
  parser.SetModule(&module);
  parser.SetResource(&resource);
  parser.SetMsgParser(&sink);
  parser.SetErrors(&errors);
  return parser.PreProcessPlc(path.GetString());
}

bool OnlyObjectsLeftOut(const CPlcErrors& errors) {
  for (const PLCERRREC& record : errors) {
    if (record.type != MSG_ERROR) continue;
    // X0000 body language, X0001 type without base type, X0005 array
    // without base type, X0040 element that cannot be read: the object is
    // not in the module.
    const bool leftOut = record.letter == L'X' &&
                         (record.code == 0 || record.code == 1 || record.code == 5 || record.code == 40);
    if (!leftOut) return false;
  }
  return true;
}
