#pragma once
// What the library's playlist and like actions need of layers built above it: the dialogs
// (`ModalVC`, `ModalUtil`), the social actions (`SocialManager`)
// and two questions about the screen on top (the show page, the playlist page). Each is a
// small port that the higher layer registers in the World at start-up; the forwarders in
// library_ports:: answer neutrally (nothing shown, nothing known) when none is registered.
// Toasts and action alerts go through the service layer's AlertPort (app_ports::), the toast's
// lifetime and dismissal through playback's AlertTimerPort (radio_ports::).
//
// Everything here is called on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/ui/view_controller.h"

namespace melvo {

// `ModalType`.
namespace ModalTypes {
inline constexpr int Message = 0;
inline constexpr int TextInput = 1;
}  // namespace ModalTypes

// `ModalActionStyle`.
namespace ModalActionStyles {
inline constexpr int Highlight = 1;
inline constexpr int Alert = 2;
inline constexpr int Subtle = 3;
}  // namespace ModalActionStyles

// One button of a dialog (`ModalAction`). The completion runs after the dialog was dismissed
// and gets the text of the dialog's field ("" for a dialog without one).
struct LibraryModalAction {
  std::string title;
  int style = ModalActionStyles::Subtle;
  // The save button of a text input: the dialog refuses a blank field itself.
  bool isSaveButton = false;
  std::function<void(const std::string& fieldText)> completion;
};

// A dialog presented animated over the current screen (`ModalVC`).
struct LibraryModal {
  int type = ModalTypes::Message;
  std::string title;
  std::string message;
  // For a text input: the placeholder and the text put into the field once it has appeared.
  std::string placeholder;
  std::string fieldText;
  bool focusField = false;
  std::vector<LibraryModalAction> actions;
  // Runs once the dialog has appeared.
  std::function<void()> didAppear;
};

class PlaylistDialogsPort {
 public:
  virtual ~PlaylistDialogsPort() = default;
  virtual void presentModal(const LibraryModal& modal) = 0;
  // `+[ModalUtil showSimpleAlert:andMessage:]`: one "Okay" button.
  virtual void showSimpleAlert(const std::string& title, const std::string& message) = 0;
};

// The social actions; they announce the result with "com.melvo.socialmanager.followupdate".
class SocialActionsPort {
 public:
  virtual ~SocialActionsPort() = default;
  virtual void follow(const std::string& typeText, const std::string& id) = 0;
  virtual void unfollow(const std::string& typeText, const std::string& id) = 0;
};

// What the library asks of the detail screens.
class LibraryScreensPort {
 public:
  virtual ~LibraryScreensPort() = default;
  // The `showData` of the show page on top; null when the screen on top is no show page.
  virtual Value currentShowPageData() = 0;
  // The screen is a playlist page (`PlaylistVC`).
  virtual bool isPlaylistPage(const platform::ViewControllerPtr& screen) = 0;
};

namespace library_ports {
void presentModal(const LibraryModal& modal);
void showSimpleAlert(const std::string& title, const std::string& message);
void follow(const std::string& typeText, const std::string& id);
void unfollow(const std::string& typeText, const std::string& id);
Value currentShowPageData();
bool isPlaylistPage(const platform::ViewControllerPtr& screen);
}  // namespace library_ports

}  // namespace melvo
