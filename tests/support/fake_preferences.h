#pragma once
// The stored preferences the palette, greeting and text styles read, held in memory and
// recording what is stored.
#include <string>
#include <utility>
#include <vector>

#include "foundation/styles_preferences_port.h"

namespace melvo::test {

class FakePreferences : public StylesPreferencesPort {
 public:
  bool isDarkMode() override { return dark; }
  void setIsDarkMode(bool v) override { dark = v; }
  void storeBool(bool v, int key) override { stored.emplace_back(key, v); }
  std::string homeGreeting() override { return greeting; }
  void setHomeGreeting(const std::string& g) override {
    greeting = g;
    ++greetingStores;
  }

  bool dark = false;
  std::string greeting;
  int greetingStores = 0;
  std::vector<std::pair<int, bool>> stored;  // (key, value) in the order stored
};

}  // namespace melvo::test
