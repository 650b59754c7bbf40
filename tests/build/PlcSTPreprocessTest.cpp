/*
 * Checks the translation of ST source into IL text, both as a whole and step by step. The fixture
 * builds a module with program P, its variables and function F, and a symbol table in the context
 * of P; Translate runs a body through PreProcess and leaves the text in il_ and the messages in
 * errors_. Other tests call single generator steps that TestTranslator makes public: text gathers
 * in a work buffer of limited length and reaches the output only when flushed. The chain tests
 * build a CSTAssign by hand, merge its temporaries with SimplifyChains and turn the result into
 * lines with CreateInstrChain.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "build/PlcSTAssignChain.h"
#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "parse/PPlcPragma.h"
#include "parse/STGrammar.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

using Op = CPlcSTExprElement::STOpType;

// Opens the generator interface to the tests.
class TestTranslator : public CPlcSTPreprocess {
 public:
  using CPlcSTPreprocess::CPlcSTPreprocess;
  using CPlcSTPreprocess::AddError;
  using CPlcSTPreprocess::AddToILCode;
  using CPlcSTPreprocess::AppendFormat;
  using CPlcSTPreprocess::AppendSourceComment;
  using CPlcSTPreprocess::CreateInstrChain;
  using CPlcSTPreprocess::DecrementIndentation;
  using CPlcSTPreprocess::FlushILCode;
  using CPlcSTPreprocess::GetCommentText;
  using CPlcSTPreprocess::GetExprBounds;
  using CPlcSTPreprocess::GetILLength;
  using CPlcSTPreprocess::GenerateStatementsCode;
  using CPlcSTPreprocess::GetIndentation;
  using CPlcSTPreprocess::IncrementIndentation;
  using CPlcSTPreprocess::IsDeferrableInstruction;
  using CPlcSTPreprocess::LinkStatements;
  using CPlcSTPreprocess::ReplacePragmas;
  using CPlcSTPreprocess::ResetILCode;
  using CPlcSTPreprocess::SimplifyChains;
  // Keeps only the pointer, so the text must still exist at each flush.
  void SetOutput(CString* text) { pILText = text; }
  void SetSource(const CString* text) { pSourceText = text; }
};

// The callers pass the new variable straight to AddVar of a program or function.
CPlcVar* NewVar(const wchar_t* name, const wchar_t* type, CLASSVAR cls = CLASSVAR_LOCAL) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

// How an instruction reads: its code's mnemonic (or call name), "(" when
// deferred, then its operand.
std::wstring Describe(const CSTAssignChain& chain) {
  // Joins the instructions with commas and adds the destination after an arrow. A subtraction of a
  // deferred call reads "LD a, SUB( 0, F y, ) -> x".
  std::wstring out;
  for (const CSTAssignInstr& i : chain.instructions) {
    if (!out.empty()) out += L", ";
    if (i.bFCall) {
      out += i.op.str();
    } else if (i.bParen && i.opType == Op::stOpNone) {
      // A parenthesis flag without an operator marks the closing line, which has no operand, so
      // the rest of the loop body is skipped.
      out += L")";
      continue;
    } else {
      out += CPlcSTExprElement::OpTypeToILString(i.opType);
      if (i.bParen) out += L"(";
    }
    if (!i.operand.IsEmpty()) out += L" " + i.operand.str();
  }
  if (!chain.destination.IsEmpty()) out += L" -> " + chain.destination.str();
  return out;
}

class PlcSTPreprocessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = new CPlcProgram();
    program_->SetName(L"P");
    ASSERT_TRUE(module_.AccessProgramsList().AddTail(program_));
    for (const wchar_t* name : {L"a", L"b", L"x", L"y", L"v"}) program_->AddVar(NewVar(name, L"INT"));
    program_->AddVar(NewVar(L"p", L"ITF"));
    auto* f = new CPlcFunction();
    f->SetName(L"F");
    f->AccessResultVar().GetType().SetType(L"INT");
    f->AddVar(NewVar(L"IN1", L"INT", CLASSVAR_INPUT));
    ASSERT_TRUE(module_.AccessFunctionsList().AddTail(f));
    // Built last, when the program, its variables and the function are already in the module.
    symbols_ = std::make_unique<CPlcModuleSymbols>(&module_, false, false);
    ASSERT_TRUE(symbols_->SetPlcObjectContext(program_));
  }
  // The switch is global and outlives the fixture, so it is put back for the next test.
  void TearDown() override { s_isExtendedST = false; }

  // Errors are cleared first, so counts belong to this body alone. The text in il_ is not cleared
  // here; the exact comparisons after repeated calls rely on PreProcess starting it anew.
  bool Translate(const wchar_t* body) {
    program_->SetSourceCode(body);
    errors_.Reset();
    return translator_.PreProcess(program_, &il_, symbols_.get(), false);
  }

  // Needs at least one error, so callers check the size first.
  const PLCERRREC& First() const { return *errors_.begin(); }

  // Declared first and so destroyed last, after the symbol table that points to it.
  CPlcModule module_{L"M1", PLCMODULE_STANDARD};
  CPlcProgram* program_ = nullptr;
  std::unique_ptr<CPlcModuleSymbols> symbols_;
  // Must stay ahead of the translator, which is built with its address.
  CPlcErrors errors_;
  TestTranslator translator_{&errors_, false, false};
  CString il_;
};

}  // namespace

TEST_F(PlcSTPreprocessTest, EmptyBodyGivesHeaderAndPlaceholder) {
  ASSERT_TRUE(Translate(L""));
  EXPECT_EQ(il_, L"{SRC:P}\n(*$WAITSWITCH$*)\n\n");
  // An empty statement and a comment produce no IL, so the result is the same as for an empty
  // body.
  ASSERT_TRUE(Translate(L"  ;\n(* nothing *)\n"));
  EXPECT_EQ(il_, L"{SRC:P}\n(*$WAITSWITCH$*)\n\n");
  EXPECT_TRUE(errors_.Empty());
}

TEST_F(PlcSTPreprocessTest, ILBlocksPassUnchanged) {
  ASSERT_TRUE(Translate(L"{IL}\nLD a\nST b\n{IL}"));
  EXPECT_EQ(il_, L"{SRC:P}\n(*$WAITSWITCH$*)\n(*IL*)\nLD a\nST b\n(*IL*)\n\n");

  // The empty line in front of an indented jump goes; with eleven tabs it stays.
  ASSERT_TRUE(Translate(L"{IL}\nLD a\n\n\tJMP x\n{IL}"));
  EXPECT_EQ(il_, L"{SRC:P}\n(*$WAITSWITCH$*)\n(*IL*)\nLD a\n\tJMP x\n(*IL*)\n\n");
  ASSERT_TRUE(Translate(L"{IL}\nLD a\n\n\t\t\t\t\t\t\t\t\t\t\tJMP x\n{IL}"));
  // Ten tabs are the most that still count as the indentation of a jump; with eleven the empty
  // line is kept.
  EXPECT_NE(il_.Find(L"LD a\n\n\t\t\t\t\t\t\t\t\t\t\tJMP"), -1);

  // Each site loses one line end, wherever it stands; other lines stay.
  const struct {
    const wchar_t* body;
    const wchar_t* want;
  } rows[] = {
      {L"LD a\n\n\n\tJMP x", L"LD a\n\n\tJMP x"},
      {L"LD a\n\n\t\t\t\t\t\t\t\t\t\tJMPC x\n\n\tJMPCN y", L"LD a\n\t\t\t\t\t\t\t\t\t\tJMPC x\n\tJMPCN y"},
      {L"LD a\n\n\t JMP x\n\nJMP y\n\n\tJM z", L"LD a\n\n\t JMP x\n\nJMP y\n\n\tJM z"},
      {L"\n\n\tJMP x\n\n\t\tJMP", L"\n\tJMP x\n\t\tJMP"},
  };
  // Row one keeps one of its two empty lines. Row two shows that ten tabs still match and that
  // JMPC and JMPCN count as jumps. Row three stays whole: a blank after the tab, no tab at all, or
  // a word that only starts like a jump do not match. Row four has a site right at the start and
  // one at the end of the text.
  for (const auto& row : rows) {
    ASSERT_TRUE(Translate(CString(L"{IL}") + row.body + L"\n{IL}"));
    EXPECT_EQ(il_, CString(L"{SRC:P}\n(*$WAITSWITCH$*)\n(*IL*)") + row.want + L"\n(*IL*)\n\n") << row.body;
  }
}

TEST_F(PlcSTPreprocessTest, StatementsWithoutGeneratorEndTheTranslation) {
  // No parse makes such a node: the dispatch reports it and stops.
  ProgramErrorCapture capture;
  CString out;
  // The output is set by hand because this test calls the generator directly and not through
  // PreProcess.
  translator_.SetOutput(&out);
  CPlcSTObjList statements;
  // A plain node has the null kind, which no generator handles. It comes first, so the single
  // report and the empty output show that the walk does not go on to the statement behind it.
  statements.AddTail(new CPlcSTObject());
  statements.AddTail(new CPlcSTReturn());
  EXPECT_FALSE(translator_.GenerateStatementsCode(&statements, CString()));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(PlcSTPreprocessTest, ParseMessagesNameTheOneBasedLineOfTheirToken) {
  const struct {
    const wchar_t* body;
    int line;
    const wchar_t* text;  // null: no text
  } cases[] = {
      {L"x := 1;\n, y := 2;", 2, L","},
      {L"WHILE a\nx := 1;\nEND_WHILE;", 2, nullptr},
      {L"x := 1;\np ?= a + b;", 2, L"?="},
  };
  // Runs parallel to the cases above and is indexed by i, so a new case needs a code at the same
  // place.
  const int codes[] = {1312, 1289, 1312};
  int i = 0;
  for (const auto& c : cases) {
    EXPECT_FALSE(Translate(c.body)) << CString(c.body).str();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(First().code, codes[i]);
    EXPECT_EQ(First().letter, L'S');
    EXPECT_EQ(First().type, MSG_ERROR);
    EXPECT_EQ(First().srcRef.m_nLine, c.line) << CString(c.body).str();
    EXPECT_EQ(First().srcRef.m_pObject, program_);
    if (c.text) {
      // Stops the test before an absent text would be dereferenced.
      ASSERT_TRUE(First().param1);
      EXPECT_EQ(*First().param1, c.text);
    } else {
      EXPECT_FALSE(First().param1);
    }
    ++i;
  }
}

TEST_F(PlcSTPreprocessTest, CodesOutsideTheSTRangeBecome1312OneLineLower) {
  CSourceRef position;
  position.m_nLine = 4;
  translator_.AddError(7777, &position, L"?=", L'C');
  // This code is in range and kept. Its line is not raised again: it reads 5 only because the
  // first call changed the shared position.
  translator_.AddError(1290, &position, nullptr, L'S');
  ASSERT_EQ(errors_.size(), 2);
  auto it = errors_.begin();
  EXPECT_EQ(it->code, 1312);
  EXPECT_EQ(it->letter, L'S');
  EXPECT_EQ(it->srcRef.m_nLine, 5);
  ++it;
  EXPECT_EQ(it->code, 1290);
  EXPECT_EQ(it->srcRef.m_nLine, 5);  // the caller's position was changed
}

TEST_F(PlcSTPreprocessTest, AppendFormatWritesWhatFormatWrites) {
  CString out;
  translator_.SetOutput(&out);
  // A null string argument must come out as "(null)".
  const wchar_t* none = nullptr;
  CString want;
  // INT_MIN is included because it has no positive counterpart in an int, so converting it by
  // negation would overflow.
  want.Format(L"\n%s(* %s *)|%d|%d%%|%s", L"\t", L"IF a", INT_MIN, 7, none);
  ASSERT_TRUE(translator_.AppendFormat(L"\n%s(* %s *)|%d|%d%%|%s", L"\t", L"IF a", INT_MIN, 7, none));
  CString other;
  // Adds width, left alignment, hexadecimal and a lone percent sign at the end, which must all
  // match the library's result: "   42", "ab  ", "ff" and "%".
  other.Format(L"%5d|%-4s|%x|%", 42, L"ab", 255);
  want += other;
  ASSERT_TRUE(translator_.AppendFormat(L"%5d|%-4s|%x|%", 42, L"ab", 255));
  translator_.FlushILCode();
  EXPECT_EQ(out, want);
  // Comparing with a literal as well rules out that both ways of formatting agree on a wrong text.
  EXPECT_EQ(out, L"\n\t(* IF a *)|-2147483648|7%|(null)   42|ab  |ff|%");

  // The limit of the work buffer holds for formatted text too.
  translator_.ResetILCode();
  ASSERT_TRUE(translator_.AddToILCode(CString(L'x', CPlcSTPreprocess::IL_BUFFER_LIMIT - 3)));
  // Three characters would bring the buffer exactly to its limit, so the whole text is refused and
  // none of it stays. The single character after it fits.
  EXPECT_FALSE(translator_.AppendFormat(L"%s%d", L"a", 12));
  EXPECT_EQ(translator_.GetILLength(), CPlcSTPreprocess::IL_BUFFER_LIMIT - 3);
  EXPECT_TRUE(translator_.AppendFormat(L"%d", 1));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1309);
}

TEST_F(PlcSTPreprocessTest, WorkBufferKeepsItsLimit) {
  CString out;
  translator_.SetOutput(&out);
  // Two below the limit: one more character is accepted, the next would make the length equal to
  // the limit and is refused.
  const CString almost(L'x', CPlcSTPreprocess::IL_BUFFER_LIMIT - 2);
  ASSERT_TRUE(translator_.AddToILCode(almost));
  EXPECT_TRUE(translator_.AddToILCode(L"y"));  // one character less than the limit
  EXPECT_EQ(translator_.GetILLength(), CPlcSTPreprocess::IL_BUFFER_LIMIT - 1);
  EXPECT_FALSE(translator_.AddToILCode(L"z"));  // would reach it exactly
  EXPECT_EQ(translator_.GetILLength(), CPlcSTPreprocess::IL_BUFFER_LIMIT - 1);
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1309);
  // The overflow message belongs to no source line and carries no text.
  EXPECT_EQ(First().srcRef.m_nLine, 0);
  EXPECT_FALSE(First().param1);

  // Flushing moves the text out and starts the count again.
  translator_.FlushILCode();
  EXPECT_EQ(out.GetLength(), CPlcSTPreprocess::IL_BUFFER_LIMIT - 1);
  EXPECT_EQ(translator_.GetILLength(), 0);
  EXPECT_TRUE(translator_.AddToILCode(L"z"));
  translator_.ResetILCode();
  EXPECT_EQ(translator_.GetILLength(), 0);
  // The translator outlives this local text, so the pointer to it is dropped.
  translator_.SetOutput(nullptr);
}

TEST_F(PlcSTPreprocessTest, Indentation) {
  EXPECT_EQ(translator_.GetIndentation(), L"\t");
  translator_.IncrementIndentation();
  EXPECT_EQ(translator_.GetIndentation(), L"\t\t");
  EXPECT_TRUE(translator_.DecrementIndentation());
  // Goes from the initial single tab to none, which is still allowed; only the next call fails and
  // reports an error.
  EXPECT_TRUE(translator_.DecrementIndentation());
  ProgramErrorCapture capture;
  EXPECT_FALSE(translator_.DecrementIndentation());
  EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(PlcSTPreprocessTest, ExpressionBoundsAndComments) {
  // F(a) > 0: from the start of a to the end of 0; calls and two-operand operators do not count.
  CPlcSTObjList list;
  // Appends an element with the given source range; the list owns it.
  auto add = [&](STElemType type, Op op, int begin, int end) {
    auto* e = new CPlcSTExprElement();
    e->elemType = type;
    e->opType = op;
    e->sourceRef.m_nStart = begin;
    e->sourceRef.m_nEnd = end;
    list.AddTail(e);
  };
  add(stElemOperand, Op::stOpNone, 2, 3);
  add(stElemFunction, Op::stOpNone, 0, 1);
  add(stElemOperand, Op::stOpNone, 7, 8);
  // The range lies far outside the others on purpose: if operators counted, the end would be 30
  // instead of 8. In the same way the function's start would give 0 instead of 2.
  add(stElemOperator, Op::stOpGt, 20, 30);
  const CharRange range = translator_.GetExprBounds(&list);
  EXPECT_EQ(range.begin, 2);
  EXPECT_EQ(range.end, 8);
  CPlcSTObjList empty;
  EXPECT_EQ(translator_.GetExprBounds(&empty).end, 0);

  // Source comments cannot close early.
  const CString source(L"x := a (* c *) + b;");
  translator_.SetSource(&source);
  // The marks of the inner comment are replaced by others of the same length, because a closing
  // mark would end the comment that is written around this text.
  EXPECT_EQ(translator_.GetCommentText(5, 18), L"a /* c */ + b");
  // The source has 19 characters, so a range starting at 30 gives an empty text.
  EXPECT_TRUE(translator_.GetCommentText(30, 40).IsEmpty());
  translator_.SetSource(nullptr);
}

