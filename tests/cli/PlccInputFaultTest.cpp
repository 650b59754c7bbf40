// plcc on input the library cannot compile as written: every fault is named by
// its numbered message, at a line of the user's text, and no run ends with
// nothing but an internal-error line.

#include <gtest/gtest.h>

#include <string>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_fault_...
const char* const kTemp = "fault";

std::string ForProgram(const std::string& start) {
  return "FUNCTION Scale : INT { CODE:IL }\nVAR_INPUT\n  value : INT;\n  factor : INT;\nEND_VAR\n"
         "  LD value\n  MUL factor\n  ST Scale\nEND_FUNCTION\n"
         "PROGRAM Main { CODE:ST }\nVAR\n  i : INT;\n  x : INT;\nEND_VAR\n"
         "FOR i := " + start + " TO 10 DO\n  x := x + i;\nEND_FOR;\nEND_PROGRAM\n"
         "RESOURCE PLC ON CPU\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n"
         "PROGRAM Main WITH Cyclic;\n";
}

// The line of text that holds what ("" when none does).
std::string LineWith(const std::string& text, const std::string& what) {
  const std::size_t at = text.find(what);
  if (at == std::string::npos) return "";
  const std::size_t begin = text.rfind('\n', at);
  const std::size_t start = begin == std::string::npos ? 0 : begin + 1;
  return text.substr(start, text.find('\n', at) - start);
}

// A FOR start value that calls a function with missing or wrong arguments is
// reported at the FOR's line of the body (line 15 of the file), like the same
// call anywhere else.
TEST(PlccInputFault, ForStartCallsAreReportedAtTheirLine) {
  struct Case {
    const char* start;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"Scale(2)", 0, " warning: S1316: Scale => missing arguments take their default values [Main]\n"},
      {"Scale()", 0, " warning: S1316: Scale => "},
      {"-Scale(2) + 1", 0, " warning: S1316: Scale => "},
      {"Scale(1, 2, 3)", 1, " error: S1315: Scale => more arguments than the called unit has parameters [Main]\n"},
      {"Scale(foo := 1)", 1, " error: S1307: foo => not a parameter of the called unit [Main]\n"},
  };
  for (const Case& c : cases) {
    TempFile file(kTemp, ForProgram(c.start));
    const PlccRun run = Build(Quoted(file.path));
    EXPECT_EQ(run.code, c.code) << c.start << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.start << "\n" << run.out;
    EXPECT_EQ(LineWith(run.out, c.message).rfind(file.path + ":15:", 0), 0u) << c.start << "\n" << run.out;
    EXPECT_EQ(run.out.find("-2147483648"), std::string::npos) << c.start << "\n" << run.out;
    EXPECT_EQ(run.out.find("runtime error"), std::string::npos) << c.start << "\n" << run.out;
  }
}

// A macro whose body has no language (IL or ST) is named with C16398: an error
// of the module text, whose read fails; a warning of the native XML form,
// which keeps the macro.
TEST(PlccInputFault, MacroWithoutLanguageIsNamed) {
  TempFile text(kTemp,
      "MACRO M\nPAR_MACRO\nEND_PAR\n{ CODE:FBD }\nLD 1\nEND_MACRO\n"
      "PROGRAM Main { CODE:IL }\n  LD 1\nEND_PROGRAM\n");
  const PlccRun check = Plcc("check " + Quoted(text.path));
  EXPECT_EQ(check.code, 1) << check.out;
  EXPECT_NE(check.out.find("error: C16398: M => the unit has no language"), std::string::npos) << check.out;

  const PlccRun build = Build(Quoted(DataPath("xml-project/main_all.xml")));
  EXPECT_EQ(build.code, 0) << build.out;
  EXPECT_NE(build.out.find("warning: C16398: LOWIL => the unit has no language"), std::string::npos) << build.out;
  EXPECT_NE(build.out.find("build succeeded: 1 unit, 1 warning\n"), std::string::npos) << build.out;
}

