// plcc build of a module with an SFC program whose chart is held in its IEC
// text form: the chart's IL with the IL and ST bodies of its actions and
// conditions, the same IL from the chart's XML form, the reset and hold
// frame, the SFC list file and the message of a chart that does not build.

#include <gtest/gtest.h>

#include <memory>

#include "core/PlcProgram.h"
#include "platform/CString.h"
#include "platform/Support.h"
#include "sfc/PlcSFCCode.h"

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Builds one module with the SFC program Filling and pins the IL that plcc prints for it. One
// expected text serves three tests: the chart in its text form, the same chart rewritten to XML,
// and the chart framed for reset and hold, where the extra lines are added to that text. The other
// tests look into the list files and at the message of a chart that fails. A change to the chart's
// generated IL therefore shows in several tests at once, and the shared text is the place to
// update.
std::string ModulePath() { return DataPath("modules/sfc.st"); }

// Each step is a block skipped by JMPCN unless its _N_ACT flag is set. A true transition stores
// TRUE into the next flag and resets its own: START sets FILL_N_ACT and FILL_P_ACT and clears
// IDLE_N_ACT. The P flag is cleared after COUNT, so fills grows once per entry while POUR runs in
// each pass. FULL is tested before STOP and jumps past it when true, so one pass takes a single
// branch. Jumps set IDLE_N_ACT below the IDLE block, so IDLE runs in the next pass.
const char* const kFillingIL =
    "{SRC:Filling}\n"
    "\tLD\t\tTRUE\n"
    "\tST\t\tFilling$$SFC_ON\n"
    "\tLD\t\tFilling$$IDLE_N_ACT\n"
    "\tJMPCN\tend_Filling$IDLE\n"
    "\n"
    "(* BODY OF IDLE *)\n"
    "{SRC:Filling/CLOSE}\n"
    "\n"
    "\tLD\tFALSE\t{L:2}\n"
    "\tST\tvalve\t{L:3}\n"
    "\n"
    "{SRC:Filling}\n"
    "\n"
    "(* Test condition TRT1 pin_in 0 *)\n"
    "\tLD\t\tSTART {R:\"N1$TR:T1\"}\n"
    "\tS\t\tFilling$$START_TRS_DEB\n"
    "\tST\t\tFilling$$FILL_P_ACT\n"
    "\tST\t\tFilling$$FILL_N_ACT\n"
    "\tS\t\tFilling$$FILL_ACT_DEB\n"
    "\tR\t\tFilling$$IDLE_N_ACT\n"
    "\n"
    "end_Filling$IDLE:\n"
    "\tLD\t\tFilling$$FILL_N_ACT\n"
    "\tJMPCN\tend_Filling$FILL\n"
    "\n"
    "(* BODY OF FILL *)\n"
    "\n"
    "(* Check code P flag *)\n"
    "\tLD\t\tFilling$$FILL_P_ACT\n"
    "\tJMPCN\t\tendp_Filling$FILL\n"
    "\n"
    "(* Code P body*)\n"
    "{SRC:Filling/COUNT}\n"
    "\n"
    "\tLD\tfills\t{L:2}\n"
    "\tADD\t1\t{L:3}\n"
    "\tST\tfills\t{L:4}\n"
    "\n"
    "\tLD\t\tFALSE\n"
    "\tST\t\tFilling$$FILL_P_ACT\n"
    "\n"
    "endp_Filling$FILL:\n"
    "{SRC:Filling}\n"
    "{SRC:Filling/POUR}\n"
    "(*$WAITSWITCH$*)\n"
    "\n"
    "\t(* valve := TRUE *)\n"
    "\tMOVE\t\tTRUE,valve\t{LNXT:2|3|-1}\n"
    "\n"
    "\t(* level := level + 1 *)\n"
    "\tLD\t\tlevel\t{LNXT:3|2|-1}\n"
    "\tADD\t\t1\t{LNXT:3|2|-1}\n"
    "\tST\t\tlevel\t{LNXT:3|2|-1}\n"
    "\n"
    "{SRC:Filling}\n"
    "\n"
    "(* Test condition TRT2 pin_out 0 *)\n"
    "{SRC:Filling/FULL}\n"
    "(*$WAITSWITCH$*)\n"
    "\n"
    "\t(* full := level >= 10 *)\n"
    "\tLD\t\tlevel\t{LNXT:2|2|-1}\n"
    "\tGE\t\t10\t{LNXT:2|2|-1}\n"
    "\tST\t\tfull\t{LNXT:2|2|-1}\n"
    "\n"
    "\n"
    "\tLD\t\tFULL\n"
    "\tS\t\tFilling$$FULL_TRS_DEB\n"
    "{SRC:Filling}\n"
    "\tST\t\tFilling$$DRAIN_N_ACT\n"
    "\tS\t\tFilling$$DRAIN_ACT_DEB\n"
    "\tR\t\tFilling$$FILL_N_ACT\n"
    "\tJMPC\tend_Filling$FILL\n"
    "\n"
    "(* Test condition TRT2 pin_out 1 *)\n"
    "\tLD\t\tSTOP {R:\"N1$TR:T2\"}\n"
    "\tS\t\tFilling$$STOP_TRS_DEB\n"
    "\tST\t\tFilling$$J1_N_ACT\n"
    "\tR\t\tFilling$$FILL_N_ACT\n"
    "\n"
    "end_Filling$FILL:\n"
    "\tLD\t\tFilling$$DRAIN_N_ACT\n"
    "\tJMPCN\tend_Filling$DRAIN\n"
    "\n"
    "(* BODY OF DRAIN *)\n"
    "{SRC:Filling/EMPTY_TANK}\n"
    "(*$WAITSWITCH$*)\n"
    "\n"
    "\t(* valve := FALSE *)\n"
    "\tMOVE\t\tFALSE,valve\t{LNXT:2|3|-1}\n"
    "\n"
    "\t(* level := level - 1 *)\n"
    "\tLD\t\tlevel\t{LNXT:3|2|-1}\n"
    "\tSUB\t\t1\t{LNXT:3|2|-1}\n"
    "\tST\t\tlevel\t{LNXT:3|2|-1}\n"
    "\n"
    "{SRC:Filling}\n"
    "\n"
    "(* Test condition TRT3 pin_in 0 *)\n"
    "\n"
    "\t(* Filling$$TRANS_T3IN1 := level <= 0 *)\n"
    "\tLD\t\tlevel\t\n"
    "\tLE\t\t0\t\n"
    "\tST\t\tFilling$$TRANS_T3IN1\t\n"
    "\n"
    "\tLD\t\tFilling$$TRANS_T3IN1 {R:\"N1$TR:T3\"}\n"
    "\tS\t\tFilling$$TRANS_DEB_T3IN1 {R:\"N1$TR:T3\"}\n"
    "\tST\t\tFilling$$J2_N_ACT\n"
    "\tR\t\tFilling$$DRAIN_N_ACT\n"
    "\n"
    "end_Filling$DRAIN:\n"
    "\tLD\t\tFilling$$J2_N_ACT\n"
    "\tJMPCN\tend_Filling$J2\n"
    "\n"
    "(* JUMP TO IDLE *)\n"
    "\tLD\t\tTRUE\n"
    "\tST\t\tFilling$$IDLE_N_ACT\n"
    "\tST\t\tFilling$$IDLE_ACT_DEB\n"
    "\tR\t\tFilling$$J2_N_ACT\n"
    "\n"
    "end_Filling$J2:\n"
    "\tLD\t\tFilling$$J1_N_ACT\n"
    "\tJMPCN\tend_Filling$J1\n"
    "\n"
    "(* JUMP TO IDLE *)\n"
    "\tLD\t\tTRUE\n"
    "\tST\t\tFilling$$IDLE_N_ACT\n"
    "\tST\t\tFilling$$IDLE_ACT_DEB\n"
    "\tR\t\tFilling$$J1_N_ACT\n"
    "\n"
    "end_Filling$J1:\n";

