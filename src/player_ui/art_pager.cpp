/*
 * Slides the player's artwork sideways and asks the queue to play once a page has been turned.
 * `didCreate` builds the views, `layoutSubviews` sizes them and `update` fills the tiles from
 * `PlayerLogic`, which owns the order of items. A drag shifts the strip's transform; its release,
 * like a transport call, goes through `animateArtTo`, whose completion moves the queue. The strip
 * then stays a page off until `update` refills the tiles and zeroes the translation, so a change
 * of item has to be followed by `update`. Along the way the strip, header and backdrop change
 * opacity for items that play as video.
 */
#include "player_ui/art_pager.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "analytics/media_events.h"
#include "content/module_sections.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "foundation/value_guards.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/palette.h"
#include "platform/graphics/image_operations.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/animation.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kSwipePrev = "prev";
constexpr const char* kSwipeNext = "next";
constexpr const char* kSwipeType = "swipe";

PlayerLogic& pagerLogic() { return PlayerLogic::singleton(); }

pf::CGFloat pagerF(double v) { return static_cast<pf::CGFloat>(v); }

// The queue's item at a tile's position: second previous, previous, now playing, next, second next.
std::shared_ptr<Value> tileItem(int index) {
  PlayerLogic& logic = pagerLogic();
  switch (index) {
    case 0:
      return logic.getSecondPreviousTrack();
    case 1:
      return logic.getPreviousTrack();
    case 2:
      return std::make_shared<Value>(logic.getNowPlaying());
    case 3:
      return logic.getNextTrack();
    default:
      return logic.getSecondNextTrack();
  }
}

// Monotonic time, so a change of the wall clock cannot upset the age test made when a drag ends.
pf::MonotonicTime pagerNow() { return pf::World::current().clock().monotonicTime(); }

}  // namespace

// ---------------------------------------------------------------- a tile

ArtView::ArtView(const pf::Rect& frame) : PressableTile<pf::ImageView>(frame) {}

std::shared_ptr<ArtView> ArtView::create(const pf::Rect& frame) { return View::make<ArtView>(frame); }

// The overlay gets the tile's own corner radius, and clipping cuts the art to the same curve. The
// press handler holds the tile weakly: a strong pointer kept by the tile itself would stop it from
// ever being freed.
void ArtView::didCreate() {
  PressableTile<pf::ImageView>::didCreate();
  addSubview(Layout::createOverlay(bounds(), pagerF(kCornerRadius)));
  layer().setCornerRadius(pagerF(kCornerRadius));
  setClipsToBounds(true);
  setBackgroundColor(Styles_n::subtleColor());
  setUserInteractionEnabled(true);
  std::weak_ptr<ArtView> weak = std::static_pointer_cast<ArtView>(shared());
  enablePress(shared(), [weak] {
    if (auto tile = weak.lock()) tile->handleForceTouch();
  });
}

void ArtView::handleForceTouch() { ModalUtil::showOptions(data, image()); }

// ---------------------------------------------------------------- the pager

ArtPager::ArtPager(const pf::Rect& frame) : View(frame) {}

std::shared_ptr<ArtPager> ArtPager::create(const pf::Rect& frame) { return View::make<ArtPager>(frame); }

void ArtPager::didCreate() {
  View::didCreate();
  setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  // The neighbouring tiles and the backdrop reach beyond the pager's bounds and have to stay
  // visible there.
  setClipsToBounds(false);
  slider_ = pf::View::create();
  hitFill_ = pf::View::create();
  // These sizes are provisional and the tiles all start at the same origin; `placeTiles` spreads
  // them out on the first layout pass.
  const double s = bounds().height() - 2 * kArtPadding;
  for (int i = 0; i < kTiles; ++i) {
    auto tile = ArtView::create({0, 0, pagerF(s), pagerF(s)});
    tile->setTag(i);
    slider_->addSubview(tile);
    artViews_[static_cast<std::size_t>(i)] = tile;
  }
  const double b = std::ceil(static_cast<float>(kBackdropScale * s));
  bgArt_ = pf::ImageView::create(
      {pagerF((slider_->bounds().width() - b) / 2), pagerF(kBackdropOffset * b), pagerF(b), pagerF(b)});
  bgArt_->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  bgArt_->setClipsToBounds(false);
  // The fade overhangs the backdrop by a point all round: the backdrop's edges fall between
  // pixels, and its fill would show through the two anti-aliased edges as a thin line.
  bgArtFade_ = pf::ImageView::create(bgArt_->bounds().insetBy(-kFadeOverhang, -kFadeOverhang));
  bgArtFade_->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  bgArtFade_->setImage(shell_images::templateImage(kFadeImage));
  bgArt_->addSubview(bgArtFade_);
  // Needs both `bgArt_` and `bgArtFade_` to exist. No art is set yet, so the backdrop starts with
  // a clear fill.
  updateUIMode();
  slider_->addSubview(bgArt_);
  // The tiles were added first, so without this the backdrop would cover them.
  slider_->sendSubviewToBack(bgArt_);
  addSubview(hitFill_);
  addSubview(slider_);
  drag_ = std::make_shared<pf::PanGestureRecognizer>();
  auto self = std::static_pointer_cast<ArtPager>(shared());
  drag_->addTarget(self, &ArtPager::handlePanGestures);
  drag_->setDelegate(std::static_pointer_cast<pf::GestureRecognizerDelegate>(self));
  pf::addGestureRecognizer(self, drag_);
}

