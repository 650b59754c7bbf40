/*
 * Runs IL text through the tokenizer, the CCodeParser engine and the CPPlcCode line handler, and
 * checks what lands in a function block: instructions, labels, temporary constants and source
 * references. ILText connects these objects once; Parse sends a text through them, and Count,
 * Instr and Operands read the unit's code back. The handler carries state from one parse to the
 * next, such as the source name and the instruction counter, so reusing an ILText is not the same
 * as making a new one. A failing line leaves its reason in m_msg.
 */
#include "parse/PPlcCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build/PlcCode.h"
#include "build/PlcOperator.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

namespace {

// IL read the way the compile driver reads it: the IL tokenizer, the
// declaration keyword list and the line feed as separator word.
class ILText {
 public:
  // The unit and the lists are passed by address, so a test can still add to them after
  // construction, as ProgramsAndMethodsAreCalledByName does with its program.
  ILText()
      : m_directVars(false, L"direct"), m_programs(true, L"programs"), m_tokenizer(nullptr, 0, L'\'', L'\\') {
    CParser::CreateILtokenizer(&m_tokenizer);
    m_engine.SetParser(&m_tokenizer);
    m_engine.SetRootTable(ilCodeRoot);
    m_engine.SetStateParser(&m_code);
    m_engine.SetMsgParser(&m_msg);
    m_engine.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_DECL));
    m_engine.AddSeparatorWord(L"\n");
    m_code.SetUnit(&m_unit);
    m_code.SetDirectVarList(&m_directVars);
    m_code.SetStdOperators(&CPlcOperator::GetOperators());
    m_code.SetProgramList(&m_programs);
  }

  // Messages are reset first because a failed parse can leave a locked one. The unit is not
  // emptied here: a test that wants to count only new instructions resets the list itself.
  bool Parse(const wchar_t* text) {
    m_msg.Reset();
    return m_engine.ParseTokenArray(Tokenize(text), &m_unit);
  }

  // Separate from Parse so that a test can run m_engine on the tokens for another unit. The same
  // tokenizer is returned each time, so a new text replaces the old one.
  CParser* Tokenize(const wchar_t* text) {
    m_tokenizer.Parse(text);
    return &m_tokenizer;
  }

  int Count() const { return m_unit.GetCode().GetInstrList().GetCount(); }
  // Gives null for an object that is not an instruction.
  CPlcInstr* Instr(int i) const {
    CPlcObject* obj = m_unit.GetCode().GetInstrList()[static_cast<unsigned>(i)];
    return obj ? obj->GetAsInstruction() : nullptr;
  }
  // An empty result can mean an instruction without operands or no instruction at all; Count or
  // Instr tells the two apart.
  std::vector<std::wstring> Operands(int i) const {
    std::vector<std::wstring> names;
    if (const CPlcInstr* instr = Instr(i))
      for (const CPlcObject* op : instr->GetOprList()) names.push_back(op->GetName().Get().str());
    return names;
  }

  // The unit and the lists stand before m_code, which is given their addresses. Members are
  // destroyed in reverse order, so they outlive it.
  CPlcFunctionBlock m_unit;
  CPlcObjList m_directVars;
  CPlcObjList m_programs;
  CPPlcCode m_code;
  CMsgParser m_msg;
  CCodeParser m_engine;

 private:
  CParser m_tokenizer;
};

using Names = std::vector<std::wstring>;

