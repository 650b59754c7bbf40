// Formatting of message headers and generated lines, and string-table loads:
// both run once per message and per generated line of a build.
//
// TokenizeLines grows with the text: release build, one iteration under
// callgrind, the inclusive instructions of the CTokString constructor:
//   valgrind --tool=callgrind --callgrind-out-file=cg.out bench_text_format
//       --benchmark_filter='^BM_TokenizeLines/16384$' --benchmark_min_time=0.0000001
//   callgrind_annotate --inclusive=yes cg.out | grep 'CTokString::CTokString'
//                              64       512      4,096    16,384 pairs of lines
//   instructions               70 k     738 k    6.41 M   26.4 M    (x10.5, x8.7 for x8; x4.1 for x4)
//   time, one run (us)         9.9      91.8     911      3,970     (x9.3, x9.9; x4.4)
// The text is cut in one pass; each token is moved into the list as it
// ends, so nothing already cut is copied or searched again.

#include <benchmark/benchmark.h>

#include "core/RKPlcCmpApp.h"
#include "platform/CString.h"
#include "platform/Support.h"

static void BM_FormatMessageHeader(benchmark::State& state) {
  CString unit(L"PLC_PRG"), kind(L"error");
  int line = 0;
  for (auto _ : state) {
    CString s;
    s.Format(L"%s(%d) - %s %c%04d: ", unit, ++line, kind, L'C', 4097);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatMessageHeader);

static void BM_FormatRealValue(benchmark::State& state) {
  double v = 0.1;
  for (auto _ : state) {
    CString s;
    s.Format(L"%.16g", v);
    v += 1.0;
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatRealValue);

static void BM_LoadTranslatedString(benchmark::State& state) {
  for (auto _ : state) {
    CString s = LoadTranslatedString(1005);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_LoadTranslatedString);

static void BM_TokenizeLines(benchmark::State& state) {
  CString text;
  for (int i = 0; i < state.range(0); ++i) text.AppendFormat(L"LD x%d\nST y%d\n", i, i);
  for (auto _ : state) {
    CTokString lines(text, L"\n");
    benchmark::DoNotOptimize(lines.NumToks());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TokenizeLines)->Range(64, 16384)->Complexity();
