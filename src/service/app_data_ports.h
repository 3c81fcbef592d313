#pragma once
// What the application state and the reply helpers need of code built above the service layer:
// the alert layer, the streamer, the library, the caller-tune manager and the application
// object. Each is a small port: the layer that answers it registers an implementation in the
// World at start-up (platform::setService<Port>(world, ...)); the forwarders below answer neutrally
// (nothing happens) when none is registered. Tests register recording fakes.
//
// All forwarders are called on the main thread.
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

// Toast type of the alert layer (`AppAlertType`).
enum AppAlertType : int { AppAlertNeutral = 1, AppAlertConfirmation = 2, AppAlertError = 3 };

// The alert layer (`AppAlert`) and the dialogs (`ModalUtil`).
class AlertPort {
 public:
  virtual ~AlertPort() = default;
  // Queues a short toast over the current screen.
  virtual void simpleAlert(const std::string& text, int type) = 0;
  // A centred alert box; an empty button list gives a single "Okay" button.
  virtual void actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type) = 0;
  // The dialog telling the user that cellular data is restricted for the application.
  virtual void showRestrictedDatatModal() = 0;
};

// The shared streamer (`MelvoStreamer`): reactions to the connection coming and going.
class StreamerPort {
 public:
  virtual ~StreamerPort() = default;
  virtual void resetSongAfterConnLost() = 0;
  virtual void restartSongAfterConnLost() = 0;
  virtual void setConnLostTime() = 0;
};

// The library (`UserPlaylistManager`, `MyLibrarySyncManager`).
class LibraryPort {
 public:
  virtual ~LibraryPort() = default;
  // Creates the user-playlist manager (start-up).
  virtual void createUserPlaylistManager() = 0;
  // Marks the sync failed and cancels the transport's running requests.
  virtual void cancelSyncMyLibrary() = 0;
};

// The caller-tune manager (`VektuneManager`).
class VekTunePort {
 public:
  virtual ~VekTunePort() = default;
  // Creates the caller-tune availability cache (start-up).
  virtual void createSharedManager() = 0;
};

// The application object (`MelvoSDKDelegate`).
class ApplicationPort {
 public:
  virtual ~ApplicationPort() = default;
  virtual void setCarrier(const std::string& carrierName) = 0;
};

namespace app_ports {
void simpleAlert(const std::string& text, int type);
void actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type);
void showRestrictedDatatModal();

void resetSongAfterConnLost();
void restartSongAfterConnLost();
void setConnLostTime();

void createUserPlaylistManager();
void cancelSyncMyLibrary();

void createVekTuneManager();

void setCarrier(const std::string& carrierName);
}  // namespace app_ports

}  // namespace melvo
