/*
 * Checks the trace base class and its file sink. Print and PrintV filter by mask, format the text
 * and hand it to the virtual Output in two calls, first the indent and then the text, so
 * RecordingTrace can take the place of a sink and see what a subclass receives. The file tests
 * write real files, read them back and delete them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/TraceContext.h"
#include "platform/Support.h"

namespace {

// Records every Output call.
class RecordingTrace : public CTraceContext {
 public:
  void Output(const wchar_t* text) override { calls.emplace_back(text); }
  std::vector<CString> calls;
};

std::string TempPath(const char* name) {
  // The process id keeps test runs that share the temp folder from overwriting each other's files.
  return std::string(::testing::TempDir()) + "rk_trace_" + std::to_string(::getpid()) + "_" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(CTraceContext, StartsEmpty) {
  CTraceContext t;
  EXPECT_EQ(t.GetActiveMask(), 0u);
  EXPECT_EQ(t.GetLevel(), 0u);
  EXPECT_TRUE(t.GetIndent().IsEmpty());
  EXPECT_FALSE(t.Create(L"anything"));
  t.Output(L"nothing");
  t.Close();
}

TEST(CTraceContext, MaskMustHoldEveryActiveBit) {
  struct Row {
    std::uint32_t mask;
    bool printed;
  };
  // With active mask 0x6 a message needs both bits to print: 0x6 and 0xF have them, 0x2 lacks 0x4,
  // and 0x9 has neither. A message mask of 0 prints regardless.
  for (Row r : {Row{0x2, false}, Row{0x6, true}, Row{0xF, true}, Row{0, true}, Row{0x4, false}, Row{0x9, false}}) {
    RecordingTrace t;
    t.SetActiveMask(0x6);
    t.Print(r.mask, L"x");
    EXPECT_EQ(t.calls.size(), r.printed ? 2u : 0u) << std::hex << r.mask;
  }
  RecordingTrace all;  // active mask 0: everything prints
  all.Print(0x80, L"x");
  EXPECT_EQ(all.calls.size(), 2u);
}

TEST(CTraceContext, OutputGetsTheIndentThenTheTextWithoutLineEnd) {
  RecordingTrace t;
  t.IncreaseLevel();
  t.Print(0, L"%s=%d", L"a", 5);
  ASSERT_EQ(t.calls.size(), 2u);
  EXPECT_EQ(t.calls[0], L"  ");
  EXPECT_EQ(t.calls[1], L"a=5");
  t.Print(0, L"%s %s", CString(L"only"));  // a missing argument stays harmless
  // Each Print adds two calls, so index 3 is the text of the second one.
  EXPECT_EQ(t.calls[3], L"only ");
}

TEST(CTraceContext, LevelsAndIndent) {
  RecordingTrace t;
  t.IncreaseLevel();
  t.IncreaseLevel();
  t.IncreaseLevel();
  t.DecreaseLevel();
  // Three steps up and one down leave level 2; at two spaces per level the indent below is four
  // spaces.
  EXPECT_EQ(t.GetLevel(), 2u);
  t.Print(0, L"line\n");
  ASSERT_EQ(t.calls.size(), 2u);
  EXPECT_EQ(t.calls[0], L"    ");
  EXPECT_EQ(t.calls[1], L"line\n");
  t.DecreaseLevel();
  t.DecreaseLevel();
  t.DecreaseLevel();  // at level 0: stays 0
  EXPECT_EQ(t.GetLevel(), 0u);
  EXPECT_TRUE(t.GetIndent().IsEmpty());
  t.IncreaseLevel();
  EXPECT_EQ(t.GetIndent(), L"  ");
}

TEST(CTraceContext, CopyIsMemberWise) {
  CTraceContext a;
  a.SetActiveMask(0x3);
  a.IncreaseLevel();
  CTraceContext b(a);
  EXPECT_EQ(b.GetActiveMask(), 0x3u);
  EXPECT_EQ(b.GetLevel(), 1u);
  EXPECT_EQ(b.GetIndent(), L"  ");
  CTraceContext c;
  c = a;
  EXPECT_EQ(c.GetIndent(), L"  ");
}

namespace {

void CallPrintV(CTraceContext& t, std::uint32_t mask, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // PrintV reads the list started here; va_end belongs to this function too, as the one that
  // called va_start.
  t.PrintV(mask, fmt, ap);
  va_end(ap);
}

}  // namespace

TEST(CTraceContext, PrintVForVaListCallers) {
  RecordingTrace t;
  t.SetActiveMask(0x1);
  CallPrintV(t, 0x1, L"%s:%d", L"n", 3);
  CallPrintV(t, 0x2, L"%s:%d", L"n", 4);
  ASSERT_EQ(t.calls.size(), 2u);
  EXPECT_EQ(t.calls[1], L"n:3");
}

TEST(CTraceToFile, OutputBeforeCreateWritesNothing) {
  CTraceToFile t;
  EXPECT_FALSE(t.IsOpen());
  t.Output(L"lost");
  t.Print(0, L"lost %d", 1);
  t.Close();
  EXPECT_FALSE(t.IsOpen());
}

TEST(CTraceToFile, CreateTruncatesAndWritesUtf8) {
  const std::string path = TempPath("trace.txt");
  {
    std::ofstream old(path);
    old << "old content that must go";
  }
  CTraceToFile t;
  ASSERT_TRUE(t.Create(CString(path.c_str())));
  t.IncreaseLevel();
  t.Print(0, L"%s\n", L"Gr\u00FC\u00DFe");
  t.Print(0, L"end");
  t.Close();
  // The indent goes in front of each Print, so "end" gets its two spaces as well, although the
  // level was raised only once.
  EXPECT_EQ(ReadAll(path), "  Gr\xC3\xBC\xC3\x9F" "e\n  end");
  t.Output(L"after close");
  EXPECT_EQ(ReadAll(path), "  Gr\xC3\xBC\xC3\x9F" "e\n  end");
  std::remove(path.c_str());
}

TEST(CTraceToFile, CreateOnUnwritablePathFails) {
  CTraceToFile t;
  EXPECT_FALSE(t.Create(L"/nonexistent-folder-rk/sub/trace.txt"));
  EXPECT_FALSE(t.IsOpen());
  EXPECT_FALSE(t.Create(L""));
  t.Output(L"nothing");
}

TEST(CTraceToFile, DeletedThroughTheBaseClosesTheFile) {
  const std::string path = TempPath("base.txt");
  // Held by a base pointer, so the file sink's destructor runs only if the base class has a
  // virtual one.
  std::unique_ptr<CTraceContext> t = std::make_unique<CTraceToFile>();
  ASSERT_TRUE(t->Create(CString(path.c_str())));
  t->Print(0, L"kept");
  t.reset();  // the file sink's destructor runs and flushes
  EXPECT_EQ(ReadAll(path), "kept");
  std::remove(path.c_str());
}
