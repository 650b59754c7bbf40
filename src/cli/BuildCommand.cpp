#include "cli/BuildCommand.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "build/PlcModulePreprocessor.h"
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

namespace {

struct BuildOptions {
  std::string path;
  bool il = false;
  bool order = false;
  bool lists = false;
  bool all = false;
  bool standardLibrary = true;
  bool stExtensions = false;  // WAITING is a statement of ST
  bool inOutByRef = false;    // every VAR_IN_OUT of a block call must be given
  bool ld2EdgesPerNetwork = false;
  bool sfcResetHold = false;  // charts get RESET and HOLD variables
  std::string listDir;
};

int Usage(const std::string& message) {
  std::fprintf(stderr,
               "plcc build: %s (usage: plcc build FILE [--all] [--il] [--order] [--lists DIR] [--no-stdlib] "
               "[--st-extensions] [--inout-by-ref] [--ld2-edges-per-network] [--sfc-reset-hold])\n",
               message.c_str());
  return 2;
}

void Print(const CString& text) {
  const std::string narrow = CStringToStdString(text);
  std::fwrite(narrow.data(), 1, narrow.size(), stdout);
}

void PrintLine(const CString& text) {
  Print(text);
  std::fputc('\n', stdout);
}

CString KindAndName(const CPlcObject& object) {
  CString kind;
  object.TypeName(kind);
  return kind + L" " + object.GetName().Get();
}

void PrintOrder(const char* title, const CPlcObjList& list) {
  std::printf("%s:\n", title);
  for (const CPlcObject* object : list) PrintLine(L"  " + KindAndName(*object));
}

void PrintUnitIL(const CPlcObject& object) {
  const CPlcProgram* unit = object.GetAsPOU();
  if (unit == nullptr) return;
  PrintLine(L"---- " + KindAndName(*unit) + L" ----");
  Print(unit->GetSourceCode());
  if (const CPlcFunctionBlock* block = unit->GetAsFunctionBlock())
    for (const CPlcObject* method : block->GetMethods()) PrintUnitIL(*method);
}

CString ListPath(const std::string& dir, const char* file) {
  const std::string path = (std::filesystem::path(dir) / file).string();
  return CString(Utf8ToWide(path.data(), path.size()));
}

}  // namespace

int RunBuild(int argc, char** argv) {
  BuildOptions options;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--il") {
      options.il = true;
    } else if (arg == "--all") {
      options.all = true;
    } else if (arg == "--no-stdlib") {
      options.standardLibrary = false;
    } else if (arg == "--order") {
      options.order = true;
    } else if (arg == "--st-extensions") {
      options.stExtensions = true;
    } else if (arg == "--inout-by-ref") {
      options.inOutByRef = true;
    } else if (arg == "--ld2-edges-per-network") {
      options.ld2EdgesPerNetwork = true;
    } else if (arg == "--sfc-reset-hold") {
      options.sfcResetHold = true;
    } else if (arg == "--lists") {
      if (i + 1 >= argc) return Usage("--lists needs a directory");
      options.lists = true;
      options.listDir = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option '" + arg + "'");
    } else if (!options.path.empty()) {
      return Usage("unexpected argument '" + arg + "'");
    } else {
      options.path = arg;
    }
  }
  if (options.path.empty()) return Usage("missing module file");

  const CString widePath(Utf8ToWide(options.path.data(), options.path.size()));
  CPlcModule module(widePath.GetString(), PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);

  // The standard library is read before the user's file and merged behind it.
  std::unique_ptr<CPlcModule> standard = options.standardLibrary ? LoadStandardLibrary() : nullptr;
  bool loaded = false;
  {
    CPPlcModule reader;
    reader.SetModule(&module);
    reader.SetResource(&resource);
    reader.SetMsgParser(&sink);
    reader.SetErrors(&errors);
    SetActivity("reading " + options.path);
    loaded = reader.PreProcessPlc(widePath.GetString());
  }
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
      std::error_code ignored;
      std::filesystem::create_directories(options.listDir, ignored);
      InstallUnitListWriter();
      env.bListFiles = true;
      files.Intialize(ListPath(options.listDir, "ST.lst"), ListPath(options.listDir, "FBD.lst"),
                      ListPath(options.listDir, "LD.lst"), ListPath(options.listDir, "SFC.lst"),
                      ListPath(options.listDir, "MACRO.lst"), ListPath(options.listDir, "Deps.lst"), &errors);
    }
    SetActivity("building " + options.path);
    CPlcModulePreprocessor driver(&module, &errors, &CPlcOperator::GetOperators(), env, files);
    built = driver.Execute(false);
    if (built) {
      compiled = module.GetBuildSet().GetBuildOrder().GetCount();
      if (options.all) {
        std::unordered_set<const CPlcObject*> before;
        for (const CPlcObject* unit : module.GetBuildSet().GetBuildOrder()) before.insert(unit);
        int more = 0;
        allCompiled = driver.CompileUnreachedUnits(more);
        compiled += more;
        for (const CPlcObjList* list : {&module.GetFunctionsList(), &module.GetFunctionBlocksList(),
                                        &module.GetProgramsList()})
          for (const CPlcObject* unit : *list)
            if (before.count(unit) == 0 && unit->GetAsPOU() != nullptr && unit->GetAsPOU()->IsCompiled())
              extra.push_back(unit);
      }
    }
  }

  for (const PLCERRREC& record : errors) PrintLine(CString(record.GetText()));
  const bool ok = loaded && built && allCompiled && errors.NumErrors() == 0;
  if (built) {
    if (compiled == 0 && !options.all)
      std::printf("compiled 0 units: no program is run by a task and none is forced into the allocation, "
                  "so no unit is reachable (--all compiles every unit)\n");
    else
      std::printf("compiled %d unit%s\n", compiled, compiled == 1 ? "" : "s");
  }
  if (built && options.order) {
    PrintOrder("build order", module.GetBuildSet().GetBuildOrder());
    PrintOrder("allocation order", module.GetBuildSet().GetAllocationOrder());
  }
  if (built && options.il) {
    for (const CPlcObject* unit : module.GetBuildSet().GetBuildOrder()) PrintUnitIL(*unit);
    for (const CPlcObject* unit : extra) PrintUnitIL(*unit);
  }
  if (loaded) std::printf("%s\n", ok ? "build succeeded" : "build failed");
  std::fflush(stdout);
  return ok ? 0 : 1;
}
