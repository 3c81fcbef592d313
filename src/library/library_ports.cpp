/*
 * Hands each call to the port registered for it at that moment; no port is kept here between
 * calls.
 */
#include "library/library_ports.h"

#include "platform/runtime/port_lookup.h"

namespace melvo::library_ports {

namespace {
constexpr const char* kLayer = "library";
}

void presentModal(const LibraryModal& modal) {
  if (auto* port = platform::findPort<PlaylistDialogsPort>(kLayer)) port->presentModal(modal);
}

void showSimpleAlert(const std::string& title, const std::string& message) {
  if (auto* port = platform::findPort<PlaylistDialogsPort>(kLayer)) port->showSimpleAlert(title, message);
}

void follow(const std::string& typeText, const std::string& id) {
  if (auto* port = platform::findPort<SocialActionsPort>(kLayer)) port->follow(typeText, id);
}

void unfollow(const std::string& typeText, const std::string& id) {
  if (auto* port = platform::findPort<SocialActionsPort>(kLayer)) port->unfollow(typeText, id);
}

// Without a port the answer is null, which a caller testing for a non-empty dictionary reads as no
// show page.
Value currentShowPageData() {
  auto* port = platform::findPort<LibraryScreensPort>(kLayer);
  return port != nullptr ? port->currentShowPageData() : Value();
}

// A null screen is answered here and does not reach the port.
bool isPlaylistPage(const platform::ViewControllerPtr& screen) {
  auto* port = platform::findPort<LibraryScreensPort>(kLayer);
  return port != nullptr && screen != nullptr && port->isPlaylistPage(screen);
}

}  // namespace melvo::library_ports
