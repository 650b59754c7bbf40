// plcc build: the bundled example end to end, failing builds and usage.

#include <gtest/gtest.h>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_build_...
const char* const kTemp = "build";

// The whole output is compared, so an additional message would fail the test as well. Scale and
// Counter come before the programs that call them. The allocation order holds the types that need
// storage, which is why the function Scale is missing there and the structure Axis appears. Axis
// is not a compiled unit: the count of 6 matches the entries of the build order alone.
TEST(PlccBuild, BundledExampleBuildsInOrder) {
  const PlccRun run = Build("'" + DemoPath() + "' --order");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out,
            "build order:\n"
            "  FUNCTION Scale\n"
            "  FUNCTION BLOCK Counter\n"
            "  PROGRAM Gate\n"
            "  PROGRAM Main\n"
            "  PROGRAM Monitor\n"
            "  PROGRAM Sorter\n"
            "allocation order:\n"
            "  STRUCT Axis\n"
            "  FUNCTION BLOCK Counter\n"
            "build succeeded: 6 units, 0 warnings\n");
}

// The two units show two paths. Main is an IL unit and its body comes out as written, behind the
// source mark. Sorter is ST and its IL is generated: Scale(pulses, 2) loads the first argument and
// leaves 2 as the operand, both values of the CASE list jump to $label4, and the FOR loop tests i
// > band before its body, so a band below 1 would run it zero times. Labels are numbered through
// the unit, so a new statement in the example shifts the later ones.
TEST(PlccBuild, GeneratedILOfAUnitByteForByte) {
  const PlccRun run = Build("'" + DemoPath() + "' --il");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Section(run.out, "---- PROGRAM Main ----"),
            "{SRC:Main}\n"
            "\n"
            "  LD gStart\n"
            "  ST counter1.pulse\n"
            "  CAL counter1\n"
            "  LD counter1.count\n"
            "  ST gCount\n"
            "  Scale 10\n"
            "  ST gScaled\n")
      << run.out;
  // The ST program's IL: block call with an output, function call, IF,
  // CASE with a value list and ELSE, FOR.
  EXPECT_EQ(Section(run.out, "---- PROGRAM Sorter ----"),
            "{SRC:Sorter}\n"
            "(*$WAITSWITCH$*)\n"
            "\n"
            "\t(* counter2 *)\n"
            "\tMOVE\t\tgStart,counter2.pulse\t{LNXT:2|-1|-1}\n"
            "\tCAL\t\tcounter2\t{LNXT:2|3|-1}\n"
            "\tMOVE\t\tcounter2.count,pulses\t{LNXT:2|-1|-1}\n"
            "\n"
            "\t(* scaled := Scale(pulses, 2) *)\n"
            "\tLDP0\t\tpulses\t{LNXT:3|4|-1}\n"
            "\tScale\t\t2\t{LNXT:3|4|-1}\n"
            "\tST\t\tscaled\t{LNXT:3|4|-1}\n"
            "\n"
            "\n"
            "\t(* IF scaled > 100 *)\n"
            "\tLD\t\tscaled\t{LNXT:4|-1|-1}\n"
            "\tGT\t\t100\t{LNXT:4|-1|-1}\n"
            "\tJMPCN\t$label0\t{LNXT:4|5|6}\n"
            "\n"
            "\t(* THEN *)\n"
            "\n"
            "\t\t(* band := 3 *)\n"
            "\t\tMOVE\t\t3,band\t{LNXT:5|12|-1}\n"
            "\t\tJMP\t\t$label2\t{LNXT:4|5|6}\n"
            "$label0:\n"
            "\n"
            "\t(* ELSIF scaled > 10 *)\n"
            "\tLD\t\tscaled\t{LNXT:6|-1|-1}\n"
            "\tGT\t\t10\t{LNXT:6|-1|-1}\n"
            "\tJMPCN\t$label1\t{LNXT:6|7|9}\n"
            "\n"
            "\t(* THEN *)\n"
            "\n"
            "\t\t(* band := 2 *)\n"
            "\t\tMOVE\t\t2,band\t{LNXT:7|12|-1}\n"
            "\t\tJMP\t\t$label2\t{LNXT:6|7|9}\n"
            "$label1:\n"
            "\n"
            "\t(* ELSE *)\n"
            "\n"
            "\t\t(* band := 1 *)\n"
            "\t\tMOVE\t\t1,band\t{LNXT:9|12|-1}\n"
            "\n"
            "$label2:\n"
            "\t(* END_IF *)\n"
            "\n"
            "\n"
            "\t(* CASE band OF *)\n"
            "\n"
            "\t(* 1: *)\n"
            "\tLD\t\tband\t{LNXT:12|-1|-1}\n"
            "\tEQ\t\t1\t{LNXT:12|-1|-1}\n"
            "\tJMPC\t\t$label4\t{LNXT:12|12|13}\n"
            "\n"
            "\t(* 2: *)\n"
            "\tLD\t\tband\t{LNXT:12|-1|-1}\n"
            "\tEQ\t\t2\t{LNXT:12|-1|-1}\n"
            "\tJMPC\t\t$label4\t{LNXT:12|12|13}\n"
            "\n"
            "\t(* ELSE *)\n"
            "\tJMP\t\t$label5\t{LNXT:12|12|13}\n"
            "\n"
            "\t(* Istruzioni di ciascun CASE: *)\n"
            "\n"
            "$label4:\n"
            "\t\t(* gAxis.speed := 50 *)\n"
            "\t\tMOVE\t\t50,gAxis.speed\t{LNXT:12|15|-1}\n"
            "\t\tJMP\t\t$label3\t{LNXT:12|15|-1}\n"
            "\n"
            "$label5:\n"
            "\t\t(* gAxis.speed := 100 *)\n"
            "\t\tMOVE\t\t100,gAxis.speed\t{LNXT:13|15|-1}\n"
            "\n"
            "$label3:\n"
            "\n"
            "\t(* END_CASE *)\n"
            "\n"
            "\t(* total := 0 *)\n"
            "\tMOVE\t\t0,total\t{LNXT:15|16|-1}\n"
            "\n"
            "\t(* i := 1 band *)\n"
            "\tLD\t\t1\t{LNXT:-2147483648|-1|-1}\n"
            "\tST\t\ti\t{LNXT:-2147483648|-1|-1}\n"
            "\n"
            "$label6:\n"
            "\tLD\t\ti\t{LNXT:16|-1|-1}\n"
            "\tGT\t\tband\t{LNXT:16|-1|-1}\n"
            "\tJMPC\t\t$label7\t{LNXT:16|17|2}\n"
            "\n"
            "\t\t(* DO *)\n"
            "\n"
            "\t\t(* total := total + i *)\n"
            "\t\tLD\t\ttotal\t{LNXT:17|16|-1}\n"
            "\t\tADD\t\ti\t{LNXT:17|16|-1}\n"
            "\t\tST\t\ttotal\t{LNXT:17|16|-1}\n"
            "\n"
            "\t(* FOR counter increment *)\n"
            "\tLD\t\ti\t{LNXT:18|-1|-1}\n"
            "\tADD\t\t1\t{LNXT:18|-1|-1}\n"
            "\tST\t\ti\t{LNXT:18|-1|-1}\n"
            "\tJMP\t\t$label6\t{LNXT:18|17|2}\n"
            "\n"
            "$label7:\n"
            "\n"
            "\t(* END_FOR *)\n"
            "\n")
      << run.out;
  // Every compiled unit is shown, in build order.
  const std::size_t scale = run.out.find("---- FUNCTION Scale ----");
  const std::size_t counter = run.out.find("---- FUNCTION BLOCK Counter ----");
  const std::size_t monitor = run.out.find("---- PROGRAM Monitor ----");
  // Monitor has to be checked here because a missing header gives npos, the largest size_t, and
  // counter < npos would then hold. Counter needs no check of its own: if it were missing, the
  // comparison with monitor would fail.
  ASSERT_NE(scale, std::string::npos) << run.out;
  ASSERT_NE(monitor, std::string::npos) << run.out;
  EXPECT_LT(scale, counter);
  EXPECT_LT(counter, monitor);
  EXPECT_EQ(run.out.find("build order:"), std::string::npos) << "orders only with --order";
}

