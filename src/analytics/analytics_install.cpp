/*
 * Connects two service-layer ports to the analytics functions. Each adapter forwards its calls and
 * holds no state of its own, and the install function gives the World one shared instance of each.
 */
#include "analytics/analytics_install.h"

#include <memory>

#include "analytics/event_entry.h"
#include "analytics/melvo_analytics.h"
#include "analytics/tracking_dict.h"
#include "platform/runtime/world.h"
#include "service/event_tracking_port.h"
#include "service/launch_ports.h"

namespace melvo {

namespace {

class EventEntry final : public EventTrackingPort {
 public:
  void trackPageView(const std::string& event, const std::optional<std::string>& songId) override {
    Util::trackPageView(event, songId);
  }
};

class AnalyticsSession final : public AnalyticsSessionPort {
 public:
  // The pointer goes on unchecked, null included, so an absent dictionary is for the callee to
  // handle.
  void trackPageView(const std::string& event, const Value* trackingDict) override {
    Util_n::trackPageView(event, trackingDict);
  }
  void checkToRemoveDBOnDataOverflow() override { MelvoAnalytics::sharedAnalytics().checkToRemoveDBOnDataOverflow(); }
};

}  // namespace

void installAnalytics(platform::World& world) {
  platform::setService<EventTrackingPort>(world, std::make_shared<EventEntry>());
  platform::setService<AnalyticsSessionPort>(world, std::make_shared<AnalyticsSession>());
}

}  // namespace melvo
