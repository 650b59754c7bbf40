/*
 * Computes with constants held either as a signed 64-bit integer or as a double, with a flag
 * telling which union member is live. Text is parsed into one of the two, and sums, products and
 * quotients stay integral only while both operands are integers; otherwise both go through the
 * double conversion. The comparison operators funnel into CompareTo, whose four possible results
 * they map to true or false, so NaN is dealt with in one place. Conversions from a real check the
 * range before they cast, because casting an out-of-range real to an integer is undefined in C++.
 */
#include "core/PLCNumericValue.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "types/PlcType.h"

namespace {

// Both powers of two are exact as doubles, whereas INT64_MAX is not, so range tests compare
// against 2^63 with >= instead of against the integer limit.
constexpr double kTwo63 = 9223372036854775808.0;   // 2^63
constexpr double kTwo64 = 18446744073709551616.0;  // 2^64

// Result of an ordered comparison: -1 less, 0 equal, 1 greater, 2 unordered.
constexpr int kUnordered = 2;

int CompareInts(__int64 a, __int64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareReals(double a, double b) {
  // Without this test a NaN would fail both < and > below and come out as equal.
  if (std::isnan(a) || std::isnan(b)) return kUnordered;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares a 64-bit integer with a double by their exact values; converting
// either side to the other's type would round.
int CompareIntReal(__int64 a, double b) {
  if (std::isnan(b)) return kUnordered;
  if (b >= kTwo63) return -1;
  // The test is strict because -2^63 itself is a valid 64-bit integer.
  if (b < -kTwo63) return 1;
  const double whole = std::trunc(b);  // in [-2^63, 2^63): exact as an integer
  const __int64 t = static_cast<__int64>(whole);
  if (a != t) return a < t ? -1 : 1;
  // The whole parts are equal here, so the fraction decides: 3 against 3.5 leaves 0.5 and gives
  // -1, while -3 against -3.5 leaves -0.5 and gives 1.
  const double frac = b - whole;
  return frac > 0 ? -1 : (frac < 0 ? 1 : 0);
}

// Each flag says whether the operator accepts that result, so >= passes 0, 1, 1. An unordered
// result is always false, which is why >= cannot be written as the negation of <.
bool Holds(int cmp, int less, int equal, int greater) {
  switch (cmp) {
    case -1: return less != 0;
    case 0: return equal != 0;
    case 1: return greater != 0;
    default: return false;
  }
}

// Truncates a real toward zero into 64 bits: values at or above 2^63 as
// unsigned (bit 63 set). NaN gives 0, values beyond [-2^63, 2^64) the limits.
__int64 RealTo64Bits(double d) {
  if (std::isnan(d)) return 0;
  // All 64 bits set is the largest unsigned value; read as a signed __int64 it is -1.
  if (d >= kTwo64) return static_cast<__int64>(UINT64_MAX);
  if (d >= kTwo63) return static_cast<__int64>(static_cast<std::uint64_t>(d));
  if (d < -kTwo63) return INT64_MIN;
  return static_cast<__int64>(d);
}

// A real cut to a narrow signed type: truncated to 64 bits and cut to the
// low bits; a real beyond the 64-bit range gives the type's limit.
template <typename T>
T RealToNarrowSigned(double d) {
  if (std::isnan(d)) return 0;
  if (d >= kTwo63) return std::numeric_limits<T>::max();
  if (d < -kTwo63) return std::numeric_limits<T>::min();
  // Within the 64-bit range the value wraps and does not saturate: 300.7 as signed char becomes
  // 300, then 44. Only something like 1e19 reaches the limit, 127.
  return static_cast<T>(static_cast<__int64>(d));
}

// A real cut to a narrow unsigned type: truncated to 32 bits and cut; a real
// beyond the 32-bit range gives the type's limit.
template <typename T>
T RealToNarrowUnsigned(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483648.0) return std::numeric_limits<T>::max();
  // Reals strictly between -2147483649 and -2147483648 still truncate to a valid 32-bit value,
  // hence the odd-looking bound. For unsigned targets the minimum is 0, while -1.0 passes through
  // the cast and gives 255 as unsigned char.
  if (d <= -2147483649.0) return std::numeric_limits<T>::min();
  return static_cast<T>(static_cast<std::int32_t>(d));
}

std::string AsciiText(const CString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.GetLength()));
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t ch = text.GetAt(i);
    // Characters outside ASCII, and NUL, become 0x7F, which is no digit, sign, point or blank.
    // They therefore end a number, and each character still takes exactly one byte.
    out.push_back(ch > 0 && ch < 0x80 ? static_cast<char>(ch) : '\x7f');
  }
  return out;
}

