// The IEC text writer over large objects: a function block with up to
// 100,000 variables (with groups, descriptions and initial values), a list of
// enumerations, and the declaration text of one VAR block.
//
// Growth, release build, one iteration under callgrind (inclusive
// instructions of the call timed; --cache-sim=yes --LL=524288,8,64 or
// --LL=33554432,16,64 adds the misses of a 512 KB or a 32 MB cache):
//   valgrind --tool=callgrind --callgrind-out-file=cg.out bench_iec_writer
//       --benchmark_filter='^BM_SaveFunctionBlock/100000$' --benchmark_min_time=0.0000001
//   callgrind_annotate --inclusive=yes cg.out | grep 'CPlcSource::SaveFunctionBlock'
//                                      1,000     10,000    100,000 variables
//   SaveFunctionBlock
//     instructions                     3.25 M    32.1 M    306 M      (x9.9, x9.6)
//     misses of a 512 KB cache         11 k      152 k     1.50 M
//     misses of a 32 MB cache          -         27        1.28 M
//     time, one run (ms)               0.78      12.1      131        (x15.5, x10.8)
//   ComputeIECDeclaration (CIECDeclarationUtils)
//     instructions                     3.91 M    39.3 M               (x10.0)
//     misses of a 512 KB cache         9.6 k     281 k
//     time, one run (ms)               0.52      5.84                 (x11.2)
// The writers cost the same per variable at every size. Their time grows
// faster where the variables with their texts, and the text written (4
// bytes a character), leave a cache: 1,000 variables about fill the core's
// 512 KB, 100,000 exceed the 32 MB shared one. On a loaded machine the step
// out of the core's cache measured up to x21.
#include <benchmark/benchmark.h>

#include "core/PlcFunctionBlock.h"
#include "core/PlcObjList.h"
#include "exchange/PlcSource.h"
#include "types/IECDeclarationUtils.h"
#include "types/PlcEnum.h"
#include "types/PlcVar.h"

namespace {

CPlcVar* MakeVar(int i, CLASSVAR cls) {
  CPlcVar* var = new CPlcVar();
  CString name;
  name.Format(L"Var_%d", i);
  var->SetName(name.GetString());
  var->GetType().SetType(L"DINT");
  var->SetClass(cls);
  var->SetGroup(i % 10 == 0 ? L"G1" : L"G2");
  if (i % 3 == 0) var->SetDescription(L"a \"described\" variable");
  if (i % 2 == 0) var->GetInit().SetInitString(L"42");
  return var;
}

void BM_SaveFunctionBlock(benchmark::State& state) {
  CPlcFunctionBlock fb;
  fb.SetName(L"Big");
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) fb.AddVar(MakeVar(i, i % 2 == 0 ? CLASSVAR_LOCAL : CLASSVAR_INPUT));
  fb.SetSourceType(TYSOURCE_ST);
  fb.SetSourceCode(L"x := 1;\n");
  CPlcSource writer(true);
  for (auto _ : state) {
    writer.SaveFunctionBlock(&fb, true, true, true, false);
    benchmark::DoNotOptimize(writer.GetSourceText().GetLength());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SaveFunctionBlock)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_SaveEnums(benchmark::State& state) {
  CPlcObjList list(false, L"enums");
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    CPlcEnum* e = new CPlcEnum();
    CString name;
    name.Format(L"Enum_%d", i);
    e->SetName(name.GetString());
    for (int k = 0; k < 5; ++k) {
      CPlcVar* element = new CPlcVar();
      CString elementName;
      elementName.Format(L"E%d", k);
      element->SetName(elementName.GetString());
      e->AddElement(element);
    }
    list.AddTail(e);
  }
  CPlcSource writer(true);
  for (auto _ : state) {
    writer.SaveEnums(&list);
    benchmark::DoNotOptimize(writer.GetSourceText().GetLength());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SaveEnums)->Arg(1000)->Arg(10000);

void BM_ComputeIECDeclaration(benchmark::State& state) {
  CPlcObjList vars(false, L"vars");
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) vars.AddTail(MakeVar(i, CLASSVAR_LOCAL));
  for (auto _ : state) {
    const CString text = plc::CIECDeclarationUtils::ComputeIECDeclaration(vars, SRCVAR_GLOBAL, ATTVAR_NONE, true);
    benchmark::DoNotOptimize(text.GetLength());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ComputeIECDeclaration)->Arg(1000)->Arg(10000);

}  // namespace
