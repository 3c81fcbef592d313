#include "foundation/appearance_port.h"

#include "platform/runtime/log.h"
#include "platform/runtime/world.h"

namespace melvo::appearance_port {

void updateUIMode() {
  if (!platform::World::exists()) return;
  if (auto* p = platform::World::current().find<AppearancePort>()) {
    p->updateUIMode();
    return;
  }
  platform::logOnce(platform::LogLevel::Warning, "foundation", "AppearancePort is not registered: the appearance is not re-applied");
}

}  // namespace melvo::appearance_port
