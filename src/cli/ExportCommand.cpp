/*
 * Reads a module file and saves it as PLCopen XML, mapping the outcome to the exit code. The read
 * and the save share one CPlcErrors, printed once on either way out after the read.
 */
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
  // A refusal is passed on as the exit code: 2 for the same file, 1 for an OUT that cannot be
  // written.
  if (const int refused = CheckOutputPath("export", options.path, options.out)) return refused;
  const CString widePath = Wide(options.path);
  CPlcModule module(widePath.GetString(), PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);

  const bool loaded = ReadModuleFile(widePath, module, resource, sink, errors);
  // Objects an import left out do not keep the rest from being written;
  // the exit code still says that something is missing.
  if (!loaded || !OnlyObjectsLeftOut(errors)) {
    PrintMessages(errors, options.path, &module);
    std::fflush(stdout);
    return 1;
  }
  // Taken before the save, so errors that SaveToPLCopenXML adds to the same list are printed but
  // do not change the exit code.
  const int result = errors.NumErrors() == 0 ? 0 : 1;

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
    // The reason in parentheses is there only when an exception supplied one; a plain false gives
    // the bare sentence.
    std::string text = "cannot be written";
    if (!failure.IsEmpty()) text += " (" + CStringToStdString(failure) + ")";
    PrintFileMessage(options.out, "error", text);
  }
  std::fflush(stdout);
  return written ? result : 1;
}
