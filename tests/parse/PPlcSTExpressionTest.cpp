/*
 * Parses single expressions without the statement parser around them and checks the postfix
 * element list, or the code and token of the message. ExpressionRoot owns the tokenizer, the
 * engine and the message sink; when the engine asks it for a handler, it points the expression
 * handler at its list and takes the target away again when the table returns. The fixture supplies
 * a module with functions, a block and variables for names to resolve against. The list has to be
 * emptied before each parse, because a filled one raises a program error. The last test compares
 * two answers of the handler about the same token.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "build/PlcSTExprElement.h"
#include "build/PlcSTObject.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObject.h"
#include "core/PlcProgram.h"
#include "parse/PPlcSTExpression.h"
#include "parse/PPlcSTRoot.h"
#include "parse/STGrammar.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// One expression as the whole text.
PRS_ELEM testExpressionRoot[] = {
    PrsTable(L"stExpression", stExpression),
    PrsEnd(),
};

CPlcVar* NewVar(const wchar_t* name, const wchar_t* type, CLASSVAR cls = CLASSVAR_LOCAL) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

// The root of an expression parse: hands stExpression to an expression
// handler pointed at its list, and offers the module symbols and the error
// collection through the engine's second handler slot.
class ExpressionRoot : public CPPlcSTRoot {
 public:
  // The engine is given this, the address of sink_ and the tokenizer's pointer, so the object has
  // to stay where it was built, as it does behind the fixture's unique_ptr.
  explicit ExpressionRoot(CPlcModuleSymbols* symbols, CPlcErrors* errors) : symbols_(symbols), errors_(errors) {
    tokenizer_ = std::make_unique<CParser>(nullptr, 0, L'\'', L'\\');
    CParser::CreateSTtokenizer(tokenizer_.get(), true, true);
    tokenizer_->SetOptions(3);
    engine_.SetParser(tokenizer_.get());
    engine_.SetRootTable(testExpressionRoot);
    engine_.SetStateParser(this);
    engine_.SetSecondStateParser(this);
    engine_.SetMsgParser(&sink_);
    engine_.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_ST));
    engine_.SetCaseSensitive(CPlcIdent::GetCaseSensitivity());
  }

  CPlcModuleSymbols* GetModuleSymbols() const override { return symbols_; }
  CPlcErrors* GetErrors() const override { return errors_; }
  CString GetSourceCode() const override { return text_; }

  // The engine asks for a handler by table name. A null name gives the root itself, stExpression
  // gives the expression handler with list as its target, and another name gives null.
  CStateParser* GetStateParser(const wchar_t* table) override {
    if (table == nullptr) return this;
    if (std::wstring(table) == L"stExpression") {
      expression_.SetEmptyTarget(&list);
      return &expression_;
    }
    return nullptr;
  }
  // Ignores the outcome, so the handler loses its target after a failure as well as after a
  // success.
  void TabReturn(const wchar_t*, bool) override { expression_.SetTarget(nullptr); }

  // The sink is reset so that its code and token belong to this text, and the tokens are made
  // before the engine reads them. list is not emptied here; the caller does that. unit may be
  // null, and __POU__ is answered from it.
  bool Parse(const wchar_t* text, CPlcObject* unit = nullptr) {
    text_ = text;
    sink_.Reset();
    tokenizer_->Parse(text);
    return engine_.ParseTokenArray(tokenizer_.get(), unit);
  }

  const CMsgParser& Sink() const { return sink_; }
  const CPPlcSTExpression& Expression() const { return expression_; }
  CCodeParser& Engine() { return engine_; }

  CPlcSTObjList list;

 private:
  CPlcModuleSymbols* symbols_;
  CPlcErrors* errors_;
  CString text_;
  std::unique_ptr<CParser> tokenizer_;
  CCodeParser engine_;
  CMsgParser sink_;
  CPPlcSTExpression expression_;
};

// How an element reads in the tables below: operands and calls by their
// text, operators by their mnemonic; an array base as "base" plus its
// pattern and count; a call as its name and "/" count.
std::wstring Describe(const CPlcSTObject* object) {
  const CPlcSTExprElement* e = CPlcSTExprElement::FromObject(object);
  if (!e) return L"?";
  switch (e->elemType) {
    case stElemOperand: return e->text.str();
    case stElemOperator: return CPlcSTExprElement::OpTypeToILString(e->opType);
    case stElemFunction:
    case stElemVoidFunction: return e->text.str() + L"/" + std::to_wstring(e->nCount);
    case stElemArrayBase: return L"base " + e->text.str() + L" " + std::to_wstring(e->nCount);
    default: return L"undefined";
  }
}

std::wstring Describe(const CPlcSTObjList& list) {
  std::wstring out;
  for (const CPlcSTObject* object : list) {
    if (!out.empty()) out += L", ";
    out += Describe(object);
  }
  return out;
}

class PPlcSTExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = Add<CPlcProgram>(module_.AccessProgramsList(), L"P");
    for (const wchar_t* name : {L"a", L"b", L"c", L"i", L"j", L"k", L"v"}) program_->AddVar(NewVar(name, L"INT"));
    program_->AddVar(NewVar(L"x", L"INT"));
    program_->AddVar(NewVar(L"p", L"POINTER TO INT"));

    // F(IN1, IN2: INT): INT; G(IN: INT; out1 => INT): INT; H(io: INT (in-out)).
    f_ = Add<CPlcFunction>(module_.AccessFunctionsList(), L"F");
    f_->AccessResultVar().GetType().SetType(L"INT");
    in1_ = NewVar(L"IN1", L"INT", CLASSVAR_INPUT);
    f_->AddVar(in1_);
    in2_ = NewVar(L"IN2", L"INT", CLASSVAR_INPUT);
    f_->AddVar(in2_);
    g_ = Add<CPlcFunction>(module_.AccessFunctionsList(), L"G");
    g_->AccessResultVar().GetType().SetType(L"INT");
    g_->AddVar(NewVar(L"IN", L"INT", CLASSVAR_INPUT));
    g_->AddVar(NewVar(L"out1", L"INT", CLASSVAR_OUTPUT));
    h_ = Add<CPlcFunction>(module_.AccessFunctionsList(), L"H");
    h_->AccessResultVar().GetType().SetType(L"INT");
    h_->AddVar(NewVar(L"io", L"INT", CLASSVAR_INOUT));
    h_->AddVar(NewVar(L"hin", L"INT", CLASSVAR_INPUT));

    fb_ = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"FB");
    fb_->AddVar(NewVar(L"arr", L"INT", CLASSVAR_INOUT));
    method_ = new CPlcMethod(fb_);
    method_->SetName(L"M");
    ASSERT_TRUE(fb_->AddMethod(method_));

    symbols_ = std::make_unique<CPlcModuleSymbols>(&module_, false, false);
    ASSERT_TRUE(symbols_->SetPlcObjectContext(program_));
    root_ = std::make_unique<ExpressionRoot>(symbols_.get(), &errors_);
  }

  template <class T>
  T* Add(CPlcObjList& list, const wchar_t* name) {
    T* object = new T();
    object->SetName(name);
    EXPECT_TRUE(list.AddTail(object));
    return object;
  }

  // Parses text as one expression; the element list as described.
  std::wstring Elements(const wchar_t* text) {
    root_->list.RemoveAll();
    EXPECT_TRUE(root_->Parse(text, program_)) << "text: " << CString(text).str() << " code " << root_->Sink().GetCode();
    return Describe(root_->list);
  }

  // Reads the list of the latest parse; the next Elements call empties it, so an element has to be
  // checked before that.
  const CPlcSTExprElement* At(int index) const {
    return CPlcSTExprElement::FromObject(root_->list.GetAt(static_cast<unsigned long>(index)));
  }

  CPlcModule module_{L"M1", PLCMODULE_STANDARD};
  CPlcErrors errors_;
  CPlcProgram* program_ = nullptr;
  CPlcFunction* f_ = nullptr;
  CPlcFunction* g_ = nullptr;
  CPlcFunction* h_ = nullptr;
  CPlcVar* in1_ = nullptr;
  CPlcVar* in2_ = nullptr;
  CPlcFunctionBlock* fb_ = nullptr;
  CPlcMethod* method_ = nullptr;
  std::unique_ptr<CPlcModuleSymbols> symbols_;
  std::unique_ptr<ExpressionRoot> root_;
};

}  // namespace

TEST_F(PPlcSTExpressionTest, PostfixOrderFollowsPrecedenceAndAssociativity) {
  // Operands come before their operator, and equal operators group from the left, ** included: a
  // ** b ** c is (a ** b) ** c. ADD with three arguments becomes two ADD operators of two operands
  // each. -5 gives an operand and (-), while in INT#-7 the sign belongs to the constant.
  const struct {
    const wchar_t* text;
    const wchar_t* elements;
  } cases[] = {
      {L"-5", L"5, (-)"},
      {L"NOT a AND b", L"a, NOT, b, AND"},
      {L"a - b - c", L"a, b, SUB, c, SUB"},
      {L"a ** b ** c", L"a, b, POW, c, POW"},
      {L"(a + b) * c", L"a, b, ADD, c, MUL"},
      {L"a MOD b", L"a, b, MOD"},
      {L"a + b * c", L"a, b, c, MUL, ADD"},
      {L"a OR b XOR c & i = j", L"a, b, c, i, j, EQ, AND, XOR, OR"},
      {L"a < b <> (c >= i)", L"a, b, LT, c, i, GE, NE"},
      {L"a / -b", L"a, b, (-), DIV"},
      {L"ADD(a, b, c)", L"a, b, ADD, c, ADD"},
      {L"GT(a, b)", L"a, b, GT"},
      {L"MUL(ADD(a, b), SUB(c, i))", L"a, b, ADD, c, i, SUB, MUL"},
      {L"ADR(x)", L"x, ADR"},
      {L"REF(x)", L"x, REF"},
      {L"?x", L"x, ADR"},
      {L"SIZEOF(x)", L"SIZE#x"},
      {L"REAL#-1.5E-3", L"REAL#-1.5E-3"},
      {L"2.0E-1", L"2.0E-1"},
      {L"LREAL#2.5E+4", L"LREAL#2.5E+4"},
      {L"TOD#10:30:00", L"TOD#10:30:00"},
      {L"D#2020-01-15", L"D#2020-01-15"},
      {L"DT#2020-01-15-10:30:00", L"DT#2020-01-15-10:30:00"},
      {L"INT#-7", L"INT#-7"},
      {L"T#5s + x", L"T#5s, x, ADD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Elements(c.text), c.elements) << CString(c.text).str();
  // The nesting depth has to be back at 0, or the next parse would start at the wrong level.
  EXPECT_EQ(root_->Expression().GetDepth(), 0);
}

// Both spellings of an address share one opType, but only the word form ADR(x) leaves its text in
// the element; ?x and the minus sign leave it empty. Code that reads the elements has to go by
// opType.
TEST_F(PPlcSTExpressionTest, OperatorsCarryTheirMnemonicText) {
  EXPECT_EQ(Elements(L"ADR(x)"), L"x, ADR");
  EXPECT_EQ(At(1)->opType, CPlcSTExprElement::stOpAdr);
  EXPECT_EQ(At(1)->text, L"ADR");
  EXPECT_EQ(Elements(L"?x"), L"x, ADR");
  EXPECT_EQ(At(1)->opType, CPlcSTExprElement::stOpAdr);
  EXPECT_TRUE(At(1)->text.IsEmpty());
  EXPECT_EQ(Elements(L"-5"), L"5, (-)");
  EXPECT_EQ(At(1)->opType, CPlcSTExprElement::stOpNeg);
  EXPECT_EQ(At(1)->elemType, stElemOperator);
  EXPECT_TRUE(At(1)->text.IsEmpty());
}

// The exponent's sign joins the number only when no blank parts them: 2.0E-1 stays one operand in
// the table above, while here 1.5E is an operand of its own and the minus subtracts 3.
TEST_F(PPlcSTExpressionTest, RealConstantsNeedAdjacentParts) {
  // A blank before the exponent sign: no single real constant, a subtraction.
  EXPECT_EQ(Elements(L"1.5E -3"), L"1.5E, 3, SUB");
  EXPECT_EQ(Elements(L"1.5E3"), L"1.5E3");  // one token, taken whole
}

TEST_F(PPlcSTExpressionTest, ArrayAccesses) {
  // Constant indexes are folded into the operand's text. The blank is dropped there, leaving 6
  // characters, but the source range still covers the 7 written ones.
  EXPECT_EQ(Elements(L"x[1, 2]"), L"x[1,2]");
  EXPECT_EQ(At(0)->elemType, stElemOperand);
  EXPECT_EQ(At(0)->sourceRef.m_nStart, 0);
  EXPECT_EQ(At(0)->sourceRef.m_nEnd, 7);
  EXPECT_FALSE(At(0)->bUseTemp);

  // An index that is an expression comes first as elements of its own, then an array base whose
  // pattern has %s in its place; the number is the count of indexes. bUseTemp marks the index
  // elements and not the base.
  EXPECT_EQ(Elements(L"x[i + 1]"), L"i, 1, ADD, base x[%s] 1");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(At(i)->bUseTemp) << i;
  EXPECT_FALSE(At(3)->bUseTemp);

  // One computed index moves out all indexes of the path, so the plain j becomes an element too.
  // The pattern is cut by | into pieces with one %s each: two pieces, count 2.
  EXPECT_EQ(Elements(L"a[i+1].b[j]"), L"i, 1, ADD, j, base a[%s]|.b[%s] 2");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(At(i)->bUseTemp) << i;
  EXPECT_EQ(At(4)->sourceRef.m_nStart, 0);
  EXPECT_EQ(At(4)->sourceRef.m_nEnd, 11);

  EXPECT_EQ(Elements(L"a[i].b[j]"), L"a[i].b[j]");
  EXPECT_EQ(Elements(L"a[i, j].m[k]"), L"a[i,j].m[k]");
  EXPECT_EQ(Elements(L"a[i]^.m"), L"a[i]^.m");
  EXPECT_EQ(Elements(L"a[i]^"), L"a[i]^");
  EXPECT_EQ(Elements(L"a[ADD(i, 1)]"), L"i, 1, ADD, base a[%s] 1");
  // An index that is itself an array access counts as computed: b[i] becomes an element and the
  // outer access a base.
  EXPECT_EQ(Elements(L"a[b[i]]"), L"b[i], base a[%s] 1");
  EXPECT_TRUE(At(0)->bUseTemp);
  EXPECT_EQ(Elements(L"a[i, j + 1].m[k]"), L"i, j, 1, ADD, k, base a[%s|,%s]|.m[%s] 3");
  EXPECT_EQ(Elements(L"a[i] + x[j]"), L"a[i], x[j], ADD");
}

TEST_F(PPlcSTExpressionTest, IndexOfAnInOutMakesTheAccessComputed) {
  // arr is an in-out of the block, so the block has to be the context for it to resolve.
  ASSERT_TRUE(symbols_->SetPlcObjectContext(fb_));
  EXPECT_EQ(Elements(L"x[1, arr.m]"), L"1, arr.m, base x[%s|,%s] 2");
  // The constant 1 becomes an element without bUseTemp; in x[i + 1] the same constant is part of a
  // sum and has it set.
  EXPECT_FALSE(At(0)->bUseTemp);
  EXPECT_TRUE(At(1)->bUseTemp);
}

TEST_F(PPlcSTExpressionTest, CommasCountOnlyForTheirOwnList) {
  // The operator call counts its own arguments; the index count stays 1.
  EXPECT_EQ(Elements(L"x[ADD(i, j, k)]"), L"i, j, ADD, k, ADD, base x[%s] 1");
  // The comma inside ADD belongs to ADD, so F counts 2 arguments, not 3; the same holds for the
  // comma in x[i, j].
  EXPECT_EQ(Elements(L"F(ADD(a, b), c)"), L"a, b, ADD, c, F/2");
  EXPECT_EQ(Elements(L"F(x[i, j], c)"), L"x[i,j], c, F/2");
}

TEST_F(PPlcSTExpressionTest, LineAndPouOperands) {
  // __LINE__ counts from one: after two line breaks it gives 3, whereas the lines in sourceRef
  // count from zero.
  EXPECT_EQ(Elements(L"\n\n__LINE__"), L"3");
  EXPECT_EQ(Elements(L"__pou__"), L"'P'");
  root_->list.RemoveAll();
  ASSERT_TRUE(root_->Parse(L"__POU__", method_));
  EXPECT_EQ(Describe(root_->list), L"'FB.M'");
  root_->list.RemoveAll();
  // Without a unit there is no name to give, and the word stays as it was written.
  ASSERT_TRUE(root_->Parse(L"__POU__", nullptr));
  EXPECT_EQ(Describe(root_->list), L"__POU__");
}

TEST_F(PPlcSTExpressionTest, ElementsTakeTheirTokensPositions) {
  EXPECT_EQ(Elements(L"a +\n  b"), L"a, b, ADD");
  EXPECT_EQ(At(0)->sourceRef.m_nLine, 0);
  EXPECT_EQ(At(1)->sourceRef.m_nLine, 1);
  // The a, a blank, the + and the line break take offsets 0 to 3, two more blanks 4 and 5, so b is
  // at 6.
  EXPECT_EQ(At(1)->sourceRef.m_nStart, 6);
  EXPECT_EQ(At(1)->sourceRef.m_pObject, program_);
  EXPECT_EQ(At(2)->sourceRef.m_nLine, 0);  // the "+"
}

TEST_F(PPlcSTExpressionTest, OperatorCallsWithWrongArgumentCountsEndTheParse) {
  // Arithmetic calls need at least two arguments, and ADD(a, b, c) is accepted above, while a
  // comparison takes exactly two. The token is the operator's own word, also when it is nested in
  // F.
  const struct {
    const wchar_t* text;
    int code;
    const wchar_t* token;
  } cases[] = {
      {L"ADD(a)", ST_ERR_ARITH_ARGS, L"ADD"},
      {L"EQ(a, b, c)", ST_ERR_COMPARE_ARGS, L"EQ"},
      {L"x + GT(a)", ST_ERR_COMPARE_ARGS, L"GT"},
      {L"F(DIV(a), b)", ST_ERR_ARITH_ARGS, L"DIV"},
  };
  for (const auto& c : cases) {
    root_->list.RemoveAll();
    EXPECT_FALSE(root_->Parse(c.text, program_)) << CString(c.text).str();
    EXPECT_EQ(root_->Sink().GetCode(), c.code) << CString(c.text).str();
    EXPECT_EQ(root_->Sink().GetToken(), c.token) << CString(c.text).str();
    EXPECT_TRUE(root_->list.IsEmpty());
  }
}

TEST_F(PPlcSTExpressionTest, FailedExpressionEmptiesItsTargetList) {
  ProgramErrorCapture capture;
  // The leftover element makes the parse start on a filled list. That counts as one program error,
  // but the parse still goes on to its own failure and clears the list.
  root_->list.AddTail(new CPlcSTExprElement());
  EXPECT_FALSE(root_->Parse(L"(a + b", program_));
  EXPECT_TRUE(root_->list.IsEmpty());
  EXPECT_EQ(capture.Count(), 1u);  // the list was not empty
  EXPECT_EQ(root_->Sink().GetCode(), ST_ERR_EXPRESSION);

  // Unbalanced parentheses inside the expression: 1304, locked.
  EXPECT_FALSE(root_->Parse(L"ADR(x))", program_));
}

TEST_F(PPlcSTExpressionTest, AddressOperatorsOfNoVariableSetTheirMessage) {
  EXPECT_FALSE(root_->Parse(L"ADR(a + b)", program_));
  EXPECT_EQ(root_->Sink().GetCode(), ST_ERR_ADR);
  root_->list.RemoveAll();
  EXPECT_FALSE(root_->Parse(L"REF(a + b)", program_));
  EXPECT_EQ(root_->Sink().GetCode(), ST_ERR_REF);
  root_->list.RemoveAll();
  EXPECT_FALSE(root_->Parse(L"SIZEOF(a + b)", program_));
  EXPECT_EQ(root_->Sink().GetCode(), ST_ERR_SIZEOF);
}

TEST_F(PPlcSTExpressionTest, PositionalCalls) {
  EXPECT_EQ(Elements(L"F(1, 2)"), L"1, 2, F/2");
  EXPECT_EQ(At(2)->elemType, stElemFunction);
  EXPECT_EQ(Elements(L"F(1)"), L"1, F/1");
  // Arguments are complete before their call: G/1 follows b, and F/2 counts the sum and the result
  // of G.
  EXPECT_EQ(Elements(L"F(a + 1, G(b)) * 2"), L"a, 1, ADD, b, G/1, F/2, 2, MUL");
  EXPECT_EQ(root_->Expression().GetDepth(), 0);

  // A variable that cannot be called and an unknown name share a code. For a missing in-out the
  // token is the parameter io, not the function H.
  const struct {
    const wchar_t* text;
    int code;
    const wchar_t* token;
  } failures[] = {
      {L"F(1, 2, 3)", ST_ERR_TOO_MANY_ARGS, L"F"},
      {L"a(1)", ST_ERR_NOT_CALLABLE, L"a"},
      {L"NOPE(1)", ST_ERR_NOT_CALLABLE, L"NOPE"},
      {L"H()", ST_ERR_MISSING_INOUT, L"io"},
  };
  for (const auto& c : failures) {
    root_->list.RemoveAll();
    EXPECT_FALSE(root_->Parse(c.text, program_)) << CString(c.text).str();
    EXPECT_EQ(root_->Sink().GetCode(), c.code) << CString(c.text).str();
    EXPECT_EQ(root_->Sink().GetToken(), c.token) << CString(c.text).str();
  }
}

TEST_F(PPlcSTExpressionTest, MissingInputWithoutDefaultGives1324) {
  // INT has a default, so F(1) is accepted with IN2 left out; SOME_STRUCT is not declared in the
  // module and has none, so the same call fails and names IN2.
  in2_->GetType().SetType(L"SOME_STRUCT");
  root_->list.RemoveAll();
  EXPECT_FALSE(root_->Parse(L"F(1)", program_));
  EXPECT_EQ(root_->Sink().GetCode(), ST_ERR_NO_DEFAULT);
  EXPECT_EQ(root_->Sink().GetToken(), L"IN2");
}

TEST_F(PPlcSTExpressionTest, FormalCalls) {
  // Arguments are listed in declared order, with 0 put in for the missing IN1, and one warning is
  // recorded.
  EXPECT_EQ(Elements(L"F(IN2 := 5)"), L"0, 5, F/2");
  ASSERT_EQ(errors_.size(), 1);
  // The variable v is passed in the place of the output out1, and IN gets its default 0, so G
  // counts 2.
  EXPECT_EQ(Elements(L"G(out1 => v)"), L"0, v, G/2");
  EXPECT_EQ(Elements(L"F(IN1 := a + 1, IN2 := b)"), L"a, 1, ADD, b, F/2");

  // An input can be left out with a warning, an in-out cannot: H(hin := 1) fails on io.
  const struct {
    const wchar_t* text;
    int code;
    const wchar_t* token;
  } failures[] = {
      {L"F(IN2 := 5, IN2 := 6)", ST_ERR_DUPLICATE_PARAM, L"IN2"},
      {L"F(X := 1)", ST_ERR_UNKNOWN_PARAM, L"X"},
      {L"H(hin := 1)", ST_ERR_MISSING_INOUT, L"io"},
  };
  for (const auto& c : failures) {
    root_->list.RemoveAll();
    EXPECT_FALSE(root_->Parse(c.text, program_)) << CString(c.text).str();
    EXPECT_EQ(root_->Sink().GetCode(), c.code) << CString(c.text).str();
    EXPECT_EQ(root_->Sink().GetToken(), c.token) << CString(c.text).str();
  }
}

TEST_F(PPlcSTExpressionTest, TokenClassesAnswerAsTheChecksOfTheirTables) {
  // The classes of a token are the checked tables whose check lets an
  // attempt at it be heard: a class the token lacks rules the table out
  // without the check, so both must agree at every token.
  const wchar_t* const texts[] = {
      L"a + b * (c - 5) / 2 MOD 3 ** 2 mod 4 Mod 5",
      L"x < 1 AND NOT (j >= 2) OR k <> 3 XOR v = 4 & a <= 5 AND b > 6",
      L"F(a, b + 1) + G(IN := c, out1 => v) + F() + H(io := a)",
      L"arr[i + 1].m(1) + p^.q^(2) + p^ + a.b.c + x.",
      L"ADD(a, b) + mul(2, 3) + Gt(1, 2) + REAL#1.5E-3 + 1.5E+3 + 2e + INT#-5 + T#5s",
      L"DATE#2020-01-02 + DT#2020-01-02-03:04:05 + TOD#01:02:03 + LD#2020-1-1 + d#x + ltod#1:2:3 + __LINE__",
      L"- -1 + +2 - a",
  };
  const STTable classed[] = {
      STTable::SignedInteger, STTable::OperMulDivMod, STTable::OperMulDiv, STTable::OperAddSub,
      STTable::OperCompar,    STTable::OperEqual,     STTable::FuncOperator, STTable::FuncCall,
      STTable::FuncCallNom,   STTable::ExpConst,      STTable::SignedCast,   STTable::Date,
      STTable::DateTime,      STTable::TimeOfDay,
  };
  CPPlcSTExpression handler;
  EXPECT_EQ(handler.GetFirstTokenClass(STRuleName(STTable::ArrBase)), CStateParser::kNoClass);
  for (const wchar_t* text : texts) {
    SCOPED_TRACE(testing::Message() << CString(text).str());
    root_->list.RemoveAll();
    // The result is ignored: the classes are asked of the tokens, whether or not the text parsed
    // as an expression.
    root_->Parse(text, program_);
    CCodeParser& engine = root_->Engine();
    handler.SetCodeParser(&engine);
    const int count = engine.GetParser()->GetTokenCount();
    // Goes one past the last token, so the end of the text is compared too; the word is then
    // "<end>", because there is no token to read.
    for (int token = 0; token <= count; ++token) {
      const std::uint32_t classes = handler.ClassifyToken(token);
      const std::wstring word = token < count ? std::wstring(engine.GetParser()->GetToken(token).view()) : L"<end>";
      for (const STTable t : classed) {
        const int c = handler.GetFirstTokenClass(STRuleName(t));
        // The class becomes a shift count on a 32-bit word, so its range is asserted before the
        // shift; a negative count would be undefined.
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 30);
        const bool heard = handler.CheckFirstToken(STRuleName(t), token) == CStateParser::kMayMatch;
        // Equality covers both directions: a missing bit would rule out a table that may match, an
        // extra one would let through a table its check refuses.
        EXPECT_EQ(((classes >> c) & 1u) != 0, heard) << CString(word.c_str()).str() << " in " << STRuleName(t);
      }
    }
  }
}
