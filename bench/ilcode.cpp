// Building and printing the instruction model of a large unit: one million
// IL instructions with an operand each and a label every ten instructions.
#include <benchmark/benchmark.h>

#include "build/PlcCode.h"

namespace {

// Fills a CPlcCode with synthetic instructions and measures three uses of it. The build benchmark
// times Fill itself, while the print and copy benchmarks fill one object before their loops and
// time ToString and the assignment alone.
constexpr int kInstructions = 1000000;

// Instructions cycle through LD, ADD and ST, and operand names repeat after var999. A label's
// target is the index of the instruction appended right after it: i = 20 adds L20 with target 20,
// then the instruction at position 20.
void Fill(CPlcCode& code, int count) {
  const CPlcOperator* ld = CPlcOperator::GetOperator(PLC_OPT_LD);
  const CPlcOperator* add = CPlcOperator::GetOperator(PLC_OPT_ADD);
  const CPlcOperator* st = CPlcOperator::GetOperator(PLC_OPT_ST);
  const CPlcOperator* ops[3] = {ld, add, st};
  const wchar_t* names[3] = {L"LD", L"ADD", L"ST"};
  CString text;
  for (int i = 0; i < count; ++i) {
    if (i % 10 == 0) {
      auto* label = new CPlcLabel();
      text.Format(L"L%d", i);
      label->SetName(text.GetString());
      label->SetTarget(i);
      code.GetLabelList().AddTail(label);
    }
    auto* instr = new CPlcInstr();
    instr->SetOperator(ops[i % 3]);
    instr->SetName(names[i % 3]);
    instr->SetPosition(i);
    auto* opr = new CPlcOprRef();
    text.Format(L"var%d", i % 1000);
    opr->SetName(text.GetString());
    instr->AddOperand(opr);
    code.GetInstrList().AddTail(instr);
  }
}

void BM_BuildInstructions(benchmark::State& state) {
  for (auto _ : state) {
    // Declared inside the loop, so that each pass starts empty; destroying the filled object is
    // therefore part of the measured time.
    CPlcCode code;
    Fill(code, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(code.GetInstrList().GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildInstructions)->Arg(kInstructions)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintInstructions(benchmark::State& state) {
  CPlcCode code;
  Fill(code, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CString text = code.ToString();
    benchmark::DoNotOptimize(text.GetLength());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrintInstructions)->Arg(kInstructions)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyCode(benchmark::State& state) {
  CPlcCode code;
  Fill(code, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new target for each pass keeps the assignment from replacing earlier contents. Its
    // destruction is timed as well.
    CPlcCode copy;
    copy = code;
    benchmark::DoNotOptimize(copy.GetInstrList().GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyCode)->Arg(kInstructions)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
