#include "cli/BuildCommand.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "build/PlcModulePreprocessor.h"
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

// English descriptions of the codes a read and a build of IL units may give
// (the driver installs X4097 and X4098, the unit compiler its own two).
const PLCERR_TAB kBuildMessages[] = {
    {L'C', 1, L"syntax error"},
    {L'C', 4, L"the file cannot be read"},
    {L'C', 32, L"invalid macro call"},
    {L'C', 33, L"wrong number of macro parameters"},
    {L'C', 34, L"too many nested macro expansions"},
    {L'C', 35, L"conditional blocks are not allowed here"},
    {L'C', 36, L"invalid condition of a conditional block"},
    {L'C', 37, L"conditions refer to each other"},
    {L'C', 4097, L"unknown type"},
    {L'C', 4102, L"name already declared"},
    {L'C', 4353, L"label already defined"},
    {L'C', 4354, L"a constant cannot follow '.' in an operand"},
    {L'C', 4356, L"at most three indexes"},
    {L'C', 4358, L"an index needs an operand before it"},
    {L'C', 4359, L"invalid operand element"},
    {L'C', 4360, L"an index must be an integer"},
    {L'C', 4612, L"invalid decimal number"},
    {L'C', 4617, L"not a literal"},
    {L'C', 4864, L"function already declared"},
    {L'C', 5120, L"program already declared"},
    {L'C', 5376, L"function block already declared"},
    {L'C', 5632, L"pragma not allowed here"},
    {L'C', 5633, L"invalid pragma value"},
    {L'C', 6144, L"task priority already used in this resource"},
    {L'C', 16396, L"data-block alias cannot be resolved"},
    {L'C', 16397, L"a program run by a task cannot be called"},
    {L'G', 8193, L"unknown base type"},
    {L'G', 8194, L"more than three array dimensions"},
    {L'G', 8195, L"type definitions refer to each other"},
    {L'G', 8196, L"pointer to a pointer type"},
    {L'G', 8197, L"enumeration without elements"},
    {L'G', 8200, L"enumeration constant hidden by a global variable"},
};

struct BuildOptions {
  std::string path;
  bool il = false;
  bool order = false;
  bool lists = false;
  std::string listDir;
};

int Usage(const std::string& message) {
  std::fprintf(stderr, "plcc build: %s (usage: plcc build FILE [--il] [--order] [--lists DIR])\n", message.c_str());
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
    } else if (arg == "--order") {
      options.order = true;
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

  CPlcModule module(L"build", PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  errors.SetErrTab(kBuildMessages, static_cast<int>(sizeof(kBuildMessages) / sizeof(kBuildMessages[0])));

  bool loaded = false;
  {
    CPPlcModule reader;
    reader.SetModule(&module);
    reader.SetResource(&resource);
    reader.SetMsgParser(&sink);
    reader.SetErrors(&errors);
    const CString widePath(Utf8ToWide(options.path.data(), options.path.size()));
    loaded = reader.PreProcessPlc(widePath.GetString());
  }

  bool built = false;
  if (loaded) {
    CPlcModulePreprocessorEnv env;
    CPlcModulePreprocessorListFiles files;
    if (options.lists) {
      std::error_code ignored;
      std::filesystem::create_directories(options.listDir, ignored);
      InstallUnitListWriter();
      env.bListFiles = true;
      files.Intialize(ListPath(options.listDir, "ST.lst"), ListPath(options.listDir, "FBD.lst"),
                      ListPath(options.listDir, "LD.lst"), ListPath(options.listDir, "SFC.lst"),
                      ListPath(options.listDir, "MACRO.lst"), ListPath(options.listDir, "Deps.lst"), &errors);
    }
    CPlcModulePreprocessor driver(&module, &errors, &CPlcOperator::GetOperators(), env, files);
    built = driver.Execute(false);
  }

  for (const PLCERRREC& record : errors) PrintLine(CString(record.GetText()));
  const bool ok = loaded && built && errors.NumErrors() == 0;
  if (built && options.order) {
    PrintOrder("build order", module.GetBuildSet().GetBuildOrder());
    PrintOrder("allocation order", module.GetBuildSet().GetAllocationOrder());
  }
  if (built && options.il)
    for (const CPlcObject* unit : module.GetBuildSet().GetBuildOrder()) PrintUnitIL(*unit);
  if (loaded) std::printf("%s\n", ok ? "build succeeded" : "build failed");
  std::fflush(stdout);
  return ok ? 0 : 1;
}
