/*
 * Checks CPPlcConst, which turns the text of a literal into a value, a type and a status; status 1
 * means it was read, and codes from 4609 up name the failure. Two tables go through Read to the
 * full GetConst, one with integer, time and date literals that succeed and one with texts that
 * fail. The other tests cover reals, strings, the narrower wrappers, the member GetConst that
 * makes a constant variable, the overflow and element helpers, and the IsPlainWord test for words
 * that are no literals.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

#include "TestCaseName.h"
#include "core/PLCNumericValue.h"
#include "core/PlcIdent.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"
#include "types/PlcVar.h"

namespace {

// The starting length of -1 and the set undetermined flag differ from what the tests mostly
// expect, so an output that GetConst leaves unwritten shows up.
struct Literal {
  int status = 0;
  CPLCNumericValue value;
  CString text;
  TYVAR type = TYVAR_NONE;
  int length = -1;
  bool undetermined = true;
};

// Starts from a fresh Literal, so nothing of an earlier reading carries over.
Literal Read(const wchar_t* text) {
  Literal r;
  r.status = CPPlcConst::GetConst(text, r.value, r.text, r.type, r.length, r.undetermined);
  return r;
}

// value is compared as a signed 64-bit number, so an LWORD of sixteen F digits is expected as -1.
struct IntCase {
  const wchar_t* text;
  TYVAR type;
  long long value;
  bool undetermined;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// IntCase.
void PrintTo(const IntCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> type " << c.type << ", value " << c.value
      << (c.undetermined ? ", undetermined" : "");
}

class IntegerLiterals : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerLiterals, TypeValueAndUndeterminedFlag) {
  const IntCase& c = GetParam();
  const Literal r = Read(c.text);
  // Stops here on failure, because type and value say nothing about a text that was not read.
  ASSERT_EQ(r.status, 1) << "text " << CStringToStdString(c.text);
  EXPECT_EQ(r.type, c.type);
  EXPECT_FALSE(r.value.IsReal());
  EXPECT_EQ(static_cast<__int64>(r.value), c.value);
  EXPECT_EQ(r.undetermined, c.undetermined);
  // The length belongs to strings; for the literals of this table it is set to 0.
  EXPECT_EQ(r.length, 0);
}

// Untyped integers take the smallest type that holds them, unsigned unless negative: 255 is USINT,
// 1000 UINT, -129 INT. TIME and TOD count milliseconds, DATE and DT seconds since 1970, and their
// long forms nanoseconds. So T#90m is 90 * 60000 = 5400000, and LT#25d is 25 * 86400 * 10^9 =
// 2160000000000000.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerLiterals,
    ::testing::Values(
        IntCase{L"16#FF", TYVAR_USINT, 255, true},        // untyped based literal
        IntCase{L"INT#16#FFFF", TYVAR_INT, -1, false},    // sign-extended low 16 bits
        IntCase{L"SINT#300", TYVAR_SINT, 44, false},      // only the low 8 bits stay
        IntCase{L"2#1010_1010", TYVAR_USINT, 170, true},  // underscores removed
        IntCase{L"8#17", TYVAR_USINT, 15, true},
        IntCase{L"16#0xFF", TYVAR_USINT, 255, true},  // the C conversion takes 0x
        IntCase{L"1_000", TYVAR_UINT, 1000, true}, IntCase{L"-129", TYVAR_INT, -129, true},
        IntCase{L"-128", TYVAR_SINT, -128, true}, IntCase{L"-2147483649", TYVAR_LINT, -2147483649LL, false},
        IntCase{L"4294967295", TYVAR_UDINT, 4294967295LL, true},
        IntCase{L"4294967296", TYVAR_ULINT, 4294967296LL, true}, IntCase{L"+7", TYVAR_USINT, 7, true},
        IntCase{L"DINT#4294967295", TYVAR_DINT, -1, false},  // 32-bit pattern, sign-extended
        IntCase{L"UDINT#-1", TYVAR_UDINT, 4294967295LL, false},
        IntCase{L"LWORD#16#FFFFFFFFFFFFFFFF", TYVAR_LWORD, -1, false},
        IntCase{L"BYTE#2#1_0000_0001", TYVAR_BYTE, 1, false}, IntCase{L"true", TYVAR_BOOL, 1, false},
        IntCase{L"FALSE", TYVAR_BOOL, 0, false}, IntCase{L"null", TYVAR_REFERENCE, 0, false},
        IntCase{L"BOOL#1", TYVAR_BOOL, 1, false}, IntCase{L"T#90m", TYVAR_TIME, 5400000, false},
        IntCase{L"T#1.5h", TYVAR_TIME, 5400000, false}, IntCase{L"TIME#1h_30m", TYVAR_TIME, 5400000, false},
        IntCase{L"T#-1s", TYVAR_TIME, -1000, false}, IntCase{L"t#1d2h3m4s5ms", TYVAR_TIME, 93784005, false},
        IntCase{L"T#1MS", TYVAR_TIME, 1, false},    // units compare as identifiers
        IntCase{L"T#1.9ms", TYVAR_TIME, 1, false},  // truncated to milliseconds
        IntCase{L"LT#25d", TYVAR_LTIME, 2160000000000000LL, false}, IntCase{L"LTIME#1us5ns", TYVAR_LTIME, 1005, false},
        IntCase{L"TOD#12:30:15.5", TYVAR_TIME_OF_DAY, 45015500, false},
        IntCase{L"TOD#00:00:00", TYVAR_TIME_OF_DAY, 0, false},
        IntCase{L"LTOD#23:59:59.123456789", TYVAR_LTIME_OF_DAY, 86399123456789LL, false},
        IntCase{L"D#2020-02-30", TYVAR_DATE, 1583020800, false},  // normalised to 2020-03-01
        IntCase{L"D#2020-03-01", TYVAR_DATE, 1583020800, false}, IntCase{L"DATE#1970-01-01", TYVAR_DATE, 0, false},
        IntCase{L"DT#2020-01-31-12:30:15", TYVAR_DATE_AND_TIME, 1580473815, false},
        IntCase{L"DT#2020-01-31-12:30:15.5", TYVAR_DATE_AND_TIME, 1580473815, false},
        IntCase{L"DT#2038-01-19-03:14:07", TYVAR_DATE_AND_TIME, 2147483647LL, false},
        IntCase{L"LDATE#2020-03-01", TYVAR_LDATE, 1583020800000000000LL, false},
        IntCase{L"LDT#2020-01-31-12:30:15.123_456", TYVAR_LDATE_AND_TIME, 1580473815123456000LL, false},
        IntCase{L"LDT#2020-01-31-12:30:15.5", TYVAR_LDATE_AND_TIME, 1580473815500000000LL, false},
        IntCase{L"LDT#2020-01-31-12:30:15:001:002", TYVAR_LDATE_AND_TIME, 1580473815001002000LL, false}),
    [](const ::testing::TestParamInfo<IntCase>& info) { return testcase::Name(info.param.text); });

struct StatusCase {
  const wchar_t* text;
  int status;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.text) << " -> status " << c.status;
}

class MalformedLiterals : public ::testing::TestWithParam<StatusCase> {};

TEST_P(MalformedLiterals, Status) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(Read(c.text).status, c.status) << "text " << CStringToStdString(c.text);
}

// T#25d would be 2160000000 ms, above the signed 32-bit limit of 2147483647, and LT#200000d
// exceeds 64 bits of nanoseconds. Units must go from large to small, and those behind the first
// must stay in range: T#1m1h and T#1h90m fail, although T#90m alone reads. A fraction is taken in
// a last unit, as in T#1.5h, but not before another one, as in T#1.5h30m.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedLiterals,
    ::testing::Values(
        StatusCase{L"2#102", 4609}, StatusCase{L"2#", 4609}, StatusCase{L"8#9", 4610}, StatusCase{L"D#", 4610},
        StatusCase{L"TOD#", 4610}, StatusCase{L"16#_FF", 4611}, StatusCase{L"16#FG", 4611}, StatusCase{L"16#0x", 4611},
        StatusCase{L"12a", 4612}, StatusCase{L"1.0E400", 4612}, StatusCase{L"DINT#4294967296", 4612},
        StatusCase{L"REAL#1e39", 4612}, StatusCase{L"-9223372036854775809", 4612},
        StatusCase{L"18446744073709551616", 4612}, StatusCase{L"T#1m1h", 4613}, StatusCase{L"T#5", 4613},
        StatusCase{L"T#", 4613}, StatusCase{L"T#5x", 4613}, StatusCase{L"T#1h1h", 4613}, StatusCase{L"'", 4614},
        StatusCase{L"'abc", 4614}, StatusCase{L"", 4615}, StatusCase{L"#12", 4617}, StatusCase{L"Motor", 4617},
        StatusCase{L"a+1", 4617}, StatusCase{L"\"abc", 4618}, StatusCase{L"T#25d", 4619},
        StatusCase{L"LT#200000d", 4620}, StatusCase{L"T#1h90m", 4621}, StatusCase{L"T#1h24h", 4613},
        StatusCase{L"T#1d25h", 4621}, StatusCase{L"T#1.5h30m", 4622}, StatusCase{L"D#1969-12-31", 4623},
        StatusCase{L"D#2020-1-31", 4623}, StatusCase{L"D#2038-01-20", 4623}, StatusCase{L"LDATE#1969-12-31", 4623},
        StatusCase{L"LDATE#2263-01-01", 4623}, StatusCase{L"DT#2020-01-31-12:30_15", 4624},
        StatusCase{L"DT#2020-01-31-12:30:15.1.2", 4624}, StatusCase{L"DT#2020-01-31-12:30:15.123_45", 4624},
        StatusCase{L"LDT#1969-12-31-23:59:59", 4624}, StatusCase{L"DT#2020-01-31", 4624},
        StatusCase{L"TOD#9:00:00", 4626}, StatusCase{L"TOD#24:00:00", 4626}, StatusCase{L"TOD#12:60:00", 4626},
        StatusCase{L"TOD#12:30", 4626}, StatusCase{L"TOD#12:30:15.1234567890", 4626},
        StatusCase{L"TOD#12:30:15.-5", 4626}),
    [](const ::testing::TestParamInfo<StatusCase>& info) {
      // GoogleTest needs test names that are unique and made of plain characters, so the name is
      // built from the text with the status added.
      return testcase::Join(testcase::Name(info.param.text), std::to_string(info.param.status));
    });

TEST(PPlcConstReals, RealsAreSinglePrecisionUnlessTypedOrTooLarge) {
  Literal r = Read(L"1.5");
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.type, TYVAR_REAL);
  EXPECT_TRUE(r.value.IsReal());
  EXPECT_DOUBLE_EQ(static_cast<double>(r.value), 1.5);
  EXPECT_FALSE(r.undetermined);

  r = Read(L"1.0E300");
  ASSERT_EQ(r.status, 1);
  // 1.0E300 is beyond single precision, so an untyped literal moves up to LREAL. With a type given
  // there is no such step: REAL#1e39 fails with 4612.
  EXPECT_EQ(r.type, TYVAR_LREAL);
  EXPECT_DOUBLE_EQ(static_cast<double>(r.value), 1.0e300);
  EXPECT_FALSE(r.undetermined);

  // A REAL literal is read in single precision and then widened.
  r = Read(L"REAL#0.1");
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.type, TYVAR_REAL);
  // Compared exactly, because 0.1f widened to double is not the double 0.1. A reader that worked
  // in double precision throughout would fail here.
  EXPECT_EQ(static_cast<double>(r.value), static_cast<double>(0.1f));
  r = Read(L"LREAL#0.1");
  EXPECT_EQ(static_cast<double>(r.value), 0.1);

  // No point and no fraction: an undetermined integer type, the value stays real.
  r = Read(L"1e5");
  ASSERT_EQ(r.status, 1);
  // 100000 is above 65535, so UINT is too small and the type becomes UDINT.
  EXPECT_EQ(r.type, TYVAR_UDINT);
  EXPECT_TRUE(r.undetermined);
  EXPECT_TRUE(r.value.IsReal());
  EXPECT_DOUBLE_EQ(static_cast<double>(r.value), 100000.0);

  r = Read(L"-2.5");
  EXPECT_EQ(r.type, TYVAR_REAL);
  EXPECT_DOUBLE_EQ(static_cast<double>(r.value), -2.5);
}

TEST(PPlcConstStrings, ContentBetweenTheQuotesWithoutEscapeProcessing) {
  Literal r = Read(L"'it$'s'");
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.type, TYVAR_STRING);
  EXPECT_EQ(r.text, L"it$'s");
  // The "$'" does not end the literal and stays as two characters, so i, t, $, ' and s make five.
  EXPECT_EQ(r.length, 5);
  // A string has no number; its value output is a real zero.
  EXPECT_TRUE(r.value.IsReal());
  EXPECT_DOUBLE_EQ(static_cast<double>(r.value), 0.0);

  r = Read(L"WSTRING#'abc'");
  ASSERT_EQ(r.status, 1);
  // The prefix makes a WSTRING even with single quotes; double quotes do so without a prefix.
  EXPECT_EQ(r.type, TYVAR_WSTRING);
  EXPECT_EQ(r.text, L"abc");
  EXPECT_EQ(r.length, 3);

  r = Read(L"\"wide\"");
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.type, TYVAR_WSTRING);
  EXPECT_EQ(r.text, L"wide");

  r = Read(L"''");
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.length, 0);
  EXPECT_EQ(r.text, L"");
}

TEST(PPlcConstOutputs, TextOutAndResetOutputs) {
  Literal r = Read(L"Motor");
  EXPECT_EQ(r.status, 4617);
  // The text is handed back even though the reading failed.
  EXPECT_EQ(r.text, L"Motor");
  EXPECT_EQ(r.type, TYVAR_NONE);
  // Literal starts with true here, so the flag is also written when the reading fails.
  EXPECT_FALSE(r.undetermined);
  EXPECT_TRUE(r.value.IsReal());

  r = Read(L"INT#5");
  EXPECT_EQ(r.text, L"5");  // the text behind the prefix
}

TEST(PPlcConstKeywords, CaseSensitiveIdentifiersRefuseSmallKeywords) {
  // The switch is shared by all identifiers. Both readings are taken first and the switch is put
  // back before the checks, so that later tests run with the usual setting.
  CPlcIdent::SetCaseSensitivity(true);
  const int small = Read(L"true").status;
  const int capital = Read(L"TRUE").status;
  CPlcIdent::SetCaseSensitivity(false);
  // The small "true" is now an ordinary word and gets the same status as Motor.
  EXPECT_EQ(small, 4617);
  EXPECT_EQ(capital, 1);
}

TEST(PPlcConstWrappers, NumericReadersRefuseStringContent) {
  CPLCNumericValue value;
  CString text;
  TYVAR type = TYVAR_NONE;
  // This overload returns a type but no length and refuses string content. The one without a type,
  // at the end of this group, accepts the same literal.
  EXPECT_EQ(CPPlcConst::GetConst(L"'abc'", value, text, type), 4616);
  EXPECT_EQ(CPPlcConst::GetNumericConst(L"'abc'", value), 4616);
  // A string literal without content passes as numeric, with a real value; IsNumericConst below
  // follows the same rule.
  EXPECT_EQ(CPPlcConst::GetNumericConst(L"''", value), 1);
  EXPECT_TRUE(value.IsReal());
  EXPECT_EQ(CPPlcConst::GetNumericConst(L"Motor", value), 4617);
  EXPECT_EQ(CPPlcConst::GetNumericConst(L"16#10", value), 1);
  EXPECT_EQ(static_cast<__int64>(value), 16);
  EXPECT_EQ(CPPlcConst::GetConst(L"'abc'", value, text), 1);

  EXPECT_TRUE(CPPlcConst::IsNumericConst(L"42"));
  EXPECT_TRUE(CPPlcConst::IsNumericConst(L"''"));
  EXPECT_FALSE(CPPlcConst::IsNumericConst(L"'x'"));
  EXPECT_FALSE(CPPlcConst::IsNumericConst(L"x"));

  EXPECT_EQ(CPPlcConst::GetConstType(L"T#5s"), TYVAR_TIME);
  EXPECT_EQ(CPPlcConst::GetConstType(L"Motor"), TYVAR_UNDEF);
  // A word and an out-of-range time both give TYVAR_UNDEF, so the reason is lost. A caller that
  // needs it has to use the status of GetConst.
  EXPECT_EQ(CPPlcConst::GetConstType(L"T#25d"), TYVAR_UNDEF);
}

TEST(PPlcConstMember, ConstantVariableForALiteral) {
  CPPlcConst reader;
  // The returned variable belongs to the caller, so it goes straight into a unique_ptr, and each
  // reset below frees the one before.
  std::unique_ptr<CPlcVar> var(reader.GetConst(L"T#5s"));
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(reader.GetErrCode(), 1);
  EXPECT_EQ(var->GetAttr(), ATTVAR_CONSTANT);
  EXPECT_EQ(var->GetType().GetType(), TYVAR_TIME);
  EXPECT_EQ(var->GetName().Get(), L"T#5s");
  // Five seconds are stored as 5000 ms.
  EXPECT_EQ(static_cast<__int64>(var->GetInit()[0].Get().Value()), 5000);

  var.reset(reader.GetConst(L"200"));
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->GetType().GetType(), TYVAR_USINT);
  // The undetermined flag is carried over into the variable's type.
  EXPECT_TRUE(var->GetType().IsUndeterminedIntegerType());

  var.reset(reader.GetConst(L"'abc'"));
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->GetType().GetType(), TYVAR_STRING);
  EXPECT_EQ(var->GetType().GetStrLen(), 3);
  EXPECT_EQ(var->GetInit()[0].Get().String(), L"abc");

  var.reset(reader.GetConst(L"Motor"));
  EXPECT_EQ(var, nullptr);
  // A word that is no literal gives null but leaves the code at 1. T#1h90m below is a literal with
  // a bad unit and gives null with its error code, so both results must be looked at.
  EXPECT_EQ(reader.GetErrCode(), 1);

  var.reset(reader.GetConst(L"T#1h90m"));
  EXPECT_EQ(var, nullptr);
  EXPECT_EQ(reader.GetErrCode(), 4621);

  CPPlcConst copy(reader);
  EXPECT_EQ(copy.GetErrCode(), 4621);
}

TEST(PPlcConstHelpers, OverflowChecksAndElements) {
  long long r = 0;
  EXPECT_EQ(CPPlcConst::AddWithOverflowCheck(9223372036854775807LL, 1, r), 4620);
  // The smallest 64-bit value is written as a difference because 9223372036854775808 itself does
  // not fit a long long.
  EXPECT_EQ(CPPlcConst::AddWithOverflowCheck(-9223372036854775807LL - 1, -1, r), 4620);
  EXPECT_EQ(CPPlcConst::AddWithOverflowCheck(5, -7, r), 1);
  EXPECT_EQ(r, -2);
  // The product is 8.64e23, far above the 64-bit limit of about 9.22e18.
  EXPECT_EQ(CPPlcConst::MulWithOverflowCheck(1e10, 86400000000000LL, r), 4620);
  EXPECT_EQ(CPPlcConst::MulWithOverflowCheck(1.5, 1000, r), 1);
  EXPECT_EQ(r, 1500);

  int v = 0;
  EXPECT_EQ(CPPlcConst::GetDateTimeElem(L"2020", true, v), 1);
  EXPECT_EQ(v, 2020);
  // With the flag set, three digits are refused even though they form a number.
  EXPECT_EQ(CPPlcConst::GetDateTimeElem(L"202", true, v), 4625);
  EXPECT_EQ(CPPlcConst::GetDateTimeElem(L"1x", false, v), 4625);
  EXPECT_EQ(CPPlcConst::GetTimeOfDayElem(L"07", v), 1);
  EXPECT_EQ(v, 7);
  // An element of a time of day needs two digits, which is also why TOD#9:00:00 fails in the table
  // above.
  EXPECT_EQ(CPPlcConst::GetTimeOfDayElem(L"7", v), 4626);

  long long total = 10;
  EXPECT_EQ(CPPlcConst::ProcessLowUnit(L"12", total, 1000), 1);
  // The product is added to what total already holds: 10 + 12 * 1000 = 12010.
  EXPECT_EQ(total, 12010);
  EXPECT_EQ(CPPlcConst::ProcessLowUnit(L"1a", total, 1000), 4625);
}

TEST(PPlcConstHelpers, WrongTypeArgumentIsAnInternalError) {
  ProgramErrorCapture capture;
  long long ns = 0;
  EXPECT_EQ(CPPlcConst::ParseTimeOfDayString(TYVAR_TIME, L"12:00:00", ns), 0);
  long long nonZero = 5;
  // The type fits here, but the output is not zero on entry, which counts as an internal error
  // too.
  EXPECT_EQ(CPPlcConst::ParseTimeOfDayString(TYVAR_TIME_OF_DAY, L"12:00:00", nonZero), 0);
  long long value = 0;
  EXPECT_EQ(CPPlcConst::ParseDateTimeString(TYVAR_TIME, L"2020-01-01", value), 0);
  // One error for each of the three calls, which return 0, a value apart from both success and the
  // literal error codes.
  EXPECT_EQ(capture.Count(), 3u);
}

}  // namespace

// A plain word (never a literal) is decided from its characters alone; the
// text of a token, a view into a longer buffer, is decided as the same word
// on its own, whatever follows it.
TEST(PPlcConstPlainWords, ATokenViewIsDecidedAsTheWordAlone) {
  struct Case {
    const wchar_t* text;
    bool plain;
  };
  // Several words are near misses: TRUEX and NUL resemble keywords, and "-" and "+x" have a sign
  // but no number behind it. Keywords are refused in any mix of case, such as nulL.
  const Case cases[] = {
      {L"in", true},      {L"Clamp", true},   {L"acc", true},     {L"p.a", true},   {L"+x", true},
      {L"TRUE", false},   {L"FALSE", false},  {L"NULL", false},   {L"abcd", true},  {L"12", false},
      {L"true", false},   {L"False", false},  {L"nulL", false},   {L"TRUEX", true}, {L"NUL", true},
      {L"-5", false},     {L"+7", false},     {L"16#FF", false},  {L"T#5s", false}, {L"'abc'", false},
      {L"\"w\"", false},  {L"", false},       {L"-", true},       {L"value1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "word " << c.text);
    EXPECT_EQ(CPPlcConst::IsPlainWord(c.text), c.plain);
    // The same word at the front of a longer text.
    const std::wstring longer = std::wstring(c.text) + L"#1 more";
    // The view ends before the "#1 more", so the decision must rest on the length of the view: a
    // reader running past the end of "TRUE" would see "TRUE#1". The longer text is a named
    // variable, which keeps the view valid during the call.
    EXPECT_EQ(CPPlcConst::IsPlainWord(std::wstring_view(longer).substr(0, std::wcslen(c.text))), c.plain);
  }
  // A null pointer is accepted and is no plain word.
  EXPECT_FALSE(CPPlcConst::IsPlainWord(static_cast<const wchar_t*>(nullptr)));
}
