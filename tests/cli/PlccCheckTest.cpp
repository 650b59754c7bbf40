// plcc check FILE.

#include <gtest/gtest.h>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_check_...
const char* const kTemp = "check";

// The arguments go into a command line as they stand, so callers quote each path, and an unquoted
// blank makes two arguments, as in "a b" further down. The tests look for messages in the out text
// and tell outcomes apart by exit code: 0 for a file that reads, 1 for one with an error, 2 for
// bad usage.
PlccRun Check(const std::string& args) { return Plcc("check " + args); }

TEST(PlccCheck, BundledExamplePrintsNothing) {
  PlccRun run = Check("'" + DemoPath() + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
}

// Lowering the demo's first PRIORITY := 2 to 1 gives two tasks of one resource the same priority.
// The text stays well formed, so the message has to come from comparing the tasks.
TEST(PlccCheck, BrokenCopyPrintsTheMessageAndFails) {
  std::string text = ReadAll(DemoPath());
  ASSERT_FALSE(text.empty());
  const std::string from = "PRIORITY := 2";
  const std::size_t at = text.find(from);
  // replace would throw on npos, so the test stops here with a plain failure if the demo does not
  // hold that text.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "PRIORITY := 1");
  TempFile file(kTemp, text);
  PlccRun run = Check("'" + file.path + "'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("error: C6144: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("task priority already used in this resource"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(file.path + ":"), std::string::npos) << run.out;
  // One message, one line.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
}

TEST(PlccCheck, UnreadableFileGivesC0004) {
  PlccRun run = Check("'/nonexistent/dir/none.st'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("C0004"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/nonexistent/dir/none.st"), std::string::npos) << run.out;
}

// The root element decides: main is read as a project, another root is refused with its name in
// quotes, and a project root in the PLCopen namespace gets a message of its own.
TEST(PlccCheck, ProjectDocumentsAreReadAndOtherRootsNamed) {
  TempFile project(kTemp, "<?xml version=\"1.0\"?>\n<main><programs><program name=\"P\"/></programs></main>\n", ".xml");
  PlccRun run = Check("'" + project.path + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  TempFile other(kTemp, "<?xml version=\"1.0\"?>\n<foo/>\n", ".xml");
  run = Check("'" + other.path + "'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("\"foo\""), std::string::npos) << run.out;
  TempFile plcopen(kTemp, "<project xmlns=\"http://www.plcopen.org/xml/tc6.xsd\"/>\n", ".xml");
  run = Check("'" + plcopen.path + "'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("PLCopen namespace not read"), std::string::npos) << run.out;
}

TEST(PlccCheck, NeedsExactlyOneFile) {
  EXPECT_EQ(Check("").code, 2);
  EXPECT_EQ(Check("a b").code, 2);
}

TEST(PlccCheck, LD2BodyWithADollarInACommentPrintsNothing) {
  PlccRun run = Check("'" + DataPath("ld2/price_comment.st") + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
}

}  // namespace

namespace {

TEST(PlccCheck, StandardLibraryAddsNoMessageAndCanBeLeftOut) {
  PlccRun run = Check("'" + DemoPath() + "' --no-stdlib");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
  // A user's unit named like a standard one is no clash.
  TempFile own(kTemp, "FUNCTION_BLOCK TON { CODE:IL }\nVAR_INPUT IN : BOOL; END_VAR\n  LD IN\nEND_FUNCTION_BLOCK\n");
  EXPECT_EQ(Check("'" + own.path + "'").out, "");
  // A message names the user's line, with the library as without it.
  TempFile broken(kTemp, "PROGRAM P\nVAR\n x : ARRAY[5..2] OF INT;\nEND_VAR\n{ CODE:IL }\nLD x\nEND_PROGRAM\n");
  // The reversed range 5..2 stands on the third line of the text, so the message has to carry :3:
  // with the library and without it.
  const PlccRun with = Check("'" + broken.path + "'");
  EXPECT_EQ(with.code, 1);
  EXPECT_NE(with.out.find(broken.path + ":3:"), std::string::npos) << with.out;
  EXPECT_EQ(Check("'" + broken.path + "' --no-stdlib").out, with.out);
  // The file alone would give 1; the unknown option makes it 2, so a usage error wins over an
  // error in the file.
  EXPECT_EQ(Check("'" + broken.path + "' --no-stdlib --frobnicate").code, 2);
}

// Reading a module text reads its graphical bodies' XML: check names a body
// that does not read with the build's own message, and a unit without
// language as the build does.
TEST(PlccCheck, BodiesTheBuildCannotReadGiveTheBuildsMessage) {
  const std::string vars = "VAR\n a : BOOL;\nEND_VAR\n";
  const std::string cases[] = {
      "PROGRAM P { CODE:FBD }\n" + vars + "<FBD><network></FBD>\nEND_PROGRAM\n",
      "PROGRAM P { CODE:LD }\n" + vars + "<LD><network x=1/></LD>\nEND_PROGRAM\n",
      "PROGRAM P { CODE:LD2 }\n" + vars + "<LD2><network></LD2>\nEND_PROGRAM\n",
      "PROGRAM P { CODE:SFC }\n" + vars + "<SFC><network></SFC>\nEND_PROGRAM\n",
      "PROGRAM P\n" + vars + " LD a\n ST a\nEND_PROGRAM\n",
  };
  for (const std::string& text : cases) {
    TempFile file(kTemp, text);
    const PlccRun build = Plcc("build " + Quoted(file.path) + " --all --no-stdlib");
    ASSERT_EQ(build.code, 1) << build.out;
    // check has to print the build's first line and nothing more, so what build writes after it is
    // cut off and the line break kept: a break at index 3 keeps 4 characters. Without a break npos
    // + 1 wraps to 0 and the expected text would be empty.
    const std::string message = build.out.substr(0, build.out.find('\n') + 1);
    const PlccRun run = Check(Quoted(file.path) + " --no-stdlib");
    EXPECT_EQ(run.code, 1) << text << run.out;
    EXPECT_EQ(run.out, message) << text;
  }
  // A body that reads is left to the build.
  TempFile good(kTemp, "PROGRAM P { CODE:LD2 }\n" + vars + "<LD2/>\nEND_PROGRAM\n");
  EXPECT_EQ(Check(Quoted(good.path) + " --no-stdlib").code, 0);
}

TEST(PlccCheck, OutOfMemoryNamesTheFileBeingRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts where memory runs out instead of raising bad_alloc";
#else
  // A module text of 24 MB cannot be read in 400 MB of address space.
  std::string text = "PROGRAM P { CODE:ST }\nVAR\n a : INT;\nEND_VAR\n";
  // The room is taken once, so the string does not reallocate as it grows. At 8 bytes a statement
  // the text holds close to 3 million of them; the extra 100 bytes cover the last overshoot and
  // END_PROGRAM.
  text.reserve(24 * 1000 * 1000 + 100);
  while (text.size() < 24u * 1000 * 1000) text += "a := 1;\n";
  text += "END_PROGRAM\n";
  TempFile file(kTemp, text);
  // sh takes the first word after its script as $0, here the path of plcc, and the rest as $@;
  // exec then puts plcc in the shell's place, with the limit kept and its own exit status passed
  // on. ulimit -v counts in units of 1024 bytes, so 400000 is about 400 MB. The limit falls on the
  // child, not on the test process, and 2>&1 brings the error text into the pipe.
  const std::string command = "sh -c 'ulimit -v 400000; exec \"$0\" \"$@\"' '" + std::string(RK_PLCC_PATH) +
                              "' check '" + file.path + "' --no-stdlib 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
  const int status = pclose(p);
  // pclose gives a wait status, not an exit code. WIFEXITED is false for a process ended by a
  // signal, so an abort on the failed allocation does not pass for exit code 1.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
  EXPECT_EQ(out, "plcc: error: out of memory while reading " + file.path + "\n");
#endif
}

}  // namespace

namespace {

// A unit, type or variable named by a keyword or an elementary type is
// refused when the module is read, with the name and its place.
TEST(PlccCheck, KeywordsAndElementaryTypeNamesAreNoNames) {
  // message is the middle of the expected line: the file's path goes before it and the common
  // wording after it. The place is that of the refused name, counted from 1: FUNCTION_BLOCK and a
  // blank take 15 columns, so IF stands at 1:16, and NOT after FUNCTION at 1:10.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"FUNCTION_BLOCK IF { CODE:IL }\nVAR_INPUT x : BOOL; END_VAR\n  LD x\nEND_FUNCTION_BLOCK\n",
       ":1:16: error: C4113: IF => "},
      {"FUNCTION_BLOCK END_IF { CODE:IL }\nVAR_INPUT x : BOOL; END_VAR\n  LD x\nEND_FUNCTION_BLOCK\n",
       ":1:16: error: C4113: END_IF => "},
      {"FUNCTION_BLOCK INT { CODE:IL }\nVAR_INPUT x : BOOL; END_VAR\n  LD x\nEND_FUNCTION_BLOCK\n",
       ":1:16: error: C4113: INT => "},
      {"FUNCTION NOT : BOOL { CODE:IL }\nVAR_INPUT x : BOOL; END_VAR\n  LD x\n  ST NOT\nEND_FUNCTION\n",
       ":1:10: error: C4113: NOT => "},
      {"PROGRAM P { CODE:IL }\nVAR\n  THEN : INT;\nEND_VAR\n  LD THEN\nEND_PROGRAM\n", ":3:3: error: C4113: THEN => "},
      {"VAR_GLOBAL\n  REAL : INT;\nEND_VAR\n", ":2:3: error: C4113: REAL => "},
      {"TYPE\n  WHILE : INT;\nEND_TYPE\n", ":2:3: error: C4113: WHILE => "},
      {"TYPE\n  S : STRUCT\n    DINT : INT;\n  END_STRUCT;\nEND_TYPE\n", ":3:5: error: C4113: DINT => "},
  };
  for (const auto& c : cases) {
    TempFile file(kTemp, c.text);
    const PlccRun check = Check(Quoted(file.path));
    EXPECT_EQ(check.code, 1) << c.text << check.out;
    EXPECT_NE(check.out.find(file.path + c.message + "a keyword or an elementary type name cannot be declared as a name"),
              std::string::npos)
        << c.text << check.out;
    EXPECT_EQ(Build(Quoted(file.path) + " --all").code, 1) << c.text;
  }
  // Names that merely hold a keyword are names.
  TempFile fine(kTemp, "FUNCTION_BLOCK IF_1 { CODE:IL }\nVAR_INPUT INTx : BOOL; END_VAR\n  LD INTx\nEND_FUNCTION_BLOCK\n");
  const PlccRun run = Check(Quoted(fine.path));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
}

// A file without a single declaration is said to be one: check and build
// still succeed, with a warning.
TEST(PlccCheck, AFileWithoutADeclarationIsWarnedOf) {
  for (const char* text : {"", "\n\n", "(* only a comment *)\n"}) {
    TempFile file(kTemp, text);
    // The output is compared whole, so no line or column may follow the path and check may print
    // nothing else; build adds its closing line, in which the warning is counted.
    const std::string warning = file.path + ": warning: the file holds no declaration: no unit, type, variable or task\n";
    const PlccRun check = Check(Quoted(file.path));
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_EQ(check.out, warning);
    const PlccRun build = Build(Quoted(file.path));
    EXPECT_EQ(build.code, 0) << build.out;
    EXPECT_EQ(build.out, warning + "build succeeded: 0 units, 1 warning\n");
  }
  // One declaration is enough.
  TempFile globals(kTemp, "VAR_GLOBAL\n  g : INT;\nEND_VAR\n");
  EXPECT_EQ(Check(Quoted(globals.path)).out, "");
}

}  // namespace
