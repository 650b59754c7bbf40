/*
 * Reads the text of a literal and gives its value, type and, for strings, its length, or makes a
 * constant variable from it. GetConst first turns away plain words, then strips a type prefix and
 * chooses a reader by keyword, number base, prefix or first character; the result has the prefix's
 * type or else the smallest type that fits. Durations and times of day are computed in nanoseconds
 * and dates in seconds before being scaled to the unit of the type. The helpers report how many
 * characters they consumed, and their callers insist on the whole text.
 */
#include "parse/PPlcConst.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/LiteralConstant.h"
#include "core/PlcIdent.h"
#include "core/PlcTimeText.h"
#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcVar.h"

namespace {

// Whether the identifier key of word (what CPlcIdent makes of it under the
// case switch) is the given upper-case keyword, without making the key.
bool KeyIs(const CString& word, const wchar_t* keyword) {
  const std::wstring& w = word.str();
  // With case sensitivity on nothing is folded, so "true" does not match TRUE and GetConst reports
  // it as no literal.
  const bool fold = !CPlcIdent::GetCaseSensitivity();
  std::size_t i = 0;
  for (; keyword[i] != 0; ++i) {
    if (i >= w.size()) return false;
    wchar_t c = w[i];
    if (fold && c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    if (c != keyword[i]) return false;
  }
  return i == w.size();
}

bool StartsWith(const CString& text, const wchar_t* prefix) { return text.str().starts_with(prefix); }

// The largest finite single-precision value; a real literal without prefix whose magnitude exceeds
// it becomes LREAL.
constexpr double kRealMax = 3.4028234663852886e38;
constexpr long long kNsPerSecond = 1000000000LL;

int DigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'z') return c - L'a' + 10;
  if (c >= L'A' && c <= L'Z') return c - L'A' + 10;
  // Larger than any base in use, so a character that is no digit ends the digit loop through the
  // same comparison as a digit too high for the base.
  return 99;
}

// The C library's unsigned conversion with the widths of the original
// platform (32-bit unsigned long, 64-bit unsigned long long): leading blanks,
// an optional sign (a minus negates the result modulo 2^bits), "0x" in base
// 16. The magnitude must fit the width, else a range error. Returns the
// number of characters consumed (0 when no digit was read).
std::size_t CStrToUnsigned(const wchar_t* s, int base, int bits, std::uint64_t& out, bool& rangeError) {
  out = 0;
  rangeError = false;
  const wchar_t* p = s;
  while (IsAsciiSpace(*p)) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  if (base == 16 && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) p += 2;
  // A shift by 64 is undefined in C++, so the full width needs its own case.
  const std::uint64_t maxValue = bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : ((std::uint64_t{1} << bits) - 1);
  std::uint64_t value = 0;
  bool anyDigit = false;
  for (; *p; ++p) {
    const int d = DigitValue(*p);
    if (d >= base) break;
    anyDigit = true;
    // Tests before multiplying, so value itself never wraps. For 32 bits, 429496729 followed by 5
    // passes because (4294967295 - 5) / 10 is 429496729, while a following 6 lowers the quotient
    // to 429496728 and is a range error. The loop still consumes the remaining digits.
    if (value > (maxValue - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) rangeError = true;
    else value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  if (!anyDigit) return 0;
  if (rangeError) value = maxValue;
  else if (negative) value = (~value + 1) & maxValue;
  out = value;
  return static_cast<std::size_t>(p - s);
}

// The C library's signed decimal conversion (wcstol with 32 bits, wcstoll with 64).
std::size_t CStrToSigned(const wchar_t* s, int bits, std::int64_t& out, bool& rangeError) {
  out = 0;
  rangeError = false;
  const wchar_t* p = s;
  while (IsAsciiSpace(*p)) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  // The negative side reaches one further than the positive: 2147483648 is a valid magnitude for
  // 32 bits only after a minus sign.
  const std::uint64_t limit = negative ? (std::uint64_t{1} << (bits - 1)) : ((std::uint64_t{1} << (bits - 1)) - 1);
  std::uint64_t value = 0;
  bool anyDigit = false;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    anyDigit = true;
    const std::uint64_t d = static_cast<std::uint64_t>(*p - L'0');
    if (value > (limit - d) / 10) rangeError = true;
    else value = value * 10 + d;
  }
  if (!anyDigit) return 0;
  // The smallest value is built as -(limit - 1) - 1, because for 64 bits the limit itself does not
  // fit the signed type.
  if (rangeError) out = negative ? -static_cast<std::int64_t>(limit - 1) - 1 : static_cast<std::int64_t>(limit);
  else out = negative ? static_cast<std::int64_t>(~value + 1) : static_cast<std::int64_t>(value);
  return static_cast<std::size_t>(p - s);
}

// A whole text read as a signed decimal integer of the given width.
bool WholeSigned(const wchar_t* s, int bits, std::int64_t& out) {
  bool range = false;
  const std::size_t used = CStrToSigned(s, bits, out, range);
  return used > 0 && s[used] == 0 && !range;
}

// A whole text of decimal digits only (fractions of seconds carry no sign).
bool WholeDigits(const CString& s, int bits, std::int64_t& out) {
  if (s.IsEmpty()) return false;
  for (int i = 0; i < s.GetLength(); ++i)
    if (!IsAsciiDigit(s[i])) return false;
  return WholeSigned(s.GetString(), bits, out);
}

// The C library's real conversion (wcstod, or wcstof for single precision),
// independent of the locale. Returns the characters consumed.
std::size_t CStrToReal(const wchar_t* s, bool single, double& out, bool& rangeError) {
  out = 0.0;
  rangeError = false;
  const wchar_t* p = s;
  while (IsAsciiSpace(*p)) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  bool hex = false;
  if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
    hex = true;
    p += 2;
  }
  std::string narrow;
  // std::from_chars works on narrow characters. The copy ends at the first non-ASCII character, so
  // a text containing one comes out as not fully consumed and the callers refuse it.
  for (const wchar_t* q = p; *q && *q < 0x80; ++q) narrow.push_back(static_cast<char>(*q));
  // The sign has been taken above, and std::from_chars would accept a further minus by itself, so
  // a second sign is refused here.
  if (narrow.empty() || narrow[0] == '-' || narrow[0] == '+') return 0;
  const std::chars_format fmt = hex ? std::chars_format::hex : std::chars_format::general;
  const char* first = narrow.data();
  const char* last = narrow.data() + narrow.size();
  std::from_chars_result r;
  double value = 0.0;
  // Parsing straight to float rounds once; going through double could round twice and end on a
  // neighbouring value.
  if (single) {
    float f = 0.0f;
    r = std::from_chars(first, last, f, fmt);
    value = f;
  } else {
    r = std::from_chars(first, last, value, fmt);
  }
  if (r.ec == std::errc::invalid_argument) return 0;
  if (r.ec == std::errc::result_out_of_range) {
    rangeError = true;
    value = std::numeric_limits<double>::infinity();
  }
  out = negative ? -value : value;
  return static_cast<std::size_t>(p - s) + static_cast<std::size_t>(r.ptr - first);
}

