// How plcc reports: every message in one form on standard error, results on
// standard output, the build's summary, and each command's help.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_messages_...
const char* const kTemp = "messages";

// Two units with a fault in each body: the IL operand "off" (line 7,
// column 9) and the ST statement of line 14. In the body, both stand on line 3.
const char* const kFaultyBodies =
    "(* Two units with a fault in their bodies. *)\n"
    "FUNCTION_BLOCK Lamp { CODE:IL }\n"
    "VAR_INPUT\n"
    "  on : BOOL;\n"
    "END_VAR\n"
    "  LD on\n"
    "  ST on off\n"
    "END_FUNCTION_BLOCK\n"
    "PROGRAM Sorter { CODE:ST }\n"
    "VAR\n"
    "  band : INT;\n"
    "END_VAR\n"
    "band := 1;\n"
    "band := 3 band;\n"
    "END_PROGRAM\n";

TEST(PlccMessages, OneFormForModuleTextNativeAndPLCopenInput) {
  TempFile text(kTemp, kFaultyBodies);
  const std::string native = TempPath(kTemp, "_native.xml");
  const std::string plcopen = TempPath(kTemp, "_plcopen.xml");
  ASSERT_EQ(Plcc("save " + Quoted(text.path) + " " + Quoted(native)).code, 0);
  ASSERT_EQ(Plcc("export " + Quoted(text.path) + " " + Quoted(plcopen)).code, 0);
  const std::string summary = "build failed: 2 errors, 0 warnings; units with errors: Lamp, Sorter\n";
  struct Case {
    std::string file;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // Module text: lines and columns of the file.
      {text.path, text.path + ":7:9: error: C4359: off => invalid operand element [Lamp]\n" + text.path +
                      ":14:1: error: S1312: band => unexpected text [Sorter]\n" + summary},
      // Documents: the unit and the line of its body.
      {native, native + ": Lamp:3:9: error: C4359: off => invalid operand element [Lamp]\n" + native +
                   ": Sorter:3:1: error: S1312: band => unexpected text [Sorter]\n" + summary},
      {plcopen, plcopen + ": Lamp:3:9: error: C4359: off => invalid operand element [Lamp]\n" + plcopen +
                    ": Sorter:3:1: error: S1312: band => unexpected text [Sorter]\n" + summary},
  };
  for (const Case& c : cases) {
    const PlccSplitRun run = PlccSplit("build " + Quoted(c.file) + " --all");
    EXPECT_EQ(run.code, 1) << c.file;
    EXPECT_EQ(run.err, c.expected) << c.file;
    EXPECT_EQ(run.out, "") << c.file;
  }
  std::remove(native.c_str());
  std::remove(plcopen.c_str());
}

