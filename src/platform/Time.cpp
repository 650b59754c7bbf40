/*
 * Answers the current time from the system clock, or from one value shared by the whole process
 * while that is set.
 */
#include "platform/Time.h"

#include <atomic>
#include <chrono>

namespace {

struct FixedClock {
  std::atomic<bool> set{false};
  std::atomic<std::int64_t> seconds{0};
};

FixedClock& GetFixedClock() {
  static FixedClock clock;
  return clock;
}

}  // namespace

CTime CTime::GetCurrentTime() {
  FixedClock& clock = GetFixedClock();
  if (clock.set.load()) return CTime(clock.seconds.load());
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return CTime(static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

void CTime::SetCurrentTime(std::int64_t seconds) {
  FixedClock& clock = GetFixedClock();
  // Stored before the flag: a reader that sees the flag turned on then finds these seconds, not
  // the initial 0.
  clock.seconds.store(seconds);
  clock.set.store(true);
}

void CTime::ResetCurrentTime() { GetFixedClock().set.store(false); }
