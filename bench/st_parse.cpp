// ST parse throughput: a generated body of about 1 MB (assignments, IF,
// CASE, FOR, positional and formal calls, indexed operands) parsed into its
// statement tree; calls nested 8, 16 and 24 deep, whose parse time must grow
// with the depth, not double with every level; and one expression of 1,000
// and 8,000 computed array accesses, whose time must grow linearly.
//
// Instructions of the parse of the 1 MB body (1,048,601 characters), one
// parse counted from CPPlcSTCode::ParseCode in (release build):
//   valgrind --tool=callgrind --toggle-collect='CPPlcSTCode::ParseCode*'
//     bench/bench_st_parse --benchmark_filter=BM_ParseSTBody --benchmark_min_time=0.0001
//   before: 5,530,859,438 instructions, 5,274 per character
//   after:  1,814,899,280 instructions, 1,731 per character (a third)
// Of that, the 3,108 warnings of the formal calls with fewer parameters
// than declared cost about 80 million (the message records).
//   then:   1,327,897,032 instructions, 1,266 per character: the block
//   call, the assignment and the expression statement ruled out at a first
//   token their rows refuse (the words that end a statement list, and the
//   block call at every assignment: 1,809 -> 1,504 million); the links of
//   the message records split without a tokenizer (the warnings: 56 -> 31
//   million); a call's look-ahead ended at the token after the name; the
//   checked expression tables answered by token classes worked out once
//   per token (2.4 million checks -> 0.35 million calls and 0.30 million
//   classifications).
//   then:   1,273,795,453 instructions, 1,215 per character: a guard row
//   compared by its length first, the handler's answer key asked once per
//   handler instead of at every change of handler (1.47 million calls), a
//   choice of token rows examined once at a quiet miss (1,328 -> 1,286
//   million); a plain operand's position written into its element (-> 1,279
//   million); a token told no partial date literal by its first character
//   (-> 1,274 million). Left: the engine walk (MatchRows on its own about
//   495 million: ten levels of the expression cascade per operand, their
//   operator tables missed at the token after it), the sink's position
//   written at every token examined (80 million), and two allocations per
//   expression element (the element and its list node, about 60 million).
//   With the IL round's tokenizer merged as well: 1,253,294,158
//   instructions, 1,195 per character (4.4x fewer than at the start; the
//   aim of a fifth, 1,055, is not reached).
//   then:   1,146,894,969 instructions, 1,094 per character: the sink's
//   position written only when a handler may read it (before a callback
//   and at the end of the parse) instead of at every token examined
//   (1,253 -> 1,205 million); a quiet answer of a table whose first unit
//   tells no miss kept as heard (-> 1,190); a run of alternatives guarded
//   by one token each compared at that token in one go (-> 1,176); a run
//   of alternatives that the token's classes rule out passed over at once
//   after the first of them (-> 1,158); the walk's dispatch with tables
//   first (-> 1,151), the break and depth checked once per such run
//   (-> 1,147). The engine walk (MatchRows on its own) 496 -> 428 million;
//   with Examine, MatchGuarded, the sink writes and the class runs 608 ->
//   513 million.
//   then:   1,149,968,784 instructions, 1,097 per character: the statement
//   tree's list nodes, expression elements and assignments from pools of
//   blocks of their size (malloc and free in the parse about 60 -> 15
//   million), the expression handler's tokens told by their one character
//   instead of a chain of string compares (12 million).
//   With both merged (and the IL side's tokenizer set-up made once per
//   process): 1,038,803,622 instructions, 991 per character, 5.3x fewer
//   than at the start (the aim of a fifth, 1,055, is reached).
//
// The whole build of the 2,000-block module, which makes one ST parser per
// unit (release build):
//   valgrind --tool=callgrind --callgrind-out-file=F
//     plcc build st2000.st --il --order --lists DIR [-j 1]
//   before: 9,362,276,156 instructions
//   after:  9,107,529,569 instructions, the ST keyword look-up made once per
//   process and shared, and each parser's copies of the compiled grammar's
//   tables kept in one array by the grammar's index with the grammar's rows
//   (parser setup and teardown, table look-ups and token classification
//   together: 444 -> 207 million).
//   then:   7,655,913,740 instructions (-j 1; before 8,236,945,025), the ST
//   parse (CPPlcSTCode::ParseCode inclusive) 2.52 -> 1.93 G, with the
//   parse changes noted above.
//   then:   7,591,237,439 instructions (-j 1), the ST parse 1.93 -> 1.86 G
//   with the guard, answer-key, operand-position and literal changes above.
//   With the third round merged: 6,689,248,122 instructions (-j 1, run in
//   the modules' folder); then 6,557,146,332 with the engine changes above (ST parse
//   1.81 -> 1.66 G inclusive; the engine walk, MatchRows on its own,
//   1.77 -> 1.57 G, and with the sink's position written, Examine before
//   and WriteSinkPosition now, 1.97 -> 1.82 G; the token a row reads past
//   the separator words taken from a table made once per parse instead of
//   a scan at every read). The aim of 5.99 G is not reached by the engine.
//   then:   6,034,331,513 instructions (-j 1; before 6,689,472,552 with the
//   third round merged), the ST parse 1.81 -> 1.59 G: the pooled nodes
//   above, and one ST parser per compile kept from unit to unit instead of
//   one made and destroyed for each unit (70 million).
//   With the fourth round merged (the engine walk, the ST side's
//   allocations, the IL tokenizer, each unit's code kept compact) and a
//   formatted IL line written in one pass over its format:
//   5,985,314,466 instructions (-j 1), at most a third of the start
//   (17,982,127,518 / 3 = 5,994,042,506).
//   With the ST parse telling the threaded build of the calls it reads (a
//   pointer test per statement on one thread): 5,985,824,550 (-j 1); the
//   parse of the 1 MB body 1,038,935,562 instructions, 991 per character.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "build/PlcSTObject.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "parse/PPlcSTCode.h"
#include "types/PlcVar.h"

