/*
 * Every call looks the port up again through current(), so a store registered later takes effect
 * from the next call. Without one, reads give false or "" and writes are dropped.
 */
#include "foundation/styles_preferences_port.h"

#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"

namespace melvo::styles_preferences {

StylesPreferencesPort* current() {
  return platform::findPort<StylesPreferencesPort>("foundation");
}

bool isDarkMode() {
  auto* p = current();
  return p != nullptr && p->isDarkMode();
}

void setIsDarkMode(bool value) {
  if (auto* p = current()) p->setIsDarkMode(value);
}

void storeBool(bool value, int keyIndex) {
  if (auto* p = current()) p->storeBool(value, keyIndex);
}

// getTimeOfDayString reads "" as no greeting stored and then picks a new one.
std::string homeGreeting() {
  auto* p = current();
  return p != nullptr ? p->homeGreeting() : std::string();
}

void setHomeGreeting(const std::string& greeting) {
  if (auto* p = current()) p->setHomeGreeting(greeting);
}

}  // namespace melvo::styles_preferences