// `laidOutSize_` starts at (-1, -1), so the first pass places the tiles even when the pager's size
// is zero. Later passes at an unchanged size leave the frames alone.
void ArtPager::layoutSubviews() {
  View::layoutSubviews();
  // The geometry follows the pager's size: the host gives it its final frame only after the
  // screen's first layout pass.
  if (bounds().size == laidOutSize_) return;
  laidOutSize_ = bounds().size;
  placeTiles();
}

// A pager 310 points square gives art of 300, a page of 305 and a strip of 5 * 300 + 4 * 5 = 1520.
// The strip starts at (310 - 1520) / 2 = -605 and tile 2 at 610 within it, so at zero translation
// the current art covers 5 to 305, centred. One page is one tile plus one gap, which is why a
// shift of `pageSize_` centres a neighbour exactly.
void ArtPager::placeTiles() {
  const double h = bounds().height();
  const double w = bounds().width();
  // A pager lower than the two paddings gets art of size zero instead of a negative one.
  const double a = std::max(0.0, h - 2 * kArtPadding);
  pageSize_ = static_cast<float>(a + kArtPadding);
  const double stripW = 5 * a + 4 * kArtPadding;
  // The frame is set with the strip at rest; its translation is kept.
  const auto shift = slider_->transform();
  slider_->setTransform(pf::AffineTransform());
  slider_->setFrame({pagerF((w - stripW) / 2), 0, pagerF(stripW), pagerF(h)});
  slider_->setTransform(shift);
  for (int i = 0; i < kTiles; ++i) {
    artViews_[static_cast<std::size_t>(i)]->setFrame(
        {pagerF(i * (a + kArtPadding)), pagerF(kArtPadding), pagerF(a), pagerF(a)});
  }
  // For art of 300 the backdrop is 375 wide, starts at (1520 - 375) / 2 = 572.5 in the strip and
  // sits 12.75 points above its top. It shares the centre tile's middle and travels with the
  // strip.
  const double b = std::ceil(static_cast<float>(kBackdropScale * a));
  bgArt_->setFrame({pagerF((stripW - b) / 2), pagerF(kBackdropOffset * b), pagerF(b), pagerF(b)});
  hitFill_->setFrame({0, 0, pagerF(w), pagerF(h)});
}

std::shared_ptr<ArtView> ArtPager::getArtView(int index) const {
  if (index < 0 || index >= kTiles) return nullptr;
  return artViews_[static_cast<std::size_t>(index)];
}

pf::ImagePtr ArtPager::getNowPlayingImage() const { return artViews_[kNowPlayingTile]->image(); }

double ArtPager::stripTranslation() const { return slider_ ? slider_->transform().tx : 0; }

// The disabled recognizer is the only record of a running slide, so code that switches `drag_` off
// for another reason would also block slides.
bool ArtPager::isSliding() const { return drag_ && !drag_->isEnabled(); }

// A null item, as at either end of the queue, counts as not video.
bool ArtPager::playsAsVideo(const Value* item) { return item != nullptr && pagerLogic().isVideo(*item); }

// Only the header's background colour fades, not the header view with its contents. The clamp
// matters: a drag longer than a page makes 1 - p negative, and a slide to a song asks for 1.05.
void ArtPager::setHeaderAlpha(double alpha) {
  if (auto header = playerHeader_.lock()) {
    header->setBackgroundColor(Styles_n::bgColor().withAlpha(static_cast<float>(std::clamp(alpha, 0.0, 1.0))));
  }
}

