// Declaration parser throughput: one VAR block of 10,000 declaration lines
// with types, initial values and comments, and 10,000 single initial values.

#include <benchmark/benchmark.h>

#include <string>

#include "parse/ParserDeclaration.h"

namespace {

// The index in each name keeps the names distinct, and i % 4 mixes the four line shapes evenly.
// Line i = 6 takes case 2 and declares a6 and b6, so 10,000 lines declare 12,500 variables.
std::string MakeDeclaration(int lines) {
  std::string text = "FUNCTION_BLOCK Bench\nVAR\n";
  for (int i = 0; i < lines; ++i) {
    switch (i % 4) {
      case 0: text += "  counter" + std::to_string(i) + " : INT := " + std::to_string(i) + "; (* counter *)\n"; break;
      case 1: text += "  name" + std::to_string(i) + " : STRING[20] := 'x';\n"; break;
      case 2: text += "  a" + std::to_string(i) + ", b" + std::to_string(i) + " : ARRAY[0..9] OF REAL := [10(1.5)];\n"; break;
      default: text += "  t" + std::to_string(i) + " AT %MW0." + std::to_string(i) + " : TIME := T#1s; // t\n"; break;
    }
  }
  text += "END_VAR\n";
  return text;
}

// The text is built once before the loop and stays untimed; factory and parser are made anew in
// each iteration, so their setup and teardown count in the time.
void BM_ParseDeclarationLines(benchmark::State& state) {
  const std::string text = MakeDeclaration(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    parser::CParserDeclFactory factory;
    parser::CParserDeclaration front(factory);
    parser::DeclarationResult result = front.ParseString(text);
    if (front.GetError() || result.second.empty()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(result.second.data());
  }
  // Items are declaration lines, not variables: a line of case 2 counts once though it declares
  // two.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDeclarationLines)->Arg(10000)->Unit(benchmark::kMillisecond);

// One factory serves all iterations and is reset after each batch of 10,000 parses, inside the
// timed loop.
void BM_ParseInitialValues(benchmark::State& state) {
  parser::CParserDeclFactory factory;
  for (auto _ : state) {
    parser::CParserInitialization front(factory);
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(front.ParseString("(a := 1, b := [1, 2(5)], c := x+1)"));
    factory.Reset();
  }
  // This 10000 must equal the bound of the inner loop, or the reported rate is wrong.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ParseInitialValues)->Unit(benchmark::kMillisecond);

}  // namespace
