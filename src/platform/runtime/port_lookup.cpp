#include "platform/runtime/port_lookup.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <typeindex>
#include <utility>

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
  // A port missing from a partial composition is asked for on hot paths: the name is made
  // (demangled) only the first time.
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::type_index>> reported;
  {
    std::lock_guard lock(mutex);
    if (!reported.emplace(std::string(layer), std::type_index(port)).second) return;
  }
  logOnce(LogLevel::Warning, layer,
          demangledTypeName(port) + " is not registered (no install function answers it); answering neutrally");
}

}  // namespace melvo::platform
