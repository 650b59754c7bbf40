// Macro expansion and line correction of an ST unit of 5,000 to 20,000 lines: every
// line calls a macro with a local variable, every tenth line holds a
// conditional block (half kept, half dropped).
//
// Growth of CodePreprocessor, release build, one iteration under callgrind
// (inclusive instructions; --cache-sim=yes --LL=524288,8,64 adds the misses
// of a 512 KB cache):
//   valgrind --tool=callgrind --callgrind-out-file=cg.out bench_macro_expand
//       --benchmark_filter='^BM_CodePreprocessor/20000$' --benchmark_min_time=0.0000001
//   callgrind_annotate --inclusive=yes cg.out | grep 'CPlcMacroProcess::CodePreprocessor'
//                                      5,000     10,000    20,000 lines
//   instructions                       334 M     661 M     1,329 M    (x1.98, x2.01)
//   misses of a 512 KB cache           443 k     995 k     2.16 M
//   time, one run (ms)                 46.8      107       176        (x2.3, x1.6)
#include <benchmark/benchmark.h>

#include "build/PlcMacro.h"
#include "build/PlcMacroProcess.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "platform/Parser.h"
#include "types/PlcVar.h"

namespace {

struct Project {
  CPlcModule module{L"Bench", PLCMODULE_STANDARD};
  CPlcFunctionBlock unit;

  explicit Project(int lines) {
    auto* f = new CPlcFunction();
    f->SetName(L"HAVE");
    module.AccessFunctionsList().AddTail(f);
    auto* macro = new CPlcMacro();
    macro->SetName(L"SWAP");
    macro->SetSourceType(TYSOURCE_ST);
    macro->SetSourceText(L"#defvar T : INT; T := A; A := B; B := T;");
    for (const wchar_t* p : {L"A", L"B"}) {
      auto* var = new CPlcVar();
      var->SetOwner(macro);
      var->SetName(p);
      macro->GetParameters().AddTail(var);
    }
    macro->ProcessMacro();
    module.AccessMacrosList().AddTail(macro);

    CString text;
    for (int i = 0; i < lines; ++i) {
      if (i % 10 == 0) {
        text.AppendFormat(L"{IFDEF: %s} x%d := %d; {ENDIF}\n", (i % 20 == 0) ? L"HAVE" : L"NONE", i, i);
      } else {
        text.AppendFormat(L"SWAP(a[%d], b.c)\n", i);
      }
    }
    unit.SetName(L"UNIT");
    unit.SetSourceType(TYSOURCE_ST);
    unit.SetSourceCode(text);
  }
};

void BM_CodePreprocessor(benchmark::State& state) {
  Project project(static_cast<int>(state.range(0)));
  CPlcModuleSymbols symbols(&project.module, false, false);
  CString result;
  for (auto _ : state) {
    project.unit.AccessTempVarsList().Reset();
    CPlcMacroProcess process;
    benchmark::DoNotOptimize(process.CodePreprocessor(&project.unit, &result, &symbols, true));
  }
  state.counters["chars"] = static_cast<double>(result.GetLength());
}
BENCHMARK(BM_CodePreprocessor)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_AdjustPreprocessorReferences(benchmark::State& state) {
  Project project(10000);
  CPlcModuleSymbols symbols(&project.module, false, false);
  CString result;
  CPlcMacroProcess process;
  process.CodePreprocessor(&project.unit, &result, &symbols, true);
  CParser tokenizer(nullptr, 0, L'\'', L'\\');
  CParser::CreateSTtokenizer(&tokenizer, true, true);
  tokenizer.SetOptions(3);
  for (auto _ : state) {
    state.PauseTiming();
    tokenizer.Parse(result.GetString());
    state.ResumeTiming();
    CPlcMacroProcess::AdjustPreprocessorReferences(&tokenizer);
    benchmark::DoNotOptimize(tokenizer.GetTokenCount());
  }
  state.counters["tokens"] = static_cast<double>(tokenizer.GetTokenCount());
}
BENCHMARK(BM_AdjustPreprocessorReferences)->Unit(benchmark::kMillisecond);

}  // namespace
