// The legacy network text of FBD bodies. BM_FBDTextReadAndOrder reads the
// shared body (FBDBenchBody.h, 1,000 networks) back from its legacy text and
// orders every network; it reports MB of text per second. BM_FBDLongChainOrder
// orders one network that chains 5,000 boxes (read outside the timing) and
// reports the time per network.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "FBDBenchBody.h"

namespace {

void BM_FBDTextReadAndOrder(benchmark::State& state) {
  const CString text = fbdbench::Body()->Serialize(false, false);
  for (auto _ : state) {
    std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(text, nullptr));
    if (!code || code->networks.GetCount() != 1000) {
      state.SkipWithError("body not read back");
      break;
    }
    for (CPlcFBDNetwork* network : code->networks)
      if (!network->ExecutionOrder()) state.SkipWithError("network not ordered");
    benchmark::DoNotOptimize(code);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_FBDTextReadAndOrder)->Unit(benchmark::kMillisecond);

// V0 -> b1 -> b2 -> ... -> b5000 -> V1, each box fed on IN and driving OUT.
std::wstring LongChain(int count) {
  std::wstring text = L"$N:1^ 100,100\n";
  text += L"\t$V:0^ 0,0,I\n\t\t@N start\n\t\t@P\n\t\tC:w0\n\t$E\n";
  text += L"\t$V:1^ 0,0,O\n\t\t@N finish\n\t\t@P\n\t\tC:w" + std::to_wstring(count) + L"\n\t$E\n";
  text += L"\t$C:w0^ 0,0\n\t\t@P\n\t\tV:0\n\t\tFB:b1.IN\n\t$E\n";
  for (int i = 1; i <= count; ++i) {
    const std::wstring id = L"b" + std::to_wstring(i);
    const std::wstring in = L"w" + std::to_wstring(i - 1);
    const std::wstring out = L"w" + std::to_wstring(i);
    text += L"\t$FB:" + id + L"^ " + std::to_wstring(i * 10) + L",0, 40\n\t\t@N TP\n\t\t@PI\n\t\tIN  C:" + in +
            L"\n\t\t@PO\n\t\tOUT  C:" + out + L"\n\t$E\n";
    const std::wstring to = i == count ? std::wstring(L"V:1") : L"FB:b" + std::to_wstring(i + 1) + L".IN";
    text += L"\t$C:" + out + L"^ 0,0\n\t\t@P\n\t\tFB:" + id + L".OUT\n\t\t" + to + L"\n\t$E\n";
  }
  return text + L"$E\n";
}

void BM_FBDLongChainOrder(benchmark::State& state) {
  const std::wstring text = LongChain(5000);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeFBD(text.c_str(), nullptr));
    state.ResumeTiming();
    if (!code || !code->networks.GetHead()->ExecutionOrder()) {
      state.SkipWithError("chain not ordered");
      break;
    }
    state.PauseTiming();
    code.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FBDLongChainOrder)->Unit(benchmark::kMillisecond);

}  // namespace
