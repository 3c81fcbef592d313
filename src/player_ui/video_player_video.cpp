// The video parts of the player screen: the video container behind the table, the hand-over of
// the one video layer between this screen and the mini player, the video branch of the
// now-playing update, full screen, the video thumbnails, the video-availability request and
// the video setting.
#include <algorithm>
#include <memory>
#include <string>

#include "analytics/tracking_dict.h"
#include "content/display_context.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "feed_layout/layout.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "platform/av/player_layer.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "player_ui/art_pager.h"
#include "player_ui/landscape_animation.h"
#include "player_ui/mini_player.h"
#include "player_ui/now_playing_strip.h"
#include "player_ui/video_player_vc.h"
#include "playback/melvo_player.h"
#include "playback/contextual_play.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

namespace pf = platform;

// Builds the video container of the player screen and moves the main player's layer between this
// screen's wrap view and the mini player. showVideoMode and nowPlayingLoaded pass a new layer to
// handOverNewVideoLayer, which picks the place by whether the full player is showing;
// leaveVideoMode gives the layer back to the mini player. Content mode 2 means video here, and the
// tap handlers read it again before acting. Full screen is held in isFullscreen, which the delayed
// steps check as well. The callout card offers a song's video while the screen is in another mode.
constexpr const char* kVideoScreenName = "player_screen";
constexpr std::uint32_t kVideoArtistBackground = 1184274;
constexpr int kVideoArtistWeight = 3;

PlayerLogic& videoLogic() { return PlayerLogic::singleton(); }
MelvoStreamer& videoStreamer() { return PlayerLogic::singleton().streamer(); }

// Null when the doorway's mini player is missing or of another type, so callers test the result
// before use.
std::shared_ptr<MiniPlayer> videoMiniPlayer() {
  return std::dynamic_pointer_cast<MiniPlayer>(MelvoSDKDelegate::doorway().getMiniPlayer());
}

// The main player's video layer, when it has one.
std::shared_ptr<pf::PlayerLayer> mainVideoLayer() {
  const auto& player = videoStreamer().mainPlayer();
  return player ? player->videoLayer : nullptr;
}

std::shared_ptr<pf::PlayerLayer> loopingVideoLayer() {
  const auto& player = videoStreamer().loopingPlayer();
  return player ? player->videoLayer : nullptr;
}

// Template rendering drops the picture's own colours and keeps its shape, so one image serves as a
// black strip, a background-coloured fade and a black top shade through the tint alone.
pf::ImagePtr scrollFade() {
  auto image = pf::ImageRegistry::shared().image(VideoPlayerVC::kScrollFadeImage);
  return image ? image->withRenderingMode(pf::RenderingMode::AlwaysTemplate) : nullptr;
}

// The card tells the screen through this, holding it weakly (the screen holds the card).
class CalloutCloser final : public PlayerCalloutDelegate {
 public:
  explicit CalloutCloser(std::weak_ptr<VideoPlayerVC> screen) : screen_(std::move(screen)) {}
  void hidePlayerCallout() override {
    if (auto screen = screen_.lock()) screen->hidePlayerCallout();
  }

 private:
  std::weak_ptr<VideoPlayerVC> screen_;
};

// The layer shown in a view's first sublayers, when it is that layer.
bool wrapHolds(const pf::ViewPtr& wrap, const std::shared_ptr<pf::Layer>& layer) {
  // The layer is asked for its present parent. Once the mini player has taken the layer, this is
  // false even though videoWrap still exists, and the next hand-over builds a new wrap.
  return wrap && layer && layer->superlayer().get() == &wrap->layer();
}

}  // namespace

// ---------------------------------------------------------------- the touch-down recogniser

void TouchDownRecognizer::touchesBegan(const pf::TouchSet& touches, const pf::Event& event) {
  GestureRecognizer::touchesBegan(touches, event);
  // Recognises as soon as the finger lands, without waiting for it to lift. The state test keeps a
  // recogniser that has already been decided from being set again.
  if (state() == pf::GestureRecognizerState::Possible) setState(pf::kGestureRecognized);
}

void TouchDownRecognizer::touchesMoved(const pf::TouchSet& touches, const pf::Event& event) {
  GestureRecognizer::touchesMoved(touches, event);
  // Reached with effect only if the touch was not recognised when it began; a moving finger then
  // ends the attempt.
  if (state() == pf::GestureRecognizerState::Possible) setState(pf::GestureRecognizerState::Failed);
}