// Thumbnails are numbered 0 previous, 1 current, 2 next, one less than the matching tile indexes.
void ArtPager::showThumb(int index) {
  if (auto player = player_.lock()) player->showVideoThumb(index);
}

void ArtPager::updateUIMode() {
  // Setting the same picture again makes `setBackdrop` choose the fill for the current mode.
  setBackdrop(bgArt_->image());
  bgArtFade_->setTintColor(Styles_n::bgColor());
}

void ArtPager::setBackdrop(pf::ImagePtr blurred) {
  // Without its picture (between items, while the art loads, when it failed) the backdrop's
  // fill would stand alone under the fade: a white glow on the dark page, a grey one on the
  // light, under no art. It is drawn only behind the blurred art.
  bgArt_->setBackgroundColor(blurred ? Styles_n::fillColor() : pf::Color::clearColor());
  bgArt_->setImage(std::move(blurred));
}

void ArtPager::update() {
  std::weak_ptr<ArtPager> weak = std::static_pointer_cast<ArtPager>(shared());
  for (int i = 0; i < kTiles; ++i) {
    const auto item = tileItem(i);
    const auto& tile = artViews_[static_cast<std::size_t>(i)];
    // A tile without an item holds an empty object, so the options sheet and the URL lookup get a
    // value in either case.
    tile->data = item ? *item : Value::object();
    // The tile's earlier load goes: an item without art asks for none, and that load (slow or
    // waiting on a stopped service) would put the earlier item's art, and the centre its glow,
    // under this one.
    Util_n::cancelImageLoad(tile);
    tile->setImage(nullptr);
    if (i == kNowPlayingTile) setBackdrop(nullptr);
    const Value url(MediaUtil_n::imageURLFor(tile->data));
    Util_n::LoadCompletion done;
    if (i == kNowPlayingTile) {
      // The pager is held weakly because a load can outlast it. The notification is posted
      // whenever this runs for a living pager, even if the tile ended up without an image; only
      // the blur depends on one.
      done = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (const auto art = self->artViews_[kNowPlayingTile]->image()) {
          self->setBackdrop(pf::ImageOperations::applyBlur(*art, static_cast<float>(kBlurRadius), std::nullopt, 1.0f));
        }
        pf::World::current().notifications().post(kArtUpdated);
      };
    }
    Util_n::loadImageWithoutThreading(&url, tile, std::move(done));
  }
  // After a slide to the next item the strip rests a page to the left, on tile 3. That item has
  // just become tile 2's, so going back to zero keeps the same item in the middle.
  slider_->setTransform(pf::AffineTransform());
  // The neighbours are asked again once the loads have been started.
  pf::DispatchQueue::main().async([weak] {
    auto self = weak.lock();
    if (!self) return;
    for (int i = 0; i < kTiles; ++i) {
      if (i == kNowPlayingTile) continue;
      const auto item = tileItem(i);
      // More than looks: the end of a swipe reads the hidden state of tiles 1 and 3 to learn
      // whether there is an item to turn to.
      self->artViews_[static_cast<std::size_t>(i)]->setHidden(!item || !Util::isNonEmptyDictionary(*item));
    }
  });
}

// ---------------------------------------------------------------- the swipe

bool ArtPager::gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
  if (pan == nullptr) return true;
  const pf::Point v = pan->velocity(this);
  // Mostly vertical pans are the screen's scrolling.
  const double angle = std::fabs(std::atan(static_cast<double>(v.y) / static_cast<double>(v.x))) * 180 / M_PI;
  // A velocity of (100, 80) lies at about 38.7 degrees and begins the swipe; (100, 82), at about
  // 39.4, does not. With no horizontal speed the angle is 90 degrees, or not a number when both
  // speeds are zero, and both fail this comparison.
  return angle <= kPanAngleLimit;
}

