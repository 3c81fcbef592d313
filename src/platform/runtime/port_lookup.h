#pragma once
// Look-up of a port: an interface a lower layer owns and a higher layer registers in the World
// at start-up (platform::setService<Port>(world, ...), in that layer's install function). The caller
// answers neutrally when nothing is registered; so that this never goes unnoticed, the first
// miss of each port is logged as a warning under the calling layer's domain.
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/runtime/world.h"

namespace melvo::platform {

// The demangled, fully qualified name of a type ("melvo::AlertPort").
std::string demangledTypeName(const std::type_info& type);

// Logs once per process that `port`, asked for by `layer`, is not registered.
void reportMissingPort(std::string_view layer, const std::type_info& port);

// The port registered in the current World, or nullptr (no World, or nothing registered; the
// latter is reported once).
template <class Port>
Port* findPort(std::string_view layer) {
  if (!World::exists()) return nullptr;
  Port* port = World::current().find<Port>();
  if (port == nullptr) reportMissingPort(layer, typeid(Port));
  return port;
}

}  // namespace melvo::platform
