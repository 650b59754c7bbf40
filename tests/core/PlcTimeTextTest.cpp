/*
 * Checks how time values become text: durations, times of day and dates, the last two also in raw
 * or split form, plus the conversion between unit names and unit values. Most tests run tables of
 * input and expected text. Program errors are captured where a call must, or must not, report one.
 * Case sensitivity of identifiers is a global setting that one test switches, so it has to be put
 * back before that test ends.
 */
#include <gtest/gtest.h>

#include "core/PlcIdent.h"
#include "core/PlcTimeText.h"
#include "platform/ProgramError.h"

// Readable CString values in failure messages.
static void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace {

// Nanoseconds per unit, each built from the one before. The 64-bit type is needed: a day is
// 86,400,000,000,000 ns.
constexpr __int64 kMs = 1000000LL;
constexpr __int64 kS = 1000 * kMs;
constexpr __int64 kMin = 60 * kS;
constexpr __int64 kH = 60 * kMin;
constexpr __int64 kD = 24 * kH;

// The type numbers are passed as plain int. The first two print as durations, the last two as
// times of day.
constexpr int TIME = 8, LTIME = 23, TOD = 28, LTOD = 29;

}  // namespace

TEST(PlcTimeTextTest, TimeTexts) {
  struct Case {
    __int64 ns;
    int type;
    TIME_UNIT unit;
    bool split;
    const wchar_t* text;
  } cases[] = {
      // Durations split into units.
      {kD + kH + kMin + kS + kMs, TIME, TIME_UNIT_ANY, true, L"1d1h1m1s1ms"},
      {0, TIME, TIME_UNIT_MS, true, L"0ms"},
      {0, TIME, TIME_UNIT_ANY, true, L"0d"},
      {kH, TIME, TIME_UNIT_D, true, L"0d1h"},  // the chosen unit is always printed
      {kH, TIME, TIME_UNIT_ANY, true, L"1h"},
      {1500 * kMs, TIME, TIME_UNIT_S, true, L"1s500ms"},
      {-1500 * kMs, TIME, TIME_UNIT_MS, true, L"-1500ms"},
      {-(kD + 2), LTIME, TIME_UNIT_ANY, true, L"-1d2ns"},
      {90 * kMin, LTIME, TIME_UNIT_M, true, L"90m"},  // the unit's part may exceed its range
      {1234567, LTIME, TIME_UNIT_NS, true, L"1234567ns"},
      {2 * kD + 3, LTIME, TIME_UNIT_NONE, true, L"2d3ns"},  // no unit: the rest stays in days
      // One unit.
      {0, TIME, TIME_UNIT_MS, false, L"0ms"},
      {61500 * kMs, TIME, TIME_UNIT_S, false, L"61.5s"},
      {1500 * kMs, TIME, TIME_UNIT_S, false, L"1.5s"},
      {-1500 * kMs, TIME, TIME_UNIT_S, false, L"-1.5s"},
      {36 * kH, TIME, TIME_UNIT_ANY, false, L"1.5d"},
      {90 * kMin, TIME, TIME_UNIT_H, false, L"1.5h"},
      {90 * kS, TIME, TIME_UNIT_M, false, L"1.5m"},
      {1500, LTIME, TIME_UNIT_US, false, L"1.5us"},
      {1500, LTIME, TIME_UNIT_NS, false, L"1500ns"},
      {1500, LTIME, TIME_UNIT_NONE, false, L""},
      // Times of day without split: milliseconds or nanoseconds whatever the unit.
      {1500 * kMs, TOD, TIME_UNIT_H, false, L"1500ms"},
      {1500 * kMs, LTOD, TIME_UNIT_S, false, L"1500000000ns"},
      // Times of day split.
      {61 * kS, LTOD, TIME_UNIT_ANY, true, L"00:01:01"},
      {61500 * kMs, LTOD, TIME_UNIT_ANY, true, L"00:01:01.500"},
      {12 * kH + 34 * kMin + 56 * kS + 789 * kMs, TOD, TIME_UNIT_H, true, L"12:34:56.789"},
      {kS + 2000, LTOD, TIME_UNIT_ANY, true, L"00:00:01.000002"},
      {kS + 3, LTOD, TIME_UNIT_ANY, true, L"00:00:01.000000003"},
      {kD + kH, TOD, TIME_UNIT_ANY, true, L"01:00:00"},  // days never print
      {30 * kH, TOD, TIME_UNIT_H, true, L"30:00:00"},
  };
  // Created before the loop so that an error reported by any row is counted at the end.
  ProgramErrorCapture capture;
  for (const auto& c : cases) {
    // In split form zero parts are left out and the sign stands once in front: minus one day and 2
    // ns gives "-1d2ns". For a time of day the unit decides about whole days: 25 hours with
    // TIME_UNIT_ANY lose the day and print 01:00:00, while 30 hours with TIME_UNIT_H stay
    // 30:00:00.
    EXPECT_EQ(CPlcTimeUtils::GetTimeStringFromNSValue(c.ns, c.type, c.unit, c.split), c.text)
        << c.ns << " type " << c.type << " unit " << c.unit << " split " << c.split;
  }
  // The row without a unit returns an empty text but is no error, unlike the unsupported type in
  // the next test.
  EXPECT_EQ(capture.Count(), 0u);
}

