#include "foundation/shell_port.h"

#include "platform/runtime/world.h"

namespace melvo::shell_port {

ShellPort* current() {
  if (!platform::World::exists()) return nullptr;
  return platform::World::current().find<ShellPort>();
}

bool hasCurrentVC() {
  auto* p = current();
  return p != nullptr && p->hasCurrentVC();
}

std::optional<bool> currentVCForceTouchAvailable() {
  auto* p = current();
  return p != nullptr ? p->currentVCForceTouchAvailable() : std::nullopt;
}

void currentVCToggleUIMode() {
  if (auto* p = current()) p->currentVCToggleUIMode();
}

void currentVCUpdateUIMode() {
  if (auto* p = current()) p->currentVCUpdateUIMode();
}

}  // namespace melvo::shell_port
