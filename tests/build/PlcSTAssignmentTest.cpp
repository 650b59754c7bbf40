#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "STTranslatorTestSupport.h"
#include "core/RKPlcCmpApp.h"

namespace {
using namespace sttest;
using PlcSTAssignmentTest = STTranslatorFixture;
}  // namespace

TEST_F(PlcSTAssignmentTest, AssignmentsWithCommentsAndNextLines) {
  ASSERT_TRUE(Translate(L"x := a + b;\ny := x;"));
  EXPECT_EQ(il_,
            L"{SRC:Main}\n(*$WAITSWITCH$*)\n\n\t(* x := a + b *)\n\tLD\t\ta\t{LNXT:1|2|-1}\n\tADD\t\tb\t{LNXT:1|2|-1}\n"
            L"\tST\t\tx\t{LNXT:1|2|-1}\n\n\t(* y := x *)\n\tMOVE\t\tx,y\t{LNXT:2|1|-1}\n\n");
  EXPECT_TRUE(errors_.Empty());

  // In a function block the last statement continues nowhere; a product
  // after a subtraction goes into a deferred operation, so no temporary stays.
  ASSERT_TRUE(Translate(L"x := a - b * c;", block_));
  EXPECT_EQ(Instructions(il_), (Lines{L"LD a", L"SUB( b", L"MUL c", L")", L"ST x"}));
  EXPECT_NE(il_.Find(L"\tLD\t\ta\t{LNXT:1|-1|-1}\n"), -1);
  EXPECT_NE(il_.Find(L")\t{LNXT:1|-1|-1}\n"), -1);
  EXPECT_EQ(block_->GetTempVarsList().GetCount(), 0);
}

TEST_F(PlcSTAssignmentTest, InstructionSequences) {
  struct Case {
    const wchar_t* body;
    Lines instructions;
  };
  // The order of operands may change to save a temporary: in a + b * c the product is computed
  // first and a is added to it. A minus before a literal becomes part of the literal, but before a
  // variable it becomes a multiplication by -1. A computed argument is already the current result
  // when F is called, so nothing is loaded for it.
  const std::vector<Case> cases = {
      {L"x := a + b * c;", {L"LD b", L"MUL c", L"ADD a", L"ST x"}},
      {L"x := -5;", {L"MOVE -5,x"}},
      {L"x := a + -5;", {L"LD a", L"ADD -5", L"ST x"}},
      {L"x := -a;", {L"LD a", L"MUL -1", L"ST x"}},
      {L"x := NOT a;", {L"LD a", L"NOT", L"ST x"}},
      {L"x := a * b + c * k;", {L"LD c", L"MUL k", L"ADD( a", L"MUL b", L")", L"ST x"}},
      {L"x := F(a * b);", {L"LD a", L"MUL b", L"F", L"ST x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(c.body, std::wcslen(c.body)));
    ASSERT_TRUE(Translate(c.body));
    EXPECT_EQ(Instructions(il_), c.instructions);
    EXPECT_TRUE(errors_.Empty());
  }
}

// MOD needs a as the current result and b + c as its operand, and gets no deferred form such as
// the SUB( above. The sum is therefore computed first and parked in a temporary.
TEST_F(PlcSTAssignmentTest, TemporaryThatStaysIsDeclared) {
  ASSERT_TRUE(Translate(L"x := a MOD (b + c);"));
  EXPECT_EQ(Instructions(il_), (Lines{L"LD b", L"ADD c", L"ST $$TMP0", L"LD a", L"MOD $$TMP0", L"ST x"}));
  ASSERT_EQ(main_->GetTempVarsList().GetCount(), 1);
  const auto* temp = static_cast<const CPlcVar*>(*main_->GetTempVarsList().begin());
  EXPECT_EQ(temp->GetName().Get(), L"$$TMP0");
  // The type is still open after translation. The dependencies name the operands the value came
  // from, listed last operand first.
  EXPECT_EQ(temp->GetType().GetType(), TYVAR_UNDEF);
  ASSERT_EQ(temp->GetNumDependencies(), 2);
  EXPECT_EQ(temp->GetDependency(0).Get(), L"c");
  EXPECT_EQ(temp->GetDependency(1).Get(), L"b");
  // Being in the list of temporaries is not enough: the name must also be known to the program's
  // bank.
  EXPECT_TRUE(main_->GetTempVariableBank().IsRegistered(L"$$TMP0"));
}

// The first three messages do not stop the translation: it succeeds and the IL is written, with
// one message beside it. Only the function without a result makes it fail.
TEST_F(PlcSTAssignmentTest, CallsAndExpressionStatements) {
  ASSERT_TRUE(Translate(L"x := G(1);"));
  EXPECT_EQ(Instructions(il_), (Lines{L"LDP0 1", L"G 0", L"ST x"}));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1316);
  EXPECT_EQ(First().letter, L'S');
  EXPECT_EQ(Param(First()), L"G");

  ASSERT_TRUE(Translate(L"\nF(1);"));
  EXPECT_EQ(Instructions(il_), (Lines{L"LDP0 1", L"F"}));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1300);
  EXPECT_EQ(Param(First()), L"F");
  EXPECT_EQ(First().srcRef.m_nLine, 2);

  ASSERT_TRUE(Translate(L"a + 1;"));
  EXPECT_EQ(Instructions(il_), (Lines{L"LD a", L"ADD 1"}));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1303);
  EXPECT_TRUE(!First().param1 || First().param1->IsEmpty());

  // A function without result inside an expression writes nothing.
  EXPECT_FALSE(Translate(L"x := V(a * b);"));
  // Not even the code for a * b may remain, although the argument is computed before the call.
  EXPECT_TRUE(Instructions(il_).empty());
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1330);
  EXPECT_EQ(Param(First()), L"V");
}

