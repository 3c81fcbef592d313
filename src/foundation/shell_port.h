#pragma once
// What foundation and service code needs of the application shell (the screens), which is
// built far above them: the screen now on top (Util_n::currentVC) and the three things asked
// of it here. The shell implements ShellPort and registers it in the World at start-up
// (platform::setService<ShellPort>(world, ...)); callers go through the forwarders in shell_port::,
// which answer neutrally (no screen: nothing happens, nothing is known) when none is
// registered, exactly as a message to no screen does. Tests register recording fakes.
#include <optional>

namespace melvo {

class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // A screen is on top (the player while it is open, else the top screen of the tab).
  virtual bool hasCurrentVC() = 0;
  // The current screen's force-touch capability: nothing when there is no screen or it
  // cannot tell.
  virtual std::optional<bool> currentVCForceTouchAvailable() = 0;
  // The current screen's `toggleUIMode`: the base screen runs Styles_n::toggleUIMode().
  virtual void currentVCToggleUIMode() = 0;
  // The current screen's `updateUIMode`: it re-colours itself for the current mode.
  virtual void currentVCUpdateUIMode() = 0;
};

namespace shell_port {
ShellPort* current();
bool hasCurrentVC();
std::optional<bool> currentVCForceTouchAvailable();
void currentVCToggleUIMode();
void currentVCUpdateUIMode();
}  // namespace shell_port

}  // namespace melvo