// Truncation of a double to a signed 64-bit integer; values outside the
// range (and NaN) give the smallest integer, as the processor's conversion does.
std::int64_t TruncToInt64(double v) {
  // The condition is negated as a whole so that NaN, for which every comparison is false, takes
  // this branch too. The upper bound is exclusive because 2^63 itself does not fit.
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// Splits at any one of the separator characters and drops empty parts, so callers count non-empty
// parts and not separators.
std::vector<CString> SplitParts(const CString& text, const wchar_t* separators) {
  std::vector<CString> parts;
  CString current;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (std::wcschr(separators, c) != nullptr) {
      if (!current.IsEmpty()) parts.push_back(current);
      current.Empty();
    } else {
      current += c;
    }
  }
  if (!current.IsEmpty()) parts.push_back(current);
  return parts;
}

// Tokens of a duration text: numbers, unit names (the longest wins), the
// minus sign; "_" and blanks only separate.
bool TokenizeDuration(const CString& text, std::vector<CString>& tokens) {
  // Two-letter names are tried before single letters, so "5ms" gives "5" and "ms" and not "5", "m"
  // and "s". "-1d_2h" gives "-", "1", "d", "2", "h".
  static const wchar_t* const kUnits2[] = {L"ms", L"us", L"ns", L"MS", L"US", L"NS"};
  static const wchar_t* const kUnits1 = L"dhmsDHMS";
  auto unitLengthAt = [&](int i) -> int {
    if (i + 1 < text.GetLength()) {
      for (const wchar_t* u : kUnits2)
        if (text[i] == u[0] && text[i + 1] == u[1]) return 2;
    }
    // wcschr also finds the terminating null of the list, so a null character has to be excluded
    // explicitly.
    return std::wcschr(kUnits1, text[i]) != nullptr && text[i] != 0 ? 1 : 0;
  };
  int i = 0;
  const int n = text.GetLength();
  while (i < n) {
    const wchar_t c = text[i];
    if (c == L'_' || IsAsciiSpace(c)) {
      ++i;
      continue;
    }
    if (c == L'-') {
      tokens.emplace_back(L"-");
      ++i;
      continue;
    }
    const int unitLength = unitLengthAt(i);
    if (unitLength > 0) {
      tokens.push_back(text.Mid(i, unitLength));
      i += unitLength;
      continue;
    }
    const int start = i;
    while (i < n && text[i] != L'_' && !IsAsciiSpace(text[i]) && text[i] != L'-' && unitLengthAt(i) == 0) ++i;
    tokens.push_back(text.Mid(start, i - start));
  }
  return true;
}

