// The SFC translation of a chart into IL: a chain of steps and transitions
// with variable conditions, read, walked, simplified and generated (MB/s of
// IL written).
#include <benchmark/benchmark.h>

#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "sfc/PlcSFCPreprocess.h"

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

}  // namespace
