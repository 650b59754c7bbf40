#include "cli/CommandSupport.h"

#include <cstdio>
#include <string>

#include "cli/Messages.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"

void Print(const CString& text) {
  const std::string narrow = CStringToStdString(text);
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

void PrintLine(const CString& text) {
  std::string narrow = CStringToStdString(text);
  narrow += '\n';
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void PrintDiagnostic(const std::string& text) {
  std::fflush(stdout);
  std::string line = text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

CString Wide(const std::string& text) { return CString(Utf8ToWide(text.data(), text.size())); }

bool ReadModuleFile(const CString& path, CPlcModule& module, CPlcResource& resource, CMsgParser& sink,
                    CPlcErrors& errors) {
  CPPlcModule parser;
  parser.SetModule(&module);
  parser.SetResource(&resource);
  parser.SetMsgParser(&sink);
  parser.SetErrors(&errors);
  return parser.PreProcessPlc(path.GetString());
}

bool HoldsNoDeclaration(const CPlcModule& module, const CPlcResource& resource) {
  for (const CPlcObjList* list :
       {&module.GetFunctionsList(), &module.GetFunctionBlocksList(), &module.GetProgramsList(),
        &module.GetGlobalVarsList(), &module.GetStructsList(), &module.GetEnumsList(), &module.GetSubrangesList(),
        &module.GetTypeDefsList(), &module.GetMacrosList(), &module.GetInterfacesList(), &module.GetTasksList(),
        &resource.GetTasksList()})
    if (!list->empty()) return false;
  return true;
}

void WarnNoDeclaration(const std::string& file) {
  PrintFileMessage(file, "warning", "the file holds no declaration: no unit, type, variable or task");
}
