#pragma once
// The preference store (`Settings`, in the service layer) as the palette and the greeting
// read it: the in-memory dark-mode flag, storing a boolean preference by key index, and the
// stored home greeting. Settings implements this port and registers itself in the World when
// it starts; without it the palette is in light mode, nothing is stored and no greeting is
// kept.
#include <string>

namespace melvo {

class StylesPreferencesPort {
 public:
  virtual ~StylesPreferencesPort() = default;
  virtual bool isDarkMode() = 0;
  virtual void setIsDarkMode(bool value) = 0;
  // Stores a boolean preference by key index (0 is the dark-mode choice).
  virtual void storeBool(bool value, int keyIndex) = 0;
  virtual std::string homeGreeting() = 0;
  virtual void setHomeGreeting(const std::string& greeting) = 0;
};

namespace styles_preferences {
inline constexpr int kDarkModeKeyIndex = 0;
StylesPreferencesPort* current();
bool isDarkMode();
void setIsDarkMode(bool value);
void storeBool(bool value, int keyIndex);
std::string homeGreeting();
void setHomeGreeting(const std::string& greeting);
}  // namespace styles_preferences

}  // namespace melvo