void TouchDownRecognizer::touchesEnded(const pf::TouchSet& touches, const pf::Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  if (state() == pf::GestureRecognizerState::Possible) setState(pf::GestureRecognizerState::Failed);
}

// ---------------------------------------------------------------- building

void VideoPlayerVC::initVideoLayer() {
  const pf::Rect v = view()->bounds();
  const auto full = [&v] { return pf::Rect{0, 0, v.width(), v.height()}; };
  videoLayer = pf::View::create(full());
  videoLayer->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  videoLayer->setBackgroundColor(Styles_n::bgColor());
  videoThumbs = pf::View::create(full());
  videoThumbs->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  videoThumbs->setBackgroundColor(Styles_n::bgColor());
  videoLayer->addSubview(videoThumbs);
  // The thumbnails are stacked in this order, so the next track's lies on top until showVideoThumb
  // brings another forward.
  for (auto* thumb : {&currentVideoThumb, &prevVideoThumb, &nextVideoThumb}) {
    *thumb = pf::ImageView::create(full());
    (*thumb)->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    (*thumb)->setBackgroundColor(pf::Color::clearColor());
    (*thumb)->setContentMode(pf::ContentMode::ScaleAspectFill);
    videoThumbs->addSubview(*thumb);
  }
  MelvoStreamer& streamer = videoStreamer();
  // A wrap is made here only if something with video is already loaded when the screen is built.
  // Otherwise videoWrap stays null and addVideoLayer makes it later.
  if (Util::isNonEmptyDictionary(videoLogic().getNowPlaying()) && (streamer.hasVideo || streamer.hasLoopingVideo)) {
    auto layer = streamer.hasLoopingVideo ? loopingVideoLayer() : mainVideoLayer();
    if (layer) {
      videoWrap = pf::View::create(full());
      videoWrap->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
      layer->setFrame(videoWrap->bounds());
      layer->videoGravity = pf::VideoGravity::ResizeAspectFill;
      layer->setBackgroundColor(pf::Color::clearColor());
      videoWrap->layer().addSublayer(layer);
      videoLayer->addSubview(videoWrap);
    }
  }

  const double s = VPlayerControls::bottomSafeArea();
  // The strip grows by half the bottom safe area: with s = 34 it is 17 + 82 = 99 high, so in a
  // view 800 high it starts at 701.
  const double h = s / 2 + 82;
  videoArtist = pf::ImageView::create({0, static_cast<pf::CGFloat>(v.height() - h), v.width(), static_cast<pf::CGFloat>(h)});
  videoArtist->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  videoArtist->setImage(scrollFade());
  videoArtist->setTintColor(pf::Color::blackColor());
  videoArtist->setUserInteractionEnabled(false);
  const auto stripWidth = videoArtist->bounds().width();
  // The text starts at 72, past the picture's 20 margin, its 42 width and a gap of 10. Taking 92
  // off the width leaves 20 free at the right: a strip 375 wide gives a label of 283 that ends at
  // 355.
  videoArtistLabel = pf::Label::create({72, 20, stripWidth - 92, 42});
  videoArtistLabel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  videoArtistLabel->setTextColor(pf::Color::whiteColor().withAlpha(0.93f));
  videoArtistLabel->setFont(Font_n::size(15, kVideoArtistWeight));
  videoArtistLabel->setText(kArtistPlaceholder);
  videoArtistLabel->setNumberOfLines(1);
  videoArtist->addSubview(videoArtistLabel);
  videoArtistImage = pf::ImageView::create({20, 20, 42, 42});
  // Half of the 42 side, which together with clipping makes the artist picture a circle.
  videoArtistImage->layer().setCornerRadius(21);
  videoArtistImage->setClipsToBounds(true);
  videoArtistImage->setBackgroundColor(Styles_n::getCustomColor(kVideoArtistBackground));
  videoArtist->addSubview(videoArtistImage);
  partnerWatermark = pf::ImageView::create({stripWidth - 120, 10, 100, 50});
  partnerWatermark->setAlpha(0.5f);
  partnerWatermark->setHidden(!MediaUtil_n::hasThirdPartyVideosData(videoLogic().getNowPlaying()));
  videoArtist->addSubview(partnerWatermark);
  videoLayer->addSubview(videoArtist);

  const double c = VPlayerControls::height();
  const double p = VPlayerControls::progressBarHeight();
  const double n = NowPlaying::height();
  const double l = Layout::rowHeight();
  // With n = 60 and l = 50 the gradient is 210 high. In a view 800 high with c = 200 and p = 20 it
  // starts at 800 - 190 - 70 - 210 = 330 and ends at 540; the fill below it covers 540 to 610, the
  // line where the last 190 points begin.
  const double g = n + 3 * l;
  videoOverlay = pf::View::create(full());
  // The overlay covers the whole container but is decoration, so it must not take touches meant
  // for the video.
  videoOverlay->setUserInteractionEnabled(false);
  videoBottomGrad = pf::ImageView::create(
      {0, static_cast<pf::CGFloat>(v.height() - (c - p / 2) - (n + 10) - g), v.width(), static_cast<pf::CGFloat>(g)});
  videoBottomGrad->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  videoBottomGrad->setImage(scrollFade());
  videoBottomGrad->setTintColor(Styles_n::bgColor());
  // Placed in the gradient's own coordinates, so y = g puts it directly under the gradient's lower
  // edge, outside its bounds. As a child it moves and fades with the gradient.
  videoBottomGradFill = pf::View::create({0, static_cast<pf::CGFloat>(g), v.width(), static_cast<pf::CGFloat>(n + 10)});
  videoBottomGradFill->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  videoBottomGradFill->setBackgroundColor(Styles_n::bgColor());
  videoBottomGrad->addSubview(videoBottomGradFill);
  videoOverlay->addSubview(videoBottomGrad);
  // Without a navigation bar the rectangle is zero and the top shade has no height.
  const pf::Rect bar = fauxNav ? fauxNav->frame() : pf::Rect{};
  videoTopGrad = pf::ImageView::create({bar.origin.x, bar.origin.y, v.width(), bar.height() * 2});
  videoTopGrad->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  videoTopGrad->setImage(scrollFade());
  videoTopGrad->setTintColor(pf::Color::blackColor());
  // Turned upside down, so the image used for the bottom fades runs the other way at the top edge.
  videoTopGrad->setTransform(pf::AffineTransform::scale(1, -1));
  // Invisible until showVideoMode fades it in together with the header change.
  videoTopGrad->setAlpha(0);
  videoOverlay->addSubview(videoTopGrad);
  videoLayer->addSubview(videoOverlay);

  // The rotate-to-landscape hint lies over the video.
  landscapeAnimation = LandscapeAnimation::nibInstance();
  if (landscapeAnimation) {
    landscapeAnimation->setFrame(full());
    landscapeAnimation->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    landscapeAnimation->setUserInteractionEnabled(false);
    videoLayer->addSubview(landscapeAnimation);
  }

  auto self = selfPtr();
  videoTap = std::make_shared<TouchDownRecognizer>();
  // The recognisers are made here but attached later: headerTap by attachHeaderTap, videoTap by
  // enterFullscreen. Their actions hold the screen weakly, because the screen owns the recognisers
  // and a strong reference would keep both alive.
  std::weak_ptr<VideoPlayerVC> weak = self;
  videoTap->addTarget([weak](pf::GestureRecognizer&) {
    if (auto screen = weak.lock()) screen->handleVideoTap();
  });
  headerTap = std::make_shared<pf::TapGestureRecognizer>();
  headerTap->addTarget([weak](pf::GestureRecognizer& recognizer) {
    if (recognizer.state() != pf::kGestureRecognized) return;
    if (auto screen = weak.lock()) screen->handleHeaderTap();
  });
  view()->addSubview(videoLayer);
}