// A holds an instance of B and B one of A, so neither can be laid out or built first. The error is
// counted for both blocks, while Main, which merely uses A, is not among the units with errors. A
// failed build prints no order even when --order asks for it.
TEST(PlccBuild, BuildErrorsArePrintedAndExitOne) {
  TempFile file(kTemp,
      "FUNCTION_BLOCK A { CODE:IL }\nVAR b : B; END_VAR\nCAL b\nEND_FUNCTION_BLOCK\n"
      "FUNCTION_BLOCK B { CODE:IL }\nVAR a : A; END_VAR\nCAL a\nEND_FUNCTION_BLOCK\n"
      "PROGRAM Main { CODE:IL }\nVAR a : A; END_VAR\nCAL a\nEND_PROGRAM\n"
      "PROGRAM Main WITH Fast;\n");
  const PlccRun run = Build("'" + file.path + "' --order");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("error: X4097: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Recursive POU"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("build order:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("build failed: 2 errors, 0 warnings; units with errors: A, B\n"), std::string::npos)
      << run.out;
}

// The program is there but its body is empty, which is an error of the chart and not of the read.
// The line PROGRAM Main WITH Fast is enough to have Main compiled, although no resource in the
// file declares the task Fast.
TEST(PlccBuild, ChartWithoutNetworkIsNamed) {
  TempFile file(kTemp, "PROGRAM Main { CODE:SFC }\nEND_PROGRAM\nPROGRAM Main WITH Fast;\n");
  const PlccRun run = Build("'" + file.path + "'");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("error: S1537: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Main => the SFC chart has no network"), std::string::npos) << run.out;
}

// The same file is built twice, with the option and without it, so the option alone decides
// whether WAITING is understood.
TEST(PlccBuild, WaitingNeedsTheSTExtensions) {
  const std::string path = DataPath("modules/waiting.st");
  const PlccRun with = Build("'" + path + "' --st-extensions --il");
  EXPECT_EQ(with.code, 0) << with.out;
  const std::string stepper = Section(with.out, "---- FUNCTION BLOCK Stepper ----");
  // The generated block keeps its position in a phase field. Phase 1 leads back to the first
  // waiting place, so a later call goes on there instead of starting at the top.
  EXPECT_NE(stepper.find("\tLD\t\t$$POUCB$$.phase\n\tEQ\t\t1\n\tJMPC\t\t$labelWaitIni1\n"), std::string::npos)
      << with.out;
  EXPECT_NE(with.out.find("build succeeded: 2 units, 0 warnings\n"), std::string::npos) << with.out;

  const PlccRun without = Build("'" + path + "'");
  EXPECT_EQ(without.code, 1) << without.out;
  // Without the extensions WAITING has no special meaning and gets S1312, the same number that a
  // stray comma gets in the next test.
  EXPECT_NE(without.out.find("error: S1312: "), std::string::npos) << without.out;
  EXPECT_NE(without.out.find("WAITING => "), std::string::npos) << without.out;
}

// Pins the full form of a message: path, line, column, severity, number, the offending token, the
// text and the unit in brackets. Editors and scripts that jump to a position depend on the first
// three.
TEST(PlccBuild, STMessagesNameUnitLineAndToken) {
  TempFile file(kTemp,
      "PROGRAM Main { CODE:ST }\nVAR x : INT; END_VAR\nx := 1;\n,\nEND_PROGRAM\n"
      "RESOURCE R ON C\n  TASK T (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\nPROGRAM Main WITH T;\n");
  const PlccRun run = Build("'" + file.path + "'");
  EXPECT_EQ(run.code, 1) << run.out;
  // The body's line 3 is line 4 of the file; the comma stands in column 1.
  EXPECT_NE(run.out.find(file.path + ":4:1: error: S1312: , => unexpected text [Main]\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("build failed: 1 error, 0 warnings; units with errors: Main\n"), std::string::npos)
      << run.out;
}

// The call acc1(n := 1) leaves out the in-out total. By default this builds; with --inout-by-ref
// it is an error, as there is no variable that total could refer to.
TEST(PlccBuild, InOutsByReferenceMustBeGiven) {
  TempFile file(kTemp,
      "FUNCTION_BLOCK Acc { CODE:IL }\nVAR_INPUT n : INT; END_VAR\nVAR_IN_OUT total : INT; END_VAR\n"
      "  LD total\n  ADD n\n  ST total\nEND_FUNCTION_BLOCK\n"
      "PROGRAM Main { CODE:ST }\nVAR acc1 : Acc; END_VAR\nacc1(n := 1);\nEND_PROGRAM\n"
      "RESOURCE R ON C\n  TASK T (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\nPROGRAM Main WITH T;\n");
  const PlccRun byValue = Build("'" + file.path + "'");
  EXPECT_EQ(byValue.code, 0) << byValue.out;
  const PlccRun byRef = Build("'" + file.path + "' --inout-by-ref");
  EXPECT_EQ(byRef.code, 1) << byRef.out;
  EXPECT_NE(byRef.out.find("error: S1323: total => in-out parameter missing in the call [Main]"), std::string::npos)
      << byRef.out;
}

// A file that cannot be read exits with 1 like a failed build; the code 2 is kept for a wrong
// command line.
TEST(PlccBuild, UnreadableFileExitsOne) {
  const PlccRun run = Build("'/nonexistent/dir/none.st'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("C0004"), std::string::npos) << run.out;
}

// The streams are not checked on opening: a list file that was not written reads as an empty text,
// in which the searches below find nothing, and so the test fails. The directory is checked first
// because an empty path would turn the names into files of the root directory.
TEST(PlccBuild, ListFilesGoIntoTheDirectory) {
  const ListDir lists("build");
  ASSERT_FALSE(lists.path.empty());
  const std::string dir = lists.path;
  const PlccRun run = Build("'" + DemoPath() + "' --lists '" + dir + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  std::ifstream deps(dir + "/Deps.lst");
  std::stringstream text;
  text << deps.rdbuf();
  EXPECT_NE(text.str().find("***** COMPUTATION ORDER *****"), std::string::npos);
  // The ST unit writes its MACRO block without expansions, and its IL into the ST list.
  std::ifstream macros(dir + "/MACRO.lst");
  std::stringstream macroText;
  macroText << macros.rdbuf();
  // A result of 0 means that the text begins with this block. Scale, Counter and Main are built
  // before Sorter, so the position also shows that they put nothing into the list.
  EXPECT_EQ(macroText.str().find("\nPROGRAM\tSorter\n\n\ncounter2(pulse := gStart, count => pulses);"), 0u)
      << macroText.str();
  std::ifstream stList(dir + "/ST.lst");
  std::stringstream stText;
  stText << stList.rdbuf();
  EXPECT_EQ(stText.str().find("PROGRAM Sorter\n"), 0u) << stText.str();
  EXPECT_NE(stText.str().find("CAL\t\tcounter2\t{LNXT:"), std::string::npos) << stText.str();
}

// A library of blocks: no task, nothing reachable.
const char* const kBlockLibrary =
    "FUNCTION_BLOCK Good { CODE:IL }\nVAR_INPUT\n  x : INT;\nEND_VAR\n  LD x\n  ST x\nEND_FUNCTION_BLOCK\n"
    "FUNCTION Twice : INT { CODE:IL }\nVAR_INPUT\n  v : INT;\nEND_VAR\n  LD v\n  ADD v\n  ST Twice\nEND_FUNCTION\n";

// Without a task the build has nothing to compile, which is no failure: the exit code stays 0 and
// a note explains the count of zero and names --all as the way out. Since the whole output is
// compared, the test also shows that --il prints no section when no unit was compiled.
TEST(PlccBuild, NothingReachableIsSaidAndSucceeds) {
  TempFile file(kTemp, kBlockLibrary);
  const PlccRun run = Build("'" + file.path + "' --il");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, file.path +
                         ": note: no program is run by a task and none is forced into the allocation, "
                         "so no unit is reachable (--all compiles every unit)\n"
                         "build succeeded: 0 units, 0 warnings\n");
}

// The library text is the same that gives zero units without --all. Here both the block and the
// function are compiled, though no program calls them.
TEST(PlccBuild, AllCompilesEveryUnitAndShowsItsIL) {
  TempFile file(kTemp, kBlockLibrary);
  const PlccRun run = Build("'" + file.path + "' --all --il");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("build succeeded: 2 units, 0 warnings\n"), std::string::npos) << run.out;
  EXPECT_EQ(Section(run.out, "---- FUNCTION BLOCK Good ----"), "{SRC:Good}\n\n  LD x\n  ST x\n") << run.out;
  EXPECT_NE(run.out.find("---- FUNCTION Twice ----"), std::string::npos) << run.out;
  // Reached units are counted once.
  const PlccRun demo = Build("'" + DemoPath() + "' --all");
  EXPECT_EQ(demo.code, 0) << demo.out;
  EXPECT_EQ(demo.out, "build succeeded: 6 units, 0 warnings\n");
}

TEST(PlccBuild, AllFailsOnABlockWithASyntaxError) {
  std::string text = kBlockLibrary;
  text.replace(text.find("  ST x\n"), 7, "  ST x y\n");
  TempFile file(kTemp, text);
  const PlccRun run = Build("'" + file.path + "' --all");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find(file.path + ":6:8: error: C4359: y => invalid operand element [Good]\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("build failed: 1 error, 0 warnings; units with errors: Good\n"), std::string::npos)
      << run.out;
  // Without --all the block is not compiled and the build succeeds.
  EXPECT_EQ(Build("'" + file.path + "'").code, 0);
}

// IL takes one instruction per line, so the bodies build only if a lone carriage return ends a
// line. Both units must come through, since every line feed of the text is replaced.
TEST(PlccBuild, CarriageReturnLineEndsBuildLikeLineFeeds) {
  std::string text = kBlockLibrary;
  for (char& c : text)
    if (c == '\n') c = '\r';
  TempFile file(kTemp, text);
  const PlccRun run = Build("'" + file.path + "' --all");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("build succeeded: 2 units, 0 warnings\n"), std::string::npos) << run.out;
}

// The four cases are no file at all, an unknown option, two files where one is expected, and
// --lists without its directory.
TEST(PlccBuild, BadUsageIsOneLineAndExitTwo) {
  for (const char* args : {"", "--frobnicate x.st", "a.st b.st", "x.st --lists"}) {
    const PlccRun run = Build(args);
    EXPECT_EQ(run.code, 2) << args;
    ASSERT_FALSE(run.out.empty()) << args;
    // The first line feed must be the last character, hence exactly one line. The check for an
    // empty output has to come before it: there size() - 1 wraps round to npos, which is also what
    // find returns, and the comparison would hold for no output at all.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line for: " << args << "\n" << run.out;
  }
}

}  // namespace

// Messages of the read are described in a build as they are in a check.
TEST(PlccBuild, ReadMessagesAreDescribed) {
  // The bounds 5..2 run backwards, so the declaration already fails in the read, before any unit
  // is built. No task is needed for the message to appear.
  TempFile file(kTemp, "PROGRAM P\nVAR\n x : ARRAY[5..2] OF INT;\nEND_VAR\n{ CODE:IL }\nLD x\nEND_PROGRAM\n");
  const PlccRun run = Build("'" + file.path + "'");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("error: C4104: invalid array dimension"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("description not found"), std::string::npos) << run.out;
}

// ---- the bundled standard library ----------------------------------------------------------

namespace {

// Covers both kinds of standard units in IL: ABS works on the loaded value, while the block t gets
// its inputs stored into its members before CAL and its output Q read afterwards.
const char* const kILWithStandardCalls =
    "PROGRAM Main { CODE:IL }\n"
    "VAR\n  x : INT;\n  y : INT;\n  t : TON;\n  done : BOOL;\nEND_VAR\n"
    "  LD x\n  ABS\n  ST y\n"
    "  LD TRUE\n  ST t.IN\n  LD T#1s\n  ST t.PT\n  CAL t\n"
    "  LD t.Q\n  ST done\n"
    "END_PROGRAM\n"
    "PROGRAM Main WITH Fast;\n";

}  // namespace

// TON appears in the allocation order but not in the build order: the instance t needs storage for
// the type, yet the library's block is not compiled here. ABS is in neither list, because a
// function has no instance to store. The comparison with 0 pins these lists to the very start of
// the output, ahead of the IL.
TEST(PlccBuild, ILCallsOfStandardUnitsGiveTheBlockItsStorage) {
  TempFile file(kTemp, kILWithStandardCalls);
  const PlccRun run = Build("'" + file.path + "' --order --il");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out.find("build order:\n  PROGRAM Main\nallocation order:\n  FUNCTION BLOCK TON\n"
                         "---- PROGRAM Main ----\n"),
            0u)
      << run.out;
  const std::string il = Section(run.out, "---- PROGRAM Main ----");
  EXPECT_NE(il.find("  LD x\n  ABS\n  ST y\n"), std::string::npos) << run.out;
  EXPECT_NE(il.find("  CAL t\n"), std::string::npos) << run.out;
  // IL does not resolve called names: without the library it builds too, and
  // the instance of an unknown block gets no storage.
  const PlccRun bare = Build("'" + file.path + "' --order --no-stdlib");
  EXPECT_EQ(bare.code, 0) << bare.out;
  EXPECT_EQ(bare.out, "build order:\n  PROGRAM Main\nallocation order:\nbuild succeeded: 1 unit, 0 warnings\n");
}

TEST(PlccBuild, StandardUnitsAreNeverCompiledOrCounted) {
  // With --all every unit of the user's module is compiled; the library's
  // units are not, and the count and the IL leave them out.
  TempFile file(kTemp, kBlockLibrary);
  const PlccRun run = Build("'" + file.path + "' --all --il --order");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("build succeeded: 2 units, 0 warnings\n"), std::string::npos) << run.out;
  // The user's text never mentions TON, so the name could get into the output only by a library
  // unit being compiled or listed.
  EXPECT_EQ(run.out.find("TON"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("---- FUNCTION ABS"), std::string::npos) << run.out;
  EXPECT_EQ(Build("'" + file.path + "' --all --no-stdlib").out, "build succeeded: 2 units, 0 warnings\n");
}

TEST(PlccBuild, AUserUnitOfAStandardNameIsTheOneUsed) {
  // The user's own TON (IL, with a structure member) and ABS replace the
  // library's: they are compiled and ordered, and no message is given.
  TempFile file(kTemp,
      "TYPE Memo : STRUCT last : BOOL; END_STRUCT END_TYPE\n"
      "FUNCTION ABS : INT { CODE:IL }\nVAR_INPUT v : INT; END_VAR\n  LD v\n  ST ABS\nEND_FUNCTION\n"
      "FUNCTION_BLOCK TON { CODE:IL }\nVAR_INPUT IN : BOOL; END_VAR\nVAR m : Memo; END_VAR\n"
      "  LD IN\n  ST m.last\nEND_FUNCTION_BLOCK\n"
      "PROGRAM Main { CODE:IL }\nVAR t : TON; y : INT; END_VAR\n  LD 3\n  ABS\n  ST y\n  CAL t\nEND_PROGRAM\n"
      "PROGRAM Main WITH Fast;\n");
  // Memo must come before TON in the allocation order, since TON holds a member of that type. That
  // ABS and TON are in the build order and raise the count to 3 shows that the user's units were
  // taken: library units are not compiled.
  const PlccRun run = Build("'" + file.path + "' --order");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out,
            "build order:\n"
            "  FUNCTION ABS\n"
            "  FUNCTION BLOCK TON\n"
            "  PROGRAM Main\n"
            "allocation order:\n"
            "  STRUCT Memo\n"
            "  FUNCTION BLOCK TON\n"
            "build succeeded: 3 units, 0 warnings\n");
  // Without the library there is no second TON or ABS to choose from, so an equal output shows
  // that the library had no influence on the first build.
  EXPECT_EQ(Build("'" + file.path + "' --order --no-stdlib").out, run.out);
}

