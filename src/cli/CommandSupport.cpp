#include "cli/CommandSupport.h"

#include <cstdio>
#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/UnitBodyCheck.h"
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
  SetActivity("reading " + CStringToStdString(path));
  if (!parser.PreProcessPlc(path.GetString())) return false;
  // Reading module text includes reading its bodies' stored form; an XML
  // document's bodies were read with it.
  if (parser.ReadAsModuleText()) ReportUnreadableBodies(module, errors);
  return true;
}