// ---------------------------------------------------------------- the video layer

void VideoPlayerVC::addVideoLayer(const std::shared_ptr<pf::Layer>& layer) {
  if (!videoLayer || !layer) return;
  // The gyro effect is taken off while the old wrap is still there, because removeGyroTo is given
  // that wrap. The same order is kept in removeVideoLayer.
  if (gyroLayer) removeGyroTo(gyroLayer, videoWrap);
  if (videoWrap) videoWrap->removeFromSuperview();
  // A new wrap is made for each layer instead of reusing the last one, so nothing of the earlier
  // layer stays in the view.
  videoWrap = pf::View::create(videoLayer->bounds());
  videoWrap->setBackgroundColor(pf::Color::clearColor());
  videoWrap->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  layer->setFrame(videoWrap->bounds());
  if (auto* video = dynamic_cast<pf::PlayerLayer*>(layer.get())) video->videoGravity = pf::VideoGravity::ResizeAspectFill;
  layer->setBackgroundColor(pf::Color::clearColor());
  videoWrap->layer().addSublayer(layer);
  videoLayer->addSubview(videoWrap);
  // The last view brought forward ends on top, so the list runs from back to front: video, artist
  // strip, gradients, landscape hint. The thumbnails are left out and therefore stay behind the
  // video.
  for (const pf::ViewPtr& front : std::vector<pf::ViewPtr>{videoWrap, videoArtist, videoOverlay, landscapeAnimation}) {
    if (front) videoLayer->bringSubviewToFront(front);
  }
  auto bar = videoMiniPlayer();
  // The mini player is told to let go only after the layer has its new parent here, and only when
  // the playing item has a video.
  if (bar && MediaUtil_n::hasVideo(videoLogic().getNowPlaying())) bar->removeVideoLayer();
  // The video turns with the phone while it shows as video.
  if (videoLogic().playerContentMode() == 2) {
    addGyroTo(layer, videoWrap, videoWrap->bounds());
    showLandscapeHintIfNeeded();
  }
}

