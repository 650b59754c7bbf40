// The XML body form of a large FBD body (FBDBenchBody.h). Writing times
// CPlcFBDCode::InternalXMLSerialize, reading CPlcXMLCode::ParseXMLGraphCode;
// both report MB of body text per second.

#include <benchmark/benchmark.h>

#include <memory>

#include "FBDBenchBody.h"
#include "fbd/PlcXMLCode.h"

namespace {

using fbdbench::Body;

void SetBytes(benchmark::State& state, const CString& text) {
  // The text as UTF-8 would be stored: every character here is ASCII.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}

void BM_FBDXMLWrite(benchmark::State& state) {
  auto code = Body();
  CString text;
  for (auto _ : state) {
    text = code->InternalXMLSerialize(L"FBD");
    benchmark::DoNotOptimize(text);
  }
  SetBytes(state, text);
}
BENCHMARK(BM_FBDXMLWrite)->Unit(benchmark::kMillisecond);

void BM_FBDXMLRead(benchmark::State& state) {
  const CString text = Body()->InternalXMLSerialize(L"FBD");
  CPlcXMLCode reader;
  for (auto _ : state) {
    std::unique_ptr<CPlcFBDCode> code(reader.ParseXMLGraphCode(text, false));
    if (!code || code->networks.GetCount() != 1000) state.SkipWithError("body not read back");
    benchmark::DoNotOptimize(code);
  }
  SetBytes(state, text);
}
BENCHMARK(BM_FBDXMLRead)->Unit(benchmark::kMillisecond);

}  // namespace
