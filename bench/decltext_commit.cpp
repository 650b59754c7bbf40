// Declaration text manager: committing a function block text of many
// declaration lines into the model (with the users' initial-value texts),
// and renaming one variable in place in such a text.

#include <benchmark/benchmark.h>

#include <string>

#include "core/PlcFunctionBlock.h"
#include "types/IECTextVarManager.h"

namespace {

CString MakeDeclaration(int lines) {
  std::wstring text = L"FUNCTION_BLOCK Bench\nVAR_INPUT\n\tstart : BOOL;\nEND_VAR\nVAR\n";
  for (int i = 0; i < lines; ++i) {
    const std::wstring n = std::to_wstring(i);
    switch (i % 3) {
      case 0: text += L"\tcounter" + n + L" : INT := " + n + L"; (* counter *)\n"; break;
      case 1: text += L"\tname" + n + L" : STRING[20] := 'x';\n"; break;
      default: text += L"\tarr" + n + L" : ARRAY[0..9] OF REAL := [10(1.5)];\n"; break;
    }
  }
  text += L"END_VAR\n";
  return CString(text.c_str());
}

void BM_CommitFunctionBlock(benchmark::State& state) {
  const CString text = MakeDeclaration(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CPlcFunctionBlock fb;
    fb.SetName(L"Bench");
    plc::CIECTextVarManager().Commit(text, &fb);
    benchmark::DoNotOptimize(fb.GetVarList().GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommitFunctionBlock)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_RenameVarInText(benchmark::State& state) {
  const CString text = MakeDeclaration(static_cast<int>(state.range(0)));
  plc::CIECTextVarManager manager;
  for (auto _ : state) benchmark::DoNotOptimize(manager.RenameVar(text, L"counter0", L"first", nullptr));
}
BENCHMARK(BM_RenameVarInText)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
