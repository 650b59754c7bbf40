/*
 * Runs small PLC units through CPlcMacroProcess::CodePreprocessor and checks the text, the
 * returned count, the error state and the line numbers that come out. A test adds its macros to
 * the fixture's module, sets the unit's language and text, and then runs the preprocessor, in that
 * order. Expanded text carries markers such as $$INITMACRO$1, $$ENDMACRO$1 and $$IFD$9, whose
 * numbers are lines counted from zero. AdjustedTokens parses such text and has
 * AdjustPreprocessorReferences remove the markers and restore the lines. A return of -1 means
 * failure and goes with an empty result.
 */
#include "build/PlcMacroProcess.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "build/PlcMacro.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// The function HAVE makes {IFDEF: HAVE} a met condition, while nothing defines NONE, so blocks on
// NONE are dropped.
class MacroProcessTest : public ::testing::Test {
 protected:
  MacroProcessTest() : module(L"Mod", PLCMODULE_STANDARD) {
    auto* f = new CPlcFunction();
    f->SetName(L"HAVE");
    module.AccessFunctionsList().AddTail(f);
  }

  // Parameters go in before ProcessMacro because the body parse records where each of them occurs.
  // The check is an EXPECT since a gtest ASSERT returns without a value and does not compile in a
  // function that returns a pointer.
  CPlcMacro* AddMacro(const wchar_t* name, TYSOURCE type, std::initializer_list<const wchar_t*> params,
                      const wchar_t* body) {
    auto* macro = new CPlcMacro();
    macro->SetName(name);
    macro->SetSourceType(type);
    macro->SetSourceText(body);
    for (const wchar_t* p : params) {
      auto* var = new CPlcVar();
      var->SetOwner(macro);
      var->SetName(p);
      macro->GetParameters().AddTail(var);
    }
    EXPECT_TRUE(macro->ProcessMacro()) << body;
    module.AccessMacrosList().AddTail(macro);
    return macro;
  }

  void SetUnit(TYSOURCE type, const wchar_t* text) {
    unit.SetName(L"UNIT");
    unit.SetSourceType(type);
    unit.SetSourceCode(text);
  }

  // The return value counts replaced calls plus resolved blocks over all passes. The symbols are
  // built anew for each run, after the test has filled the module.
  int Run(bool always) {
    CPlcModuleSymbols symbols(&module, false, false);
    return process.CodePreprocessor(&unit, &result, &symbols, always);
  }

  CPlcModule module;
  CPlcFunctionBlock unit;
  CPlcMacroProcess process;
  CString result;
};

// The tokens of a text with the line of each, after the line correction.
std::vector<std::pair<std::wstring, int>> AdjustedTokens(const CString& text, bool st = true) {
  CParser tokenizer(nullptr, 0, L'\'', L'\\');
  if (st) {
    CParser::CreateSTtokenizer(&tokenizer, true, true);
  } else {
    CParser::CreateILtokenizer(&tokenizer);
  }
  // The value 3 sets bits 1 and 2, and AdjustPreprocessorReferences leaves the markers in place
  // unless both are set. It works on finished tokens, so it has to follow Parse.
  tokenizer.SetOptions(3);
  tokenizer.Parse(text.GetString());
  CPlcMacroProcess::AdjustPreprocessorReferences(&tokenizer);
  std::vector<std::pair<std::wstring, int>> out;
  for (int i = 0; i < tokenizer.GetTokenCount(); ++i) out.emplace_back(tokenizer.GetToken(i).str(), tokenizer.GetLine(i));
  return out;
}

}  // namespace