std::string LD2Program(const std::string& network) {
  return "PROGRAM Main WITH Cyclic;\n"
         "PROGRAM Main { CODE:LD2 }\nVAR\n  start : BOOL;\n  lamp : BOOL;\nEND_VAR\n"
         "<LD2 version=\"1\"><network label=\"\" id=\"1\" nextID=\"9\" comment=\"\" disabled=\"false\" "
         "disableCondition=\"\">" + network + "</network></LD2>\nEND_PROGRAM\n"
         "RESOURCE PLC ON CPU\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n";
}

// An LD2 network whose XML has a shape the translator cannot follow fails the
// build with L1171 naming the unit, the network and what is wrong.
TEST(PlccInputFault, MalformedLD2NetworksAreNamed) {
  const std::string contact = "<contact name=\"start\" type=\"Normal\" id=\"4\"/>";
  const std::string coil = "<coil name=\"lamp\" type=\"Normal\" id=\"3\"/>";
  auto assignment = [](const std::string& from, const std::string& input, const std::string& outputs) {
    return "<assignment fromTmpVar=\"" + from + "\"><input>" + input + "</input><outputs>" + outputs +
           "</outputs></assignment>";
  };
  struct Case {
    std::string network;
    const char* reason;
  };
  const Case cases[] = {
      // The output tmpVar has no id, so the branch names no branch point.
      {assignment("", contact, coil + "<tmpVar/>") + assignment("8", "<tmpVar id=\"8\"/>", coil),
       "network 1: the assignment continuing from tmpVar \"8\" follows no assignment that outputs it"},
      {assignment("", "<and id=\"2\">" + contact + "</and>", coil), "network 1: LD2 AND or OR node with fewer"},
      {assignment("", "<and id=\"2\">" + contact + "<tmpVar id=\"7\"/></and>", coil),
       "network 1: LD2 branch point inside an input tree"},
      {assignment("", coil, coil), "network 1: LD2 object that cannot stand in an input tree"},
      {assignment("", contact + contact, coil), "network 1: LD2 assignment with more than one input root"},
      {assignment("", contact, contact), "network 1: LD2 object that cannot be an output"},
  };
  for (const Case& c : cases) {
    TempFile file(kTemp, LD2Program(c.network));
    const PlccRun run = Build(Quoted(file.path));
    EXPECT_EQ(run.code, 1) << c.reason << "\n" << run.out;
    EXPECT_NE(run.out.find(std::string("error: L1171: Main => the LD2 body cannot be read: ") + c.reason),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("internal error while compiling"), std::string::npos) << run.out;
  }
}