TEST(PPlcCodeTest, OperatorWordsWithModifiersAndDeferredForms) {
  ILText il;
  ASSERT_TRUE(il.Parse(L"LDN a\nAND (\nLD b\n)\nSTN c\nJMPCN lbl\nRETC\nCALCULATE a, 2\nCALC fb1\nld x\n"))
      << il.m_msg.GetCode();
  ASSERT_EQ(il.Count(), 10);
  struct Expect {
    PLC_OPT op;
    bool cond, neg, defer;
  };
  // "AND (" is a deferred AND, and ")" is an instruction of its own. CALC is CAL with the modifier
  // C, but in CALCULATE the rest "CULATE" is no modifier, so the word becomes a function call.
  const Expect expect[] = {
      {PLC_OPT_LD, false, true, false},       {PLC_OPT_AND, false, false, true}, {PLC_OPT_LD, false, false, false},
      {PLC_OPT_CLOSE, false, false, false},   {PLC_OPT_ST, false, true, false},  {PLC_OPT_JMP, true, true, false},
      {PLC_OPT_RET, true, false, false},      {PLC_OPT_FUNCCALL, false, false, false},
      {PLC_OPT_CAL, true, false, false},      {PLC_OPT_LD, false, false, false},
  };
  for (int i = 0; i < 10; ++i) {
    const CPlcInstr* instr = il.Instr(i);
    ASSERT_NE(instr, nullptr);
    EXPECT_EQ(instr->GetOpCode(), expect[i].op) << i;
    EXPECT_EQ(instr->IsCond(), expect[i].cond) << i;
    EXPECT_EQ(instr->IsNeg(), expect[i].neg) << i;
    EXPECT_EQ(instr->IsDefer(), expect[i].defer) << i;
    EXPECT_EQ(instr->GetPosition(), i);
    EXPECT_EQ(instr->GetOwner(), &il.m_unit);
  }
  // The name keeps the word as written, modifiers included, while the op code is that of plain
  // JMP.
  EXPECT_EQ(il.Instr(5)->GetName().Get(), CString(L"JMPCN"));
  EXPECT_EQ(il.Operands(5), (Names{L"lbl"}));
  // A call names its callee first.
  EXPECT_EQ(il.Operands(7), (Names{L"CALCULATE", L"a", L"2"}));
  // The opening parenthesis only sets the deferred flag; it is not an operand.
  EXPECT_EQ(il.Operands(1), Names{});
}

TEST(PPlcCodeTest, ProgramsAndMethodsAreCalledByName) {
  ILText il;
  CPlcProgram main;
  main.SetName(L"Main");
  il.m_programs.AddTail(&main);
  ASSERT_TRUE(il.Parse(L"Main\nfbs[i].Run x\nfb1.Start\nfbs[2]^.Stop\n")) << il.m_msg.GetCode();
  ASSERT_EQ(il.Count(), 4);
  EXPECT_EQ(il.Instr(0)->GetOpCode(), PLC_OPT_PCAL);
  EXPECT_EQ(il.Operands(0), (Names{L"Main"}));
  EXPECT_EQ(il.Instr(1)->GetOpCode(), PLC_OPT_METHODCALL);
  EXPECT_EQ(il.Instr(1)->GetName().Get(), CString(L"fbs[i].Run"));
  // A method call lists the full path first, then the arguments, and last the instance, which is
  // the path without its final member.
  EXPECT_EQ(il.Operands(1), (Names{L"fbs[i].Run", L"x", L"fbs[i]"}));
  EXPECT_EQ(il.Operands(2), (Names{L"fb1.Start", L"fb1"}));
  EXPECT_EQ(il.Operands(3), (Names{L"fbs[2]^.Stop", L"fbs[2]^"}));
  // main is declared after il and so is destroyed before it. The list has to let go of this stack
  // object first, or it would hold a pointer to a dead one.
  il.m_programs.RemoveAllElements();
}

