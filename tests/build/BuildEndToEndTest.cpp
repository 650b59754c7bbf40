// A whole build through CPlcModulePreprocessor::Execute: progress texts, the
// ready flag, the Deps list file and the MACRO list file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "BuildTestSupport.h"

namespace {

using Names = std::vector<std::wstring>;

// Keeps each progress call in order, the text and its value at the same index, so a test can
// compare the whole sequence at once.
class RecordingProgress : public CPlcProgressSink {
 public:
  void ShowProgress(const CString& text, int value) override {
    texts.push_back(text.GetString());
    values.push_back(value);
  }
  std::vector<std::wstring> texts;
  std::vector<int> values;
};

// A fresh directory for list files, removed with its files.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name into this array, so it must be writable and not a pointer to a
    // literal.
    char pattern[] = "/tmp/rk_e2e_XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
  }
  ~TempDir() {
    // rmdir removes only an empty directory, so the files go first. A test that writes a file
    // under another name must add it to this list; removing one that was not made does no harm.
    for (const char* name : {"/deps.lst", "/macro.lst"}) std::remove((path_ + name).c_str());
    rmdir(path_.c_str());
  }
  std::string File(const char* name) const { return path_ + "/" + name; }
  static CString Wide(const std::string& text) { return CString(Utf8ToWide(text.data(), text.size())); }

 private:
  std::string path_;
};

// Binary mode keeps the line ends as written, which the exact comparisons need. A file that cannot
// be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A small chain of dependencies: Main holds a Mover, and Mover holds a Pt. The orders expected
// below follow from it.
const wchar_t kModule[] =
    L"TYPE\n  Pt : STRUCT x : INT; y : INT; END_STRUCT\nEND_TYPE\n"
    L"FUNCTION_BLOCK Mover { CODE:IL }\nVAR p : Pt; END_VAR\nLD p.x\nST p.y\nEND_FUNCTION_BLOCK\n"
    L"PROGRAM Main { CODE:IL }\nVAR m : Mover; END_VAR\nCAL m\nEND_PROGRAM\n"
    L"PROGRAM Main WITH Fast;\n";

TEST(BuildEndToEnd, ProgressTextsComeInPhaseOrderWithValueOne) {
  BuiltModule m;
  ASSERT_TRUE(m.Load(kModule)) << m.Messages();
  RecordingProgress progress;
  // The environment must be filled before Build, which hands it to the driver it creates.
  m.env.pProgress = &progress;
  m.env.progressText1 = L"types";
  m.env.progressText2 = L"two";
  m.env.progressText3 = L"tasks";
  m.env.progressText4 = L"four";
  m.env.progressText5 = L"five";
  ASSERT_TRUE(m.Build()) << m.Messages();
  // The whole list is compared, so showing "two" or "four", or showing "five" only once, fails the
  // test.
  EXPECT_EQ(progress.texts, (Names{L"types", L"five", L"tasks", L"five"}));
  EXPECT_EQ(progress.values, (std::vector<int>{1, 1, 1, 1}));
}

TEST(BuildEndToEnd, ReadyOnlyAfterASuccessfulBuild) {
  BuiltModule good;
  ASSERT_TRUE(good.Load(kModule)) << good.Messages();
  EXPECT_FALSE(good.module.GetBuildSet().IsReady());
  ASSERT_TRUE(good.Build()) << good.Messages();
  EXPECT_TRUE(good.module.GetBuildSet().IsReady());
  // What is used comes before its user: Mover is built before Main, and Pt is allocated before
  // Mover, which contains it.
  EXPECT_EQ(good.BuildOrder(), (Names{L"Mover", L"Main"}));
  EXPECT_EQ(good.AllocationOrder(), (Names{L"Pt", L"Mover"}));

  BuiltModule bad;
  // The stray bracket gets past the reader, so the load has to succeed and it is the build that
  // fails.
  ASSERT_TRUE(bad.Load(L"PROGRAM Main { CODE:IL }\nLD 1 )\nEND_PROGRAM\nPROGRAM Main WITH Fast;\n")) << bad.Messages();
  EXPECT_FALSE(bad.Build());
  EXPECT_FALSE(bad.module.GetBuildSet().IsReady());
}

