#pragma once
// The analytics layer's part of the start-up: registers in the World every port of a lower
// layer that analytics answers. installSdk calls it after installService.
namespace melvo {

namespace platform {
class World;
}

// Registers the service layer's EventTrackingPort (the event entry, `Util::trackPageView`) and
// AnalyticsSessionPort (`Util_n::trackPageView(event, trackingDict)` and the event store's
// overflow check). Replaces whatever was registered for them.
void installAnalytics(platform::World& world);

}  // namespace melvo