// Graphical bodies whose reading meets one of the internal errors that such
// input may reach fail the build with the numbered message of the fault.
TEST(PlccInputFault, GraphicalFaultsBehindInternalErrorsAreNamed) {
  const std::string task =
      "RESOURCE PLC ON CPU\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n";
  struct Case {
    const char* what;
    std::string module;
    const char* message;
  };
  const Case cases[] = {
      // The output of contact 2 names wire 14, whose ends name contact 5.
      {"LD wire of another pin",
       "PROGRAM Main WITH Cyclic;\nPROGRAM Main { CODE:LD }\nVAR\n  A : BOOL;\n  B : BOOL;\n  Q : BOOL;\nEND_VAR\n"
       "$N:1^ 100,100\n$PR:1^ 0,0 @PP 1,10 @P P1 C:10 $E\n$I:20^ 10,10 @P C:11 C:10 * C:12 $E\n"
       "$CN:2^ 20,10,0 @N A @P I C:11 O C:14 $E\n$CN:5^ 20,30,0 @N B @P I C:12 O C:14 $E\n"
       "$I:21^ 40,10 @P C:15 C:13 * C:14 $E\n$CL:3^ 60,10,0 @N Q @P I C:15 O C:16 $E\n"
       "$PR:4^ 90,1 @PP 1,10 @P P1 C:16 $E\n$C:10^ 0,10,10,10 @P PR:1.P1 I:20 $E\n"
       "$C:11^ 10,10,20,10 @P I:20 CN:2.I $E\n$C:12^ 10,10,20,30 @P I:20 CN:5.I $E\n"
       "$C:13^ 20,10,40,10 @P CN:2.O I:21 $E\n$C:14^ 20,30,40,10 @P CN:5.O I:21 $E\n"
       "$C:15^ 40,10,60,10 @P I:21 CL:3.I $E\n$C:16^ 60,10,90,10 @P CL:3.O PR:4.P1 $E\n$E\nEND_PROGRAM\n" + task,
       "error: F1026: an object is not wired as required [Main 1$CN:2]"},
      // Wire 12 names the input pin of the cross I:20X, which does not exist.
      {"FBD cross side without its wire",
       "PROGRAM Main WITH Cyclic;\nPROGRAM Main { CODE:FBD }\nVAR\n  A : BOOL;\n  B : BOOL;\n  Q : BOOL;\nEND_VAR\n"
       "$N:1^ 100,100\n$PR:1^ 0,0 @PP 1,10 @P P1 C:10 $E\n$I:20^ 10,10 @P C:11 C:10 * C:12 $E\n"
       "$CN:2^ 20,10,0 @N A @P I C:11 O C:13 $E\n$CN:5^ 20,30,0 @N B @P I C:12 O C:14 $E\n"
       "$I:21^ 40,10 @P C:15 C:13 * C:14 $E\n$CL:3^ 60,10,0 @N Q @P I C:15 O C:16 $E\n"
       "$PR:4^ 90,1 @PP 1,10 @P P1 C:16 $E\n$C:10^ 0,10,10,10 @P PR:1.P1 I:20 $E\n"
       "$C:11^ 10,10,20,10 @P I:20 CN:2.I $E\n$C:12^ 10,10,20,30 @P I:20X CN:5.I $E\n"
       "$C:13^ 20,10,40,10 @P CN:2.O I:21 $E\n$C:14^ 20,30,40,10 @P CN:5.O I:21 $E\n"
       "$C:15^ 40,10,60,10 @P I:21 CL:3.I $E\n$C:16^ 60,10,90,10 @P CL:3.O PR:4.P1 $E\n$E\nEND_PROGRAM\n" + task,
       "error: F1025: the network, or one of its wires, is not valid [Main 1]"},
      // The output pin of step S0 is named XOUT1.
      {"SFC pin of no direction",
       "PROGRAM Main WITH Cyclic;\nPROGRAM Main { CODE:SFC }\nVAR\n  GO : BOOL;\n  STOP : BOOL;\nEND_VAR\n"
       "$N:N1^ 0,0 $ACT:S0^ 0,0,1 @P IN1 * XOUT1 C:C0 $E $TR:T1^ 0,0,0 @PCD IN1 GO C:C0 0 @P OUT1 C:C1 0 $E "
       "$ACT:S1^ 0,0,0 @P IN1 C:C1 OUT1 C:C2 $E $TR:T2^ 0,0,0 @PCD IN1 STOP C:C2 0 @P OUT1 C:C3 0 $E "
       "$J:J1^ 0,0 @N S0 @P C:C3 $E $E\nEND_PROGRAM\n" + task,
       "error: S1539: an SFC step or transition has an unconnected pin [Main N1$ACT:S0]"},
  };
  for (const Case& c : cases) {
    TempFile file(kTemp, c.module);
    const PlccRun run = Build(Quoted(file.path));
    EXPECT_EQ(run.code, 1) << c.what << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.what << "\n" << run.out;
  }
}

// A message quotes at most the start of one line of the input, however long
// the line or deep the document.
TEST(PlccInputFault, MessagesQuoteAtMostOneShortLine) {
  std::string nested;
  for (int i = 0; i < 20000; ++i) nested += "<a>";
  TempFile deep(kTemp, nested + "\n", ".xml");
  const PlccRun run = Plcc("check " + Quoted(deep.path));
  EXPECT_EQ(run.code, 1) << run.out.substr(0, 400);
  EXPECT_NE(run.out.find(": error: C"), std::string::npos) << run.out.substr(0, 400);
  EXPECT_LT(run.out.size(), 1000u) << run.out.substr(0, 400);
}

}  // namespace