// Reads the longest leading decimal real (as the C library's wide atof does,
// but independent of the locale); no number gives 0.
double ParseReal(const std::string& s, std::size_t pos) {
  bool negative = false;
  // from_chars does not accept a leading plus, so the sign is consumed here and applied at the
  // end, which also keeps the sign of "-0.0".
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  double value = 0.0;
  const auto res = std::from_chars(s.data() + pos, s.data() + s.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large: infinity; too small: zero. from_chars leaves value untouched.
    const std::string digits(s.data() + pos, res.ptr);
    bool big = true;
    const auto e = digits.find_first_of("eE");
    // The exponent's sign tells the two range errors apart: "1e400" becomes infinity and "1e-400"
    // becomes zero.
    if (e != std::string::npos && e + 1 < digits.size() && digits[e + 1] == '-') big = false;
    value = big ? HUGE_VAL : 0.0;
  } else if (res.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

}  // namespace

CPLCNumericValue::CPLCNumericValue(const CString& text) { operator=(text); }

const CString& CPLCNumericValue::operator=(const CString& text) {
  const std::string s = AsciiText(text);
  std::size_t pos = 0;
  while (pos < s.size() && (s[pos] == ' ' || (s[pos] >= '\t' && s[pos] <= '\r'))) ++pos;
  // The whole text is searched, so a point or an "e" after the digits also selects the real path.
  // Without one, parsing stops at the first non-digit, and a text with no digits gives integer 0.
  if (s.find_first_of(".eE") != std::string::npos) {
    SetReal(ParseReal(s, pos));
    return text;
  }
  std::size_t p = pos;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) {
    const unsigned digit = static_cast<unsigned>(s[p] - '0');
    // Checked before multiplying so that magnitude never wraps: 18446744073709551615 still fits,
    // and one more sets overflow. The flag stays set for the remaining digits, after which
    // magnitude is no longer used.
    if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
    else magnitude = magnitude * 10 + digit;
  }
  // The negative range reaches one further, so "-9223372036854775808" stays an integer while
  // "9223372036854775808" becomes a real.
  const std::uint64_t limit = negative ? (static_cast<std::uint64_t>(INT64_MAX) + 1) : static_cast<std::uint64_t>(INT64_MAX);
  if (overflow || magnitude > limit) {
    SetReal(ParseReal(s, pos));
  } else {
    // Negating in unsigned arithmetic also works for a magnitude of 2^63, which has no positive
    // signed counterpart.
    SetInt(negative ? static_cast<__int64>(0 - magnitude) : static_cast<__int64>(magnitude));
  }
  return text;
}

CPLCNumericValue::operator double() const { return isReal_ ? d_ : static_cast<double>(i_); }

CPLCNumericValue::operator float() const {
  const double d = static_cast<double>(*this);
  // Finite values beyond FLT_MAX become infinity explicitly, since casting them is undefined in
  // C++; NaN and infinity go straight to the cast.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return d > 0 ? HUGE_VALF : -HUGE_VALF;
  return static_cast<float>(d);
}

CPLCNumericValue::operator signed char() const {
  // An integer keeps just its low bits, so 300 becomes 44 here as well.
  return isReal_ ? RealToNarrowSigned<signed char>(d_) : static_cast<signed char>(i_);
}

CPLCNumericValue::operator unsigned char() const {
  return isReal_ ? RealToNarrowUnsigned<unsigned char>(d_) : static_cast<unsigned char>(i_);
}

CPLCNumericValue::operator short() const { return isReal_ ? RealToNarrowSigned<short>(d_) : static_cast<short>(i_); }

CPLCNumericValue::operator unsigned short() const {
  return isReal_ ? RealToNarrowUnsigned<unsigned short>(d_) : static_cast<unsigned short>(i_);
}

