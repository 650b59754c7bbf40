#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "STTranslatorTestSupport.h"

namespace {
using namespace sttest;
using PlcSTControlTest = STTranslatorFixture;

// The index of the first line equal to text at or after from, or -1.
int Find(const Lines& lines, const std::wstring& text, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[static_cast<std::size_t>(i)] == text) return i;
  return -1;
}

}  // namespace

TEST_F(PlcSTControlTest, IfWithOneBranch) {
  ASSERT_TRUE(Translate(L"IF a THEN\n  x := 1;\nEND_IF;"));
  EXPECT_EQ(il_,
            L"{SRC:Main}\n(*$WAITSWITCH$*)\n\n\n\t(* IF a *)\n\tLD\t\ta\t{LNXT:1|-1|-1}\n\tJMPCN\t$label0\t{LNXT:1|2|1}\n"
            L"\n\t(* THEN *)\n\n\t\t(* x := 1 *)\n\t\tMOVE\t\t1,x\t{LNXT:2|1|-1}\n\n$label0:\n\t(* END_IF *)\n\n");
}

// Each condition jumps to the next branch when it is false, and a finished branch jumps to the
// common end label $label2. The ELSE body needs no jump because the end label follows it directly.
TEST_F(PlcSTControlTest, IfElsifElse) {
  ASSERT_TRUE(Translate(L"IF a THEN\n  x := 1;\nELSIF b THEN\n  x := 2;\nELSE\n  x := 3;\nEND_IF;"));
  EXPECT_EQ(Instructions(il_),
            (Lines{L"LD a", L"JMPCN $label0", L"MOVE 1,x", L"JMP $label2", L"$label0:", L"LD b", L"JMPCN $label1",
                   L"MOVE 2,x", L"JMP $label2", L"$label1:", L"MOVE 3,x", L"$label2:"}));
  // The jumps at the end of a branch sit at the body's indentation, right after it.
  EXPECT_NE(il_.Find(L"{LNXT:2|1|-1}\n\t\tJMP\t\t$label2\t{LNXT:1|2|3}\n"), -1);
  EXPECT_NE(il_.Find(L"\t(* ELSIF b *)\n"), -1);
  EXPECT_NE(il_.Find(L"\t(* ELSE *)\n"), -1);
}

// The WHILE tests at the top, so its end label is the target both of the failed condition and of
// EXIT, even from within an IF. The last jump goes back to the test and not to the body.
TEST_F(PlcSTControlTest, LoopsJumpBackAndExitLeavesThem) {
  ASSERT_TRUE(Translate(L"WHILE a DO\n  IF b THEN EXIT; END_IF;\n  x := 1;\nEND_WHILE;"));
  const Lines w = Instructions(il_);
  EXPECT_EQ(w.front(), L"$label0:");
  EXPECT_EQ(w[1], L"LD a");
  EXPECT_EQ(w[2], L"JMPCN $label1");
  EXPECT_NE(il_.Find(L"\tJMPCN\t\t$label1\t{LNXT:1|2|1}\n"), -1);
  // EXIT inside the IF jumps to the WHILE's end label, without pragma.
  EXPECT_NE(il_.Find(L"(* EXIT *)\n\t\t\tJMP\t\t$label1\n"), -1);
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w[w.size() - 2], L"JMP $label0");
  EXPECT_EQ(w.back(), L"$label1:");

  // A REPEAT tests at the bottom and jumps back as long as x > 5 is false, so its body runs at
  // least once.
  ASSERT_TRUE(Translate(L"REPEAT\n  x := x + 1;\nUNTIL x > 5\nEND_REPEAT;"));
  // (labels go on from the WHILE and its IF)
  EXPECT_NE(il_.Find(L"\n\t(* REPEAT *)\n$label3:\n"), -1) << il_.str();
  EXPECT_NE(il_.Find(L"\t(* UNTIL x > 5 *)\n\n\t(*  *)\n\tLD\t\tx\t{LNXT:3|-1|-1}\n\tGT\t\t5\t{LNXT:3|-1|-1}\n"
                     L"\t\tJMPCN\t$label3\t{LNXT:3|2|2}\n$label4:\n\n\t(* END_REPEAT *)\n"),
            -1)
      << il_.str();
}

TEST_F(PlcSTControlTest, ExitAndReturn) {
  EXPECT_FALSE(Translate(L"x := 1;\nEXIT;"));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1283);
  EXPECT_EQ(First().letter, L'S');
  EXPECT_EQ(First().srcRef.m_nLine, 2);

  ASSERT_TRUE(Translate(L"RETURN;"));
  EXPECT_EQ(il_, L"{SRC:Main}\n(*$WAITSWITCH$*)\n\n\t(* RETURN *)\n\tRET\n\n");
}

