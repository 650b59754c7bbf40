#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct PlccRun {
  std::string out;
  int code = -1;
};

// Runs plcc with the given arguments; standard error is folded into the output.
PlccRun Plcc(const std::string& args) {
  PlccRun r;
  std::string cmd = std::string("'") + RK_PLCC_PATH + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace

TEST(Plcc, HelpAndVersion) {
  PlccRun help = Plcc("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: plcc"), std::string::npos);

  PlccRun version = Plcc("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("plcc ") + RK_VERSION_TEXT + "\n");
}

TEST(Plcc, BadUsageIsOneLineAndExitTwo) {
  for (const char* args : {"--frobnicate", "nosuchcommand", ""}) {
    PlccRun r = Plcc(args);
    EXPECT_EQ(r.code, 2) << args;
    ASSERT_FALSE(r.out.empty()) << args;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line for: " << args;
  }
}

TEST(Plcc, InfoPrintsLibraryTexts) {
  PlccRun r = Plcc("info");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("text 1005: error"), std::string::npos) << r.out;
}
