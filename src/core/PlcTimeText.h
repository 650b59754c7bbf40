#pragma once
// Texts of the stored values of the time types: durations and times of day
// held as nanoseconds (CPlcTimeUtils), dates and date-times held as seconds
// or nanoseconds since 1970-01-01 UTC (CPlcDateTimeUtils). Both classes are
// static helpers without state; their texts never depend on the process locale.

#include "platform/CString.h"
#include "platform/Types.h"

enum TIME_UNIT : int {
  TIME_UNIT_NONE = 0,
  TIME_UNIT_ANY = 1,  // "*": as large as it goes (days)
  TIME_UNIT_D = 2,
  TIME_UNIT_H = 3,
  TIME_UNIT_M = 4,
  TIME_UNIT_S = 5,
  TIME_UNIT_MS = 6,
  TIME_UNIT_US = 7,
  TIME_UNIT_NS = 8,
};

class CPlcTimeUtils {
 public:
  // `type` is a TYVAR code: 8 TIME, 23 LTIME, 28 TIME_OF_DAY, 29 LTIME_OF_DAY.
  // Without `split` the value prints in one unit; with `split` it is broken
  // down into every unit from `unit` down to nanoseconds.
  static CString GetTimeStringFromNSValue(__int64 ns, int type, TIME_UNIT unit, bool split);
  // The unit of a suffix compared as an identifier ("MS" and "ms" alike unless
  // case sensitivity is on); no match gives TIME_UNIT_NONE.
  static TIME_UNIT GetTimeUnitFromString(const CString& text);
  static CString GetStringFromTimeUnit(TIME_UNIT unit);

  static constexpr int kTypeTime = 8;
  static constexpr int kTypeLTime = 23;
  static constexpr int kTypeTimeOfDay = 28;
  static constexpr int kTypeLTimeOfDay = 29;
};

class CPlcDateTimeUtils {
 public:
  // Broken down in UTC. A negative value or one beyond the calendar gives "?";
  // `raw` prints the number instead of the calendar text.
  static CString GetDateString(long seconds, bool raw);
  static CString GetDateAndTimeString(long seconds, bool raw);
  static CString GetLDateString(__int64 ns, bool raw);
  static CString GetLDateAndTimeString(__int64 ns, bool raw);
};
