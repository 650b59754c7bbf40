// Importing a CODESYS text export of 1,000 and 4,000 units (function blocks
// and programs with declarations, comments and ST bodies) plus a global list:
// the cut, the rewriting of every block, the loads and the merges must stay
// linear in the number of blocks. MB/s counts characters of the export.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "exchange/ExternalSourceCode.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"

namespace {

std::wstring MakeExport(int units) {
  std::wstring text = L"(* @NESTEDCOMMENTS := 'Yes' *)\nvar_global\n\tgIn AT %IX0.0 : BOOL; (* \"start\" *)\n"
                      L"\tgOut : INT;\nend_var\n";
  for (int i = 0; i < units / 2; ++i) {
    const std::wstring n = std::to_wstring(i);
    text += L"(* @PATH := '' *)\nFUNCTION_BLOCK Fb" + n +
            L"\n(* block " + n + L" *)\nVAR_INPUT\n\tx : INT;\nEND_VAR\nVAR_OUTPUT\n\ty : INT; (* result *)\nEND_VAR\n"
            L"VAR_TEMP\n\tt : STRING(20);\nEND_VAR\n(* @END_DECLARATION := '0' *)\n"
            L"IF x > 0 THEN\n\ty := x + 1;\nELSE\n\ty := 0;\nEND_IF\nEND_FUNCTION_BLOCK\n";
    text += L"PROGRAM Prg" + n + L"\nVAR\n\tinst : Fb" + n + L";\nEND_VAR\n(* @END_DECLARATION := '0' *)\n" +
            L"inst(x := gOut);\ngOut := inst.y;\nEND_PROGRAM\n";
  }
  return text;
}

void BM_ImportCodesysExport(benchmark::State& state) {
  const std::wstring text = MakeExport(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CPlcModule scratch(L"", PLCMODULE_STANDARD);
    CPlcResource resource;
    CMsgParser sink;
    CPlcErrors errors;
    CPPlcModule handler;
    handler.SetModule(&scratch);
    handler.SetResource(&resource);
    handler.SetMsgParser(&sink);
    handler.SetErrors(&errors);
    CExternalSourceCode importer(nullptr);
    std::unique_ptr<CPlcModule> module(importer.Import(text.c_str(), L"bench.EXP", &handler));
    if (!module || importer.GetLeftOutCount() != 0) state.SkipWithError("the export did not import");
    benchmark::DoNotOptimize(module.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_ImportCodesysExport)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