// An operator list of the host's own: the first operator in list order whose
// name begins the word, with the rest a modifier it takes, wins; a list that
// is swapped or changed on the same handler is the one asked.
TEST(PPlcCodeTest, OperatorsAreFoundInTheOrderOfTheirList) {
  // def{} zeroes the whole definition, so the characters behind the copied name are zero.
  auto define = [](PLC_OPT code, const wchar_t* name, bool neg, bool cond) {
    PLC_OPERATORDEF def{};
    def.opCod = code;
    def.numOprGraphic = -1;
    def.numOprIL = 1;
    for (int i = 0; name[i] != 0 && i < 9; ++i) def.name[i] = name[i];
    def.negSupported = neg ? 1 : 0;
    def.condSupported = cond ? 1 : 0;
    return new CPlcOperator(def, CString(), CString());
  };
  CPlcObjList ops(false, L"ops");
  // The op codes do not fit the names, so the code of an instruction tells which entry of the list
  // won.
  ops.AddTail(define(PLC_OPT_JMP, L"JMP", false, true));   // "JMPCN": only C is taken
  ops.AddTail(define(PLC_OPT_LD, L"JMPC", true, false));   // "JMPCN": JMPC with N
  ops.AddTail(define(PLC_OPT_ST, L"JMPCN", false, false));  // a name of its own, later in the list
  ops.AddTail(define(PLC_OPT_FUNCCALL, L"", false, false));
  ILText il;
  il.m_code.SetStdOperators(&ops);
  ASSERT_TRUE(il.Parse(L"jmpcn a\nJMPC b\nJMP c\nOTHER d\n")) << il.m_msg.GetCode();
  ASSERT_EQ(il.Count(), 4);
  // For "jmpcn", JMP leaves "CN" and does not take N, so it is passed over. JMPC leaves "N" and
  // takes it: the result is negated but not conditional, since the C belongs to the name. The
  // exact name JMPCN comes too late in the list.
  EXPECT_EQ(il.Instr(0)->GetOpCode(), PLC_OPT_LD);
  EXPECT_TRUE(il.Instr(0)->IsNeg());
  EXPECT_FALSE(il.Instr(0)->IsCond());
  // JMP comes before JMPC and takes the C as a modifier, so it wins over the entry with the exact
  // name.
  EXPECT_EQ(il.Instr(1)->GetOpCode(), PLC_OPT_JMP);
  EXPECT_TRUE(il.Instr(1)->IsCond());
  EXPECT_EQ(il.Instr(2)->GetOpCode(), PLC_OPT_JMP);
  EXPECT_EQ(il.Instr(3)->GetOpCode(), PLC_OPT_FUNCCALL);

  // The same list with an operator put in front: the new one wins.
  ops.AddHead(define(PLC_OPT_ADD, L"JMPCN", false, false));
  // Without this the four instructions of the first parse would be counted as well.
  il.m_unit.AccessCode().GetInstrList().Reset();
  il.m_code.SetUnit(&il.m_unit);
  ASSERT_TRUE(il.Parse(L"JMPCN a\n")) << il.m_msg.GetCode();
  ASSERT_EQ(il.Count(), 1);
  EXPECT_EQ(il.Instr(0)->GetOpCode(), PLC_OPT_ADD);

  // Another list: the library's own.
  il.m_code.SetStdOperators(&CPlcOperator::GetOperators());
  il.m_unit.AccessCode().GetInstrList().Reset();
  il.m_code.SetUnit(&il.m_unit);
  ASSERT_TRUE(il.Parse(L"JMPCN a\n")) << il.m_msg.GetCode();
  ASSERT_EQ(il.Count(), 1);
  // The library's JMP takes both modifiers, so the same word now sets the condition and the
  // negation.
  EXPECT_EQ(il.Instr(0)->GetOpCode(), PLC_OPT_JMP);
  EXPECT_TRUE(il.Instr(0)->IsCond());
  EXPECT_TRUE(il.Instr(0)->IsNeg());
}

TEST(PPlcCodeTest, OperandPathsAndTheirErrors) {
  ILText il;
  ASSERT_TRUE(il.Parse(L"LD a.b[i,2]^.c\nST arr[1, j, 3]\nLD x, y\n")) << il.m_msg.GetCode();
  EXPECT_EQ(il.Operands(0), (Names{L"a.b[i,2]^.c"}));
  // The name of an operand is rebuilt without the blanks, so "arr[1, j, 3]" reads "arr[1,j,3]".
  // Three indexes are accepted; a fourth is an error, as the cases below show.
  EXPECT_EQ(il.Operands(1), (Names{L"arr[1,j,3]"}));
  EXPECT_EQ(il.Operands(2), (Names{L"x", L"y"}));

  struct Case {
    const wchar_t* text;
    int code;
    bool locked;
  };
  // The errors with a precise cause lock the message. IL_ERR_BAD_ELEMENT is left unlocked.
  const Case cases[] = {
      {L"LD a[1,2,3,4]\n", IL_ERR_TOO_MANY_INDEXES, true},
      {L"LD 5[1]\n", IL_ERR_INDEX_WITHOUT_OPERAND, true},
      {L"LD a[1.5]\n", IL_ERR_INDEX_NOT_INTEGER, true},
      {L"fbs[1,2,3,4].Run\n", IL_ERR_TOO_MANY_INDEXES, true},
      {L"LD 16#XZ\n", CPPlcConst::CONST_ERR_BASE16, true},
      // A further path element that does not read leaves its reason for the
      // line's failure: a word after a complete operand, a member after a
      // literal, an empty operand.
      {L"LD a b\n", IL_ERR_BAD_ELEMENT, false},
      {L"LD 5 .x\n", IL_ERR_BAD_ELEMENT, false},
      {L"LD a,,b\n", IL_ERR_BAD_ELEMENT, false},
      {L"\n(* c *)\nlbl:\nST a[1] b {L:2}\n", IL_ERR_BAD_ELEMENT, false},
  };
  for (const Case& c : cases) {
    ILText bad;
    EXPECT_FALSE(bad.Parse(c.text)) << c.text;
    EXPECT_EQ(bad.m_msg.GetCode(), c.code) << c.text;
    EXPECT_EQ(bad.m_msg.IsLocked(), c.locked) << c.text;
    // The failing line leaves no half-read instruction behind, even where a label was read on an
    // earlier line.
    EXPECT_EQ(bad.Count(), 0) << c.text;
  }
}

