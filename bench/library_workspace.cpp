// The minimal workspace document of a large library: units spread over many
// group folders, structures and binary blobs, reported as objects per second.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "build/PlcBinaryBlob.h"
#include "core/PlcFunction.h"
#include "core/PlcModule.h"
#include "types/PlcStruct.h"

namespace {

void FillLibrary(CPlcModule& module, int count) {
  const unsigned char code[1] = {0};
  for (int i = 0; i < count; ++i) {
    CString name;
    name.Format(L"Fun_%d", i);
    CString group;
    // The number of groups grows with the library, so a group keeps about ten functions: count =
    // 100 gives 11 groups, Group_0 to Group_10, with nine or ten each. The + 1 also keeps the
    // divisor above zero when count is below 10.
    group.Format(L"Group_%d", i % (count / 10 + 1));
    auto function = std::make_unique<CPlcFunction>();
    function->SetName(name.GetString());
    function->SetGroup(group);
    // release() gives up the pointer, so from here on the module's list is what holds the
    // function.
    module.AccessFunctionsList().AddTail(function.release());
    auto structure = std::make_unique<CPlcStruct>();
    name.Format(L"Str_%d", i);
    structure->SetName(name.GetString());
    module.AccessStructsList().AddTail(structure.release());
    name.Format(L"Blob_%d", i);
    module.AddBinary(std::make_shared<CPlcBinaryBlob>(name, L"id", L"ARM", code, 1, std::vector<CPlcBinaryVariable>{},
                                                      std::map<CString, int>{}, 0, 1, 0, 0, 0, 0, 0));
  }
}

void BM_CreateMinimalLibraryWKSDOM(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CPlcModule module(L"/libs/Big.lib", PLCMODULE_IMPORTED);
  FillLibrary(module, count);
  // The module is filled once and stays in place; the loop times only the making of the document.
  for (auto _ : state) benchmark::DoNotOptimize(module.CreateMinimalLibraryWKSDOM(true, L"big library"));
  // Each step of FillLibrary adds a function, a structure and a blob, hence three objects per
  // count.
  state.SetItemsProcessed(state.iterations() * count * 3);
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_CreateMinimalLibraryWKSDOM)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);
