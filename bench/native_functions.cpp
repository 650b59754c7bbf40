// Lookups in the native-function catalogue, as the translators make one per
// called function name: every catalogue name in mixed case, and as many
// names of user functions that are not in it. Reports lookups per second.

#include <benchmark/benchmark.h>

#include <vector>

#include "build/PlcNativeFunctions.h"
#include "platform/CString.h"

namespace {

std::vector<CString> Names() {
  std::vector<CString> names;
  for (const PLCOP_FUNTYPESDEF_INT_& row : GetNativeFunctionRows()) {
    CString name(row.name);
    name.MakeLower();
    names.push_back(name);
    CString user;
    user.Format(L"UserFunction_%d", static_cast<int>(names.size()));
    names.push_back(user);
  }
  return names;
}

void BM_NativeFunctionLookup(benchmark::State& state) {
  const std::vector<CString> names = Names();
  GetNativeFunctionInfo(L"ABS", nullptr);  // the catalogue is built on first use
  for (auto _ : state) {
    int found = 0;
    for (const CString& name : names) {
      bool isNative = false;
      const CPlcFunTypeDef& def = GetNativeFunctionInfo(name.GetString(), &isNative);
      found += isNative ? def.numPars : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(names.size()));
}
BENCHMARK(BM_NativeFunctionLookup);

}  // namespace
