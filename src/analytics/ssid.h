#pragma once
// `SSID`, the analytics session: the device identifier token, the session's start time and the
// time of the last event. A session ends when no event was recorded for more than 1800 s; the
// next event then starts a new one. Both times are mirrored in the user defaults so that a
// session outlives a restart. The session id text "<token>.<start, six decimals>" reaches the
// service as the cookie "ssid" of the service's cookie domain.
//
// One instance per World (getSingleton()), used on the main thread.
#include <optional>
#include <string>

#include "melvo/time.h"

namespace melvo {

namespace platform {
class World;
}

class SSID {
 public:
  static constexpr const char* kStartTimeKey = "ssid_start_time";
  static constexpr const char* kLastEventTimeKey = "ssid_last_event_time";
  static constexpr const char* kReferrerKey = "referrer";
  static constexpr const char* kDefaultReferrer = "mlv_source:Direct;mlv_medium:App_icon";
  static constexpr const char* kReferrerEvent = "ios:application:referrer_src;";
  static constexpr const char* kReferrerDetailPrefix = "referrer:";
  static constexpr const char* kCookieName = "ssid";
  static constexpr double kNoTime = -1;

  SSID() = default;
  explicit SSID(platform::World&) {}
  static SSID& getSingleton();

  // Restores both times from the user defaults (absent or 0 becomes -1) and takes the token.
  void initSSID();
  // Starts a new session: times, referrer event, cookie, device-id cookie.
  void setSSID();
  // The renewal rule: a new session when there is none or the last event is more than 1800 s
  // ago; otherwise the last event time moves to `now`.
  void checkSession(double now);
  // Whether the session is over at `now` (wall time): none started, or the last event more than
  // 1800 s ago. An event of this process is measured by the monotonic clock, so a wall clock set
  // back or forward neither ends a live session nor keeps a stale one; one restored from the
  // user defaults (a session from before a restart) by the wall clock, in whole seconds of `now`.
  bool sessionExpired(double now) const;
  // Expiry text of the service's cookies: "<year + 5>-01-01 08:00:00 +0000".
  std::string getYearString() const;
  // "<identifier>.<start_time with six decimals>".
  std::string sessionIdText() const;

  void setStart_time(double seconds);
  // The last event happened now, at `seconds` of wall time (kNoTime: none).
  void setLast_event_time(double seconds);
  double start_time() const { return start_time_; }
  double last_event_time() const { return last_event_time_; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

 private:
  std::string identifier_;
  double start_time_ = 0;
  double last_event_time_ = 0;
  // The monotonic reading taken with the last event of this process; none for one restored.
  std::optional<platform::MonotonicTime> lastEventMonotonic_;
};

}  // namespace melvo
