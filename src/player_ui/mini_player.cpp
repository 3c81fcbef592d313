/*
 * Shows the playing item in a bar and turns taps into opening the player or toggling playback,
 * with a weekly playlist as the offer while the queue is empty. PlayerLogic holds the truth: its
 * change notification makes the bar read the item again and refresh the icon, and a mode change
 * recolours the views and forces the same refill. Songs fill the labels inside the tap button,
 * videos a strip laid over them that is built on first use. currentPlayingSongId_ spares a refill
 * for an unchanged item, and isPlayerShowing blocks a second presentation until playerWasHidden
 * resets it.
 */
#include "player_ui/mini_player.h"

#include "player_ui/video_player_vc.h"

#include <algorithm>

#include "analytics/screen_names.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/video_data.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "platform/av/player_layer.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/ui/screen.h"
#include "playback/item_play_dispatch.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "shell/framework_images.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/nav_bar.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kMiniModeNotification = "UI.modeUpdate";
constexpr int kPlaylistMediaType = 20;
// The bounce runs its two halves one after the other: 1.1076 seconds up, a pause of 0.0975, then
// 0.585 down, about 1.79 seconds in all.
constexpr double kBounceUpDuration = 1.1076;
constexpr double kBounceUpDamping = 0.26;
constexpr double kBounceDownDuration = 0.585;
constexpr double kBounceDownDelay = 0.0975;
constexpr double kBounceDownDamping = 0.57;
constexpr double kVideoAspect = 1.777;

// The weekly top-songs record of the launch data's first entry; nothing without a list id.
std::optional<Value> weeklyTopSongs() {
  // Kept in a local because the entry, id and image below all point into it.
  const Value top = AppData::getTop15s();
  if (!top.is_object() || top.empty()) return std::nullopt;
  const Value& entry = top.begin().value();
  const Value* listId = Util::get(entry, "listid");
  const std::string id = Util::checkAndReturnString(listId);
  if (id.empty()) return std::nullopt;
  const Value* image = Util::get(entry, "image");
  // A missing or non-text image becomes an empty string, so the record has the same four keys
  // whenever there is one.
  return Value{{"id", id},
               {"image", image != nullptr && image->is_string() ? *image : Value("")},
               {"title", MiniPlayer::kWeeklyTitle},
               {"type", "playlist"}};
}

}  // namespace

MiniPlayer::MiniPlayer(const pf::Rect& frame) : View(frame) { coversContentAsBar = true; }

std::shared_ptr<MiniPlayer> MiniPlayer::create() {
  return create(pf::Rect(0, 0, pf::Screen::main().bounds().width(), static_cast<pf::CGFloat>(kHeight)), false);
}

std::shared_ptr<MiniPlayer> MiniPlayer::create(const pf::Rect& frame, bool forDetailVC) {
  const pf::Rect used = forDetailVC ? frame : pf::Rect(0, 0, pf::Screen::main().bounds().width(),
                                                       static_cast<pf::CGFloat>(kHeight));
  // initUI hands out shared and weak pointers to the bar, so it has to wait until make_shared has
  // given the object an owner; the constructor is too early for it.
  auto bar = std::make_shared<MiniPlayer>(used);
  bar->initUI();
  return bar;
}

std::weak_ptr<MiniPlayer> MiniPlayer::weakSelf() { return std::static_pointer_cast<MiniPlayer>(shared()); }

