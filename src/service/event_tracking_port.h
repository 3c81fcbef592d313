#pragma once
// The event entry of the analytics layer (`Util::trackPageView`), which sits above the
// service layer. Analytics implements this port and registers it in the World; without it
// events are dropped. Tests register a recording fake.
#include <optional>
#include <string>

namespace melvo {

class EventTrackingPort {
 public:
  virtual ~EventTrackingPort() = default;
  // Records an event by name with an optional song id.
  virtual void trackPageView(const std::string& event, const std::optional<std::string>& songId) = 0;
};

namespace event_tracking {
EventTrackingPort* current();
void trackPageView(const std::string& event, const std::optional<std::string>& songId = std::nullopt);
}  // namespace event_tracking

}  // namespace melvo