TEST(PlccBuildSFC, ChartBuildsIntoIL) {
  const PlccRun run = Build("'" + ModulePath() + "' --il --no-stdlib");
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Filling"), kFillingIL) << run.out;
}

TEST(PlccBuildSFC, ChartInItsXMLFormBuildsIntoTheSameIL) {
  // The module with the chart and its bodies rewritten in the XML form.
  std::string module = ReadAll(ModulePath());
  // The chart starts right behind the first END_VAR after the { CODE:SFC } mark; a second VAR
  // section in the program would end up inside the extracted chart.
  const std::string head = "END_VAR\n";
  const std::size_t from = module.find(head, module.find("{ CODE:SFC }")) + head.size();
  // Searching from the chart's start passes over the END_PROGRAM of units that stand earlier in
  // the module.
  const std::size_t to = module.find("END_PROGRAM", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string chart = module.substr(from, to - from);
  CPlcProgram owner;
  owner.SetName(L"Filling");
  // The unique_ptr owns the parse result; SerializeSFC is only lent the raw pointer.
  std::unique_ptr<CPlcSFCParsingResult> result(
      CPlcSFCCode::Deserialize(CString(Utf8ToWide(chart.data(), chart.size())).GetString(), &owner, nullptr,
                               nullptr, nullptr));
  ASSERT_NE(result, nullptr);
  const CString wide = CPlcSFCCode::SerializeSFC(result.get(), true);
  const std::string xml = WideToUtf8(wide.GetString(), static_cast<std::size_t>(wide.GetLength()));
  // With position 0, rfind can match only at the start, so this is a prefix test. Were the
  // serialization still in text form, the build below would merely repeat the first test.
  ASSERT_EQ(xml.rfind("<", 0), 0u) << xml;
  module.replace(from, to - from, xml + "\n");
  const std::string path = TempPath("sfc", "_xml.st");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before plcc reads it.
  std::ofstream(path, std::ios::binary) << module;
  const PlccRun run = Build("'" + path + "' --il --no-stdlib");
  // Removed before the assertions, since a failing ASSERT returns from the test and would leave
  // the file behind.
  std::remove(path.c_str());
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Filling"), kFillingIL) << run.out;
}

TEST(PlccBuildSFC, ResetHoldFramesTheChart) {
  const PlccRun run = Build("'" + ModulePath() + "' --il --no-stdlib --sfc-reset-hold");
  ASSERT_EQ(run.code, 0) << run.out;
  std::string expected = kFillingIL;
  const std::string prologue = "{SRC:Filling}\n";
  // The frame goes in behind the first line, before SFC_ON is set. Hold is tested first, so a held
  // chart skips its reset too and the request stays pending. Otherwise RESET is loaded, clears
  // itself, sets IDLE_N_ACT and resets the flags of the other steps and jumps, all on the same
  // loaded value.
  expected.insert(prologue.size(),
                  "\tLD\t\tFilling_HOLD_SFC\n"
                  "\tJMPC\tENDBLOCK_Filling\n"
                  "\tLD\t\tFilling_RESET_SFC\n"
                  "\tR\t\tFilling_RESET_SFC\n"
                  "\tS\t\tFilling$$IDLE_N_ACT\n"
                  "\tR\t\tFilling$$FILL_N_ACT\n"
                  "\tR\t\tFilling$$FILL_P_ACT\n"
                  "\tR\t\tFilling$$DRAIN_N_ACT\n"
                  "\tR\t\tFilling$$J2_N_ACT\n"
                  "\tR\t\tFilling$$J1_N_ACT\n");
  // The target of the hold jump must follow the chart's last label, so that the whole chart is
  // passed over.
  expected += "\nENDBLOCK_Filling:\n";
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Filling"), expected) << run.out;
}

TEST(PlccBuildSFC, SFCListHoldsTheChartsIL) {
  const ListDir lists("sfc");
  ASSERT_FALSE(lists.path.empty());
  const std::string dir = lists.path;
  const PlccRun run = Build("'" + ModulePath() + "' --no-stdlib --lists '" + dir + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  const std::string text = ReadAll(dir + "/SFC.lst");
  EXPECT_EQ(text.rfind("PROGRAM Filling\n", 0), 0u) << text;
  // One mark for each kind of content: the chart's own code, an IL action, an ST action and the
  // label behind a P action.
  for (const char* part : {"Filling$$SFC_ON", "{SRC:Filling/CLOSE}", "{SRC:Filling/POUR}", "endp_Filling$FILL:"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // No macros were expanded.
  EXPECT_EQ(ReadAll(dir + "/MACRO.lst"), "");
}

// S0 leads through T1 to J1, which jumps back to S0. The connections C0 and C1 are complete, so
// the missing initial step is what the message has to report.
TEST(PlccBuildSFC, ABadChartPrintsItsMessage) {
  const std::string path = TempPath("sfc", "_bad.st");
  std::ofstream(path, std::ios::binary)
      << "PROGRAM Bad WITH T;\nPROGRAM Bad { CODE:SFC }\nVAR\n  go : BOOL;\nEND_VAR\n"
         "$N:N1^ 0,0 $ACT:S0^ 0,0,0 @P IN1 * OUT1 C:C0 $E $TR:T1^ 0,0,0 @PCD IN1 go C:C0 0 @P OUT1 C:C1 0 $E "
         "$J:J1^ 0,0 @N S0 @P C:C1 $E $E\nEND_PROGRAM\nRESOURCE R ON C\n  TASK T (INTERVAL := T#10ms, "
         "PRIORITY := 1);\nEND_RESOURCE\n";
  const PlccRun run = Build("'" + path + "' --no-stdlib");
  std::remove(path.c_str());
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("error: S1538:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the SFC network has no initial step"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("build failed"), std::string::npos) << run.out;
}

}  // namespace