// All tests come first, then all bodies. A match jumps to its body, and when none matches the jump
// after the tests leads to the ELSE. For 2..5 the upper limit is tested first and the lower one
// joined to it with a deferred AND. A body ends with a jump to $label0, except for the last, which
// runs into it.
TEST_F(PlcSTControlTest, CaseTestsThenBodies) {
  ASSERT_TRUE(Translate(L"CASE x OF\n1: a := 1;\n2..5: a := 2;\nELSE a := 3;\nEND_CASE;"));
  const Lines c = Instructions(il_);
  EXPECT_EQ(c, (Lines{L"LD x", L"EQ 1", L"JMPC $label1", L"LD x", L"LE 5", L"AND( x", L"GE 2", L")", L"JMPC $label2",
                      L"JMP $label3", L"$label1:", L"MOVE 1,a", L"JMP $label0", L"$label2:", L"MOVE 2,a",
                      L"JMP $label0", L"$label3:", L"MOVE 3,a", L"$label0:"}));
  EXPECT_NE(il_.Find(L"\t(* 1: *)\n"), -1);
  EXPECT_NE(il_.Find(L"\t(* [2..5]: *)\n"), -1);
  // This Italian text is written into the IL by the translator and has to match to the letter.
  EXPECT_NE(il_.Find(L"\n\t(* Istruzioni di ciascun CASE: *)\n"), -1);
  EXPECT_NE(il_.Find(L"$label0:\n\n\t(* END_CASE *)\n"), -1);
  EXPECT_TRUE(errors_.Empty());
}

TEST_F(PlcSTControlTest, CaseForms) {
  // Without ELSE the tests end with a jump to the end label.
  ASSERT_TRUE(Translate(L"CASE x OF\n1: a := 1;\n2: a := 2;\nEND_CASE;"));
  // The jump to the end must come directly after the test of the last element; anything between
  // them would run when no label matches.
  Lines c = Instructions(il_);
  EXPECT_EQ(Find(c, L"JMP $label0"), Find(c, L"JMPC $label2") + 1);

  // Only an ELSE: the body alone.
  ASSERT_TRUE(Translate(L"CASE x OF\nELSE a := 3;\nEND_CASE;"));
  EXPECT_EQ(Instructions(il_), (Lines{L"MOVE 3,a"}));

  // No element: the jump reaches the end label.
  ASSERT_TRUE(Translate(L"CASE x OF\nEND_CASE;"));
  // The two statements before have used up the numbers 0 to 3.
  EXPECT_EQ(Instructions(il_), (Lines{L"JMP $label4", L"$label4:"}));

  // A computed selector goes into a CASE temporary first.
  ASSERT_TRUE(Translate(L"CASE F(y) OF\n1: a := 1;\nEND_CASE;"));
  // The selector is computed once and each test loads the stored value; otherwise F would be
  // called again for every label.
  c = Instructions(il_);
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], L"LDP0 y");
  EXPECT_EQ(c[1], L"F");
  EXPECT_EQ(c[2], L"ST $$casetmp0");
  EXPECT_EQ(c[3], L"LD $$casetmp0");
  const CPlcObject* temp = main_->GetTempVarsList().FindByName(L"$$casetmp0");
  ASSERT_NE(temp, nullptr);
  const auto* var = static_cast<const CPlcVar*>(temp);
  EXPECT_EQ(var->GetType().GetType(), TYVAR_DINT);
  EXPECT_TRUE(var->GetType().IsUndeterminedIntegerType());
  EXPECT_TRUE(var->IsTemp());
}