// Builds the views back to front: the tap button covers the whole bar and carries artwork and
// labels, while the play button is added later as its sibling and so lies above it. The colours
// and the first content come last, through updateUIMode.
void MiniPlayer::initUI() {
  const double w = bounds().width();
  auto self = std::static_pointer_cast<MiniPlayer>(shared());
  setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);

  tap = pf::Button::create({0, 0, static_cast<pf::CGFloat>(w), static_cast<pf::CGFloat>(kHeight)});
  tap->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  tap->setTag(kTapTag);
  tap->addTarget(self, &MiniPlayer::showPlayer, pf::kControlEventTouchUpInside);
  addSubview(tap);

  image = pf::ImageView::create({static_cast<pf::CGFloat>(kArtX), 3, static_cast<pf::CGFloat>(kArtSide),
                                 static_cast<pf::CGFloat>(kArtSide)});
  image->layer().setCornerRadius(3);
  image->setClipsToBounds(true);
  // Artwork and labels take no touches, so a touch on them counts for the tap button beneath.
  image->setUserInteractionEnabled(false);
  imgBevel = Layout::createOverlay(image->bounds(), 3);
  image->addSubview(imgBevel);
  tap->addSubview(image);

  // The left inset is repeated on the right to keep the text off the play button: at width 375 the
  // labels run from 62 to 313 and the button starts at 333.
  const pf::CGFloat labelWidth = static_cast<pf::CGFloat>(w - 2 * kLabelX);
  titleLabel = pf::Label::create({static_cast<pf::CGFloat>(kLabelX), static_cast<pf::CGFloat>(kTitleY), labelWidth,
                                  static_cast<pf::CGFloat>(kLabelHeight)});
  titleLabel->setFont(Font_n::playerNavTitle());
  metaLabel = pf::Label::create({static_cast<pf::CGFloat>(kLabelX), 21, labelWidth, static_cast<pf::CGFloat>(kLabelHeight)});
  for (const auto& label : {titleLabel, metaLabel}) {
    label->setTextAlignment(pf::TextAlignment::Left);
    label->setNumberOfLines(1);
    label->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    label->setUserInteractionEnabled(false);
    tap->addSubview(label);
  }

  playPause = pf::Button::create({static_cast<pf::CGFloat>(w - 42), 3, 42, 42});
  playPause->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleBottomMargin);
  playPause->addTarget(self, &MiniPlayer::playPauseTap, pf::kControlEventTouchUpInside);
  playPause->setEnabled(true);
  addSubview(playPause);
  // Made on the main thread: the icon is there from the bar's first picture.
  showPlayPauseIcon(isPlayingNow());

  bevel = pf::View::create({0, 0, static_cast<pf::CGFloat>(w), 0.5f});
  bevel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  bevel->setUserInteractionEnabled(false);
  addSubview(bevel);
  // The video strip is made when a video first shows (most bars never show one).

  setIsAccessibilityElement(true);
  accessibilityLabel = kAccessibilityLabel;
  auto& center = pf::World::current().notifications();
  // The bar owns the observer tokens, so closures holding it strongly could keep it alive for
  // good; they lock a weak pointer at each call instead.
  std::weak_ptr<MiniPlayer> weak = self;
  observers_.push_back(center.addObserver(kMiniModeNotification, nullptr, [weak](const pf::Notification&) {
    if (auto bar = weak.lock()) bar->updateUIMode();
  }));
  // One observer for both answers to a change of what plays, in the order two would run.
  observers_.push_back(
      center.addObserver(PlayerLogic::kNowPlayingChange, nullptr, [weak](const pf::Notification&) {
        if (auto bar = weak.lock()) bar->setNowPlaying();
        if (auto bar = weak.lock()) bar->setPlayPauseIcon();
      }));
  // Has to follow the creation of the views, since it uses them without null checks, and it also
  // fills in the current item or the offer.
  updateUIMode();
}

// The thumbnail is as high as the tap button less 3 points above and below: a 48-point bar gives
// 42, and 42 * 1.777 is a width of about 74.6.
pf::Rect MiniPlayer::videoThumbnailFrame() const {
  const double t = tap->bounds().height() - 6;
  return {static_cast<pf::CGFloat>(kArtX), 3, static_cast<pf::CGFloat>(t * kVideoAspect), static_cast<pf::CGFloat>(t)};
}