CPLCNumericValue::operator int() const { return isReal_ ? RealToNarrowSigned<int>(d_) : static_cast<int>(i_); }

CPLCNumericValue::operator __int64() const { return isReal_ ? RealTo64Bits(d_) : i_; }

bool CPLCNumericValue::HasFractional() const {
  if (!isReal_) return false;
  double whole = 0.0;
  // The fraction carries the sign of the value, so -2.5 yields -0.5 and counts. Infinity has a
  // zero fraction, and NaN compares unequal to zero and gives true.
  return std::modf(d_, &whole) != 0.0;
}

CString CPLCNumericValue::GetUniqueID(int type) const {
  // Codes outside the type table have no size (the table's enumeration holds 0 to 127).
  const int bits = type >= 0 && type <= 127 ? CPlcType::NumBits(static_cast<TYVAR>(type), CPUADDR_SIZE_32) : 0;
  const int size = type == TYVAR_BOOL ? 1 : bits / 8;
  // The key uses the bit pattern of a real, not its printed form, so values that print alike stay
  // distinct, as do 0.0 and -0.0. Integer 12 with a size of 4 gives "D412".
  const __int64 bytes = isReal_ ? std::bit_cast<__int64>(d_) : i_;
  CString id;
  id.Format(L"%c%d", isReal_ ? L'R' : L'D', size);
  CString out;
  out.Format(L"%s%lld", id.GetString(), bytes);
  return out;
}

CString CPLCNumericValue::ToString() const {
  CString text;
  if (!isReal_) {
    text.Format(L"%lld", i_);
    return text;
  }
  text.Format(L"%g", d_);
  // The suffix keeps a whole real recognisable as real when the text is parsed again: 2.0 prints
  // as "2" and becomes "2.0", while "1e+06" already qualifies. %g keeps six significant digits, so
  // the text may be less precise than the value.
  if (text.FindOneOf(L"eE.") < 0) text += L".0";
  return text;
}

int CPLCNumericValue::GetFloatIntRepresentation() const { return std::bit_cast<int>(static_cast<float>(*this)); }

__int64 CPLCNumericValue::GetDoubleIntRepresentation() const {
  return std::bit_cast<__int64>(static_cast<double>(*this));
}

float CPLCNumericValue::GetFloatRepresentationFromInt(int bits) { return std::bit_cast<float>(bits); }

double CPLCNumericValue::GetDoubleRepresentationFromInt(__int64 bits) { return std::bit_cast<double>(bits); }

// ---- comparisons ----------------------------------------------------------

int CPLCNumericValue::CompareTo(const CPLCNumericValue& other) const {
  if (!isReal_ && !other.isReal_) return CompareInts(i_, other.i_);
  if (isReal_ && other.isReal_) return CompareReals(d_, other.d_);
  if (!isReal_) return CompareIntReal(i_, other.d_);
  const int reversed = CompareIntReal(other.i_, d_);
  // The operands were swapped, so the sign is flipped back; the unordered code has to pass through
  // unchanged.
  return reversed == kUnordered ? kUnordered : -reversed;
}

bool CPLCNumericValue::operator==(int n) const { return CompareTo(CPLCNumericValue(n)) == 0; }
// As the negation of ==, this is true for a NaN, for which the other five operators give false.
bool CPLCNumericValue::operator!=(int n) const { return !(*this == n); }
bool CPLCNumericValue::operator>(int n) const { return CompareTo(CPLCNumericValue(n)) == 1; }
bool CPLCNumericValue::operator<(int n) const { return CompareTo(CPLCNumericValue(n)) == -1; }
bool CPLCNumericValue::operator>=(int n) const { return Holds(CompareTo(CPLCNumericValue(n)), 0, 1, 1); }
bool CPLCNumericValue::operator<=(int n) const { return Holds(CompareTo(CPLCNumericValue(n)), 1, 1, 0); }

