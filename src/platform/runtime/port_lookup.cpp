#include "platform/runtime/port_lookup.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/runtime/log.h"

namespace melvo::platform {

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
  std::free(demangled);
  return name;
}

void reportMissingPort(std::string_view layer, const std::type_info& port) {
  logOnce(LogLevel::Warning, layer,
          demangledTypeName(port) + " is not registered (no install function answers it); answering neutrally");
}

}  // namespace melvo::platform
