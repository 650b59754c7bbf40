// plcc compare FILE1 FILE2.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CompareRun {
  std::string out;
  int code = -1;
};

CompareRun Compare(const std::string& args) {
  CompareRun r;
  std::string cmd = std::string("'") + RK_PLCC_PATH + "' compare " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A module text in a file of its own, removed at the end.
struct TempFile {
  std::string path;
  TempFile(const std::string& text, const char* tag) {
    path = ::testing::TempDir() + "plcc_compare_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + tag + ".st";
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path.c_str()); }
  std::string Arg() const { return "'" + path + "'"; }
};

std::string Module(const std::string& body) {
  return "PROGRAM Main { CODE:ST }\n"
         "VAR\n"
         "  x : INT;\n"
         "END_VAR\n" +
         body +
         "\nEND_PROGRAM\n"
         "\n"
         "FUNCTION_BLOCK Lamp { CODE:IL }\n"
         "VAR_INPUT\n"
         "  on : BOOL;\n"
         "END_VAR\n"
         "  LD on\n"
         "END_FUNCTION_BLOCK\n";
}

TEST(PlccCompare, OneDifferingBodyPrintsItsRecord) {
  TempFile first(Module("x := x + 1;"), "a");
  TempFile second(Module("x := x + 2;"), "b");
  CompareRun run = Compare(first.Arg() + " " + second.Arg());
  EXPECT_EQ(run.code, 1) << run.out;
  const std::string expected = "MODULE " + first.path + " | " + second.path +
                               "\n"
                               "  OBJECT PROGRAM Main | PROGRAM Main\n";
  ASSERT_EQ(run.out.compare(0, expected.size(), expected), 0) << run.out;
  const std::string field = run.out.substr(expected.size());
  EXPECT_EQ(field.rfind("    sourceCode: \"", 0), 0u) << field;
  EXPECT_NE(field.find("x + 1;"), std::string::npos) << field;
  EXPECT_NE(field.find("\" | \""), std::string::npos) << field;
  EXPECT_NE(field.find("x + 2;"), std::string::npos) << field;
  // One line per record: the field's texts stay on one line.
  EXPECT_EQ(field.find('\n'), field.size() - 1) << field;
}

TEST(PlccCompare, SameFileTwicePrintsNothing) {
  TempFile file(Module("x := x + 1;"), "a");
  CompareRun run = Compare(file.Arg() + " " + file.Arg());
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
}

TEST(PlccCompare, UnitOnOneSideOnly) {
  TempFile first(Module("x := 1;"), "a");
  TempFile second("PROGRAM Main { CODE:ST }\nVAR\n  x : INT;\nEND_VAR\nx := 1;\nEND_PROGRAM\n", "b");
  CompareRun run = Compare(first.Arg() + " " + second.Arg());
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("\n  OBJECT FUNCTION BLOCK Lamp | -\n"), std::string::npos) << run.out;
}

TEST(PlccCompare, FileThatDoesNotLoadAndBadUsage) {
  TempFile file(Module("x := 1;"), "a");
  CompareRun missing = Compare(file.Arg() + " '" + file.path + ".missing'");
  EXPECT_EQ(missing.code, 1) << missing.out;
  EXPECT_NE(missing.out.find("does not load"), std::string::npos) << missing.out;

  for (const std::string& args : {file.Arg(), file.Arg() + " " + file.Arg() + " " + file.Arg(),
                                  "--grouped " + file.Arg() + " " + file.Arg()}) {
    CompareRun bad = Compare(args);
    EXPECT_EQ(bad.code, 2) << args << "\n" << bad.out;
    EXPECT_NE(bad.out.find("usage: plcc compare FILE1 FILE2"), std::string::npos) << bad.out;
  }
}

}  // namespace
