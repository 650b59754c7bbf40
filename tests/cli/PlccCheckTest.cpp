// plcc check FILE.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CheckRun {
  std::string out;
  int code = -1;
};

CheckRun Check(const std::string& args) {
  CheckRun r;
  std::string cmd = std::string("'") + RK_PLCC_PATH + "' check " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string DemoPath() { return std::string(RK_TEST_DATA_DIR) + "/../../examples/demo.st"; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A copy of a text in a file of its own, removed at the end.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& text, const char* suffix = ".st") {
    path = ::testing::TempDir() + "plcc_check_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path.c_str()); }
};

TEST(PlccCheck, BundledExamplePrintsNothing) {
  CheckRun run = Check("'" + DemoPath() + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
}

TEST(PlccCheck, BrokenCopyPrintsTheMessageAndFails) {
  std::string text = ReadAll(DemoPath());
  ASSERT_FALSE(text.empty());
  const std::string from = "PRIORITY := 2";
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "PRIORITY := 1");
  TempFile file(text);
  CheckRun run = Check("'" + file.path + "'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("error C6144: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("task priority already used in this resource"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(file.path + "("), std::string::npos) << run.out;
  // One message, one line.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
}

TEST(PlccCheck, UnreadableFileGivesC0004) {
  CheckRun run = Check("'/nonexistent/dir/none.st'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("C0004"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/nonexistent/dir/none.st"), std::string::npos) << run.out;
}

TEST(PlccCheck, ProjectDocumentsAreReadAndOtherRootsNamed) {
  TempFile project("<?xml version=\"1.0\"?>\n<main><programs><program name=\"P\"/></programs></main>\n", ".xml");
  CheckRun run = Check("'" + project.path + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  TempFile other("<?xml version=\"1.0\"?>\n<foo/>\n", ".xml");
  run = Check("'" + other.path + "'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("\"foo\""), std::string::npos) << run.out;
  TempFile plcopen("<project xmlns=\"http://www.plcopen.org/xml/tc6.xsd\"/>\n", ".xml");
  run = Check("'" + plcopen.path + "'");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("PLCopen namespace not read"), std::string::npos) << run.out;
}

TEST(PlccCheck, NeedsExactlyOneFile) {
  EXPECT_EQ(Check("").code, 2);
  EXPECT_EQ(Check("a b").code, 2);
}

TEST(PlccCheck, LD2BodyWithADollarInACommentPrintsNothing) {
  CheckRun run = Check("'" + std::string(RK_TEST_DATA_DIR) + "/ld2/price_comment.st'");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
}

}  // namespace

namespace {

TEST(PlccCheck, StandardLibraryAddsNoMessageAndCanBeLeftOut) {
  CheckRun run = Check("'" + DemoPath() + "' --no-stdlib");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "");
  // A user's unit named like a standard one is no clash.
  TempFile own("FUNCTION_BLOCK TON { CODE:IL }\nVAR_INPUT IN : BOOL; END_VAR\n  LD IN\nEND_FUNCTION_BLOCK\n");
  EXPECT_EQ(Check("'" + own.path + "'").out, "");
  // A message names the user's line, with the library as without it.
  TempFile broken("PROGRAM P\nVAR\n x : ARRAY[5..2] OF INT;\nEND_VAR\n{ CODE:IL }\nLD x\nEND_PROGRAM\n");
  const CheckRun with = Check("'" + broken.path + "'");
  EXPECT_EQ(with.code, 1);
  EXPECT_NE(with.out.find(broken.path + "(3)"), std::string::npos) << with.out;
  EXPECT_EQ(Check("'" + broken.path + "' --no-stdlib").out, with.out);
  EXPECT_EQ(Check("'" + broken.path + "' --no-stdlib --frobnicate").code, 2);
}

}  // namespace
