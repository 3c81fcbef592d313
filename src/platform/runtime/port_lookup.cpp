#include "platform/runtime/port_lookup.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <typeindex>
#include <utility>
#include <vector>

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
  // A port missing from a partial composition is asked for on hot paths (a meta line per row),
  // so a repeated miss costs a look at this thread's short list of what it has seen reported:
  // no lock, no allocation. The shared set decides the first report; the name is made
  // (demangled) only then.
  struct Seen {
    const std::type_info* port;
    std::string layer;
  };
  thread_local std::vector<Seen> seenHere;
  for (const Seen& s : seenHere) {
    if (*s.port == port && s.layer == layer) return;
  }
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::type_index>> reported;
  bool first = false;
  {
    std::lock_guard lock(mutex);
    first = reported.emplace(std::string(layer), std::type_index(port)).second;
  }
  seenHere.push_back({&port, std::string(layer)});
  if (!first) return;
  logOnce(LogLevel::Warning, layer,
          demangledTypeName(port) + " is not registered (no install function answers it); answering neutrally");
}

}  // namespace melvo::platform
