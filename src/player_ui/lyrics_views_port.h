#pragma once
// The lyrics sheet and the snippet strip of the player screen. The player builds both and
// drives them (song changes, progress ticks, open and close), but they belong to the lyrics
// library above it, so it asks for them through `LyricsViewsPort`, which the lyrics library's
// install function answers. Without it the player has neither. Main thread only.
#include <memory>

#include "platform/runtime/value.h"
#include "platform/ui/view.h"

namespace melvo {

class VideoPlayerVC;

// The sheet that slides up over the player.
class PlayerLyricsPanel : public platform::View {
 public:
  using platform::View::View;
  virtual void initPanBounds() = 0;
  virtual void updateLayout() = 0;
  // Lays the sheet's contents out below the status bar while it covers the sheet's open place
  // (the player shows it again once the phone stands upright after a tilt); the player calls it
  // whenever it changes whether the status bar shows.
  virtual void keepClearOfStatusBar() = 0;
  // The song the player shows (nothing is fetched).
  virtual void setData(const Value& song) = 0;
  // The playback position, on each progress tick while the sheet is open.
  virtual void setTime(double seconds) = 0;
  // Each toggles the sheet: open only a closed one, close only an open one.
  virtual void openLyricsView() = 0;
  virtual void closeLyricsView() = 0;
  virtual bool isViewOpen() const = 0;
  virtual void updateUIMode() = 0;
};

// The one-row snippet strip in the player's header.
class PlayerLyricsStrip : public platform::View {
 public:
  using platform::View::View;
  // Shows or hides the strip for the song playing, the settings and the player's mode.
  virtual void update() = 0;
  virtual void setMargins(double margin) = 0;
  virtual void updateUIMode() = 0;
};

class LyricsViewsPort {
 public:
  virtual ~LyricsViewsPort() = default;
  virtual std::shared_ptr<PlayerLyricsPanel> makeLyricsView(const platform::Rect& frame,
                                                            const std::shared_ptr<VideoPlayerVC>& parent) = 0;
  virtual std::shared_ptr<PlayerLyricsStrip> makeLyricsPreview(const platform::Rect& frame) = 0;
};

}  // namespace melvo
