/*
 * Pins how CString treats edge positions, empty and null arguments, and how text passes between
 * wide characters and UTF-8. Within a test the same string is often changed step by step, so the
 * order of the expectations matters. The conversion tests rely on a wchar_t that holds a whole
 * code point such as 0x10FFFF, and expect U+FFFD in place of malformed input. The last test tries
 * NarrowCodes with a special code at every position of short texts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cwchar>

#include "platform/CString.h"
#include "platform/NarrowText.h"

TEST(CString, ExtractionClampsItsArguments) {
  CString s(L"abcdef");
  EXPECT_EQ(s.Mid(2), L"cdef");
  // The start is raised to 0 before the count applies, so two characters remain and not none.
  EXPECT_EQ(s.Mid(-3, 2), L"ab");
  EXPECT_EQ(s.Mid(1, 100), L"bcdef");
  EXPECT_EQ(s.Mid(1, -1), L"");
  EXPECT_EQ(s.Mid(6), L"");
  EXPECT_EQ(s.Mid(100, 2), L"");
  EXPECT_EQ(s.Mid(INT_MIN), L"abcdef");
  // Start plus count would overflow an int here, yet the result has to be empty.
  EXPECT_EQ(s.Mid(INT_MAX, INT_MAX), L"");
  EXPECT_EQ(s.Left(-1), L"");
  EXPECT_EQ(s.Left(2), L"ab");
  EXPECT_EQ(s.Left(100), L"abcdef");
  EXPECT_EQ(s.Right(2), L"ef");
  EXPECT_EQ(s.Right(100), L"abcdef");
  EXPECT_EQ(s.Right(0), L"");
  // The index equal to the length is allowed and reads the terminating null.
  EXPECT_EQ(s.GetAt(6), L'\0');
  EXPECT_EQ(CString(L"  abc").SpanIncluding(L" "), L"  ");
  EXPECT_EQ(CString(L"key=value").SpanExcluding(L"=:"), L"key");
}

TEST(CString, Find) {
  CString s(L"abcabc");
  EXPECT_EQ(s.Find(L'c'), 2);
  EXPECT_EQ(s.Find(L'c', 3), 5);
  EXPECT_EQ(s.Find(L'c', 10), -1);
  // The match at 1 lies before the start and is skipped; the result still counts from the
  // beginning of the text.
  EXPECT_EQ(s.Find(L"bc", 2), 4);
  EXPECT_EQ(s.Find(L"bc", -5), 1);
  // A start behind the end finds nothing, while a negative one, as above, means the beginning.
  EXPECT_EQ(s.Find(L"bc", 7), -1);
  EXPECT_EQ(s.Find(L"x"), -1);
  EXPECT_EQ(s.Find(L""), 0);
  EXPECT_EQ(s.ReverseFind(L'a'), 3);
  EXPECT_EQ(s.ReverseFind(L'x'), -1);
  EXPECT_EQ(s.FindOneOf(L"xc"), 2);
  EXPECT_EQ(s.FindOneOf(L""), -1);
}

TEST(CString, Replace) {
  CString s(L"aaaa");
  // Matches do not overlap: they are taken at 0 and 2, not at 1.
  EXPECT_EQ(s.Replace(L"aa", L"b"), 2);
  EXPECT_EQ(s, L"bb");
  s = L"aXa";
  EXPECT_EQ(s.Replace(L"a", L"aa"), 2);  // the replacement is not searched again
  EXPECT_EQ(s, L"aaXaa");
  // An empty search text matches nowhere, and a null replacement below deletes the match.
  EXPECT_EQ(s.Replace(L"", L"x"), 0);
  EXPECT_EQ(s.Replace(L"X", nullptr), 1);
  EXPECT_EQ(s, L"aaaa");
  EXPECT_EQ(s.Replace(L'a', L'c'), 4);
  EXPECT_EQ(s, L"cccc");
  EXPECT_EQ(s.Remove(L'c'), 4);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, InsertAndDeleteClamp) {
  CString s(L"abc");
  // Insert returns the new length, and a position outside the text is moved to the nearer end.
  EXPECT_EQ(s.Insert(100, L"x"), 4);
  EXPECT_EQ(s, L"abcx");
  EXPECT_EQ(s.Insert(-5, L'y'), 5);
  EXPECT_EQ(s, L"yabcx");
  EXPECT_EQ(s.Delete(1, 100), 1);
  EXPECT_EQ(s, L"y");
  // The start -1 counts as 0, so this removes the "y" and leaves length 0. The next call finds
  // nothing to delete.
  EXPECT_EQ(s.Delete(-1, 1), 0);
  EXPECT_EQ(s.Delete(5, 1), 0);
}

TEST(CString, Tokenize) {
  CString s(L"  a,,b ;c ");
  int pos = 0;
  std::vector<CString> tokens;
  // The position carries the state between calls and turns negative when no token is left; the
  // empty result of that last call is not stored. Runs of separators count as one, so ",," gives
  // no empty token.
  for (CString t = s.Tokenize(L", ;", pos); pos >= 0; t = s.Tokenize(L", ;", pos)) tokens.push_back(t);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0], L"a");
  EXPECT_EQ(tokens[1], L"b");
  EXPECT_EQ(tokens[2], L"c");
  EXPECT_EQ(pos, -1);
  // A position behind the ten characters is the end as well, not an error.
  pos = 100;
  EXPECT_EQ(s.Tokenize(L",", pos), L"");
  EXPECT_EQ(pos, -1);
  // No separators: the rest of the text once, then the end.
  pos = 2;
  EXPECT_EQ(s.Tokenize(L"", pos), L"a,,b ;c ");
  EXPECT_EQ(s.Tokenize(L"", pos), L"");
  EXPECT_EQ(pos, -1);
}

TEST(CString, Trim) {
  CString s(L" \t x y \r\n");
  EXPECT_EQ(s.Trim(), L"x y");
  s = L"xxaxx";
  EXPECT_EQ(s.Trim(L'x'), L"a");
  s = L"abcab";
  // The argument is a set of characters, not a prefix. TrimRight then works on the "cab" that this
  // call left in the string.
  EXPECT_EQ(s.TrimLeft(L"ab"), L"cab");
  EXPECT_EQ(s.TrimRight(L"ab"), L"c");
  s = L"\u00A0a";  // not ASCII white space
  EXPECT_EQ(s.Trim(), L"\u00A0a");
}

TEST(CString, CaseFoldsAsciiOnly) {
  CString s(L"\u00E4bc\u00DF");
  EXPECT_EQ(s.MakeUpper(), L"\u00E4BC\u00DF");
  s = L"\u00C4BC";
  EXPECT_EQ(s.MakeLower(), L"\u00C4bc");
  EXPECT_EQ(CString(L"abc").CompareNoCase(L"ABC"), 0);
  EXPECT_LT(CString(L"abc").CompareNoCase(L"ABD"), 0);
  EXPECT_GT(CString(L"abd").CompareNoCase(L"ABC"), 0);
  // As only ASCII folds, the two cases of an accented letter stay different.
  EXPECT_NE(CString(L"\u00E4").CompareNoCase(L"\u00C4"), 0);
  EXPECT_LT(CString(L"ab").CompareNoCase(L"ABC"), 0);
  // Folding goes to lower case: '_' sorts before letters.
  EXPECT_LT(CString(L"_").CompareNoCase(L"A"), 0);
  EXPECT_LT(CString(L"a").Compare(L"b"), 0);
  // A null text compares as less than a text with characters.
  EXPECT_EQ(CString(L"a").Compare(nullptr), 1);
}

TEST(CString, GetBufferAndReleaseBuffer) {
  CString s(L"abc");
  wchar_t* p = s.GetBuffer(10);
  std::wcscpy(p, L"hi");
  // Without an argument the length is counted again up to the null that wcscpy wrote.
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"hi");
  EXPECT_EQ(s.GetLength(), 2);
  p = s.GetBufferSetLength(3);
  p[0] = L'x'; p[1] = L'y'; p[2] = L'z';
  // The three characters were written without a null, so the length is given outright and cuts off
  // the "z".
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, L"xy");
  s = L"abc";
  // Asking for more room keeps the old text, and releasing it unwritten leaves it as it was.
  s.GetBuffer(5);
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"abc");
  s.ReleaseBuffer(50);  // longer than the buffer: unchanged
  EXPECT_EQ(s, L"abc");
}

TEST(CString, OperatorsAndConversions) {
  CString a(L"ab");
  EXPECT_EQ(a + L"c", L"abc");
  EXPECT_EQ(L"x" + a, L"xab");
  EXPECT_EQ(a + L'!', L"ab!");
  EXPECT_TRUE(a < CString(L"b"));
  EXPECT_TRUE(L"aa" < a);
  EXPECT_TRUE(a == L"ab");
  EXPECT_TRUE(a != L"abc");
  EXPECT_EQ(CString(L'x', 3), L"xxx");
  EXPECT_EQ(CString(L"abcdef", 3), L"abc");
  CString narrow("Gr\xC3\xBC\xC3\x9F" "e");
  // Seven bytes give five characters, because the two non-ASCII letters take two bytes each.
  EXPECT_EQ(narrow.GetLength(), 5);
  EXPECT_EQ(narrow, L"Gr\u00FC\u00DFe");
}

TEST(CString, Utf8Conversion) {
  const wchar_t pair[] = {0xD83D, 0xDE00, 0};  // one character as UTF-16 surrogates
  // The halves are joined: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The way back gives one wide
  // character, so a surrogate pair does not survive a round trip.
  EXPECT_EQ(WideToUtf8(pair, 2), "\xF0\x9F\x98\x80");
  const wchar_t lone[] = {0xD800, L'a', 0};
  // Only the lone half is replaced; the character after it is kept.
  EXPECT_EQ(WideToUtf8(lone, 2), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80", 4), std::wstring(1, static_cast<wchar_t>(0x1F600)));
  // Each byte of an invalid sequence gets its own replacement character, so two bytes give two and
  // the surrogate below gives three.
  EXPECT_EQ(Utf8ToWide("\xC0\xAF", 2), L"\uFFFD\uFFFD");      // overlong
  EXPECT_EQ(Utf8ToWide("\xED\xA0\x80", 3), L"\uFFFD\uFFFD\uFFFD");  // a surrogate
  EXPECT_EQ(Utf8ToWide("a\xC3", 2), L"a\uFFFD");                // cut short
  std::wstring round = Utf8ToWide("\xE2\x82\xAC x", 5);
  EXPECT_EQ(round, L"\u20AC x");
  EXPECT_EQ(WideToUtf8(round.c_str(), round.size()), "\xE2\x82\xAC x");
  // Long runs of ASCII around other characters, every length of a run.
  for (std::size_t n = 0; n < 20; ++n) {
    const std::wstring ascii(n, L'a');
    EXPECT_EQ(WideToUtf8((ascii + L"\u00E9" + ascii).c_str(), 2 * n + 1),
              std::string(n, 'a') + "\xC3\xA9" + std::string(n, 'a'));
  }
  // The first six values are limits of the one to four byte forms. After them come a code above
  // Unicode's range, a low half without its high half, and a high half as the last character,
  // which must not pair with anything behind the given length.
  const wchar_t edges[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10FFFF, 0x110000, 0xDC00, L'b', 0xD800, 0};
  EXPECT_EQ(WideToUtf8(edges, 10),
            "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(L"abc", 0), "");
  // Null gives an empty text even when the length says otherwise.
  EXPECT_EQ(WideToUtf8(nullptr, 3), "");
}

// The narrowing takes several characters a step: a code at any place of a
// step, or of the rest after the last step, shows in the or-ed codes, and the
// bytes are the codes wherever those are below 0x100.
TEST(CString, NarrowCodesAtEveryPlace) {
  struct Case {
    wchar_t code;
    const char* utf8;  // the character in WideToUtf8's result
  };
  const Case cases[] = {
      {L'z', "z"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xFF, "\xC3\xBF"},
      {0x100, "\xC4\x80"},
      {0x8000, "\xE8\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {static_cast<wchar_t>(-1), "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    for (std::size_t length = 1; length <= 50; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::wstring text;
        // With at most 50 characters the filler runs from '!' to 'R', all below 0x80, so only the
        // placed code can lift the result over a limit.
        for (std::size_t i = 0; i < length; ++i) text += static_cast<wchar_t>(L'!' + i % 90);
        text[at] = c.code;
        std::string bytes(length, '?');
        const std::uint32_t codes = NarrowCodes(text.data(), length, bytes.data());
        const std::uint32_t code = static_cast<std::uint32_t>(c.code);
        // The or-ed value need not equal the code, so only the side of each limit is compared.
        EXPECT_EQ(codes >= 0x80, code >= 0x80) << length << " " << at << " " << code;
        EXPECT_EQ(codes >= 0x100, code >= 0x100) << length << " " << at << " " << code;
        // From 0x100 on a code does not fit a byte, so the bytes are not looked at.
        if (code < 0x100) {
          for (std::size_t i = 0; i < length; ++i)
            EXPECT_EQ(static_cast<unsigned char>(bytes[i]), static_cast<std::uint32_t>(text[i])) << length << " " << i;
        }
        // The wanted text is put together from the parts before and after the code, converted
        // apart from it.
        std::string expected = WideToUtf8(text.data(), at);  // ASCII
        expected += c.utf8;
        expected += WideToUtf8(text.data() + at + 1, length - at - 1);
        EXPECT_EQ(WideToUtf8(text.data(), length), expected) << length << " " << at << " " << code;
      }
    }
  }
  char none = '?';
  // With length 0 nothing is written, so the byte keeps its '?'.
  EXPECT_EQ(NarrowCodes(L"", 0, &none), 0u);
  EXPECT_EQ(none, '?');
}