TEST(PPlcCodeTest, OperandsNamedLikeDeclarationKeywords) {
  ILText il;
  // The engine holds the declaration keyword list, yet these words still read as operands, both
  // alone and behind a dot.
  ASSERT_TRUE(il.Parse(L"LD EN\nST ENO\nLD fb.ENO\n")) << il.m_msg.GetCode();
  EXPECT_EQ(il.Operands(0), (Names{L"EN"}));
  EXPECT_EQ(il.Operands(1), (Names{L"ENO"}));
  EXPECT_EQ(il.Operands(2), (Names{L"fb.ENO"}));
}

TEST(PPlcCodeTest, LiteralsAreConstantsOfTheUnitRecordedOnce) {
  ILText il;
  ASSERT_TRUE(il.Parse(L"LD TOD#10:20:30\nST t\nLD TOD#10:20:30\nLD DT#2020-01-01-10:20:30\nADD 5\nADD 5\nLD 'abc'\n"))
      << il.m_msg.GetCode();
  EXPECT_EQ(il.Operands(0), (Names{L"TOD#10:20:30"}));
  EXPECT_EQ(il.Operands(3), (Names{L"DT#2020-01-01-10:20:30"}));
  EXPECT_EQ(il.Operands(4), (Names{L"5"}));
  const CPlcObjList& consts = il.m_unit.GetTmpConsts();
  // Six literal operands with four different texts: the second TOD#10:20:30 and the second 5 reuse
  // the constant already recorded.
  EXPECT_EQ(consts.GetCount(), 4);
  const CPlcObject* tod = consts.FindByName(L"TOD#10:20:30");
  ASSERT_NE(tod, nullptr);
  EXPECT_EQ(tod->GetAsVar()->GetType().GetType(), TYVAR_TIME_OF_DAY);
  EXPECT_TRUE(tod->GetAsVar()->IsConstant());
  ASSERT_NE(consts.FindByName(L"DT#2020-01-01-10:20:30"), nullptr);
  EXPECT_EQ(consts.FindByName(L"DT#2020-01-01-10:20:30")->GetAsVar()->GetType().GetType(), TYVAR_DATE_AND_TIME);
  // The quotes are part of the constant's name.
  EXPECT_NE(consts.FindByName(L"'abc'"), nullptr);
}

TEST(PPlcCodeTest, LinePragmasApplyToTheLastInstructionAndItsOperands) {
  ILText il;
  ASSERT_TRUE(il.Parse(L"{L:3}\nLD x\nST y {L:7}\nLD z\n{LNXT:5|7|-1}\nST w {R:3$box}\n")) << il.m_msg.GetCode();
  ASSERT_EQ(il.Count(), 4);
  // Before the first instruction the pragma has no effect.
  EXPECT_EQ(il.Instr(0)->GetSourceRef().m_nSrcLine, 0);
  EXPECT_EQ(il.Instr(1)->GetSourceRef().m_nSrcLine, 7);
  EXPECT_EQ(il.Instr(1)->GetOprList()[0]->GetSourceRef().m_nSrcLine, 7);
  // The three numbers of LNXT go in order into the source line and the two secondary fields.
  const CSourceRef& z = il.Instr(2)->GetSourceRef();
  EXPECT_EQ(z.m_nSrcLine, 5);
  EXPECT_EQ(z.m_nSecondary1, 7);
  EXPECT_EQ(z.m_nSecondary2, -1);
  EXPECT_EQ(il.Instr(2)->GetOprList()[0]->GetSourceRef().m_nSrcLine, 5);
  const CSourceRef& w = il.Instr(3)->GetSourceRef();
  EXPECT_TRUE(w.IsCodeRef());
  EXPECT_TRUE(w.IsGraphic());
  // Everything behind "R:" is kept as the code reference, the number and the "$" included.
  EXPECT_EQ(w.GetCodeRef(), CString(L"3$box"));
  EXPECT_EQ(w.m_nSecondary1, 4);
  EXPECT_EQ(w.m_nSecondary2, -1);
  EXPECT_TRUE(il.Instr(3)->GetOprList()[0]->GetSourceRef().IsGraphic());
}

