// plcc build of a module with an LD2 ladder program: the program's IL, the
// LD list file and the option that evaluates edge contacts per network.

#include <gtest/gtest.h>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

std::string ModulePath() { return DataPath("modules/ld2.st"); }

// A contact's pulse is computed before its memory is updated: when MANUAL goes from 0 to 1,
// $$MEMPC$MANUAL is still 0, so $$PC$MANUAL becomes 1; the next cycle finds the memory at 1 and
// gives 0. The coil memory $$MEMQ$2$ is stored at the end of the body, behind the label Done, so
// the jump of network 2 does not skip it. The {R:...} marks hold the network number first, and -1
// on lines that belong to the whole body.
const char* const kLadderIL =
    "\t{SRC:Ladder}\n"
    " \n"
    " \t(* P/N contacts management *)\n"
    "\tLD\t\tMANUAL {R:-1}\n"
    "\tANDN\t$$MEMPC$MANUAL {R:-1}\n"
    "\tST\t\t$$PC$MANUAL {R:-1}\n"
    "\tLD\t\tMANUAL {R:-1}\n"
    "\tST\t\t$$MEMPC$MANUAL {R:-1}\n"
    "\n"
    " \n"
    "\t(* Network 1 *)\n"
    "\tLD\t\tSTART {R:1$4}\n"
    "\tOR\t\tRUN {R:1$5}\n"
    "\tANDN\t\tSTOP {R:1$6}\n"
    "\tST\t\t$$VAR$0 {R:1$8}\n"
    "\tST\t\tRUN {R:1$7}\n"
    "\tLD\t\t$$VAR$0 {R:1$8}\n"
    "\tST\t\tLAMP {R:1$9}\n"
    "\n"
    " \n"
    "\t(* Network 2 *)\n"
    "\tLD\t\t$$PC$MANUAL {R:2$2}\n"
    "\tST\t\t$$Q$2$ {R:2$3}\n"
    "\tANDN\t\t$$MEMQ$2$ {R:2$3}\n"
    "\tST\t\tPULSE {R:2$3}\n"
    "\tLD\t\t$$Q$2$ {R:2$3}\n"
    "\tJMPC\tDONE {R:2$4}\n"
    "\n"
    " \n"
    "\t(* Network 4 *)\n"
    "Done:\n"
    "\tLD\t\tSTOP {R:4$1}\n"
    "\tR\t\tARMED {R:4$2}\n"
    "\n"
    "\t(* P/N coils management *)\n"
    "\tLD\t\t$$Q$2$ {R:-1}\n"
    "\tST\t$$MEMQ$2$ {R:-1}\n"
    "\n";

// Networks 3 to 5 feed each other. With A = 3 and B = 6, $EXPR3$3 is 6 and Y is 12, so BIG is
// TRUE, JMPCN does not jump and MOVE copies Y to B. With B = 4, Y is 10, which is not greater than
// 10, so the jump to $$LAB$1 skips the MOVE. DONE takes the value of BIG in both cases, since the
// label stands before its load.
const char* const kBoxesIL =
    "\t{SRC:Boxes}\n"
    " \n"
    "  \n"
    "\t(* Network 1 *)\n"
    "\tLD\t\tGO {R:1$3}\n"
    "\tST\t\tCNT.UP {R:1$2}\n"
    "\tCAL\t\tCNT {R:1$2}\n"
    "\tMOVE\t\tCNT.COUNT,A {R:1$2}\n"
    "\tLD\t\tCNT.BUSY {R:1$2}\n"
    "\tST\t\tDONE {R:1$5}\n"
    "\n"
    " \n"
    "\t(* Network 2 *)\n"
    "\tLDP0\t\tA {R:2$3}\n"
    "\tTWICE\t {R:2$2}\n"
    "\tST\t\tB {R:2$4}\n"
    "\tLD\t\tTRUE {R:2$2}\n"
    "\tST\t\tDONE {R:2$5}\n"
    "\n"
    " \n"
    "\t(* Network 3 *)\n"
    "\n"
    "\t(* $EXPR3$3 := a * 2 *)\n"
    "\tLD\t\ta\t{R:3$3}\n"
    "\tMUL\t\t2\t{R:3$3}\n"
    "\tST\t\t$EXPR3$3\t{R:3$3}\n"
    "\n"
    "\tLD\t\t$EXPR3$3 {R:3$3}\n"
    "\tADD\t\tB {R:3$4}\n"
    "\tST\t\tY {R:3$5}\n"
    "\tLD\t\tTRUE {R:3$2}\n"
    "\n"
    " \n"
    "\t(* Network 4 *)\n"
    "\tLD\t\tY {R:4$3}\n"
    "\tGT\t\t10 {R:4$4}\n"
    "\tST\t\tBIG {R:4$5}\n"
    "\tLD\t\tTRUE {R:4$2}\n"
    "\n"
    " \n"
    "\t(* Network 5 *)\n"
    "\tLD\t\tBIG {R:5$3}\n"
    "\tJMPCN\t$$LAB$1 {R:5$2}\n"
    "\tMOVE\t\tY,B {R:5$2}\n"
    "$$LAB$1:\n"
    "\tLD\t\tBIG {R:5$2}\n"
    "\tST\t\tDONE {R:5$6}\n"
    "\n";

