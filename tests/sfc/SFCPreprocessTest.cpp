/*
 * Runs whole charts, written as text, through the translator that turns an SFC chart into IL, and
 * compares the code, the generated variables and the messages. NewUnit stores the chart as the
 * source of a program in the module, and Translate points the symbols at that program and leaves
 * the result in text_ and errors_. Both are cleared at each call, so a test must look at one
 * translation before it starts the next. The expected code has one block per state, entered only
 * while the state's flag is set, so most checks follow how flags are set and reset between blocks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "SFCTestSupport.h"
#include "build/PlcSTPreprocess.h"
#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "sfc/PlcSFCPreprocess.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"

using namespace sfctest;

namespace {

// Expected code for the states of kExample, without the frame around them, so that several tests
// can put their own frame in front. Each block loads its state's flag and jumps to its end label
// if the flag is off. A transition that fires sets the next state's flag and then resets its own.
// J1 is a state of its own but no step, so no J1_ACT_DEB is set; its block hands over to S0
// unconditionally.
const wchar_t* const kExampleCode =
    L"\tLD\t\tMain$$S0_N_ACT\n\tJMPCN\tend_Main$S0\n\n(* BODY OF S0 *)\n"
    L"\n(* Test condition TRT1 pin_in 0 *)\n\tLD\t\tSTART {R:\"N1$TR:T1\"}\n\tS\t\tMain$$START_TRS_DEB\n"
    L"\tST\t\tMain$$S1_N_ACT\n\tS\t\tMain$$S1_ACT_DEB\n\tR\t\tMain$$S0_N_ACT\n\nend_Main$S0:\n"
    L"\tLD\t\tMain$$S1_N_ACT\n\tJMPCN\tend_Main$S1\n\n(* BODY OF S1 *)\n"
    L"\n(* Test condition TRT2 pin_in 0 *)\n\tLD\t\tSTOP {R:\"N1$TR:T2\"}\n\tS\t\tMain$$STOP_TRS_DEB\n"
    L"\tST\t\tMain$$J1_N_ACT\n\tR\t\tMain$$S1_N_ACT\n\nend_Main$S1:\n"
    L"\tLD\t\tMain$$J1_N_ACT\n\tJMPCN\tend_Main$J1\n\n(* JUMP TO S0 *)\n\tLD\t\tTRUE\n"
    L"\tST\t\tMain$$S0_N_ACT\n\tST\t\tMain$$S0_ACT_DEB\n\tR\t\tMain$$J1_N_ACT\n\nend_Main$J1:\n";

class SFCPreprocessTest : public ::testing::Test {
 protected:
  // The module's list holds the unit afterwards. Tests that translate several charts add another
  // unit called Main each time, which the list accepts.
  CPlcProgram* NewUnit(const wchar_t* name, const wchar_t* chart) {
    auto* unit = new CPlcProgram();
    unit->SetName(name);
    unit->SetSourceType(TYSOURCE_SFC);
    unit->SetSourceCode(chart);
    EXPECT_TRUE(module_.AccessProgramsList().AddTail(unit));
    return unit;
  }

  bool Translate(CPlcProgram* unit, bool resetHold = false, CPlcObjList* vars = nullptr) {
    errors_.Reset();
    text_.Empty();
    // Created on first use and kept for the whole test; only the context changes from unit to
    // unit.
    if (!symbols_) symbols_ = std::make_unique<CPlcModuleSymbols>(&module_, false, false);
    symbols_->SetPlcObjectContext(unit);
    CPlcSFCPreprocess translator(symbols_.get(), true, false, false);
    // Set before PreProcess, so that the messages of the run end up in errors_.
    translator.m_pErrors = &errors_;
    return translator.PreProcess(unit, &text_, resetHold, vars, nullptr);
  }
  bool Translate(const wchar_t* chart, bool resetHold = false) { return Translate(NewUnit(L"Main", chart), resetHold); }

  // Returns the first record of that type, or null. The pointer leads into errors_ and must not be
  // used after the next Translate.
  const PLCERRREC* Record(MSG_Type type) const {
    for (const PLCERRREC& record : errors_)
      if (record.type == type) return &record;
    return nullptr;
  }
  static CPlcVar* Generated(CPlcProgram* unit, const wchar_t* name) {
    // FindByName may give null; the cast passes it on, so a missing variable shows up as a null
    // result.
    return dynamic_cast<CPlcVar*>(unit->AccessGeneratedVarsList().FindByName(name));
  }

  // Declared before symbols_, which refers to it: members are destroyed in reverse order, so the
  // symbols go first.
  CPlcModule module_{L"M1", PLCMODULE_STANDARD};
  std::unique_ptr<CPlcModuleSymbols> symbols_;
  CPlcErrors errors_;
  CString text_;
};

}  // namespace

TEST_F(SFCPreprocessTest, WorkedExample) {
  CPlcProgram* unit = NewUnit(L"Main", kExample);
  ASSERT_TRUE(Translate(unit)) << Narrow(text_);
  EXPECT_EQ(errors_.size(), 0);
  // Without reset and hold, the frame consists only of setting SFC_ON at the start.
  EXPECT_EQ(text_, CString(L"{SRC:Main}\n\tLD\t\tTRUE\n\tST\t\tMain$$SFC_ON\n") + kExampleCode);

  // Only the initial state's flags start TRUE; every flag is a generated BOOL.
  for (const CPlcObject* object : unit->GetGeneratedVarsList()) {
    const auto* var = static_cast<const CPlcVar*>(object);
    const CString name = var->GetName().Get();
    SCOPED_TRACE(Narrow(name));
    EXPECT_EQ(var->GetType().GetType(), TYVAR_BOOL);
    const bool initial = name == L"Main$$S0_N_ACT" || name == L"Main$$S0_ACT_DEB";
    EXPECT_EQ(var->GetInit().GetCount() > 0, initial);
  }
  for (const wchar_t* name : {L"Main$$SFC_ON", L"Main$$S1_N_ACT", L"Main$$J1_N_ACT", L"Main$$START_TRS_DEB"})
    EXPECT_NE(Generated(unit, name), nullptr) << Narrow(name);
}

TEST_F(SFCPreprocessTest, ResetAndHoldFrame) {
  CPlcObjList globals(false, false, nullptr);
  ASSERT_TRUE(Translate(NewUnit(L"Main", kExample), true, &globals));
  // HOLD comes first and jumps over the whole chart, so a held chart does not even look at its
  // RESET. RESET clears itself, sets the flag of the initial state S0 and resets S1 and J1. The
  // code is conditional on the loaded value, so nothing happens while RESET is off.
  EXPECT_EQ(text_, CString(L"{SRC:Main}\n\tLD\t\tMain_HOLD_SFC\n\tJMPC\tENDBLOCK_Main\n\tLD\t\tMain_RESET_SFC\n"
                           L"\tR\t\tMain_RESET_SFC\n\tS\t\tMain$$S0_N_ACT\n\tR\t\tMain$$S1_N_ACT\n\tR\t\tMain$$J1_N_ACT\n"
                           L"\tLD\t\tTRUE\n\tST\t\tMain$$SFC_ON\n") +
                       kExampleCode + L"\nENDBLOCK_Main:\n");

  // A function block's input of that name is its RESET; HOLD is generated.
  CPlcObjList inputs(false, false, nullptr);
  inputs.AddTail(NewVar(L"Fb1_RESET_SFC", L"BOOL"));
  CPlcProgram* block = NewUnit(L"Fb1", kExample);
  ASSERT_TRUE(Translate(block, true, &inputs));
  EXPECT_NE(text_.Find(L"\tLD\t\tFb1_RESET_SFC\n\tR\t\tFb1_RESET_SFC\n"), -1);
  EXPECT_EQ(Generated(block, L"Fb1_RESET_SFC"), nullptr);
  EXPECT_NE(Generated(block, L"Fb1_HOLD_SFC"), nullptr);

  // A chart inside a chart names its variables by its path.
  CPlcProgram* outer = NewUnit(L"Outer", L"");
  auto* nested = new CPlcProgram();
  nested->SetName(L"Sub");
  nested->SetSourceType(TYSOURCE_SFC);
  nested->SetSourceCode(kExample);
  // The owner supplies the path Outer/Sub. HOLD, RESET and SFC_ON turn its slash into an
  // underscore, while labels and step flags keep it.
  nested->SetOwner(outer);
  // Not added to the module's list, so the test has to delete it.
  std::unique_ptr<CPlcProgram> own(nested);
  ASSERT_TRUE(Translate(nested, true, nullptr));
  EXPECT_NE(text_.Find(L"\tLD\t\tOuter_Sub_HOLD_SFC\n\tJMPC\tENDBLOCK_Outer/Sub\n\tLD\t\tOuter_Sub_RESET_SFC\n"), -1);
  EXPECT_NE(text_.Find(L"\tST\t\tOuter_Sub$$SFC_ON\n"), -1);
  EXPECT_NE(text_.Find(L"Outer/Sub$$S0_N_ACT"), -1);
  // 21 is the length of the expected ending, line breaks included.
  EXPECT_EQ(text_.Right(21), L"\nENDBLOCK_Outer/Sub:\n");
}

TEST_F(SFCPreprocessTest, ChartMessages) {
  const struct {
    const char* what;
    const wchar_t* chart;
    int code;
    // In these charts the third number of an $ACT is 1 for an initial step and 0 otherwise; that
    // alone makes the second case fail. An asterisk marks an open pin, as in the third case. In
    // the bare connection case the walk follows C5 and meets an open end, so the message names the
    // connection. In the last case T2 leads straight back into S0 through C0; a way back needs a
    // jump element, so T2 is reported.
    const wchar_t* object;  // the code reference, or the first parameter when the message names no object
  } cases[] = {
      {"no network", L"", 1537, L"Main"},
      {"no initial step", L"$N:N1^ 0,0 $ACT:S0^ 0,0,0 @P OUT1 C:C1 $E $E", 1538, L"N:N1"},
      {"open step output", L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P OUT1 * $E $E", 1539, L"N1$ACT:S0"},
      {"wire to no transition", L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P OUT1 C:C9 $E $E", 1540, L"N1$ACT:S0"},
      {"transition to a bare connection",
       L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P OUT1 C:C1 $E $TR:T1^ 0,0,0 @PCD IN1 GO C:C1 0 @P OUT1 C:C5 0 $E "
       L"$C:C5^ 1,1 @P TR:T1.OUT1 * $E $E",
       1541, L"N1$C:C5"},
      {"jump to a missing step",
       L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P OUT1 C:C1 $E $TR:T1^ 0,0,0 @PCD IN1 GO C:C1 0 @P OUT1 C:C2 0 $E "
       L"$J:J1^ 0,0 @N SX @P C:C2 $E $E",
       1547, L"N1$J:J1"},
      {"code condition without body",
       L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P OUT1 C:C1 $E $TR:T1^ 0,0,0 @PCD IN1 COND ! C:C1 0 @P OUT1 C:C2 0 $E "
       L"$J:J1^ 0,0 @N S0 @P C:C2 $E $E",
       1545, L"N1$TR:T1"},
      {"loop back without jump",
       L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 C:C0 OUT1 C:C1 $E $ACT:S1^ 0,0,0 @P IN1 C:C2 OUT1 C:C3 $E "
       L"$TR:T1^ 0,0,0 @PCD IN1 GO C:C1 0 @P OUT1 C:C2 0 $E $TR:T2^ 0,0,0 @PCD IN1 BACK C:C3 0 @P OUT1 C:C0 0 $E $E",
       1541, L"N1$TR:T2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Translate(c.chart));
    const PLCERRREC* error = Record(MSG_ERROR);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->letter, L'S');
    if (error->srcRef.IsCodeRef()) {
      EXPECT_EQ(error->srcRef.GetCodeRef(), c.object);
    } else {
      ASSERT_NE(error->param1, nullptr);
      EXPECT_EQ(*error->param1, c.object);
    }
    if (c.code == 1545) {
      ASSERT_NE(error->param1, nullptr);
      EXPECT_EQ(*error->param1, L"COND");
    }
  }

  // A text that is no chart: the reader's code, letter C, and its line from 1.
  EXPECT_FALSE(Translate(L"$N:N1^ 0,0\n$ACT:S0^ 0,0,1 @P\nOUT1 X:3 $E $E"));
  const PLCERRREC* error = Record(MSG_ERROR);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->letter, L'C');
  EXPECT_EQ(error->code, 1);
  EXPECT_EQ(error->srcRef.m_nLine, 3);

  // A nested body already translated cannot be read again.
  CPlcProgram* translated = NewUnit(L"Done", L"\tLD\t\tTRUE\n");
  translated->SetNestedSFCBody(true);
  EXPECT_FALSE(Translate(translated));
  ASSERT_NE(Record(MSG_ERROR), nullptr);
  EXPECT_EQ(Record(MSG_ERROR)->code, 1548);
}

TEST_F(SFCPreprocessTest, UnreachedSecondInitialStepIsAWarning) {
  std::wstring chart = kExample;
  // The last three characters are the closing $E and its line break, so the new step lands inside
  // the network. S9 shares C1 with the first step, but nothing leads to it: the chart still
  // translates and only a warning names S9.
  chart.insert(chart.size() - 3, L"$ACT:S9^ 0,0,1 @P OUT1 C:C1 $E\n");
  ASSERT_TRUE(Translate(chart.c_str()));
  const PLCERRREC* warning = Record(MSG_WARNING);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->code, 1549);
  EXPECT_EQ(warning->srcRef.GetCodeRef(), L"N1$ACT:S9");
  EXPECT_EQ(errors_.NumErrors(), 0);
  EXPECT_NE(text_.Find(L"end_Main$J1:"), -1);
}

TEST_F(SFCPreprocessTest, LargeChartsEndInTime) {
  const auto start = std::chrono::steady_clock::now();
  // A chain of 10,000 steps: deeper than the walk goes.
  std::wstring chain = L"$N:N1^ 0,0\n";
  // Each step Si reads Ai and writes Bi, and Ti leads from Bi to A(i+1); the last transition ends
  // in J, the input of the jump. The chart is well formed, so the error 1541 comes from its depth
  // alone, and the walk must stop there instead of running out of stack.
  const int steps = 10000;
  for (int i = 0; i < steps; ++i) {
    chain += L"$ACT:S" + std::to_wstring(i) + L"^ 0,0," + (i == 0 ? L"1" : L"0") + L" @P IN1 C:A" +
             std::to_wstring(i) + L" OUT1 C:B" + std::to_wstring(i) + L" $E\n";
    chain += L"$TR:T" + std::to_wstring(i) + L"^ 0,0,0 @PCD IN1 X" + std::to_wstring(i) + L" C:B" +
             std::to_wstring(i) + L" 0 @P OUT1 C:" + (i + 1 < steps ? L"A" + std::to_wstring(i + 1) : L"J") +
             L" 0 $E\n";
  }
  chain += L"$J:J1^ 0,0 @N S0 @P C:J $E\n$E\n";
  EXPECT_FALSE(Translate(chain.c_str()));
  ASSERT_NE(Record(MSG_ERROR), nullptr);
  EXPECT_EQ(Record(MSG_ERROR)->code, 1541);

  // 30 selective branches in a row, each a divergence of two and a convergence.
  std::wstring rows = L"$N:N1^ 0,0\n$ACT:S0^ 0,0,1 @P IN1 * OUT1 C:D0 $E\n";
  // In row n, Dn enters the divergence Vn, whose branches Ln and Rn meet again in step Mn, which
  // feeds D(n+1). A walk that followed every path anew would double its work per row and reach
  // about a billion paths after 30 rows, so a step already visited must not be walked again.
  const int pairs = 30;
  for (int i = 0; i < pairs; ++i) {
    const std::wstring n = std::to_wstring(i);
    rows += L"$TR:V" + n + L"^ 0,0,1 @PCD OUT1 L" + n + L" C:L" + n + L" 0 OUT2 R" + n + L" C:R" + n +
            L" 0 @P IN1 C:D" + n + L" 0 $E\n";
    rows += L"$ACT:L" + n + L"^ 0,0,0 @P IN1 C:L" + n + L" OUT1 C:LO" + n + L" $E\n";
    rows += L"$ACT:R" + n + L"^ 0,0,0 @P IN1 C:R" + n + L" OUT1 C:RO" + n + L" $E\n";
    rows += L"$TR:JL" + n + L"^ 0,0,3 @PCD IN1 A" + n + L" C:LO" + n + L" 0 @P OUT1 C:M" + n + L" 0 $E\n";
    rows += L"$TR:JR" + n + L"^ 0,0,3 @PCD IN1 B" + n + L" C:RO" + n + L" 0 @P OUT1 C:M" + n + L" 0 $E\n";
    rows += L"$ACT:M" + n + L"^ 0,0,0 @P IN1 C:M" + n + L" OUT1 C:D" + std::to_wstring(i + 1) + L" $E\n";
  }
  rows += L"$TR:TE^ 0,0,0 @PCD IN1 GO C:D" + std::to_wstring(pairs) + L" 0 @P OUT1 C:E 0 $E\n";
  rows += L"$J:J1^ 0,0 @N S0 @P C:E $E\n$E\n";
  EXPECT_TRUE(Translate(rows.c_str())) << (Record(MSG_ERROR) ? Record(MSG_ERROR)->code : 0);
  // Each state after a convergence is written once.
  EXPECT_NE(text_.Find(L"end_Main$M29:"), -1);
  int count = 0;
  // Counts the occurrences by restarting the search one character after each hit; a step reached
  // through both branches must still have a single body.
  for (int at = text_.Find(L"(* BODY OF M0 *)"); at >= 0; at = text_.Find(L"(* BODY OF M0 *)", at + 1)) ++count;
  EXPECT_EQ(count, 1);
  // The limit covers both charts, since the clock starts before the chain is built.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(SFCPreprocessTest, Simplification) {
  // A loop of TRUE transitions folds into one state that always runs.
  ASSERT_TRUE(Translate(
      L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C1 $E $ACT:S1^ 0,0,0 @P IN1 C:C2 OUT1 C:C3 $E "
      L"$ACT:S2^ 0,0,0 @P IN1 C:C4 OUT1 C:C5 $E "
      L"$TR:T1^ 0,0,0 @PCD IN1 TRUE C:C1 0 @P OUT1 C:C2 0 $E $TR:T2^ 0,0,0 @PCD IN1 TRUE C:C3 0 @P OUT1 C:C4 0 $E "
      L"$TR:T3^ 0,0,0 @PCD IN1 TRUE C:C5 0 @P OUT1 C:C6 0 $E $J:J1^ 0,0 @N S0 @P C:C6 $E $E"));
  // The single state is never left, so no flag test, no jump and no end label remain; the jump
  // back to S0 disappears as well.
  EXPECT_EQ(text_, L"{SRC:Main}\n\tLD\t\tTRUE\n\tST\t\tMain$$SFC_ON\n"
                   L"\n(* BODY OF S0 *)\n\n(* BODY OF S1 *)\n\n(* BODY OF S2 *)\n");

  // Without case sensitivity the chart is upper-cased first, so "true" is
  // TRUE; with it on, the comparison is exact and the chart is not folded.
  const wchar_t* lower =
      L"$N:N1^ 0,0 $ACT:s0^ 0,0,1 @P IN1 * OUT1 C:C1 $E $ACT:S1^ 0,0,0 @P IN1 C:C2 OUT1 C:C3 $E "
      L"$TR:T1^ 0,0,0 @PCD IN1 true C:C1 0 @P OUT1 C:C2 0 $E $TR:T2^ 0,0,0 @PCD IN1 true C:C3 0 @P OUT1 C:C4 0 $E "
      L"$J:J1^ 0,0 @N s0 @P C:C4 $E $E";
  ASSERT_TRUE(Translate(lower));
  EXPECT_EQ(text_, L"{SRC:Main}\n\tLD\t\tTRUE\n\tST\t\tMain$$SFC_ON\n\n(* BODY OF S0 *)\n\n(* BODY OF S1 *)\n");
  {
    CaseSensitivityScope sensitive(true);
    ASSERT_TRUE(Translate(NewUnit(L"Other", lower)));
    // The name s0 and the condition keep their spelling, and the condition is loaded like any
    // variable.
    EXPECT_NE(text_.Find(L"\tLD\t\ttrue {R:\"N1$TR:T1\"}\n"), -1) << Narrow(text_);
    EXPECT_NE(text_.Find(L"end_Other$s0:"), -1);
  }

  // An action-less step between TRUE transitions vanishes; the jump to it
  // names the next step, which is its own state's first step.
  ASSERT_TRUE(Translate(
      L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C1 @CD A0 $E $ACT:S1^ 0,0,0 @P IN1 C:C2 OUT1 C:C3 $E "
      L"$ACT:S2^ 0,0,0 @P IN1 C:C4 OUT1 C:C5 @CD A2 $E "
      L"$TR:T1^ 0,0,0 @PCD IN1 START C:C1 0 @P OUT1 C:C2 0 $E $TR:T2^ 0,0,0 @PCD IN1 TRUE C:C3 0 @P OUT1 C:C4 0 $E "
      L"$TR:T3^ 0,0,0 @PCD IN1 TRUE C:C5 0 @P OUT1 C:C6 0 $E $J:J1^ 0,0 @N S1 @P C:C6 $E $E"));
  EXPECT_EQ(text_.Find(L"BODY OF S1"), -1);
  // The chart says S1, but START sets the flags of S2 directly, because S1 has no state of its own
  // any more.
  EXPECT_NE(text_.Find(L"\tST\t\tMain$$S2_N_ACT\n\tS\t\tMain$$S2_ACT_DEB\n\tR\t\tMain$$S0_N_ACT\n"), -1);
  EXPECT_EQ(text_.Find(L"JUMP TO"), -1);
  EXPECT_NE(text_.Find(L"\n(* BODY OF S2 *)\n\nend_Main$S2:\n"), -1);
}

TEST_F(SFCPreprocessTest, TransitionKinds) {
  // A divergence of three tests in pin order; the first two skip the others.
  ASSERT_TRUE(Translate(
      L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 $E "
      L"$TR:T1^ 0,0,1 @PCD OUT1 A C:C1 0 OUT2 B C:C2 0 OUT3 C C:C3 0 @P IN1 C:C0 0 $E "
      L"$J:J1^ 0,0 @N S0 @P C:C1 $E $J:J2^ 0,0 @N S0 @P C:C2 $E $J:J3^ 0,0 @N S0 @P C:C3 $E $E"));
  // The JMPC after the first two tests makes the branches exclusive: if A and B are both true,
  // only J1 starts. The last test needs no jump, since the end label follows it.
  EXPECT_NE(text_.Find(L"\n(* Test condition TRT1 pin_out 0 *)\n\tLD\t\tA {R:\"N1$TR:T1\"}\n\tS\t\tMain$$A_TRS_DEB\n"
                       L"\tST\t\tMain$$J1_N_ACT\n\tR\t\tMain$$S0_N_ACT\n\tJMPC\tend_Main$S0\n"
                       L"\n(* Test condition TRT1 pin_out 1 *)\n\tLD\t\tB {R:\"N1$TR:T1\"}\n\tS\t\tMain$$B_TRS_DEB\n"
                       L"\tST\t\tMain$$J2_N_ACT\n\tR\t\tMain$$S0_N_ACT\n\tJMPC\tend_Main$S0\n"
                       L"\n(* Test condition TRT1 pin_out 2 *)\n\tLD\t\tC {R:\"N1$TR:T1\"}\n\tS\t\tMain$$C_TRS_DEB\n"
                       L"\tST\t\tMain$$J3_N_ACT\n\tR\t\tMain$$S0_N_ACT\n\nend_Main$S0:\n"),
            -1)
      << Narrow(text_);

  // A simultaneous divergence into A and B, and their simultaneous convergence.
  ASSERT_TRUE(Translate(
      L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 $E "
      L"$TR:T1^ 0,0,2 @PCD IN1 GO C:C0 0 @P OUT1 C:C1 0 OUT2 C:C2 0 $E "
      L"$ACT:A^ 0,0,0 @P IN1 C:C1 OUT1 C:C3 $E $ACT:B^ 0,0,0 @P IN1 C:C2 OUT1 C:C4 $E "
      L"$TR:T2^ 0,0,4 @PCD OUT1 DONE C:C5 0 @P IN1 C:C3 0 IN2 C:C4 0 $E $J:J1^ 0,0 @N S0 @P C:C5 $E $E"));
  // One condition starts both branches, and S0 is reset only after both flags are set.
  EXPECT_NE(text_.Find(L"\tLD\t\tGO {R:\"N1$TR:T1\"}\n\tS\t\tMain$$GO_TRS_DEB\n\tST\t\tMain$$A_N_ACT\n"
                       L"\tS\t\tMain$$A_ACT_DEB\n\tST\t\tMain$$B_N_ACT\n\tS\t\tMain$$B_ACT_DEB\n\tR\t\tMain$$S0_N_ACT\n"),
            -1)
      << Narrow(text_);
  EXPECT_NE(text_.Find(L"\n(* BODY OF A *)\n\nend_Main$A:\n"), -1);
  // The joint test is written once, in B's block, while A's block holds only its body. The
  // condition is combined with both flags, so J1 starts only when A and B are active together, and
  // then both are reset.
  EXPECT_NE(text_.Find(L"\n(* BODY OF B *)\n\n(* Test condition TRT2 pin_out 0 *)\n\tLD\t\tDONE {R:\"N1$TR:T2\"}\n"
                       L"\tS\t\tMain$$DONE_TRS_DEB\n\tAND\t\tMain$$A_N_ACT\n\tAND\t\tMain$$B_N_ACT\n"
                       L"\tST\t\tMain$$J1_N_ACT\n\tR\t\tMain$$A_N_ACT\n\tR\t\tMain$$B_N_ACT\n\nend_Main$B:\n"),
            -1)
      << Narrow(text_);

  // A jump to its own state's first step keeps the state active.
  ASSERT_TRUE(Translate(
      L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 @CD A0 $E $TR:T1^ 0,0,0 @PCD IN1 GO C:C0 0 @P OUT1 C:C1 0 $E "
      L"$ACT:S1^ 0,0,0 @P IN1 C:C1 OUT1 C:C2 @CD A1 $E $TR:T2^ 0,0,0 @PCD IN1 TRUE C:C2 0 @P OUT1 C:C3 0 $E "
      L"$J:J1^ 0,0 @N S1 @P C:C3 $E $E"));
  // No reset of S1's flag is written; one here would switch the state off for good, as nothing
  // else sets it again except S0, which is no longer active.
  EXPECT_NE(text_.Find(L"\n(* BODY OF S1 *)\n\nend_Main$S1:\n"), -1) << Narrow(text_);
  EXPECT_EQ(text_.Find(L"JUMP TO"), -1);

  // A variable condition TRUE sets its debug flag.
  ASSERT_TRUE(Translate(
      L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 $E $TR:T1^ 0,0,0 @PCD IN1 TRUE C:C0 0 @P OUT1 C:C1 0 $E "
      L"$ACT:S1^ 0,0,0 @P IN1 C:C1 OUT1 C:C2 $E $TR:T2^ 0,0,0 @PCD IN1 STOP C:C2 0 @P OUT1 C:C3 0 $E "
      L"$J:J1^ 0,0 @N S0 @P C:C3 $E $E"));
  EXPECT_NE(text_.Find(L"\tLD\t\tTRUE {R:\"N1$TR:T1\"}\n\tS\t\tMain$$TRUE_TRS_DEB\n"), -1) << Narrow(text_);
}

TEST_F(SFCPreprocessTest, ExpressionCondition) {
  CPlcProgram* unit = NewUnit(L"P", L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 $E "
                                    L"$TR:T5^ 0,0,0 @PCD IN1 \"x > 3\" C:C0 0 @P OUT1 C:C1 0 $E "
                                    L"$J:J1^ 0,0 @N S0 @P C:C1 $E $E");
  // The expression needs x to be a declared variable of the unit.
  unit->AddVar(NewVar(L"x", L"INT"));
  {
    // The condition is compiled by the ST translator's expression entry; the
    // chart code around it is what is checked here.
    ProgramErrorCapture capture;
    // Kept apart from errors_, so a failed trial leaves no messages behind for the checks below.
    CPlcErrors local;
    CPlcSTPreprocess probe(&local, false, false);
    CPlcVar target;
    target.SetName(L"probe");
    target.GetType().SetType(L"BOOL");
    CString il;
    CPlcModuleSymbols symbols(&module_, false, false);
    symbols.SetPlcObjectContext(unit);
    // Skipping returns from the whole test, so the case of the faulty expression at the end is not
    // run either.
    if (!probe.PreProcessExpression(&target, L"x > 3", &il, unit, &symbols, L""))
      GTEST_SKIP() << "the ST translator does not translate assignments yet";
  }
  ASSERT_TRUE(Translate(unit)) << Narrow(text_) << (Record(MSG_ERROR) ? Narrow(CString(Record(MSG_ERROR)->GetText())) : "");
  // The expression's result goes into a generated variable named after unit, transition and pin:
  // P, T5 and IN1. Its debug flag is built from the same parts, whereas a variable condition names
  // its flag after the variable, as in Main$$GO_TRS_DEB.
  EXPECT_NE(text_.Find(L"\tLD\t\tP$$TRANS_T5IN1 {R:\"N1$TR:T5\"}\n\tS\t\tP$$TRANS_DEB_T5IN1 {R:\"N1$TR:T5\"}\n"), -1)
      << Narrow(text_);
  EXPECT_NE(text_.Find(L"ST\t\tP$$TRANS_T5IN1"), -1) << Narrow(text_);
  EXPECT_NE(Generated(unit, L"P$$TRANS_DEB_T5IN1"), nullptr);

  // An expression that does not translate reports the ST translator's messages.
  CPlcProgram* bad = NewUnit(L"Q", L"$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * OUT1 C:C0 $E "
                                   L"$TR:T5^ 0,0,0 @PCD IN1 \"x > \" C:C0 0 @P OUT1 C:C1 0 $E "
                                   L"$J:J1^ 0,0 @N S0 @P C:C1 $E $E");
  // The expression lacks its right operand; what matters is that the message reaches errors_
  // through the chart translator.
  EXPECT_FALSE(Translate(bad));
  EXPECT_GT(errors_.NumErrors(), 0);
}

TEST_F(SFCPreprocessTest, CountersResetThroughTheConstructor) {
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  CPlcModuleSymbols symbols(&module, false, false);
  CPlcSFCPreprocess first(&symbols, true, false, false);
  // The counters are static and shared by all translators. Each constructor call sets them to -1,
  // so the numbering does not depend on what was translated before.
  EXPECT_EQ(CPlcSFCPreprocess::GetTempCounter(), -1);
  EXPECT_EQ(CPlcSFCPreprocess::GetLabelCounter(), -1);
  EXPECT_EQ(CPlcSFCPreprocess::GetILBodyCounter(), -1);
  // Null symbols are an internal error; construction goes on.
  ProgramErrorCapture capture;
  CPlcSFCPreprocess second(nullptr, false, false, false);
  EXPECT_EQ(capture.Count(), 1u);
}