// These are warnings: translation succeeds each time. A reversed range gives 1313. A value already
// covered gives 1314, once per value, so 3 and 4 after 1..5 give two. The variable k has no value
// known here and is not compared with the range.
TEST_F(PlcSTControlTest, CaseRangeWarnings) {
  struct Case {
    const wchar_t* body;
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {L"CASE x OF\n5..1: a := 1;\nEND_CASE;", {1313}},
      {L"CASE x OF\n1: a := 1;\n1: a := 2;\nEND_CASE;", {1314}},
      {L"CASE x OF\n1..5: a := 1;\n3, 4: a := 2;\nEND_CASE;", {1314, 1314}},
      {L"CASE x OF\n1..5: a := 1;\n6..9: a := 2;\n-3: a := 3;\nEND_CASE;", {}},
      {L"CASE x OF\n1..5: a := 1;\nk: a := 2;\nEND_CASE;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(c.body, std::wcslen(c.body)));
    ASSERT_TRUE(Translate(c.body));
    // Only one body contains -3; for it the sign must also survive in the comment of the test.
    if (std::wcsstr(c.body, L"-3")) {
      EXPECT_NE(il_.Find(L"\n\t(* -3: *)\n\tLD\t\tx"), -1) << il_.str();
    }
    std::vector<int> codes;
    for (const PLCERRREC& r : errors_) {
      codes.push_back(r.code);
      EXPECT_EQ(r.letter, L'S');
    }
    EXPECT_EQ(codes, c.codes);
  }
}

// The start value is stored once, before $label0. The limit is tested ahead of each round and
// leaves the loop when i is greater than 10, so the round with 10 still runs. The step is added
// after the body.
TEST_F(PlcSTControlTest, ForWithConstantStep) {
  ASSERT_TRUE(Translate(L"FOR i := 1 TO 10 DO\n  x := x + i;\nEND_FOR;"));
  EXPECT_EQ(Instructions(il_), (Lines{L"LD 1", L"ST i", L"$label0:", L"LD i", L"GT 10", L"JMPC $label1", L"LD x",
                                      L"ADD i", L"ST x", L"LD i", L"ADD 1", L"ST i", L"JMP $label0", L"$label1:"}));
  EXPECT_NE(il_.Find(L"\n\t(* i := 1 10 *)\n\tLD\t\t1\t{LNXT:-2147483648|-1|-1}\n\tST\t\ti\t{LNXT:-2147483648|-1|-1}\n"),
            -1)
      << il_.str();
  EXPECT_NE(il_.Find(L"\n\t(* FOR counter increment *)\n"), -1);
  EXPECT_NE(il_.Find(L"$label1:\n\n\t(* END_FOR *)\n"), -1);

  // A negative constant step tests with LT; only B of P and B is written.
  ASSERT_TRUE(Translate(L"FOR i := 10 TO 1 BY -1 DO\n  x := i;\nEND_FOR;"));
  // Counting down from 10, the loop is left when i is less than 1, and the step is still written
  // as an addition, of -1.
  const Lines down = Instructions(il_);
  EXPECT_NE(Find(down, L"LT 1"), -1);
  EXPECT_EQ(Find(down, L"$label4:"), -1);
  EXPECT_NE(Find(down, L"$label5:"), -1);
  EXPECT_NE(Find(down, L"ADD -1"), -1);
}

// The sign of k is unknown until run time, so each round tests it first: above 0 the loop ends
// when i is greater than 10, otherwise when i is less than 10. A step of 0 thus takes the second
// test. The increment is written even though EXIT always jumps past it.
TEST_F(PlcSTControlTest, ForWithRunTimeStep) {
  ASSERT_TRUE(Translate(L"FOR i := 1 TO 10 BY k DO\n  EXIT;\nEND_FOR;"));
  EXPECT_EQ(Instructions(il_),
            (Lines{L"LD 1", L"ST i", L"$label0:", L"LD k", L"GT 0", L"JMPC $label2", L"LD i", L"LT 10",
                   L"JMPC $label1", L"JMP $label3", L"$label2:", L"LD i", L"GT 10", L"JMPC $label1", L"$label3:",
                   L"JMP $label1", L"LD i", L"ADD k", L"ST i", L"JMP $label0", L"$label1:"}));

  // A computed step is not stored: 2 * k is worked out for the sign test and once more for the
  // increment.
  ASSERT_TRUE(Translate(L"FOR i := 1 TO 10 BY 2 * k DO\nEND_FOR;"));
  const Lines twice = Instructions(il_);
  ASSERT_GE(twice.size(), 5u);
  EXPECT_EQ(twice[3], L"LD 2");
  EXPECT_EQ(twice[4], L"MUL k");
  // The increment of an empty body carries the line after the limit's.
  EXPECT_NE(il_.Find(L"(* FOR counter increment *)\n\tLD\t\t2\t{LNXT:2|-1|-1}\n"), -1) << il_.str();
}

// The label counter outlives a translation, so the same body gets $label1 the second time and
// $label0 no longer appears.
TEST_F(PlcSTControlTest, LabelsGoOnOverTranslations) {
  ASSERT_TRUE(Translate(L"IF a THEN x := 1; END_IF;"));
  EXPECT_NE(il_.Find(L"$label0:"), -1);
  ASSERT_TRUE(Translate(L"IF a THEN x := 1; END_IF;"));
  EXPECT_NE(il_.Find(L"$label1:"), -1);
  EXPECT_EQ(il_.Find(L"$label0"), -1);
}
