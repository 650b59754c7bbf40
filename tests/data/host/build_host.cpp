// Reads a small module text with CPPlcModule and builds it with
// CPlcModulePreprocessor, as a host environment does.
#include <cstdio>

#include "build/PlcModulePreprocessor.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"

namespace {

// Instruction list with one function and one program bound to a task. The call in Main passes the
// current result as value: 21 goes in, value plus value gives 42, and that is what ST x stores.
const wchar_t* const kModule =
    L"FUNCTION Twice : INT { CODE:IL }\n"
    L"VAR_INPUT\n  value : INT;\nEND_VAR\n"
    L"  LD value\n  ADD value\n  ST Twice\n"
    L"END_FUNCTION\n\n"
    L"PROGRAM Main { CODE:IL }\n"
    L"VAR\n  x : INT;\nEND_VAR\n"
    L"  LD 21\n  Twice\n  ST x\n"
    L"END_PROGRAM\n\n"
    L"RESOURCE PLC ON CPU\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n\n"
    L"PROGRAM Main WITH Cyclic;\n";

}  // namespace

int main() {
  if (CPlcIdent::CheckName(L"INT")) {
    std::fprintf(stderr, "build_host: CheckName(\"INT\") is true\n");
    return 1;
  }
  CPlcModule module(L"host", PLCMODULE_STANDARD);
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  bool loaded = false;
  {
    // The reader is given pointers to objects declared outside the block, so they outlive it.
    CPPlcModule reader;
    reader.SetModule(&module);
    reader.SetResource(&resource);
    reader.SetMsgParser(&sink);
    reader.SetErrors(&errors);
    loaded = reader.PreProcessModule(kModule, L"host.st");
  }
  bool built = false;
  // A failed load skips the build and leaves built false, so the final check reports both.
  if (loaded) {
    CPlcModulePreprocessorEnv env;
    CPlcModulePreprocessorListFiles files;
    CPlcModulePreprocessor driver(&module, &errors, &CPlcOperator::GetOperators(), env, files);
    built = driver.Execute(false);
  }
  // Runs on success too, so the records are printed whatever the outcome.
  for (const PLCERRREC& record : errors)
    std::fprintf(stderr, "%s\n", CStringToStdString(CString(record.GetText())).c_str());
  const int units = module.GetBuildSet().GetBuildOrder().GetCount();
  // Two units are expected, the function Twice and the program Main; the resource and its task do
  // not count.
  if (!loaded || !built || errors.NumErrors() != 0 || units != 2) {
    std::fprintf(stderr, "build_host: loaded %d, built %d, %d units in the build order\n", loaded, built, units);
    return 1;
  }
  std::printf("build_host ok: %d units built\n", units);
  return 0;
}