// The IFDEF block survives with always false because no call is replaced: STM is an ST macro and
// the unit is IL. In BlocksNeedPreprocessAlways the same setting makes a block an error once a
// macro call is present.
TEST_F(MacroProcessTest, NothingToDoLeavesTheText) {
  AddMacro(L"STM", TYSOURCE_ST, {}, L"x := 1;");
  const wchar_t* text = L"LD a\nSTM\n{IFDEF: NONE}\nST b\n{ENDIF}\n";
  SetUnit(TYSOURCE_IL, text);
  EXPECT_EQ(Run(false), 0);
  EXPECT_STREQ(result.GetString(), text);

  // Embedded code is never touched.
  SetUnit(TYSOURCE_EMBEDDED, L"STM {IFDEF: X}");
  EXPECT_EQ(Run(true), 0);
  EXPECT_STREQ(result.GetString(), L"STM {IFDEF: X}");

  // Other languages are an internal error with the text unchanged.
  ProgramErrorCapture capture;
  SetUnit(TYSOURCE_FBD, L"STM");
  EXPECT_EQ(Run(true), 0);
  EXPECT_STREQ(result.GetString(), L"STM");
  EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(MacroProcessTest, MacroOfTheOtherLanguageStaysAWord) {
  AddMacro(L"STM", TYSOURCE_ST, {}, L"x := 1;");
  AddMacro(L"ILM", TYSOURCE_IL, {}, L"LD 1");
  SetUnit(TYSOURCE_IL, L"STM\nILM\n");
  EXPECT_EQ(Run(false), 1);
  EXPECT_STREQ(result.GetString(), L"STM\n $$INITMACRO$1 LD 1 $$ENDMACRO$1 \n");
}

TEST_F(MacroProcessTest, CallIsReplacedByTheBodyWithItsParameters) {
  AddMacro(L"SET2", TYSOURCE_ST, {L"X", L"Y"}, L"X := Y;");
  SetUnit(TYSOURCE_ST, L"a := 0;\nSET2( a , b+1 )\nc := 1;");
  EXPECT_EQ(Run(false), 1);
  // Arguments go in as text with their outer blanks cut: " a " becomes a, and b+1 gets no
  // brackets.
  EXPECT_STREQ(result.GetString(), L"a := 0;\n $$INITMACRO$1 a := b+1; $$ENDMACRO$1 \nc := 1;");
  // Every token of the body carries the call's line; the rest their own.
  const std::vector<std::pair<std::wstring, int>> expected = {
      {L"a", 0}, {L":=", 0}, {L"0", 0}, {L";", 0}, {L"a", 1}, {L":=", 1}, {L"b", 1},
      {L"+", 1}, {L"1", 1},  {L";", 1}, {L"c", 2}, {L":=", 2}, {L"1", 2}, {L";", 2}};
  EXPECT_EQ(AdjustedTokens(result), expected);
}

TEST_F(MacroProcessTest, CallOverSeveralLinesKeepsLaterLines) {
  AddMacro(L"SET2", TYSOURCE_ST, {L"X", L"Y"}, L"X :=\nY;");
  SetUnit(TYSOURCE_ST, L"SET2(a,\n\n b)\nc := 1;");
  EXPECT_EQ(Run(false), 1);
  // The opening marker holds the line where the call starts, 0, and the closing one the line where
  // it ends, 2. The line break inside the body must not count: c follows one break after
  // $$ENDMACRO$2, which gives 2 + 1 = 3.
  EXPECT_STREQ(result.GetString(), L" $$INITMACRO$0 a :=\nb; $$ENDMACRO$2 \nc := 1;");
  const std::vector<std::pair<std::wstring, int>> expected = {{L"a", 0}, {L":=", 0}, {L"b", 0}, {L";", 0},
                                                              {L"c", 3}, {L":=", 3}, {L"1", 3}, {L";", 3}};
  EXPECT_EQ(AdjustedTokens(result), expected);
}

TEST_F(MacroProcessTest, LocalsGetANumberPerExpansion) {
  AddMacro(L"WITHT", TYSOURCE_ST, {L"A"}, L"#defvar T : INT; T := A; A := T;");
  AddMacro(L"PLAIN", TYSOURCE_ST, {}, L"y := 0;");
  SetUnit(TYSOURCE_ST, L"WITHT(p)\nPLAIN\nWITHT(q)\n");
  EXPECT_EQ(Run(false), 3);
  // The number after T$ is a counter, unlike the line numbers in the markers. PLAIN has no locals
  // and takes no number, so the third expansion gets T$1. The declaration is cut up to its
  // semicolon and the blank behind it stays, hence two blanks before T$0.
  EXPECT_STREQ(result.GetString(),
               L" $$INITMACRO$0  T$0 := p; p := T$0; $$ENDMACRO$0 \n"
               L" $$INITMACRO$1 y := 0; $$ENDMACRO$1 \n"
               L" $$INITMACRO$2  T$1 := q; q := T$1; $$ENDMACRO$2 \n");
  const CPlcObjList& temps = unit.GetTempVarsList();
  ASSERT_EQ(temps.GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const CPlcVar* var = temps[static_cast<unsigned>(i)]->GetAsVar();
    ASSERT_NE(var, nullptr);
    EXPECT_STREQ(var->GetName().GetString(), i == 0 ? L"T$0" : L"T$1");
    EXPECT_EQ(var->GetOwner(), &unit);
    EXPECT_TRUE(var->IsTemp());
    EXPECT_EQ(var->GetType().GetType(), TYVAR_INT);
  }
}

TEST_F(MacroProcessTest, NestedCallsAreExpandedInLaterPasses) {
  AddMacro(L"INNER", TYSOURCE_IL, {L"V"}, L"LD V");
  AddMacro(L"OUTER", TYSOURCE_IL, {L"W"}, L"INNER(W)\nST W");
  SetUnit(TYSOURCE_IL, L"LD 0\nOUTER(x)\nST y\n");
  // The first pass turns OUTER(x) into text that holds INNER(x), and the second pass expands that,
  // so the count is 2.
  EXPECT_EQ(Run(false), 2);
  EXPECT_STREQ(result.GetString(),
               L"LD 0\n $$INITMACRO$1  $$INITMACRO$1 LD x $$ENDMACRO$1 \nST x $$ENDMACRO$1 \nST y\n");
  // Nested expansions carry the outermost call's line.
  const std::vector<std::pair<std::wstring, int>> expected = {
      {L"LD", 0}, {L"0", 0}, {L"\n", 0}, {L"LD", 1}, {L"x", 1}, {L"\n", 1},
      {L"ST", 1}, {L"x", 1}, {L"\n", 1}, {L"ST", 2}, {L"y", 2}, {L"\n", 2}};
  EXPECT_EQ(AdjustedTokens(result, false), expected);
}

TEST_F(MacroProcessTest, BodyLosesLeadingTabsOnly) {
  AddMacro(L"TABS", TYSOURCE_ST, {}, L"\t\tx := 1;\t");
  AddMacro(L"BLANKS", TYSOURCE_ST, {}, L"  \tx := 2;");
  SetUnit(TYSOURCE_ST, L"TABS BLANKS");
  EXPECT_EQ(Run(false), 2);
  // BLANKS starts with a blank, so its tab stays; TABS loses its two leading tabs but not the
  // trailing one. The three blanks between the expansions are the end marker's, the unit's own and
  // the next start marker's.
  EXPECT_STREQ(result.GetString(), L" $$INITMACRO$0 x := 1;\t $$ENDMACRO$0   $$INITMACRO$0   \tx := 2; $$ENDMACRO$0 ");
}

TEST_F(MacroProcessTest, SelfCallingMacroStopsAfterTwentyPasses) {
  AddMacro(L"REC", TYSOURCE_ST, {}, L"x := 1; REC");
  SetUnit(TYSOURCE_ST, L"REC");
  EXPECT_EQ(Run(false), -1);
  EXPECT_EQ(process.GetErrorCode(), MACRO_ERR_TOO_MANY_PASSES);
  // This error has no place in the text, so the reference stays at 0; BadConditions, by contrast,
  // expects a real line and an unlocked parser.
  EXPECT_TRUE(process.GetMsgParser().IsLocked());
  EXPECT_EQ(process.GetErrorRef().m_nStart, 0);
  EXPECT_EQ(process.GetErrorRef().m_nEnd, 0);
  EXPECT_TRUE(result.IsEmpty());

  // Twenty levels are fine.
  for (int i = 1; i <= 20; ++i) {
    CString name, body;
    name.Format(L"L%d", i);
    if (i < 20) {
      // L1 calls L2 and so on down to L20, so each pass expands one call and the twentieth is the
      // last one needed. A body may name a macro that is added later, as its own parse succeeds
      // without it.
      body.Format(L"L%d", i + 1);
    } else {
      body = L"x := 1;";
    }
    AddMacro(name.GetString(), TYSOURCE_ST, {}, body.GetString());
  }
  SetUnit(TYSOURCE_ST, L"L1");
  CPlcMacroProcess fresh;
  CPlcModuleSymbols symbols(&module, false, false);
  EXPECT_EQ(fresh.CodePreprocessor(&unit, &result, &symbols, false), 20);
}

// Lowers the smallest text limit for one test, so that runaway expansions
// reach it in a few small passes.
class TextLimitGuard {
 public:
  // saved_ is read before the body overwrites the limit. The limit is static and outlives the
  // test, so the destructor has to put it back even when a test returns early.
  explicit TextLimitGuard(std::size_t characters) : saved_(CPlcMacroProcess::GetMinTextLimit()) {
    CPlcMacroProcess::SetMinTextLimit(characters);
  }
  ~TextLimitGuard() { CPlcMacroProcess::SetMinTextLimit(saved_); }
  TextLimitGuard(const TextLimitGuard&) = delete;
  TextLimitGuard& operator=(const TextLimitGuard&) = delete;

 private:
  std::size_t saved_;
};

// Macros that multiply the text on every pass end with the pass-limit message
// once the text outgrows its limit, long before the twentieth pass would be
// reached and without filling the memory.
TEST_F(MacroProcessTest, GeometricGrowthStopsWithThePassLimitMessage) {
  const TextLimitGuard guard(64 * 1024);
  struct Case {
    const wchar_t* name;
    std::initializer_list<const wchar_t*> params;
    const wchar_t* body;
    std::wstring unitText;
  };
  std::wstring nested = L"a";
  // Ends as twenty calls around a, 20 * 7 + 1 = 141 characters. Sixty-four times that is 9024,
  // below the guard's 65536, so the guard's value applies.
  for (int i = 0; i < CPlcMacroProcess::kMaxPasses; ++i) nested = L"EIGHT(" + nested + L")";
  const Case cases[] = {
      // Calls itself twice: the text doubles on every pass.
      {L"TWICE", {}, L"#defvar T : INT;\nT := T + 1; TWICE TWICE", L"TWICE"},
      // Twenty nested calls need no more than twenty passes, but each pass
      // puts the parameter, calls included, into the text eight times.
      {L"EIGHT", {L"X"}, L"X X X X X X X X", nested},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name);
    AddMacro(c.name, TYSOURCE_ST, c.params, c.body);
    SetUnit(TYSOURCE_ST, c.unitText.c_str());
    CPlcMacroProcess fresh;
    CPlcModuleSymbols symbols(&module, false, false);
    EXPECT_EQ(fresh.CodePreprocessor(&unit, &result, &symbols, false), -1);
    EXPECT_EQ(fresh.GetErrorCode(), MACRO_ERR_TOO_MANY_PASSES);
    EXPECT_TRUE(fresh.GetMsgParser().IsLocked());
    EXPECT_EQ(fresh.GetErrorRef().m_nStart, 0);
    EXPECT_EQ(fresh.GetErrorRef().m_nEnd, 0);
    EXPECT_TRUE(result.IsEmpty());
  }
  // Every expansion of TWICE copied its local: no more copies than
  // expansions fit into the limit (each takes well over 32 characters).
  EXPECT_GT(unit.GetTempVarsList().GetCount(), 0);
  // The bound is 65536 / 32 = 2048. The copies stay in the unit although the run failed and its
  // result is empty.
  EXPECT_LT(unit.GetTempVarsList().GetCount(), 64 * 1024 / 32);
}