// Unit code of a duration unit name: d 2, h 3, m 4, s 5, ms 6, us 7, ns 8.
int TimeUnitCode(const CString& text) { return static_cast<int>(CPlcTimeUtils::GetTimeUnitFromString(text)); }

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end of the year and gives the
  // month lengths a regular pattern. 1970-01-01 becomes day 306 of year 1969 and comes to 719468
  // days before the final subtraction, hence 0.
  y -= m <= 2 ? 1 : 0;
  // Shifts negative years so that the division rounds down; plain integer division would round
  // towards zero and leave a negative year of the era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// UTC seconds since 1970 of a broken-down time; fields out of range are
// carried over into the next larger field.
std::int64_t UtcSeconds(const std::tm& t) {
  std::int64_t year = static_cast<std::int64_t>(t.tm_year) + 1900;
  std::int64_t month = t.tm_mon;
  // Division rounding down, so month -1 becomes December of the year before and month 12 becomes
  // January of the next.
  year += month >= 0 ? month / 12 : -((11 - month) / 12);
  month -= (month >= 0 ? month / 12 : -((11 - month) / 12)) * 12;
  // The day is added to the first of the month, which carries surplus days over: 30 February 2024
  // is 1 February plus 29 days, that is 1 March.
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month + 1), 1) + (t.tm_mday - 1);
  return days * 86400 + static_cast<std::int64_t>(t.tm_hour) * 3600 + static_cast<std::int64_t>(t.tm_min) * 60 +
         t.tm_sec;
}

bool IsIntegerBaseCode(TYVAR t) {
  switch (t) {
    case TYVAR_SINT: case TYVAR_USINT: case TYVAR_BYTE: case TYVAR_INT: case TYVAR_UINT: case TYVAR_WORD:
    case TYVAR_DINT: case TYVAR_UDINT: case TYVAR_DWORD: case TYVAR_LINT: case TYVAR_ULINT: case TYVAR_LWORD:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Converts the digits after any type and base prefix. An integer type sets the width of the range
// check and the final narrowing; other types, and no type, give a real or a 64-bit integer. The
// value is assigned only on success.
bool CPPlcConst::ConvertNumericText(const CString& textIn, TYVAR type, int base, CPLCNumericValue& value) {
  if (textIn.IsEmpty()) return false;
  CString text = textIn;
  // Underscores separate digits, so 1_000 reads as 1000. If the only underscore is the first
  // character it stays, and the conversion then fails on it.
  if (text.Find(L'_', 1) >= 0) text.Remove(L'_');
  if (text.IsEmpty()) return false;
  const wchar_t* s = text.GetString();
  const std::size_t length = static_cast<std::size_t>(text.GetLength());

  if (IsIntegerBaseCode(type)) {
    // The range check uses 32 or 64 bits, and the switch below then cuts the result to the width
    // of the type. For INT, 16#FFFF is read as 65535 and becomes -1.
    const int bits = (type == TYVAR_LINT || type == TYVAR_ULINT || type == TYVAR_LWORD) ? 64 : 32;
    std::uint64_t u = 0;
    bool range = false;
    const std::size_t used = CStrToUnsigned(s, base, bits, u, range);
    // Anything left over makes the whole text invalid, so a fraction such as "1.5" is refused for
    // an integer type.
    if (used != length || range) return false;
    std::int64_t v = 0;
    switch (type) {
      case TYVAR_SINT: v = static_cast<std::int8_t>(static_cast<std::uint8_t>(u)); break;
      case TYVAR_USINT: case TYVAR_BYTE: v = static_cast<std::uint8_t>(u); break;
      case TYVAR_INT: v = static_cast<std::int16_t>(static_cast<std::uint16_t>(u)); break;
      case TYVAR_UINT: case TYVAR_WORD: v = static_cast<std::uint16_t>(u); break;
      case TYVAR_DINT: v = static_cast<std::int32_t>(static_cast<std::uint32_t>(u)); break;
      case TYVAR_UDINT: case TYVAR_DWORD: v = static_cast<std::uint32_t>(u); break;
      default: v = static_cast<std::int64_t>(u); break;
    }
    value = static_cast<__int64>(v);
    return true;
  }
  // Limited to base 10 because E is an ordinary digit in base 16.
  if (base == 10 && text.FindOneOf(L".eE") >= 0) {
    double d = 0.0;
    bool range = false;
    const std::size_t used = CStrToReal(s, type == TYVAR_REAL, d, range);
    if (used != length || range) return false;
    value = d;
    return true;
  }
  std::uint64_t u = 0;
  bool range = false;
  const std::size_t used = CStrToUnsigned(s, base, 64, u, range);
  if (used != length || range) return false;
  // Values above the signed range keep their bit pattern: 18446744073709551615 is stored as -1,
  // and GetConst casts it back to unsigned before it chooses the type.
  value = static_cast<__int64>(u);
  return true;
}

bool CPPlcConst::IsPlainWord(const wchar_t* text) {
  return text != nullptr && IsPlainWord(std::wstring_view(text));
}

bool CPPlcConst::IsPlainWord(std::wstring_view text) {
  // Without a type prefix only TRUE, FALSE, NULL, numbers (a digit, or a sign
  // and a digit, first) and quoted strings are literals; keys keep the length
  // of their text, so no other length can be one of the three words, and a
  // word of their length is one of them only when it spells one (in any case).
  const std::size_t n = text.size();
  if (n == 0) return false;
  const wchar_t c0 = text[0];
  if (IsAsciiDigit(c0) || c0 == L'\'' || c0 == L'"') return false;
  if ((c0 == L'+' || c0 == L'-') && n > 1 && IsAsciiDigit(text[1])) return false;
  // A "#" may end a type or base prefix, so such a text has to go through the full reading in
  // GetConst.
  for (const wchar_t c : text)
    if (c == L'#') return false;
  if (n != 4 && n != 5) return true;
  const auto spells = [text](const wchar_t* word) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      wchar_t c = text[i];
      // Folds case whatever the case switch says. A false result therefore means only that the
      // text may be a literal; GetConst makes the decision.
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
      if (word[i] == 0 || c != word[i]) return false;
    }
    return word[text.size()] == 0;
  };
  return !spells(L"TRUE") && !spells(L"FALSE") && !spells(L"NULL");
}

