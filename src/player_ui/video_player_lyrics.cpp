// The player's lyrics sheet and snippet strip: made through LyricsViewsPort (the lyrics library
// answers it), placed and driven by the player.
#include <cmath>

#include "platform/runtime/port_lookup.h"
#include "platform/ui/animation.h"
#include "player_ui/lyrics_views_port.h"
#include "player_ui/now_playing_strip.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "shell/faux_nav.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr double kLyricsShowDuration = 0.39;
constexpr double kLyricsShowDamping = 0.84;
// As long as the strip's own fade.
constexpr double kLyricsStripFade = 0.26;

}  // namespace

void VideoPlayerVC::initLyricsView() {
  auto* port = pf::findPort<LyricsViewsPort>("player_ui");
  if (port == nullptr || lyricsView) return;
  const auto b = view()->bounds();
  const double c = VPlayerControls::height();
  const double p = VPlayerControls::progressBarHeight();
  lyricsView = port->makeLyricsView({0, b.height(), b.width(), static_cast<pf::CGFloat>(b.height() - (c - p))}, selfPtr());
  if (lyricsView) {
    // Over the table, under the controls (and the removal bar, the empty state and the bar):
    // the open sheet ends half-way down the scrubber's row, and the scrubber and its knob stay
    // whole over the sheet's lower edge.
    if (mainTable) {
      view()->insertSubviewAbove(lyricsView, mainTable);
    } else {
      view()->addSubview(lyricsView);
    }
    lyricsView->initPanBounds();
  }
  // The strip shows just above the now-playing titles, in the room under the artwork, not over
  // the titles; lyricsPreviewFrame stays the artwork's lower bound.
  pf::Rect stripFrame = lyricsPreviewFrame;
  if (nowPlaying) stripFrame.origin.y = nowPlaying->frame().origin.y - stripFrame.height();
  lyricsPreview = port->makeLyricsPreview(stripFrame);
  if (lyricsPreview) {
    lyricsPreview->setHidden(true);
    header->addSubview(lyricsPreview);
    header->bringSubviewToFront(nowPlaying);
  }
}

void VideoPlayerVC::showLyricsView() {
  if (!lyricsView) return;
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  pf::View::animate(
      kLyricsShowDuration, 0, kLyricsShowDamping, 0, pf::kAnimationCurveEaseOut,
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->fauxNav) self->fauxNav->setAlpha(0);
        self->lyricsView->updateLayout();
        self->lyricsView->setData(PlayerLogic::singleton().getNowPlaying());
        self->lyricsView->openLyricsView();
      },
      [weak](bool) {
        auto self = weak.lock();
        if (self && self->fauxNav) self->fauxNav->setHidden(true);
      });
}

void VideoPlayerVC::hideLyricsView() {
  if (lyricsView && lyricsView->isViewOpen()) lyricsView->closeLyricsView();
}

void VideoPlayerVC::lyricsSettingsUpdate() {
  if (!Settings::singleton().isLyricsEnabled()) hideLyricsView();
  updateLyricsPreview();
}

void VideoPlayerVC::updateLyricsPreview() {
  if (lyricsPreview) lyricsPreview->update();
  // Without the strip (no lyrics, lyrics off, offline, a video) its room would stand empty
  // between the art and the titles: the art comes down by half of it, into the room's middle.
  // A strip on its way out has already given up its place (its alpha is 0).
  const bool stripShows = lyricsPreview && !lyricsPreview->isHidden() && lyricsPreview->alpha() > 0;
  const double drop = stripShows ? 0 : std::floor(lyricsPreviewFrame.height() / 2);
  if (drop == artDrop) return;
  artDrop = drop;
  if (!artPager || !mainTable) return;
  if (!view()->window()) {
    adjustTableInsets();
    return;
  }
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  pf::View::animate(kLyricsStripFade, [weak] {
    if (auto self = weak.lock()) self->adjustTableInsets();
  });
}

}  // namespace melvo