// The limit grows with the unit: a text may grow to 64 times its own length
// even where that is beyond the smallest limit.
TEST_F(MacroProcessTest, TextLimitGrowsWithTheUnit) {
  const TextLimitGuard guard(1024);
  AddMacro(L"G", TYSOURCE_ST, {}, L"x := 1;");
  std::wstring text;
  for (int i = 0; i < 100; ++i) text += L"G ";
  SetUnit(TYSOURCE_ST, text.c_str());
  // The unit has 200 characters and may grow to 64 * 200 = 12800. Each "G " becomes 15 + 7 + 14 +
  // 1 = 37 characters (marker, body, marker, blank), 3700 in all: over 1024 but within the larger
  // limit.
  EXPECT_EQ(Run(false), 100);
  EXPECT_GT(static_cast<std::size_t>(result.GetLength()), std::size_t{1024});

  // A body twenty times as long: each call of two characters grows to
  // nearly 200, beyond 64 times.
  std::wstring body;
  for (int i = 0; i < 20; ++i) body += L"x := 1; ";
  AddMacro(L"H", TYSOURCE_ST, {}, body.c_str());
  text.clear();
  for (int i = 0; i < 100; ++i) text += L"H ";
  SetUnit(TYSOURCE_ST, text.c_str());
  CPlcMacroProcess fresh;
  CPlcModuleSymbols symbols(&module, false, false);
  // Each "H " becomes 15 + 160 + 14 + 1 = 190 characters, 19000 in all, which is over 12800.
  EXPECT_EQ(fresh.CodePreprocessor(&unit, &result, &symbols, false), -1);
  EXPECT_EQ(fresh.GetErrorCode(), MACRO_ERR_TOO_MANY_PASSES);
}