void ArtPager::handlePanGestures(pf::GestureRecognizer& recognizer) {
  auto& pan = static_cast<pf::PanGestureRecognizer&>(recognizer);
  const pf::Point t = pan.translation(recognizer.view().get());
  const pf::Point v = pan.velocity(recognizer.view().get());
  PlayerLogic& logic = pagerLogic();
  switch (recognizer.state()) {
    case pf::GestureRecognizerState::Began:
      // The drag is measured from where the strip stands. Whether the current item is video is
      // read once here and holds for the whole drag.
      panStart_ = static_cast<float>(stripTranslation());
      isCurrentTrackVideo_ = logic.isVideo(logic.getNowPlaying());
      break;
    case pf::GestureRecognizerState::Changed: {
      const double p = std::fabs(t.x + panStart_) / pageSize_;
      // Zero translation names no neighbour, so the opacities stay as they were.
      if (t.x != 0) {
        bool incomingVideo = false;
        if (t.x < 0) {
          incomingVideo = playsAsVideo(logic.getNextTrack().get());
          showThumb(2);
        } else {
          incomingVideo = playsAsVideo(logic.getPreviousTrack().get());
          showThumb(0);
        }
        double stripAlpha = 1;
        double headerAlpha = 1;
        // At a fifth of a page, p = 0.2. From video to video the strip shows at 0.69 * 0.2 = 0.138
        // with a clear header; from video to a song both are at 0.2; from a song to video both are
        // at 0.8. Between two songs they stay at 1.
        if (isCurrentTrackVideo_ && incomingVideo) {
          stripAlpha = kVideoStripAlpha * p;
          headerAlpha = 0;
        } else if (isCurrentTrackVideo_) {
          stripAlpha = headerAlpha = p;
        } else if (incomingVideo) {
          stripAlpha = headerAlpha = 1 - p;
        }
        slider_->setAlpha(static_cast<float>(stripAlpha));
        setHeaderAlpha(headerAlpha);
      }
      slider_->setTransform(pf::AffineTransform::translation(pagerF(t.x + panStart_), 0));
      // The glow is gone after a tenth of a page, 30.5 points for a page of 305.
      bgArt_->setAlpha(isCurrentTrackVideo_ ? 0.0f : static_cast<float>(std::clamp(1 - 10 * p, 0.0, 1.0)));
      lastChange_ = pagerNow();
      break;
    }
    case pf::GestureRecognizerState::Ended:
    case pf::GestureRecognizerState::Cancelled:
    case pf::GestureRecognizerState::Failed: {
      // A finger that rested for 120 ms or more before lifting has no fling left, whatever speed
      // the recognizer still reports.
      exitVelocity_ = pagerNow() - lastChange_ < kVelocityFreshness ? v : pf::Point{0, 0};
      // The spring takes its speed in pager widths per second: 620 points per second over a width
      // of 310 is 2.
      const auto velocity = static_cast<float>(std::fabs(exitVelocity_.x / bounds().width()));
      const bool wanted = std::fabs(exitVelocity_.x) > kFlingSpeed || crossedPageThreshold(t.x);
      float target = panStart_;
      bool change = false;
      // The sign of the translation picks the direction; speed and distance only decide whether a
      // page is wanted. In repeat mode the page turns even if the neighbour's tile is hidden. A
      // refused page keeps `panStart_` as its target, so the strip springs back.
      if (wanted && t.x > 0) {
        change = logic.isRepeat() || !artViews_[1]->isHidden();
        if (change) target = panStart_ + pageSize_;
      } else if (wanted) {
        change = logic.isRepeat() || !(t.x < 0 && artViews_[3]->isHidden());
        if (change) target = panStart_ - pageSize_;
      }
      animateArtTo(target, velocity, change, t, true);
      break;
    }
    default:
      break;
  }
}

bool ArtPager::crossedPageThreshold(double translation) const {
  return std::fabs(translation) > kPageThreshold * pageSize_;
}

// ---------------------------------------------------------------- slides

