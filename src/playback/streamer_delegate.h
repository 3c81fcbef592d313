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
struct MediaError;
}

class MelvoStreamerDelegate {
 public:
  virtual ~MelvoStreamerDelegate() = default;
  virtual void handleStreamerPlay() {}
  virtual void handleStreamerPause() {}
  virtual void handleStreamerStopped() {}
  virtual void handleStreamerFinished() {}
  // The streamed item failed and stopped (its report follows once the error alert is answered):
  // what shows the item's state (buffering, buttons, the now-playing rate) is brought up to date.
  virtual void handleStreamerFailed() {}
  // The streamed item failed to load or to play on. Answers true when the delegate loads it
  // again itself (its record fetched anew): the streamer then holds the failure back until the
  // delegate has it reported (`MelvoStreamer::reportHeldFailure`) or the next load drops it.
  virtual bool handleStreamerItemFailed(const platform::MediaError& error) { return false; }
  // The looping clip's video layer, when the looping player is handed its item.
  virtual void handleStreamerVideoUIHandling(const std::shared_ptr<platform::PlayerLayer>& layer) {}
  // The video item's stream turned out to hold no video (an audio file served as a video): it
  // plays as the sound it is.
  virtual void handleStreamerVideoWithoutPicture() {}
  // The streamer loaded the same item again by itself (the service could not be reached): a
  // video's load made a new layer, which no change of the now-playing item announces.
  virtual void handleStreamerReloaded() {}
  // The connection came back soon after an ad was cut off.
  virtual void next() {}
  // The progress tick (every 0.2 s while neither paused nor waiting).
  virtual void updateProgress() {}
  // One media event; `params` nullptr: none. May be called from the timer thread.
  virtual void logEvent(const std::string& name, const Value* params) {}
};

}  // namespace melvo
