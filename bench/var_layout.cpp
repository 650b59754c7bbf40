// Memory layout of structured variables as code generators ask for it: the
// flat leaves of large arrays of nested structures, the flat values of a
// large initial value, and assignment checks over every pair of elementary
// types. Reported as leaves, values and checks per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "types/PlcInit.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"
#include "types/PlcVarUtils.h"

namespace {

// Returns a raw pointer from new, so the caller has to pass it on. The offset is relative to the
// start of the enclosing structure, not to the whole variable.
CPlcVar* Member(const wchar_t* name, const wchar_t* type, int offset) {
  CPlcVar* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->AccessAddr().SetOffset(offset);
  return var;
}

// By this layout one Outer holds 1 + 4 * 3 + 1 = 14 elementary members, so an argument of 1000
// describes 14000 of them.
void BM_FlattenArrayOfNestedStructures(benchmark::State& state) {
  // Inner {BOOL, INT, REAL}, size 8; Outer {DINT, ARRAY[0..3] OF Inner, LREAL}, size 48.
  CPlcStruct inner;
  inner.AddVar(Member(L"b", L"BOOL", 0));
  // Offset 2 rather than 1 keeps the INT aligned after the one-byte BOOL; the REAL at 4 then ends
  // at 8, the size set below.
  inner.AddVar(Member(L"i", L"INT", 2));
  inner.AddVar(Member(L"r", L"REAL", 4));
  inner.SetDataSize(8);
  CPlcStruct outer;
  outer.AddVar(Member(L"d", L"DINT", 0));
  CPlcVar* items = Member(L"items", L"Inner", 4);
  items->SetBaseObject(&inner);
  items->GetDims()[0].SetDimension(4);
  outer.AddVar(items);
  // The four Inner elements take bytes 4 to 35; the LREAL starts at 40, the next multiple of 8,
  // and ends at 48.
  outer.AddVar(Member(L"l", L"LREAL", 40));
  outer.SetDataSize(48);

  CPlcVar array;
  array.GetType().SetType(L"Outer");
  array.SetBaseObject(&outer);
  array.GetDims()[0].SetDimension(static_cast<int>(state.range(0)));

  std::size_t leaves = 0;
  for (auto _ : state) {
    // Fresh vectors in each pass keep flat.size() to that pass alone, and their growth is part of
    // the measured time.
    std::vector<CPlcVar*> flat;
    std::vector<int> offsets;
    utils::CPlcVarUtils::FlattenHierarchy(&array, flat, offsets, 0, 1);
    leaves += flat.size();
    benchmark::DoNotOptimize(offsets.data());
  }
  state.counters["leaves/s"] = benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlattenArrayOfNestedStructures)->Arg(1000)->Arg(100000);

void BM_FlattenInitialValue(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  CString text = L"[";
  // Three groups give [0, 4(1), 1, 4(2), 2, 4(3)]. The repetition 4(n) stands for four values, so
  // a group describes five.
  for (int i = 0; i < groups; ++i) text.AppendFormat(i == 0 ? L"%d, 4(%d)" : L", %d, 4(%d)", i, i + 1);
  text += L"]";
  CPlcInit init;
  init.SetInitString(text.GetString());
  // Done before the loop, so building the values from the text is not timed.
  init.UpdateValues();

  std::size_t values = 0;
  for (auto _ : state) {
    std::vector<CPlcInitValue*> flat;
    utils::CPlcVarUtils::FlattenHierarchy(&init, flat);
    values += flat.size();
    benchmark::DoNotOptimize(flat.data());
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlattenInitialValue)->Arg(1000)->Arg(50000);

void BM_FitsInEveryElementaryPair(benchmark::State& state) {
  // 24 type names, the last two a reference and a pointer to INT.
  static const wchar_t* const kTypes[] = {L"BOOL",  L"SINT",   L"USINT", L"BYTE",  L"INT",   L"UINT",  L"WORD",
                                          L"DINT",  L"UDINT",  L"DWORD", L"LINT",  L"ULINT", L"LWORD", L"REAL",
                                          L"LREAL", L"STRING", L"WSTRING", L"TIME", L"LTIME", L"DATE", L"DT",
                                          L"TOD",   L"@INT",   L"INT^"};
  std::vector<std::unique_ptr<CPlcVar>> vars;
  for (const wchar_t* type : kTypes) {
    vars.push_back(std::make_unique<CPlcVar>());
    vars.back()->GetType().SetType(type);
  }
  std::size_t checks = 0;
  for (auto _ : state) {
    for (const auto& target : vars)
      for (const auto& source : vars) benchmark::DoNotOptimize(target->FitsIn(*source, true, CPUADDR_SIZE_64));
    // Both orders of a pair and each type against itself count: 24 * 24 = 576 checks per pass.
    checks += vars.size() * vars.size();
  }
  state.counters["checks/s"] = benchmark::Counter(static_cast<double>(checks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FitsInEveryElementaryPair);

}  // namespace
