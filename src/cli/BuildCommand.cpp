/*
 * Carries out a build from start to finish: it opens the list files, reads the module, merges the
 * standard library, runs the build driver and reports the outcome. RunBuild keeps the state in its
 * locals, and the helpers above it format text, print units and open the list files. The order
 * matters: the list folder is tried before the module is read, the list files are committed after
 * the driver is done, and the messages are tallied before the summary that counts them.
 */
#include "cli/BuildCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "build/PlcModulePreprocessor.h"
#include "cli/CommandSupport.h"
#include "cli/Activity.h"
#include "cli/Messages.h"
#include "cli/StandardLibrary.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "exchange/PlcUnitListWriter.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/OutputFile.h"

namespace {

CString KindAndName(const CPlcObject& object) {
  CString kind;
  object.TypeName(kind);
  return kind + L" " + object.GetName().Get();
}

void PrintOrder(const char* title, const CPlcObjList& list) {
  PrintLine(std::string(title) + ":");
  for (const CPlcObject* object : list) PrintLine(L"  " + KindAndName(*object));
}

// Calls itself for each method of a function block, so a block's IL is followed at once by that of
// its methods. An object that is no POU prints nothing.
void PrintUnitIL(const CPlcObject& object) {
  const CPlcProgram* unit = object.GetAsPOU();
  if (unit == nullptr) return;
  PrintLine(L"---- " + KindAndName(*unit) + L" ----");
  Print(unit->CopySourceCode());
  if (const CPlcFunctionBlock* block = unit->GetAsFunctionBlock())
    for (const CPlcObject* method : block->GetMethods()) PrintUnitIL(*method);
}

std::string Count(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string BuildSucceeded(int units, int warnings) {
  return "build succeeded: " + Count(units, "unit", "units") + ", " + Count(warnings, "warning", "warnings");
}

// Up to ten units are named, then how many more there are.
std::string BuildFailed(const MessageTally& tally, int warnings) {
  std::string text = "build failed: " + Count(tally.errors, "error", "errors") + ", " +
                     Count(warnings, "warning", "warnings");
  // With 12 units in the tally, ten are named and the text ends in " and 2 more"; with none it
  // stops after the two counts.
  const std::vector<std::string>& units = tally.unitsWithErrors;
  if (units.empty()) return text;
  constexpr std::size_t kNamed = 10;
  text += "; units with errors: ";
  for (std::size_t i = 0; i < units.size() && i < kNamed; ++i) text += (i == 0 ? "" : ", ") + units[i];
  if (units.size() > kNamed) text += " and " + std::to_string(units.size() - kNamed) + " more";
  return text;
}

// The order must match the call in RunBuild that hands the opened files over by index: a name
// moved here would put one list's text under another list's name.
const char* const kListNames[] = {"ST.lst", "FBD.lst", "LD.lst", "SFC.lst", "MACRO.lst", "Deps.lst"};
constexpr std::size_t kListCount = std::size(kListNames);

// Makes the list folder and starts its files; false, with the line naming
// the folder (or the file) and the reason printed, when they cannot be
// written.
bool OpenListFiles(const std::string& dir, std::array<COutputFile, kListCount>& lists) {
  // The error_code form returns a failure instead of throwing, and a folder that already exists is
  // no failure. Success here therefore does not show that files can be created in it, which is why
  // the checks below follow.
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  int error = made ? made.value() : 0;
  struct stat status {};
  if (error == 0 && ::stat(dir.c_str(), &status) != 0) error = errno;
  if (error == 0 && !S_ISDIR(status.st_mode)) error = ENOTDIR;
  // Adding a file to a folder takes both write and search permission on it.
  if (error == 0 && ::access(dir.c_str(), W_OK | X_OK) != 0) error = errno;
  if (error != 0) {
    PrintWriteFailure(dir, error);
    return false;
  }
  for (std::size_t i = 0; i < kListCount; ++i) {
    if (lists[i].Open((std::filesystem::path(dir) / kListNames[i]).string())) continue;
    PrintWriteFailure(lists[i].Path(), lists[i].Error());
    return false;
  }
  return true;
}

}  // namespace

int RunBuild(const BuildOptions& options) {
  // The list files are written whole or not at all, each under a temporary
  // name in the list folder until the build is over.
  std::array<COutputFile, kListCount> lists;
  if (options.lists && !OpenListFiles(options.listDir, lists)) {
    std::fflush(stdout);
    return 1;
  }

  const CString widePath(Utf8ToWide(options.path.data(), options.path.size()));
  CPlcModule module(widePath.GetString(), PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);

  // The standard library is read before the user's file and merged behind it.
  std::unique_ptr<CPlcModule> standard = options.standardLibrary ? LoadStandardLibrary() : nullptr;
  const bool loaded = ReadModuleFile(widePath, module, resource, sink, errors, false);
  // Asked before the merge, since the library's units would make an empty file look full.
  const bool empty = loaded && HoldsNoDeclaration(module, resource);
  if (loaded && standard) MergeStandardLibrary(module, *standard);

  bool built = false;
  bool allCompiled = true;
  int compiled = 0;
  // Units compiled beyond the build order (--all), in compilation order.
  std::vector<const CPlcObject*> extra;
  if (loaded) {
    CPlcModulePreprocessorEnv env;
    env.bSTExtensions = options.stExtensions;
    env.bVarInOutByRef = options.inOutByRef;
    CPlcModulePreprocessorListFiles files;
    env.bLD2Option = options.ld2EdgesPerNetwork;
    env.bSFCResetHold = options.sfcResetHold;
    if (options.lists) {
      InstallUnitListWriter();
      env.bListFiles = true;
      files.Intialize(&lists[0], &lists[1], &lists[2], &lists[3], &lists[4], &lists[5]);
    }
    SetActivity("building " + options.path);
    CPlcModulePreprocessor driver(&module, &errors, &CPlcOperator::GetOperators(), env, files);
    // May be 0 when the number of cores is not known; one thread is used then, unless the options
    // give a number.
    const unsigned cores = std::thread::hardware_concurrency();
    driver.SetThreadCount(options.threads > 0 ? options.threads : static_cast<int>(cores > 0 ? cores : 1));
    built = driver.Execute(false);
    if (built) {
      compiled = module.GetBuildSet().GetBuildOrder().GetCount();
      if (options.all) {
        // The units already in the build order, noted before the extra compilation, so that the IL
        // output below does not print them a second time.
        std::unordered_set<const CPlcObject*> before;
        for (const CPlcObject* unit : module.GetBuildSet().GetBuildOrder()) before.insert(unit);
        int more = 0;
        allCompiled = driver.CompileUnreachedUnits(more);
        // With 5 units in the build order and 2 more compiled here, the summary says 7 units.
        compiled += more;
        for (const CPlcObjList* list : {&module.GetFunctionsList(), &module.GetFunctionBlocksList(),
                                        &module.GetProgramsList()})
          for (const CPlcObject* unit : *list)
            if (before.count(unit) == 0 && unit->GetAsPOU() != nullptr && unit->GetAsPOU()->IsCompiled())
              extra.push_back(unit);
      }
    }
  }

  // A list file that cannot be completed fails the build; the ones after it
  // are not written.
  const COutputFile* unwritten = nullptr;
  // Depends on the load, not on the build's result: a failed build still commits its list files,
  // while a file that did not load commits none.
  if (loaded && options.lists) {
    for (COutputFile& list : lists) {
      if (list.Commit()) continue;
      unwritten = &list;
      break;
    }
  }

  MessageTally tally = PrintMessages(errors, options.path, &module);
  // A copy of the tally's count, because the warning about an empty file is printed separately and
  // has to be added by hand.
  int warnings = tally.warnings;
  if (empty) {
    WarnNoDeclaration(options.path);
    ++warnings;
  }
  if (unwritten != nullptr) {
    PrintWriteFailure(unwritten->Path(), unwritten->Error());
    ++tally.errors;
  }
  // The driver's result alone does not decide: an error in the collection, a failed extra unit or
  // an unwritten list file also gives exit code 1.
  const bool ok = loaded && built && allCompiled && errors.NumErrors() == 0 && unwritten == nullptr;
  // An empty file has had its own warning, so the note is left to files that declare something but
  // have no unit reached.
  if (built && compiled == 0 && !options.all && !empty)
    PrintFileMessage(options.path, "note",
                     "no program is run by a task and none is forced into the allocation, so no unit is "
                     "reachable (--all compiles every unit)");
  if (built && options.order) {
    PrintOrder("build order", module.GetBuildSet().GetBuildOrder());
    PrintOrder("allocation order", module.GetBuildSet().GetAllocationOrder());
  }
  if (built && options.il) {
    for (const CPlcObject* unit : module.GetBuildSet().GetBuildOrder()) PrintUnitIL(*unit);
    for (const CPlcObject* unit : extra) PrintUnitIL(*unit);
  }
  PrintDiagnostic(ok ? BuildSucceeded(compiled, warnings) : BuildFailed(tally, warnings));
  std::fflush(stdout);
  return ok ? 0 : 1;
}