TEST_F(MacroProcessTest, ScanFailuresKeepTheirMessage) {
  AddMacro(L"M2", TYSOURCE_ST, {L"A", L"B"}, L"A := B;");
  SetUnit(TYSOURCE_ST, L"x := 1;\nM2(a);");
  EXPECT_EQ(Run(false), -1);
  EXPECT_EQ(process.GetErrorCode(), 33);
  EXPECT_TRUE(result.IsEmpty());

  CPlcMacroProcess second;
  CPlcModuleSymbols symbols(&module, false, false);
  // The block has no ENDIF. Passing true for always makes sure that this, and not the ban on
  // blocks, is what fails.
  SetUnit(TYSOURCE_ST, L"{IFDEF: HAVE} x := 1;");
  EXPECT_EQ(second.CodePreprocessor(&unit, &result, &symbols, true), -1);
  EXPECT_EQ(second.GetErrorCode(), 1);
  EXPECT_TRUE(result.IsEmpty());
}

TEST_F(MacroProcessTest, BlocksNeedPreprocessAlways) {
  AddMacro(L"STM", TYSOURCE_ST, {}, L"x := 1;");
  SetUnit(TYSOURCE_ST, L"STM;\n{IFDEF: HAVE} y := 1; {ENDIF}");
  EXPECT_EQ(Run(false), -1);
  EXPECT_EQ(process.GetErrorCode(), MACRO_ERR_IFDEF_NOT_ALLOWED);
  EXPECT_TRUE(process.GetMsgParser().IsLocked());
  EXPECT_EQ(process.GetErrorRef().m_nLine, 0);
  EXPECT_EQ(process.GetErrorRef().m_nStart, 0);
  EXPECT_TRUE(result.IsEmpty());
}

