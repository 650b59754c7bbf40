// The ST source map of a function block of 2,000 to 8,000 lines with as many
// variables: every line assigns an expression of three variables and an
// array access to a fourth; the map is built for an instance path. Reports
// lines per second.
#include <benchmark/benchmark.h>

#include "build/PlcSTSourceMap.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "types/PlcVar.h"

namespace {

struct Project {
  CPlcModule module{L"Bench", PLCMODULE_STANDARD};
  CPlcFunctionBlock* unit = new CPlcFunctionBlock();

  explicit Project(int lines) {
    unit->SetName(L"UNIT");
    unit->SetSourceType(TYSOURCE_ST);
    for (int i = 0; i < lines; ++i) {
      auto* var = new CPlcVar();
      CString name;
      name.Format(L"v%d", i);
      var->SetName(name.GetString());
      var->GetType().SetType(L"INT");
      if (i % 2 == 0) {
        var->GetDims()[0].SetMinIndex(0, false);
        var->GetDims()[0].SetMaxIndex(9, false);
      }
      unit->AddVar(var);
    }
    module.AccessFunctionBlocksList().AddTail(unit);
    CString text;
    for (int i = 0; i < lines; ++i) {
      const int a = (i * 7) % lines, b = (i * 13) % lines, c = (i * 31) % lines;
      text.AppendFormat(L"v%d := v%d + v%d * 2 - v%d[v%d];\n", i, a, b, (c / 2) * 2, b);
    }
    unit->SetSourceCode(text);
  }
};

void BM_ProcessSource(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Project project(lines);
  CPlcModuleSymbols symbols(&project.module, false, false);
  CPlcSTSourceMap map;
  for (auto _ : state) benchmark::DoNotOptimize(map.ProcessSource(project.unit, &symbols, false, L"Main.Inst"));
  state.counters["lines_per_second"] = benchmark::Counter(
      static_cast<double>(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rows"] = map.size();
}
BENCHMARK(BM_ProcessSource)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
