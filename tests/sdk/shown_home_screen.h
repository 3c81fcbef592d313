#pragma once
// The SDK's home screen shown as a host shows it: the root of a window of the host's, made the
// key window and laid out, so its modules fetch their sources and load their pictures.
#include <memory>

#include "platform/ui/window.h"
#include "sdk/melvo_sdk_doorway.h"

namespace melvo::test {

// The window, or nullptr when the SDK gives no home screen (not started).
inline std::shared_ptr<platform::Window> showHomeScreen() {
  auto home = MelvoSDKDoorway::doorway().getHomeController();
  if (home == nullptr) return nullptr;
  auto window = platform::Window::createForScreen();
  window->setRootViewController(home);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  return window;
}

}  // namespace melvo::test