// Resetting the wrap matters as much as removing it: with videoWrap null, wrapHolds is false and
// the next video gets a fresh wrap. The layer then goes to the mini player, so the picture has
// somewhere to show.
void VideoPlayerVC::removeVideoLayer() {
  if (gyroLayer) removeGyroTo(gyroLayer, videoWrap);
  if (videoWrap) videoWrap->removeFromSuperview();
  videoWrap.reset();
  moveVideoLayerToMiniPlayer();
}

// Deals with the main player's layer alone; a looping clip's layer is not handed over. Nothing
// happens when either the mini player or the layer is missing.
void VideoPlayerVC::moveVideoLayerToMiniPlayer() {
  auto bar = videoMiniPlayer();
  auto layer = mainVideoLayer();
  if (bar && layer) bar->addVideoLayer(layer);
}

// ---------------------------------------------------------------- the now-playing update

void VideoPlayerVC::handOverNewVideoLayer() {
  auto layer = mainVideoLayer();
  // A layer already in this screen's wrap is left alone, so calling this again for the same item
  // does not rebuild the view.
  if (!layer || wrapHolds(videoWrap, layer)) return;
  auto bar = videoMiniPlayer();
  // The mini player's flag decides who gets the layer: the full screen while it is showing, the
  // bar otherwise. With no mini player the layer stays where it is.
  if (bar && bar->isPlayerShowing) {
    addVideoLayer(layer);
  } else if (bar) {
    bar->addVideoLayer(layer);
  }
}

void VideoPlayerVC::nowPlayingLoaded() {
  // Playing the same item again (from stopped) loads it anew, with a new layer, and no track
  // change follows: the layer of the last load would stay on show without pictures.
  if (videoLogic().playerContentMode() != 2 || !videoStreamer().hasVideo) return;
  auto layer = mainVideoLayer();
  // A layer without a parent has not been shown yet. One that already sits in the wrap or in the
  // mini player is not moved from here.
  if (layer && !layer->superlayer()) handOverNewVideoLayer();
}

