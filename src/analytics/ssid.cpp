#include "analytics/ssid.h"

#include <cmath>
#include <cstdio>

#include "analytics/event_entry.h"
#include "foundation/string_encode.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "service/config_cookies.h"
#include "service/device_identifier.h"

namespace melvo {

SSID& SSID::getSingleton() { return platform::World::current().service<SSID>(); }

void SSID::initSSID() {
  auto& defaults = platform::UserDefaults::standard();
  double start = defaults.number(kStartTimeKey);
  double last = defaults.number(kLastEventTimeKey);
  setStart_time(start == 0 ? kNoTime : start);
  setLast_event_time(last == 0 ? kNoTime : last);
  // Restored: only the wall clock can tell how long ago it was.
  lastEventMonotonic_.reset();
  identifier_ = DeviceIDManager::getSingleton().getIdentifierToken();
  DeviceIDManager::getSingleton().keepDidWithVendorIdentifier();
}

void SSID::setStart_time(double seconds) {
  start_time_ = seconds;
  platform::UserDefaults::standard().set(kStartTimeKey, seconds);
}

void SSID::setLast_event_time(double seconds) {
  last_event_time_ = seconds;
  lastEventMonotonic_.reset();
  if (seconds != kNoTime && platform::World::exists()) {
    lastEventMonotonic_ = platform::World::current().clock().monotonicTime();
  }
  // It moves with every event: the file takes it with the next write, at most a second later,
  // and when the World ends or the process exits.
  platform::UserDefaults::standard().setUnhurried(kLastEventTimeKey, seconds);
}

bool SSID::sessionExpired(double now) const {
  if (last_event_time_ == kNoTime) return true;
  // Whole seconds of now, as counted from the last event.
  const platform::ClockStamp last{platform::WallTime::at(last_event_time_), lastEventMonotonic_};
  const double from = platform::World::current().clock().nowFrom(last, platform::WallTime::at(now)).seconds();
  return std::trunc(from) - last_event_time_ > Util::kSessionTimeout;
}

void SSID::checkSession(double now) {
  if (sessionExpired(now)) {
    setSSID();
  } else {
    setLast_event_time(now);
  }
}

void SSID::setSSID() {
  const double now = platform::World::current().clock().now();
  setStart_time(now);
  setLast_event_time(now);

  std::string referrer;
  if (auto stored = platform::UserDefaults::standard().string(kReferrerKey)) {
    referrer = StringEncode::encodeString(*stored);
  }
  if (referrer.empty()) referrer = StringEncode::encodeString(kDefaultReferrer);
  Util::trackPageView(kReferrerEvent, std::string(kReferrerDetailPrefix) + referrer);

  // A session started before initSSID (no start-up ran) still carries the device's token.
  if (identifier_.empty()) identifier_ = DeviceIDManager::getSingleton().getIdentifierToken();
  platform::CookieStorage::shared().set(service_cookies::makeCookie(kCookieName, sessionIdText()));
  DeviceIDManager::getSingleton().setAdIdentifierVendorIdentifier();
}

std::string SSID::getYearString() const { return service_cookies::expiryYearString(); }

std::string SSID::sessionIdText() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", start_time_);
  return identifier_ + "." + buf;
}

}  // namespace melvo