void MiniPlayer::addVideoMiniLayer() {
  const double w = bounds().width();
  const double t = tap->bounds().height() - 6;
  const double thumbWidth = t * kVideoAspect;
  // Stops 71 points short of the right edge, which leaves the 42-point play button uncovered.
  videoMiniLayer = pf::View::create({0, 0, static_cast<pf::CGFloat>(w - (48 + 20 + 3)), static_cast<pf::CGFloat>(kHeight)});
  videoMiniLayer->setUserInteractionEnabled(false);
  videoMiniLayer->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  videoThumbnail = pf::ImageView::create(videoThumbnailFrame());
  // The badge follows the thumbnail and the title follows the badge: in a 48-point bar the badge
  // starts at about 94.6 and is 17 wide, so the title starts at about 116.6. The meta line below
  // starts at the badge's edge, and is therefore wider by the badge and its gap of 5.
  const double badgeX = kArtX + thumbWidth + 10;
  const double badge = t / 2 - 4;
  videoIcon1 = pf::ImageView::create(
      {static_cast<pf::CGFloat>(badgeX), 7, static_cast<pf::CGFloat>(badge), static_cast<pf::CGFloat>(badge)});
  videoIcon1->setContentMode(pf::ContentMode::ScaleAspectFit);
  videoIcon1->setUserInteractionEnabled(false);
  const double titleX = badgeX + badge + 5;
  const double titleWidth = w - (48 + 20 + kArtX + thumbWidth + badge + 5);
  videoTitleLabel = pf::Label::create({static_cast<pf::CGFloat>(titleX), 5, static_cast<pf::CGFloat>(titleWidth),
                                       static_cast<pf::CGFloat>(t / 2)});
  videoTitleLabel->setFont(Font_n::playerNavTitle());
  videoMetaLabel = pf::Label::create({static_cast<pf::CGFloat>(badgeX), static_cast<pf::CGFloat>(t / 2 - 5 + 5),
                                      static_cast<pf::CGFloat>(titleWidth + badge + 5), static_cast<pf::CGFloat>(t / 2)});
  for (const auto& label : {videoTitleLabel, videoMetaLabel}) {
    label->setNumberOfLines(1);
    label->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  }
  videoBevel = pf::View::create({0, 0, videoMiniLayer->bounds().width(), 0.5f});
  for (const auto& view : std::vector<pf::ViewPtr>{videoThumbnail, videoIcon1, videoTitleLabel, videoMetaLabel, videoBevel}) {
    videoMiniLayer->addSubview(view);
  }
  setVideoStripColors();
  // Where it was when every bar made it at once: just above the bar's hairline.
  if (bevel && bevel->superview().get() == this) {
    insertSubviewAbove(videoMiniLayer, bevel);
  } else {
    addSubview(videoMiniLayer);
  }
  videoIcon1->setImage(shell_images::templateImage(kVideoTagImage));
}

// Hiding a strip that was never made does nothing, so bars that only see songs do not pay for one.
void MiniPlayer::showVideoStrip(bool shown) {
  if (!videoMiniLayer) {
    if (!shown) return;
    addVideoMiniLayer();
  }
  videoMiniLayer->setHidden(!shown);
}

void MiniPlayer::setVideoStripColors() {
  // updateUIMode comes here before any strip exists; addVideoMiniLayer calls this again once the
  // parts are made, so a late strip still gets the current colours.
  if (!videoMiniLayer) return;
  videoIcon1->setTintColor(Styles_n::itemTitleColor());
  videoBevel->setBackgroundColor(Styles_n::bevelColor());
  videoMiniLayer->setBackgroundColor(Styles_n::bgColor());
  videoTitleLabel->setTextColor(Styles_n::itemTitleColor());
}

// The meta styles are only stored here. Text already on screen keeps its old ones until
// setNowPlaying builds a new attributed string.
void MiniPlayer::setLabelStyles() {
  titleLabel->setTextColor(Styles_n::itemTitleColor());
  metaStyles_ = Styles_n::getPlayerMetaStyles();
}