// The layer is placed first, then the header is dressed for video, then the strip, pager and
// tracking follow. Main video wins over a looping clip when the streamer has both.
void VideoPlayerVC::showVideoMode() {
  MelvoStreamer& streamer = videoStreamer();
  // A new item brings a new layer: a wrap still holding the last one takes the new one.
  if (streamer.hasVideo) {
    handOverNewVideoLayer();
  } else if (streamer.hasLoopingVideo) {
    auto layer = loopingVideoLayer();
    // The looping layer goes straight into this screen, without the choice between screen and mini
    // player that the main layer gets.
    if (layer && !wrapHolds(videoWrap, layer)) addVideoLayer(layer);
  }
  // A pinned bar keeps its look, so the fade and the white tint are skipped and just the tap is
  // attached.
  if (isNavPinned) {
    attachHeaderTap(true);
  } else {
    std::weak_ptr<VideoPlayerVC> weak = selfPtr();
    pf::View::animate(
        kVideoFade, 0, pf::kAnimationCurveLinear,
        [weak] {
          auto self = weak.lock();
          if (!self) return;
          self->header->setBackgroundColor(Styles_n::bgColor().withAlpha(static_cast<float>(kHeaderVideoAlpha)));
          self->videoTopGrad->setAlpha(1);
          self->viewTopFill->setAlpha(0);
        },
        [weak](bool) {
          auto self = weak.lock();
          if (!self) return;
          // The mode may have changed while the header faded.
          if (videoLogic().playerContentMode() != 2) return;
          self->attachHeaderTap(true);
          // The flag keeps a bar that is already tinted from being tinted a second time when video
          // mode is shown again.
          if (!self->isNavTinted) self->tintNavForVideo(true);
        });
  }
  setNeedsStatusBarAppearanceUpdate();
  updateVideoArtist();
  artPager->jumpToVideoUI();
  // The preview bounces only while the full player is closed, when the mini player is what the
  // user sees.
  if (auto bar = videoMiniPlayer(); bar && !MelvoSDKDelegate::doorway().playerOpen) bar->bouncePreview();
  trackVideoView(kVideoScreenName);
}

void VideoPlayerVC::leaveVideoMode() {
  removeVideoLayer();
  // The tint is undone only if it was applied: a pinned bar was never tinted by showVideoMode, and
  // a fade cut short by a mode change does not tint it either.
  if (isNavTinted) tintNavForVideo(false);
  setNeedsStatusBarAppearanceUpdate();
}

void VideoPlayerVC::attachHeaderTap(bool attach) {
  if (!headerTap || !header) return;
  if (attach) {
    pf::addGestureRecognizer(header, headerTap);
  } else {
    pf::removeGestureRecognizer(header, headerTap);
  }
}

void VideoPlayerVC::tintNavForVideo(bool tint) {
  isNavTinted = tint;
  if (tint) {
    fauxNav->setTintColor(pf::Color::whiteColor(), true);
  } else {
    fauxNav->resetCustomTint();
  }
  // The bar tints its left items only; the queue button is the screen's own and would stay
  // dark over the video's dark top.
  if (queueBtn) queueBtn->imageView()->setTintColor(tint ? pf::Color::whiteColor() : Styles_n::fillColor());
  setNeedsStatusBarAppearanceUpdate();
}

void VideoPlayerVC::trackVideoView(const char* screenName) {
  MelvoStreamer& streamer = videoStreamer();
  const Value& item = videoLogic().getNowPlaying();
  // One word drives both fields: a main video is sent as "video" and "video_view", anything else
  // as "shortie" and "shortie_view".
  const std::string kind = streamer.hasVideo ? "video" : "shortie";
  Value extra{{"songId", MediaUtil_n::idFor(item)},
              {"entity_type", kind},
              {"view_type", kind + "_view"},
              {"short_video", MediaUtil_n::hasLoopingVideo(item) ? "1" : "0"}};
  Util_n::trackPageView(kViewEvent, Value{{"bot_src", Value{{"screen_name", screenName}, {"extraInfo", extra}}}});
}

// ---------------------------------------------------------------- the strip, watermark and thumbnails

void VideoPlayerVC::updateVideoArtist() {
  if (!videoArtist) return;
  const Value artists = MediaUtil_n::getPrimaryArtists(videoLogic().getNowPlaying());
  const Value* first = artists.is_array() && !artists.empty() ? &artists.front() : nullptr;
  // An artist list that is empty or not an array, or a first artist without a picture, all end as
  // an empty string. Past the test below, first is therefore known not to be null.
  const std::string picture =
      first != nullptr && Util::isNonEmptyDictionary(*first) ? MediaUtil_n::imageURLFor(*first) : std::string();
  if (picture.empty()) {
    videoArtist->setAlpha(0);
    return;
  }
  videoArtistLabel->setText(MediaUtil_n::titleFor(*first));
  const Value url(picture);
  Util_n::loadImageWithoutThreading(&url, videoArtistImage, nullptr);
  videoArtist->setAlpha(1);
}

// Uses the hidden flag, while updateVideoArtist uses alpha. The two do not overwrite each other,
// so the strip shows only when both allow it.
void VideoPlayerVC::setVideoArtistViewHidden(bool hidden) {
  if (videoArtist) videoArtist->setHidden(hidden);
}