TEST(PPlcCodeTest, SourcePragmaNamesWhatFollowsAcrossUnits) {
  ILText il;
  ASSERT_TRUE(il.Parse(L"{SRC:\"P:LIB:Main\"}\nLD x\n")) << il.m_msg.GetCode();
  EXPECT_EQ(il.Instr(0)->GetSourceRef().GetSourceName(), CString(L"P:LIB:Main"));
  EXPECT_EQ(il.Instr(0)->GetOprList()[0]->GetSourceRef().GetSourceName(), CString(L"P:LIB:Main"));

  // The next unit of the same handler: names and positions carry on.
  CPlcFunctionBlock second;
  // The handler is switched to the new unit before the engine runs on that same unit.
  il.m_code.SetUnit(&second);
  il.m_msg.Reset();
  ASSERT_TRUE(il.m_engine.ParseTokenArray(il.Tokenize(L"LD a\nST b\n"), &second));
  const CPlcObject* first = second.GetCode().GetInstrList()[0u];
  EXPECT_EQ(first->GetSourceRef().GetSourceName(), CString(L"P:LIB:Main"));
  // LD x took position 0, so LD a gets 1, ST b gets 2 and the counter ends at 3.
  EXPECT_EQ(first->GetAsInstruction()->GetPosition(), 1);
  EXPECT_EQ(il.m_code.GetInstructionCounter(), 3);
}

TEST(PPlcCodeTest, LabelsTargetTheNextInstructionAndMustBeUnique) {
  ILText il;
  // A target is the position of an instruction. The empty line does not count, and "end" has no
  // instruction behind it, so its target is 2, one past the last.
  ASSERT_TRUE(il.Parse(L"start:\nLD a\n\nlbl: ST b\nend:\n")) << il.m_msg.GetCode();
  const CPlcObjList& labels = il.m_unit.GetCode().GetLabelList();
  ASSERT_EQ(labels.GetCount(), 3);
  EXPECT_EQ(labels[0]->GetAsLabel()->GetTarget(), 0);
  EXPECT_EQ(labels[1]->GetAsLabel()->GetTarget(), 1);
  EXPECT_EQ(labels[2]->GetAsLabel()->GetTarget(), 2);
  EXPECT_EQ(labels[1]->GetOwner(), &il.m_unit);

  ILText dup;
  EXPECT_FALSE(dup.Parse(L"start:\nLD a\nJMP start\nstart: RET\nLD c\n"));
  EXPECT_EQ(dup.m_msg.GetCode(), IL_ERR_DUPLICATE_LABEL);
  EXPECT_TRUE(dup.m_msg.IsLocked());
  EXPECT_EQ(dup.m_msg.GetToken(), CString(L"start"));
  // Lines count from zero, so 3 is "start: RET", where the second definition stands.
  EXPECT_EQ(dup.m_msg.GetSourceRef().m_nLine, 3);
  // What was complete before the failing line stays.
  EXPECT_EQ(dup.Count(), 2);
  EXPECT_EQ(dup.m_unit.GetCode().GetLabelList().GetCount(), 1);
}