TEST_F(MacroProcessTest, BadConditions) {
  auto* x = new CPlcFunction();
  x->SetName(L"X");
  // Whether X is in the build depends on X itself, so evaluating NOT X leads back to its own
  // question.
  x->SetExcludeFromBuildIfNotDefString(L"X");
  module.AccessFunctionsList().AddTail(x);
  struct Case {
    const wchar_t* text;
    int code;
    const wchar_t* condition;
  };
  const Case cases[] = {
      {L"a := 1;\n\n{IFDEF: HAVE AND} b := 1; {ENDIF}", MACRO_ERR_IFDEF_CONDITION, L"HAVE AND "},
      {L"a := 1;\n\n{IFDEF: NOT X} b := 1; {ENDIF}", MACRO_ERR_IFDEF_RECURSIVE, L"NOT X "},
  };
  for (const Case& c : cases) {
    CPlcMacroProcess p;
    CPlcModuleSymbols symbols(&module, false, false);
    SetUnit(TYSOURCE_ST, c.text);
    EXPECT_EQ(p.CodePreprocessor(&unit, &result, &symbols, true), -1) << c.text;
    EXPECT_EQ(p.GetErrorCode(), c.code) << c.text;
    EXPECT_STREQ(p.GetErrorString().GetString(), c.condition);
    EXPECT_EQ(p.GetErrorRef().m_nLine, 2);
    EXPECT_EQ(p.GetErrorRef().m_pObject, &unit);
    EXPECT_FALSE(p.GetMsgParser().IsLocked());
    EXPECT_TRUE(result.IsEmpty());
  }
}