void VideoPlayerVC::updateWatermark() {
  if (!partnerWatermark) return;
  const Value extra = videoLogic().getThirdPartyVideosExtraData();
  // The pointer reaches into extra, so that local copy has to live until the last use of mark.
  const Value* mark = Util::isNonEmptyDictionary(extra) ? Util::get(extra, "partner_watermark") : nullptr;
  const bool hasMark = Util::isNonEmptyString(mark);
  if (hasMark) Util_n::loadImage(mark, partnerWatermark);
  // Both conditions must hold: a watermark address and an item with third-party videos. An image
  // left from an earlier item is thus hidden, not cleared.
  partnerWatermark->setHidden(!(hasMark && MediaUtil_n::hasThirdPartyVideosData(videoLogic().getNowPlaying())));
  nowPlaying->update();
  if (auto bar = videoMiniPlayer()) bar->setNowPlaying();
}

void VideoPlayerVC::resetVideoThumbs() {
  if (!videoThumbs) return;
  PlayerLogic& logic = videoLogic();
  const QueueItem previous = logic.getPreviousTrack();
  const QueueItem next = logic.getNextTrack();
  // Stands in for a missing neighbour, so the loop can read each entry without a null test.
  const Value empty;
  const std::pair<const Value*, std::shared_ptr<pf::ImageView>> thumbs[] = {
      {&logic.getNowPlaying(), currentVideoThumb},
      {previous ? previous.get() : &empty, prevVideoThumb},
      {next ? next.get() : &empty, nextVideoThumb}};
  for (const auto& [item, thumb] : thumbs) {
    // Cleared before the checks, so a neighbour that is no video, or has no thumbnail, does not
    // keep the last track's picture.
    thumb->setImage(nullptr);
    if (!MediaUtil_n::isVideo(*item)) continue;
    std::string url = MediaUtil_n::getVideoThumbnail(*item);
    // The looping clip's thumbnail is the fallback when the video has none of its own.
    if (url.empty()) url = MediaUtil_n::getLoopingVideoThumbnail(*item);
    if (url.empty()) continue;
    const Value link(url);
    Util_n::loadImageWithoutThreading(&link, thumb, nullptr);
  }
}

// Index 0 is the previous track, 1 the current and 2 the next; other values change nothing. The
// chosen thumbnail is raised and the others stay beneath it.
void VideoPlayerVC::showVideoThumb(int index) {
  if (!videoThumbs) return;
  const std::shared_ptr<pf::ImageView> thumbs[] = {prevVideoThumb, currentVideoThumb, nextVideoThumb};
  if (index < 0 || index > 2) return;
  videoThumbs->bringSubviewToFront(thumbs[index]);
}

// ---------------------------------------------------------------- full screen

void VideoPlayerVC::fadeFullscreenParts(double alpha) {
  const auto a = static_cast<pf::CGFloat>(alpha);
  // The artist strip is not in this list and is a child of the container, not of the overlay, so
  // it keeps its own alpha in full screen.
  for (const pf::ViewPtr& part : std::vector<pf::ViewPtr>{lyricsView, videoOverlay, mainTable, fauxNav}) {
    if (part) part->setAlpha(a);
  }
}

void VideoPlayerVC::enterFullscreen() {
  if (isFullscreen || !videoLayer) return;
  // Set before the delayed steps are queued, as both read it when they run; it also makes a second
  // call return at once.
  isFullscreen = true;
  mainTable->setContentOffset({0, 0}, true);
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  // Both late steps belong to this entry: a screen that left full screen meanwhile keeps them.
  pf::DispatchQueue::main().after(pf::Duration::seconds(kControlsHideDelay), [weak] {
    auto self = weak.lock();
    if (self && self->isFullscreen) self->controls->hide();
  });
  pf::addGestureRecognizer(videoLayer, videoTap);
  pf::View::animate(
      kVideoFade, 0, pf::kAnimationCurveLinear,
      [weak] {
        if (auto self = weak.lock()) self->fadeFullscreenParts(0);
      },
      [weak](bool) {
        auto self = weak.lock();
        // Leaving during the fade turns touches back on at once. Without this test the fade's end
        // would switch them off again and leave the table and bar dead.
        if (!self || !self->isFullscreen) return;
        self->mainTable->setUserInteractionEnabled(false);
        self->fauxNav->setUserInteractionEnabled(false);
      });
  trackVideoView(kFullScreenName);
}

