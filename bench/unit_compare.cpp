// The compare of two FBD units whose bodies are the large shared FBD body
// (FBDBenchBody.h) in its XML form, the second with one network changed:
// both bodies are read and paired network by network. Reports MB of body
// text (both sides) per second.

#include <benchmark/benchmark.h>

#include <list>

#include "FBDBenchBody.h"
#include "core/PlcProgram.h"

namespace {

void BM_UnitCompareFBD(benchmark::State& state) {
  auto code = fbdbench::Body();
  const CString mine = code->InternalXMLSerialize(L"FBD");
  code->networks.GetHead()->label = L"changed";
  const CString theirs = code->InternalXMLSerialize(L"FBD");
  CPlcProgram a, b;
  a.SetName(L"P");
  b.SetName(L"P");
  a.SetSourceType(TYSOURCE_FBD);
  b.SetSourceType(TYSOURCE_FBD);
  a.SetSourceCode(mine);
  b.SetSourceCode(theirs);
  for (auto _ : state) {
    std::list<CCompareDiffField> fields;
    std::list<CCompareDiffItem> items;
    const int count = a.Compare(b, COMPARE_FLAT, fields, items);
    if (count != 1 || items.size() != 1) state.SkipWithError("unexpected compare result");
    benchmark::DoNotOptimize(items);
  }
  // Every character of the bodies is ASCII.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (mine.GetLength() + theirs.GetLength()));
}
BENCHMARK(BM_UnitCompareFBD)->Unit(benchmark::kMillisecond);

}  // namespace
