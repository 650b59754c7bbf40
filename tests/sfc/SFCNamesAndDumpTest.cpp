/*
 * Checks the generated variable names and the text written by the trace and dump functions. The
 * trace functions share one file and one nesting level: Traced opens the file around a writer and
 * returns what was written, while the fixture puts the level back to 0 after each test. A chart
 * dump differs in that it opens and closes the file itself, so it is given a path and its result
 * is read from disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "SFCTestSupport.h"
#include "platform/ProgramError.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCNames.h"
#include "sfc/PlcSFCObject.h"
#include "sfc/PlcSFCTrace.h"

using namespace sfctest;

TEST(SFCNames, Builders) {
  struct Case {
    CString result;
    const wchar_t* expected;
  };
  // The step action names keep the slash of a nested path (A/B$$S2_P_ACT), while the transition,
  // expression and SFC_ON names turn it into an underscore (A_B$$TRANS_T1IN2). In M[1,2]/x each
  // bracket and the slash become one underscore and the comma stays, which gives M_1,2__x.
  const Case cases[] = {
      {SFCGet_ActionN_VarName(L"Main", L"S1"), L"Main$$S1_N_ACT"},
      {SFCGet_Transition_DebugVarName(L"Main/Sub", L"A[1]"), L"Main_Sub$$A_1__TRS_DEB"},
      {SFCGet_Expr_VarName(L"P", L"T1", L"IN2"), L"P$$TRANS_T1IN2"},
      {SFCGet_Expr_VarName(L"A/B", L"T1", L"IN2"), L"A_B$$TRANS_T1IN2"},
      {SFCGet_ActionP_VarName(L"A/B", L"S2"), L"A/B$$S2_P_ACT"},
      {SFCGet_ActiveScheme_VarName(L""), L"$$SFC_ON"},
      {SFCGet_ActiveScheme_VarName(L"Cfg.Res/Prg"), L"Cfg.Res_Prg$$SFC_ON"},
      {SFCGet_Action_DebugVarName(L"A/B", L"S3"), L"A/B$$S3_ACT_DEB"},
      {SFCGet_Expr_DebugVarName(L"A/B", L"T/2", L"IN1"), L"A_B$$TRANS_DEB_T_2IN1"},
      {SFCGet_Transition_DebugVarName(L"U", L"M[1,2]/x"), L"U$$M_1,2__x_TRS_DEB"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);
}

namespace {

// Runs the writer with the trace file open on a temporary file; returns what it wrote.
std::string Traced(const char* name, const std::function<void()>& write) {
  std::string path = TempPath(name);
  CString widePath(path);
  EXPECT_TRUE(SFCTrace_File().Open(widePath, CStdioFile::modeCreate | CStdioFile::modeWrite));
  write();
  // Close before reading, so that buffered output has reached the file.
  SFCTrace_File().Close();
  std::string text = ReadAll(path);
  std::remove(path.c_str());
  return text;
}

class SFCTraceTest : public ::testing::Test {
 protected:
  // The level outlives a test; left raised, it would shift the indent expected by the next one.
  void TearDown() override { SFCTrace_SetLevel(0); }
};

}  // namespace

TEST_F(SFCTraceTest, IndentShowsTheLevel) {
  SFCTrace_SetLevel(0);
  EXPECT_EQ(Traced("indent0", [] { SFCTrace_PrintIndent(); }), "  0 ");
  SFCTrace_SetLevel(2);
  // The prefix is the level, one space and two more spaces per level, so level 2 puts five spaces
  // after the digit.
  EXPECT_EQ(Traced("indent2", [] { SFCTrace_PrintIndent(); }), "  2     ");
  SFCTrace_SetLevel(0);
  // Wide text is written as UTF-8: the one character becomes two bytes.
  EXPECT_EQ(Traced("print", [] { SFCTrace_Print(L"%s=%d", L"\u00e4", 5); }), "\xc3\xa4=5");
}

TEST_F(SFCTraceTest, ObjectAndPinDumps) {
  CPlcSFCAction step;
  step.SetObjectName(L"S1");
  step.SetOrder(3);
  // The step owns the pin once it is added; the raw pointer stays usable while the step lives.
  CPlcSFCPin* pin = MakePin(L"IN1", L"C7", SFC_CONNECTION);
  step.AddInputPin(pin);
  pin->SetDirection(SFC_PIN_IN);
  pin->SetCode(true);
  SFCTrace_SetLevel(1);
  std::string text = Traced("pin", [pin] { pin->Dump(true); });
  EXPECT_EQ(text, "  1   ---------------------------------------------------------------\n"
                  "  1   Object type: Unknown object type\n"
                  "  1   ID:          IN1\n"
                  "  1   Order:       -1\n"
                  "  1   Parent obj.: Unknown object type - S1\n"
                  "  1   Code:               yes\n"
                  "  1   Expr:               no\n"
                  "  1   Var:                no\n"
                  "  1   Direction:          IN\n"
                  "  1   Object connected:   Unknown object type - C7\n");
  EXPECT_EQ(Traced("pinshort", [pin] { pin->Dump(false); }), "  1   *Pin, obj.conn.: Unknown object type - C7\n");

  ProgramErrorCapture errors;
  // Far beyond the depth a dump accepts: nothing is written and one program error is raised.
  SFCTrace_SetLevel(100);
  EXPECT_EQ(Traced("deep", [&step] { step.Dump(true); }), "");
  EXPECT_EQ(errors.Count(), 1u);
}

TEST_F(SFCTraceTest, ChartDump) {
  CPlcSFCCode chart;
  auto* network = new CPlcSFCNetwork();
  network->SetObjectName(L"Net1");
  network->AddNetworkObject(MakeStep(L"S1", SFC_ACT_INIT, L"A0"));
  network->AddNetworkObject(MakeStep(L"S2"));
  auto* connection = new CPlcSFCConnection();
  connection->SetObjectName(L"C1");
  network->AddNetworkObject(connection);
  chart.AddNetwork(network);

  std::string path = TempPath("chart.txt");
  chart.Dump(CString(path));
  std::string text = ReadAll(path);
  std::remove(path.c_str());
  // Only the opening banner carries the indent prefix; the closing one starts directly with its
  // line breaks.
  const std::string head = "  0 \n\n***** SFC CODE DUMPING *****\n\n";
  const std::string tail = "\n\n***** SFC CODE END DUMP *****\n\n";
  ASSERT_GE(text.size(), head.size() + tail.size());
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_NE(text.find("  0 Object type: Network\n"), std::string::npos);
  // The network is written at level 0 and its lists one level deeper. A heading with its count
  // appears even for an empty list.
  EXPECT_NE(text.find("  1   ACTIONS (2):\n"), std::string::npos);
  EXPECT_NE(text.find("  1   TRANSITIONS (0):\n"), std::string::npos);
  EXPECT_NE(text.find("  1   JUMPS (0):\n"), std::string::npos);
  EXPECT_NE(text.find("  1   CONNECTION (1):\n"), std::string::npos);
  EXPECT_NE(text.find("  1   ID:          S2\n"), std::string::npos);
  // The dump must undo its own nesting and close the file, or the next trace would start indented
  // or find the file still open.
  EXPECT_EQ(SFCTrace_GetLevel(), 0);
  EXPECT_FALSE(SFCTrace_File().IsOpen());

  // A path that cannot be opened writes nothing and fails nothing.
  ProgramErrorCapture errors;
  chart.Dump(L"/nonexistent-folder/sub/dump.txt");
  EXPECT_EQ(errors.Count(), 0u);
  EXPECT_FALSE(SFCTrace_File().IsOpen());
}