TEST(PPlcCodeTest, GeneratedChartNamesAreLabelsAndOperands) {
  // The names a chart translation writes: suffixed labels, body paths with
  // "/" and "$$", and line pragmas after each line.
  ILText il;
  ASSERT_TRUE(il.Parse(L"{SRC:Main/A0}\nlbl$$0:\tLD\tMain/A0$$TEMP0\t{L:1}\n\tJMPC\tlbl$$0\t{L:2}\n"
                       L"\tST\t\tMain$$S0_N_ACT\n\tJMP\tENDBLOCK_Main/Sub\nENDBLOCK_Main/Sub:\n"))
      << il.m_msg.GetCode();
  ASSERT_EQ(il.Count(), 4);
  // The slash and the "$$" stay inside one word; the tabs only separate words.
  EXPECT_EQ(il.Operands(0), Names{L"Main/A0$$TEMP0"});
  EXPECT_EQ(il.Instr(0)->GetSourceRef().m_nSrcLine, 1);
  EXPECT_EQ(il.Instr(1)->GetSourceRef().m_nSrcLine, 2);
  EXPECT_EQ(il.Operands(2), Names{L"Main$$S0_N_ACT"});
  const CPlcObjList& labels = il.m_unit.GetCode().GetLabelList();
  ASSERT_EQ(labels.GetCount(), 2);
  EXPECT_EQ(labels[0]->GetName().Get(), CString(L"lbl$$0"));
  // JMP names this label one line before it is defined, so an operand may refer to a label that
  // comes later.
  EXPECT_EQ(labels[1]->GetName().Get(), CString(L"ENDBLOCK_Main/Sub"));
  // The source name is also read without quotes.
  EXPECT_EQ(il.Instr(0)->GetSourceRef().GetSourceName(), CString(L"Main/A0"));
}

TEST(PPlcCodeTest, DirectAddressesBecomeTemporaryVariablesOnce) {
  ILText il;
  ASSERT_TRUE(il.Parse(L"LD %MW10\nST %MW10\nLD %IX0.1.2\n")) << il.m_msg.GetCode();
  EXPECT_EQ(il.Operands(0), (Names{L"%MW10"}));
  // Three operands, but %MW10 is used twice and shares one variable.
  ASSERT_EQ(il.m_directVars.GetCount(), 2);
  const CPlcVar* mw = il.m_directVars.FindByName(L"%MW10")->GetAsVar();
  EXPECT_EQ(mw->GetType().GetType(), TYVAR_WORD);
  EXPECT_TRUE(mw->IsTemp());
  EXPECT_TRUE(mw->IsDirectlyRepresented());
  EXPECT_EQ(mw->GetLocation().GetDataBlockIndex(), 10);
  // %MW10 has a single number, which is the data block index; the element index stays at -1.
  EXPECT_EQ(mw->GetLocation().GetElementIndex(), -1);
  const CPlcVar* ix = il.m_directVars.FindByName(L"%IX0.1.2")->GetAsVar();
  EXPECT_EQ(ix->GetType().GetType(), TYVAR_BOOL);
  // In %IX0.1.2 the last number is the bit index.
  EXPECT_EQ(ix->GetLocation().GetBitIndex(), 2);

  ILText bad;
  EXPECT_FALSE(bad.Parse(L"LD %ZW1\n"));
  // An address that does not read must not leave a variable in the shared list.
  EXPECT_EQ(bad.m_directVars.GetCount(), 0);
}

// A method call whose instance is missing is bad input: the line fails, as
// any line that does not read, with no internal error.
TEST(PPlcCodeTest, MethodCallWithoutAnInstanceFailsTheLine) {
  // The texts differ in the blanks around the dot and in the argument; the missing instance is
  // common to them.
  for (const wchar_t* text : {L"LD a\n.Run\n", L"LD a\n .   Run\n", L"LD a\n. Run x\n"}) {
    // Set up before the parse, so that an internal error raised during it is counted.
    ProgramErrorCapture internal;
    ILText il;
    EXPECT_FALSE(il.Parse(text)) << text;
    EXPECT_EQ(internal.Count(), 0u) << text;
    ASSERT_EQ(il.Count(), 1) << text;
    EXPECT_EQ(il.Operands(0), (Names{L"a"})) << text;
  }
}

TEST(PPlcCodeTest, FailedLineKeepsWhatCameBefore) {
  ILText il;
  // The comment behind LD a is skipped. The third line fails on its fourth index, and ST c behind
  // it is not added.
  EXPECT_FALSE(il.Parse(L"LD a (* comment *)\nST b\nLD a[1,2,3,4]\nST c\n"));
  ASSERT_EQ(il.Count(), 2);
  EXPECT_EQ(il.Operands(0), (Names{L"a"}));
  EXPECT_EQ(il.Operands(1), (Names{L"b"}));

  ILText open;
  // A comma calls for another operand, so a line that ends right after it fails as a whole.
  EXPECT_FALSE(open.Parse(L"LD a,\n"));
  EXPECT_EQ(open.Count(), 0);
}

}  // namespace
