#pragma once
// What the streamer tells its delegate (the play queue): every operation is optional, the
// defaults do nothing. Calls come on the main thread; `updateProgress` too (the timer thread
// waits for it there).
#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class PlayerLayer;
}

class MelvoStreamerDelegate {
 public:
  virtual ~MelvoStreamerDelegate() = default;
  virtual void handleStreamerPlay() {}
  virtual void handleStreamerPause() {}
  virtual void handleStreamerStopped() {}
  virtual void handleStreamerFinished() {}
  // The looping clip's video layer, when the looping player is handed its item.
  virtual void handleStreamerVideoUIHandling(const std::shared_ptr<platform::PlayerLayer>& layer) {}
  // The video item's stream turned out to hold no video (an audio file served as a video): it
  // plays as the sound it is.
  virtual void handleStreamerVideoWithoutPicture() {}
  // The connection came back soon after an ad was cut off.
  virtual void next() {}
  // The progress tick (every 0.2 s while neither paused nor waiting).
  virtual void updateProgress() {}
  // One media event; `params` nullptr: none. May be called from the timer thread.
  virtual void logEvent(const std::string& name, const Value* params) {}
};

}  // namespace melvo