// Does the work for the other overloads. CONST_NO_LITERAL means the text is something else, such
// as an identifier, while the other codes besides CONST_OK mean a malformed literal. The outputs
// are reset first, so they hold defaults or partial results after a failure.
int CPPlcConst::GetConst(const wchar_t* text, CPLCNumericValue& value, CString& textOut, TYVAR& type, int& length,
                         bool& undetermined) {
  type = TYVAR_NONE;
  value = 0.0;
  undetermined = false;
  length = 0;
  textOut = text;
  if (text == nullptr || *text == 0) return CONST_ERR_EMPTY;
  if (IsPlainWord(text)) return CONST_NO_LITERAL;

  CString work = text;
  TYVAR prefix = TYVAR_UNDEF;
  const int hash = work.Find(L'#');
  if (hash >= 1) {
    // The part before the first "#" counts as a prefix only if it names a type. "INT#16#FF" leaves
    // "16#FF" with type INT; in "16#FF" the "16" is no type, so the text stays whole for the base
    // tests below.
    const TYVAR t = CPlcType::GetTypeFromName(work.Left(hash));
    if (t != TYVAR_UNDEF) {
      prefix = t;
      work = work.Mid(hash + 1);
      textOut = work;
    }
  }

  bool isReal = false;
  bool isNegative = false;
  if (KeyIs(work, L"TRUE")) {
    type = TYVAR_BOOL;
    value = static_cast<__int64>(1);
  } else if (KeyIs(work, L"FALSE")) {
    type = TYVAR_BOOL;
    value = static_cast<__int64>(0);
  } else if (KeyIs(work, L"NULL")) {
    type = TYVAR_REFERENCE;
    value = static_cast<__int64>(0);
  } else if (StartsWith(work, L"2#")) {
    if (!ConvertNumericText(work.Mid(2), prefix, 2, value)) return CONST_ERR_BASE2;
  } else if (StartsWith(work, L"8#")) {
    if (!ConvertNumericText(work.Mid(2), prefix, 8, value)) return CONST_ERR_BASE8;
  } else if (StartsWith(work, L"16#")) {
    if (!ConvertNumericText(work.Mid(3), prefix, 16, value)) return CONST_ERR_BASE16;
  } else if (prefix == TYVAR_TIME || prefix == TYVAR_LTIME) {
    type = prefix;
    long long ns = 0;
    const int rc = ParseTimeString(work, ns);
    if (rc != CONST_OK) return rc;
    if (prefix == TYVAR_TIME) {
      // Division drops the part below a millisecond, so 1500us gives 1. The result must fit 32
      // signed bits, which allows about 24.8 days either way.
      const long long ms = ns / 1000000;
      if (ms < -2147483648LL || ms > 2147483647LL) return CONST_ERR_TIME_RANGE;
      value = static_cast<__int64>(ms);
    } else {
      value = static_cast<__int64>(ns);
    }
  } else if (prefix == TYVAR_DATE || prefix == TYVAR_LDATE || prefix == TYVAR_DATE_AND_TIME ||
             prefix == TYVAR_LDATE_AND_TIME) {
    type = prefix;
    if (work.IsEmpty()) return CONST_ERR_BASE8;
    long long v = 0;
    const int rc = ParseDateTimeString(prefix, work, v);
    if (rc != CONST_OK) return rc;
    value = static_cast<__int64>(v);
  } else if (prefix == TYVAR_TIME_OF_DAY || prefix == TYVAR_LTIME_OF_DAY) {
    type = prefix;
    if (work.IsEmpty()) return CONST_ERR_BASE8;
    long long ns = 0;
    const int rc = ParseTimeOfDayString(prefix, work, ns);
    if (rc != CONST_OK) return rc;
    // TIME_OF_DAY counts milliseconds and LTIME_OF_DAY nanoseconds since midnight.
    value = static_cast<__int64>(prefix == TYVAR_TIME_OF_DAY ? ns / 1000000 : ns);
  } else {
    const wchar_t c0 = work.IsEmpty() ? 0 : work[0];
    const wchar_t c1 = work.GetLength() > 1 ? work[1] : 0;
    if (IsAsciiDigit(c0) || ((c0 == L'+' || c0 == L'-') && IsAsciiDigit(c1))) {
      if (!ConvertNumericText(work, prefix, 10, value)) return CONST_ERR_DECIMAL;
      // A decimal point makes the number real even when its fraction is zero, so 1.0 is typed as a
      // real and 1 as an integer.
      isReal = value.HasFractional() || work.Find(L'.') >= 0;
      isNegative = c0 == L'-';
      // A negative decimal beyond the 64-bit range would wrap into a positive value.
      if (isNegative && prefix == TYVAR_UNDEF && !value.IsReal() && static_cast<__int64>(value) >= 0 &&
          static_cast<__int64>(value) != 0)
        return CONST_ERR_DECIMAL;
    } else if (c0 == L'\'' || c0 == L'"') {
      type = c0 == L'\'' ? TYVAR_STRING : TYVAR_WSTRING;
      const int n = work.GetLength();
      // The closing quote must be the same character as the opening one, and the length test keeps
      // a lone quote from serving as both.
      if (n < 2 || work[n - 1] != c0) return c0 == L'\'' ? CONST_ERR_STRING : CONST_ERR_WSTRING;
      textOut = work.Mid(1, n - 2);
      // Counts the characters between the quotes as written; escape sequences are not resolved
      // here.
      length = n - 2;
    } else {
      return CONST_NO_LITERAL;
    }
  }

  if (prefix != TYVAR_UNDEF) type = prefix;
  // From here on only numbers without a type prefix remain, since the other branches have set a
  // type or returned.
  if (type != TYVAR_NONE) return CONST_OK;

  if (isReal) {
    const double d = static_cast<double>(value);
    type = (d >= -kRealMax && d <= kRealMax) ? TYVAR_REAL : TYVAR_LREAL;
  } else if (isNegative) {
    // Picks the smallest signed type that holds the value: -200 does not fit SINT and becomes INT.
    // The undetermined mark records that the type was derived from the value and not written in
    // the text.
    const std::int64_t v = static_cast<__int64>(value);
    if (v >= -128) { type = TYVAR_SINT; undetermined = true; }
    else if (v >= -32768) { type = TYVAR_INT; undetermined = true; }
    else if (v >= -2147483648LL) { type = TYVAR_DINT; undetermined = true; }
    else type = TYVAR_LINT;
  } else {
    // Compared as unsigned so that the upper half of the 64-bit range counts as large and not as
    // negative: 200 gives USINT, 70000 gives UDINT, and values above 4294967295 give ULINT.
    const std::uint64_t v = static_cast<std::uint64_t>(static_cast<__int64>(value));
    if (v <= 255) type = TYVAR_USINT;
    else if (v <= 65535) type = TYVAR_UINT;
    else if (v <= 4294967295ULL) type = TYVAR_UDINT;
    else type = TYVAR_ULINT;
    undetermined = true;
  }
  return CONST_OK;
}