void MiniPlayer::updateUIMode() {
  setLabelStyles();
  setBackgroundColor(Styles_n::fillColor());
  tap->setBackgroundColor(Styles_n::bgColor());
  bevel->setBackgroundColor(Styles_n::bevelColor());
  imgBevel->layer().setBorderColor(Styles_n::artBevelColor());
  image->setBackgroundColor(Styles_n::subtleColor());
  // The offer's logo is a template picture: untinted it took the system's blue, about 3:1 on the
  // dark square; in the title's ink it reads in both modes.
  image->setTintColor(Styles_n::itemTitleColor());
  playPause->setTintColor(Styles_n::fillColor());
  setVideoStripColors();
  // Forced, because the item is usually unchanged when the mode switches and the id check would
  // otherwise leave the meta line in the old styles.
  setNowPlaying(true);
}

// Buffering counts as playing, so the button shows the pause icon while a song loads.
bool MiniPlayer::isPlayingNow() {
  PlayerLogic& logic = PlayerLogic::singleton();
  return logic.isPlaying() || logic.isBuffering();
}

void MiniPlayer::showPlayPauseIcon(bool playing) {
  playPause->setImage(shell_images::templateImage(playing ? kPauseImage : kPlayImage));
}

// The playing state is read at the call and only the image change waits for the main queue. Blocks
// run there in the order they were posted, so the latest call decides the icon.
void MiniPlayer::setPlayPauseIcon() {
  pf::DispatchQueue::main().async([weak = weakSelf(), playing = isPlayingNow()] {
    if (auto self = weak.lock()) self->showPlayPauseIcon(playing);
  });
}

pf::ImagePtr MiniPlayer::localArtwork(const Value& item) {
  const std::string path = Util::checkAndReturnString(Util::get(item, "localimagepath"));
  if (path.empty()) return nullptr;
  // The name comes from a stored record: it must stay inside the artwork folder.
  const auto file = pf::Sandbox::fileIn(pf::Sandbox::current().documents() / kArtworkFolder, path);
  if (!file) return nullptr;
  auto decoded = pf::ImageCodec::decodeFile(file->string());
  return decoded ? decoded.image : nullptr;
}

// Refills the bar from the player's current item, or shows the offer when there is none. Without
// force an unchanged item is left alone, which avoids loading its picture again on each
// notification.
void MiniPlayer::setNowPlaying(bool force) {
  const Value item = PlayerLogic::singleton().getNowPlaying();
  if (!Util::isNonEmptyDictionary(item)) {
    clearNowPlaying();
    return;
  }
  const std::string id = MediaUtil_n::idFor(item);
  // An item without an id cannot be told from the last one, so it is always refilled.
  if (!id.empty() && id == currentPlayingSongId_ && !force) return;
  // Wipes both sets of labels, so nothing of a song stays behind when a video follows, or the
  // other way round. It also empties the stored id and sets the offer's fitting mode, which is why
  // the id and the content mode are assigned after it.
  clearNowPlaying();
  currentPlayingSongId_ = id;
  image->setContentMode(pf::ContentMode::ScaleToFill);
  playPause->setEnabled(true);
  const bool video = MediaUtil_n::hasVideo(item);
  if (video) showVideoStrip(true);  // made before its labels are filled
  const std::string title = MediaUtil_n::titleFor(item);
  (video ? videoTitleLabel : titleLabel)->setText(title);
  titleLabel->setTextAlignment(pf::TextAlignment::Left);
  showVideoStrip(video);
  const pf::AttributedString meta(MediaUtil_n::metaFor(item, kMetaStyle), metaStyles_);
  (video ? videoMetaLabel : metaLabel)->setAttributedText(meta);
  // Has to come after the meta text is set, because the title's height on the bar depends on
  // whether that text is empty.
  placeTitle();
  accessibilityValue = title;
  // Artwork found on disk is set at once and no load by URL is started.
  if (auto local = localArtwork(item)) {
    image->setImage(local);
    return;
  }
  const Value url(MediaUtil_n::imageURLFor(item));
  Util_n::loadImage(&url, video ? videoThumbnail : image, [weak = weakSelf()] {
    auto self = weak.lock();
    // The queue may have been emptied while the picture loaded, and the picture would then stand
    // in place of the offer's logo; clearing again brings the offer back.
    if (self && PlayerLogic::singleton().isEmpty()) self->clearNowPlaying();
  });
}

