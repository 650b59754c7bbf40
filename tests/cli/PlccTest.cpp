/*
 * Runs plcc for the requests that need no input file (help, version, info and bad usage) and
 * checks the exit code and the output, into which standard error is folded.
 */
#include <gtest/gtest.h>

#include "PlccTestSupport.h"

using namespace plcc_test;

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
    // Empty output has to stop the test here: find would give npos and size() - 1 would wrap to
    // the same value, so the one-line check below would pass.
    ASSERT_FALSE(r.out.empty()) << args;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line for: " << args;
  }
}

TEST(Plcc, InfoPrintsLibraryTexts) {
  PlccRun r = Plcc("info");
  EXPECT_EQ(r.code, 0);
  // Position 0 means the output begins with this line.
  EXPECT_EQ(r.out.find(std::string("RkPlcCmp ") + RK_VERSION_TEXT + "\n"), 0u) << r.out;
  // The bundled library's units and the formats, not a bare string-table text.
  for (const char* text : {" TON,", " LIMIT,", "typed conversions (", "formats read:",
                           "PLCopen TC6 XML 2.00 and 2.01", "CODESYS text export", "formats written:"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  EXPECT_EQ(r.out.find("text 1005"), std::string::npos) << r.out;
}