// G is no hexadecimal digit, so 16#G looks like a constant but has no value. The two leading line
// breaks make 3 the expected line.
TEST_F(PlcSTAssignmentTest, InvalidConstantOperand) {
  EXPECT_FALSE(Translate(L"\n\nx := 16#G + a;"));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1312);
  EXPECT_EQ(First().letter, L'S');
  EXPECT_EQ(Param(First()), L"16#G");
  EXPECT_EQ(First().srcRef.m_nLine, 3);

  bool isConst = false;
  int value = 0;
  // The return value says only that the text could be examined, and it is true for the variable a
  // as well. Whether the text is a constant is told by isConst alone.
  EXPECT_TRUE(translator_.IsaConst(L"16#FF", nullptr, isConst, value));
  EXPECT_TRUE(isConst);
  EXPECT_EQ(value, 255);
  // A real constant is cut off and not rounded: 2.9 gives 2.
  EXPECT_TRUE(translator_.IsaConst(L"2.9", nullptr, isConst, value));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(translator_.IsaConst(L"'a'", nullptr, isConst, value));
  EXPECT_TRUE(isConst);
  EXPECT_TRUE(translator_.IsaConst(L"a", nullptr, isConst, value));
  EXPECT_FALSE(isConst);
}

TEST_F(PlcSTAssignmentTest, DecimalConstantOperands) {
  // Plain decimals of every length, with leading zeros and separators: the
  // value is the number's low 32 bits.
  struct Case {
    // Worked values: 2147483648 is one more than the largest int and wraps to the smallest, and
    // 4294967297 is 2 to the power of 32 plus 1, which leaves 1.
    const wchar_t* text;
    int value;
  } cases[] = {
      {L"0", 0},
      {L"7", 7},
      {L"123456789", 123456789},
      {L"2147483647", 2147483647},
      {L"2147483648", static_cast<int>(0x80000000u)},
      {L"4294967297", 1},
      {L"007", 7},
      {L"1_000", 1000},
  };
  for (const Case& c : cases) {
    bool isConst = false;
    // No case expects -5, so an output that was never written is noticed.
    int value = -5;
    EXPECT_TRUE(translator_.IsaConst(c.text, nullptr, isConst, value)) << CStringToStdString(c.text);
    EXPECT_TRUE(isConst) << CStringToStdString(c.text);
    EXPECT_EQ(value, c.value) << CStringToStdString(c.text);
  }
  // A name is no constant.
  bool isConst = true;
  // Both outputs start with a wrong value, so the call has to write them even when the text is no
  // constant: false and 0.
  int value = -5;
  EXPECT_TRUE(translator_.IsaConst(L"x1", nullptr, isConst, value));
  EXPECT_FALSE(isConst);
  EXPECT_EQ(value, 0);
}

