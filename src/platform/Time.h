#pragma once
// A point in time as a 64-bit count of seconds since 1970-01-01 00:00 UTC,
// the form in which units keep their creation and modification dates. Only
// storage and comparison: texts of dates are made by the time-text helpers.

#include <cstdint>

class CTime {
 public:
  CTime() = default;
  CTime(std::int64_t seconds) : m_time(seconds) {}

  std::int64_t GetTime() const { return m_time; }

  // The current time: the system clock, or the time the host has set.
  static CTime GetCurrentTime();
  // Fixes the time GetCurrentTime answers for the whole process (for
  // reproducible files); ResetCurrentTime goes back to the system clock.
  static void SetCurrentTime(std::int64_t seconds);
  static void ResetCurrentTime();

  bool operator==(const CTime& other) const { return m_time == other.m_time; }
  bool operator!=(const CTime& other) const { return m_time != other.m_time; }
  bool operator<(const CTime& other) const { return m_time < other.m_time; }
  bool operator>(const CTime& other) const { return m_time > other.m_time; }

 private:
  std::int64_t m_time = 0;
};
