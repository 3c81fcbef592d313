#pragma once
#include <string>

namespace melvo::platform {

// Seconds between 1970-01-01 and the platform's reference date 2001-01-01 (UTC).
inline constexpr double kReferenceDateOffset = 978307200.0;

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
};

}  // namespace melvo::platform
