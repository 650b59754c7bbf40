// Tokenizing about 1 MB of Structured Text with the ST tokenizer. MB/s counts
// characters of text, one "byte" per character.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Parser.h"

namespace {

// Whole blocks are appended until the size is reached, so no comment or literal is cut in the
// middle. The text may exceed the request by less than one block, and a request of 0 gives an
// empty text.
std::wstring MakeSource(std::size_t bytes) {
  static const wchar_t* const block =
      L"(* controller step *)\n"
      L"IF Motor_1.Running AND NOT Fault THEN\n"
      L"  Speed := Speed + 2 * (Setpoint - Actual) / 10;\n"
      L"  Arr[i, j].Value := REAL#1.5E-3 * INT#-5;\n"
      L"ELSIF Timer.Q THEN\n"
      L"  Msg := 'Motor $'stopped$' at ';  // note\n"
      L"  FOR i := 1 TO 10 BY 1 DO Sum := Sum + Data[i]^.x; END_FOR;\n"
      L"ELSE\n"
      L"  Start := TOD#12:30:00; Day := D#2020-01-05;\n"
      L"END_IF;\n";
  std::wstring text;
  const std::wstring b(block);
  while (text.size() < bytes) text += b;
  return text;
}

void BM_TokenizeST(benchmark::State& state) {
  const std::wstring text = MakeSource(1u << 20);
  // The tokenizer is set up once and reused by every pass, so the loop times Parse without the
  // set-up.
  CParser parser(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateSTtokenizer(&parser, true, true);
  parser.SetOptions(3);
  for (auto _ : state) {
    bool ok = parser.Parse(text.c_str());
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(parser.GetTokenCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  // This is the count left by the last parse, not a sum over the passes.
  state.counters["tokens"] = static_cast<double>(parser.GetTokenCount());
}
BENCHMARK(BM_TokenizeST)->Unit(benchmark::kMillisecond);

void BM_TokenizeIL(benchmark::State& state) {
  std::wstring text;
  while (text.size() < (1u << 20)) text += L"lbl: LD Motor_1.Running (* x *)\n\tANDN Fault\n\tST Out[1,2]^.q\n{L:12}\n";
  CParser parser(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateILtokenizer(&parser);
  for (auto _ : state) {
    bool ok = parser.Parse(text.c_str());
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TokenizeIL)->Unit(benchmark::kMillisecond);

}  // namespace

#include "parse/ExpressionGrammar.h"

namespace {

// The grammar engine over a long constant expression (about 200k tokens).
void BM_ParseKExpression(benchmark::State& state) {
  std::wstring text = L"1";
  while (text.size() < (1u << 19)) text += L" + 2 * (3 - x) / -4";
  struct Accept : CStateParser {
    // Refuses an element whose text starts with a sign and accepts any other: "4" passes, "-4"
    // does not.
    bool StateElem(const wchar_t* t, int) override { return t[0] != L'-' && t[0] != L'+'; }
  } handler;
  CParser tokenizer(nullptr, 0, L'\'', L'\\', nullptr);
  CreateKExpressionTokenizer(&tokenizer);
  // The tokens are made once and walked again in each pass, so the time is that of the grammar
  // engine alone, though the byte rate is counted over the source text.
  tokenizer.Parse(text.c_str());
  CCodeParser engine;
  engine.SetRootTable(idKExpression);
  engine.SetStateParser(&handler);
  for (auto _ : state) {
    bool ok = engine.ParseTokenArray(&tokenizer);
    // A failed parse is reported as an error, so a walk that stopped early cannot pass for a fast
    // one.
    if (!ok) state.SkipWithError("expression did not parse");
  }
  state.counters["tokens"] = static_cast<double>(tokenizer.GetTokenCount());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseKExpression)->Unit(benchmark::kMillisecond);

}  // namespace