namespace {

CPlcVar* NewVar(const wchar_t* name, const wchar_t* type, CLASSVAR cls) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

// A program P with INT variables and an INT array, and a function F(IN1, IN2).
struct BenchModule {
  BenchModule() {
    program = new CPlcProgram();
    program->SetName(L"P");
    module.AccessProgramsList().AddTail(program);
    for (const wchar_t* name : {L"a", L"b", L"c", L"i", L"s", L"x"}) program->AddVar(NewVar(name, L"INT", CLASSVAR_LOCAL));
    program->AddVar(NewVar(L"arr", L"INT", CLASSVAR_LOCAL));
    auto* f = new CPlcFunction();
    f->SetName(L"F");
    f->AccessResultVar().GetType().SetType(L"INT");
    f->AddVar(NewVar(L"IN1", L"INT", CLASSVAR_INPUT));
    f->AddVar(NewVar(L"IN2", L"INT", CLASSVAR_INPUT));
    module.AccessFunctionsList().AddTail(f);
    symbols = std::make_unique<CPlcModuleSymbols>(&module, false, false);
    symbols->SetPlcObjectContext(program);
  }
  CPlcModule module{L"BENCH", PLCMODULE_STANDARD};
  CPlcProgram* program = nullptr;
  std::unique_ptr<CPlcModuleSymbols> symbols;
};

std::wstring MakeBody(std::size_t bytes) {
  std::wstring text;
  for (int n = 0; text.size() < bytes; ++n) {
    switch (n % 6) {
      case 0: text += L"x := a + b * (c - " + std::to_wstring(n) + L") / 2;\n"; break;
      case 1: text += L"IF a > b AND NOT (c = 0) THEN\n  x := arr[i + 1];\nELSIF a < 0 THEN\n  x := -a;\nELSE\n  x := 0;\nEND_IF;\n"; break;
      case 2: text += L"CASE s OF\n  1, 3..5: x := 1;\n  -2: x := 2;\nELSE\n  x := 0;\nEND_CASE;\n"; break;
      case 3: text += L"FOR i := 1 TO 10 BY 2 DO\n  arr[i] := arr[i] + i;\nEND_FOR;\n"; break;
      case 4: text += L"x := F(a, b + 1) + F(IN2 := c);\n"; break;
      default: text += L"WHILE x < 100 DO x := x + REAL#1.5E-3; END_WHILE;\n"; break;
    }
  }
  return text;
}

std::wstring MakeNested(int depth) {
  std::wstring text = L"x := ";
  for (int i = 0; i < depth; ++i) text += L"F(a, ";
  text += L"b";
  for (int i = 0; i < depth; ++i) text += L")";
  return text + L";\n";
}

// One assignment whose value adds terms computed array accesses.
std::wstring MakeLongExpression(int terms) {
  std::wstring text = L"x := 0";
  for (int i = 0; i < terms; ++i) text += L" + arr[i + " + std::to_wstring(i) + L"]";
  return text + L";\n";
}

bool ParseOnce(BenchModule& bench, const std::wstring& text) {
  CPlcErrors errors;
  CPlcSTObjList statements;
  CPPlcSTCode parser;
  parser.SetErrors(&errors);
  parser.SetStatementList(&statements);
  return parser.ParseCode(text.c_str(), bench.program, bench.symbols.get());
}

void BM_ParseSTBody(benchmark::State& state) {
  BenchModule bench;
  const std::wstring text = MakeBody(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!ParseOnce(bench, text)) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSTBody)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ParseNestedCalls(benchmark::State& state) {
  BenchModule bench;
  const std::wstring text = MakeNested(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!ParseOnce(bench, text)) state.SkipWithError("parse failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseNestedCalls)->Arg(8)->Arg(16)->Arg(24)->Unit(benchmark::kMicrosecond);

void BM_ParseLongExpression(benchmark::State& state) {
  BenchModule bench;
  const std::wstring text = MakeLongExpression(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!ParseOnce(bench, text)) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseLongExpression)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