// A program calling an IL function block and an IL function, with ADD (fed by an expression box), GT and MOVE boxes.
TEST(PlccBuildLD2, BoxProgramBuildsIntoIL) {
  const PlccRun run = Build("'" + ModulePath() + "' --il --no-stdlib");
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Boxes"), kBoxesIL) << run.out;
}

TEST(PlccBuildLD2, LadderProgramBuildsIntoIL) {
  const PlccRun run = Build("'" + ModulePath() + "' --il --no-stdlib");
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Ladder"), kLadderIL) << run.out;
}

TEST(PlccBuildLD2, LDListHoldsTheLadderWithItsGeneratedNames) {
  const ListDir lists("ld2");
  ASSERT_FALSE(lists.path.empty());
  const std::string dir = lists.path;
  const PlccRun run = Build("'" + ModulePath() + "' --no-stdlib --lists '" + dir + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  std::stringstream text;
  // A list that cannot be opened leaves the text empty, so the searches below fail.
  text << std::ifstream(dir + "/LD.lst").rdbuf();
  EXPECT_NE(text.str().find("PROGRAM Ladder"), std::string::npos) << text.str();
  // These names do not come from the program's own variables: they hold the branch result of
  // network 1 and the pulses and memories of the edges in network 2.
  for (const char* name : {"$$VAR$0", "$$PC$MANUAL", "$$MEMPC$MANUAL", "$$Q$2$", "$$MEMQ$2$"})
    EXPECT_NE(text.str().find(name), std::string::npos) << name;
}

// The expected IL is derived from kLadderIL, so a change to the ladder's IL is made in one place.
// The coil block at the end of the body stays as it is, with its {R:-1} marks.
TEST(PlccBuildLD2, EdgesPerNetworkMoveOnlyTheEdgeContactBlock) {
  const PlccRun run = Build("'" + ModulePath() + "' --il --no-stdlib --ld2-edges-per-network");
  ASSERT_EQ(run.code, 0) << run.out;
  std::string expected = kLadderIL;
  // The body-wide block goes; network 2 gets its own, with its own memory.
  const std::string bodyBlock =
      "\t(* P/N contacts management *)\n"
      "\tLD\t\tMANUAL {R:-1}\n"
      "\tANDN\t$$MEMPC$MANUAL {R:-1}\n"
      "\tST\t\t$$PC$MANUAL {R:-1}\n"
      "\tLD\t\tMANUAL {R:-1}\n"
      "\tST\t\t$$MEMPC$MANUAL {R:-1}\n"
      "\n";
  // The blank in front of the block stays and joins the next line, which gives the line of two
  // blanks that kBoxesIL also has where no edge block is written. If the block is no longer found
  // in kLadderIL, replace throws and the test fails.
  expected.replace(expected.find(bodyBlock), bodyBlock.size(), "");
  const std::string network2 = "\t(* Network 2 *)\n";
  // Only the memory gets the network in its name, $$MEMPC$NET2MANUAL; the pulse keeps the name
  // $$PC$MANUAL, so the load that follows in network 2 is unchanged. The block has to come before
  // that load, and its marks name the contact, 2$2, in place of -1.
  expected.insert(expected.find(network2) + network2.size(),
                  "\t(* P/N contacts management *)\n"
                  "\tLD\t\tMANUAL {R:2$2}\n"
                  "\tANDN\t$$MEMPC$NET2MANUAL {R:2$2}\n"
                  "\tST\t\t$$PC$MANUAL {R:2$2}\n"
                  "\tLD\t\tMANUAL {R:2$2}\n"
                  "\tST\t\t$$MEMPC$NET2MANUAL {R:2$2}\n"
                  "\n");
  EXPECT_EQ(UnitIL(run.out, "PROGRAM Ladder"), expected) << run.out;
}

TEST(PlccBuildLD2, ABodyThatIsNoXMLFailsTheBuild) {
  // The process number keeps test runs going on at the same time from sharing the file.
  const std::string path = ::testing::TempDir() + "plcc_ld2_" + std::to_string(::getpid()) + ".st";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before plcc reads it. The body is a plain IL line under CODE:LD2.
  std::ofstream(path, std::ios::binary) << "PROGRAM Bad WITH T;\nPROGRAM Bad { CODE:LD2 }\nVAR\n  a : BOOL;\nEND_VAR\n"
                                           "  LD a\nEND_PROGRAM\nRESOURCE R ON C\n  TASK T (INTERVAL := T#10ms, "
                                           "PRIORITY := 1);\nEND_RESOURCE\n";
  const PlccRun run = Build("'" + path + "' --no-stdlib");
  // Removed before the checks, so a failed one leaves no file behind.
  std::remove(path.c_str());
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("error: L1171: Bad => the LD2 body cannot be read: not XML [Bad]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("build failed"), std::string::npos) << run.out;
}

}  // namespace
