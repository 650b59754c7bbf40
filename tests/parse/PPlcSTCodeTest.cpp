/*
 * Runs short structured text sources through the statement parser and checks the nodes it builds,
 * or the code, token and position it reports when it fails. The fixture fills one module with a
 * program, a function block and two functions, so that names in the sources resolve. Parse makes a
 * new parser for each call and gathers the nodes in list_; the parser is kept afterwards because
 * Code, Token and Line read its message sink. Expressions are compared as one postfix string built
 * by Describe. Settings that outlive the fixture are put back in TearDown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "build/PlcSTExprElement.h"
#include "build/PlcSTObject.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "parse/PPlcConst.h"
#include "parse/PPlcSTCode.h"
#include "parse/PPlcSTExpression.h"
#include "parse/STGrammar.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

CPlcVar* NewVar(const wchar_t* name, const wchar_t* type, CLASSVAR cls = CLASSVAR_LOCAL) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

// Joins the elements in list order, so the postfix form of a + b reads "a, b, ADD". A call shows
// its argument count, as in F/2, which tells a filled-in argument from a missing one. An empty
// list gives an empty string.
std::wstring Describe(const CPlcSTObjList& list) {
  std::wstring out;
  for (const CPlcSTObject* object : list) {
    const CPlcSTExprElement* e = CPlcSTExprElement::FromObject(object);
    if (!out.empty()) out += L", ";
    if (!e) {
      out += object->GetObjectTypeName();
    } else if (e->elemType == stElemOperator) {
      out += CPlcSTExprElement::OpTypeToILString(e->opType);
    } else if (e->elemType == stElemFunction || e->elemType == stElemVoidFunction) {
      out += e->text.str() + L"/" + std::to_wstring(e->nCount);
    } else {
      out += e->text.str();
    }
  }
  return out;
}

// Compares the type before the static_cast, so a wrong node gives a failed expectation and
// nullptr, not a pointer of the wrong type. EXPECT only records the failure, so a caller that must
// stop needs its own ASSERT_NE on the result.
template <class T>
T* As(CPlcSTObject* object, STObjType kind) {
  EXPECT_NE(object, nullptr);
  if (!object) return nullptr;
  EXPECT_EQ(object->GetObjectType(), kind);
  return object->GetObjectType() == kind ? static_cast<T*>(object) : nullptr;
}

class PPlcSTCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPlcIdent::SetCaseSensitivity(false);
    program_ = Add<CPlcProgram>(module_.AccessProgramsList(), L"P");
    for (const wchar_t* name : {L"a", L"b", L"c", L"i", L"s", L"v", L"x", L"y", L"n"})
      program_->AddVar(NewVar(name, L"INT"));
    program_->AddVar(NewVar(L"p", L"ITF"));
    program_->AddVar(NewVar(L"q", L"ITF"));
    program_->AddVar(NewVar(L"fb", L"FBT"));

    fbType_ = Add<CPlcFunctionBlock>(module_.AccessFunctionBlocksList(), L"FBT");
    fbType_->AddVar(NewVar(L"in1", L"INT", CLASSVAR_INPUT));
    fbType_->AddVar(NewVar(L"out1", L"INT", CLASSVAR_OUTPUT));

    f_ = Add<CPlcFunction>(module_.AccessFunctionsList(), L"F");
    f_->AccessResultVar().GetType().SetType(L"INT");
    // Kept in in1_ so that a test can give the parameter an initial value after SetUp.
    in1_ = NewVar(L"IN1", L"INT", CLASSVAR_INPUT);
    f_->AddVar(in1_);
    f_->AddVar(NewVar(L"IN2", L"INT", CLASSVAR_INPUT));
    g_ = Add<CPlcFunction>(module_.AccessFunctionsList(), L"G");
    g_->AccessResultVar().GetType().SetType(L"INT");
    g_->AddVar(NewVar(L"IN", L"INT", CLASSVAR_INPUT));
    g_->AddVar(NewVar(L"out1", L"INT", CLASSVAR_OUTPUT));

    // Built once all objects are in the module. The program becomes the context, so a bare name
    // such as a or fb is looked up from there. A failed ASSERT here keeps the test body from
    // running.
    symbols_ = std::make_unique<CPlcModuleSymbols>(&module_, false, false);
    ASSERT_TRUE(symbols_->SetPlcObjectContext(program_));
  }
  // Runs even when a test stopped at a failed ASSERT, so a test that turns case sensitivity on
  // does not pass it to the next.
  void TearDown() override {
    CPlcIdent::SetCaseSensitivity(false);
    s_isExtendedST = false;
    s_bSTKeywordsNoCase = true;
  }

  template <class T>
  T* Add(CPlcObjList& list, const wchar_t* name) {
    T* object = new T();
    object->SetName(name);
    EXPECT_TRUE(list.AddTail(object));
    return object;
  }

  // Parses text into list_ with a fresh parser; true when it parsed.
  bool Parse(const wchar_t* text, bool extended = false) {
    // Drops the nodes of the previous call, so At and the counts speak of this text alone; node
    // pointers taken earlier must be fetched again. errors_ is not cleared here, so a test that
    // counts warnings has to reset it itself.
    list_.RemoveAll();
    parser_ = std::make_unique<CPPlcSTCode>(extended, false);
    parser_->SetErrors(&errors_);
    parser_->SetStatementList(&list_);
    return parser_->ParseCode(text, program_, symbols_.get());
  }

  CPlcSTObject* At(int index) { return list_.GetAt(static_cast<unsigned long>(index)); }
  int Code() const { return parser_->GetMsgParser().GetCode(); }
  const CString& Token() const { return parser_->GetMsgParser().GetToken(); }
  // Counts from zero: a failure on the second line of the source gives 1.
  int Line() const { return parser_->GetMsgParser().GetSourceRef().m_nLine; }

  CPlcModule module_{L"M1", PLCMODULE_STANDARD};
  CPlcErrors errors_;
  CPlcProgram* program_ = nullptr;
  CPlcFunctionBlock* fbType_ = nullptr;
  CPlcFunction* f_ = nullptr;
  CPlcFunction* g_ = nullptr;
  CPlcVar* in1_ = nullptr;
  std::unique_ptr<CPlcModuleSymbols> symbols_;
  std::unique_ptr<CPPlcSTCode> parser_;
  CPlcSTObjList list_;
};

}  // namespace

TEST_F(PPlcSTCodeTest, AssignmentsAndExpressionStatements) {
  ASSERT_TRUE(Parse(L"x := a + b;\n;\nF(1, 2);\n  EXIT;\nRETURN;"));
  ASSERT_EQ(list_.GetCount(), 4);  // ";" alone gives no node
  auto* assign = As<CPlcSTAssignment>(At(0), stObjAssign);
  ASSERT_NE(assign, nullptr);
  EXPECT_EQ(Describe(assign->targetElements), L"x");
  EXPECT_EQ(Describe(assign->exprElements), L"a, b, ADD");
  EXPECT_FALSE(assign->bVoidExpression);
  // The assignment covers "x := a + b" without ";".
  EXPECT_EQ(assign->sourceRef.m_nStart, 0);
  EXPECT_EQ(assign->sourceRef.m_nEnd, 10);
  auto* call = As<CPlcSTAssignment>(At(1), stObjAssign);
  ASSERT_NE(call, nullptr);
  // A call used as a statement shares the assignment node; bVoidExpression marks it, and the call
  // stands in exprElements after its arguments.
  EXPECT_TRUE(call->bVoidExpression);
  EXPECT_EQ(Describe(call->exprElements), L"1, 2, F/2");
  EXPECT_EQ(call->sourceRef.m_nLine, 2);
  CPlcSTObject* exitNode = At(2);
  EXPECT_EQ(exitNode->GetObjectType(), stObjExit);
  EXPECT_EQ(exitNode->sourceRef.m_nLine, 3);
  // Offsets count through the whole text: 12 characters for the first line with its break, 2 for
  // the lone semicolon and its break, 9 for the call and 2 blanks give 25.
  EXPECT_EQ(exitNode->sourceRef.m_nStart, 25);
  EXPECT_EQ(At(3)->GetObjectType(), stObjReturn);
  EXPECT_EQ(At(3)->sourceRef.m_nLine, 4);
}

// IF, ELSIF and ELSE each give one entry in ifElements, in source order. ELSE is the entry with an
// empty condition, and bHasElse records that there is one.
TEST_F(PPlcSTCodeTest, IfWithElsifAndElse) {
  ASSERT_TRUE(Parse(L"IF a THEN x := 1; ELSIF b THEN x := 2; ELSE x := 3; END_IF;"));
  ASSERT_EQ(list_.GetCount(), 1);
  auto* node = As<CPlcSTIf>(At(0), stObjIf);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->bHasElse, 1);
  ASSERT_EQ(node->ifElements.GetCount(), 3);
  auto* first = As<CPlcSTIfElem>(node->ifElements.GetAt(0), stObjIfElem);
  auto* last = As<CPlcSTIfElem>(node->ifElements.GetAt(2), stObjIfElem);
  EXPECT_EQ(Describe(first->condition), L"a");
  EXPECT_EQ(first->statements.GetCount(), 1);
  EXPECT_TRUE(last->condition.IsEmpty());
  EXPECT_EQ(last->statements.GetCount(), 1);
}

// After the inner END_IF the parser has to go back to the outer branch: y := 2 must join it as its
// second statement, the ELSE must count for the outer IF, and x := 4 must land at the top level. A
// level not restored would upset the counts below.
TEST_F(PPlcSTCodeTest, NestedIfRestoresTheOuterOne) {
  ASSERT_TRUE(Parse(L"IF a THEN\n  IF b THEN x := 1; END_IF;\n  y := 2;\nELSE\n  y := 3;\nEND_IF;\nx := 4;"));
  ASSERT_EQ(list_.GetCount(), 2);
  auto* outer = As<CPlcSTIf>(At(0), stObjIf);
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->ifElements.GetCount(), 2);
  EXPECT_EQ(outer->bHasElse, 1);
  auto* branch = As<CPlcSTIfElem>(outer->ifElements.GetAt(0), stObjIfElem);
  ASSERT_EQ(branch->statements.GetCount(), 2);
  auto* inner = As<CPlcSTIf>(branch->statements.GetAt(0), stObjIf);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ifElements.GetCount(), 1);
  EXPECT_EQ(inner->bHasElse, 0);
  EXPECT_EQ(branch->statements.GetAt(1)->GetObjectType(), stObjAssign);
}

TEST_F(PPlcSTCodeTest, CaseLabelsAndRanges) {
  ASSERT_TRUE(Parse(L"CASE s OF\n1, 3..5: x := 1;\n-2: x := 2;\nINT#-7: x := 3;\nELSE x := 0;\nEND_CASE;"));
  auto* node = As<CPlcSTCase>(At(0), stObjCase);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Describe(node->selector), L"s");
  ASSERT_EQ(node->caseElements.GetCount(), 4);
  auto element = [&](int i) { return static_cast<CPlcSTCaseElement*>(node->caseElements.GetAt(static_cast<unsigned long>(i))); };
  ASSERT_EQ(element(0)->ranges.size(), 2u);
  EXPECT_EQ(element(0)->ranges[0].fromValue, L"1");
  // A single label has an empty toValue; only a range such as 3..5 fills both ends.
  EXPECT_TRUE(element(0)->ranges[0].toValue.IsEmpty());
  EXPECT_EQ(element(0)->ranges[1].fromValue, L"3");
  EXPECT_EQ(element(0)->ranges[1].toValue, L"5");
  EXPECT_EQ(element(0)->sourceRef.m_nLine, 2);  // zero-based line 1, raised by one
  ASSERT_EQ(element(1)->ranges.size(), 1u);
  EXPECT_EQ(element(1)->ranges[0].fromValue, L"-2");
  ASSERT_EQ(element(2)->ranges.size(), 1u);
  // The INT# prefix is dropped and the sign kept, so INT#-7 is stored as -7.
  EXPECT_EQ(element(2)->ranges[0].fromValue, L"-7");
  // ELSE is stored as the last element and has no ranges.
  EXPECT_TRUE(element(3)->ranges.empty());
  EXPECT_EQ(element(3)->statements.GetCount(), 1);
  EXPECT_FALSE(parser_->HasErrorToken());

  // A prefix outside the set (lower case) makes no label.
  EXPECT_FALSE(Parse(L"CASE s OF int#-7: x := 3; END_CASE;"));
}

TEST_F(PPlcSTCodeTest, ForWithAndWithoutStep) {
  ASSERT_TRUE(Parse(L"FOR i := 1 TO 10 BY 2 DO x := i; END_FOR;"));
  auto* loop = As<CPlcSTFor>(At(0), stObjFor);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(Describe(loop->initAssignment.targetElements), L"i");
  EXPECT_EQ(Describe(loop->initAssignment.exprElements), L"1");
  // FOR takes offsets 0 to 2, so i is at 4 and the 1 at 9: the assignment has its own range of 4
  // to 10, without FOR and TO.
  EXPECT_EQ(loop->initAssignment.sourceRef.m_nStart, 4);
  EXPECT_EQ(loop->initAssignment.sourceRef.m_nEnd, 10);
  EXPECT_EQ(Describe(loop->limit), L"10");
  EXPECT_EQ(Describe(loop->increment), L"2");
  EXPECT_EQ(loop->statements.GetCount(), 1);

  ASSERT_TRUE(Parse(L"FOR i := 1 TO n - 1 DO END_FOR;"));
  loop = As<CPlcSTFor>(At(0), stObjFor);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(Describe(loop->limit), L"n, 1, SUB");
  // Without BY the list stays empty; no step of 1 is filled in, so a reader of the node has to
  // handle that case.
  EXPECT_TRUE(loop->increment.IsEmpty());
}

TEST_F(PPlcSTCodeTest, LoopsAndWaiting) {
  ASSERT_TRUE(Parse(L"WHILE a < 10 DO a := a + 1; END_WHILE;\nREPEAT a := a - 1; UNTIL a = 0 END_REPEAT;"));
  ASSERT_EQ(list_.GetCount(), 2);
  auto* whileNode = As<CPlcSTWhile>(At(0), stObjWhile);
  EXPECT_EQ(Describe(whileNode->condition), L"a, 10, LT");
  EXPECT_EQ(whileNode->statements.GetCount(), 1);
  auto* repeatNode = As<CPlcSTRepeat>(At(1), stObjRepeat);
  EXPECT_EQ(Describe(repeatNode->condition), L"a, 0, EQ");

  const wchar_t* waiting = L"WAITING a DO x := 1; END_WAITING;";
  EXPECT_FALSE(Parse(waiting, false));
  ASSERT_TRUE(Parse(waiting, true));
  auto* waitNode = As<CPlcSTWait>(At(0), stObjWait);
  ASSERT_NE(waitNode, nullptr);
  EXPECT_EQ(Describe(waitNode->condition), L"a");
}

TEST_F(PPlcSTCodeTest, KeywordCaseFollowsIdentifierCaseSensitivity) {
  EXPECT_TRUE(Parse(L"if a then x := 1; end_if;"));
  // Each Parse call makes a new parser, so the changed setting already counts for the next line.
  // With case sensitivity on, the lower case "if" is no keyword and the statement fails.
  CPlcIdent::SetCaseSensitivity(true);
  EXPECT_FALSE(Parse(L"if a then x := 1; end_if;"));
  EXPECT_TRUE(Parse(L"IF a THEN x := 1; END_IF;"));
}

TEST_F(PPlcSTCodeTest, BlockCalls) {
  ASSERT_TRUE(Parse(L"fb(in1 := 1, out1 => v);"));
  auto* call = As<CPlcSTBlockCall>(At(0), stObjBlockCall);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(Describe(call->instanceElements), L"fb");
  ASSERT_EQ(call->paramAssignments.GetCount(), 2);
  auto* first = As<CPlcSTAssignment>(call->paramAssignments.GetAt(0), stObjAssign);
  auto* second = As<CPlcSTAssignment>(call->paramAssignments.GetAt(1), stObjAssign);
  EXPECT_EQ(Describe(first->targetElements), L"in1");
  EXPECT_EQ(Describe(first->exprElements), L"1");
  EXPECT_FALSE(first->bOutputAssign);
  EXPECT_TRUE(second->bOutputAssign);
  // For an output the two sides are swapped: v receives the value, so it is the target, and out1
  // is the expression.
  EXPECT_EQ(Describe(second->exprElements), L"out1");
  EXPECT_EQ(Describe(second->targetElements), L"v");
  EXPECT_EQ(call->callSiteRef.m_nStart, 0);
  EXPECT_EQ(call->callSiteRef.m_nEnd, 2);
  EXPECT_TRUE(call->instanceName.IsEmpty());

  // A block call of an INT variable.
  EXPECT_FALSE(Parse(L"x := 1;\nn(in1 := 1);"));
  EXPECT_EQ(Code(), ST_ERR_NOT_A_BLOCK);
  // The message names the type found, INT, not the variable n. The statement before it stays in
  // the list, as the count of 1 shows.
  EXPECT_EQ(Token(), L"INT");
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(list_.GetCount(), 1);
}

TEST_F(PPlcSTCodeTest, InterfaceAssignments) {
  EXPECT_FALSE(Parse(L"p ?= a + b;"));
  EXPECT_EQ(Code(), ST_ERR_INTERFACE_ASSIGN);
  EXPECT_EQ(Token(), L"?=");
  ASSERT_TRUE(Parse(L"p ?= q;"));
  auto* assign = As<CPlcSTAssignment>(At(0), stObjAssign);
  ASSERT_NE(assign, nullptr);
  EXPECT_TRUE(assign->bInterfaceAssign);
  EXPECT_EQ(Describe(assign->exprElements), L"q");
}

TEST_F(PPlcSTCodeTest, ILBlocks) {
  ASSERT_TRUE(Parse(L"{IL}\nLD a\nST b\n{IL}"));
  auto* block = As<CPlcSTILBlock>(At(0), stObjILBlock);
  ASSERT_NE(block, nullptr);
  // The text between the marks is kept as written with its line breaks; only the {IL} marks are
  // turned into (*IL*) comments.
  EXPECT_EQ(block->ilText, L"(*IL*)\nLD a\nST b\n(*IL*)");
  EXPECT_EQ(block->sourceRef.m_nStart, 0);

  EXPECT_FALSE(Parse(L"x := 1;\n{IL}\nLD a\nST b\n"));
  EXPECT_EQ(Code(), ST_ERR_IL_BLOCK);
  EXPECT_EQ(list_.GetCount(), 1);
}

TEST_F(PPlcSTCodeTest, FormalCallsAndTheirWarnings) {
  ASSERT_TRUE(Parse(L"x := F(IN2 := 5);"));
  auto* assign = As<CPlcSTAssignment>(At(0), stObjAssign);
  // IN1 is left out, so the default 0 for INT takes its place and F still gets 2 arguments; the
  // omission is recorded as a warning and the parse succeeds.
  EXPECT_EQ(Describe(assign->exprElements), L"0, 5, F/2");
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_.begin()->code, ST_WARN_TOO_FEW_ARGS);
  EXPECT_EQ(errors_.begin()->srcRef.m_nLine, 1);  // the collection's lines are one-based

  // The parameter's own initial value comes before the default of its type: IN1 now gives 7
  // instead of 0.
  in1_->GetInit().SetInitString(L"7");
  ASSERT_TRUE(Parse(L"x := F(IN2 := 5);"));
  EXPECT_EQ(Describe(static_cast<CPlcSTAssignment*>(At(0))->exprElements), L"7, 5, F/2");

  // F is parsed in both attempts of G; its warning is recorded once.
  errors_.Reset();
  ASSERT_TRUE(Parse(L"x := G(F(IN2 := 5));"));
  EXPECT_EQ(Describe(static_cast<CPlcSTAssignment*>(At(0))->exprElements), L"7, 5, F/2, G/1");
  EXPECT_EQ(errors_.size(), 1);
}

// A call is attempted in more than one form, so parsing its arguments anew in two attempts would
// double the work per level: 30 levels would mean about 2^30 parses. There is no timer; a parser
// that loses its linear time shows as a test that hardly ends.
TEST_F(PPlcSTCodeTest, NestedCallsParseInLinearTime) {
  std::wstring text = L"x := ";
  for (int i = 0; i < 30; ++i) text += L"F(1, ";
  text += L"2";
  for (int i = 0; i < 30; ++i) text += L")";
  text += L";";
  ASSERT_TRUE(Parse(text.c_str()));
  auto* assign = As<CPlcSTAssignment>(At(0), stObjAssign);
  // 30 times the operand 1, the innermost 2 and 30 calls make 61.
  EXPECT_EQ(assign->exprElements.GetCount(), 61);

  std::wstring indexes = L"x := a";
  for (int i = 0; i < 30; ++i) indexes += L"[b";
  for (int i = 0; i < 30; ++i) indexes += L"]";
  indexes += L";";
  ProgramErrorCapture capture;
  EXPECT_TRUE(Parse(indexes.c_str()));
  EXPECT_EQ(capture.Count(), 0u);
  assign = As<CPlcSTAssignment>(At(0), stObjAssign);
  EXPECT_EQ(assign->exprElements.GetCount(), 30);  // the innermost b[b], then one array base per enclosing access
}

TEST_F(PPlcSTCodeTest, EntryFailures) {
  // A node put in beforehand shows that the refused call leaves the list alone.
  list_.AddTail(new CPlcSTExit());
  {
    ProgramErrorCapture capture;
    CPPlcSTCode parser;
    parser.SetStatementList(&list_);
    // Without module symbols ParseCode returns false and raises one program error. The inner block
    // limits the capture to this call.
    EXPECT_FALSE(parser.ParseCode(L"x := 1;", program_, nullptr));
    EXPECT_EQ(capture.Count(), 1u);
  }
  EXPECT_EQ(list_.GetCount(), 1);

  // Statements finished before the failure stay in the list.
  EXPECT_FALSE(Parse(L"x := 1;\ny := 2;\nz := := 3;"));
  EXPECT_EQ(list_.GetCount(), 2);

  EXPECT_FALSE(Parse(L"x := 1;\n, y := 2;"));
  EXPECT_EQ(Code(), ST_ERR_UNEXPECTED_TOKEN);
  EXPECT_EQ(Token(), L",");
  EXPECT_EQ(Line(), 1);
  EXPECT_TRUE(parser_->HasErrorToken());

  // The missing DO is reported where it was expected, at x on the second line, not at WHILE.
  EXPECT_FALSE(Parse(L"WHILE a\nx := 1;\nEND_WHILE;"));
  EXPECT_EQ(Code(), ST_ERR_DO);
  EXPECT_EQ(Line(), 1);

  // An unclosed comment fails where it opens.
  EXPECT_FALSE(Parse(L"x := 1;\ny := 2; (* open\nz := 3;"));
  EXPECT_EQ(Code(), ST_ERR_UNEXPECTED_TOKEN);
  EXPECT_EQ(Token(), L"(*");
  EXPECT_EQ(Line(), 1);
  // Unlike the failures above, even the complete statement x := 1 in front of the comment gives no
  // node.
  EXPECT_TRUE(list_.IsEmpty());
}

// A name or path that ends with its dot is no operand, wherever it stands:
// the parse fails at the dot, naming the token.
TEST_F(PPlcSTCodeTest, TrailingDotIsRefusedAtTheDot) {
  // After a closing bracket the rest of the path is a token of its own, so v[1].n. is reported as
  // ".n.", while a.b. is named in full.
  const struct {
    const wchar_t* body;
    const wchar_t* token;
    int column;  // of the dot, zero-based
  } cases[] = {
      {L"x := x.;", L"x.", 6},
      {L"x := 1;\nIF a. THEN x := 1; END_IF;", L"a.", 4},
      {L"x := F(x., 2);", L"x.", 8},
      {L"x := G(IN := a.b.);", L"a.b.", 16},
      {L"x. := 1;", L"x.", 1},
      {L"x := v[1].;", L".", 9},
      {L"x := v[1].n.;", L".n.", 11},
      {L"x := v[1].n.[2];", L".n.", 11},
      {L"fb(in1 := a.);", L"a.", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.body).str());
    EXPECT_FALSE(Parse(c.body));
    EXPECT_EQ(Code(), ST_ERR_UNEXPECTED_TOKEN);
    EXPECT_EQ(Token(), c.token);
    // The column is that of the token's last character: a.b. begins at 13 and 16 is expected. It
    // counts from the start of the line, so the IF row expects 4 although the dot is at offset 12
    // in the text.
    EXPECT_EQ(parser_->GetMsgParser().GetSourceRef().m_nCol, c.column);
  }
  // A number keeps its own reading; member paths without the dot parse.
  EXPECT_TRUE(Parse(L"x := a.b;\nx := v[1].n;")) << Code();
}

// A date, date-and-time or time-of-day literal whose parts do not make the
// whole literal is named, as far as it was written, with the literal's own
// message.
TEST_F(PPlcSTCodeTest, IncompleteDateAndTimeLiteralsAreNamed) {
  const struct {
    const wchar_t* body;
    int code;
    const wchar_t* literal;
  } cases[] = {
      {L"IF a = TOD#12:00 THEN x := 1; END_IF;", CPPlcConst::CONST_ERR_TIME_OF_DAY, L"TOD#12:00"},
      {L"x := TIME_OF_DAY#7;", CPPlcConst::CONST_ERR_TIME_OF_DAY, L"TIME_OF_DAY#7"},
      {L"x := D#2020-01;", CPPlcConst::CONST_ERR_DATE, L"D#2020-01"},
      {L"x := F(DT#2020-01-01-12:00, 1);", CPPlcConst::CONST_ERR_DATE_AND_TIME, L"DT#2020-01-01-12:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.body).str());
    EXPECT_FALSE(Parse(c.body));
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Token(), c.literal);
  }
  // The complete forms pass: a time of day needs its seconds and a date its day.
  EXPECT_TRUE(Parse(L"IF a = TOD#12:00:00 THEN x := D#2020-01-01; END_IF;")) << Code();
}

TEST_F(PPlcSTCodeTest, MissingKeywordsNameTheirMessage) {
  // The first word found missing decides the code: REPEAT without UNTIL gives ST_ERR_UNTIL
  // although END_REPEAT is present.
  const struct {
    const wchar_t* body;
    int code;
    bool extended;
  } cases[] = {
      {L"IF a THEN x := 1;", ST_ERR_END_IF, false},
      {L"IF a x := 1; END_IF;", ST_ERR_THEN, false},
      {L"FOR i := 1 10 DO END_FOR;", ST_ERR_TO, false},
      {L"FOR i := 1 TO 10 x := 1; END_FOR;", ST_ERR_DO, false},
      {L"FOR i := 1 TO 10 DO x := 1;", ST_ERR_END_FOR, false},
      {L"WHILE a DO x := 1;", ST_ERR_END_WHILE, false},
      {L"REPEAT x := 1; END_REPEAT;", ST_ERR_UNTIL, false},
      {L"REPEAT x := 1; UNTIL a ;", ST_ERR_END_REPEAT, false},
      {L"WAITING a DO x := 1; ;", ST_ERR_END_WAITING, true},
      {L"WAITING a x := 1; END_WAITING;", ST_ERR_DO, true},
      {L"EXIT x := 1;", ST_ERR_SEMICOLON, false},
      {L"IF a THEN x := 1; END_IF", ST_ERR_SEMICOLON, false},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Parse(c.body, c.extended)) << CString(c.body).str();
    EXPECT_EQ(Code(), c.code) << CString(c.body).str();
    // A missing word does not count as an error token: the flag stays false in every row.
    EXPECT_FALSE(parser_->HasErrorToken()) << CString(c.body).str();
  }
}

TEST_F(PPlcSTCodeTest, StatementsTriedAtTheirFirstTokenReportTheirFailureWhereTheFullAttemptDid) {
  // The block call, the assignment and the expression statement are tried
  // at every statement, also at the word that ends a statement list; their
  // failed attempts leave the message, its token and its place (the
  // furthest token examined) as they were with every attempt heard.
  const struct {
    const wchar_t* body;
    int code;
    const wchar_t* token;
    // Offset in the whole text of the furthest token examined, which need not be the token named:
    // in the fb row the message names fb, but 11 is the closing parenthesis.
    int start;
    // Does not follow from the code: the CASE row has ST_ERR_UNEXPECTED_TOKEN and still expects
    // false.
    bool errorToken;
  } cases[] = {
      {L"x y;", ST_ERR_UNEXPECTED_TOKEN, L"x", 0, true},
      {L"x", ST_ERR_UNEXPECTED_TOKEN, L"x", 0, true},
      {L"END_IF;", ST_ERR_SEMICOLON, L"END_IF", 0, false},
      {L"x := 1; y", ST_ERR_UNEXPECTED_TOKEN, L"y", 8, true},
      {L"IF a THEN x := 1; ELSE y := 2; END_CASE;", ST_ERR_END_IF, L"END_CASE", 31, false},
      {L"x := 1 END_IF", ST_ERR_UNEXPECTED_TOKEN, L"x", 0, true},
      {L"fb(in1 := 1) x;", ST_ERR_NOT_CALLABLE, L"fb", 11, false},
      {L"F(1, 2) y;", ST_ERR_UNEXPECTED_TOKEN, L"F", 0, true},
      {L"RETURN x;", ST_ERR_SEMICOLON, L"x", 7, false},
      {L"CASE a OF 1: x := 1; 2 END_CASE;", ST_ERR_UNEXPECTED_TOKEN, L"2", 21, false},
      {L"WHILE a DO b c; END_WHILE;", ST_ERR_UNEXPECTED_TOKEN, L"b", 11, true},
      {L"x[1] y;", ST_ERR_UNEXPECTED_TOKEN, L"x", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.body).str());
    EXPECT_FALSE(Parse(c.body));
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Token(), c.token);
    EXPECT_EQ(parser_->GetMsgParser().GetSourceRef().m_nStart, c.start);
    EXPECT_EQ(parser_->HasErrorToken(), c.errorToken);
  }
}
