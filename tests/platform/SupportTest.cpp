/*
 * Exercises the support helpers: Base64, hashing, UTF-8 conversion, paths, whole-file reading,
 * text splitting and replacing, timing, memory reports and product information. The tests are
 * independent of each other, and the file test writes its own input through the two helpers at the
 * top. Much of what is pinned down is behaviour at the edges, such as null, empty or malformed
 * input and whether an output argument is changed by a failing call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/Support.h"

namespace {

// The process id in the name keeps test runs that go on at the same time from writing to the same
// file.
std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + "rk_support_" + std::to_string(::getpid()) + "_" + name;
}

// Replaces the whole file, so one path can serve several contents in turn. Binary mode keeps line
// feeds and encoding marks exactly as given.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(Base64, RoundTripOfEveryLength) {
  std::vector<BYTE> data;
  // Since 7 is odd, i * 7 + 3 modulo 256 takes each byte value exactly once over the 256 rounds,
  // so the full-length case covers them all.
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<BYTE>(i * 7 + 3));
  // The lengths are 0 to 8 one by one, then steps of 31: 39, 70 and so on up to 256, which is 8 +
  // 8 * 31. This meets each remainder modulo 3, and so each form of padding.
  for (std::size_t n = 0; n <= data.size(); n += (n < 8 ? 1 : 31)) {
    CString text = encodeBase64(data.data(), n);
    // Each started group of three bytes gives four characters: 4 bytes give (4 + 2) / 3 = 2
    // groups, so 8 characters.
    EXPECT_EQ(static_cast<std::size_t>(text.GetLength()), (n + 2) / 3 * 4);
    // The preset value shows that the length is written even when it is 0. Empty input decodes to
    // a non-null array, which tells it apart from a failure.
    std::size_t length = 12345;
    std::unique_ptr<BYTE[]> back(decodeBase64(text, length));
    ASSERT_NE(back, nullptr) << n;
    ASSERT_EQ(length, n);
    EXPECT_EQ(std::memcmp(back.get(), data.data(), n), 0) << n;
  }
}

TEST(Base64, KnownTexts) {
  const BYTE man[] = {'M', 'a', 'n', 'M', 'a'};
  EXPECT_EQ(encodeBase64(man, 3), L"TWFu");
  EXPECT_EQ(encodeBase64(man, 4), L"TWFuTQ==");
  EXPECT_EQ(encodeBase64(man, 5), L"TWFuTWE=");
  std::size_t length = 0;
  std::unique_ptr<BYTE[]> b(decodeBase64(L"TWFu\r\n TWE=", length));  // line breaks are skipped
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::memcmp(b.get(), man, 5), 0);
}

TEST(Base64, BadTextGivesNull) {
  // In turn: a character outside the alphabet, padding before data, an incomplete group, a group
  // of padding alone, a single character that holds only 6 bits, a non-ASCII character, and data
  // after the padding.
  for (const wchar_t* bad : {L"TWF*", L"TW=u", L"TWFuT", L"TWFu====", L"T===", L"\u00E4AAA", L"TWE=TWE="}) {
    std::size_t length = 99;
    BYTE* b = decodeBase64(bad, length);
    EXPECT_EQ(b, nullptr) << TStringToUtf8(bad);
    EXPECT_EQ(length, 0u);
    // The array belongs to the caller. Deleting null does nothing, so this matters only when the
    // expectation above fails.
    delete[] b;
  }
  std::size_t length = 99;
  EXPECT_EQ(decodeBase64(nullptr, length), nullptr);
}

TEST(Hash, DeterministicAndChainable) {
  EXPECT_EQ(Hash(L"", 5381), 5381u);
  // One step multiplies the state by 33 and adds the character: 5381 * 33 + 97 = 177670.
  EXPECT_EQ(Hash(L"a", 5381), 5381u * 33u + 'a');
  EXPECT_EQ(Hash(L"input", 0), Hash(L"input", 0));
  EXPECT_NE(Hash(L"input", 0), Hash(L"Input", 0));
  EXPECT_NE(Hash(L"ab", 0), Hash(L"ba", 0));
  // Chaining equals hashing the joined text (the seed carries the state).
  EXPECT_EQ(Hash(L"IN2", Hash(L"IN1", Hash(L"input", 0))), Hash(L"inputIN1IN2", 0));
  EXPECT_EQ(Hash(L"0123456789abcdef", 5381), 0xD5080287u);  // fixed across runs and builds
}

TEST(Utf8, ConversionBothWays) {
  // The literals are split before the letter e because it is a hex digit and would otherwise be
  // read as part of the escape.
  EXPECT_EQ(Utf8ToCString("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"), L"Gr\u00FC\u00DFe \u20AC");
  EXPECT_EQ(TStringToUtf8(CString(L"Gr\u00FC\u00DFe \u20AC")), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_EQ(TStringToUtf8(static_cast<const wchar_t*>(nullptr)), "");
  EXPECT_EQ(Utf8ToCString(static_cast<const char*>(nullptr)), L"");
  // The std::string form goes by the length, so the zero byte in the middle does not end the text.
  EXPECT_EQ(Utf8ToCString(std::string("a\0b", 3)).GetLength(), 3);
}

TEST(CPath, NameParts) {
  CPath p(L"/work/projects/Lib.Std.plclib");
  EXPECT_EQ(p.Name(), L"Lib.Std");
  EXPECT_EQ(p.FileName(), L"Lib.Std.plclib");
  EXPECT_EQ(p.Extension(), L"plclib");
  EXPECT_EQ(p.Folder(), L"/work/projects");
  CPath win(L"C:\\Projects\\Main.pro");
  EXPECT_EQ(win.Name(), L"Main");
  EXPECT_EQ(win.Folder(), L"C:\\Projects");
  EXPECT_EQ(CPath(L"noext").Name(), L"noext");
  EXPECT_EQ(CPath(L"noext").Folder(), L"");
  EXPECT_EQ(CPath(L"dir.v2/file").Name(), L"file");  // a dot in a folder is no extension
  EXPECT_EQ(CPath(L"/a/.hidden").Name(), L".hidden");
  EXPECT_EQ(CPath(L"").Name(), L"");
  // With true as the second argument the path is a folder: the closing separator is passed over
  // and the dot belongs to the name.
  EXPECT_EQ(CPath(L"/work/my.folder/", true).Name(), L"my.folder");
  // With true as the third argument backslashes become slashes, doubled separators shrink to one
  // and the closing one goes.
  CPath n(L"a\\\\b//c.txt/", false, true);
  EXPECT_EQ(n.GetPath(), L"a/b/c.txt");
  EXPECT_EQ(n.Name(), L"c");
}

TEST(CFileManager, ReadFullFileDecodesTheText) {
  const std::string path = TempPath("read.txt");
  CString text;
  WriteBytes(path, "\xEF\xBB\xBF" "PROGRAM \xC3\xA4\nEND");
  ASSERT_TRUE(CFileManager::ReadFullFile(CString(path.c_str()), text));
  EXPECT_EQ(text, L"PROGRAM \u00E4\nEND");
  WriteBytes(path, "plain");
  ASSERT_TRUE(CFileManager::ReadFullFile(CString(path.c_str()), text));
  EXPECT_EQ(text, L"plain");
  // The explicit length of 6 is needed because the bytes contain zeros.
  WriteBytes(path, std::string("\xFF\xFE" "a\0\xE4\0", 6));  // UTF-16 with its mark
  ASSERT_TRUE(CFileManager::ReadFullFile(CString(path.c_str()), text));
  EXPECT_EQ(text, L"a\u00E4");
  WriteBytes(path, "caf\xE9");  // not UTF-8: read as Latin-1, nothing lost
  ASSERT_TRUE(CFileManager::ReadFullFile(CString(path.c_str()), text));
  EXPECT_EQ(text, L"caf\u00E9");
  WriteBytes(path, "");
  ASSERT_TRUE(CFileManager::ReadFullFile(CString(path.c_str()), text));
  EXPECT_TRUE(text.IsEmpty());
  std::remove(path.c_str());
  // A failed read must leave the caller's text alone, so it is filled beforehand.
  text = L"kept";
  EXPECT_FALSE(CFileManager::ReadFullFile(CString(path.c_str()), text));
  EXPECT_EQ(text, L"kept");
  EXPECT_FALSE(CFileManager::ReadFullFile(nullptr, text));
  EXPECT_FALSE(CFileManager::ReadFullFile(CString(::testing::TempDir().c_str()), text));  // a folder
  EXPECT_EQ(text, L"kept");
}

TEST(CTokString, SplitsOutsideQuotes) {
  // The separator between the quotes does not split, and the quotes remain in the token.
  CTokString t(L"a,'b,c',,d", L",", L'\'');
  ASSERT_EQ(t.NumToks(), 4);
  EXPECT_EQ(t[0], L"a");
  EXPECT_EQ(t[1], L"'b,c'");
  EXPECT_EQ(t[2], L"");
  EXPECT_EQ(t[3], L"d");
  EXPECT_EQ(t[4], L"");
  EXPECT_EQ(t[-1], L"");
  CTokString lines(L"LD a\nST b\n", L"\n");
  // The text after the last line feed counts as a token even though it is empty.
  ASSERT_EQ(lines.NumToks(), 3);
  EXPECT_EQ(lines[1], L"ST b");
  EXPECT_EQ(CTokString(L"", L",").NumToks(), 0);
  EXPECT_EQ(CTokString(L"abc", L"").NumToks(), 1);
  EXPECT_EQ(CTokString(L"x|y", L"|", 0).NumToks(), 2);
}

TEST(SplitString, CountsParts) {
  std::vector<CString> parts{L"old"};
  EXPECT_EQ(SplitString(L"DB1.2.3", L".", parts), 3);
  EXPECT_EQ(parts[0], L"DB1");
  EXPECT_EQ(parts[2], L"3");
  EXPECT_EQ(SplitString(L"a..b", L".", parts), 3);
  EXPECT_EQ(parts[1], L"");
  EXPECT_EQ(SplitString(L"a..b", L".", parts, true), 2);
  EXPECT_EQ(SplitString(L"", L".", parts), 0);
  EXPECT_TRUE(parts.empty());
}

TEST(StringUtilities, StartsEndsWith) {
  EXPECT_TRUE(StringStartsWith(L"$$TMP1", L"$$"));
  EXPECT_FALSE(StringStartsWith(L"$", L"$$"));
  EXPECT_TRUE(StringStartsWith(L"abc", L""));
  EXPECT_FALSE(StringStartsWith(L"Abc", L"ab"));
  EXPECT_TRUE(StringStartsWith(L"Abc", L"ab", true));
  EXPECT_TRUE(StringEndsWith(L"IN1$in", L"$in"));
  EXPECT_FALSE(StringEndsWith(L"in", L"$in"));
  EXPECT_TRUE(StringEndsWith(L"X$IN", L"$in", true));
  EXPECT_FALSE(StringEndsWith(nullptr, L"a"));
  EXPECT_EQ(FormatString(L"%s=%d", L"x", 5), L"x=5");
  // A missing argument formats as nothing, unlike printf, where it would be undefined.
  EXPECT_EQ(FormatString(L"%s=%d", L"x"), L"x=");
}

TEST(StringUtilities, IsXMLString) {
  EXPECT_TRUE(IsXMLString(L"<FBD><network/></FBD>"));
  EXPECT_TRUE(IsXMLString(L"\uFEFF  <?xml version=\"1.0\"?>\n<LD/>\n"));
  EXPECT_TRUE(IsXMLString(L"<!-- c --><a/>"));
  EXPECT_FALSE(IsXMLString(L"$N:1^10,20 $E"));  // the legacy network text
  EXPECT_FALSE(IsXMLString(L""));
  EXPECT_FALSE(IsXMLString(nullptr));
  EXPECT_FALSE(IsXMLString(L"< a>"));
  EXPECT_FALSE(IsXMLString(L"<a"));
  EXPECT_FALSE(IsXMLString(L"a < b > c"));
}

TEST(StringUtilities, ReplaceWithRange) {
  // Both ends of a range are inclusive. The first a stands at 4, so 4 to 4 holds it whole. That
  // replacement adds two characters and moves ab from 13 to 15, where the range 15 to 15 covers
  // only its first letter.
  std::string text = "VAR a : INT; ab : INT; a2 : a; END_VAR";
  // Only the occurrence wholly inside the range is replaced.
  EXPECT_EQ(utils::ReplaceWithRange(text, "a", "xyz", 4, 4), 1);
  EXPECT_EQ(text, "VAR xyz : INT; ab : INT; a2 : a; END_VAR");
  EXPECT_EQ(utils::ReplaceWithRange(text, "ab", "q", 15, 15), 0);  // crosses the end of the range
  // An end beyond the text is allowed, and the INT inside a freshly written DINT is not replaced
  // again.
  EXPECT_EQ(utils::ReplaceWithRange(text, "INT", "DINT", 0, 1000), 2);
  EXPECT_EQ(text, "VAR xyz : DINT; ab : DINT; a2 : a; END_VAR");
  EXPECT_EQ(utils::ReplaceWithRange(text, "a", "b", 10, 5), 0);
  EXPECT_EQ(utils::ReplaceWithRange(text, "", "b", 0, 5), 0);
  CString w(L"a\u00E4a\u00E4");
  EXPECT_EQ(utils::ReplaceWithRange(w, L"\u00E4", L"ae", 2, 3), 1);
  EXPECT_EQ(w, L"a\u00E4aae");
}

TEST(Timing, HighResTickIsMonotonic) {
  std::uint64_t a = GetHighResTick();
  std::uint64_t b = GetHighResTick();
  // Two readings may fall into the same tick, so equality is accepted.
  EXPECT_LE(a, b);
  EXPECT_GT(GetHighResTickFrequency(), 0u);
}

TEST(CRuntimeMemReport, RecordsPoints) {
  CRuntimeMemReport r;
  r.Initialize("** report **", 20, 2);
  r.MeasurePoint("first");
  r.MeasurePoint("second");
  r.MeasurePoint("third");  // beyond the limit
  ASSERT_EQ(r.GetPoints().size(), 2u);
  EXPECT_EQ(r.GetPoints()[1].text, "second");
  EXPECT_GT(r.GetPoints()[0].residentBytes, 0u);
  std::string report = r.GetReport();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // Blanks pad the label to the width of 20 set above.
  EXPECT_EQ(report.rfind("** report **\nfirst               ", 0), 0u) << report;
  EXPECT_NE(report.find("second"), std::string::npos);
  r.Initialize("again", 60, -1);
  EXPECT_TRUE(r.GetPoints().empty());
}

TEST(CVersionInfo, RunningProduct) {
  CVersionInfo v;
  EXPECT_EQ(v.ProductName(), L"RkPlcCmp");
  EXPECT_EQ(v.CompanyName(), L"RkPlcCmp");
  EXPECT_EQ(v.ProductVersion(), CString(RK_VERSION_TEXT));
  // The information is static, so v, made earlier, sees the change at once. Null keeps the
  // built-in product name, and the reset below stops the host values from reaching other tests.
  CVersionInfo::SetProductInfo(L"Host Ltd", nullptr, L"9.1");
  EXPECT_EQ(v.CompanyName(), L"Host Ltd");
  EXPECT_EQ(v.ProductName(), L"RkPlcCmp");
  EXPECT_EQ(v.ProductVersion(), L"9.1");
  CVersionInfo::ResetProductInfo();
  EXPECT_EQ(v.CompanyName(), L"RkPlcCmp");
}
