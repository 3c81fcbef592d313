/*
 * Forwards the appearance update to the registered port; without one, nothing is applied.
 */
#include "foundation/appearance_port.h"

#include "platform/runtime/port_lookup.h"

namespace melvo::appearance_port {

void updateUIMode() {
  if (auto* p = platform::findPort<AppearancePort>("foundation")) p->updateUIMode();
}

}  // namespace melvo::appearance_port
