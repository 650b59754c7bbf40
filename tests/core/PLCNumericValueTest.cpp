/*
 * Pins down the number type used for PLC constants, which holds either a 64-bit integer or a
 * double and remembers which. The tests follow a value from text or a C++ type into the object,
 * through arithmetic, bit operations and comparisons, and out again as a narrower type, a text,
 * raw bits or an identifying string. Most are tables whose rows give the expected result,
 * including overflow, division by zero, infinity and NaN. The kind matters throughout, because it
 * selects the integer or the real rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/PLCNumericValue.h"

// Readable CString values in failure messages.
static void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace {

std::string CStringToNarrowForTest(const CString& text) { return WideToUtf8(text.GetString(), text.GetLength()); }

// Only the member that matches isReal is compared; the other is a filler in the tables.
struct Expect {
  bool isReal;
  __int64 i;   // when integer
  double d;    // when real
};

void ExpectValue(const CPLCNumericValue& v, const Expect& e, const std::string& what) {
  // A fatal failure returns from this helper alone, so the calling loop still tries its remaining
  // rows. Checking the kind first keeps a converted value from passing as the right one.
  ASSERT_EQ(v.IsReal(), e.isReal) << what;
  if (e.isReal) {
    EXPECT_DOUBLE_EQ(static_cast<double>(v), e.d) << what;
  } else {
    EXPECT_EQ(static_cast<__int64>(v), e.i) << what;
  }
}

// The two helpers fix the kind in the tables: I(2) is an integer, while R(2.0) is a real although
// it has no fraction.
CPLCNumericValue I(__int64 v) { return CPLCNumericValue(v); }
CPLCNumericValue R(double v) { return CPLCNumericValue(v); }

}  // namespace

TEST(PLCNumericValueTest, DefaultIsIntegerZero) {
  CPLCNumericValue v;
  ExpectValue(v, {false, 0, 0}, "default");
  EXPECT_EQ(v.ToString(), L"0");
}

TEST(PLCNumericValueTest, ParsesText) {
  // A decimal point or an exponent makes the text a real, so "12" and "12.0" differ in kind. An
  // integer text turns real only when it leaves the signed 64-bit range: 9223372036854775807 is
  // still an integer, and one more is not.
  struct Case {
    const wchar_t* text;
    Expect e;
  } cases[] = {
      {L"12", {false, 12, 0}},
      {L"-7", {false, -7, 0}},
      {L"+3", {false, 3, 0}},
      {L"12.0", {true, 0, 12.0}},
      {L"-0.25", {true, 0, -0.25}},
      {L"1e5", {true, 0, 100000.0}},
      {L"2E-2", {true, 0, 0.02}},
      // LINT constants keep their full range.
      {L"4294967296", {false, 4294967296LL, 0}},
      {L"9223372036854775807", {false, INT64_MAX, 0}},
      {L"-9223372036854775808", {false, INT64_MIN, 0}},
      // Beyond 64 bits the text reads as a real.
      {L"9223372036854775808", {true, 0, 9223372036854775808.0}},
      {L"18446744073709551615", {true, 0, 18446744073709551615.0}},
      {L"-9223372036854775809", {true, 0, -9223372036854775809.0}},
      // No number reads as 0, trailing text is ignored.
      {L"", {false, 0, 0}},
      {L"abc", {false, 0, 0}},
      {L"  42xyz", {false, 42, 0}},
      {L"1e999", {true, 0, HUGE_VAL}},
  };
  for (const auto& c : cases) {
    ExpectValue(CPLCNumericValue(CString(c.text)), c.e, std::string("text ") + CStringToNarrowForTest(c.text));
  }
}

TEST(PLCNumericValueTest, ConstructorsAndAssignmentsKeepKinds) {
  ExpectValue(CPLCNumericValue(static_cast<signed char>(-5)), {false, -5, 0}, "schar");
  ExpectValue(CPLCNumericValue(static_cast<short>(-300)), {false, -300, 0}, "short");
  ExpectValue(CPLCNumericValue(-70000), {false, -70000, 0}, "int");
  // Unsigned arguments must not be sign-extended: read as signed, this 200 would become -56, and
  // the 4294967295u below would become -1.
  ExpectValue(CPLCNumericValue(static_cast<unsigned char>(200)), {false, 200, 0}, "uchar");
  ExpectValue(CPLCNumericValue(static_cast<unsigned short>(65535)), {false, 65535, 0}, "ushort");
  ExpectValue(CPLCNumericValue(4294967295u), {false, 4294967295LL, 0}, "uint zero-extends");
  ExpectValue(CPLCNumericValue(static_cast<__int64>(INT64_MIN)), {false, INT64_MIN, 0}, "int64");
  ExpectValue(CPLCNumericValue(1.5f), {true, 0, 1.5}, "float");
  ExpectValue(CPLCNumericValue(-2.75), {true, 0, -2.75}, "double");
  ExpectValue(CPLCNumericValue(5LL), {false, 5, 0}, "long long");

  CPLCNumericValue v;
  // The assignment yields its argument rather than the object, which is why the result compares
  // directly with a double here and with a CString below.
  EXPECT_DOUBLE_EQ(v = 2.5, 2.5);  // the assigned argument comes back
  EXPECT_TRUE(v.IsReal());
  // Assigning replaces the kind along with the value: the object was real a line ago.
  EXPECT_EQ(v = 7, 7);
  EXPECT_FALSE(v.IsReal());
  EXPECT_EQ(v = CString(L"3.0"), L"3.0");
  EXPECT_TRUE(v.IsReal());
  EXPECT_EQ(v = 4294967295u, 4294967295u);
  EXPECT_EQ(static_cast<__int64>(v), 4294967295LL);
}

TEST(PLCNumericValueTest, ConversionsOut) {
  // Integers give their low bits.
  const CPLCNumericValue big(static_cast<__int64>(0x1234567890ABCDEFLL));
  // The lower half 0x90ABCDEF has its top bit set, so the int is negative although the source is
  // positive. The narrower types below cut the same pattern to CDEF and EF.
  EXPECT_EQ(static_cast<int>(big), static_cast<int>(0x90ABCDEF));
  EXPECT_EQ(static_cast<short>(big), static_cast<short>(0xCDEF));
  EXPECT_EQ(static_cast<unsigned short>(big), 0xCDEF);
  EXPECT_EQ(static_cast<signed char>(big), static_cast<signed char>(0xEF));
  EXPECT_EQ(static_cast<unsigned char>(big), 0xEF);
  EXPECT_DOUBLE_EQ(static_cast<double>(CPLCNumericValue(-3)), -3.0);

  // Reals drop their fraction toward zero, so -2.9 becomes -2, which an unsigned short shows as
  // 65536 - 2 = 65534 and an unsigned char as 254. The value 4294967297 is 2^32 + 1, hence the 1
  // in the signed columns. Far outside the range the signed types stop at their limits, and NaN
  // gives 0 everywhere.
  struct Case {
    double real;
    __int64 as64;
    int asInt;
    short asShort;
    signed char asSChar;
    unsigned short asUShort;
    unsigned char asUChar;
  } cases[] = {
      {2.9, 2, 2, 2, 2, 2, 2},
      {-2.9, -2, -2, -2, -2, 65534, 254},
      {4294967297.0, 4294967297LL, 1, 1, 1, 65535, 255},  // above 32 bits: low bits, unsigned types saturate
      {9223372036854775808.0, INT64_MIN, INT32_MAX, SHRT_MAX, SCHAR_MAX, 65535, 255},  // 2^63: unsigned, bit 63 set
      {1e30, -1, INT32_MAX, SHRT_MAX, SCHAR_MAX, 65535, 255},
      {-1e30, INT64_MIN, INT32_MIN, SHRT_MIN, SCHAR_MIN, 0, 0},
      {std::nan(""), 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const CPLCNumericValue v(c.real);
    // Above the signed range the result is an unsigned bit pattern: 2^63 reads as INT64_MIN, and
    // 1e30 saturates to all ones, which reads as -1. Large negative values stop at INT64_MIN
    // instead.
    EXPECT_EQ(static_cast<__int64>(v), c.as64) << c.real;
    EXPECT_EQ(static_cast<int>(v), c.asInt) << c.real;
    EXPECT_EQ(static_cast<short>(v), c.asShort) << c.real;
    EXPECT_EQ(static_cast<signed char>(v), c.asSChar) << c.real;
    EXPECT_EQ(static_cast<unsigned short>(v), c.asUShort) << c.real;
    EXPECT_EQ(static_cast<unsigned char>(v), c.asUChar) << c.real;
  }
  // ULINT values between 2^63 and 2^64 keep their bit pattern.
  EXPECT_EQ(static_cast<std::uint64_t>(static_cast<__int64>(CPLCNumericValue(18446744073709549568.0))),
            18446744073709549568ULL);
  // The largest float is about 3.4e38, so 1e300 turns into infinity instead of being clamped.
  EXPECT_TRUE(std::isinf(static_cast<float>(CPLCNumericValue(1e300))));
  EXPECT_FLOAT_EQ(static_cast<float>(CPLCNumericValue(0.5)), 0.5f);
}

TEST(PLCNumericValueTest, HasFractional) {
  EXPECT_FALSE(R(2.0).HasFractional());
  EXPECT_TRUE(R(2.25).HasFractional());
  EXPECT_TRUE(R(-0.5).HasFractional());
  // NaN counts as having a fraction, so a caller that tests for whole numbers turns it away.
  EXPECT_TRUE(R(std::nan("")).HasFractional());
  EXPECT_FALSE(I(7).HasFractional());
}

TEST(PLCNumericValueTest, ToString) {
  // A whole real gets ".0" appended, so that 3.0 does not look like the integer 3; a text with an
  // exponent gets none. Reals show six significant digits, as 123456789.0 does with 1.23457e+08,
  // so the text is not an exact copy of the value.
  struct Case {
    CPLCNumericValue v;
    const wchar_t* text;
  } cases[] = {
      {R(3.0), L"3.0"}, {R(2.0), L"2.0"},   {R(0.5), L"0.5"},   {R(1e20), L"1e+20"}, {R(-1.5), L"-1.5"},
      {I(-4), L"-4"},   {I(INT64_MIN), L"-9223372036854775808"}, {R(1e-5), L"1e-05"}, {R(123456789.0), L"1.23457e+08"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToString(), c.text);
}

TEST(PLCNumericValueTest, BitRepresentations) {
  EXPECT_EQ(R(1.0).GetDoubleIntRepresentation(), 0x3FF0000000000000LL);
  // An integer is converted to double before its bits are taken, so I(1) gives the pattern of 1.0
  // and not 1.
  EXPECT_EQ(I(1).GetDoubleIntRepresentation(), 0x3FF0000000000000LL);
  EXPECT_EQ(R(1.0).GetFloatIntRepresentation(), 0x3F800000);
  // The opposite direction: the argument is taken as a bit pattern, not as a number to convert.
  EXPECT_EQ(CPLCNumericValue::GetFloatRepresentationFromInt(0x40490FDB), 3.14159274f);
  EXPECT_EQ(CPLCNumericValue::GetDoubleRepresentationFromInt(0x4000000000000000LL), 2.0);
}

TEST(PLCNumericValueTest, Arithmetic) {
  // One real operand makes the result of + - * / real: 7 / 2 is 3 but 7.0 / 2 is 3.5. The bit
  // operators convert reals to integers first, so 2.5 & 3 is 2 & 3 = 2. Integer overflow wraps
  // around, so INT64_MAX * 2 gives -2. INT64_MIN / -1 and division by integer zero need handling
  // of their own, as both are undefined in plain C++.
  struct Case {
    CPLCNumericValue a;
    wchar_t op;
    CPLCNumericValue b;
    Expect e;
  } cases[] = {
      {I(7), L'/', I(2), {false, 3, 0}},
      {R(7.0), L'/', I(2), {true, 0, 3.5}},
      {I(7), L'/', R(2.0), {true, 0, 3.5}},
      {I(-6), L'/', I(-3), {false, 2, 0}},
      {I(-6), L'/', I(3), {false, -2, 0}},  // signed division
      {I(-7), L'/', I(2), {false, -3, 0}},  // truncates toward zero
      {I(5), L'/', I(0), {false, 0, 0}},    // no trap
      {I(INT64_MIN), L'/', I(-1), {false, INT64_MIN, 0}},
      {I(INT64_MAX), L'+', I(1), {false, INT64_MIN, 0}},
      {I(INT64_MIN), L'-', I(1), {false, INT64_MAX, 0}},
      {I(INT64_MAX), L'*', I(2), {false, -2, 0}},
      {I(2), L'+', R(0.5), {true, 0, 2.5}},
      {R(1.5), L'-', I(2), {true, 0, -0.5}},
      {I(3), L'*', I(-4), {false, -12, 0}},
      {R(2.5), L'&', I(3), {false, 2, 0}},
      {I(12), L'|', I(3), {false, 15, 0}},
      {I(12), L'^', I(10), {false, 6, 0}},
      {I(-1), L'&', I(0xFF), {false, 0xFF, 0}},
      {R(9223372036854775808.0), L'|', I(1), {false, INT64_MIN + 1, 0}},
  };
  for (const auto& c : cases) {
    CPLCNumericValue r;
    // There is no default branch: a row with an operator not listed here would leave r at integer
    // 0, so a new operator needs a case as well.
    switch (c.op) {
      case L'+': r = c.a + c.b; break;
      case L'-': r = c.a - c.b; break;
      case L'*': r = c.a * c.b; break;
      case L'/': r = c.a / c.b; break;
      case L'&': r = c.a & c.b; break;
      case L'|': r = c.a | c.b; break;
      case L'^': r = c.a ^ c.b; break;
    }
    ExpectValue(r, c.e, CStringToNarrowForTest(c.a.ToString()) + " " + static_cast<char>(c.op) + " " +
                            CStringToNarrowForTest(c.b.ToString()));
  }
  // The integer zero becomes 0.0 beside a real, so the IEEE rule gives infinity, unlike 5 / 0
  // between integers, which gives 0.
  EXPECT_TRUE(std::isinf(static_cast<double>(R(1.0) / I(0))));
}

TEST(PLCNumericValueTest, ComparisonsAreExactAndSymmetric) {
  // {a, b, a<b, a==b, a>b}
  struct Case {
    // The large rows fail if the integer is simply cast to double: 9007199254740993 is 2^53 + 1
    // and would round to 2^53, making the two equal, and INT64_MAX would round up to 2^63.
    CPLCNumericValue a, b;
    bool lt, eq, gt;
  } cases[] = {
      {I(2), I(3), true, false, false},
      {I(-1), I(-1), false, true, false},
      {R(2.5), I(2), false, false, true},
      {I(2), R(2.5), true, false, false},
      {R(2.0), I(2), false, true, false},
      {I(2), R(2.0), false, true, false},
      {R(-2.5), I(-2), true, false, false},
      {I(-2), R(-2.5), false, false, true},
      // Exact even where a double cannot hold the integer.
      {I(9007199254740993LL), R(9007199254740992.0), false, false, true},
      {R(9007199254740992.0), I(9007199254740993LL), true, false, false},
      {I(INT64_MAX), R(9223372036854775808.0), true, false, false},
      {I(INT64_MIN), R(-9223372036854775808.0), false, true, false},
      {I(INT64_MIN), R(-1e30), false, false, true},
      {R(1.0), R(2.0), true, false, false},
      {R(std::nan("")), R(std::nan("")), false, false, false},
      {R(std::nan("")), I(0), false, false, false},
  };
  for (const auto& c : cases) {
    const std::string what = CStringToNarrowForTest(c.a.ToString()) + " vs " + CStringToNarrowForTest(c.b.ToString());
    EXPECT_EQ(c.a < c.b, c.lt) << what;
    EXPECT_EQ(c.a == c.b, c.eq) << what;
    EXPECT_EQ(c.a > c.b, c.gt) << what;
    // Inequality is the plain negation of equality, so NaN differs from everything, itself
    // included.
    EXPECT_EQ(c.a != c.b, !c.eq) << what;
    // Not the negation of a > b: for NaN both are false, and expressing one by the other would
    // break those rows.
    EXPECT_EQ(c.a <= c.b, c.lt || c.eq) << what;
    EXPECT_EQ(c.a >= c.b, c.gt || c.eq) << what;
    // The same result by the double overloads when b is real.
    if (c.b.IsReal()) {
      const double d = static_cast<double>(c.b);
      EXPECT_EQ(c.a < d, c.lt) << what;
      EXPECT_EQ(c.a == d, c.eq) << what;
      EXPECT_EQ(c.a > d, c.gt) << what;
      EXPECT_EQ(c.a != d, !c.eq) << what;
      EXPECT_EQ(c.a <= d, c.lt || c.eq) << what;
      EXPECT_EQ(c.a >= d, c.gt || c.eq) << what;
    } else if (static_cast<__int64>(c.b) >= INT32_MIN && static_cast<__int64>(c.b) <= INT32_MAX) {
      // The cast keeps only the low 32 bits, so the range test above is needed: 9007199254740993
      // would arrive here as 1.
      const int n = static_cast<int>(c.b);
      EXPECT_EQ(c.a < n, c.lt) << what;
      EXPECT_EQ(c.a == n, c.eq) << what;
      EXPECT_EQ(c.a > n, c.gt) << what;
      EXPECT_EQ(c.a != n, !c.eq) << what;
      EXPECT_EQ(c.a <= n, c.lt || c.eq) << what;
      EXPECT_EQ(c.a >= n, c.gt || c.eq) << what;
    }
  }
  // A non-const right-hand side compares the same way.
  CPLCNumericValue two(2);
  // If 2.5 were cut to an integer before comparing, it would wrongly equal 2.
  EXPECT_FALSE(R(2.5) == two);
  EXPECT_TRUE(R(2.0) == two);
}

TEST(PLCNumericValueTest, UniqueIdNamesKindSizeAndBits) {
  // The text is D for an integer or R for a real, then the size of the type in bytes, then the
  // value in decimal. For I(5) as INT that is D, 2 and 5. A real writes its 64 bits as a signed
  // integer, so -2.0, whose sign bit is set, shows a minus sign.
  struct Case {
    CPLCNumericValue v;
    int type;
    const wchar_t* id;
  } cases[] = {
      {I(5), 5 /* INT */, L"D25"},
      {I(1), 1 /* BOOL */, L"D11"},
      {I(-1), 9 /* DINT */, L"D4-1"},
      {R(1.0), 16 /* LREAL */, L"R84607182418800017408"},
      {R(-2.0), 16 /* LREAL */, L"R8-4611686018427387904"},
      {I(7), 18 /* derived: no size */, L"D07"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.GetUniqueID(c.type), c.id) << c.type;
  // The same value of another kind or size is another constant.
  EXPECT_NE(I(1).GetUniqueID(5), R(1.0).GetUniqueID(5));
  // As INT the constant 1 is D21, as DINT it is D41.
  EXPECT_NE(I(1).GetUniqueID(5), I(1).GetUniqueID(9));
}