// For callers that want a number: length is nonzero only for a quoted string with content, and
// that is turned into an error. CONST_NO_LITERAL passes through unchanged.
int CPPlcConst::GetConst(const wchar_t* text, CPLCNumericValue& value, CString& textOut, TYVAR& type) {
  int length = 0;
  bool undetermined = false;
  const int rc = GetConst(text, value, textOut, type, length, undetermined);
  if (rc == CONST_NO_LITERAL) return rc;
  if (length != 0) return CONST_ERR_STRING_NOT_NUMERIC;
  return rc;
}

int CPPlcConst::GetConst(const wchar_t* text, CPLCNumericValue& value, CString& textOut) {
  TYVAR type = TYVAR_NONE;
  int length = 0;
  bool undetermined = false;
  return GetConst(text, value, textOut, type, length, undetermined);
}

int CPPlcConst::GetNumericConst(const wchar_t* text, CPLCNumericValue& value) {
  CString textOut;
  TYVAR type = TYVAR_NONE;
  return GetConst(text, value, textOut, type);
}

bool CPPlcConst::IsNumericConst(const wchar_t* text) {
  CPLCNumericValue value;
  CString textOut;
  TYVAR type = TYVAR_NONE;
  int length = 0;
  bool undetermined = false;
  return GetConst(text, value, textOut, type, length, undetermined) == CONST_OK && length == 0;
}