TEST(PlccMessages, LineColumnAndKindAsFarAsKnown) {
  TempFile declaration(kTemp, "PROGRAM P\nVAR\n x : ARRAY[5..2] OF INT;\nEND_VAR\n{ CODE:IL }\nLD x\nEND_PROGRAM\n",
                       "_decl.st");
  TempFile syntax(kTemp, "PROGRAM P VAR x : INT END_VAR END_PROGRAM\n", "_syntax.st");
  TempFile nul(kTemp, std::string("PROGRAM P\nVAR\0\nEND_PROGRAM\n", 24), "_nul.st");
  TempFile empty(kTemp, "(* nothing but a comment *)\n", "_empty.st");
  TempFile library(kTemp, "FUNCTION_BLOCK Good { CODE:IL }\nVAR_INPUT x : INT; END_VAR\n  LD x\nEND_FUNCTION_BLOCK\n",
                   "_lib.st");
  // The body begins on the line of its last declaration, after the END_VAR.
  TempFile sameLine(kTemp, "PROGRAM P { CODE:IL }\nVAR x : INT; END_VAR LD x y\nEND_PROGRAM\n", "_line.st");
  // A fault the IL of an ST body shows: the line of the ST statement, without the IL's column.
  TempFile stLiteral(kTemp,
                     "PROGRAM P { CODE:ST }\nVAR\n t : TOD;\n x : INT;\nEND_VAR\n\nx := 1;\nt := TOD#25:00:00;\nEND_PROGRAM\n",
                     "_stlit.st");
  const std::string missing = "/nonexistent/dir/none.st";
  const std::string demo = DemoPath();
  const std::string out = TempPath(kTemp, "_out.xml");
  struct Case {
    std::string args;
    int code;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // A declaration of the file: its line and column, no unit.
      {"check " + Quoted(declaration.path), 1, declaration.path + ":3:15: error: C4104: invalid array dimension\n"},
      {"check " + Quoted(syntax.path), 1, syntax.path + ":1:23: error: C0001: END_VAR => syntax error\n"},
      {"build " + Quoted(sameLine.path) + " --all --no-stdlib", 1,
       sameLine.path + ":2:27: error: C4359: y => invalid operand element [P]\n"
                       "build failed: 1 error, 0 warnings; units with errors: P\n"},
      {"build " + Quoted(stLiteral.path) + " --all --no-stdlib", 1,
       stLiteral.path + ":8: error: C4626: TOD#25:00:00 => invalid time-of-day literal [P]\n"
                        "build failed: 1 error, 0 warnings; units with errors: P\n"},
      // No column known: the line alone.
      {"check " + Quoted(nul.path), 1, nul.path + ":2: error: C0001: syntax error\n"},
      // No line known, and the system's reason.
      {"check " + Quoted(missing), 1,
       missing + ": error: C0004: " + missing + " => the file cannot be read: No such file or directory\n"},
      {"build " + Quoted("/tmp"), 1,
       "/tmp: error: C0004: /tmp => the file cannot be read: Is a directory\nbuild failed: 1 error, 0 warnings\n"},
      // Warnings and notes alike.
      {"export " + Quoted(demo) + " " + Quoted(out), 0,
       demo + ":109:9: warning: X0042: Gate => SFC body not carried over [Gate]\n" + demo +
           ": warning: X0042: FastTask => task not carried over\n" + demo +
           ": warning: X0042: SlowTask => task not carried over\n"},
      {"check " + Quoted(empty.path), 0,
       empty.path + ": warning: the file holds no declaration: no unit, type, variable or task\n"},
      {"build " + Quoted(library.path), 0,
       library.path + ": note: no program is run by a task and none is forced into the allocation, so no unit is "
                      "reachable (--all compiles every unit)\nbuild succeeded: 0 units, 0 warnings\n"},
  };
  for (const Case& c : cases) {
    const PlccSplitRun run = PlccSplit(c.args);
    EXPECT_EQ(run.code, c.code) << c.args;
    EXPECT_EQ(run.err, c.expected) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
  }
  std::remove(out.c_str());
}

TEST(PlccMessages, ResultsOnStandardOutputDiagnosticsOnStandardError) {
  // Orders and IL are results; the summary is a status line.
  const PlccSplitRun build = PlccSplit("build " + Quoted(DemoPath()) + " --order --il");
  EXPECT_EQ(build.code, 0);
  EXPECT_EQ(build.err, "build succeeded: 6 units, 0 warnings\n");
  EXPECT_EQ(build.out.find("build order:\n"), 0u) << build.out;
  EXPECT_NE(build.out.find("---- PROGRAM Sorter ----\n"), std::string::npos) << build.out;

  // Compare records are results; a file that does not load is a diagnostic.
  TempFile first(kTemp, "PROGRAM Main { CODE:IL }\nVAR x : INT; END_VAR\n  LD x\nEND_PROGRAM\n", "_a.st");
  TempFile second(kTemp, "PROGRAM Main { CODE:IL }\nVAR x : INT; END_VAR\n  LD x\n  ST x\nEND_PROGRAM\n", "_b.st");
  const PlccSplitRun compare = PlccSplit("compare " + Quoted(first.path) + " " + Quoted(second.path));
  EXPECT_EQ(compare.code, 1);
  EXPECT_EQ(compare.err, "");
  EXPECT_NE(compare.out.find("OBJECT PROGRAM Main | PROGRAM Main\n"), std::string::npos) << compare.out;
  const PlccSplitRun unloaded = PlccSplit("compare " + Quoted(first.path) + " '/nonexistent/b.st'");
  EXPECT_EQ(unloaded.code, 1);
  EXPECT_EQ(unloaded.out, "");
  EXPECT_EQ(unloaded.err.find("/nonexistent/b.st: error: does not load\n/nonexistent/b.st: error: C0004: "), 0u)
      << unloaded.err;

  // A usage error is a diagnostic, the help text a result.
  const PlccSplitRun usage = PlccSplit("build");
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_NE(usage.err.find("see plcc build --help"), std::string::npos) << usage.err;
}

