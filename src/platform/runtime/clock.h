#pragma once
#include <optional>
#include <string>

#include "melvo/time.h"

namespace melvo::platform {

// Seconds between 1970-01-01 and the platform's reference date 2001-01-01 (UTC).
inline constexpr double kReferenceDateOffset = 978307200.0;

// A moment kept to tell later how long ago it was, also after a restart: its wall time (what is
// stored as a date, shown or sent) and, in the process that took it, the monotonic reading taken
// with it. A stamp read back from storage has no monotonic reading.
struct ClockStamp {
  WallTime wall;
  std::optional<MonotonicTime> monotonic;
};

// Wall and monotonic time. In a deterministic World every reading comes from one virtual
// clock that moves only when the test advances it.
class Clock {
 public:
  virtual ~Clock() = default;
  // Wall time: UNIX seconds with fraction.
  virtual double now() const = 0;
  // Seconds since an arbitrary fixed origin; never goes back.
  virtual double monotonic() const = 0;
  // The local time zone as an IANA name ("UTC", "Asia/Kolkata").
  virtual std::string timeZone() const = 0;

  double sinceReferenceDate() const { return now() - kReferenceDateOffset; }

  // The same readings as typed values.
  WallTime wallTime() const { return WallTime::at(now()); }
  MonotonicTime monotonicTime() const { return MonotonicTime::at(monotonic()); }

  ClockStamp stamp() const { return {wallTime(), monotonicTime()}; }
  // The wall time now as counted from the stamp: its wall time plus the monotonic time since,
  // when the stamp was taken in this process, so a wall clock set back or forward meanwhile
  // changes nothing; otherwise the wall clock's reading (`wallNow`, the caller's, now() by default).
  WallTime nowFrom(const ClockStamp& stamp, std::optional<WallTime> wallNow = std::nullopt) const {
    if (stamp.monotonic) return stamp.wall + (monotonicTime() - *stamp.monotonic);
    return wallNow.value_or(wallTime());
  }
  // The time from the stamp to now, counted as above.
  Duration timeSince(const ClockStamp& stamp, std::optional<WallTime> wallNow = std::nullopt) const {
    return nowFrom(stamp, wallNow) - stamp.wall;
  }
};

}  // namespace melvo::platform
