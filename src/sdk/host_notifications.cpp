// The host's view of the notification centre (include/melvo/notifications.h).
#include "melvo/notifications.h"

#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"

namespace melvo {

// Registers a host's callback under a notification name and passes it just the userInfo. The
// registration token comes back as a shared void pointer, which hides its type from the host.
std::shared_ptr<void> observeNotification(const std::string& name, std::function<void(const Value& userInfo)> handler) {
  auto token = platform::World::current().notifications().addObserver(
      name, nullptr, [handler = std::move(handler)](const platform::Notification& n) { handler(n.userInfo); });
  return std::make_shared<platform::NotificationCenter::Token>(std::move(token));
}

}  // namespace melvo
