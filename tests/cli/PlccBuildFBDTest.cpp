// plcc build of FBD and classic LD units: their IL, their messages and the
// FBD list file.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct BuildRun {
  std::string out;
  int code = -1;
};

BuildRun Build(const std::string& args) {
  BuildRun r;
  const std::string cmd = std::string("'") + RK_PLCC_PATH + "' build " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string FixturePath() { return std::string(RK_TEST_DATA_DIR) + "/modules/fbd-ld.st"; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TempModule {
  std::string path;
  explicit TempModule(const std::string& text) {
    path = ::testing::TempDir() + "plcc_fbd_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".st";
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempModule() { std::remove(path.c_str()); }
};

// The IL shown for a unit: from its "----" line to the next one or the summary.
std::string Section(const std::string& out, const std::string& from) {
  const std::size_t start = out.find(from);
  if (start == std::string::npos) return "";
  const std::size_t body = out.find('\n', start) + 1;
  std::size_t end = out.find("\n----", body - 1);
  const std::size_t summary = out.find("\nbuild ", body - 1);
  if (end == std::string::npos || (summary != std::string::npos && summary < end)) end = summary;
  return out.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

const char* const kFbdIL =
    "\n\n\n\n(*** Network 1 ***)\n\nLD\tA\t{R:\"1$O:3\"}\nAND\tC\t{R:\"1$O:3\"}\nST\tB\t{R:\"1$O:3\"}\n\n";
const char* const kLdIL =
    "{SRC:LdDemo}\n\n\n\n(*** Network 1 ***)\n\nLD\tA\t{R:\"1$CN:2\"}\nAND\tB\t{R:\"1$CN:5\"}\n\n"
    "ST\tQ\t{R:\"1$CL:3\"}\n\n";

TEST(PlccBuildFBD, FbdAndLdUnitsBuildWithTheirIL) {
  const BuildRun run = Build("--il '" + FixturePath() + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Section(run.out, "---- PROGRAM FbdDemo ----"), std::string("{SRC:FbdDemo}") + kFbdIL) << run.out;
  EXPECT_EQ(Section(run.out, "---- PROGRAM FbdXml ----"), std::string("{SRC:FbdXml}") + kFbdIL) << run.out;
  EXPECT_EQ(Section(run.out, "---- PROGRAM LdDemo ----"), kLdIL) << run.out;
}

// The fixture's header and resource around one program.
std::string Module(const std::string& language, const std::string& body) {
  return "PROGRAM Bad WITH Cyclic;\nPROGRAM Bad { CODE:" + language + " }\nVAR\n  A : BOOL;\n  Q : BOOL;\n  X : BOOL;\n"
         "END_VAR\n" + body + "END_PROGRAM\nRESOURCE Board ON Cpu\n  TASK Cyclic (INTERVAL := T#20ms, PRIORITY := 3);\n"
         "END_RESOURCE\n";
}

TEST(PlccBuildFBD, TranslationMessagesArePrintedAndExitOne) {
  {
    TempModule file(Module("FBD", "$N:1^ 0,0\n$V:7^ 10,20,X @N a @P * $E\n$E\n"));
    const BuildRun run = Build("'" + file.path + "'");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("error F1041: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the body cannot be read at line 3, token X"), std::string::npos) << run.out;
  }
  {
    TempModule file(Module("LD", ReadAll(std::string(RK_TEST_DATA_DIR) + "/fbd/err-var-left.txt")));
    const BuildRun run = Build("'" + file.path + "'");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("error F1026: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("an object is not wired as required"), std::string::npos) << run.out;
  }
}

TEST(PlccBuildFBD, FbdListFileHoldsFbdAndLdUnits) {
  char pattern[] = "/tmp/plcc_fbd_lists_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const BuildRun run = Build("'" + FixturePath() + "' --lists '" + dir + "'");
  EXPECT_EQ(run.code, 0) << run.out;
  const std::string listed = ReadAll(dir + "/FBD.lst");
  EXPECT_NE(listed.find("PROGRAM FbdDemo"), std::string::npos) << listed;
  EXPECT_NE(listed.find(std::string("{SRC:FbdDemo}") + kFbdIL), std::string::npos) << listed;
  EXPECT_NE(listed.find("PROGRAM LdDemo"), std::string::npos) << listed;
  EXPECT_NE(listed.find(kLdIL), std::string::npos) << listed;
  for (const char* name : {"ST.lst", "FBD.lst", "LD.lst", "SFC.lst", "MACRO.lst", "Deps.lst"})
    std::remove((dir + "/" + name).c_str());
  rmdir(dir.c_str());
}

}  // namespace
