#include "cli/ExportCommand.h"

#include <cstdio>

#include "cli/CommandSupport.h"
#include "cli/Messages.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"

int RunExport(const ExportOptions& options) {
  const CString widePath = Wide(options.path);
  CPlcModule module(widePath.GetString(), PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);

  const bool loaded = ReadModuleFile(widePath, module, resource, sink, errors);
  if (!loaded || errors.NumErrors() != 0) {
    PrintMessages(errors, options.path, &module);
    std::fflush(stdout);
    return 1;
  }

  const CString name = options.hasName ? Wide(options.name) : CPath(widePath).Name();
  const CString version = options.hasVersion ? Wide(options.version) : module.GetVersion();
  bool written = false;
  CString failure;
  try {
    written = module.SaveToPLCopenXML(CPath(Wide(options.out)), name, version, Wide(options.author),
                                      Wide(options.comment), Wide(options.companyURL), &errors);
  } catch (const CXMLException& error) {
    failure = error.Description();
  }
  PrintMessages(errors, options.path, &module);
  if (!written) {
    std::fprintf(stdout, "%s: cannot be written", options.out.c_str());
    if (!failure.IsEmpty()) std::fprintf(stdout, " (%s)", CStringToStdString(failure).c_str());
    std::fprintf(stdout, "\n");
  }
  std::fflush(stdout);
  return written ? 0 : 1;
}