TEST(BuildEndToEnd, DepsFileHoldsBothMatricesAndOrders) {
  TempDir dir;
  BuiltModule m;
  ASSERT_TRUE(m.Load(kModule)) << m.Messages();
  // The list file has to be set up before Build, since the driver receives files when it is
  // created there.
  m.files.Intialize(nullptr, nullptr, nullptr, nullptr, nullptr, TempDir::Wide(dir.File("deps.lst")), &m.errors);
  ASSERT_NE(m.files.GetDepsLstFilePtr(), nullptr);
  ASSERT_TRUE(m.Build()) << m.Messages();
  // Closed before reading, so that text still buffered reaches the disk.
  m.files.GetDepsLstFilePtr()->Close();
  const std::string deps = ReadAll(dir.File("deps.lst"));
  // Each part is looked for on its own, so one run reports all that are missing, together with the
  // whole file.
  for (const char* part : {"***** DIRECT DEPENDENCIES MATRIX -- POUs -- *****",
                           "***** FULL DEPENDENCIES MATRIX -- POUs -- *****",
                           "***** DIRECT DEPENDENCIES MATRIX -- DATA -- *****",
                           "***** FULL DEPENDENCIES MATRIX -- DATA -- *****", "***** COMPUTATION ORDER *****",
                           "***** RECURSIVE ELEMENTS *****", "None\n\n", "_$$DUMMY_POU_OBJECT$$_",
                           "_$$DUMMY_DATA_OBJECT$$_"})
    EXPECT_NE(deps.find(part), std::string::npos) << part << "\n" << deps;
  // The POU dump comes before the data dump.
  EXPECT_LT(deps.find("-- POUs --"), deps.find("-- DATA --"));
}

// Main calls the macro and Plain does not, so only Main may leave a trace in the list file. Both
// are bound to a task.
TEST(BuildEndToEnd, MacroListFileGetsABlockOnlyForExpandedILUnits) {
  TempDir dir;
  BuiltModule m;
  ASSERT_TRUE(m.Load(L"MACRO Twice PAR_MACRO END_PAR { CODE:IL }\nADD 2\nEND_MACRO\n"
                     L"PROGRAM Plain { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nST n\nEND_PROGRAM\n"
                     L"PROGRAM Main { CODE:IL }\nVAR n : INT; END_VAR\nLD n\nTwice\nST n\nEND_PROGRAM\n"
                     L"PROGRAM Main WITH Fast;\nPROGRAM Plain WITH Fast;\n"))
      << m.Messages();
  m.env.bListFiles = true;
  m.files.Intialize(nullptr, nullptr, nullptr, nullptr, TempDir::Wide(dir.File("macro.lst")), nullptr, &m.errors);
  ASSERT_NE(m.files.GetMACROLstFilePtr(), nullptr);
  ASSERT_TRUE(m.Build()) << m.Messages();
  m.files.GetMACROLstFilePtr()->Close();
  const std::string text = ReadAll(dir.File("macro.lst"));
  EXPECT_EQ(text.find("Plain"), std::string::npos) << text;
  // rfind from position 0 can match only at the very start, so this checks that the file begins
  // with Main's block.
  EXPECT_EQ(text.rfind("\nPROGRAM\tMain\n\n{SRC:Main}\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n\nEND_PROGRAM\n\n"), std::string::npos) << text;
  // The expanded body replaced the call.
  EXPECT_EQ(text.find("Twice"), std::string::npos) << text;
  // This line stands only in the macro's body in the source, so finding it under Main shows that
  // the body was inserted.
  EXPECT_NE(text.find("ADD 2"), std::string::npos) << text;
}

}  // namespace
