/*
 * Formats stored times as text. A duration or time of day is printed either as one number in one
 * unit or, when split, by dividing it step by step through a unit table and joining the parts.
 * Dates are first checked and broken down into calendar fields, then formatted, with a question
 * mark for values that cannot be shown. One table of unit suffixes serves both directions, from
 * unit to text and back.
 */
#include "core/PlcTimeText.h"

#include <cmath>
#include <ctime>

#include "core/PlcIdent.h"
#include "platform/ProgramError.h"

namespace {

constexpr __int64 kNsPerSecond = 1000000000LL;

// The units from the smallest up: their part index (the TIME_UNIT value),
// how many of them make the next larger unit, and their print format.
struct UnitStep {
  TIME_UNIT unit;
  __int64 base;
};
// The order matters, since each step divides what the previous one left. Days have no entry: what
// remains after the hours step is the number of days.
constexpr UnitStep kSteps[] = {
    {TIME_UNIT_NS, 1000}, {TIME_UNIT_US, 1000}, {TIME_UNIT_MS, 1000},
    {TIME_UNIT_S, 60},    {TIME_UNIT_M, 60},    {TIME_UNIT_H, 24},
};

// Indexed by the TIME_UNIT value, so the order has to follow that enum.
const wchar_t* const kUnitTexts[] = {L"", L"*", L"d", L"h", L"m", L"s", L"ms", L"us", L"ns"};

// Times of day ignore the unit: 1500000 ns prints as "1.5ms" for TIME_OF_DAY and "1500000ns" for
// LTIME_OF_DAY. Other types divide by the unit's length, so 90 s in minutes gives "1.5m".
// Nanoseconds print from the integer, because a double cannot hold every 64-bit value exactly.
// TIME_UNIT_NONE gives an empty text.
CString OneUnitText(__int64 ns, int type, TIME_UNIT u) {
  CString text;
  const double v = static_cast<double>(ns);
  if (type == CPlcTimeUtils::kTypeTimeOfDay) {
    text.Format(L"%.16gms", v / 1e6);
    return text;
  }
  if (type == CPlcTimeUtils::kTypeLTimeOfDay) {
    text.Format(L"%lldns", ns);
    return text;
  }
  switch (u) {
    case TIME_UNIT_D: text.Format(L"%.16gd", v / 86400e9); break;
    case TIME_UNIT_H: text.Format(L"%.16gh", v / 3600e9); break;
    case TIME_UNIT_M: text.Format(L"%.16gm", v / 60e9); break;
    case TIME_UNIT_S: text.Format(L"%.16gs", v / 1e9); break;
    case TIME_UNIT_MS: text.Format(L"%.16gms", v / 1e6); break;
    case TIME_UNIT_US: text.Format(L"%.16gus", v / 1e3); break;
    case TIME_UNIT_NS: text.Format(L"%lldns", ns); break;
    default: break;
  }
  return text;
}

const wchar_t* const kWeekdays[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};

// Breaks seconds since 1970 down in UTC; false when the calendar cannot hold them.
bool BreakDown(__int64 seconds, std::tm& out) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  // Where time_t is narrower than 64 bits the cast could change the value and yield a wrong date;
  // comparing back detects that.
  if (static_cast<__int64>(t) != seconds) return false;
  return gmtime_r(&t, &out) != nullptr;
}

// ISO date and English weekday ("%F %A" in the C locale).
CString DateText(const std::tm& tm) {
  CString text;
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. Second 0 gives "1970-01-01
  // Thursday".
  text.Format(L"%04lld-%02d-%02d %s", static_cast<long long>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday,
              kWeekdays[tm.tm_wday >= 0 && tm.tm_wday < 7 ? tm.tm_wday : 0]);
  return text;
}

