/*
 * Registers two small adapters as services of a World, so that callers reach the lyrics table and
 * the lyrics views through port interfaces. The adapters hold no state and pass each call on.
 */
#include "lyrics/lyrics_install.h"

#include <memory>

#include "analytics/analytics_ports.h"
#include "lyrics/lyrics_manager.h"
#include "lyrics/lyrics_rows.h"
#include "lyrics/lyrics_view.h"
#include "platform/runtime/world.h"
#include "player_ui/video_player_vc.h"

namespace melvo {

namespace {

class LyricsAnswers : public LyricsPort {
 public:
  // The manager is looked up on each call, so the answer comes from the World current at that
  // moment.
  bool hasLyrics(const Value& song) override { return LyricsManager::sharedManager().hasLyrics(song); }
};

class LyricsViewsAnswers : public LyricsViewsPort {
 public:
  std::shared_ptr<PlayerLyricsPanel> makeLyricsView(const platform::Rect& frame,
                                                    const std::shared_ptr<VideoPlayerVC>& parent) override {
    return LyricsView::create(frame, parent);
  }
  std::shared_ptr<PlayerLyricsStrip> makeLyricsPreview(const platform::Rect& frame) override {
    return LyricsPreview::create(frame);
  }
};

}  // namespace

void installLyrics(platform::World& world) {
  platform::setService<LyricsPort>(world, std::make_shared<LyricsAnswers>());
  platform::setService<LyricsViewsPort>(world, std::make_shared<LyricsViewsAnswers>());
}

}  // namespace melvo