void ArtPager::animateArtTo(float x, float velocity, bool pageChange, const pf::Point& direction, bool viaSwipe) {
  // The swipe is off while a slide runs: this is the slide's lock.
  if (!drag_->isEnabled()) return;
  drag_->setEnabled(false);
  PlayerLogic& logic = pagerLogic();
  const bool anyVideo = playsAsVideo(logic.getPreviousTrack().get()) || logic.isVideo(logic.getNowPlaying()) ||
                        playsAsVideo(logic.getNextTrack().get());
  // The glow returns during the slide only when the strip springs back and none of the three items
  // is video. Otherwise the completion brings it back if a song is playing.
  const float backdrop = anyVideo || pageChange ? 0.0f : 1.0f;
  std::weak_ptr<ArtPager> weak = std::static_pointer_cast<ArtPager>(shared());
  const double dx = direction.x;
  pf::View::animate(
      kSlideDuration, 0, kSlideDamping, velocity, pf::kAnimationCurveLinear,
      [weak, x, backdrop] {
        if (auto self = weak.lock()) {
          self->slider_->setTransform(pf::AffineTransform::translation(x, 0));
          self->bgArt_->setAlpha(backdrop);
        }
      },
      [weak, pageChange, dx, viaSwipe, started = logic.nowPlayingChanges()](bool) {
        auto self = weak.lock();
        PlayerLogic& queue = pagerLogic();
        // The user chose what plays while the strip slid (a queue row, a song elsewhere, the lock
        // screen's previous or next): the choice stands. The screen's now-playing update has
        // already put the strip at rest on its art.
        const bool moves = pageChange && queue.nowPlayingChanges() == started;
        // The queue is moved before the check on `self`, so a pager destroyed during the slide
        // still gets its page turned. Transport slides move the queue too but log no swipe.
        if (moves && dx > 0) {
          if (viaSwipe) media_events::logSwipeEvent(kSwipePrev, kSwipeType);
          queue.playPrevious();
        } else if (moves) {
          if (viaSwipe) media_events::logSwipeEvent(kSwipeNext, kSwipeType);
          queue.playNext();
        } else if (!pageChange && self) {
          self->showThumb(1);
        }
        if (!self) return;
        // Asked after the queue has moved, so it is the new item that decides whether the glow
        // returns.
        if (!queue.isVideo(queue.getNowPlaying())) {
          std::weak_ptr<pf::ImageView> art = self->bgArt_;
          pf::View::animate(kFade, [art] {
            if (auto backdropView = art.lock()) backdropView->setAlpha(1);
          });
        }
        // Released last: an `update` run from within `playNext` or `playPrevious` still finds
        // `isSliding()` true.
        self->drag_->setEnabled(true);
      });
  // The look of the item slid to: the strip and the header fade for video.
  std::shared_ptr<Value> targetItem;
  if (!pageChange) {
    targetItem = std::make_shared<Value>(logic.getNowPlaying());
  } else if (dx < 0) {
    targetItem = logic.getNextTrack();
  } else if (dx > 0) {
    targetItem = logic.getPreviousTrack();
  }
  if (pageChange && dx == 0) return;
  // Video ends with the strip at 0 and the header at 0.05; a song ends with both at 1, the
  // header's 1.05 being clamped. The fade takes 0.26 s against the slide's 0.34 s.
  const double a = playsAsVideo(targetItem.get()) ? 0 : 1;
  pf::View::animate(kFade, 0, pf::kAnimationCurveLinear, [weak, a] {
    if (auto self = weak.lock()) {
      self->slider_->setAlpha(static_cast<float>(a));
      self->setHeaderAlpha(a + kVideoHeaderAlpha);
    }
  });
}

// The negative direction stands for a swipe to the left, which the completion reads as next. The
// hidden state of the neighbour's tile is not consulted here.
void ArtPager::animateToNext() {
  if (playsAsVideo(pagerLogic().getNextTrack().get())) showThumb(2);
  animateArtTo(static_cast<float>(stripTranslation() - pageSize_), static_cast<float>(kProgrammaticVelocity), true,
               {pagerF(-pageSize_), 0}, false);
}

void ArtPager::animateToPrevious() {
  if (playsAsVideo(pagerLogic().getPreviousTrack().get())) showThumb(0);
  animateArtTo(static_cast<float>(stripTranslation() + pageSize_), static_cast<float>(kProgrammaticVelocity), true,
               {pagerF(pageSize_), 0}, false);
}

void ArtPager::jumpToVideoUI() {
  if (playsAsVideo(pagerLogic().getPreviousTrack().get())) showThumb(1);
  bgArt_->setAlpha(0);
  slider_->setAlpha(0);
  // The same end values as a slide to a video, set without animation.
  setHeaderAlpha(kVideoHeaderAlpha);
}

// Hiding is separate from opacity, which drags and slides keep rewriting, so the backdrop stays
// hidden through them.
void ArtPager::setCoveredByCard(bool covered) { bgArt_->setHidden(covered); }

void ArtPager::jumpToMusicUI() {
  bgArt_->setAlpha(1);
  slider_->setAlpha(1);
  setHeaderAlpha(1);
}

}  // namespace melvo
