// Helpers shared by the plcc end-to-end tests: running the program, reading
// the files it writes, naming temporary files and cutting its IL listing
// into units.

#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace plcc_test {

struct PlccRun {
  std::string out;
  int code = -1;
};

// Runs plcc with the arguments; standard error is folded into the output.
inline PlccRun Plcc(const std::string& args) {
  PlccRun r;
  const std::string cmd = std::string("'") + RK_PLCC_PATH + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Runs plcc with the arguments, standard output and standard error apart.
struct PlccSplitRun {
  std::string out;
  std::string err;
  int code = -1;
};

inline PlccSplitRun PlccSplit(const std::string& args) {
  const std::string errPath = ::testing::TempDir() + "plcc_stderr_" + std::to_string(::getpid()) + "_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  PlccSplitRun split;
  const std::string cmd = std::string("'") + RK_PLCC_PATH + "' " + args + " 2>'" + errPath + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return split;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) split.out.append(buf.data(), n);
  const int status = pclose(p);
  split.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  split.err = text.str();
  std::remove(errPath.c_str());
  return split;
}

// Runs plcc build with the arguments.
inline PlccRun Build(const std::string& args) { return Plcc("build " + args); }

// The path as one shell word.
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A file below the tests' data folder.
inline std::string DataPath(const std::string& relative) { return std::string(RK_TEST_DATA_DIR) + "/" + relative; }

// The bundled example module.
inline std::string DemoPath() { return std::string(RK_SOURCE_DIR) + "/examples/demo.st"; }

// The whole file, byte for byte ("" when it cannot be read).
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A path in the temporary folder that no other test file (tag), process or
// test uses: "plcc_<tag>_<pid>_<test name><suffix>".
inline std::string TempPath(const std::string& tag, const std::string& suffix) {
  return ::testing::TempDir() + "plcc_" + tag + "_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
}

// A text in a file of its own, removed at the end.
struct TempFile {
  std::string path;
  TempFile(const std::string& tag, const std::string& text, const std::string& suffix = ".st")
      : path(TempPath(tag, suffix)) {
    std::ofstream(path, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

// A fresh folder for plcc's list files, "/tmp/plcc_<tag>_lists_XXXXXX",
// removed at the end with the list files plcc writes into it. path is empty
// when the folder cannot be made.
struct ListDir {
  std::string path;
  explicit ListDir(const std::string& tag) {
    std::string pattern = "/tmp/plcc_" + tag + "_lists_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ListDir() {
    if (path.empty()) return;
    for (const char* name : {"ST.lst", "FBD.lst", "LD.lst", "SFC.lst", "MACRO.lst", "Deps.lst"})
      std::remove((path + "/" + name).c_str());
    rmdir(path.c_str());
  }
  ListDir(const ListDir&) = delete;
  ListDir& operator=(const ListDir&) = delete;
};

// The text between the line that holds from and the next line that starts
// with "----" or "build " (or the end).
inline std::string Section(const std::string& out, const std::string& from) {
  const std::size_t start = out.find(from);
  if (start == std::string::npos) return "";
  const std::size_t body = out.find('\n', start) + 1;
  std::size_t end = out.find("\n----", body - 1);
  const std::size_t summary = out.find("\nbuild ", body - 1);
  if (end == std::string::npos || (summary != std::string::npos && summary < end)) end = summary;
  return out.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

// The IL plcc shows for the unit headed title ("PROGRAM Main").
inline std::string UnitIL(const std::string& out, const std::string& title) {
  return Section(out, "---- " + title + " ----\n");
}

}  // namespace plcc_test