TEST_F(MacroProcessTest, KeptBlockBecomesComments) {
  const wchar_t* text = L"a := 1;\n{IFDEF:HAVE}\nb := 2;\n{ENDIF} c := 3;\n{IFDEF:}d := 4;{ENDIF}";
  SetUnit(TYSOURCE_ST, text);
  EXPECT_EQ(Run(true), 2);
  // Headers and ENDIFs become comments of equal length: {IFDEF:HAVE} has 12 characters, and so has
  // its comment with 8 dashes. Text behind them keeps its column as well as its line. An empty
  // condition counts as met.
  EXPECT_STREQ(result.GetString(), L"a := 1;\n(*--------*)\nb := 2;\n(*---*) c := 3;\n(*----*)d := 4;(*---*)");
  EXPECT_EQ(result.GetLength(), static_cast<int>(std::wcslen(text)));
  const auto tokens = AdjustedTokens(result);
  ASSERT_EQ(tokens.size(), 16u);
  EXPECT_EQ(tokens[4], std::make_pair(std::wstring(L"b"), 2));
  EXPECT_EQ(tokens[8], std::make_pair(std::wstring(L"c"), 3));
  EXPECT_EQ(tokens[12], std::make_pair(std::wstring(L"d"), 4));
}

TEST_F(MacroProcessTest, HeaderOverSeveralLinesKeepsItsLineBreaks) {
  SetUnit(TYSOURCE_ST, L"{IFDEF:\nHAVE\n}b := 2;{ENDIF}");
  EXPECT_EQ(Run(true), 1);
  // The dashes are gathered before the two line breaks, and the comment still has the header's 14
  // characters.
  EXPECT_STREQ(result.GetString(), L"(*--------\n\n*)b := 2;(*---*)");
  const auto tokens = AdjustedTokens(result);
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0], std::make_pair(std::wstring(L"b"), 2));
}

