// The SFC translation of charts into IL.
//
// A chain of steps and transitions with variable conditions, read, walked,
// simplified and generated (MB/s of IL written); and a generated chart of
// about 500 steps in blocks of six: an alternative divergence into two
// steps that converge again, then a simultaneous divergence into two steps
// that converge, with IL and ST actions. The large chart is timed through
// CPlcSFCCode::Deserialize alone and through CPlcSFCPreprocess::PreProcess
// (which reads it too and compiles every body), in steps per second. The
// chart is also written as the module sfc_translate_module.st in the working
// directory, for measuring the peak memory of a whole `plcc build` (GNU
// time -v).
//
// Growth of the chain, release build, one iteration under callgrind
// (inclusive instructions of PreProcess; --cache-sim=yes --LL=524288,8,64
// adds the misses of a 512 KB cache):
//   valgrind --tool=callgrind --callgrind-out-file=cg.out bench_sfc_translate
//       --benchmark_filter='^BM_SFCTranslateChain/1000$' --benchmark_min_time=0.0000001
//   callgrind_annotate --inclusive=yes cg.out | grep 'CPlcSFCPreprocess::PreProcess'
//                                      100 steps   1,000 steps
//   instructions                       8.59 M      90.0 M      (x10.5)
//   misses of a 512 KB cache           3.7 k       275 k
//   time, one run (ms)                 1.54        27.2        (x17.7)
// The translation costs the same per step at both sizes (the step names
// grow by a digit). The chart of 1,000 steps with its objects and its IL
// text no longer fits the core's cache, which the time shows and the
// instructions do not.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "platform/CString.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCPreprocess.h"
#include "types/PlcVar.h"