TEST_F(PlcSTPreprocessTest, SourceCommentLinesReadAsTheirFormatWritesThem) {
  // Written straight into the work buffer, a statement's comment line must
  // be the line AppendFormat makes of the comment text: marks defused, a
  // range past the source empty, the text cut at a null character.
  CString source(L"x := a (* c *) + b;*)(*");
  // Appended as a single character, because a literal passed as a pointer would end at the null.
  // The source now goes on behind it.
  source += L'\0';
  source += L"y := 1;";
  translator_.SetSource(&source);
  translator_.IncrementIndentation();
  const struct {
    int begin;
    int end;
  } ranges[] = {{0, 18}, {5, 18}, {18, 22}, {0, 200}, {20, 30}, {40, 50}, {3, 3}, {-1, 4}};
  // The ranges cover a mark cut at the end (18 to 22), a start inside a mark and a null within (20
  // to 30), ends past the source, an empty range and a negative start.
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.begin);
    translator_.ResetILCode();
    // The reference line: passing the text through %s cuts it at the null character, and the
    // direct way has to do the same.
    ASSERT_TRUE(translator_.AppendFormat(L"\n%s(* %s *)\n", translator_.GetIndentation().GetString(),
                                         translator_.GetCommentText(r.begin, r.end).GetString()));
    CString formatted;
    translator_.SetOutput(&formatted);
    translator_.FlushILCode();
    // The flush before left the work buffer empty, so the second output holds this comment line
    // alone.
    ASSERT_TRUE(translator_.AppendSourceComment(r.begin, r.end));
    CString direct;
    translator_.SetOutput(&direct);
    translator_.FlushILCode();
    EXPECT_EQ(direct, formatted);
  }
  // The buffer's limit holds: a line that would reach it is taken back.
  translator_.ResetILCode();
  // The line would need 28 characters: two line ends, two tabs, six for the comment marks and
  // their blanks, and 18 of source. Only 19 can still be added, so the length must return to its
  // value before the call.
  ASSERT_TRUE(translator_.AddToILCode(CString(L'x', CPlcSTPreprocess::IL_BUFFER_LIMIT - 20)));
  EXPECT_FALSE(translator_.AppendSourceComment(0, 18));
  EXPECT_EQ(translator_.GetILLength(), CPlcSTPreprocess::IL_BUFFER_LIMIT - 20);
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1309);
  translator_.ResetILCode();
  translator_.SetOutput(nullptr);
  translator_.SetSource(nullptr);
}