TEST(PlccBuild, MessagesNameTheUsersLinesWithOrWithoutTheLibrary) {
  // A read error and a build error: the same texts and lines either way.
  TempFile broken(kTemp, "PROGRAM P\nVAR\n x : ARRAY[5..2] OF INT;\nEND_VAR\n{ CODE:IL }\nLD x\nEND_PROGRAM\n");
  const PlccRun read = Build("'" + broken.path + "'");
  EXPECT_EQ(read.code, 1) << read.out;
  EXPECT_NE(read.out.find("C4104"), std::string::npos) << read.out;
  // Comparing the whole outputs shows that loading the library neither shifts the user's line
  // numbers nor adds messages of its own.
  EXPECT_EQ(Build("'" + broken.path + "' --no-stdlib").out, read.out);

  std::string text = kBlockLibrary;
  text.replace(text.find("  ST x\n"), 7, "  ST x y\n");
  TempFile failing(kTemp, text);
  const PlccRun built = Build("'" + failing.path + "' --all");
  EXPECT_EQ(built.code, 1) << built.out;
  EXPECT_NE(built.out.find(failing.path + ":6:8: error: C4359: y => invalid operand element [Good]\n"),
            std::string::npos)
      << built.out;
  EXPECT_EQ(Build("'" + failing.path + "' --all --no-stdlib").out, built.out);
}