TEST_F(MacroProcessTest, DroppedBlockKeepsLaterLines) {
  const wchar_t* text =
      L"a := 0;\n"    // 0
      L"a := 1;\n"    // 1
      L"a := 2;\n"    // 2
      L"a := 3;\n"    // 3
      L"a := 4;\n"    // 4
      L"{IFDEF: NONE}\n"  // 5
      L"b := 6;\n"    // 6
      L"b := 7;\n"    // 7
      L"b := 8;\n"    // 8
      L"{ENDIF} c := 9;\n"  // 9
      L"d := 10;";    // 10
  SetUnit(TYSOURCE_ST, text);
  EXPECT_EQ(Run(true), 1);
  EXPECT_STREQ(result.GetString(), L"a := 0;\na := 1;\na := 2;\na := 3;\na := 4;\n $$IFD$9  c := 9;\nd := 10;");
  const auto tokens = AdjustedTokens(result);
  ASSERT_EQ(tokens.size(), 28u);
  EXPECT_EQ(tokens[18], std::make_pair(std::wstring(L"4"), 4));
  EXPECT_EQ(tokens[20], std::make_pair(std::wstring(L"c"), 9));
  EXPECT_EQ(tokens[23], std::make_pair(std::wstring(L";"), 9));
  EXPECT_EQ(tokens[24], std::make_pair(std::wstring(L"d"), 10));
}

TEST_F(MacroProcessTest, DroppedBlockBetweenIdentifiersKeepsBoth) {
  // The blanks around the marker keep x and y apart; joined, they would read as one name, xy.
  SetUnit(TYSOURCE_ST, L"x{IFDEF: NONE} z := 1; {ENDIF}y := 2;");
  EXPECT_EQ(Run(true), 1);
  const std::vector<std::pair<std::wstring, int>> expected = {{L"x", 0}, {L"y", 0}, {L":=", 0}, {L"2", 0}, {L";", 0}};
  EXPECT_EQ(AdjustedTokens(result), expected);

  SetUnit(TYSOURCE_IL, L"LD x{IFDEF: NONE}\nADD 1\n{ENDIF}y\n");
  CPlcMacroProcess il;
  CPlcModuleSymbols symbols(&module, false, false);
  EXPECT_EQ(il.CodePreprocessor(&unit, &result, &symbols, true), 1);
  const std::vector<std::pair<std::wstring, int>> expectedIL = {{L"LD", 0}, {L"x", 0}, {L"y", 2}, {L"\n", 2}};
  EXPECT_EQ(AdjustedTokens(result, false), expectedIL);
}

TEST_F(MacroProcessTest, BlocksInsideMacroBodies) {
  AddMacro(L"OPT", TYSOURCE_ST, {L"V"}, L"{IFDEF: HAVE} V := 1; {ENDIF}{IFDEF: NONE} V := 2; {ENDIF}");
  SetUnit(TYSOURCE_ST, L"OPT(q)\nr := 0;");
  // One macro call and two blocks make 3. The dropped block lies within the expansion, so its
  // marker holds the call's line, 0.
  EXPECT_EQ(Run(true), 3);
  EXPECT_STREQ(result.GetString(), L" $$INITMACRO$0 (*---------*) q := 1; (*---*) $$IFD$0  $$ENDMACRO$0 \nr := 0;");
  const std::vector<std::pair<std::wstring, int>> expected = {{L"q", 0}, {L":=", 0}, {L"1", 0}, {L";", 0},
                                                              {L"r", 1}, {L":=", 1}, {L"0", 1}, {L";", 1}};
  EXPECT_EQ(AdjustedTokens(result), expected);
}

TEST(AdjustPreprocessorReferences, NeedsBothLowOptionBits) {
  const wchar_t* text = L"a\n $$IFD$7 b";
  for (int options : {0, 1, 2, 4}) {
    CParser tokenizer(nullptr, 0, L'\'', L'\\');
    CParser::CreateSTtokenizer(&tokenizer, true, true);
    tokenizer.SetOptions(options);
    tokenizer.Parse(text);
    CPlcMacroProcess::AdjustPreprocessorReferences(&tokenizer);
    ASSERT_EQ(tokenizer.GetTokenCount(), 3) << options;
    EXPECT_STREQ(tokenizer.GetToken(1).GetString(), L"$$IFD$7");
    EXPECT_EQ(tokenizer.GetLine(2), 1);
  }
  // A null tokenizer has to be accepted; the check is that the call returns.
  CPlcMacroProcess::AdjustPreprocessorReferences(nullptr);
}
