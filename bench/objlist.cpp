// Object lists over up to 100,000 objects: building a unique-name owning list,
// name look-ups, ascending index loops through the cursor, compares, the
// constant pool's pattern (look up, then append when missing) and building
// and destroying an owning list that is only appended to and iterated.
//
// Growth, release build, one iteration under callgrind (inclusive
// instructions; --cache-sim=yes --LL=524288,8,64 or --LL=33554432,16,64 adds
// the misses of a 512 KB or a 32 MB cache):
//   valgrind --tool=callgrind --callgrind-out-file=cg.out bench_objlist
//       --benchmark_filter='^BM_FindByName/100000$' --benchmark_min_time=0.0000001
//   callgrind_annotate --inclusive=yes cg.out | grep FindFilledKey
//                                      1,000     10,000    100,000
//   FindByName, the look-ups (FindFilledKey, every name once)
//     instructions                     213 k     2.25 M    22.2 M     (x10.6, x9.8)
//     misses of a 512 KB cache         31        46 k      560 k
//     misses of a 32 MB cache          -         2         212 k
//     time, one run (us)               15.8      238       5,390      (x15, x23)
//   AppendIterateDestroy (the benchmark function less MakeNames)
//     instructions                     1.72 M    17.5 M    175 M      (x10.1, x10.0)
//     misses of a 512 KB cache         233       120 k     1.33 M
//     misses of a 32 MB cache          -         33        456 k
//     time, one run (us)               117       1,530     44,600     (x13, x29)
// Both cost the same instructions per object at every size. A look-up reads
// one slot of the name table at a place its hash gives, and the object and
// the key texts behind it; the table of 100,000 names (4 MB) and the objects
// with their texts no longer fit the caches, so that each look-up, and each
// object made, walked and deleted, waits on memory: the time per object grows
// with the misses, not with the work.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/PlcObjList.h"

namespace {

class BenchObject : public CPlcObject {
 public:
  explicit BenchObject(const CString& name) {
    SetObjectType(PLCOBJ_VAR);
    SetName(name.GetString());
  }
  BenchObject(const BenchObject& other) = default;
  CPlcObject* CreateCopy() const override { return new BenchObject(*this); }
};

std::vector<CString> MakeNames(int count) {
  std::vector<CString> names;
  names.reserve(count);
  for (int i = 0; i < count; ++i) {
    CString name;
    name.Format(L"Var_%d", i * 7919 % count);  // not in key order
    names.push_back(name);
  }
  return names;
}

void Fill(CPlcObjList& list, const std::vector<CString>& names) {
  for (const CString& name : names) list.AddTail(new BenchObject(name));
}

void BM_BuildUniqueOwningList(benchmark::State& state) {
  const auto names = MakeNames(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CPlcObjList list(false, true, L"vars");
    Fill(list, names);
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetComplexityN(state.range(0));
}

void BM_FindByName(benchmark::State& state) {
  const auto names = MakeNames(static_cast<int>(state.range(0)));
  CPlcObjList list(false, true, L"vars");
  Fill(list, names);
  const std::vector<CPlcIdent> keys(names.begin(), names.end());
  for (auto _ : state) {
    for (const CPlcIdent& key : keys) benchmark::DoNotOptimize(list.FindByName(key));
  }
  state.SetComplexityN(state.range(0));
}

void BM_AscendingIndexLoop(benchmark::State& state) {
  CPlcObjList list(false, L"vars");
  Fill(list, MakeNames(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    const unsigned count = static_cast<unsigned>(list.size());
    for (unsigned i = 0; i < count; ++i) benchmark::DoNotOptimize(list[i]);
  }
  state.SetComplexityN(state.range(0));
}

void BM_CompareList(benchmark::State& state) {
  const auto names = MakeNames(static_cast<int>(state.range(0)));
  CPlcObjList a(false, true, L"a"), b(false, true, L"b");
  Fill(a, names);
  Fill(b, names);
  b.Reverse();
  const bool byPosition = state.range(1) != 0;
  for (auto _ : state) {
    std::list<CCompareDiffItem> items;
    benchmark::DoNotOptimize(a.CompareList(b, COMPARE_FLAT, byPosition, DIFF_OBJECT, items));
  }
  state.SetComplexityN(state.range(0));
}

// The pattern of a unit's constant pool: each name is looked up first and
// appended only when missing, so every look-up files the previous append.
void BM_FindThenAppend(benchmark::State& state) {
  const auto names = MakeNames(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CPlcObjList list(false, L"consts");
    for (const CString& name : names)
      if (list.FindByName(name.GetString()) == nullptr) list.AddTail(new BenchObject(name));
    benchmark::DoNotOptimize(list.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// An instruction list: appended to, iterated, then destroyed with its
// objects; nothing looks it up by name.
void BM_AppendIterateDestroy(benchmark::State& state) {
  const auto names = MakeNames(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CPlcObjList list(false, L"instructions");
    Fill(list, names);
    std::size_t count = 0;
    for (const CPlcObject* obj : list) count += obj->GetName().GetLength();
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_RenameAll(benchmark::State& state) {
  const auto names = MakeNames(static_cast<int>(state.range(0)));
  CPlcObjList list(false, true, L"vars");
  Fill(list, names);
  int round = 0;
  for (auto _ : state) {
    // Renaming goes through the parent list, which walks to the object: the
    // loop is quadratic by nature, so it runs over the first 1,000 only.
    ++round;
    unsigned i = 0;
    for (CPlcObject* obj : list) {
      if (i++ == 1000) break;
      obj->FormatName(L"R%d_%u", round, i);
    }
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_BuildUniqueOwningList)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_FindByName)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_AscendingIndexLoop)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_CompareList)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_RenameAll)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(BM_FindThenAppend)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_AppendIterateDestroy)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