// An index expression is computed into a temporary first, and the element is then addressed
// through that name.
TEST_F(PlcSTAssignmentTest, ComputedIndexes) {
  ASSERT_TRUE(Translate(L"x := arr[i + 1];"));
  EXPECT_EQ(Instructions(il_), (Lines{L"LD i", L"ADD 1", L"ST $$TMP0", L"MOVE arr[$$TMP0],x"}));
  ASSERT_EQ(main_->GetTempVarsList().GetCount(), 1);

  ASSERT_TRUE(Translate(L"arr[i + 1] := a;"));
  // The second translation goes on with $$TMP1 since $$TMP0 was used by the first one.
  const Lines got = Instructions(il_);
  // The store keeps the tail of the index line it replaced.
  EXPECT_EQ(got, (Lines{L"LD i", L"ADD 1", L"ST $$TMP1", L"MOVE a,arr[$$TMP1]"}));
  EXPECT_NE(il_.Find(L"\tMOVE\t\ta,arr[$$TMP1]\t{LNXT:1|-1|-1}\n\t{LNXT:1|1|-1}\n"), -1);
  EXPECT_EQ(il_.Find(L"$$dummyassign"), -1);
}

// Turns a statement's next lines into plain ints, in their stored order, so that they can be
// compared with a literal list.
std::vector<int> LinesOf(const CPlcSTObject* statement) {
  std::vector<int> out;
  for (const plc::NextSTLine& line : statement->GetNextSTLines()) out.push_back(line);
  return out;
}

// Flow needs the symbols' context set to the same object beforehand. For the IF the lines come in
// pairs of condition true and condition false: a goes to 3 or on to the ELSIF in 4, b goes to 5 or
// past the IF to 7.
TEST_F(PlcSTAssignmentTest, NextLinesOfBranches) {
  main_->SetSourceCode(L"x := 0;\nIF a THEN\n  x := 1;\nELSIF b THEN\n  y := 1;\nEND_IF;\nx := 2;");
  ASSERT_TRUE(symbols_->SetPlcObjectContext(main_));
  CPlcSTObjList tree;
  ASSERT_TRUE(translator_.Flow(main_, symbols_.get(), tree));
  ASSERT_EQ(tree.GetCount(), 3);
  const auto* ifStatement = static_cast<const CPlcSTIf*>(tree.GetAt(1));
  EXPECT_EQ(LinesOf(ifStatement), (std::vector<int>{3, 4, 5, 7}));
  const auto pairs = translator_.ComputeIfNextLines(ifStatement);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(static_cast<int>(pairs[0].first), 3);
  EXPECT_EQ(static_cast<int>(pairs[0].second), 4);
  EXPECT_EQ(static_cast<int>(pairs[1].first), 5);
  EXPECT_EQ(static_cast<int>(pairs[1].second), 7);
  // The last statement of a program goes back to the first; in a branch it
  // goes on after the IF.
  EXPECT_EQ(LinesOf(tree.GetAt(2)), (std::vector<int>{1}));
  // The first assignment inside the IF goes to 7, past the ELSIF, and not to the line that follows
  // it in the source.
  const auto* first = static_cast<const CPlcSTIfElem*>(ifStatement->ifElements.GetHead());
  EXPECT_EQ(LinesOf(first->statements.GetHead()), (std::vector<int>{7}));

  // With an ELSE and one conditional branch: one pair.
  main_->SetSourceCode(L"IF a THEN\n  x := 1;\nELSE\n  y := 1;\nEND_IF;");
  CPlcSTObjList other;
  ASSERT_TRUE(translator_.Flow(main_, symbols_.get(), other));
  const auto* withElse = static_cast<const CPlcSTIf*>(other.GetHead());
  EXPECT_EQ(LinesOf(withElse), (std::vector<int>{2, 4}));
  EXPECT_EQ(translator_.ComputeIfNextLines(withElse).size(), 1u);
}