void MiniPlayer::placeTitle() {
  pf::Rect frame = titleLabel->frame();
  // A lone title sits at 13.5, which leaves 13.5 points above and below its 21 in the 48-point
  // bar; with a meta line it moves up to 5.
  frame.origin.y = static_cast<pf::CGFloat>(metaLabel->text().empty() ? kLoneTitleY : kTitleY);
  titleLabel->setFrame(frame);
}

// Despite its name this leaves the bar showing the offer, not blank. setNowPlaying also uses it as
// the clean start for each refill.
void MiniPlayer::clearNowPlaying() {
  // One text for every bar (each page makes one, showing the offer): shared, never copied.
  static const pf::SharedText kOffer{std::string(kOfferTitle)};
  titleLabel->setText(kOffer);
  titleLabel->setTextAlignment(pf::TextAlignment::Left);
  titleLabel->setTextColor(Styles_n::itemTitleColor());
  // The offer's logo is wider than the artwork's square: fitted whole, never stretched.
  image->setContentMode(pf::ContentMode::ScaleAspectFit);
  image->setImage(pf::ImageRegistry::shared().image(kOfferImage));
  metaLabel->setText("");
  placeTitle();
  accessibilityValue = "";
  // With the id forgotten, the same song is shown again when it comes back, even without force.
  currentPlayingSongId_.clear();
  if (videoMiniLayer) {
    videoTitleLabel->setText("");
    videoMetaLabel->setText("");
    videoThumbnail->setImage(nullptr);
  }
  showVideoStrip(false);
}

// Reopens the way for showPlayer, which ignores taps while isPlayerShowing is set.
void MiniPlayer::playerWasHidden() {
  isTransitioning = false;
  isPlayerShowing = false;
}

// Opens the weekly playlist when the queue is empty, otherwise presents the player from the
// current navigation controller, or wrapped in a new one from the home screen when there is none.
void MiniPlayer::showPlayer() {
  if (isPlayerShowing) return;
  if (PlayerLogic::singleton().isEmpty()) {
    openWeeklyTopSongs();
    return;
  }
  MelvoSDKDelegate& app = MelvoSDKDelegate::doorway();
  auto player = app.getPlayerVC();
  if (!player) return;
  player->setTitle(kPlayerTitle);
  player->modalPresentationStyle = pf::ModalPresentationStyle::FullScreen;
  // The player slides up out of this bar: its animator carries the presentation.
  auto screen = std::dynamic_pointer_cast<VideoPlayerVC>(player);
  if (screen) {
    screen->loadViewIfNeeded();
    screen->initInteractiveTransitions();
  }
  // Both flags are set before presenting, so that a playerWasHidden arriving during the call is
  // not overwritten afterwards.
  isTransitioning = true;
  isPlayerShowing = true;
  if (auto nc = app.getCurrentNC()) {
    nc->present(player, true);
  } else if (auto home = app.getHomeViewController()) {
    auto wrapper = MelvoNC::create(player);
    wrapper->modalPresentationStyle = pf::ModalPresentationStyle::FullScreen;
    // Here the wrapper is what gets presented, so it needs the player's transitioning delegate for
    // the slide out of the bar.
    if (screen) wrapper->transitioningDelegate = screen->transitioningDelegate;
    home->present(wrapper, true);
  }
  // A presentation that was refused (the screen already presents something) never reports the
  // player hidden: the bar must not stay locked.
  if (!player->presentingViewController()) playerWasHidden();
}

// The icon is not touched here; it changes through setPlayPauseIcon.
void MiniPlayer::playPauseTap() {
  if (PlayerLogic::singleton().isEmpty()) {
    playWeeklyTopSongs();
    return;
  }
  PlayerLogic::singleton().togglePlayPause();
}

