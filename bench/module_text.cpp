// Reading a module text of 2,000 function blocks and 2,000 programs with their
// variable blocks and IL bodies: the parse, the duplicate-name checks and the
// cutting of the bodies must stay linear in the number of units. MB/s counts
// characters of text, one "byte" per character.
#include <benchmark/benchmark.h>

#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"

namespace {

std::wstring MakeModule(int units) {
  std::wstring text = L"TYPE\n  Mode : (IDLE, RUN, STOP);\nEND_TYPE\nVAR_GLOBAL\n  gIn : BOOL;\n  gOut : INT;\nEND_VAR\n";
  for (int i = 0; i < units; ++i) {
    const std::wstring n = std::to_wstring(i);
    text += L"FUNCTION_BLOCK Fb" + n + L" { CODE:IL }\nVAR_INPUT\n  x : INT;\nEND_VAR\nVAR_OUTPUT\n  y : INT;\nEND_VAR\n" +
            L"VAR\n  mode : Mode;\n  count : INT := 0;\nEND_VAR\n  LD x\n  ADD 1\n  ST y\nEND_FUNCTION_BLOCK\n";
    text += L"PROGRAM Prg" + n + L" { CODE:IL }\nVAR\n  inst : Fb" + n + L";\nEND_VAR\n" +
            L"  CAL inst(x := gOut)\n  LD inst.y\n  ST gOut\nEND_PROGRAM\n";
  }
  text += L"RESOURCE R ON CPU\n  TASK T (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n";
  return text;
}

void BM_ReadModuleText(benchmark::State& state) {
  const std::wstring text = MakeModule(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CPlcModule module(L"BENCH", PLCMODULE_STANDARD);
    CPlcResource resource;
    CMsgParser sink;
    CPlcErrors errors;
    CPPlcModule parser;
    parser.SetModule(&module);
    parser.SetResource(&resource);
    parser.SetMsgParser(&sink);
    parser.SetErrors(&errors);
    const bool ok = parser.PreProcessPlcString(text.c_str(), L"bench.st");
    if (!ok) state.SkipWithError("module text did not load");
    benchmark::DoNotOptimize(module.GetProgramsList().GetCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_ReadModuleText)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
