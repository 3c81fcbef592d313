#pragma once
// What the station, autoplay, fetch-and-play and control-action code of the play queue needs of
// layers above playback beyond playback_ports.h: the alert layer's toast timing, the caller-tune
// sheet, the player screen's art pager and controls, and the library's like action. Each is a
// small port registered by the layer that answers it; the forwarders in `radio_ports` answer
// neutrally (nothing shown, no image) and log once at warning level when none is registered.
// Main thread only.
#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class Image;
using ImagePtr = std::shared_ptr<const Image>;
}  // namespace platform

// The alert layer's toast timing (`AppAlert`).
class AlertTimerPort {
 public:
  virtual ~AlertTimerPort() = default;
  // How many seconds the next toast (or one queued just before) stays.
  virtual void setTimer(double seconds) = 0;
  // Takes the showing toast away and sets the timer back to 3 s.
  virtual void dismissAlert() = 0;
};

// The caller tunes of a song: whether it offers one (`SongUtil isVekTuneAvailable:`) and the
// set-caller-tune sheet (`ModalUtil showVekTunesPrompt:inSection:andImage:`).
class CallerTunePromptPort {
 public:
  virtual ~CallerTunePromptPort() = default;
  virtual bool isVekTuneAvailable(const Value& song) = 0;
  virtual void showVekTunesPrompt(const Value& song, const Value& section, platform::ImagePtr image) = 0;
};

// The player screen's art pager and controls, and the screen in front's top source data.
class PlayerArtPort {
 public:
  virtual ~PlayerArtPort() = default;
  // The art of the now-playing item, or nullptr.
  virtual platform::ImagePtr getNowPlayingImage() = 0;
  virtual void jumpToVideoUI() = 0;
  virtual void jumpToMusicUI() = 0;
  // The controls' `setPlayerMode:andContentMode:`.
  virtual void setPlayerModeAndContentMode(int playerMode, int contentMode) = 0;
  // `setTopSrcData:` of the screen in front.
  virtual void setTopSrcData(const Value& data) = 0;
};

// The library's like and follow action (`MediaUtil_n toggleLike:withFollowStatus:`).
class LikeActionPort {
 public:
  virtual ~LikeActionPort() = default;
  virtual void toggleLike(const Value& item, bool followStatus) = 0;
};

namespace radio_ports {
void setAlertTimer(double seconds);
void dismissAlert();
// `setTimer:` then `simpleAlert:ofType:`.
void timedToast(const std::string& text, int type, double seconds);
bool isVekTuneAvailable(const Value& song);
void showVekTunesPrompt(const Value& song, platform::ImagePtr image);
platform::ImagePtr getNowPlayingImage();
void jumpToVideoUI();
void jumpToMusicUI();
void setPlayerModeAndContentMode(int playerMode, int contentMode);
void setTopSrcData(const Value& data);
void toggleLike(const Value& item, bool followStatus);
}  // namespace radio_ports

}  // namespace melvo