// An ST program calling standard functions (formal and positional) and
// standard blocks resolves them through the bundled library.
namespace {

// The calls vary in form: LIMIT names its inputs, SEL gives them by position and MAX takes three
// values. The block e1 is called before c1 because its output e1.Q is an input of c1. ABS comes
// first on purpose, as the build without the library is expected to stop on that name.
const char* const kSTWithStandardCalls =
    "PROGRAM Main { CODE:ST }\n"
    "VAR\n  x : INT;\n  r : REAL;\n  s : STRING;\n  t1 : TON;\n  e1 : R_TRIG;\n  c1 : CTU;\n  go : BOOL;\nEND_VAR\n"
    "x := ABS(x);\n"
    "x := LIMIT(MN := 0, IN := x, MX := 10);\n"
    "x := SEL(go, x, 5);\n"
    "x := MAX(x, 3, 7);\n"
    "s := CONCAT('a', 'b');\n"
    "r := INT_TO_REAL(x);\n"
    "x := TO_INT(r);\n"
    "t1(IN := go, PT := T#1s);\n"
    "e1(CLK := go);\n"
    "c1(CU := e1.Q, R := FALSE, PV := 10);\n"
    "END_PROGRAM\n"
    "PROGRAM Main WITH Fast;\n";

TEST(PlccBuild, NestingBeyondTheParsersDepthIsSaidWithTheLimit) {
  const auto unit = [](const std::string& body) {
    return "PROGRAM P { CODE:ST }\nVAR\n a : INT;\nEND_VAR\n" + body + "\nEND_PROGRAM\n";
  };
  // Builds n nested IF statements round a single assignment; ifs(2) gives two IF lines, a := 1 and
  // two END_IF lines.
  const auto ifs = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "IF a > 0 THEN\n";
    text += "a := 1;\n";
    for (int i = 0; i < n; ++i) text += "END_IF;\n";
    return text;
  };
  const auto parentheses = [](int n) { return "a := " + std::string(n, '(') + "1" + std::string(n, ')') + ";"; };
  struct Case {
    std::string body;
    bool tooDeep;
  };
  // One IF or one pair of parentheses takes several of the parser's 2000 levels, so the counts
  // that fail are far below that number: 700 IFs and 200 parentheses exceed it, 100 and 50 stay
  // within. The latter two guard against a limit that would reject code of moderate depth.
  const Case cases[] = {{ifs(700), true}, {parentheses(200), true}, {ifs(100), false}, {parentheses(50), false}};
  for (const Case& c : cases) {
    TempFile file(kTemp, unit(c.body));
    const PlccRun run = Build("'" + file.path + "' --all --no-stdlib");
    if (!c.tooDeep) {
      EXPECT_EQ(run.code, 0) << run.out;
      continue;
    }
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("error: S1331: P => statements and expressions nest too deep"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("at most 2000 levels"), std::string::npos) << run.out;
    // The depth message replaces S1288 and must not be accompanied by it, so that the user reads
    // the actual reason.
    EXPECT_EQ(run.out.find("S1288"), std::string::npos) << run.out;
  }
}

}  // namespace

