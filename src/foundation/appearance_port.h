#pragma once
// What the preference store needs of the view side: re-applying the process-wide appearance
// after it changed the mode on its own (following the device appearance). The view helpers
// (foundation_ui) answer it; service code, which never links the view kit, calls the
// forwarder, which does nothing but log once when no view side is installed.
namespace melvo {

class AppearancePort {
 public:
  virtual ~AppearancePort() = default;
  // Styles_n::updateUIMode: the navigation bar and bar-button appearance of the current mode.
  virtual void updateUIMode() = 0;
};

namespace appearance_port {
void updateUIMode();
}  // namespace appearance_port

}  // namespace melvo
