#include "platform/StdioFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One write of a test: wide text through WriteString, or bytes through WriteUtf8.
struct Write {
  const wchar_t* wide;
  const char* utf8;
};

void Apply(CStdioFile& file, const std::vector<Write>& writes) {
  for (const Write& w : writes) {
    if (w.wide != nullptr) file.WriteString(w.wide);
    if (w.utf8 != nullptr) file.WriteUtf8(w.utf8, std::char_traits<char>::length(w.utf8));
  }
}

// A text captured in memory holds the bytes a file written the same way
// holds: wide text as UTF-8, UTF-8 bytes as they are, in write order.
TEST(StdioFile, CapturedTextHoldsTheBytesOfTheFile) {
  const std::vector<std::vector<Write>> cases = {
      {},
      {{L"", nullptr}},
      {{L"PROGRAM Main\n", nullptr}, {L"\tLD x\n", nullptr}},
      {{L"caf\u00e9 \u20ac ", nullptr}, {L"\U0001D11E\n", nullptr}},
      {{nullptr, "Deps\n"}, {L"\u00e4\u00f6\n", nullptr}, {nullptr, "\xC3\xA9.\n"}},
      // A lone surrogate is written as U+FFFD either way.
      {{L"a\xD800z", nullptr}},
  };
  std::string dir = ::testing::TempDir() + "stdiofile_XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  int n = 0;
  for (const auto& writes : cases) {
    SCOPED_TRACE(n);
    const std::string path = dir + "/f" + std::to_string(n++) + ".lst";
    CStdioFile file;
    ASSERT_TRUE(file.Open(CString(std::wstring(path.begin(), path.end()).c_str()),
                          CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText));
    Apply(file, writes);
    file.Close();

    std::string captured = "kept ";  // what was there stays in front
    CStdioFile text;
    ASSERT_TRUE(text.Open(captured));
    EXPECT_TRUE(text.IsOpen());
    Apply(text, writes);
    text.Close();
    EXPECT_FALSE(text.IsOpen());
    text.WriteString(L"after close");
    text.WriteUtf8("after", 5);
    EXPECT_EQ(captured, "kept " + ReadBytes(path));
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
