#pragma once
// Time as the SDK takes and answers it: a span (`Duration`) and readings of its clocks
// (`MonotonicTime`, `WallTime`), each a number of seconds with a type that says which it is.
//
// A span is made from seconds (`Duration::seconds(0.25)`) or from any std::chrono duration
// (`std::chrono::milliseconds(250)`); a bare number is not one. Readings of one clock give a
// Duration apart and move by one; the two clocks' readings are distinct types, so mixing them
// (subtracting, comparing, assigning one to the other, or a bare number to either) does not
// compile. The World's monotonic clock (melvo/host_window.h, worldClockNow) is the one the
// pointer events' stamps are read on.
#include <chrono>
#include <compare>

namespace melvo::platform {

// A span of time, in seconds: what lies between two readings of one clock.
class Duration {
 public:
  constexpr Duration() = default;
  // From any std::chrono duration (`std::chrono::milliseconds(30)`).
  template <class Rep, class Period>
  constexpr Duration(std::chrono::duration<Rep, Period> span)  // NOLINT(google-explicit-constructor)
      : seconds_(std::chrono::duration<double>(span).count()) {}
  static constexpr Duration seconds(double seconds) { return Duration(seconds); }
  constexpr double inSeconds() const { return seconds_; }
  // The span as a std::chrono duration (for a host's own waits).
  constexpr std::chrono::duration<double> chrono() const { return std::chrono::duration<double>(seconds_); }

  constexpr Duration operator+(Duration other) const { return Duration(seconds_ + other.seconds_); }
  constexpr Duration operator-(Duration other) const { return Duration(seconds_ - other.seconds_); }
  constexpr Duration operator*(double factor) const { return Duration(seconds_ * factor); }
  constexpr Duration operator/(double divisor) const { return Duration(seconds_ / divisor); }
  constexpr Duration& operator+=(Duration other) { return *this = *this + other; }
  constexpr Duration& operator-=(Duration other) { return *this = *this - other; }
  constexpr auto operator<=>(const Duration&) const = default;

 private:
  explicit constexpr Duration(double seconds) : seconds_(seconds) {}
  double seconds_ = 0;
};

// A reading of one of the clocks, in seconds from that clock's origin. Readings of the same clock
// give a Duration apart and move by one; the wall clock's and the monotonic clock's are distinct
// types, so that an interval can never be measured from one to the other (and a wall clock set
// back or forward never reaches an interval kept by the monotonic clock).
template <class Origin>
class ClockReading {
 public:
  constexpr ClockReading() = default;
  static constexpr ClockReading at(double seconds) { return ClockReading(seconds); }
  constexpr double seconds() const { return seconds_; }

  friend constexpr Duration operator-(ClockReading later, ClockReading earlier) {
    return Duration::seconds(later.seconds_ - earlier.seconds_);
  }
  friend constexpr ClockReading operator+(ClockReading reading, Duration by) {
    return ClockReading(reading.seconds_ + by.inSeconds());
  }
  friend constexpr ClockReading operator-(ClockReading reading, Duration by) {
    return ClockReading(reading.seconds_ - by.inSeconds());
  }
  constexpr ClockReading& operator+=(Duration by) { return *this = *this + by; }
  constexpr auto operator<=>(const ClockReading&) const = default;

 private:
  explicit constexpr ClockReading(double seconds) : seconds_(seconds) {}
  double seconds_ = 0;
};

struct WallClockOrigin;       // 1970-01-01 UTC
struct MonotonicClockOrigin;  // an arbitrary moment fixed for the process (0 for a virtual clock)

// Wall time, UNIX seconds: what is shown, stored as a date or sent.
using WallTime = ClockReading<WallClockOrigin>;
// Monotonic time: what orders, matches or measures an interval.
using MonotonicTime = ClockReading<MonotonicClockOrigin>;

}  // namespace melvo::platform