// TYVAR_UNDEF stands for both a malformed literal and a text that is no literal; callers that must
// tell them apart need the return code of GetConst.
TYVAR CPPlcConst::GetConstType(const wchar_t* text) {
  CPLCNumericValue value;
  CString textOut;
  TYVAR type = TYVAR_NONE;
  int length = 0;
  bool undetermined = false;
  return GetConst(text, value, textOut, type, length, undetermined) == CONST_OK ? type : TYVAR_UNDEF;
}

CPlcVar* CPPlcConst::GetConst(const wchar_t* text) {
  CPLCNumericValue value;
  CString textOut;
  TYVAR type = TYVAR_NONE;
  int length = 0;
  bool undetermined = false;
  const int rc = GetConst(text, value, textOut, type, length, undetermined);
  // A text that is no literal is not an error, so a null result together with CONST_OK tells the
  // caller to treat it as something else, such as a name.
  m_errCode = rc == CONST_NO_LITERAL ? CONST_OK : rc;
  if (rc != CONST_OK) return nullptr;
  return MakeConstVar(text, value, textOut, type, length, undetermined);
}

// The variable is named after the whole literal, prefix included: INT#5 has that name and the
// value 5.
CPlcVar* CPPlcConst::MakeConstVar(const wchar_t* text, const CPLCNumericValue& value, const CString& textOut,
                                  TYVAR type, int length, bool undetermined) {
  return MakeConstVar(CPlcIdent(text), value, textOut, type, length, undetermined);
}

CPlcVar* CPPlcConst::MakeConstVar(const CPlcIdent& name, const CPLCNumericValue& value, const CString& textOut,
                                  TYVAR type, int length, bool undetermined) {
  // Nothing here keeps the new variable; the pointer returned is the only one this method hands
  // out.
  CPlcVar* var = new CPlcVar();
  var->SetAttr(ATTVAR_CONSTANT);
  CPlcType& varType = var->GetType();
  varType.SetTypeCode(type, TYVAR_NONE, length);
  varType.SetUndeterminedIntegerType(undetermined);
  if (type == TYVAR_STRING || type == TYVAR_WSTRING)
    var->GetInit().SetScalarValue(textOut.GetString(), 0);
  else
    var->GetInit().SetScalarValue(value, 0);
  // The new variable is in no list and has no name yet: its name is stored
  // without the renaming of a declared variable (nothing refers to it).
  var->CPlcObject::SetName(name);
  return var;
}

// Reads an optional minus and then pairs of number and unit, from larger to smaller units. 1h30m
// adds 3600000000000 and 1800000000000 to give 5400000000000 ns. The result is written only on
// success.
int CPPlcConst::ParseTimeString(const wchar_t* text, long long& ns) {
  std::vector<CString> tokens;
  if (text == nullptr || !TokenizeDuration(CString(text), tokens)) return CONST_ERR_TIME;
  std::size_t first = 0;
  bool negative = false;
  if (!tokens.empty() && tokens[0] == L"-") {
    negative = true;
    first = 1;
  }
  const std::size_t count = tokens.size() - first;
  if (count == 0 || count % 2 != 0) return CONST_ERR_TIME;

  static const long long kUnitSize[] = {0, 0, 86400000000000LL, 3600000000000LL, 60000000000LL,
                                        1000000000LL, 1000000LL, 1000LL, 1LL};
  // Upper bounds for a unit that follows a larger one. The leading unit is free of them, so 90m is
  // valid but 1h90m is not.
  static const double kUnitRange[] = {0, 0, 0, 24, 60, 60, 1000, 1000, 1000};
  const int lastUnit = TimeUnitCode(tokens.back());
  int previousUnit = 0;
  // The sum starts from the value passed in, so callers must set ns to 0 first, as GetConst does.
  long long total = ns;
  for (std::size_t k = first; k < tokens.size(); k += 2) {
    const CString& numberText = tokens[k];
    double number = 0.0;
    bool range = false;
    const std::size_t used = CStrToReal(numberText.GetString(), false, number, range);
    if (used == 0 || used != static_cast<std::size_t>(numberText.GetLength()) || range || !std::isfinite(number))
      return CONST_ERR_TIME;
    const int unit = TimeUnitCode(tokens[k + 1]);
    if (unit < 2 || unit > 8) return CONST_ERR_TIME;
    // Units must get strictly smaller, which also rules out naming the same unit twice.
    if (previousUnit != 0 && unit <= previousUnit) return CONST_ERR_TIME;
    double integral = 0.0;
    // Only the last unit may have a fraction: 1h1.5m is valid and 1.5h1m is not.
    if (unit != lastUnit && std::modf(number, &integral) != 0.0) return CONST_ERR_TIME_FRACTION;
    if (previousUnit != 0 && unit != 2 && number >= kUnitRange[unit]) return CONST_ERR_TIME_COMPONENT;
    previousUnit = unit;
    long long part = 0;
    if (MulWithOverflowCheck(number, kUnitSize[unit], part) != CONST_OK) return CONST_ERR_TIME_OVERFLOW;
    if (AddWithOverflowCheck(total, part, total) != CONST_OK) return CONST_ERR_TIME_OVERFLOW;
  }
  ns = negative ? static_cast<long long>(~static_cast<std::uint64_t>(total) + 1) : total;
  return CONST_OK;
}