void MiniPlayer::openWeeklyTopSongs() {
  const auto record = weeklyTopSongs();
  if (!record) return;
  auto screen = Util_n::currentVC();
  // Already on that playlist's own page.
  if (const auto* page = dynamic_cast<const MelvoVC_n*>(screen.get());
      page != nullptr && page->screenKind() == ScreenKind::Playlist &&
      (page->viewName == kWeeklyTitle ||
       Util::checkAndReturnString(Util::get(page->mediaDetails(), "title")) == kWeeklyTitle)) {
    return;
  }
  MediaUtil_n::loadViewType(kPlaylistMediaType, *record, nullptr, screen, nullptr);
}

void MiniPlayer::playWeeklyTopSongs() {
  const auto record = weeklyTopSongs();
  if (!record) return;
  MediaUtil_n::play(*record, kPlaylistMediaType, nullptr, nullptr);
}

// Lifts the bar by 0.48 of its height and lets it spring back. A call during a running bounce is
// ignored, since it would add a second fill and start another movement over the first.
void MiniPlayer::bouncePreview() {
  if (isPreviewing_) return;
  isPreviewing_ = true;
  const double h = bounds().height();
  // Hangs below the bar's bottom edge and moves with it, covering the gap that the lift opens. For
  // a 48-point bar the lift is 23.04 points and the fill 69.12 high, which leaves room for the
  // spring to overshoot.
  auto fill = pf::View::create({0, static_cast<pf::CGFloat>(h), bounds().width(),
                                static_cast<pf::CGFloat>(h * kBounceLift * 3)});
  fill->setBackgroundColor(tap->backgroundColor());
  insertSubview(fill, 0);
  auto weak = weakSelf();
  View::animate(
      kBounceUpDuration, 0, kBounceUpDamping, 0, 0,
      [weak, h] {
        if (auto self = weak.lock()) self->setTransform(pf::AffineTransform::translation(0, static_cast<pf::CGFloat>(-kBounceLift * h)));
      },
      [weak, fill](bool) {
        // Started from the first half's completion whether or not that half finished, so an
        // interrupted lift still comes back down.
        View::animate(
            kBounceDownDuration, kBounceDownDelay, kBounceDownDamping, 0, pf::kAnimationCurveLinear,
            [weak] {
              if (auto self = weak.lock()) self->setTransform(pf::AffineTransform::identity());
            },
            [weak, fill](bool) {
              // The flag falls only when both halves are over. The fill is held strongly by the
              // closure and can be removed even if the bar is gone.
              if (auto self = weak.lock()) self->isPreviewing_ = false;
              fill->removeFromSuperview();
            });
      });
}

// Keeps at most one player layer on the bar: those already there are removed before the new one is
// added, and a null layer changes nothing.
void MiniPlayer::addVideoLayer(const std::shared_ptr<pf::Layer>& layer) {
  if (!layer) return;
  // The mutex is not recursive, so the removal loop is written out here; calling removeVideoLayer
  // while holding the lock would take it twice on one thread.
  std::lock_guard<std::mutex> hold(videoLayerLock_);
  // The list is taken by value, so removing a layer does not disturb the loop over it.
  auto sublayers = this->layer().sublayers();
  for (const auto& existing : sublayers) {
    if (std::dynamic_pointer_cast<pf::PlayerLayer>(existing)) existing->removeFromSuperlayer();
  }
  // The same frame the strip's thumbnail uses, so the moving picture lies exactly where the still
  // one does.
  layer->setFrame(videoThumbnailFrame());
  this->layer().addSublayer(layer);
}

// Removes player layers only; the layers of the bar's own subviews stay.
void MiniPlayer::removeVideoLayer() {
  std::lock_guard<std::mutex> hold(videoLayerLock_);
  auto sublayers = layer().sublayers();
  for (const auto& existing : sublayers) {
    if (std::dynamic_pointer_cast<pf::PlayerLayer>(existing)) existing->removeFromSuperlayer();
  }
}

pf::Rect MiniPlayer::getVideoFrame() const { return videoThumbnailFrame(); }

}  // namespace melvo
