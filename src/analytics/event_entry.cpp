#include "analytics/event_entry.h"

#include <exception>
#include <memory>
#include <utility>

#include "analytics/data_usage.h"
#include "analytics/melvo_analytics.h"
#include "analytics/ssid.h"
#include "foundation/device_model.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "service/app_data.h"
#include "service/data_counters.h"
#include "service/user_data.h"

namespace melvo {

namespace {

constexpr const char* kPhonePrefix = "iphone:";
constexpr const char* kTabletPrefix = "ipad:";

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

}  // namespace

namespace analytics {

std::string getUsersLoggedInState() {
  return UserData::singleton().loggedIn() ? Util::kLoggedIn : Util::kLoggedOut;
}

std::string getUsersConnectionState() {
  AppData& data = AppData::getSingleton();
  if (data.explicitOfflineMode()) return Util::kHardOffline;
  if (data.implicitOfflineMode()) return Util::kSoftOffline;
  return Util::kOnline;
}

}  // namespace analytics

namespace {

// The main thread's half of trackPageView: the user's and the connection's state added, the
// event stored. `detail` is the event's own copy.
void trackOnMainThread(const std::string& event, std::string detail) {
  try {
    Util::logStat(Util::isiPad() ? replaceAll(event, kPhonePrefix, kTabletPrefix) : event, std::move(detail),
                  analytics::getUsersLoggedInState(), Util::kPlanFree, analytics::getUsersConnectionState());
  } catch (const std::exception&) {
    // The event is dropped without a report.
  }
}

}  // namespace

void Util::trackPageView(const std::string& event, const std::optional<std::string>& songId) {
  if (!platform::World::exists()) return;
  platform::World& world = platform::World::current();
  if (!world.mainLoop().isMainThread()) {
    // The session, the user and the connection state belong to the main thread.
    world.mainLoop().post([event, songId] { Util::trackPageView(event, songId); });
    return;
  }
  trackOnMainThread(event, songId ? *songId : std::string());
}

void Util::trackPageView(const std::string& event, std::optional<std::string>&& songId) {
  if (!platform::World::exists()) return;
  if (!platform::World::current().mainLoop().isMainThread()) {
    trackPageView(event, static_cast<const std::optional<std::string>&>(songId));
    return;
  }
  trackOnMainThread(event, songId ? std::move(*songId) : std::string());
}

void Util::logStat(std::string event, std::string songId, std::string loginmode, std::string promode,
                   std::string connectionState) {
  platform::World& world = platform::World::current();
  const double now = world.clock().now();
  // Stores the session's last event time in the user defaults at every event: a launch within
  // the session timeout of it goes on with the session, so it must outlive a kill. The defaults
  // write their file once per loop turn, off the main thread; an event costs the main thread
  // only the in-memory change.
  SSID::getSingleton().checkSession(now);
  MelvoAnalytics::sharedAnalytics().logStat(std::move(event), std::move(songId), std::move(loginmode), std::move(promode),
                                            std::move(connectionState));

  DataCounters& counters = DataCounters::sharedManager();
  if (counters.secondsSinceLastEventPost(now) > kDataUsageInterval) {
    // Set before the report starts, so a burst of events starts one report.
    counters.setLast_event_post_time(now);
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::Background).async([] {
      analytics::runDataUsageReport();
    });
  }
}

}  // namespace melvo