// Expects one of the two time-of-day types and ns equal to 0 on entry. The text has hours,
// minutes, seconds and an optional fraction, and the result is in nanoseconds for both types.
int CPPlcConst::ParseTimeOfDayString(TYVAR type, const wchar_t* text, long long& ns) {
  if ((type != TYVAR_TIME_OF_DAY && type != TYVAR_LTIME_OF_DAY) || ns != 0) {
    ProgramError("PPlcConst", 412);
    return 0;
  }
  if (text == nullptr || *text == 0) return CONST_ERR_TIME_OF_DAY;
  const std::vector<CString> parts = SplitParts(CString(text), L":. ");
  if (parts.size() != 3 && parts.size() != 4) return CONST_ERR_TIME_OF_DAY;
  int hours = 0, minutes = 0, seconds = 0;
  if (GetTimeOfDayElem(parts[0], hours) != CONST_OK || GetTimeOfDayElem(parts[1], minutes) != CONST_OK ||
      GetTimeOfDayElem(parts[2], seconds) != CONST_OK)
    return CONST_ERR_TIME_OF_DAY;
  // The lower bounds are needed because "-1" is two characters long and passes GetTimeOfDayElem as
  // a signed number.
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
    return CONST_ERR_TIME_OF_DAY;
  long long total = (static_cast<long long>(hours) * 3600 + minutes * 60 + seconds) * kNsPerSecond;
  if (parts.size() == 4) {
    const CString& fraction = parts[3];
    std::int64_t digits = 0;
    if (fraction.GetLength() > 9 || !WholeDigits(fraction, 64, digits)) return CONST_ERR_TIME_OF_DAY;
    // The fraction is scaled to nine places according to its number of digits: "5" is multiplied
    // by 100000000 and gives half a second, while "005" gives 5 ms.
    long long factor = 1;
    for (int i = fraction.GetLength(); i < 9; ++i) factor *= 10;
    total += digits * factor;
  }
  ns = total;
  return CONST_OK;
}

// Requires exactly two characters, so hours below ten need a leading zero.
int CPPlcConst::GetTimeOfDayElem(const wchar_t* text, int& value) {
  std::int64_t v = 0;
  if (text == nullptr || std::wcslen(text) != 2 || !WholeSigned(text, 32, v)) return CONST_ERR_TIME_OF_DAY;
  value = static_cast<int>(v);
  return CONST_OK;
}

int CPPlcConst::GetDateTimeElem(const wchar_t* text, bool fourDigits, int& value) {
  std::int64_t v = 0;
  if (text == nullptr || std::wcslen(text) != (fourDigits ? 4u : 2u) || !WholeSigned(text, 32, v))
    return CONST_ERR_DATE_ELEM;
  value = static_cast<int>(v);
  return CONST_OK;
}

// Adds one group of fraction digits to the running total. A failure leaves the total as it was.
int CPPlcConst::ProcessLowUnit(const wchar_t* text, long long& total, long long factor) {
  std::int64_t v = 0;
  if (text == nullptr || !WholeDigits(CString(text), 32, v)) return CONST_ERR_DATE_ELEM;
  total += v * factor;
  return CONST_OK;
}

// TruncToInt64 gives the smallest integer for a product out of range, so a positive value with a
// negative result reveals the overflow. 200000 days come to about 1.7e19 ns, above the limit of
// about 9.2e18, and are refused this way.
int CPPlcConst::MulWithOverflowCheck(double value, long long scale, long long& result) {
  result = TruncToInt64(static_cast<double>(scale) * value);
  if ((value > 0 && result < 0) || (value < 0 && result > 0)) return CONST_ERR_TIME_OVERFLOW;
  return CONST_OK;
}

int CPPlcConst::AddWithOverflowCheck(long long a, long long b, long long& sum) {
  // Added as unsigned because signed overflow is undefined; a wrapped sum of two positive numbers
  // shows up as negative.
  sum = static_cast<long long>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
  if ((a > 0 && b > 0 && sum < 0) || (a < 0 && b < 0 && sum > 0)) return CONST_ERR_TIME_OVERFLOW;
  return CONST_OK;
}

bool CPPlcConst::MakeGMTime32(std::tm& time, long long& value) {
  const std::int64_t seconds = UtcSeconds(time);
  // The 32-bit limit is reached on 2038-01-19 at 03:14:07 UTC; dates before 1970 are refused as
  // well.
  if (seconds < 0 || seconds > 2147483647LL) {
    value = -1;
    return false;
  }
  value = seconds;
  return true;
}