TEST_F(PlcSTPreprocessTest, LinkingSetsParentsListsAndLastStatements) {
  CPlcSTObjList top;
  auto* ifNode = new CPlcSTIf();
  auto* branch = new CPlcSTIfElem();
  auto* inner = new CPlcSTExit();
  auto* innerLast = new CPlcSTReturn();
  // Each list owns what is added to it, so the whole tree goes when the top list does.
  branch->statements.AddTail(inner);
  branch->statements.AddTail(innerLast);
  ifNode->ifElements.AddTail(branch);
  auto* loop = new CPlcSTWhile();
  auto* body = new CPlcSTExit();
  loop->statements.AddTail(body);
  top.AddTail(ifNode);
  top.AddTail(loop);
  // Statements at the top level have no parent node; they only learn the list they are in.
  translator_.LinkStatements(top, nullptr);

  EXPECT_EQ(ifNode->GetParentStmtList(), &top);
  EXPECT_FALSE(ifNode->HasParent());
  EXPECT_FALSE(ifNode->GetIsLastStatement());
  EXPECT_TRUE(loop->GetIsLastStatement());
  // Inner statements have the IF itself as parent, not its branch.
  EXPECT_EQ(inner->GetParent(), ifNode);
  EXPECT_EQ(inner->GetParentStmtList(), &branch->statements);
  EXPECT_FALSE(inner->GetIsLastStatement());
  // Being last is judged within each list: this statement ends its branch although the loop still
  // follows the IF.
  EXPECT_TRUE(innerLast->GetIsLastStatement());
  EXPECT_EQ(body->GetParent(), loop);
  EXPECT_TRUE(body->GetIsLastStatement());
}

