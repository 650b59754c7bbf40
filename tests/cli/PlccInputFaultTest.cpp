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

// A FOR start value that calls a function with missing or wrong arguments is
// reported at the FOR's line of the body, like the same call anywhere else.
TEST(PlccInputFault, ForStartCallsAreReportedAtTheirLine) {
  struct Case {
    const char* start;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"Scale(2)", 0, "MAIN(2) - warning S1316:  Scale => missing arguments take their default values\n"},
      {"Scale()", 0, "MAIN(2) - warning S1316:  Scale => "},
      {"-Scale(2) + 1", 0, "MAIN(2) - warning S1316:  Scale => "},
      {"Scale(1, 2, 3)", 1, "MAIN(2) - error S1315:  Scale => more arguments than the called unit has parameters\n"},
      {"Scale(foo := 1)", 1, "MAIN(2) - error S1307:  foo => not a parameter of the called unit\n"},
  };
  for (const Case& c : cases) {
    TempFile file(kTemp, ForProgram(c.start));
    const PlccRun run = Build(Quoted(file.path));
    EXPECT_EQ(run.code, c.code) << c.start << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.start << "\n" << run.out;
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
  EXPECT_NE(check.out.find("error C16398:  M => the unit has no language"), std::string::npos) << check.out;

  const PlccRun build = Build(Quoted(DataPath("xml-project/main_all.xml")));
  EXPECT_EQ(build.code, 0) << build.out;
  EXPECT_NE(build.out.find("warning C16398:  LOWIL => the unit has no language"), std::string::npos) << build.out;
  EXPECT_NE(build.out.find("build succeeded\n"), std::string::npos) << build.out;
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
    EXPECT_NE(run.out.find(std::string("error L1171:  Main => the LD2 body cannot be read: ") + c.reason),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("internal error while compiling"), std::string::npos) << run.out;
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
  EXPECT_NE(run.out.find(" - error C"), std::string::npos) << run.out.substr(0, 400);
  EXPECT_LT(run.out.size(), 1000u) << run.out.substr(0, 400);
}

}  // namespace
