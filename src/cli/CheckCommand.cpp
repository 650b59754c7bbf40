#include "cli/CheckCommand.h"

#include <cstdio>
#include <memory>

#include "cli/CommandSupport.h"
#include "cli/Messages.h"
#include "cli/StandardLibrary.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

int RunCheck(const std::string& path, bool standardLibrary) {
  // Library and target modules need a workspace document; a standard module does not.
  // Named with the file's path: units read from a project document take it
  // as their source name.
  const CString widePath(Utf8ToWide(path.data(), path.size()));
  CPlcModule module(widePath.GetString(), PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);

  // The standard library is read first and merged behind the user's units;
  // the messages printed are the user's file's alone.
  std::unique_ptr<CPlcModule> standard = standardLibrary ? LoadStandardLibrary() : nullptr;

  const bool loaded = ReadModuleFile(widePath, module, resource, sink, errors);
  const bool empty = loaded && HoldsNoDeclaration(module, resource);
  if (loaded && standard) MergeStandardLibrary(module, *standard);
  PrintMessages(errors, path, &module);
  if (empty) WarnNoDeclaration(path);
  std::fflush(stdout);
  return loaded && errors.NumErrors() == 0 && errors.NumGenericMsgs() == 0 ? 0 : 1;
}
