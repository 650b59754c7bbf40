// IL line parser throughput: 100,000 lines of generated IL (loads, stores,
// deferred operations, jumps and labels, calls of functions, blocks and
// methods, indexed paths, time literals, direct addresses and the line pragmas
// every translator writes) tokenized and parsed into one unit's code.
//
// The IL of a whole build, measured on plcc (release build) with the
// generated ST module of 2,000 blocks (bench/gen_st_module.py; its IL is
// about 624,000 lines, 262,000 of them comments or empty, and 310,000
// instructions), in instructions:
//   valgrind --tool=callgrind plcc build st2000.st --il --order --lists DIR -j 1
//   valgrind --tool=callgrind --toggle-collect='CPPlcModule::ParseIL*' (the same)
//                                               before     after
//   whole plcc build                            8.24 G     7.75 G
//   the IL parse (CPPlcModule::ParseIL)         2.37 G     2.08 G
//     of which compacting the IL text           0.148 G    0.033 G
//   tokenizing the generated IL                 0.571 G    0.428 G
//   every cut of the tokenizer (CParser::Cut)   0.762 G    0.564 G
// The IL parse gained from the handler's answers for the attempts that fail
// at their first token (a further path element after each operand, an
// instruction on each comment and label line); what is left of it is the
// grammar walk itself (about 1.1 G) and the making of the instructions. The
// tokenizer tells ":", "(", "]" and "." (which begin separators or comments
// of two characters) by the next character, appends its positions as
// bytes, and finds the end of a comment with the library's search.
// Since the engine tells tokens by class, the IL parse is 2.094 G (measured
// as above, the parse alone). Two further handler-side steps were measured on
// it and not kept:
//  - classes for the date-and-time and path-element tables: 2.122 G. Each
//    operand's token is checked about once, so classifying it (32.6 M) costs
//    what the checks cost, and the checks it spares are few (1.5 M); the
//    engine's class step adds 13 M. CheckFirstToken is asked 1.58 M times
//    at about 34 instructions, CheckPathElement 634,000 times at about 42.
//  - an instruction's operands collected by the handler and handed over in
//    one block of their number: 2.094 G, the same. Regrowth is rare (most
//    instructions have one operand); what CPlcInstr::AddOperand costs
//    (18.7 M) is the list's first block, which the handing over costs too.
// Third round, measured the same way on the whole build (-j 1, release
// build with -g, run in the folder of the generated modules):
//   valgrind --tool=callgrind --callgrind-out-file=F plcc build st2000.st --il --order --lists DIR -j 1
//   callgrind_annotate F; callgrind_annotate --inclusive=yes F
//                                               before     after
//   whole plcc build                            6,691 M    6,553 M
//   the IL parse (CPPlcModule::ParseIL)         2,095 M    2,077 M
//   tokenizing the generated IL (Parse)           427 M      419 M
//   the cut loop (CParser::CutTokens, self)       366 M      390 M (with the look-ups it took in)
//   the same, inclusive                           503 M      492 M
//   the ST tokenizer made for each unit            46.5 M      4.4 M
//   the macro markers looked for in the tokens     33.2 M      6.9 M
//   UTF-8 of the list file and the printed IL      75.0 M     35.9 M (WideToUtf8, self)
//   the IL printed after the build (PrintUnitIL)   69.5 M     51.7 M
// Each ST parser makes its tokenizer anew (one per unit): the ST settings
// and their classes are now worked out once per process and copied into a
// tokenizer as made (CreateSTtokenizer), instead of 25 separators added,
// sorted and classified for every unit. The macro markers ("$$INITMACRO$",
// "$$ENDMACRO$", "$$IFD$") are looked for among the distinct stored texts
// of a tokenizer (AnyStoredTokenText) before its tokens are walked; most
// texts have none. Texts all ASCII (or all below 0x100, for the body text
// kept after the parse) are narrowed and checked in one pass of sixteen
// characters a step (NarrowCodes) instead of a check and a copy. The cut
// looks up the words of five to eight characters itself (most names and the
// line references of "{LNXT:...}"), as it did those of two to four, instead
// of a call of InternText for each.
// The rest of the cut loop was left: at about 100 instructions a token
// (2.9 M tokens of 11.2 M characters in the IL of the 2,000 blocks) what it
// does per character and per token was tuned by the earlier rounds, and the
// handlers' steps (ResolveOperator 105 M, MakeConstant 108 M, CheckFirstToken
// 81 M inclusive) are each spread over many calls of a few dozen
// instructions.

#include <benchmark/benchmark.h>

#include <string>

#include "build/PlcOperator.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcObjList.h"
#include "parse/PPlcCode.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

namespace {

std::wstring MakeIL(int lines) {
  std::wstring text = L"{SRC:\"P:BENCH:Bench\"}\n";
  int written = 1;
  for (int i = 0; written < lines; ++i) {
    const std::wstring n = std::to_wstring(i);
    const std::wstring lnxt = L" {LNXT:" + n + L"|" + std::to_wstring(i + 1) + L"|-1}\n";
    switch (i % 10) {
      case 0: text += L"LD counter" + n + lnxt; break;
      case 1: text += L"ADD 5" + lnxt; break;
      case 2: text += L"ST values[i, " + std::to_wstring(i % 7) + L"]^.field" + lnxt; break;
      case 3: text += L"AND (\nLDN flag" + n + L"\nOR %IX0.1.2\n)" + lnxt; written += 3; break;
      case 4: text += L"JMPCN lbl" + n + lnxt; break;
      case 5: text += L"CAL timer" + n + lnxt; break;
      case 6: text += L"lbl" + std::to_wstring(i - 2) + L": LD TOD#10:20:30" + lnxt; break;
      case 7: text += L"fbs[i].Run x, y {L:" + n + L"}\n"; break;
      case 8: text += L"ST %MW10" + lnxt; break;
      default: text += L"MAX a, b, 'text'" + lnxt; break;
    }
    ++written;
  }
  return text;
}

void BM_ParseILLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::wstring text = MakeIL(lines);
  CParser tokenizer(nullptr, 0, L'\'', L'\\');
  CParser::CreateILtokenizer(&tokenizer);
  CMsgParser msg;
  CCodeParser engine;
  engine.SetParser(&tokenizer);
  engine.SetRootTable(ilCodeRoot);
  engine.SetMsgParser(&msg);
  engine.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_DECL));
  engine.AddSeparatorWord(L"\n");
  CPlcObjList programs(true, L"programs");
  for (auto _ : state) {
    CPlcFunctionBlock unit;
    CPlcObjList directVars(false, L"direct");
    CPPlcCode code;
    code.SetUnit(&unit);
    code.SetDirectVarList(&directVars);
    code.SetStdOperators(&CPlcOperator::GetOperators());
    code.SetProgramList(&programs);
    engine.SetStateParser(&code);
    msg.Reset();
    tokenizer.Parse(text.c_str());
    if (!engine.ParseTokenArray(&tokenizer, &unit)) state.SkipWithError("IL parse failed");
    benchmark::DoNotOptimize(unit.GetCode().GetInstrList().GetCount());
  }
  state.SetItemsProcessed(state.iterations() * lines);
  // MB/s counts characters of IL text, one "byte" per character.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseILLines)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
