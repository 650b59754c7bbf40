// plcc build of FBD and classic LD units: their IL, their messages and the
// FBD list file.

#include <gtest/gtest.h>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_fbd_...
const char* const kTemp = "fbd";

std::string FixturePath() { return DataPath("modules/fbd-ld.st"); }

// The text starts after the {SRC:...} mark because two units share it: the tests put {SRC:FbdDemo}
// or {SRC:FbdXml} in front, so both must give the same IL down to the {R:...} marks.
const char* const kFbdIL =
    "\n\n\n\n(*** Network 1 ***)\n\nLD\tA\t{R:\"1$O:3\"}\nAND\tC\t{R:\"1$O:3\"}\nST\tB\t{R:\"1$O:3\"}\n\n";
// Only one unit gives this IL, so its {SRC:LdDemo} mark is part of the constant and the tests
// compare it without a prefix.
const char* const kLdIL =
    "{SRC:LdDemo}\n\n\n\n(*** Network 1 ***)\n\nLD\tA\t{R:\"1$CN:2\"}\nAND\tB\t{R:\"1$CN:5\"}\n\n"
    "ST\tQ\t{R:\"1$CL:3\"}\n\n";

TEST(PlccBuildFBD, FbdAndLdUnitsBuildWithTheirIL) {
  const PlccRun run = Build("--il '" + FixturePath() + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Section(run.out, "---- PROGRAM FbdDemo ----"), std::string("{SRC:FbdDemo}") + kFbdIL) << run.out;
  EXPECT_EQ(Section(run.out, "---- PROGRAM FbdXml ----"), std::string("{SRC:FbdXml}") + kFbdIL) << run.out;
  EXPECT_EQ(Section(run.out, "---- PROGRAM LdDemo ----"), kLdIL) << run.out;
}

// The fixture's header and resource around one program.
std::string Module(const std::string& language, const std::string& body) {
  // END_PROGRAM is appended directly to the body, so a body has to end with its own line break.
  return "PROGRAM Bad WITH Cyclic;\nPROGRAM Bad { CODE:" + language + " }\nVAR\n  A : BOOL;\n  Q : BOOL;\n  X : BOOL;\n"
         "END_VAR\n" + body + "END_PROGRAM\nRESOURCE Board ON Cpu\n  TASK Cyclic (INTERVAL := T#20ms, PRIORITY := 3);\n"
         "END_RESOURCE\n";
}

TEST(PlccBuildFBD, TranslationMessagesArePrintedAndExitOne) {
  {
    TempFile file(kTemp, Module("FBD", "$N:1^ 0,0\n$V:7^ 10,20,X @N a @P * $E\n$E\n"));
    const PlccRun run = Build("'" + file.path + "'");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("error: F1041: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the body cannot be read at line 3, token X"), std::string::npos) << run.out;
  }
  {
    TempFile file(kTemp, Module("LD", ReadAll(DataPath("fbd/err-var-left.txt"))));
    const PlccRun run = Build("'" + file.path + "'");
    EXPECT_EQ(run.code, 1) << run.out;
    // Code and description are searched for separately, which leaves the position and the
    // parameter around them open.
    EXPECT_NE(run.out.find("error: F1026: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("an object is not wired as required"), std::string::npos) << run.out;
  }
}

TEST(PlccBuildFBD, FbdListFileHoldsFbdAndLdUnits) {
  const ListDir lists("fbd");
  // With an empty path the list would be looked for at /FBD.lst, so the test stops here.
  ASSERT_FALSE(lists.path.empty());
  const std::string dir = lists.path;
  const PlccRun run = Build("'" + FixturePath() + "' --lists '" + dir + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  const std::string listed = ReadAll(dir + "/FBD.lst");
  EXPECT_NE(listed.find("PROGRAM FbdDemo"), std::string::npos) << listed;
  // A search, not a comparison: the list may hold other text around the IL of each unit.
  EXPECT_NE(listed.find(std::string("{SRC:FbdDemo}") + kFbdIL), std::string::npos) << listed;
  EXPECT_NE(listed.find("PROGRAM LdDemo"), std::string::npos) << listed;
  EXPECT_NE(listed.find(kLdIL), std::string::npos) << listed;
}

}  // namespace