// ---------------------------------------------------------------------------
// Chains

TEST_F(PlcSTPreprocessTest, TemporaryLoadedFirstTakesOverItsProducer) {
  CSTAssign work;
  // AddChain also makes the new chain current, so the following lines go on with the same one.
  work.AddChain().Add(Op::stOpLd, L"b");
  work.current->Add(Op::stOpMul, L"c");
  // The flag marks the destination as a temporary, which simplification may remove together with
  // its chain.
  work.current->SetDestination(L"$$TMP0", true);
  work.AddChain().Add(Op::stOpLd, L"$$TMP0");
  work.current->SetDestination(L"x", false);
  // The second chain starts by loading the temporary, so that load is replaced by LD b and MUL c,
  // and the first chain disappears.
  ASSERT_TRUE(translator_.SimplifyChains(work));
  ASSERT_EQ(work.chains.size(), 1u);
  EXPECT_EQ(Describe(work.chains[0]), L"LD b, MUL c -> x");
}

TEST_F(PlcSTPreprocessTest, DeferredOperandsAndMissingProducers) {
  CSTAssign work;
  work.AddChain().AddFCall(L"F", L"y");
  work.current->SetDestination(L"$$TMP0", true);
  work.AddChain().Add(Op::stOpLd, L"a");
  work.current->Add(Op::stOpSub, L"$$TMP0");
  work.current->SetDestination(L"x", false);
  ASSERT_TRUE(translator_.SimplifyChains(work));
  ASSERT_EQ(work.chains.size(), 1u);
  // The producer starts with a call and not with a load, so there is no operand to put behind the
  // opening parenthesis and 0 stands in its place.
  EXPECT_EQ(Describe(work.chains[0]), L"LD a, SUB( 0, F y, ) -> x");

  // Not deferrable: MOD keeps its temporary.
  CSTAssign kept;
  kept.AddChain().Add(Op::stOpLd, L"b");
  kept.current->SetDestination(L"$$TMP1", true);
  kept.AddChain().Add(Op::stOpLd, L"a");
  kept.current->Add(Op::stOpMod, L"$$TMP1");
  ASSERT_TRUE(translator_.SimplifyChains(kept));
  EXPECT_EQ(kept.chains.size(), 2u);

  ProgramErrorCapture capture;
  CSTAssign orphan;
  orphan.AddChain().Add(Op::stOpLd, L"$$TMP7");
  orphan.current->SetDestination(L"x", false);
  // No chain stores this temporary, so simplification reports one program error and fails.
  EXPECT_FALSE(translator_.SimplifyChains(orphan));
  EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(PlcSTPreprocessTest, AResetAssignmentStartsAsAFreshOne) {
  // One object serves assignment after assignment: what the last one left
  // (instructions, destinations, temporary flags, chains its simplification
  // merged) must not reach the next.
  CSTAssign work;
  work.AddChain().AddFCall(L"F", L"y");
  work.current->SetDestination(L"$$TMP0", true);
  work.AddChain().Add(Op::stOpLd, L"a");
  work.current->Add(Op::stOpSub, L"$$TMP0");
  work.current->SetDestination(L"x", false);
  ASSERT_TRUE(translator_.SimplifyChains(work));
  // Adds a live temporary next to the merged chain, so the reset meets both kinds of leftovers.
  work.AddChain().Add(Op::stOpLd, L"b");
  work.current->SetDestination(L"$$TMP1", true);
  ASSERT_EQ(work.chains.size(), 2u);

  work.Reset();
  EXPECT_TRUE(work.chains.empty());
  EXPECT_EQ(work.current, nullptr);
  // Makes one chain more than the object held at the reset; each must come up empty, without
  // destination and without the temporary flag.
  for (int i = 0; i < 3; ++i) {
    CSTAssignChain& chain = work.AddChain();
    EXPECT_EQ(&chain, work.current);
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_TRUE(chain.GetDestination().IsEmpty());
    EXPECT_FALSE(chain.IsTempDestination());
    chain.Add(Op::stOpLd, L"c");
  }
  ASSERT_EQ(work.chains.size(), 3u);
  work.current->SetDestination(L"v", false);
  EXPECT_EQ(Describe(work.chains[0]), L"LD c");
  EXPECT_EQ(Describe(work.chains[2]), L"LD c -> v");
}

TEST_F(PlcSTPreprocessTest, ATranslationAfterAFailedOneGivesWhatItGaveBefore) {
  // A compiler's parser and a translator's work are kept from one
  // translation to the next: a failure in the middle of a statement, an
  // expression or a call leaves nothing the next translation sees.
  CPlcSTParserCache parsers;
  // A new translator is made for each call, while the parser cache is shared by all of them, so
  // anything left in the cache would show in the next result.
  const auto translate = [this, &parsers](const wchar_t* body, CString& il) {
    program_->SetSourceCode(body);
    errors_.Reset();
    TestTranslator translator{&errors_, false, false};
    translator.SetParserCache(&parsers);
    return translator.PreProcess(program_, &il, symbols_.get(), false);
  };
  const wchar_t* const good =
      L"x := F(a + b) * (a - b);\nIF a > b THEN\n  y := F(IN1 := a);\nELSE\n  v := -a;\nEND_IF;";
  CString first;
  ASSERT_TRUE(translate(good, first));
  // The bodies break off at different depths: inside nested parentheses, after an assignment sign,
  // in a named argument and in a loop condition's body.
  for (const wchar_t* bad : {L"IF a > b THEN\n  x := F(a + (b;\nEND_IF;", L"CASE a OF 1: x := ", L"y := F(IN1 := ;",
                             L"WHILE a DO x := (1 + ;"}) {
    SCOPED_TRACE(CString(bad).str());
    CString il;
    EXPECT_FALSE(translate(bad, il));
    EXPECT_GT(errors_.size(), 0);
    CString again;
    ASSERT_TRUE(translate(good, again));
    EXPECT_EQ(errors_.size(), 0);
    // The text must equal the one made before any failure, not just translate without errors.
    EXPECT_EQ(again, first);
  }
}

TEST_F(PlcSTPreprocessTest, DeferrableCodes) {
  for (int code = 0; code <= 23; ++code) {
    CSTAssignInstr instr;
    instr.opType = static_cast<Op>(code);
    EXPECT_EQ(TestTranslator::IsDeferrableInstruction(instr), code >= 1 && code <= 13) << code;
  }
  CSTAssignInstr call;
  // A call is not deferrable even when an arithmetic operator is set beside the flag.
  call.bFCall = true;
  call.opType = Op::stOpAdd;
  EXPECT_FALSE(TestTranslator::IsDeferrableInstruction(call));
}

TEST_F(PlcSTPreprocessTest, ChainTextWithLineAndNextPragmas) {
  CSTAssign work;
  work.AddChain().Add(Op::stOpLd, L"b");
  work.current->Add(Op::stOpMul, L"c");
  work.current->SetDestination(L"$$TMP0", true);
  work.AddChain().Add(Op::stOpLd, L"a");
  work.current->Add(Op::stOpSub, L"$$TMP0");
  work.current->SetDestination(L"x", false);
  ASSERT_TRUE(translator_.SimplifyChains(work));
  CString code;
  ASSERT_TRUE(translator_.CreateInstrChain(work, code, 4, plc::NextSTLine(5), plc::NextSTLine(), false));
  EXPECT_EQ(code,
            L"\tLD\t\ta\t{LNXT:5|5|-1}\n\tSUB(\t\tb\t{LNXT:5|5|-1}\n\tMUL\t\tc\t{LNXT:5|5|-1}\n\t)\t{LNXT:5|5|-1}\n"
            L"\tST\t\tx\t{LNXT:5|5|-1}\n");
}

TEST_F(PlcSTPreprocessTest, LineAndNextPragmaReadsAsTheFormatGivesIt) {
  const int rows[][3] = {{0, 0, 0}, {5, -1, -1}, {INT_MIN, INT_MAX, -2147483647}, {123456, 7, 1000000000}};
  for (const auto& row : rows) {
    CString want;
    want.Format(CPPlcPragma::LINE_AND_NEXT_REF_FORMAT.GetString(), row[0], row[1], row[2]);
    // Here the numbers are written as they are passed; nothing is added to the line.
    EXPECT_EQ(CPlcSTPreprocess::LineAndNextPragma(row[0], row[1], row[2]), want);
  }
}

TEST_F(PlcSTPreprocessTest, MovesDummyDestinationsAndOperandlessLines) {
  const struct {
    Op op;
    const wchar_t* operand;
    const wchar_t* destination;
    bool useMove;
    const wchar_t* text;
  } cases[] = {
      {Op::stOpLd, L"a", L"x", true, L"\tMOVE\t\ta,x\t{LNXT:1|-1|-1}\n"},
      {kSTOpInterfaceMove, L"q", L"p", false, L"\tIMOVE\t\tq,p\t{LNXT:1|-1|-1}\n"},
      {Op::stOpLd, L"a", L"$$dummyvar", false, L"\tLD\t\ta\t{LNXT:1|-1|-1}\n"},
      {Op::stOpLd, L"a", L"", true, L"\tLD\t\ta\t{LNXT:1|-1|-1}\n"},
      {Op::stOpNot, L"", L"", false, L"\tNOT\t{LNXT:1|-1|-1}\n"},
  };
  // A lone load with a destination becomes MOVE when the switch is on, while the interface move
  // needs no switch. The dummy or an empty destination gives no store, and an instruction without
  // operand leaves out the operand column.
  for (const auto& c : cases) {
    CSTAssign work;
    work.AddChain().Add(c.op, c.operand);
    work.current->SetDestination(c.destination, false);
    CString code;
    ASSERT_TRUE(translator_.CreateInstrChain(work, code, 0, plc::NextSTLine(), plc::NextSTLine(), c.useMove));
    EXPECT_EQ(code, c.text);
  }

  // Two instructions with the move switch: LD, the operation and ST.
  CSTAssign two;
  two.AddChain().Add(Op::stOpLd, L"a");
  two.current->Add(Op::stOpAdd, L"1");
  two.current->SetDestination(L"x", false);
  CString code;
  ASSERT_TRUE(translator_.CreateInstrChain(two, code, -1, plc::NextSTLine(), plc::NextSTLine(), true));
  EXPECT_EQ(code, L"\tLD\t\ta\t\n\tADD\t\t1\t\n\tST\t\tx\t\n");

  // An interface move needs a chain of its own with a destination.
  ProgramErrorCapture capture;
  CSTAssign bad;
  bad.AddChain().Add(kSTOpInterfaceMove, L"q");
  EXPECT_FALSE(translator_.CreateInstrChain(bad, code, 0, plc::NextSTLine(), plc::NextSTLine(), false));
  EXPECT_EQ(capture.Count(), 1u);
}

// ---------------------------------------------------------------------------
// Single expressions

TEST_F(PlcSTPreprocessTest, PragmaReplacementSparesStringLiterals) {
  EXPECT_EQ(TestTranslator::ReplacePragmas(L"\tLD\t\t'{a}$'}'\t{LNXT:1|2|3}\n\tST\t\tx\t{LNXT:1|2|3}\n", L"{R:9}"),
            L"\tLD\t\t'{a}$'}'\t{R:9}\n\tST\t\tx\t{R:9}\n");
  EXPECT_EQ(TestTranslator::ReplacePragmas(L"\tLD\t\t\"{w}\"\t{L:1}", L""), L"\tLD\t\t\"{w}\"\t");
  // Without a closing brace everything from the opening one to the end of the text is replaced.
  EXPECT_EQ(TestTranslator::ReplacePragmas(L"LD a {open", L"{R:1}"), L"LD a {R:1}");
}

TEST_F(PlcSTPreprocessTest, ExpressionNeedsVariableAndText) {
  ProgramErrorCapture capture;
  CPlcVar var;
  CString out;
  EXPECT_FALSE(translator_.PreProcessExpression(nullptr, L"a", &out, program_, symbols_.get(), nullptr));
  EXPECT_FALSE(translator_.PreProcessExpression(&var, L"a", nullptr, program_, symbols_.get(), nullptr));
  EXPECT_EQ(capture.Count(), 2u);
}

TEST_F(PlcSTPreprocessTest, ExpressionMakingMoreThanOneStatementFails) {
  CPlcVar* v = static_cast<CPlcVar*>(program_->FindVariable(CPlcIdent(L"v")));
  ASSERT_NE(v, nullptr);
  // The message has to name the line of the variable, so it is set to a value that the short
  // expression text could not give.
  v->AccessSourceRef().m_nLine = 7;
  CString out;
  EXPECT_FALSE(translator_.PreProcessExpression(v, L"a; F(1)", &out, program_, symbols_.get(), nullptr));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1288);
  EXPECT_EQ(First().srcRef.m_nLine, 7);

  // The same with a callee the symbols do not know.
  errors_.Reset();
  // An unknown callee must not add a message of its own: the count stays at one and the code is
  // the same.
  EXPECT_FALSE(translator_.PreProcessExpression(v, L"a; NOPE(1)", &out, program_, symbols_.get(), nullptr));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(First().code, 1288);
}

TEST_F(PlcSTPreprocessTest, ScratchUnitLeavesTheVariablesOwner) {
  // Declared before the variable that points to it, so it is still alive when the variable is
  // destroyed.
  auto owner = std::make_unique<CPlcProgram>();
  CPlcVar var;
  var.SetName(L"v");
  var.SetOwner(owner.get());
  CString out;
  // With no program and no symbols given, the translator has to work without the caller's context;
  // the variable must still have its old owner afterwards.
  EXPECT_TRUE(translator_.PreProcessExpression(&var, L"1 + 2", &out, nullptr, nullptr, L"{R:1}"));
  EXPECT_EQ(var.GetOwner(), owner.get());
}