bool CPPlcConst::MakeGMTime64(std::tm& time, long long& value) {
  // 1970-01-01 up to the last second whose nanosecond count fits 64 bits
  // (2262-04-11); an earlier or later date has no valid value.
  const std::int64_t seconds = UtcSeconds(time);
  // The limit is divided instead of the seconds being multiplied, so the test itself cannot
  // overflow. The last second accepted is 9223372036.
  if (seconds < 0 || seconds > std::numeric_limits<long long>::max() / kNsPerSecond) {
    value = -kNsPerSecond;
    return false;
  }
  value = seconds * kNsPerSecond;
  return true;
}

// Gives seconds since 1970 for DATE and DATE_AND_TIME and nanoseconds for the two long types. The
// value is written only on success.
int CPPlcConst::ParseDateTimeString(TYVAR type, const wchar_t* text, long long& value) {
  const bool isDate = type == TYVAR_DATE || type == TYVAR_LDATE;
  const bool isDateAndTime = type == TYVAR_DATE_AND_TIME || type == TYVAR_LDATE_AND_TIME;
  if (!isDate && !isDateAndTime) {
    ProgramError("PPlcConst", 512);
    return 0;
  }
  const int fail = isDate ? CONST_ERR_DATE : CONST_ERR_DATE_AND_TIME;
  if (text == nullptr || *text == 0) return fail;
  const CString input(text);

  std::vector<CString> parts;
  int dots = 0, underscores = 0;
  if (isDate) {
    parts = SplitParts(input, L"-");
    if (parts.size() != 3) return fail;
  } else {
    const int dotPos = input.Find(L'.');
    const int underscorePos = input.Find(L'_');
    for (int i = 0; i < input.GetLength(); ++i) {
      if (input[i] == L'.') ++dots;
      if (input[i] == L'_') ++underscores;
    }
    if (dots > 1 || underscores > 2) return fail;
    // Underscores group the digits of the fraction, so they are allowed only after the dot.
    if (underscores > 0 && (dots == 0 || underscorePos < dotPos)) return fail;
    parts = SplitParts(input, L"- :_.");
    const std::size_t n = parts.size();
    if (n < 6 || n > 9) return fail;
    // SplitParts drops empty parts, so these counts make sure that each separator in the fraction
    // really has digits beside it.
    if (underscores == 2 && n != 9) return fail;
    if (underscores == 1 && n != 8) return fail;
    if (dots == 1 && underscores == 0 && n != 7) return fail;
  }

  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (GetDateTimeElem(parts[0], true, year) != CONST_OK || GetDateTimeElem(parts[1], false, month) != CONST_OK ||
      GetDateTimeElem(parts[2], false, day) != CONST_OK)
    return fail;
  long long fraction = 0;
  if (isDateAndTime) {
    if (GetDateTimeElem(parts[3], false, hour) != CONST_OK || GetDateTimeElem(parts[4], false, minute) != CONST_OK ||
        GetDateTimeElem(parts[5], false, second) != CONST_OK)
      return fail;
    // Weights of the millisecond, microsecond and nanosecond groups: .123_456_789 adds 123000000,
    // 456000 and 789.
    static const long long kFactors[] = {1000000LL, 1000LL, 1LL};
    for (std::size_t k = 6; k < parts.size(); ++k) {
      long long factor = kFactors[k - 6];
      if (underscores > 0) {
        if (parts[k].GetLength() != 3) return fail;
      } else if (dots == 1) {
        if (parts[k].GetLength() > 9) return fail;
        // An ungrouped fraction is scaled by its length instead, so .25 is 25 times 10000000, or
        // 250 ms.
        factor = 1;
        for (int i = parts[k].GetLength(); i < 9; ++i) factor *= 10;
      }
      if (ProcessLowUnit(parts[k], fraction, factor) != CONST_OK) return fail;
    }
  }

  std::tm t{};
  // std::tm counts years from 1900 and months from 0. The fields are not checked against the
  // calendar here; UtcSeconds carries surplus months, days and hours over.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = 0;
  long long converted = 0;
  // The short types keep whole seconds: a fraction in a DATE_AND_TIME text must be well formed but
  // does not enter the value.
  if (type == TYVAR_DATE || type == TYVAR_DATE_AND_TIME) {
    if (!MakeGMTime32(t, converted)) return fail;
    value = converted;
  } else {
    if (!MakeGMTime64(t, converted)) return fail;
    // MakeGMTime64 admits second 9223372036, but only about 0.854 s more fit into 64 bits, so
    // adding the fraction can still overflow.
    if (type == TYVAR_LDATE_AND_TIME && AddWithOverflowCheck(converted, fraction, converted) != CONST_OK) return fail;
    value = converted;
  }
  return CONST_OK;
}

// The reader and its error code end with the call, so a null result does not tell a malformed
// literal from a text that is no literal.
CPlcVar* MakeLiteralConstant(const wchar_t* text) {
  CPPlcConst reader;
  return reader.GetConst(text);
}