// The flag is cleared first, so a pending hide of the controls finds it false and does nothing.
// Controls and touches return immediately, while the faded parts come back only after
// kControlsHideDelay.
void VideoPlayerVC::exitFullscreen() {
  if (!isFullscreen) return;
  isFullscreen = false;
  controls->show();
  pf::removeGestureRecognizer(videoLayer, videoTap);
  mainTable->setUserInteractionEnabled(true);
  fauxNav->setUserInteractionEnabled(true);
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  pf::View::animate(kVideoFade, kControlsHideDelay, pf::kAnimationCurveLinear, [weak] {
    if (auto self = weak.lock()) self->fadeFullscreenParts(1);
  });
}

void VideoPlayerVC::handleHeaderTap() {
  // leaveVideoMode does not detach the header tap, so a tap can still arrive in another mode and
  // has to be dropped here.
  if (videoLogic().playerContentMode() != 2) return;
  mainTable->setContentOffset({0, 0}, true);
  // The same tap works both ways, but only entering full screen is reported as a click.
  if (isFullscreen) {
    exitFullscreen();
    return;
  }
  enterFullscreen();
  Util_n::trackPageView(kClickEvent, Value{{"bot_src", Value{{"entity_name", "fullscreen"},
                                                               {"entity_id", "fullscreen"},
                                                               {"param1", MediaUtil_n::idFor(videoLogic().getNowPlaying())},
                                                               {"screen_name", kVideoScreenName}}}});
}

void VideoPlayerVC::handleVideoTap() {
  if (videoLogic().playerContentMode() != 2) return;
  // A nearly empty rectangle at the origin scrolls the table to its top, here without animation.
  mainTable->scrollRectToVisible({0, 0, 0.001f, 0.001f}, false);
  changeControlsVisibility();
  // In full screen the table, the bar and the controls are gone: a touch on the video is the
  // way back.
  exitFullscreen();
}

// ---------------------------------------------------------------- the video-availability request

void VideoPlayerVC::debounceVideoAvailableCall() {
  // Each call cancels the timer before it, so a quick run of track changes leads to one check,
  // kVideoCheckDelay after the last call.
  if (debounceTimer) debounceTimer->invalidate();
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  debounceTimer = pf::Timer::scheduled(kVideoCheckDelay, false, [weak](pf::Timer&) {
    if (auto self = weak.lock()) self->checkAndShowIfVideoAvailable();
  });
}

void VideoPlayerVC::checkAndShowIfVideoAvailable() {
  // Also cancels a waiting timer when the check is called directly, so it does not run a second
  // time.
  if (debounceTimer) debounceTimer->invalidate();
  debounceTimer.reset();
  if (display_context::isInOfflineMode()) return;
  const Value& item = videoLogic().getNowPlaying();
  // In mode 0 the check goes on for any item. In mode 2 it goes on only for an item with a looping
  // video.
  if (videoLogic().playerContentMode() != 0 && !MediaUtil_n::hasLoopingVideo(item)) return;
  const Value mappings = SongUtil::getVideoMappingsForSong(item);
  if (!mappings.is_array() || mappings.empty()) return;
  const Value params{{"video_pid", mappings.front()}, {"modules", "false"}};
  // What the screen does with the reply is not settled: the request is sent and its reply dropped.
  API::GETURL(API::constructApiRequest(kVideoDetailsMethod, params), nullptr, true, false, [](const Value&) {},
              [](const OptionalError&) {});
}

// ---------------------------------------------------------------- the callout

Value VideoPlayerVC::calloutVideoFor(const Value& song) {
  const Value mappings = SongUtil::getVideoMappingsForSong(song);
  // The null Value is the answer for "no video", which updatePlayerCallout reads as no card
  // wanted.
  if (!mappings.is_array() || mappings.empty()) return Value();
  // The song's first video, shown with the song's own art, title and artists; the player holds
  // no more of it, so queueing it fetches the whole record first.
  Value video{{"id", mappings.front()}, {"type", "video"}, {"title", MediaUtil_n::titleFor(song)},
              {"image", MediaUtil_n::imageURLFor(song)}, {play_roads::kMiniObjectKey, true}};
  if (const Value* info = Util::get(song, "more_info"); info != nullptr && info->is_object()) {
    Value more = Value::object();
    // Only the keys that the song has are copied, so the video's more_info may be an empty object,
    // and it is absent when the song has none.
    for (const char* key : {"artistMap", "primary_artists", "music"}) {
      if (const Value* v = Util::get(*info, key)) more[key] = *v;
    }
    video["more_info"] = more;
  }
  return video;
}