TEST(PlcTimeTextTest, OtherTypesAreAnInternalError) {
  ProgramErrorCapture capture;
  EXPECT_EQ(CPlcTimeUtils::GetTimeStringFromNSValue(kS, 3 /* INT */, TIME_UNIT_S, false), L"");
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PlcTimeTextTest, TimeUnitTexts) {
  struct Case {
    const wchar_t* text;
    TIME_UNIT unit;
  } cases[] = {
      {L"*", TIME_UNIT_ANY}, {L"d", TIME_UNIT_D},   {L"h", TIME_UNIT_H},   {L"m", TIME_UNIT_M},
      {L"s", TIME_UNIT_S},   {L"ms", TIME_UNIT_MS}, {L"MS", TIME_UNIT_MS}, {L"us", TIME_UNIT_US},
      {L"ns", TIME_UNIT_NS}, {L"sec", TIME_UNIT_NONE}, {L"", TIME_UNIT_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(CPlcTimeUtils::GetTimeUnitFromString(c.text), c.unit) << c.text;

  // Unit names compare by the identifier rules, so "MS" stops matching once case counts. The
  // switch is global: without the reset below, later tests in the same process would run
  // case-sensitive.
  CPlcIdent::SetCaseSensitivity(true);
  EXPECT_EQ(CPlcTimeUtils::GetTimeUnitFromString(L"MS"), TIME_UNIT_NONE);
  EXPECT_EQ(CPlcTimeUtils::GetTimeUnitFromString(L"ms"), TIME_UNIT_MS);
  CPlcIdent::SetCaseSensitivity(false);

  const wchar_t* texts[] = {L"", L"*", L"d", L"h", L"m", L"s", L"ms", L"us", L"ns"};
  // The array position is the numeric value of the unit, so the order of the texts must follow the
  // enum from 0 to 8. One step outside either end gives an empty text.
  for (int u = 0; u <= 8; ++u) EXPECT_EQ(CPlcTimeUtils::GetStringFromTimeUnit(static_cast<TIME_UNIT>(u)), texts[u]);
  EXPECT_EQ(CPlcTimeUtils::GetStringFromTimeUnit(static_cast<TIME_UNIT>(9)), L"");
  EXPECT_EQ(CPlcTimeUtils::GetStringFromTimeUnit(static_cast<TIME_UNIT>(-1)), L"");
}

TEST(PlcTimeTextTest, DateTexts) {
  EXPECT_EQ(CPlcDateTimeUtils::GetDateString(0, false), L"1970-01-01 Thursday");
  EXPECT_EQ(CPlcDateTimeUtils::GetDateString(-1, false), L"?");
  EXPECT_EQ(CPlcDateTimeUtils::GetDateString(-1, true), L"?");
  // With true the number itself is returned: 3 * 86400 + 5 = 259205, the odd 5 seconds included.
  // Negative values give "?" in both forms.
  EXPECT_EQ(CPlcDateTimeUtils::GetDateString(86400 * 3 + 5, true), L"259205");
  EXPECT_EQ(CPlcDateTimeUtils::GetDateString(951782400, false), L"2000-02-29 Tuesday");
  // No 2038 limit.
  EXPECT_EQ(CPlcDateTimeUtils::GetDateString(4102444800L, false), L"2100-01-01 Friday");
  EXPECT_EQ(CPlcDateTimeUtils::GetDateString(0x7FFFFFFFFFFFFFFFL, false), L"?");

  EXPECT_EQ(CPlcDateTimeUtils::GetDateAndTimeString(0, false), L"1970-01-01-00:00:00");
  // This is 43445 seconds after the midnight tested above: 12 hours, 4 minutes and 5 seconds.
  EXPECT_EQ(CPlcDateTimeUtils::GetDateAndTimeString(951825845, false), L"2000-02-29-12:04:05");
  EXPECT_EQ(CPlcDateTimeUtils::GetDateAndTimeString(951825845, true), L"951825845");
  EXPECT_EQ(CPlcDateTimeUtils::GetDateAndTimeString(-5, false), L"?");

  EXPECT_EQ(CPlcDateTimeUtils::GetLDateString(0, false), L"1970-01-01 Thursday");
  // The variants with L take nanoseconds instead of seconds; the 123 ns do not show in a date.
  EXPECT_EQ(CPlcDateTimeUtils::GetLDateString(86400 * kS + 123, false), L"1970-01-02 Friday");
  EXPECT_EQ(CPlcDateTimeUtils::GetLDateString(5 * kS + 123, true), L"5000000000");  // cut to whole seconds
  EXPECT_EQ(CPlcDateTimeUtils::GetLDateString(-1, false), L"?");

  struct Case {
    __int64 ns;
    const wchar_t* text;
  } cases[] = {
      {kS + 1, L"1970-01-01-00:00:01.0_0_1"},
      {kS + 2000, L"1970-01-01-00:00:01.0_2"},
      {kS + 250 * kMs, L"1970-01-01-00:00:01.250"},
      {kS + 250 * kMs + 3000 + 7, L"1970-01-01-00:00:01.250_3_7"},
      {kS, L"1970-01-01-00:00:01"},
      {-1, L"?"},
  };
  // The fraction is milliseconds, microseconds and nanoseconds joined by underscores, and it stops
  // at the last part that is not zero. 2000 ns gives 0 ms and 2 us, so ".0_2"; a whole second has
  // no fraction at all.
  for (const auto& c : cases) EXPECT_EQ(CPlcDateTimeUtils::GetLDateAndTimeString(c.ns, false), c.text) << c.ns;
  // The raw form keeps every nanosecond here, while the raw date above is cut to whole seconds.
  EXPECT_EQ(CPlcDateTimeUtils::GetLDateAndTimeString(kS + 1, true), L"1000000001");
}