TEST(PlccMessages, FailedBuildNamesTenUnitsWithErrorsThenCountsTheRest) {
  std::string text;
  for (int i = 1; i <= 12; ++i) {
    const std::string name = (i < 10 ? "U0" : "U") + std::to_string(i);
    text += "FUNCTION_BLOCK " + name + " { CODE:IL }\nVAR_INPUT x : INT; END_VAR\n  ST x y\nEND_FUNCTION_BLOCK\n";
  }
  TempFile file(kTemp, text);
  const PlccSplitRun run = PlccSplit("build " + Quoted(file.path) + " --all --no-stdlib");
  EXPECT_EQ(run.code, 1);
  const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
  EXPECT_EQ(last,
            "build failed: 12 errors, 0 warnings; units with errors: U01, U02, U03, U04, U05, U06, U07, U08, U09, "
            "U10 and 2 more\n")
      << run.err;
}

TEST(PlccHelp, EveryCommandPrintsItsOwnUsageAndExitsZero) {
  const struct {
    const char* command;
    const char* synopsis;
  } cases[] = {
      {"info", "usage: plcc info\n"},
      {"check", "usage: plcc check FILE [--no-stdlib]\n"},
      {"build", "usage: plcc build FILE [--all] [--il] [--order] [--lists DIR] [--no-stdlib] [--st-extensions] "
                "[--inout-by-ref] [--ld2-edges-per-network] [--sfc-reset-hold] [-j N]\n"},
      {"compare", "usage: plcc compare FILE1 FILE2\n"},
      {"save", "usage: plcc save FILE OUT [--lib]\n"},
      {"import", "usage: plcc import FILE OUT [--xml]\n"},
      {"export", "usage: plcc export FILE OUT [--name N] [--version V] [--author A] [--comment C] [--company-url U]\n"},
  };
  for (const auto& c : cases) {
    for (const std::string& args : {std::string(c.command) + " --help", std::string(c.command) + " -h",
                                    std::string(c.command) + " some.st --help"}) {
      const PlccSplitRun run = PlccSplit(args);
      EXPECT_EQ(run.code, 0) << args;
      EXPECT_EQ(run.err, "") << args;
      EXPECT_EQ(run.out.find(c.synopsis), 0u) << args << "\n" << run.out;
      EXPECT_NE(run.out.find("\noptions:\n"), std::string::npos) << args << "\n" << run.out;
    }
    // The overall help lists every command with the same synopsis.
    const std::string synopsis = std::string(c.synopsis).substr(7);
    EXPECT_NE(Plcc("--help").out.find(synopsis), std::string::npos) << synopsis;
  }
  // Each option of build is described in its help.
  const std::string build = Plcc("build --help").out;
  for (const char* option : {"--all", "--il", "--order", "--lists DIR", "--no-stdlib", "--st-extensions",
                             "--inout-by-ref", "--ld2-edges-per-network", "--sfc-reset-hold"})
    EXPECT_NE(build.find(std::string("\n  ") + option + " "), std::string::npos) << option << "\n" << build;
}

}  // namespace