TEST(PlccBuild, STCallsOfStandardFunctionsAndBlocks) {
  TempFile file(kTemp, kSTWithStandardCalls);
  const PlccRun run = Build("'" + file.path + "' --order --il");
  EXPECT_EQ(run.code, 0) << run.out;
  // The block types are listed as CTU, R_TRIG, TON although the variables are declared in the
  // reverse order, so the list does not follow the declarations. The functions called are in
  // neither list.
  EXPECT_EQ(run.out.find("build order:\n  PROGRAM Main\nallocation order:\n"
                         "  FUNCTION BLOCK CTU\n  FUNCTION BLOCK R_TRIG\n  FUNCTION BLOCK TON\n"),
            0u)
      << run.out;
  const std::string il = Section(run.out, "---- PROGRAM Main ----");
  // One input of a function is loaded beforehand and only the others are operands: MAX(x, 3, 7)
  // becomes MAX 3, 7, and LIMIT keeps 0 and 10 while x, passed as IN, is the loaded value. ABS and
  // the conversions have no operand left. The inputs of a block are moved into its members, as
  // FALSE into c1.R, before its CAL.
  for (const char* line : {"\tABS\t", "\tLIMIT\t\t0, 10\t", "\tSEL\t\tx, 5\t", "\tMAX\t\t3, 7\t", "\tCONCAT\t\t'b'\t",
                           "\tINT_TO_REAL\t", "\tTO_INT\t", "\tCAL\t\tt1\t", "\tCAL\t\te1\t", "\tCAL\t\tc1\t",
                           "\tMOVE\t\tFALSE,c1.R\t"})
    EXPECT_NE(il.find(line), std::string::npos) << line << "\n" << run.out;

  // Without the library the first called function is unknown.
  const PlccRun bare = Build("'" + file.path + "' --no-stdlib");
  EXPECT_EQ(bare.code, 1) << bare.out;
  EXPECT_NE(bare.out.find("error: S1305: ABS => "), std::string::npos) << bare.out;

  // A block call first: its type is no block without the library.
  std::string blockFirst = kSTWithStandardCalls;
  // Cuts out the lines from the ABS call to the last conversion, so that t1(IN := go, PT := T#1s)
  // becomes the first statement. The error then names the type TON and not the instance t1.
  const std::size_t from = blockFirst.find("x := ABS(x);\n");
  const std::size_t to = blockFirst.find("t1(IN");
  blockFirst.erase(from, to - from);
  TempFile second(kTemp, blockFirst);
  const PlccRun blocks = Build("'" + second.path + "' --no-stdlib");
  EXPECT_EQ(blocks.code, 1) << blocks.out;
  EXPECT_NE(blocks.out.find("error: S1325: TON => "), std::string::npos) << blocks.out;
}

