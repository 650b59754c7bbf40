/*
 * Pins the text that CString's printf-like formatting gives for matching and mismatching
 * arguments. Most tests build rows of format, arguments and wanted text with ROW, which formats
 * through F, and Check compares them. V sends arguments through a C variable argument list
 * instead, so FormatV is held to the same rules where both can be used.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/CString.h"

namespace {

// The arguments reach Format with their own types. That lets a row give text to "%d" and expect
// the text back, which a variable argument list could not tell apart.
template <typename... A>
CString F(const wchar_t* fmt, const A&... args) {
  CString s;
  s.Format(fmt, args...);
  return s;
}

// A variable argument list carries no types, so the callers must pass arguments of the kind and
// size that the format names.
CString V(const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  CString s;
  s.FormatV(fmt, ap);
  va_end(ap);
  return s;
}

// An unscoped enum, used to show that an enumerator formats as its integer value.
enum Colour { Red = 3 };

// The wanted text is held as a bare pointer, so it has to outlive the row; the rows use string
// literals.
struct Case {
  CString got;
  const wchar_t* want;
  int line;
};

// The line is taken where the row is written, so a failure names the row and not the loop in
// Check. The format is part of the variable arguments, which lets a row have no further argument.
#define ROW(want, ...) Case{F(__VA_ARGS__), want, __LINE__}

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(std::wstring(c.got), std::wstring(c.want)) << "row at line " << c.line;
}

}  // namespace

TEST(CStringFormat, WideRules) {
  CString s;
  // The width is a minimum: 4097 fills "%04d" exactly, while 7 below becomes 0007. The second
  // Format replaces the first text.
  s.Format(L"%s(%d) - %s %c%04d: ", L"MAIN", 12, CString(L"error"), L'X', 4097);
  EXPECT_EQ(s, L"MAIN(12) - error X4097: ");
  s.Format(L"%s(%d) - %s %c%04d: ", CString(L"PLC_PRG"), 3, L"warning", L'C', 7);
  EXPECT_EQ(s, L"PLC_PRG(3) - warning C0007: ");
}

// A description text of the host may be used as a format for message
// parameters: placeholders beyond the arguments, or of the wrong kind, must
// give a harmless text.
TEST(CStringFormat, MismatchedArgumentsAreHarmless) {
  // A placeholder without an argument gives nothing and the text around it stays, so "%d-%d-%d"
  // with only 1 leaves "1--". Text given to an integer placeholder comes out as text, and an
  // integer given to "%s" as its digits.
  Check({
      ROW(L"a and ", L"%s and %s", L"a"),
      ROW(L"1--", L"%d-%d-%d", 1),
      ROW(L"value: ", L"value: %s"),
      ROW(L"x=", L"x=%*d"),
      ROW(L"abc", L"%d", L"abc"),
      ROW(L"name", L"%x", CString(L"name")),
      ROW(L"5", L"%s", 5),
      ROW(L"2", L"%d", 2.5),  // a real for an integer placeholder: its integer part
      ROW(L"2.5", L"%s", 2.5),
      ROW(L"(null)", L"%s", static_cast<const wchar_t*>(nullptr)),
      ROW(L"(null)", L"%S", static_cast<const char*>(nullptr)),
      ROW(L"%y5", L"%y%d", 5),  // unknown conversion: kept as written
      ROW(L"100%", L"100%"),
      ROW(L"1", L"%d%n", 1),
  });
}

TEST(CStringFormat, IntegersGivenToRealConversions) {
  // The integer is turned into a real first and then follows the real's rules: "%g" keeps six
  // significant digits, so 1234567 becomes 1.23457e+06. For 0.1, 16 digits hide the rounding of
  // the stored value and 17 show it.
  Check({
      ROW(L"5", L"%.16g", 5),
      ROW(L"05", L"%02g", 5),
      ROW(L"-7", L"%.16g", -7LL),
      ROW(L"3.000000", L"%f", 3),
      ROW(L"1.23457e+06", L"%g", 1234567),
      ROW(L"4294967295", L"%.16g", 4294967295u),
      ROW(L"0.1", L"%.16g", 0.1),
      ROW(L"0.10000000000000001", L"%.17g", 0.1),
  });
}

TEST(CStringFormat, WidthPrecisionAndFlags) {
  // "%g" changes to an exponent below 0.0001 and from 1000000 on, at its default precision of six.
  // The form is picked after rounding: 9.999 at three digits becomes 10.0. A width counts the
  // prefix too, so "%#010x" of 255 is "0x" and eight digits, and zero gets no prefix.
  Check({
      ROW(L"   42", L"%5d", 42),
      ROW(L"42   |", L"%-5d|", 42),
      ROW(L"-0042", L"%05d", -42),
      ROW(L"+5", L"%+d", 5),
      ROW(L" 5", L"% d", 5),
      ROW(L"007", L"%.3d", 7),
      ROW(L"  007", L"%05.3d", 7),  // precision switches zero padding off
      ROW(L"", L"%.0d", 0),
      ROW(L"    42", L"%*d", 6, 42),
      ROW(L"7   |", L"%-*d|", 4, 7),
      ROW(L"7   |", L"%*d|", -4, 7),  // a negative width left-aligns
      ROW(L"2.50", L"%.*f", 2, 2.5),
      ROW(L"   3.142", L"%8.3f", 3.14159),
      ROW(L"-003.142", L"%08.3f", -3.14159),
      ROW(L"1.23e+04|", L"%-8.2e|", 12345.678),
      ROW(L"1.234568e+04", L"%e", 12345.678),
      ROW(L"0.000000E+00", L"%E", 0.0),
      ROW(L"0.0001", L"%g", 0.0001),
      ROW(L"1e-05", L"%g", 0.00001),
      ROW(L"1E-10", L"%G", 1e-10),
      ROW(L"100000", L"%g", 100000.0),
      ROW(L"1e+06", L"%g", 1000000.0),
      ROW(L"1.00000", L"%#g", 1.0),
      ROW(L"2.00", L"%#.3g", 2.0),
      ROW(L"1.00e+10", L"%#.3g", 1e10),
      ROW(L"10.0", L"%#.3g", 9.999),
      ROW(L"3.", L"%#.0f", 3.0),
      ROW(L"-0.000000", L"%f", -0.0),
      ROW(L"inf", L"%f", std::numeric_limits<double>::infinity()),
      ROW(L"0xff", L"%#x", 255),
      ROW(L"0XFF", L"%#X", 255),
      ROW(L"0x000000ff", L"%#010x", 255),
      ROW(L"010", L"%#o", 8),
      ROW(L"0", L"%#x", 0),
      ROW(L"ab", L"%.2s", L"abcdef"),
      ROW(L"    ab|", L"%6s|", L"ab"),
      ROW(L"ab    |", L"%-6s|", L"ab"),
      ROW(L"%", L"%%"),
      ROW(L"Z", L"%c", L'Z'),
      ROW(L"    Z", L"%5c", L'Z'),
      ROW(L"1", L"%d", true),
      ROW(L"3", L"%d", Red),
  });
}

TEST(CStringFormat, SizesAndNarrowText) {
  // Narrow text is read as UTF-8, so the bytes C3 BC become one character. The literal is split
  // before "e" because a hex escape would take that letter as another digit. For integers the
  // placeholder decides the sign: -1 under "%u" is 4294967295, and 0xFFFFFFFFu under "%d" is -1.
  Check({
      ROW(L"narrow", L"%S", "narrow"),
      ROW(L"Gr\u00FC\u00DFe", L"%S", "Gr\xC3\xBC\xC3\x9F" "e"),
      ROW(L"narrow", L"%s", std::string("narrow")),  // a narrow argument is still text
      ROW(L"wide", L"%S", L"wide"),
      ROW(L"-9000000000", L"%I64d", static_cast<std::int64_t>(-9000000000LL)),
      ROW(L"18446744073709551615", L"%I64u", UINT64_MAX),
      ROW(L"DEADBEEFCAFE", L"%I64X", 0xDEADBEEFCAFEull),
      ROW(L"-9223372036854775808", L"%lld", LLONG_MIN),
      ROW(L"12", L"%I64d", 12),  // an int given to a 64-bit placeholder keeps its value
      ROW(L"5000000000", L"%ld", 5000000000L),
      ROW(L"12", L"%I32d", 12),
      ROW(L"4294967295", L"%u", -1),
      ROW(L"65535", L"%d", static_cast<unsigned short>(65535)),
      ROW(L"-1", L"%d", 0xFFFFFFFFu),
  });
}

TEST(CStringFormat, HexOfNegativeIntegers) {
  // The number of digits follows the integer's size: eight for an int, sixteen for a 64-bit value,
  // four once "h" cuts it to 16 bits. In octal, 32 bits give eleven digits, the first holding only
  // two bits, hence the leading 3.
  Check({
      ROW(L"ffffffff", L"%x", -1),
      ROW(L"FFFFFF01", L"%X", -255),
      ROW(L"ffffffff", L"%x", static_cast<short>(-1)),  // promoted to int as in C
      ROW(L"ffff", L"%hx", -1),
      ROW(L"ffffffffffffffff", L"%llx", static_cast<std::int64_t>(-1)),
      ROW(L"37777777777", L"%o", -1),
  });
}

TEST(CStringFormat, Pointer) {
  const void* p = reinterpret_cast<const void*>(std::uintptr_t{0x1234ABCD});
  // A pointer is sixteen upper-case digits without a prefix, so a width of 20 adds four blanks.
  EXPECT_EQ(F(L"%p", p), L"000000001234ABCD");
  EXPECT_EQ(F(L"[%20p]", p), L"[    000000001234ABCD]");
}

TEST(CStringFormat, LargePrecisionIsExact) {
  char expected[1024];
  // The C library gives the reference text: 301 digits, the point and 300 decimals are 602
  // characters, which fit the buffer.
  std::snprintf(expected, sizeof expected, "%.300f", 1e300);
  EXPECT_EQ([] { CString t = F(L"%.300f", 1e300); return WideToUtf8(t.GetString(), t.GetLength()); }(), std::string(expected));
}

TEST(CStringFormat, AppendFormat) {
  CString s(L"n=");
  s.AppendFormat(L"%d,%s", 4, L"x");
  EXPECT_EQ(s, L"n=4,x");
}

// Plain "%s" and "%d" (no width, no precision) are the forms the generators
// use most; flags and sizes around them keep their own meaning.
TEST(CStringFormat, PlainTextAndIntegers) {
  // The explicit length of 5 keeps the null and the "cd" behind it in the string; a plain literal
  // would end at "ab".
  const CString withNull(std::wstring(L"ab\0cd", 5));
  // With "h" only the low 16 bits count: 70000 - 65536 = 4464. A 64-bit argument keeps its value
  // even under a plain "%d".
  Check({
      ROW(L"{L:-2147483648|0|2147483647}", L"{L:%d|%d|%d}", INT_MIN, 0, INT_MAX),
      ROW(L"-9223372036854775808", L"%d", std::numeric_limits<long long>::min()),
      ROW(L"-9223372036854775808", L"%lld", std::numeric_limits<long long>::min()),
      ROW(L"4464", L"%hd", 70000),  // cut to 16 bits
      ROW(L"-1", L"%d", 4294967295u),
      ROW(L"-7 -7 -7 -7", L"%i %#d %-d %0d", -7, -7, -7, -7),
      ROW(L"+7| 7", L"%+d|% d", 7, 7),
      ROW(L"120", L"%d", L'x'),
      ROW(L"ab|cd|ef", L"%s|%ls|%s", CString(L"ab"), L"cd", std::wstring(L"ef")),
      ROW(L"ab.", L"%s.", withNull),  // a text is taken up to its first null
      ROW(L"(null)|", L"%s|", static_cast<const wchar_t*>(nullptr)),
  });
  EXPECT_EQ(V(L"%s:%d:%s", L"a", -12, static_cast<const wchar_t*>(nullptr)), L"a:-12:(null)");
}

TEST(CStringFormat, VaListFollowsTheSameRules) {
  EXPECT_EQ(V(L"%s(%d) - %s %c%04d: ", L"MAIN", 12, L"error", L'X', 4097), L"MAIN(12) - error X4097: ");
  EXPECT_EQ(V(L"%S|%hs|%ls", "a", "b", L"c"), L"a|b|c");
  // Both values are passed as long long because the placeholders read 64 bits from the list.
  EXPECT_EQ(V(L"%I64d %lld", static_cast<long long>(-5), 6LL), L"-5 6");
  // The stars take their arguments in order, width 7 and then precision 2, before the value
  // itself.
  EXPECT_EQ(V(L"%*.*f", 7, 2, 3.14159), L"   3.14");
  EXPECT_EQ(V(L"%x %u", -1, 7u), L"ffffffff 7");
  // C's own "%n" would store 1 here, the number of characters written so far.
  int n = 0;
  EXPECT_EQ(V(L"%d%n|%d", 1, &n, 2), L"1|2");  // %n uses up its argument, writes nothing
  EXPECT_EQ(n, 0);
  // An unknown conversion takes no argument, so the 3 is still there for "%d".
  EXPECT_EQ(V(L"%y|%d", 3), L"%y|3");
}