namespace {

// Steps S0 .. S<n-1>, each followed by a transition on X<i>, ending in a jump to S0.
std::wstring ChainText(int steps) {
  std::wstring text = L"$N:N1^ 0,0\n";
  for (int i = 0; i < steps; ++i) {
    const std::wstring n = std::to_wstring(i);
    text += L"$ACT:S" + n + L"^ 0,0," + (i == 0 ? L"1" : L"0") + L" @P IN1 C:A" + n + L" OUT1 C:B" + n + L" $E\n";
    text += L"$TR:T" + n + L"^ 0,0,0 @PCD IN1 X" + n + L" C:B" + n + L" 0 @P OUT1 C:" +
            (i + 1 < steps ? L"A" + std::to_wstring(i + 1) : std::wstring(L"J")) + L" 0 $E\n";
  }
  return text + L"$J:J1^ 0,0 @N S0 @P C:J $E\n$E\n";
}

void BM_SFCTranslateChain(benchmark::State& state) {
  const std::wstring chart = ChainText(static_cast<int>(state.range(0)));
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  CPlcModuleSymbols symbols(&module, false, false);
  int64_t bytes = 0;
  for (auto _ : state) {
    CPlcProgram unit;
    unit.SetName(L"Main");
    unit.SetSourceType(TYSOURCE_SFC);
    unit.SetSourceCode(chart.c_str());
    CPlcErrors errors;
    CPlcSFCPreprocess translator(&symbols, true, false, false);
    translator.m_pErrors = &errors;
    CString text;
    if (!translator.PreProcess(&unit, &text, true, nullptr, nullptr)) state.SkipWithError("translation failed");
    bytes += text.GetLength();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SFCTranslateChain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

constexpr int kBlocks = 84;          // six steps each: 504 steps
constexpr int kStepsPerBlock = 6;

// The chart with its STEP blocks: per block an IL action on the first step
// and an ST action on the first step of the alternative branches.
std::wstring BranchedChart(int blocks) {
  std::wstring net = L"$N:N1^ 0,0\n";
  std::wstring bodies;
  for (int k = 0; k < blocks; ++k) {
    const std::wstring n = std::to_wstring(k);
    const std::wstring next = k + 1 < blocks ? L"I" + std::to_wstring(k + 1) : std::wstring(L"J");
    net += L"$ACT:A" + n + L"^ 0,0," + (k == 0 ? L"1" : L"0") + L" @P IN1 C:I" + n + L" OUT1 C:a" + n + L" @CD IL" +
           n + L" $E\n";
    net += L"$TR:D" + n + L"^ 0,0,1 @PCD OUT1 X" + n + L" C:b" + n + L" 0 OUT2 Y" + n + L" C:c" + n +
           L" 0 @P IN1 C:a" + n + L" 0 $E\n";
    net += L"$ACT:B" + n + L"^ 0,0,0 @P IN1 C:b" + n + L" OUT1 C:bo" + n + L" @CD ST" + n + L" $E\n";
    net += L"$ACT:C" + n + L"^ 0,0,0 @P IN1 C:c" + n + L" OUT1 C:co" + n + L" $E\n";
    net += L"$TR:V" + n + L"^ 0,0,3 @PCD IN1 P" + n + L" C:bo" + n + L" 0 IN2 Q" + n + L" C:co" + n +
           L" 0 @P OUT1 C:d" + n + L" 0 $E\n";
    net += L"$ACT:E" + n + L"^ 0,0,0 @P IN1 C:d" + n + L" OUT1 C:e" + n + L" $E\n";
    net += L"$TR:F" + n + L"^ 0,0,2 @PCD IN1 GO C:e" + n + L" 0 @P OUT1 C:f" + n + L" 0 OUT2 C:g" + n + L" 0 $E\n";
    net += L"$ACT:G" + n + L"^ 0,0,0 @P IN1 C:f" + n + L" OUT1 C:fo" + n + L" $E\n";
    net += L"$ACT:H" + n + L"^ 0,0,0 @P IN1 C:g" + n + L" OUT1 C:go" + n + L" $E\n";
    net += L"$TR:W" + n + L"^ 0,0,4 @PCD OUT1 DONE C:" + next + L" 0 @P IN1 C:fo" + n + L" 0 IN2 C:go" + n +
           L" 0 $E\n";
    bodies += std::wstring(k == 0 ? L"INITIAL_STEP" : L"STEP") + L" IL" + n +
              L" :\n\t{ CODE:IL }\n\tLD\tcount\n\tADD\t1\n\tST\tcount\nloop:\tLD\tflag\n\tJMPC\tloop\nEND_STEP\n";
    bodies += L"STEP ST" + n + L" :\n\t{ CODE:ST }\nIF flag THEN\n  count := count + " + n +
              L";\nELSE\n  count := count - 1;\nEND_IF;\nEND_STEP\n";
  }
  net += L"$J:J1^ 0,0 @N A0 @P C:J $E\n$E\n";
  return net + bodies;
}

// The module that plcc builds: the chart in a program run by a task.
void WriteModule(const std::wstring& chart) {
  static bool written = false;
  if (written) return;
  written = true;
  std::ofstream out("sfc_translate_module.st", std::ios::binary);
  const CString wide(chart.c_str());
  out << "PROGRAM Chart WITH Cyclic;\n\nPROGRAM Chart { CODE:SFC }\nVAR\n  flag : BOOL;\n  count : INT;\nEND_VAR\n"
      << WideToUtf8(wide.GetString(), static_cast<std::size_t>(wide.GetLength()))
      << "END_PROGRAM\n\nRESOURCE Board ON Cpu\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n";
}

void SetSteps(benchmark::State& state, int steps) {
  state.counters["steps"] = steps;
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_SFCDeserializeBranched(benchmark::State& state) {
  const std::wstring chart = BranchedChart(kBlocks);
  CPlcProgram owner;
  owner.SetName(L"Chart");
  for (auto _ : state) {
    int code = 0;
    std::unique_ptr<CPlcSFCParsingResult> result(
        CPlcSFCCode::Deserialize(chart.c_str(), &owner, &code, nullptr, nullptr));
    if (!result) state.SkipWithError("chart not read");
    benchmark::DoNotOptimize(result.get());
  }
  SetSteps(state, kBlocks * kStepsPerBlock);
}
BENCHMARK(BM_SFCDeserializeBranched)->Unit(benchmark::kMillisecond);

void BM_SFCTranslateBranched(benchmark::State& state) {
  const std::wstring chart = BranchedChart(kBlocks);
  WriteModule(chart);
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  CPlcModuleSymbols symbols(&module, false, false);
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto unit = std::make_unique<CPlcProgram>();
    unit->SetName(L"Chart");
    unit->SetSourceType(TYSOURCE_SFC);
    unit->SetSourceCode(chart.c_str());
    for (const auto& [name, type] : {std::pair{L"flag", L"BOOL"}, std::pair{L"count", L"INT"}}) {
      auto* var = new CPlcVar();
      var->SetName(name);
      var->GetType().SetType(type);
      unit->AddVar(var);
    }
    CPlcProgram* added = unit.get();
    module.AccessProgramsList().AddTail(unit.release());
    symbols.SetPlcObjectContext(added);
    state.ResumeTiming();
    CPlcErrors errors;
    CPlcSFCPreprocess translator(&symbols, true, false, false);
    translator.m_pErrors = &errors;
    CString text;
    if (!translator.PreProcess(added, &text, false, nullptr, nullptr)) state.SkipWithError("translation failed");
    bytes += text.GetLength();
    benchmark::DoNotOptimize(text);
    state.PauseTiming();
    module.AccessProgramsList().Remove(added, true);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes);
  SetSteps(state, kBlocks * kStepsPerBlock);
}
BENCHMARK(BM_SFCTranslateBranched)->Unit(benchmark::kMillisecond);

}  // namespace
