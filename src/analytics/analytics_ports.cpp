#include "analytics/analytics_ports.h"

#include <exception>
#include <memory>

#include "analytics/melvo_analytics.h"
#include "analytics/tracking_dict.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "service/launch_ports.h"

namespace melvo::analytics_ports {

namespace {
class AnalyticsSession final : public AnalyticsSessionPort {
 public:
  void trackPageView(const std::string& event, const Value* trackingDict) override {
    Util_n::trackPageView(event, trackingDict);
  }
  void checkToRemoveDBOnDataOverflow() override { MelvoAnalytics::sharedAnalytics().checkToRemoveDBOnDataOverflow(); }
};

template <class Port, class R, class F>
R ask(R neutral, F&& f) {
  if (!platform::World::exists()) return neutral;
  Port* port = platform::World::current().find<Port>();
  if (!port) return neutral;
  try {
    return f(*port);
  } catch (const std::exception&) {
    return neutral;
  }
}
}  // namespace

int typeFor(const Value* section) {
  if (!Util::isNonEmptyDictionary(section)) return 0;
  return ask<ModuleFeedsPort>(0, [&](ModuleFeedsPort& p) { return p.typeFor(*section); });
}

std::string getSectionTypeStringFromEnum(int sectionType) {
  return ask<ModuleFeedsPort>(std::string(),
                              [&](ModuleFeedsPort& p) { return p.getSectionTypeStringFromEnum(sectionType); });
}

bool isLyricsViewOpen() {
  return ask<PlayerScreenPort>(false, [](PlayerScreenPort& p) { return p.isLyricsViewOpen(); });
}

int controlsSide() {
  return ask<PlayerScreenPort>(0, [](PlayerScreenPort& p) { return p.controlsSide(); });
}

bool thumpUpSong() {
  return ask<PlayerScreenPort>(false, [](PlayerScreenPort& p) { return p.thumpUpSong(); });
}

bool hasLyrics(const Value* song) {
  if (!Util::isNonEmptyDictionary(song)) return false;
  return ask<LyricsPort>(false, [&](LyricsPort& p) { return p.hasLyrics(*song); });
}

std::string getVEKID() {
  return ask<CarrierUserPort>(std::string(), [](CarrierUserPort& p) { return p.getVEKID(); });
}

void installSessionPort(platform::World& world) {
  world.setService<AnalyticsSessionPort>(std::make_shared<AnalyticsSession>());
}

}  // namespace melvo::analytics_ports