TEST_F(PlcSTAssignmentTest, NextLinesOfLoopsAndCases) {
  ASSERT_TRUE(symbols_->SetPlcObjectContext(block_));
  struct Case {
    const wchar_t* body;
    std::vector<int> loop;  // next lines of the first statement
    std::vector<int> last;  // of the last statement of its body (empty: none looked at)
  };
  const std::vector<Case> cases = {
      {L"FOR i := 1 TO\n10 DO\n  x := i;\nEND_FOR;\ny := 1;", {3, 5}, {2}},
      {L"WHILE\na DO\n  x := 1;\nEND_WHILE;\ny := 1;", {3, 5}, {2}},
      {L"REPEAT\n  x := 1;\nUNTIL\na\nEND_REPEAT;\ny := 1;", {2, 6}, {4}},
      {L"WHILE a DO\nEND_WHILE;\ny := 1;", {3, 3}, {}},
      // The block's last statement continues nowhere.
      {L"WHILE a DO\nEND_WHILE;", {-1, -1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(c.body, std::wcslen(c.body)));
    block_->SetSourceCode(c.body);
    CPlcSTObjList tree;
    ASSERT_TRUE(translator_.Flow(block_, symbols_.get(), tree));
    EXPECT_EQ(LinesOf(tree.GetHead()), c.loop);
    // An empty body has no last statement to look at.
    if (c.last.empty()) continue;
    const CPlcSTObjList* body = nullptr;
    const CPlcSTObject* head = tree.GetHead();
    if (head->GetObjectType() == stObjFor) body = &static_cast<const CPlcSTFor*>(head)->statements;
    if (head->GetObjectType() == stObjWhile) body = &static_cast<const CPlcSTWhile*>(head)->statements;
    if (head->GetObjectType() == stObjRepeat) body = &static_cast<const CPlcSTRepeat*>(head)->statements;
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(LinesOf(body->GetTail()), c.last);
  }

  // CASE: (no match, match) per element with ranges; an empty body matches
  // to the line after the CASE, the last no-match goes to the ELSE body.
  block_->SetSourceCode(L"CASE x OF\n1:\n2..3: y := 1;\nELSE\n  y := 2;\nEND_CASE;\ny := 3;");
  CPlcSTObjList tree;
  ASSERT_TRUE(translator_.Flow(block_, symbols_.get(), tree));
  // Read in pairs: the label 1 goes to 3 without a match and to 7 with one; the range 2..3 goes to
  // 5, the ELSE body, or to its own body on 3.
  EXPECT_EQ(LinesOf(tree.GetHead()), (std::vector<int>{3, 7, 5, 3}));
}

TEST_F(PlcSTAssignmentTest, ExpressionsOfGraphicalBodies) {
  CPlcVar* x = static_cast<CPlcVar*>(block_->FindVariable(CPlcIdent(L"x")));
  ASSERT_NE(x, nullptr);
  CString out;
  ASSERT_TRUE(translator_.PreProcessExpression(x, L"a + b", &out, block_, symbols_.get(), nullptr));
  EXPECT_EQ(out, L"\n\t(* x := a + b *)\n\tLD\t\ta\t{LNXT:1|1|-1}\n\tADD\t\tb\t{LNXT:1|1|-1}\n"
                 L"\tST\t\tx\t{LNXT:1|1|-1}\n\n");
  // The variable is changed as well: its type is marked to be inferred and the operands become its
  // dependencies, last operand first.
  EXPECT_EQ(x->GetOwner(), block_);
  EXPECT_TRUE(x->bInferType);
  ASSERT_EQ(x->GetNumDependencies(), 2);
  EXPECT_EQ(x->GetDependency(0).Get(), L"b");
  EXPECT_EQ(x->GetDependency(1).Get(), L"a");

  CPlcVar* y = static_cast<CPlcVar*>(block_->FindVariable(CPlcIdent(L"y")));
  ASSERT_TRUE(translator_.PreProcessExpression(y, L"a + b", &out, block_, symbols_.get(), L"{L:3}"));
  EXPECT_EQ(out, L"\n\t(* y := a + b *)\n\tLD\t\ta\t{L:3}\n\tADD\t\tb\t{L:3}\n\tST\t\ty\t{L:3}\n\n");

  // Messages carry the variable's position; literals keep their braces.
  CPlcVar text;
  text.SetName(L"s");
  text.GetType().SetType(L"STRING");
  ASSERT_TRUE(translator_.PreProcessExpression(&text, L"'{a}'", &out, block_, symbols_.get(), L"{L:3}"));
  EXPECT_NE(out.Find(L"'{a}'"), -1);
  // (a translated expression took the line of its statement)
  EXPECT_EQ(text.GetSourceRef().m_nLine, 1);
  // Any line other than 1 will do: it shows that the message takes the variable's position and not
  // the line inside the expression.
  text.AccessSourceRef().m_nLine = 9;
  // Drops earlier messages so that the count of one below belongs to the failing call alone.
  errors_.Reset();
  EXPECT_FALSE(translator_.PreProcessExpression(&text, L"16#G + a", &out, block_, symbols_.get(), nullptr));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1312);
  EXPECT_EQ(First().srcRef.m_nLine, 9);
}
