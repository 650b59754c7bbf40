// Making and destroying the instruction model as a build does, without the
// parse: per IL line an instruction with one operand reference, appended to
// the code's owning list, all destroyed with the list. Reports IL lines per
// second; the same with the threads of a host that builds modules in
// parallel (the pools' thread caches and their shared depot).
#include <benchmark/benchmark.h>

#include "build/PlcCode.h"
#include "core/PlcObjList.h"

namespace {

void MakeAndDestroy(int lines) {
  CPlcObjList code(false, L"Code");
  for (int i = 0; i < lines; ++i) {
    CPlcInstr* instr = new CPlcInstr();
    instr->SetPosition(i);
    instr->AddOperand(new CPlcOprRef());
    code.AddTail(instr);
  }
  benchmark::DoNotOptimize(code.GetCount());
}

void BM_ModelLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) MakeAndDestroy(lines);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ModelLines)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelLines)->Arg(100000)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
