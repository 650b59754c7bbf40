// plcc build -j N: the units of a build compiled on several threads give the
// build of one thread, byte for byte: standard output, standard error, the
// exit code and every list file; and a thread count that is no whole number
// from 1 on is a usage error.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "PlccTestSupport.h"

using namespace plcc_test;

namespace {

namespace fs = std::filesystem;

// Every module text file of the tests' data and of the examples.
std::vector<fs::path> ModuleTextFiles() {
  std::vector<fs::path> files;
  for (const fs::path& root : {fs::path(RK_TEST_DATA_DIR), fs::path(RK_SOURCE_DIR) / "examples"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file() && entry.path().extension() == ".st") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct BuildResult {
  std::string out;
  std::string err;
  int code = -1;
  std::vector<std::string> lists;  // ST, FBD, LD, SFC, MACRO, Deps
};

// plcc build in the file's folder (names in messages are then the same
// relative ones whatever the run), with the list files in a folder of their own.
BuildResult BuildIn(const fs::path& file, const std::string& flags, int threads) {
  ListDir lists("threads" + std::to_string(threads));
  BuildResult result;
  const std::string errPath = TempPath("threads_err" + std::to_string(threads), ".txt");
  const std::string cmd = "cd " + Quoted(file.parent_path().string()) + " && '" + RK_PLCC_PATH + "' build " +
                          Quoted(file.filename().string()) + " " + flags + " --lists " + Quoted(lists.path) +
                          " -j " + std::to_string(threads) + " 2>" + Quoted(errPath);
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadAll(errPath);
  std::remove(errPath.c_str());
  for (const char* name : {"ST.lst", "FBD.lst", "LD.lst", "SFC.lst", "MACRO.lst", "Deps.lst"})
    result.lists.push_back(ReadAll(lists.path + "/" + name));
  return result;
}

TEST(PlccBuildThreads, EveryModuleBuildsOnEightThreadsAsOnOne) {
  const std::vector<fs::path> files = ModuleTextFiles();
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    for (const std::string flags : {"--il --order", "--all --il --order"}) {
      SCOPED_TRACE(file.string() + " " + flags);
      const BuildResult one = BuildIn(file, flags, 1);
      const BuildResult eight = BuildIn(file, flags, 8);
      ASSERT_NE(one.code, -1);
      EXPECT_EQ(eight.code, one.code);
      EXPECT_EQ(eight.out, one.out);
      EXPECT_EQ(eight.err, one.err);
      ASSERT_EQ(eight.lists.size(), one.lists.size());
      for (std::size_t i = 0; i < one.lists.size(); ++i) EXPECT_EQ(eight.lists[i], one.lists[i]) << "list file " << i;
    }
  }
}

// A pass of hundreds of units takes paths that the fixtures' passes of a
// few do not: the identifiers kept for the pass's threads, and its results
// freed on a thread of their own; before it, the program that calls the
// blocks is compiled while the threads compile the blocks its ST parse
// tells of.
TEST(PlccBuildThreads, PassOfHundredsOfBlocks) {
  constexpr int kBlocks = 300;
  std::string text =
      "FUNCTION Twice : INT { CODE:ST }\nVAR_INPUT v : INT; END_VAR\nTwice := v * 2;\nEND_FUNCTION\n";
  for (int i = 0; i < kBlocks; ++i) {
    const std::string n = std::to_string(i);
    text += "FUNCTION_BLOCK Block" + n + " { CODE:ST }\nVAR_INPUT in : INT; END_VAR\nVAR_OUTPUT out : INT; END_VAR\n" +
            "VAR t" + n + " : INT; END_VAR\nt" + n + " := Twice(in) + " + n + ";\nIF t" + n + " > " + n +
            " THEN\n  out := t" + n + ";\nELSE\n  out := in;\nEND_IF;\nEND_FUNCTION_BLOCK\n";
  }
  text += "PROGRAM Main { CODE:ST }\nVAR\n  x : INT;\n";
  for (int i = 0; i < kBlocks; ++i) text += "  b" + std::to_string(i) + " : Block" + std::to_string(i) + ";\n";
  text += "END_VAR\n";
  for (int i = 0; i < kBlocks; ++i) text += "b" + std::to_string(i) + "(in := x);\n";
  text += "x := b0.out;\nEND_PROGRAM\nRESOURCE PLC ON CPU\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\n"
          "END_RESOURCE\nPROGRAM Main WITH Cyclic;\n";
  const TempFile file("threads_blocks", text);
  const BuildResult one = BuildIn(fs::path(file.path), "--il --order", 1);
  const BuildResult eight = BuildIn(fs::path(file.path), "--il --order", 8);
  EXPECT_EQ(one.code, 0) << one.err;
  EXPECT_NE(one.err.find("build succeeded: " + std::to_string(kBlocks + 2) + " units"), std::string::npos) << one.err;
  EXPECT_EQ(eight.code, one.code);
  EXPECT_EQ(eight.out, one.out);
  EXPECT_EQ(eight.err, one.err);
  ASSERT_EQ(eight.lists.size(), one.lists.size());
  for (std::size_t i = 0; i < one.lists.size(); ++i) EXPECT_EQ(eight.lists[i], one.lists[i]) << "list file " << i;
}

// The fixtures of several units a pass: the build succeeds and its list
// files hold every unit; where two units of a pass fail, only the first
// one's message is shown, as on one thread.
TEST(PlccBuildThreads, PassesOfSeveralUnits) {
  const BuildResult passes = BuildIn(fs::path(DataPath("build-threads/passes.st")), "--il --order", 8);
  EXPECT_EQ(passes.code, 0) << passes.err;
  for (const char* unit : {"PROGRAM Fill", "PROGRAM Drain", "PROGRAM Mix", "PROGRAM Chart", "FUNCTION BLOCK Pump",
                           "FUNCTION BLOCK Valve", "FUNCTION BLOCK Timer", "FUNCTION Clip"})
    EXPECT_NE(passes.out.find(std::string("---- ") + unit + " ----\n"), std::string::npos) << unit;
  for (const char* unit : {"Fill", "Drain", "Mix", "Pump", "Valve", "Timer", "Clip"})
    EXPECT_NE(passes.lists[0].find(unit), std::string::npos) << unit;

  const BuildResult errors = BuildIn(fs::path(DataPath("build-threads/errors.st")), "--il --order", 8);
  EXPECT_EQ(errors.code, 1);
  EXPECT_NE(errors.err.find("Nope"), std::string::npos) << errors.err;
  EXPECT_EQ(errors.err.find("NotThere"), std::string::npos) << errors.err;
  EXPECT_NE(errors.err.find("units with errors: Second\n"), std::string::npos) << errors.err;
}

TEST(PlccBuildThreads, ThreadCountIsAWholeNumberFromOneOnJoinedOrApart) {
  const std::string module = DataPath("build-threads/passes.st");
  for (const std::string value : {"0", "-1", "two", "3x", "1.5", "''", "99999999999"}) {
    SCOPED_TRACE(value);
    const PlccSplitRun run = PlccSplit("build " + Quoted(module) + " -j " + value);
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("-j needs a whole number from 1 on (N)"), std::string::npos) << run.err;
  }
  // The count joined on is read alike, and judged alike.
  const PlccSplitRun joined = PlccSplit("build " + Quoted(module) + " --order -j3");
  const PlccSplitRun apart = PlccSplit("build " + Quoted(module) + " --order -j 3");
  EXPECT_EQ(joined.code, 0) << joined.err;
  EXPECT_EQ(joined.out, apart.out);
  EXPECT_EQ(joined.err, apart.err);
  const PlccSplitRun joinedBad = PlccSplit("build " + Quoted(module) + " -j0");
  EXPECT_EQ(joinedBad.code, 2);
  EXPECT_NE(joinedBad.err.find("-j needs a whole number from 1 on (N), not '0'"), std::string::npos) << joinedBad.err;
  const PlccSplitRun unknown = PlccSplit("build " + Quoted(module) + " -x3");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unknown option '-x3'"), std::string::npos) << unknown.err;

  const PlccSplitRun missing = PlccSplit("build " + Quoted(module) + " -j");
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("-j needs a value (N)"), std::string::npos) << missing.err;

  const PlccRun help = Plcc("build --help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("[-j N]"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("compile on N threads"), std::string::npos) << help.out;
}

}  // namespace