// "%F-%H:%M:%S".
CString DateAndTimeText(const std::tm& tm) {
  CString text;
  text.Format(L"%04lld-%02d-%02d-%02d:%02d:%02d", static_cast<long long>(tm.tm_year) + 1900, tm.tm_mon + 1,
              tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace

// Example with split: 90061 s gives "1d1h1m1s" for TIME_UNIT_ANY, but "25h1m1s" for hours, because
// the division stops at the working unit and leaves all 25 hours there.
CString CPlcTimeUtils::GetTimeStringFromNSValue(__int64 ns, int type, TIME_UNIT unit, bool split) {
  if (type != kTypeTime && type != kTypeLTime && type != kTypeTimeOfDay && type != kTypeLTimeOfDay) {
    ProgramError("PlcTimeUtils", 49);
    return CString();
  }
  // The original unit is still needed further down, where ANY and an explicit D print differently.
  const TIME_UNIT u = unit == TIME_UNIT_ANY ? TIME_UNIT_D : unit;
  if (!split) return OneUnitText(ns, type, u);

  // Break down from the smallest unit up, truncating toward zero; what is left
  // belongs to the working unit. Without a unit of its own the rest stays in days.
  double parts[9] = {};
  // Keeps its sign through the divisions; each part is made positive as a double, which also works
  // for the lowest 64-bit value, whose integer negation would overflow.
  __int64 rest = ns;
  bool placed = false;
  for (const UnitStep& step : kSteps) {
    if (step.unit == u) {
      parts[u] = std::fabs(static_cast<double>(rest));
      placed = true;
      break;
    }
    parts[step.unit] = std::fabs(static_cast<double>(rest % step.base));
    rest /= step.base;
  }
  // Reached for days and also for TIME_UNIT_NONE, which matches no step.
  if (!placed) parts[TIME_UNIT_D] = std::fabs(static_cast<double>(rest));

  CString text;
  if (type == kTypeTime || type == kTypeLTime) {
    // Without this case a zero duration under ANY would print nothing; it gives "0d" instead, and
    // "0ms" when milliseconds are asked for.
    bool allZero = true;
    for (int i = TIME_UNIT_D; i <= TIME_UNIT_NS; ++i) allZero = allZero && parts[i] == 0;
    if (allZero) {
      text.Format(L"0%s", static_cast<const wchar_t*>(GetStringFromTimeUnit(u)));
      return text;
    }
    if (ns < 0) text = L"-";
    static const wchar_t* const formats[] = {nullptr, nullptr, L"%.16gd", L"%.16gh", L"%.16gm",
                                             L"%.16gs", L"%.16gms", L"%.16gus", L"%.16gns"};
    for (int i = TIME_UNIT_D; i <= TIME_UNIT_NS; ++i) {
      // The requested unit prints even when zero: 500 ms in seconds gives "0s500ms". ANY equals no
      // index of this loop, so there the same value gives "500ms".
      if (parts[i] != 0 || i == unit) text.AppendFormat(formats[i], parts[i]);
    }
    return text;
  }
  text.Format(L"%02g:%02g:%02g", parts[TIME_UNIT_H], parts[TIME_UNIT_M], parts[TIME_UNIT_S]);
  const double ms = parts[TIME_UNIT_MS], us = parts[TIME_UNIT_US], nsPart = parts[TIME_UNIT_NS];
  // Each group of three digits also prints when only a finer one is nonzero, which keeps the
  // digits in place: 1 s and 5 us give "00:00:01.000005".
  if (ms != 0 || us != 0 || nsPart != 0) text.AppendFormat(L".%03g", ms);
  if (us != 0 || nsPart != 0) text.AppendFormat(L"%03g", us);
  if (nsPart != 0) text.AppendFormat(L"%03g", nsPart);
  return text;
}

TIME_UNIT CPlcTimeUtils::GetTimeUnitFromString(const CString& text) {
  const CPlcIdent id(text);
  for (int u = TIME_UNIT_ANY; u <= TIME_UNIT_NS; ++u) {
    if (id == CPlcIdent(kUnitTexts[u])) return static_cast<TIME_UNIT>(u);
  }
  return TIME_UNIT_NONE;
}

CString CPlcTimeUtils::GetStringFromTimeUnit(TIME_UNIT unit) {
  const int u = static_cast<int>(unit);
  if (u < TIME_UNIT_NONE || u > TIME_UNIT_NS) return CString();
  return CString(kUnitTexts[u]);
}

CString CPlcDateTimeUtils::GetDateString(long seconds, bool raw) {
  std::tm tm{};
  // Checked before the raw case, so a negative value gives "?" in either form.
  if (seconds < 0 || !BreakDown(seconds, tm)) return CString(L"?");
  if (raw) {
    CString text;
    text.Format(L"%ld", seconds);
    return text;
  }
  return DateText(tm);
}

CString CPlcDateTimeUtils::GetDateAndTimeString(long seconds, bool raw) {
  std::tm tm{};
  if (seconds < 0 || !BreakDown(seconds, tm)) return CString(L"?");
  if (raw) {
    CString text;
    text.Format(L"%ld", seconds);
    return text;
  }
  return DateAndTimeText(tm);
}

CString CPlcDateTimeUtils::GetLDateString(__int64 ns, bool raw) {
  if (ns < 0) return CString(L"?");
  const __int64 seconds = ns / kNsPerSecond;
  std::tm tm{};
  if (!BreakDown(seconds, tm)) return CString(L"?");
  if (raw) {
    CString text;
    // Only whole seconds are kept: 1999999999 prints as 1000000000.
    text.Format(L"%lld", seconds * kNsPerSecond);
    return text;
  }
  return DateText(tm);
}

CString CPlcDateTimeUtils::GetLDateAndTimeString(__int64 ns, bool raw) {
  if (ns < 0) return CString(L"?");
  const __int64 seconds = ns / kNsPerSecond;
  const __int64 rest = ns - seconds * kNsPerSecond;
  std::tm tm{};
  if (!BreakDown(seconds, tm)) return CString(L"?");
  CString text;
  if (raw) {
    text.Format(L"%lld", ns);
    return text;
  }
  text = DateAndTimeText(tm);
  const int ms = static_cast<int>(rest / 1000000);
  const int us = static_cast<int>((rest / 1000) % 1000);
  const int nsPart = static_cast<int>(rest % 1000);
  // The finest nonzero part decides how many groups appear, and they are not zero-padded: 1005000
  // ns past the second gives ".1_5", and 5 ns gives ".0_0_5".
  if (nsPart >= 1) text.AppendFormat(L".%d_%d_%d", ms, us, nsPart);
  else if (us >= 1) text.AppendFormat(L".%d_%d", ms, us);
  else if (ms > 0) text.AppendFormat(L".%d", ms);
  return text;
}