bool CPLCNumericValue::operator==(double d) const { return CompareTo(CPLCNumericValue(d)) == 0; }
bool CPLCNumericValue::operator!=(double d) const { return !(*this == d); }
bool CPLCNumericValue::operator>(double d) const { return CompareTo(CPLCNumericValue(d)) == 1; }
bool CPLCNumericValue::operator<(double d) const { return CompareTo(CPLCNumericValue(d)) == -1; }
bool CPLCNumericValue::operator>=(double d) const { return Holds(CompareTo(CPLCNumericValue(d)), 0, 1, 1); }
bool CPLCNumericValue::operator<=(double d) const { return Holds(CompareTo(CPLCNumericValue(d)), 1, 1, 0); }

bool CPLCNumericValue::operator==(const CPLCNumericValue& other) const { return CompareTo(other) == 0; }
bool CPLCNumericValue::operator!=(const CPLCNumericValue& other) const { return !(*this == other); }
bool CPLCNumericValue::operator>(const CPLCNumericValue& other) const { return CompareTo(other) == 1; }
bool CPLCNumericValue::operator<(const CPLCNumericValue& other) const { return CompareTo(other) == -1; }
bool CPLCNumericValue::operator>=(const CPLCNumericValue& other) const { return Holds(CompareTo(other), 0, 1, 1); }
bool CPLCNumericValue::operator<=(const CPLCNumericValue& other) const { return Holds(CompareTo(other), 1, 1, 0); }

// ---- arithmetic -----------------------------------------------------------

namespace {
inline __int64 Wrap(std::uint64_t v) { return static_cast<__int64>(v); }
// Signed overflow is undefined in C++, so integer arithmetic runs on unsigned values and wraps
// modulo 2^64: the largest value plus 1 gives the smallest.
inline std::uint64_t U(__int64 v) { return static_cast<std::uint64_t>(v); }
}  // namespace

CPLCNumericValue CPLCNumericValue::operator+(const CPLCNumericValue& other) const {
  if (!isReal_ && !other.isReal_) return CPLCNumericValue(Wrap(U(i_) + U(other.i_)));
  // An integer operand beyond 2^53 may be rounded here: 9007199254740993 enters the sum as
  // 9007199254740992.
  return CPLCNumericValue(static_cast<double>(*this) + static_cast<double>(other));
}

CPLCNumericValue CPLCNumericValue::operator-(const CPLCNumericValue& other) const {
  if (!isReal_ && !other.isReal_) return CPLCNumericValue(Wrap(U(i_) - U(other.i_)));
  return CPLCNumericValue(static_cast<double>(*this) - static_cast<double>(other));
}

CPLCNumericValue CPLCNumericValue::operator*(const CPLCNumericValue& other) const {
  if (!isReal_ && !other.isReal_) return CPLCNumericValue(Wrap(U(i_) * U(other.i_)));
  return CPLCNumericValue(static_cast<double>(*this) * static_cast<double>(other));
}

// Integer division is signed and truncates toward zero. A zero divisor gives
// 0 and the one overflowing quotient (the smallest value by -1) wraps, so a
// constant expression never traps.
CPLCNumericValue CPLCNumericValue::operator/(const CPLCNumericValue& other) const {
  if (!isReal_ && !other.isReal_) {
    if (other.i_ == 0) return CPLCNumericValue(static_cast<__int64>(0));
    if (other.i_ == -1) return CPLCNumericValue(Wrap(0 - U(i_)));
    return CPLCNumericValue(static_cast<__int64>(i_ / other.i_));
  }
  // The zero test above covers integer pairs only; with a real operand, 1 / 0.0 follows IEEE rules
  // and gives infinity.
  return CPLCNumericValue(static_cast<double>(*this) / static_cast<double>(other));
}

CPLCNumericValue CPLCNumericValue::operator&(const CPLCNumericValue& other) const {
  // The bitwise operators always give an integer, and a real operand is truncated first: 6.9 & 3
  // is 6 & 3, which is 2.
  return CPLCNumericValue(Wrap(U(static_cast<__int64>(*this)) & U(static_cast<__int64>(other))));
}

CPLCNumericValue CPLCNumericValue::operator|(const CPLCNumericValue& other) const {
  return CPLCNumericValue(Wrap(U(static_cast<__int64>(*this)) | U(static_cast<__int64>(other))));
}

CPLCNumericValue CPLCNumericValue::operator^(const CPLCNumericValue& other) const {
  return CPLCNumericValue(Wrap(U(static_cast<__int64>(*this)) ^ U(static_cast<__int64>(other))));
}
