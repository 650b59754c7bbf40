// A whole build of the generated module of GeneratedModule.h. Only
// CPlcModulePreprocessor::Execute is timed; reading the module text is not.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "GeneratedModule.h"
#include "build/PlcModulePreprocessor.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

namespace {

using bench::GeneratedModule;
using bench::Generate;

struct Loaded {
  CPlcModule module{L"BENCH", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
};

void BM_ExecuteGeneratedModule(benchmark::State& state) {
  const GeneratedModule& generated = Generate();
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    auto loaded = std::make_unique<Loaded>();
    {
      CPPlcModule reader;
      reader.SetModule(&loaded->module);
      reader.SetResource(&loaded->resource);
      reader.SetMsgParser(&loaded->sink);
      reader.SetErrors(&loaded->errors);
      ok = reader.PreProcessPlcString(generated.text.c_str(), L"bench.st") && ok;
    }
    state.ResumeTiming();
    CPlcModulePreprocessor driver(&loaded->module, &loaded->errors, &CPlcOperator::GetOperators());
    ok = driver.Execute(false) && ok;
    benchmark::DoNotOptimize(loaded->module.GetBuildSet().GetBuildOrder().GetCount());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("the generated module did not build");
  state.counters["IL lines"] = static_cast<double>(generated.lines);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(generated.lines), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ExecuteGeneratedModule)->Unit(benchmark::kMillisecond)->Iterations(3);
