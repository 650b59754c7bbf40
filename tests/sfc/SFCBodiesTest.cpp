// The bodies of actions and code conditions: each compiles in its own
// language into the chart's IL, under names that no other body shares.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "SFCTestSupport.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "sfc/PlcSFCBodyServices.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCPreprocess.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

using namespace sfctest;

namespace {

// A chart of two steps S0 (action A) and S1 (action B), GO and STOP between them.
CString TwoSteps(const wchar_t* bodies, const wchar_t* s0Actions = L"@CD A", const wchar_t* s1Actions = L"@CD B") {
  // The connector names close the loop: C0 leads from S0 to T1, C1 from T1 to S1, C2 from S1 to T2
  // and C3 from T2 to the jump back to S0. The action texts are placed inside the step nodes, so
  // an empty one gives a step without actions. The bodies follow the chart after a line break.
  return CString(L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 ") + s0Actions +
         L" $E $TR:T1^ 0,0,0 @PCD IN1 GO C:C0 0 @P OUT1 C:C1 0 $E $ACT:S1^ 0,0,0 @P IN1 C:C1 OUT1 C:C2 " +
         s1Actions + L" $E $TR:T2^ 0,0,0 @PCD IN1 STOP C:C2 0 @P OUT1 C:C3 0 $E $J:J1^ 0,0 @N S0 @P C:C3 $E $E\n" +
         bodies;
}

// The search goes on one character after each hit, so overlapping matches count separately. No
// match gives 0.
int Count(const CString& text, const wchar_t* part) {
  int count = 0;
  for (int at = text.Find(part); at >= 0; at = text.Find(part, at + 1)) ++count;
  return count;
}

// Holds one module for a whole test. NewUnit puts a chart into it as a program, and Translate runs
// the translator on that program and leaves the IL in text_, the macro listing in listing_ and the
// messages in errors_. Tests that need more variables call NewUnit themselves, add them, and pass
// the unit on.
class SFCBodiesTest : public ::testing::Test {
 protected:
  CPlcProgram* NewUnit(const wchar_t* name, const CString& chart) {
    auto* unit = new CPlcProgram();
    unit->SetName(name);
    unit->SetSourceType(TYSOURCE_SFC);
    unit->SetSourceCode(chart);
    // These are the names the charts and bodies use. The lookup keeps a name from being declared
    // twice.
    for (const wchar_t* bit : {L"a", L"b", L"x", L"y", L"GO", L"STOP", L"START", L"COND", L"X"})
      if (!unit->GetVarList().FindByName(bit)) unit->AddVar(NewVar(bit, L"BOOL"));
    // An INT because the ST bodies count with it and compare it with a number.
    unit->AddVar(NewVar(L"n", L"INT"));
    EXPECT_TRUE(module_.AccessProgramsList().AddTail(unit));
    return unit;
  }

  // Clears the messages and the text first, so a test can translate several charts and look at the
  // last one alone.
  bool Translate(CPlcProgram* unit, bool resetHold = false) {
    errors_.Reset();
    text_.Empty();
    // Built on the first call and kept for later ones. What changes between calls is the program
    // set as its context on the next line.
    if (!symbols_) symbols_ = std::make_unique<CPlcModuleSymbols>(&module_, false, false);
    symbols_->SetPlcObjectContext(unit);
    CPlcSFCPreprocess translator(symbols_.get(), true, false, false);
    translator.m_pErrors = &errors_;
    CPlcObjList globals(false, false, nullptr);
    const bool ok = translator.PreProcess(unit, &text_, resetHold, &globals, nullptr);
    // The translator is local to this call, so its listing has to be copied out before it goes.
    listing_ = translator.GetMacroListing();
    return ok;
  }
  bool Translate(const CString& chart, bool resetHold = false) { return Translate(NewUnit(L"Main", chart), resetHold); }

  // One line per record: letter, code, text and, where present, the first parameter. It is
  // streamed into assertions to explain a failed translation.
  std::string Messages() const {
    std::string text;
    for (const PLCERRREC& record : errors_)
      text += std::string(1, static_cast<char>(record.letter)) + std::to_string(record.code) + " " +
              Narrow(CString(record.GetText())) + (record.param1 ? " " + Narrow(*record.param1) : "") + "\n";
    return text;
  }
  // Skips records of other types, so a warning ahead of the error does not matter. The pointer
  // refers into errors_, which the next Translate resets, so read it before then.
  const PLCERRREC* FirstError() const {
    for (const PLCERRREC& record : errors_)
      if (record.type == MSG_ERROR) return &record;
    return nullptr;
  }

  // Declared before symbols_, which is built on its address, and therefore destroyed after it.
  CPlcModule module_{L"M1", PLCMODULE_STANDARD};
  std::unique_ptr<CPlcModuleSymbols> symbols_;
  CPlcErrors errors_;
  CString text_;
  CString listing_;
};

}  // namespace

// Compares the complete output, so a change in the layout of the generated IL shows up here first.
TEST_F(SFCBodiesTest, WorkedExampleWithAnILAction) {
  ASSERT_TRUE(Translate(CString(kExample) + L"INITIAL_STEP A0 : { CODE:IL }LD a\nST b END_STEP\n")) << Messages();
  // The body of A0 sits between {SRC:Main/A0} and the return to {SRC:Main}, and its {L:n} marks
  // count lines within the body. It follows the JMPCN to end_Main$S0, so it is skipped while S0 is
  // inactive. Each transition then sets the next state and resets its own.
  EXPECT_EQ(text_,
            L"{SRC:Main}\n\tLD\t\tTRUE\n\tST\t\tMain$$SFC_ON\n"
            L"\tLD\t\tMain$$S0_N_ACT\n\tJMPCN\tend_Main$S0\n\n(* BODY OF S0 *)\n"
            L"{SRC:Main/A0}\n\tLD\ta\t{L:1}\n\tST\tb\t{L:2}\n{SRC:Main}\n"
            L"\n(* Test condition TRT1 pin_in 0 *)\n\tLD\t\tSTART {R:\"N1$TR:T1\"}\n\tS\t\tMain$$START_TRS_DEB\n"
            L"\tST\t\tMain$$S1_N_ACT\n\tS\t\tMain$$S1_ACT_DEB\n\tR\t\tMain$$S0_N_ACT\n\nend_Main$S0:\n"
            L"\tLD\t\tMain$$S1_N_ACT\n\tJMPCN\tend_Main$S1\n\n(* BODY OF S1 *)\n"
            L"\n(* Test condition TRT2 pin_in 0 *)\n\tLD\t\tSTOP {R:\"N1$TR:T2\"}\n\tS\t\tMain$$STOP_TRS_DEB\n"
            L"\tST\t\tMain$$J1_N_ACT\n\tR\t\tMain$$S1_N_ACT\n\nend_Main$S1:\n"
            L"\tLD\t\tMain$$J1_N_ACT\n\tJMPCN\tend_Main$J1\n\n(* JUMP TO S0 *)\n\tLD\t\tTRUE\n"
            L"\tST\t\tMain$$S0_N_ACT\n\tST\t\tMain$$S0_ACT_DEB\n\tR\t\tMain$$J1_N_ACT\n\nend_Main$J1:\n");
  // The counter holds the last number given out, not how many there were: a single IL body leaves
  // it at 0.
  EXPECT_EQ(CPlcSFCPreprocess::GetILBodyCounter(), 0);
}

// Calls the IL body step directly, without a chart around it, so the expected text is the body's
// alone.
TEST_F(SFCBodiesTest, ILBodiesGetLineMarksAndTheirOwnLabels) {
  // The chart text plays no part here. The unit serves as the owner that turns the body's name A
  // into the path Main/A.
  CPlcProgram* unit = NewUnit(L"Main", L"");
  CPlcModuleSymbols symbols(&module_, false, false);
  CPlcSFCPreprocess translator(&symbols, true, false, false);
  // The rows cover a label used before its definition, a lower-case jump whose spelling stays, and
  // quoted operands. Blank lines still count: Next stands on the third source line and gets {L:3}.
  // A comment moves to a line of its own behind the mark, and CR LF becomes a plain line feed.
  struct Case {
    const wchar_t* source;
    const wchar_t* il;
  } cases[] = {
      {L"lbl: LD x\nJMPC lbl", L"lbl$$0:\tLD\tx\t{L:1}\n\tJMPC\tlbl$$0\t{L:2}\n"},
      {L"lbl: LD x\njmpc lbl", L"lbl$$0:\tLD\tx\t{L:1}\n\tjmpc\tlbl$$0\t{L:2}\n"},
      {L"\tJMPCN Next\n\nNext:\tLD x\n", L"\tJMPCN\tNext$$0\t{L:1}\n\nNext$$0:\tLD\tx\t{L:3}\n\n"},
      {L"LD x\nST y (* keep it *)\nLD z", L"\tLD\tx\t{L:1}\n\tST\ty\t{L:2}\n(* keep it *) \n\tLD\tz\t{L:3}\n"},
      {L"LD \"a b\"\nST 'c d'", L"\tLD\t\"a b\"\t{L:1}\n\tST\t'c d'\t{L:2}\n"},
      {L"LD x\r\nST y\r\n", L"\tLD\tx\t{L:1}\n\tST\ty\t{L:2}\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.source));
    CPlcProgram body;
    body.SetName(L"A");
    body.SetOwner(unit);
    body.SetSourceCode(c.source);
    CString out;
    // Given by hand, so each row gets $$0. In a full translation the number changes from body to
    // body.
    CString suffix(L"$$0");
    translator.PreProcessILBody(&body, &out, &suffix);
    EXPECT_EQ(out, CString(L"{SRC:Main/A}\n") + c.il);
  }
}

TEST_F(SFCBodiesTest, TwoILBodiesGetTheirOwnSuffixes) {
  // Both actions define the label l. They end up in one IL text, where two equal labels would
  // clash.
  ASSERT_TRUE(Translate(TwoSteps(L"STEP A : { CODE:IL }l: JMP l END_STEP STEP B : { CODE:IL }l: JMP l END_STEP")))
      << Messages();
  EXPECT_NE(text_.Find(L"{SRC:Main/A}\nl$$0:\tJMP\tl$$0\t{L:1}\n"), -1) << Narrow(text_);
  EXPECT_NE(text_.Find(L"{SRC:Main/B}\nl$$1:\tJMP\tl$$1\t{L:1}\n"), -1) << Narrow(text_);
}

// Names are replaced from the highest number down, so $$TMP12 is already gone when $$TMP1, which
// is also its beginning, is replaced.
TEST_F(SFCBodiesTest, TemporariesAreRenamedHighestNumberFirst) {
  CPlcModuleSymbols symbols(&module_, false, false);
  CPlcSFCPreprocess translator(&symbols, true, false, false);
  CPlcObjList temporaries(false, false, nullptr);
  for (const wchar_t* name : {L"$$TMP0", L"$$TMP1", L"$$TMP12"}) temporaries.AddTail(NewVar(name, L"INT"));
  CPlcVar* dependent = NewVar(L"$$TMP5x", L"INT");
  // The variable's own name does not end in its number and stays as it is, but its reference to
  // $$TMP1 must follow the renaming.
  dependent->AddDependency(CPlcIdent(L"$$TMP1"));
  temporaries.AddTail(dependent);
  // Covers a plain operand, a member access where only the part before the dot changes, and a
  // quoted string that must stay.
  CString text = L"\tLD\t$$TMP12\n\tST\t$$TMP1\n\tLD\t$$TMP0.x\n\tLD\t'$$TMP1'\n";
  translator.MakeUniqueTempNames(&temporaries, &text, L"Main/Act1");
  std::vector<std::string> names;
  for (const CPlcObject* object : temporaries) names.push_back(Narrow(object->GetName().Get()));
  // The list keeps its order and only the names change. $$TMP12 was handled first and took TEMP0,
  // $$TMP1 took TEMP1 and $$TMP0 took TEMP2.
  EXPECT_EQ(names, (std::vector<std::string>{"Main/Act1$$TEMP2", "Main/Act1$$TEMP1", "Main/Act1$$TEMP0", "$$TMP5x"}));
  EXPECT_EQ(text, L"\tLD\tMain/Act1$$TEMP0\n\tST\tMain/Act1$$TEMP1\n\tLD\tMain/Act1$$TEMP2.x\n\tLD\t'$$TMP1'\n");
  EXPECT_EQ(dependent->GetDependency(0).Get(), L"Main/Act1$$TEMP1");
  // Three names were given out, numbered 0 to 2, and the counter shows the last.
  EXPECT_EQ(CPlcSFCPreprocess::GetTempCounter(), 2);

  // Generated values of the body follow the temporaries in list order; the
  // scratch temporaries keep their names.
  CPlcObjList generated(false, false, nullptr);
  // A mix of names that belong to the body and names that must survive: the scratch $$VAR$0 and
  // the chart's own state Main$$S0_N_ACT.
  for (const wchar_t* name : {L"$$P_X", L"$$VAR$0", L"$$MEMP_X", L"$EXPR$3", L"Main$$S0_N_ACT"})
    generated.AddTail(NewVar(name, L"BOOL"));
  CPlcObjList none(false, false, nullptr);
  text = L"\tLD\t$$P_X\n\tST\t$$VAR$0\n\tST\t$$MEMP_X\n\tLD\t$EXPR$3\n";
  // The same translator goes on counting from 2, so this body starts at TEMP3. With no temporaries
  // to rename, the numbers go to the generated values alone.
  translator.MakeUniqueTempNames(&none, &text, L"Main/B", &generated);
  names.clear();
  for (const CPlcObject* object : generated) names.push_back(Narrow(object->GetName().Get()));
  EXPECT_EQ(names,
            (std::vector<std::string>{"Main/B$$TEMP3", "$$VAR$0", "Main/B$$TEMP4", "Main/B$$TEMP5", "Main$$S0_N_ACT"}));
  EXPECT_EQ(text, L"\tLD\tMain/B$$TEMP3\n\tST\t$$VAR$0\n\tST\tMain/B$$TEMP4\n\tLD\tMain/B$$TEMP5\n");
}

TEST_F(SFCBodiesTest, LabelsAreRenamedPerFamilyOutsideStrings) {
  CPlcModuleSymbols symbols(&module_, false, false);
  CPlcSFCPreprocess translator(&symbols, true, false, false);
  CPlcObjList none(false, false, nullptr);

  // $label2 takes the first number; $label1, absent, still moves the counter.
  CString text = L"\tJMP\t$label2\n$label0:\n$label2:\n";
  // Works down from the highest number found: $label2 becomes $lab0, $label1 uses up 1 although it
  // does not occur, and $label0 becomes $lab2.
  translator.MakeUniqueTempNames(&none, &text, L"Main/Act1");
  EXPECT_EQ(text, L"\tJMP\tMain/Act1$lab0\nMain/Act1$lab2:\nMain/Act1$lab0:\n");
  EXPECT_EQ(CPlcSFCPreprocess::GetLabelCounter(), 2);

  // Strings stay; a number beyond the text's length is no label and moves nothing.
  text = L"\tLD\t'$label1'\n\tLD\t'$label99999999'\n";
  // The quoted $label1 is left unchanged but still counts as a highest number of 1, so labels 1
  // and 0 use up 3 and 4.
  translator.MakeUniqueTempNames(&none, &text, L"Main/Act1");
  EXPECT_EQ(text, L"\tLD\t'$label1'\n\tLD\t'$label99999999'\n");
  EXPECT_EQ(CPlcSFCPreprocess::GetLabelCounter(), 4);

  // FBD and LD2 labels: whole names only, so a nested chart's state names stay.
  text = L"\tJMPCN\t$$L0\n$$L0:\n\tLD\tMain/Act1$$L1_N_ACT\n\tJMPC\t$$LAB$1\n$$LAB$1:\n";
  // $$L1 occurs just as the start of the state name, so its number 5 goes unused and $$L0 gets 6.
  // Replacing part of a name here would break the nested chart's state variable.
  translator.MakeUniqueTempNames(&none, &text, L"Main/Act1");
  // "$$L" counts 0 and 1 (in the state name) and 0 in "$$LAB$": 5 and 6;
  // "$$LAB$" counts 1 and 0: 7 and 8.
  EXPECT_EQ(text, L"\tJMPCN\tMain/Act1$lab6\nMain/Act1$lab6:\n\tLD\tMain/Act1$$L1_N_ACT\n\tJMPC\tMain/Act1$lab7\n"
                  L"Main/Act1$lab7:\n");
  EXPECT_EQ(CPlcSFCPreprocess::GetLabelCounter(), 8);
}

TEST_F(SFCBodiesTest, STActionsAndCodeConditions) {
  // The transition names COND! and the TRANSITION block supplies its code, where the other charts
  // name a plain variable such as GO.
  ASSERT_TRUE(Translate(CString(L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 @CD A $E "
                                L"$TR:T1^ 0,0,0 @PCD IN1 COND! C:C0 0 @P OUT1 C:C1 0 $E "
                                L"$J:J1^ 0,0 @N S0 @P C:C1 $E $E\n"
                                L"INITIAL_STEP A : { CODE:ST }IF x THEN n := n + 1; END_IF; END_STEP\n"
                                L"TRANSITION COND : { CODE:ST }COND := n > 3 AND y; END_TRANSITION\n")))
      << Messages();
  // Each body carries a source mark with its own path, for actions and conditions alike.
  EXPECT_NE(text_.Find(L"{SRC:Main/A}\n"), -1) << Narrow(text_);
  EXPECT_NE(text_.Find(L"{SRC:Main/COND}\n"), -1) << Narrow(text_);
  // The condition's body has assigned COND just before, so this load reads the fresh result. The
  // text then returns to {SRC:Main} before the next state is set.
  EXPECT_NE(text_.Find(L"\n\tLD\t\tCOND\n\tS\t\tMain$$COND_TRS_DEB\n{SRC:Main}\n\tST\t\tMain$$J1_N_ACT\n"), -1)
      << Narrow(text_);
  // The ST labels carry the body's path; no translator name is left.
  EXPECT_NE(text_.Find(L"Main/A$lab"), -1) << Narrow(text_);
  // A name left as the ST translator wrote it could occur again in another body of the same chart.
  EXPECT_EQ(text_.Find(L"$label"), -1) << Narrow(text_);
  EXPECT_EQ(text_.Find(L"$$TMP"), -1) << Narrow(text_);
}

TEST_F(SFCBodiesTest, LabelLikeTextInSTStringsStays) {
  CPlcProgram* unit = NewUnit(L"Main", TwoSteps(L"INITIAL_STEP A : { CODE:ST }s := '$label1'; s := '$label99999999'; "
                                                L"END_STEP\n"));
  // NewUnit does not declare s, so the test builds the unit itself and adds the variable before
  // translating.
  unit->AddVar(NewVar(L"s", L"STRING"));
  ASSERT_TRUE(Translate(unit)) << Messages();
  EXPECT_NE(text_.Find(L"'$label1'"), -1) << Narrow(text_);
  EXPECT_NE(text_.Find(L"'$label99999999'"), -1) << Narrow(text_);
  // The first string counts (labels 1 and 0), the second does not.
  EXPECT_EQ(CPlcSFCPreprocess::GetLabelCounter(), 1);
}

TEST_F(SFCBodiesTest, NAndPActionsMerge) {
  // S0 holds A (N) and B (P); the TRUE transitions merge S1 into S0's state.
  auto chart = [](const wchar_t* pLanguage, const wchar_t* pBody) {
    // @CD A is the N action and @CDP B the P action. Only the language and text of B vary between
    // the two calls, while A is always ST.
    return CString(L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 @CD A @CDP B $E "
                   L"$TR:T1^ 0,0,0 @PCD IN1 TRUE C:C0 0 @P OUT1 C:C1 0 $E $ACT:S1^ 0,0,0 @P IN1 C:C1 OUT1 C:C2 $E "
                   L"$TR:T2^ 0,0,0 @PCD IN1 TRUE C:C2 0 @P OUT1 C:C3 0 $E $ACT:S2^ 0,0,0 @P IN1 C:C3 OUT1 C:C4 $E "
                   L"$TR:T3^ 0,0,0 @PCD IN1 GO C:C4 0 @P OUT1 C:C5 0 $E $J:J1^ 0,0 @N S0 @P C:C5 $E $E\n"
                   L"INITIAL_STEP A : { CODE:ST }x := TRUE; END_STEP\nSTEP B : { CODE:") +
           pLanguage + L" }" + pBody + L" END_STEP\n";
  };
  ASSERT_TRUE(Translate(chart(L"ST", L"y := FALSE;"))) << Messages();
  // Both assignments should now stand in one merged body, with the P action's code first.
  const int p = text_.Find(L"MOVE\t\tFALSE,y");
  const int n = text_.Find(L"MOVE\t\tTRUE,x");
  EXPECT_NE(p, -1) << Narrow(text_);
  // Also fails if the N action is missing, since n would then be -1.
  EXPECT_LT(p, n) << Narrow(text_);
  // A merged P action needs no state of its own, so no such name may remain.
  EXPECT_EQ(text_.Find(L"_P_ACT"), -1) << Narrow(text_);

  // An FBD P action does not merge into an ST text: it is dropped.
  ASSERT_TRUE(Translate(chart(L"FBD", L"$N:1^ 100,100 $E"))) << Messages();
  // Dropping the action is not an error: the translation above succeeded, and the N action is
  // still there on the next line.
  EXPECT_EQ(text_.Find(L"FALSE,y"), -1) << Narrow(text_);
  EXPECT_NE(text_.Find(L"MOVE\t\tTRUE,x"), -1) << Narrow(text_);
  EXPECT_EQ(text_.Find(L"_P_ACT"), -1) << Narrow(text_);
}

// The same graphical body is given to both steps, so the two translations produce equal names
// unless each is renamed for its body.
TEST_F(SFCBodiesTest, GraphicalActionsKeepTheirOwnEdgeMemories) {
  const wchar_t* const ldRising =
      L"{ CODE:LD }$N:1^ 100,100\n$PR:1^ 0,0 @PP 1,10 @P P1 C:10 $E\n$CN:2^ 20,10,2 @N X @P I C:10 O C:11 $E\n"
      L"$CL:3^ 60,10,0 @N Y @P I C:11 O C:13 $E\n$PR:4^ 90,1 @PP 1,10 @P P1 C:13 $E\n"
      L"$C:10^ 0,10,20,10 @P PR:1.P1 CN:2.I $E\n$C:11^ 20,10,60,10 @P CN:2.O CL:3.I $E\n"
      L"$C:13^ 60,10,90,10 @P CL:3.O PR:4.P1 $E\n$E\n";
  const wchar_t* const ld2Rising =
      L"{ CODE:LD2 }<LD2 version=\"1\"><network label=\"\" id=\"1\" nextID=\"3\" comment=\"\" disabled=\"false\" "
      L"disableCondition=\"\"><assignment fromTmpVar=\"\"><input><contact name=\"X\" type=\"Positive\" id=\"1\"/>"
      L"</input><outputs><coil name=\"Y\" type=\"Normal\" id=\"2\"/></outputs></assignment></network></LD2>\n";
  for (const wchar_t* body : {ldRising, ld2Rising}) {
    // Twelve characters are enough to show the language: "{ CODE:LD2 }" is exactly that long.
    SCOPED_TRACE(Narrow(body).substr(0, 12));
    CPlcProgram* unit = NewUnit(L"Main", TwoSteps((CString(L"INITIAL_STEP A : ") + body + L"END_STEP\nSTEP B : " +
                                                   body + L"END_STEP\n")
                                                      .GetString()));
    ASSERT_TRUE(Translate(unit)) << Messages();
    // Every edge value and memory is the body's own; no translator name is left.
    std::set<std::wstring> names;
    int own = 0;
    for (const CPlcObject* object : unit->GetGeneratedVarsList()) {
      const CString name = object->GetName().Get();
      // The insertion reports false for a name already seen, which is how a duplicate is caught.
      EXPECT_TRUE(names.insert(name.str()).second) << Narrow(name);
      // Find must return 0, so the name has to begin with the body's path and not merely contain
      // it.
      if (name.Find(L"Main/A$$TEMP") == 0 || name.Find(L"Main/B$$TEMP") == 0) ++own;
      EXPECT_FALSE(name.Find(L"$$MEM") == 0 || name.Find(L"$$P") == 0) << Narrow(name);
    }
    // Two bodies with one edge value and one memory each make four.
    EXPECT_GE(own, 4) << Narrow(text_);
    EXPECT_EQ(Count(text_, L"{SRC:Main/A}"), 1) << Narrow(text_);
    EXPECT_EQ(Count(text_, L"{SRC:Main/B}"), 1) << Narrow(text_);
    // The next pass adds another unit called Main, so this one is taken out of the module first.
    module_.AccessProgramsList().Remove(unit, true);
  }
}

TEST_F(SFCBodiesTest, FBDActionsCompile) {
  // An AND of a and x, written to b. S1 still names B, for which no body is given, and the chart
  // translates all the same.
  ASSERT_TRUE(Translate(TwoSteps(
      L"INITIAL_STEP A : { CODE:FBD }$N:1^ 100,100\n\t$V:1^ 0,0,I @N a @P C:10 $E\n\t$V:2^ 0,0,I @N x @P C:11 $E\n"
      L"\t$O:3^ 0,0,30 @N AND @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n\t$V:4^ 0,0,O @N b @P C:12 $E\n"
      L"\t$C:10^ 0,0,1,1 @P V:1 O:3.IN1 $E\n\t$C:11^ 0,0,1,1 @P V:2 O:3.IN2 $E\n"
      L"\t$C:12^ 0,0,1,1 @P O:3.OUT V:4 $E\n$E\nEND_STEP\n")))
      << Messages();
  // Marks where S0's body begins. The searches below start there, so text further up cannot
  // satisfy them.
  const int at = text_.Find(L"(* BODY OF S0 *)\n");
  ASSERT_NE(at, -1) << Narrow(text_);
  EXPECT_NE(text_.Find(L"AND", at), -1) << Narrow(text_);
  EXPECT_NE(text_.Find(L"B", at), -1) << Narrow(text_);
}

// A step called L1 gives the state name Main/ACT1$$L1_N_ACT, which contains what looks like the
// FBD label $$L1.
TEST_F(SFCBodiesTest, NestedChartAction) {
  // Act1 is a chart of its own, with a step named L1.
  const CString inner = L"$N:IN^ 0,0 $ACT:L0^ 0,0,1 @P IN1 * OUT1 C:D0 $E "
                        L"$TR:U1^ 0,0,0 @PCD IN1 GO C:D0 0 @P OUT1 C:D1 0 $E $ACT:L1^ 0,0,0 @P IN1 C:D1 OUT1 C:D2 $E "
                        L"$TR:U2^ 0,0,0 @PCD IN1 STOP C:D2 0 @P OUT1 C:D3 0 $E $J:K1^ 0,0 @N L0 @P C:D3 $E $E\n"
                        L"STEP L0A : { CODE:IL }l: JMP l END_STEP\n";
  // The whole inner chart, with its own step body, is the text of the action. The second step gets
  // no action.
  const CString chart = TwoSteps((L"INITIAL_STEP ACT1 : { CODE:SFC }" + inner + L"END_STEP\n").GetString(),
                                 L"@CD ACT1", L"");
  CPlcProgram* unit = NewUnit(L"Main", chart);
  // The second argument asks for the reset and hold handling that the checks below look for.
  ASSERT_TRUE(Translate(unit, true)) << Messages();
  EXPECT_NE(text_.Find(L"(* BODY OF S0 *)\n{SRC:Main/ACT1}\n"), -1) << Narrow(text_);
  EXPECT_NE(text_.Find(L"\tS\t\tMain_ACT1_RESET_SFC\n"), -1) << Narrow(text_);
  // While hold is set, the nested block is left by a jump to its end.
  EXPECT_NE(text_.Find(L"\tLD\t\tMain_ACT1_HOLD_SFC\n\tJMPC\tENDBLOCK_Main/ACT1\n"), -1) << Narrow(text_);
  // The state name has come through the label renaming whole.
  EXPECT_NE(text_.Find(L"Main/ACT1$$L1_N_ACT"), -1) << Narrow(text_);
  // The inner chart's variables are registered with the outer program. States use the path with a
  // slash, the reset and hold flags an underscore.
  EXPECT_NE(unit->GetGeneratedVarsList().FindByName(L"Main/ACT1$$L1_N_ACT"), nullptr);
  EXPECT_NE(unit->GetGeneratedVarsList().FindByName(L"Main_ACT1_RESET_SFC"), nullptr);
}

// State names are built from the action's path, so two steps running the same chart would get the
// same ones. The translator refuses this.
TEST_F(SFCBodiesTest, ActionUsedTwiceAsChartFails) {
  const CString inner = L"$N:IN^ 0,0 $ACT:L0^ 0,0,1 @P IN1 * OUT1 C:D0 $E "
                        L"$TR:U1^ 0,0,0 @PCD IN1 GO C:D0 0 @P OUT1 C:D1 0 $E $J:K1^ 0,0 @N L0 @P C:D1 $E $E\n";
  EXPECT_FALSE(Translate(TwoSteps((L"STEP A : { CODE:SFC }" + inner + L"END_STEP\n").GetString(), L"@CD A", L"@CD A")));
  ASSERT_NE(FirstError(), nullptr);
  // Charts nested too deep are reported with the same code, so the code alone does not tell the
  // two cases apart.
  EXPECT_EQ(FirstError()->code, CPlcSFCPreprocess::SFC_ERR_NESTED_BODY) << Messages();
}

TEST_F(SFCBodiesTest, ChartsNestedTooDeepFail) {
  // Each level's only step runs the next level's chart.
  CString chart;
  // Builds from the inside out: level 20 is the innermost chart and has no action, and each
  // further pass wraps the text so far as the body of action A. That makes 21 charts, 20 of them
  // nested.
  for (int level = 20; level >= 0; --level) {
    CString head;
    // The level goes into the node names, and the jump's target is the step of the same level.
    head.Format(L"$N:N%d^ 0,0 $ACT:S%d^ 0,0,1 @P IN1 * OUT1 C:C0 %s $E "
                L"$TR:T%d^ 0,0,0 @PCD IN1 GO C:C0 0 @P OUT1 C:C1 0 $E $J:J%d^ 0,0 @N S%d @P C:C1 $E $E\n",
                level, level, level == 20 ? L"" : L"@CD A", level, level, level);
    // The head comes first because a chart's bodies follow its network.
    chart = level == 20 ? head : head + L"STEP A : { CODE:SFC }" + chart + L"END_STEP\n";
  }
  // Shows that this depth is refused, not where the limit lies.
  EXPECT_FALSE(Translate(chart));
  ASSERT_NE(FirstError(), nullptr);
  EXPECT_EQ(FirstError()->code, CPlcSFCPreprocess::SFC_ERR_NESTED_BODY) << Messages();
}

TEST_F(SFCBodiesTest, BodiesWithoutTranslatorAreNamed) {
  // A body without language.
  EXPECT_FALSE(Translate(TwoSteps(L"INITIAL_STEP A : { CODE:XX }LD x END_STEP\n")));
  // A fatal check, because the lines below dereference the pointer.
  ASSERT_NE(FirstError(), nullptr);
  EXPECT_EQ(FirstError()->code, CPlcSFCPreprocess::kErrNoLanguage) << Messages();
  EXPECT_EQ(FirstError()->letter, L'C');
  ASSERT_TRUE(FirstError()->param1);
  // The first parameter names the body by its path, so the message points to the action and not
  // just to the chart.
  EXPECT_EQ(*FirstError()->param1, L"Main/A");

  // An embedded body, as a reader that knows the language would give it.
  struct EmbeddedBodies : CPlcSFCBodyServices {
    // Lets the normal reader do the work and then changes the result, so only the language of the
    // bodies differs from an ordinary run.
    SFCBodyConversion ReadSFCText(const CString& text, CPlcProgram* owner, int* code, CSourceRef* position,
                                  CString* message, CPlcSFCParsingResult** result) const override {
      SFCBodyConversion done = CPlcSFCBodyServices::ReadSFCText(text, owner, code, position, message, result);
      // The step bodies are touched only after a successful read that delivered a result with a
      // list of steps.
      if (done == SFCBodyConversion::Done && result && *result && (*result)->GetStepsList())
        for (CPlcObject* body : *(*result)->GetStepsList())
          static_cast<CPlcProgram*>(body)->SetSourceType(TYSOURCE_EMBEDDED);
      // The reader's own outcome is passed on unchanged.
      return done;
    }
  } embedded;
  // The installed object is a local variable, so it must be taken out again before the test ends.
  CPlcSFCBodyServices::Install(&embedded);
  const bool translated = Translate(TwoSteps(L"INITIAL_STEP A : { CODE:IL }LD x END_STEP\n"));
  // Comes before any assertion, which is why the outcome is kept in a variable: a failing ASSERT
  // would leave the test with the local object still installed.
  CPlcSFCBodyServices::Install(nullptr);
  EXPECT_FALSE(translated);
  ASSERT_NE(FirstError(), nullptr);
  EXPECT_EQ(FirstError()->code, CPlcSFCPreprocess::kErrNoTranslator) << Messages();
  ASSERT_TRUE(FirstError()->param2);
  // The second parameter names the language that has no translator.
  EXPECT_EQ(*FirstError()->param2, L"EMBEDDED");
}

// The assignment lacks its right side. The error arises in the body's ST translator and has to
// reach both the chart's result and its message list.
TEST_F(SFCBodiesTest, BodyTranslatorMessagesFailTheChart) {
  EXPECT_FALSE(Translate(TwoSteps(L"INITIAL_STEP A : { CODE:ST }x := ; END_STEP\n")));
  EXPECT_GT(errors_.NumErrors(), 0);
}