// Blocks that hold instances of each other depend on themselves whether a
// task reaches them or --all compiles them.
TEST(PlccBuild, AllFindsRecursionAmongBlocksNoTaskReaches) {
  const std::string blocks =
      "FUNCTION_BLOCK A { CODE:IL }\nVAR inner : B; END_VAR\n  CAL inner\nEND_FUNCTION_BLOCK\n"
      "FUNCTION_BLOCK B { CODE:IL }\nVAR inner : A; END_VAR\n  CAL inner\nEND_FUNCTION_BLOCK\n";
  // Both files exist at the same time and are read in the loop below, so the suffixes have to give
  // them different names.
  TempFile alone(kTemp, blocks, "_alone.st");
  TempFile used(kTemp,
                blocks + "PROGRAM Main { CODE:IL }\nVAR x : A; END_VAR\n  CAL x\nEND_PROGRAM\n"
                         "RESOURCE R ON C\n  TASK T (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n"
                         "PROGRAM Main WITH T;\n",
                "_used.st");
  // The program and the resource are appended behind the blocks, so the positions are the same in
  // both files. The count of 2 errors also shows that a block reached by the task is not reported
  // a second time by --all.
  for (const std::string& path : {alone.path, used.path}) {
    const PlccRun run = Build(Quoted(path) + " --all --no-stdlib");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find(path + ":1:16: error: X4097: A => Recursive POU [A]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(path + ":5:16: error: X4097: B => Recursive POU [B]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("build failed: 2 errors, 0 warnings; units with errors: A, B\n"), std::string::npos)
        << run.out;
  }
  // Blocks that only call each other's instances one way still build.
  TempFile chain(kTemp,
                 "FUNCTION_BLOCK A { CODE:IL }\nVAR inner : B; END_VAR\n  CAL inner\nEND_FUNCTION_BLOCK\n"
                 "FUNCTION_BLOCK B { CODE:IL }\nVAR x : INT; END_VAR\n  LD x\nEND_FUNCTION_BLOCK\n",
                 "_chain.st");
  // Here A holds B but B holds no block, so the dependency ends. The exact output makes sure that
  // the search for recursion does not take a plain chain for a cycle.
  const PlccRun run = Build(Quoted(chain.path) + " --all --no-stdlib");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "build succeeded: 2 units, 0 warnings\n");
}