// Can be called at any time: it works out whether a card is wanted, removes one that is not wanted
// or belongs to another song, and builds one only if none is left.
void VideoPlayerVC::updatePlayerCallout() {
  PlayerLogic& logic = videoLogic();
  const Value& item = logic.getNowPlaying();
  const std::string id = MediaUtil_n::idFor(item);
  const Value video = MediaUtil_n::mediaType(item) == MediaTypes::Song ? calloutVideoFor(item) : Value();
  // calloutClosedFor holds a single id. After closing the card on song A it stays away when A is
  // played again, but closing one on song B replaces the id and A may show its card once more.
  const bool wanted = logic.playerContentMode() != 2 && !display_context::isInOfflineMode() && !video.is_null() &&
                      id != calloutClosedFor;
  if (playerCallout && (!wanted || calloutSongId != id)) {
    playerCallout->removeFromSuperview();
    playerCallout.reset();
    // Must go with each removal of the card, or the pager would go on acting as if it were
    // covered.
    if (artPager) artPager->setCoveredByCard(false);
  }
  if (!wanted || playerCallout || !header || !artPager) return;
  playerCallout = PlayerCallout::create(playerCalloutFrame(), PlayerCallout::PlayerCalloutType::videoAvailable, video,
                                        std::make_shared<CalloutCloser>(selfPtr()));
  // Resized with the header as the pager is, so it keeps covering it.
  playerCallout->setAutoresizingMask(artPager->autoresizingMask());
  calloutSongId = id;
  header->addSubview(playerCallout);
  header->bringSubviewToFront(playerCallout);
  artPager->setCoveredByCard(true);
}

// The card's white ground covers the whole of the art it stands for: a card shorter than the art
// pager would leave a strip of the art showing below it. The screen's layout moves the pager (a
// card made before the first one, when the player opens on a song with a video), and the card
// with it.
pf::Rect VideoPlayerVC::playerCalloutFrame() const {
  // Reads header and artPager without a test; updatePlayerCallout has checked both before it asks
  // for the frame.
  const auto width = header->bounds().width();
  // The taller of the two wins: a card needing 300 over a pager 375 high becomes 375, and one
  // needing 400 stays 400.
  const auto height = std::max(static_cast<pf::CGFloat>(PlayerCallout::getHeightForWidth(width)), artPager->frame().height());
  return {0, artPager->frame().origin.y, width, height};
}

void VideoPlayerVC::hidePlayerCallout() {
  if (!playerCallout) return;
  // Remembers the song the card was made for, not the one playing now, which may have changed
  // since.
  calloutClosedFor = calloutSongId;
  playerCallout->removeFromSuperview();
  playerCallout.reset();
  if (artPager) artPager->setCoveredByCard(false);
}

// ---------------------------------------------------------------- the video setting and restarts

void VideoPlayerVC::videoSettingToggled() {
  PlayerLogic& logic = videoLogic();
  const Value& item = logic.getNowPlaying();
  // An item that is itself a video has no audio form to switch to here, so the setting leaves it
  // alone.
  if (MediaUtil_n::mediaType(item) == MelvoStreamer::kMediaTypeVideo) return;
  if (Settings::singleton().isVideoEnabled() && !display_context::isInOfflineMode()) {
    // With the setting on, a song without video keeps its present mode; with it off, or offline,
    // the mode goes back to 0.
    if (logic.isVideo(item)) logic.setPlayerContentMode(2);
  } else {
    logic.setPlayerContentMode(0);
  }
  updateNowPlaying();
}

// The two kinds are checked separately, so both may start. Third-party clips are looked up by the
// item's id, and an id not in the list starts none.
void VideoPlayerVC::restartVideoClips(const Value& item) {
  MelvoStreamer& streamer = videoStreamer();
  if (streamer.hasThirdPartyVideos) {
    const Value* clips = Util::get(videoLogic().getThirdVideosList(), MediaUtil_n::idFor(item));
    if (clips != nullptr) streamer.playThirdPartyVideo(*clips, item);
  }
  if (streamer.hasShortie) streamer.playShortieVideoforAudio(item);
}

}  // namespace melvo
