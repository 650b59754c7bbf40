// plcc build of a module with an SFC program whose chart is held in its IEC
// text form: the chart's IL with the IL and ST bodies of its actions and
// conditions, the same IL from the chart's XML form, the reset and hold
// frame, the SFC list file and the message of a chart that does not build.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/PlcProgram.h"
#include "platform/CString.h"
#include "platform/Support.h"
#include "sfc/PlcSFCCode.h"

namespace {

struct BuildRun {
  std::string out;
  int code = -1;
};

BuildRun Build(const std::string& args) {
  BuildRun r;
  const std::string cmd = std::string("'") + RK_PLCC_PATH + "' build " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string ModulePath() { return std::string(RK_TEST_DATA_DIR) + "/modules/sfc.st"; }

std::string ReadFile(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

std::string TempFile(const char* name) {
  return ::testing::TempDir() + "plcc_sfc_" + std::to_string(::getpid()) + "_" + name;
}

// The IL plcc shows for the unit headed title.
std::string UnitIL(const std::string& out, const std::string& title) {
  const std::size_t start = out.find("---- " + title + " ----\n");
  if (start == std::string::npos) return "";
  const std::size_t body = out.find('\n', start) + 1;
  std::size_t end = out.find("\n----", body - 1);
  const std::size_t summary = out.find("\nbuild ", body - 1);
  if (end == std::string::npos || (summary != std::string::npos && summary < end)) end = summary;
  return out.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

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
  const BuildRun run = Build("'" + ModulePath() + "' --il --no-stdlib");
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Filling"), kFillingIL) << run.out;
}

TEST(PlccBuildSFC, ChartInItsXMLFormBuildsIntoTheSameIL) {
  // The module with the chart and its bodies rewritten in the XML form.
  std::string module = ReadFile(ModulePath());
  const std::string head = "END_VAR\n";
  const std::size_t from = module.find(head, module.find("{ CODE:SFC }")) + head.size();
  const std::size_t to = module.find("END_PROGRAM", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string chart = module.substr(from, to - from);
  CPlcProgram owner;
  owner.SetName(L"Filling");
  std::unique_ptr<CPlcSFCParsingResult> result(
      CPlcSFCCode::Deserialize(CString(Utf8ToWide(chart.data(), chart.size())).GetString(), &owner, nullptr,
                               nullptr, nullptr));
  ASSERT_NE(result, nullptr);
  const CString wide = CPlcSFCCode::SerializeSFC(result.get(), true);
  const std::string xml = WideToUtf8(wide.GetString(), static_cast<std::size_t>(wide.GetLength()));
  ASSERT_EQ(xml.rfind("<", 0), 0u) << xml;
  module.replace(from, to - from, xml + "\n");
  const std::string path = TempFile("xml.st");
  std::ofstream(path, std::ios::binary) << module;
  const BuildRun run = Build("'" + path + "' --il --no-stdlib");
  std::remove(path.c_str());
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Filling"), kFillingIL) << run.out;
}

TEST(PlccBuildSFC, ResetHoldFramesTheChart) {
  const BuildRun run = Build("'" + ModulePath() + "' --il --no-stdlib --sfc-reset-hold");
  ASSERT_EQ(run.code, 0) << run.out;
  std::string expected = kFillingIL;
  const std::string prologue = "{SRC:Filling}\n";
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
  expected += "\nENDBLOCK_Filling:\n";
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Filling"), expected) << run.out;
}

TEST(PlccBuildSFC, SFCListHoldsTheChartsIL) {
  char pattern[] = "/tmp/plcc_sfc_lists_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const BuildRun run = Build("'" + ModulePath() + "' --no-stdlib --lists '" + dir + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  const std::string text = ReadFile(dir + "/SFC.lst");
  EXPECT_EQ(text.rfind("PROGRAM Filling\n", 0), 0u) << text;
  for (const char* part : {"Filling$$SFC_ON", "{SRC:Filling/CLOSE}", "{SRC:Filling/POUR}", "endp_Filling$FILL:"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // No macros were expanded.
  EXPECT_EQ(ReadFile(dir + "/MACRO.lst"), "");
  for (const char* name : {"ST.lst", "FBD.lst", "LD.lst", "SFC.lst", "MACRO.lst", "Deps.lst"})
    std::remove((dir + "/" + name).c_str());
  rmdir(dir.c_str());
}

TEST(PlccBuildSFC, ABadChartPrintsItsMessage) {
  const std::string path = TempFile("bad.st");
  std::ofstream(path, std::ios::binary)
      << "PROGRAM Bad WITH T;\nPROGRAM Bad { CODE:SFC }\nVAR\n  go : BOOL;\nEND_VAR\n"
         "$N:N1^ 0,0 $ACT:S0^ 0,0,0 @P IN1 * OUT1 C:C0 $E $TR:T1^ 0,0,0 @PCD IN1 go C:C0 0 @P OUT1 C:C1 0 $E "
         "$J:J1^ 0,0 @N S0 @P C:C1 $E $E\nEND_PROGRAM\nRESOURCE R ON C\n  TASK T (INTERVAL := T#10ms, "
         "PRIORITY := 1);\nEND_RESOURCE\n";
  const BuildRun run = Build("'" + path + "' --no-stdlib");
  std::remove(path.c_str());
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("error S1538:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the SFC network has no initial step"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("build failed"), std::string::npos) << run.out;
}

}  // namespace
