/*
 * Each forwarder asks current() again and holds no pointer between calls, so it uses whatever
 * shell is registered at that moment; without one, the queries give false or nothing and the
 * commands do nothing.
 */
#include "foundation/shell_port.h"

#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"

namespace melvo::shell_port {

ShellPort* current() {
  return platform::findPort<ShellPort>("foundation");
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
