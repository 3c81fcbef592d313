/*
 * Builds the panel of playback controls and keeps it in step with PlayerLogic. The factory makes
 * the view and runs initUI, which creates the buttons once; buttons for different modes share the
 * same places, and setPlayerModeAndContentMode shows the ones in use. Taps go to PlayerLogic or
 * its streamer, and updateButtonStates reads the resulting state and applies it in blocks on the
 * main queue. Progress ticks copy the streamer's times to labels and scrubber, except while the
 * user drags the thumb or a seek is pending.
 */
#include "player_ui/player_controls.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analytics/media_events.h"
#include "content/availability.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "feed_layout/layout.h"
#include "feed_layout/vek_tune_buttons.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "library/library_manager.h"
#include "platform/runtime/dispatch.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "player_ui/buffer_slider.h"
#include "player_ui/mini_player.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "shell/framework_images.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

namespace pf = platform;
// How far the previous and next buttons stand from the play button's centre.
constexpr double kSideButtonOffset = 75;

constexpr const char* kScrubberImage = "Player Progress Scrubber";
constexpr const char* kScrubberTapImage = "Player Progress Scrubber Tap";
constexpr const char* kPlayImage = "Player Play";
constexpr const char* kPauseImage = "Player Pause";
constexpr const char* kNextImage = "Player Next";
constexpr const char* kPrevImage = "Player Prev";
constexpr const char* kJumpBackImage = "Player Jump Back";
constexpr const char* kJumpAheadImage = "Player Jump Ahead";
constexpr const char* kRepeatFormat = "Player Repeat";
constexpr const char* kRepeatOneSuffix = " One";
constexpr const char* kShuffleImage = "Player Shuffle";
constexpr const char* kThumbsUpImage = "Player Thumbs Up";
constexpr const char* kThumbsDownImage = "Player Thumbs Down";
constexpr const char* kAutoplayImage = "Player Autoplay";
constexpr const char* kAutoplayTitle = "Autoplay";
constexpr double kAutoplayTitleGap = 4;
constexpr const char* kSpeakersImage = "Icon Speakers";
constexpr const char* kSpeakersDefaultName = "Audio";
// Only measured, never shown: its size fixes the frames of both time labels, so they don't have to
// change as the digits do.
constexpr const char* kTimeTemplate = "00:00:00";
constexpr const char* kZeroTime = "0:00";
// Indexed by the podcast speed that PlayerLogic holds, so the order matters: speedTapped steps
// through these four and index 1 is normal speed.
constexpr const char* kSpeedIcons[] = {"Player Speed 0.5", "Player Speed 1.0", "Player Speed 1.5", "Player Speed 2.0"};
constexpr int kVideoMediaType = 70;
constexpr int kBoldWeight = 3;
constexpr int kSemiboldWeight = 2;

PlayerLogic& logic() { return PlayerLogic::singleton(); }

// Gives 0 while there is no key window, so a height asked for that early lacks the inset.
float keyWindowBottomSafeArea() {
  auto window = pf::Application::shared().keyWindow();
  return window ? window->safeAreaInsets().bottom : 0;
}

// The time as the labels show it: the whole seconds of the time as the scrubber holds it, a
// negative time as 0. The scrubber holds times as floats: a position a hair below a whole
// second (10.99999976 s, a difference of two readings of a clock counting from 1970) stands on
// it at exactly 11 s, and the label under it reads 0:11, not 0:10.
std::string timeText(double seconds) {
  const float held = static_cast<float>(seconds);
  // Written as a negated comparison so that a NaN also ends up here: it is not greater than 0, and
  // converting it to an integer below would be undefined.
  if (!(held > 0)) return MediaUtil::getTimeStringFromSeconds(0);
  return MediaUtil::getTimeStringFromSeconds(static_cast<std::uint64_t>(held));
}

// Queues the block even when the caller is already on the main thread. The change therefore shows
// only after the current call has returned, and blocks run in the order they were queued.
void onMain(std::function<void()> block) { pf::DispatchQueue::main().async(std::move(block)); }

}  // namespace

VPlayerControls::VPlayerControls(const pf::Rect& frame) : View(frame) {}

// The setup can't move into the constructor: initUI calls shared() to register the button targets,
// and that needs a view already owned by a shared_ptr.
std::shared_ptr<VPlayerControls> VPlayerControls::create(const pf::Rect& frame) {
  auto controls = std::make_shared<VPlayerControls>(frame);
  controls->initUI();
  return controls;
}

double VPlayerControls::height() { return kHeight + keyWindowBottomSafeArea(); }

double VPlayerControls::bottomSafeArea() { return keyWindowBottomSafeArea(); }

std::weak_ptr<VPlayerControls> VPlayerControls::weakSelf() {
  return std::static_pointer_cast<VPlayerControls>(shared());
}

// The picture is a template image, so it is drawn in the button's tint colour. This is what lets
// tintButtons and updateButtonStates recolour a button without changing its picture.
std::shared_ptr<pf::Button> VPlayerControls::imageButton(const pf::Rect& frame, const char* image) {
  auto button = pf::Button::create(frame);
  button->setImage(shell_images::templateImage(image));
  return button;
}

void VPlayerControls::layoutSubviews() {
  View::layoutSubviews();
  // A layout pass may come before initUI has made the buttons.
  if (!playBtn || !prevBtn || !nextBtn) return;
  // Placed by their centres (a transform an animation gives a button leaves them alone).
  const pf::Point play = playBtn->center();
  const auto offset = static_cast<pf::CGFloat>(kSideButtonOffset);
  // The autoresizing masks keep the play button centred but hold these two at a fixed distance
  // from the right edge, so after a width change they would stand unevenly. With the play button's
  // centre at 187.5 they go back to 112.5 and 262.5.
  prevBtn->setCenter({play.x - offset, prevBtn->center().y});
  nextBtn->setCenter({play.x + offset, nextBtn->center().y});
}

void VPlayerControls::initUI() {
  const double w = bounds().width();
  const double h = bounds().height();
  const double p = kProgressBarHeight;
  const double m = margin_;
  auto self = std::static_pointer_cast<VPlayerControls>(shared());
  setBackgroundColor(pf::Color::clearColor());
  setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  // A flexible left margin means a fixed right one: views with this mask stay at the right edge
  // when the panel gets wider.
  constexpr unsigned kRight = pf::kAutoresizingFlexibleLeftMargin;

  // Starts half a progress bar height down, so the upper part of that strip stays clear of the
  // background colour.
  background = pf::View::create({0, static_cast<pf::CGFloat>(p / 2), static_cast<pf::CGFloat>(w),
                                 static_cast<pf::CGFloat>(h - p / 2)});
  background->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  addSubview(background);

  slider = BufferSlider::create({static_cast<pf::CGFloat>(m), 8, static_cast<pf::CGFloat>(w - 2 * m), 18});
  slider->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  slider->setColorWithSliderColor(Styles_n::highlightColor(), pf::Color::grayColor(), Styles_n::itemMetaColor());
  slider->setThumbImageWithNormalstate(shell_images::templateImage(kScrubberImage),
                                       shell_images::templateImage(kScrubberTapImage));
  // Touch down and the two ways a touch can end must stay wired as a set: seekStarted holds back
  // the progress ticks, and only seekEnded or seekCanceled lets them go on. Releases and drags
  // outside the slider count as well, since a finger easily leaves so low a control.
  slider->addTarget(self, &VPlayerControls::seekStarted, pf::kControlEventTouchDown);
  slider->addTarget(self, &VPlayerControls::seekDragged,
                    pf::kControlEventTouchDragInside | pf::kControlEventTouchDragOutside);
  slider->addTarget(self, &VPlayerControls::seekEnded,
                    pf::kControlEventTouchUpInside | pf::kControlEventTouchUpOutside);
  slider->addTarget(self, &VPlayerControls::seekCanceled, pf::kControlEventTouchCancel);
  addSubview(slider);

  const auto timeFont = Font_n::size(12, kBoldWeight);
  const double lw = std::ceil(Util::stringWidth(kTimeTemplate, timeFont));
  const double lh = std::ceil(Util::stringHeight(kTimeTemplate, timeFont));
  // setMargin repeats this formula, so both have to change together. A margin of 16 gives
  // floor(24) + 3 = 27.
  const double labelX = std::floor(1.5 * m) + 3;
  elapsed = pf::Label::create({static_cast<pf::CGFloat>(labelX), static_cast<pf::CGFloat>(p + 10),
                               static_cast<pf::CGFloat>(lw), static_cast<pf::CGFloat>(lh)});
  total = pf::Label::create({static_cast<pf::CGFloat>(w - labelX - lw), static_cast<pf::CGFloat>(p + 10),
                             static_cast<pf::CGFloat>(lw), static_cast<pf::CGFloat>(lh)});
  total->setTextAlignment(pf::TextAlignment::Right);
  total->setAutoresizingMask(kRight);
  for (const auto& label : {elapsed, total}) {
    label->setFont(timeFont);
    label->setText(kZeroTime);
    label->setUserInteractionEnabled(false);
    addSubview(label);
  }

  // Top of the play button's row, 10 points below the time labels. The rows further down are
  // placed from it, so a taller time font moves them all.
  const double yr = p + 10 + lh + 10;
  const double playX = (w - 60) / 2;
  playBtn = imageButton({static_cast<pf::CGFloat>(playX), static_cast<pf::CGFloat>(yr), 60, 60}, kPlayImage);
  playBtn->layer().setCornerRadius(30);
  playBtn->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  nextBtn = imageButton({static_cast<pf::CGFloat>(playX + kSideButtonOffset), static_cast<pf::CGFloat>(yr), 60, 60},
                        kNextImage);
  prevBtn = imageButton({static_cast<pf::CGFloat>(playX - kSideButtonOffset), static_cast<pf::CGFloat>(yr), 60, 60},
                        kPrevImage);
  nextBtn->setAutoresizingMask(kRight);
  prevBtn->setAutoresizingMask(kRight);
  playBtn->addTarget(self, &VPlayerControls::playTapped, pf::kControlEventTouchUpInside);
  nextBtn->addTarget(self, &VPlayerControls::nextTapped, pf::kControlEventTouchUpInside);
  prevBtn->addTarget(self, &VPlayerControls::prevTapped, pf::kControlEventTouchUpInside);
  for (const auto& b : {playBtn, nextBtn, prevBtn}) addSubview(b);
  // Takes the play button's frame and mask so that it stays exactly over it at any width.
  buffering = BufferingView::create(playBtn->frame());
  buffering->setAutoresizingMask(playBtn->autoresizingMask());
  addSubview(buffering);

  // Two places serve five buttons: like and jump back share the left one, while tune, download and
  // jump ahead share the right one. Whoever shows one of them has to hide the others in that
  // place.
  const pf::Rect leftSide(2, static_cast<pf::CGFloat>(yr + 6), 48, 48);
  const pf::Rect rightSide(static_cast<pf::CGFloat>(w - 50), static_cast<pf::CGFloat>(yr + 6), 48, 48);
  likeBtn = Layout::likeAccessory();
  likeBtn->setFrame(leftSide);
  likeBtn->addTarget(self, &VPlayerControls::likeTapped, pf::kControlEventTouchUpInside);
  vekTuneBtn = Layout::vekTuneAccessory();
  vekTuneBtn->setFrame(rightSide);
  vekTuneBtn->setAutoresizingMask(kRight);
  vekTuneBtn->setHidden(!VekUserManager::sharedManager().isVekUserAvailable());
  vekTuneBtn->addTarget(self, &VPlayerControls::vekTuneTapped, pf::kControlEventTouchUpInside);
  downloadBtn = Layout::downloadAccessory();
  downloadBtn->setFrame(rightSide);
  downloadBtn->setAutoresizingMask(kRight);
  cacheAnimation = pf::View::create(downloadBtn->bounds());
  cacheAnimation->setAutoresizingMask(pf::kAutoresizingFlexibleHeight);
  cacheAnimation->setAlpha(0);
  // It lies on top of the download button and would otherwise take the taps meant for it.
  cacheAnimation->setUserInteractionEnabled(false);
  downloadBtn->addSubview(cacheAnimation);
  jumpBackBtn = imageButton(leftSide, kJumpBackImage);
  jumpAheadBtn = imageButton(rightSide, kJumpAheadImage);
  jumpAheadBtn->setAutoresizingMask(kRight);
  jumpBackBtn->addTarget(self, &VPlayerControls::jumpBackTapped, pf::kControlEventTouchUpInside);
  jumpAheadBtn->addTarget(self, &VPlayerControls::jumpAheadTapped, pf::kControlEventTouchUpInside);
  for (const auto& b : {downloadBtn, jumpBackBtn, jumpAheadBtn}) b->setHidden(true);
  addSubview(likeBtn);
  addSubview(vekTuneBtn);
  addSubview(downloadBtn);
  addSubview(jumpBackBtn);
  addSubview(jumpAheadBtn);

  const double yb = yr + 60 + 2;
  // The bottom row is shared in the same way: repeat, thumbs up and speed use one frame, shuffle
  // and thumbs down the other. In a panel 375 wide they start at 333 and 289.
  const pf::Rect repeatFrame(static_cast<pf::CGFloat>(w - 42), static_cast<pf::CGFloat>(yb), 40, 42);
  const pf::Rect shuffleFrame(static_cast<pf::CGFloat>(w - 42 - 2 - 42), static_cast<pf::CGFloat>(yb), 40, 42);
  repeatBtn = imageButton(repeatFrame, kRepeatFormat);
  shuffleBtn = imageButton(shuffleFrame, kShuffleImage);
  thumbsUpBtn = imageButton(repeatFrame, kThumbsUpImage);
  thumbsDownBtn = imageButton(shuffleFrame, kThumbsDownImage);
  speedBtn = imageButton(repeatFrame, kSpeedIcons[1]);
  // Spans both places of the bottom row: 6 points left of shuffle's start and 88 wide, so 283 to
  // 371 in a panel 375 wide.
  autoplayBtn = pf::Button::create({shuffleFrame.origin.x - 6, static_cast<pf::CGFloat>(yb), 88, 42});
  autoplayBtn->setTitle(std::string(kAutoplayTitle));
  autoplayBtn->setTitleColor(Styles_n::highlightColor());
  autoplayBtn->titleLabel()->setFont(Font_n::size(12, kSemiboldWeight));
  autoplayBtn->setTitleEdgeInsets({-2, 0, 0, 0});
  autoplayBtn->contentHorizontalAlignment = pf::ControlContentHorizontalAlignment::Left;
  auto badge = pf::ImageView::create({88 - 26 - 8, 8, 26, 26});
  badge->layer().setCornerRadius(13);
  badge->setClipsToBounds(true);
  badge->setBackgroundColor(Styles_n::highlightColor());
  badge->setImage(shell_images::templateImage(kAutoplayImage));
  badge->setTintColor(Styles_n::getCustomColor(0xFFFFFF));
  badge->setUserInteractionEnabled(false);
  autoplayBadge = badge;
  autoplayBtn->addSubview(badge);
  // A title wider than the room left of the badge would run under it: the button grows to the
  // left (its right edge stays) until the title ends before the badge.
  const double titleWidth = autoplayBtn->titleLabel()->intrinsicContentSize().width;
  // The space left of the badge, 88 - 26 - 8 - 4 = 50. A title 58 wide makes the button 96 wide,
  // moves its left edge 8 to the left and puts the badge at 62, 4 points after the title's end.
  const double room = 88 - 26 - 8 - kAutoplayTitleGap;
  if (titleWidth > room) {
    const auto f = autoplayBtn->frame();
    const auto grow = static_cast<pf::CGFloat>(std::ceil(titleWidth - room));
    autoplayBtn->setFrame({f.origin.x - grow, f.origin.y, f.width() + grow, f.height()});
    badge->setFrame({autoplayBtn->bounds().width() - 26 - 8, 8, 26, 26});
  }
  repeatBtn->addTarget(self, &VPlayerControls::repeatTapped, pf::kControlEventTouchUpInside);
  shuffleBtn->addTarget(self, &VPlayerControls::shuffleTapped, pf::kControlEventTouchUpInside);
  thumbsUpBtn->addTarget(self, &VPlayerControls::thumbsUpTapped, pf::kControlEventTouchUpInside);
  thumbsDownBtn->addTarget(self, &VPlayerControls::thumbsDownTapped, pf::kControlEventTouchUpInside);
  autoplayBtn->addTarget(self, &VPlayerControls::autoplayToggleTapped, pf::kControlEventTouchUpInside);
  speedBtn->addTarget(self, &VPlayerControls::speedTapped, pf::kControlEventTouchUpInside);
  // These start hidden because repeat and shuffle stand in the same places until a mode is set.
  for (const auto& b : {speedBtn, autoplayBtn, thumbsDownBtn, thumbsUpBtn}) b->setHidden(true);
  for (const auto& b : {repeatBtn, shuffleBtn, thumbsUpBtn, thumbsDownBtn, autoplayBtn, speedBtn}) {
    b->setAutoresizingMask(kRight);
    addSubview(b);
  }

  // The speakers button is made but shown nowhere: there is no route picker to open.
  speakersBtn = imageButton({2, static_cast<pf::CGFloat>(yb), 42, 42}, kSpeakersImage);
  // Though it has no superview, the button must exist: updateUIMode and updateSpeakerStatus use it
  // without a null check.
  speakersBtn->contentHorizontalAlignment = pf::ControlContentHorizontalAlignment::Left;
  speakersBtn->titleLabel()->setFont(Font_n::size(12, kSemiboldWeight));
  speakersBtn->setTitleEdgeInsets({0, -5, 0, 0});
  speakersBtn->addTarget(self, &VPlayerControls::speakersTapped, pf::kControlEventTouchUpInside);

  // Has to follow the creation of all the buttons, labels and the slider, which it uses without
  // checks.
  updateUIMode();
  updateSpeakerStatus();
}

// Moves only the slider and the two labels, the views whose place depends on the margin. The total
// keeps its measured width and is set back from the right edge as far as the elapsed time is from
// the left.
void VPlayerControls::setMargin(double margin) {
  margin_ = margin;
  const double w = bounds().width();
  auto f = slider->frame();
  slider->setFrame({static_cast<pf::CGFloat>(margin), f.origin.y, static_cast<pf::CGFloat>(w - 2 * margin), f.height()});
  const double labelX = std::floor(1.5 * margin) + 3;
  auto e = elapsed->frame();
  elapsed->setFrame({static_cast<pf::CGFloat>(labelX), e.origin.y, e.width(), e.height()});
  auto t = total->frame();
  total->setFrame({static_cast<pf::CGFloat>(w - labelX - t.width()), t.origin.y, t.width(), t.height()});
}

// Resets shuffle, repeat and speed to the plain colour even when they are switched on, so a caller
// must let updateButtonStates run afterwards, as updateUIMode does. Thumbs up is restored here
// because updateButtonStates doesn't touch it.
void VPlayerControls::tintButtons() {
  for (const auto& b : {speedBtn, jumpAheadBtn, jumpBackBtn, thumbsDownBtn, thumbsUpBtn, shuffleBtn, repeatBtn,
                        nextBtn, prevBtn}) {
    b->setTintColor(Styles_n::fillColor());
  }
  if (thumbsUpBtn->isSelected()) thumbsUpBtn->setTintColor(Styles_n::highlightColor());
}

void VPlayerControls::updateUIMode() {
  background->setBackgroundColor(Styles_n::bgColor());
  tintButtons();
  // The play button is drawn inverted: the fill colour is its disc and the background colour its
  // symbol.
  playBtn->setBackgroundColor(Styles_n::fillColor());
  playBtn->setTintColor(Styles_n::bgColor());
  for (const auto& label : {elapsed, total}) label->setTextColor(Styles_n::itemMetaColor());
  slider->setColorWithSliderColor(Styles_n::highlightColor(), pf::Color::grayColor(), Styles_n::itemMetaColor());
  const bool connected = logic().speakersConnected();
  speakersBtn->setTitleColor(Styles_n::fillColor(), pf::kControlStateNormal);
  speakersBtn->setTitleColor(Styles_n::highlightColor(), pf::kControlStateSelected);
  speakersBtn->setTintColor(connected ? Styles_n::highlightColor() : Styles_n::fillColor());
  updateButtonStates();
  updateCacheButton();
}

// Works in layers, the later ones overriding the earlier: first the defaults of the middle row,
// then the bottom row for the player mode, then the content mode. Player mode 1 has no branch of
// its own, so the bottom row stays as it was unless the content mode changes it. A mode above 2
// changes nothing.
void VPlayerControls::setPlayerModeAndContentMode(int playerMode, int contentMode) {
  if (playerMode > 2) return;
  PlayerLogic& pl = logic();
  const Value& item = pl.getNowPlaying();
  likeBtn->setHidden(false);
  downloadBtn->setHidden(true);
  vekTuneBtn->setHidden(false);
  jumpAheadBtn->setHidden(true);
  jumpBackBtn->setHidden(true);
  likeBtn->setSelected(Util::isNonEmptyDictionary(item) && MediaUtil_n::inLibrary(item));
  vekTuneBtn->isVekTuneAvailable(pl.isVekTuneAvailable());
  updateCacheButton();
  if (playerMode == 0) {
    shuffleBtn->setHidden(false);
    repeatBtn->setHidden(false);
    for (const auto& b : {autoplayBtn, speedBtn, thumbsDownBtn, thumbsUpBtn}) b->setHidden(true);
  } else if (playerMode == 2) {
    // Thumbs and autoplay exclude each other, since the autoplay button covers the place of both
    // thumbs.
    const bool autoplay = pl.isAutoplay();
    autoplayBtn->setHidden(!autoplay);
    thumbsDownBtn->setHidden(autoplay);
    thumbsUpBtn->setHidden(autoplay);
    for (const auto& b : {speedBtn, shuffleBtn, repeatBtn}) b->setHidden(true);
  }
  // Must stay behind the player mode branches: content mode 1 replaces both side places and the
  // bottom row with jump and speed buttons, whichever player mode has just shown others there.
  if (contentMode == 1) {
    for (const auto& b : {jumpAheadBtn, jumpBackBtn, speedBtn}) b->setHidden(false);
    vekTuneBtn->setHidden(true);
    for (const auto& b : {downloadBtn, likeBtn, autoplayBtn, thumbsDownBtn, thumbsUpBtn, shuffleBtn, repeatBtn}) {
      b->setHidden(true);
    }
  } else if (contentMode == 2 && playerMode != 2 && MediaUtil_n::mediaType(item) == kVideoMediaType) {
    downloadBtn->setHidden(true);
  }
}

// Reads the whole state at the time of the call and lets the queued blocks apply those copies. A
// later change in PlayerLogic therefore needs another call. The blocks hold the view weakly, so
// one that runs after the view is gone does nothing.
void VPlayerControls::updateButtonStates() {
  PlayerLogic& pl = logic();
  const bool playing = pl.isPlaying() || pl.isBuffering();
  const bool nextEnabled = pl.hasNextTrack() && pl.hasAvaliableTracks();
  const bool single = pl.isRepeatSingle();
  const bool repeating = pl.isRepeat() || single;
  const bool repeatEnabled = pl.getPlayerMode() != 1;
  const bool shuffle = pl.isShuffle();
  const std::string id = MediaUtil_n::idFor(pl.getNowPlaying());
  // An item without an id counts as not liked, and the library is not asked.
  const bool liked = !id.empty() && MyLibraryManager::sharedManager().checkIfEntityExists(id);
  const std::string speedIcon = getSpeedIcon();
  const bool speedTinted = pl.getPodcastSpeed() != 1;
  auto weak = weakSelf();
  onMain([weak, playing] {
    if (auto self = weak.lock()) {
      self->playBtn->setImage(shell_images::templateImage(playing ? kPauseImage : kPlayImage));
      self->playBtn->setBackgroundColor(Styles_n::fillColor());
      self->playBtn->setImageEdgeInsets({});
    }
  });
  onMain([weak, nextEnabled] {
    if (auto self = weak.lock()) {
      // Stays enabled even without a previous track, because prevTapped then restarts the current
      // one.
      self->prevBtn->setEnabled(true);
      self->nextBtn->setEnabled(nextEnabled);
    }
  });
  onMain([weak, single, repeating, repeatEnabled] {
    if (auto self = weak.lock()) {
      self->repeatBtn->setImage(
          shell_images::templateImage(std::string(kRepeatFormat) + (single ? kRepeatOneSuffix : "")));
      // Both repeat states are highlighted; only the picture with the " One" suffix tells them
      // apart.
      self->repeatBtn->setTintColor(repeating ? Styles_n::highlightColor() : Styles_n::fillColor());
      self->repeatBtn->setEnabled(repeatEnabled);
    }
  });
  onMain([weak, shuffle] {
    if (auto self = weak.lock()) self->shuffleBtn->setTintColor(shuffle ? Styles_n::highlightColor() : Styles_n::fillColor());
  });
  onMain([weak, liked] {
    if (auto self = weak.lock()) self->likeBtn->setSelected(liked);
  });
  onMain([weak, speedIcon, speedTinted] {
    if (auto self = weak.lock()) {
      self->speedBtn->setImage(shell_images::templateImage(speedIcon));
      self->speedBtn->setTintColor(speedTinted ? Styles_n::highlightColor() : Styles_n::fillColor());
    }
  });
  onMain([] {
    // The cast gives null when there is no mini player or it is of another class, and its icon is
    // then left alone.
    if (auto* bar = dynamic_cast<MiniPlayerBar*>(MelvoSDKDelegate::doorway().getMiniPlayer().get())) {
      bar->setPlayPauseIcon();
    }
  });
}

std::string VPlayerControls::getSpeedIcon() const {
  const unsigned index = logic().getPodcastSpeed();
  // An index outside the table falls back to the normal speed icon. The index is unsigned, so one
  // comparison covers the whole check.
  return index < 4 ? kSpeedIcons[index] : kSpeedIcons[1];
}

// The parameter buffering_ is the new state, while buffering without the underscore is the
// indicator view. The indicator starts or stops at once; the play button's scaling is queued. A
// transform leaves the button's centre alone, so layoutSubviews still places its neighbours
// correctly during the animation.
void VPlayerControls::updateBuffering(bool buffering_) {
  auto weak = weakSelf();
  if (buffering_) {
    buffering->animate();
    onMain([weak] {
      auto self = weak.lock();
      if (!self) return;
      View::animate(kBufferingScaleDuration, [self] {
        self->playBtn->setTransform(pf::AffineTransform::scale(kBufferingScale, kBufferingScale));
      });
    });
    return;
  }
  buffering->stop();
  onMain([weak] {
    auto self = weak.lock();
    if (!self) return;
    View::animate(kBufferingScaleDuration, [self] { self->playBtn->setTransform(pf::AffineTransform::identity()); });
  });
}

void VPlayerControls::resetProgressBar() {
  // The maximum stays 0 until the next progress tick, a case seekDragged has to guard against
  // before it divides.
  slider->setmaxvalueWithMaxvalue(0);
  slider->setPlayerProgressWithCurrentProgress(0);
  slider->setBufferProgressWithBufferValue(0, 0);
  // Until the stream reports its own, the total is the item's duration as its record gives it.
  updateTimecode(0, static_cast<double>(MediaUtil_n::getTrackTime(logic().getNowPlaying())));
}

// Clears only the look of the button; PlayerLogic is not told.
void VPlayerControls::resetThumbsUp() {
  thumbsUpBtn->setSelected(false);
  thumbsUpBtn->setTintColor(Styles_n::fillColor());
}

void VPlayerControls::updateProgressBar() {
  MelvoStreamer& streamer = logic().streamer();
  const double duration = streamer.getDuration();
  const double buffered = streamer.bufferedDuration();
  // Set before the early return, so the scrubber's range follows the stream's duration even during
  // a drag. seekDragged compares its maximum with that duration.
  slider->setmaxvalueWithMaxvalue(static_cast<float>(duration));
  // While a seek is pending or the thumb is held, the stream's position isn't the one the user
  // chose; writing it would pull the thumb and the elapsed time back.
  if (streamer.seekWasRequested() || draggingSlider_) return;
  // While the streamer is stopping, the last progress it kept is shown in place of the current
  // reading.
  const double position = streamer.isStopping() ? streamer.getLastStreamerProgress() : streamer.getStreamingProgress();
  updateTimecode(position, duration);
  onMain([weak = weakSelf(), position, buffered, duration] {
    if (auto self = weak.lock()) self->updateProgressSlider(position, buffered, duration);
  });
}

void VPlayerControls::updateProgressSlider(double progress, double buffer, double duration) {
  slider->setPlayerProgressWithCurrentProgress(progress);
  slider->setBufferProgressWithBufferValue(buffer, duration);
  // The delegate gets the same position, so a second progress display can move with this one. It
  // is held weakly, and nothing is sent once it has gone.
  if (auto host = delegate.lock()) host->updateProgressSlider(progress);
}

void VPlayerControls::updateTimecode(double position, double duration) {
  elapsed->setText(timeText(position));
  total->setText(timeText(duration));
}

void VPlayerControls::hide() {
  if (isHidden_) return;
  // The flag flips before the fade begins, so a second call during the fade starts no other. It
  // stands apart from the view's own hidden state: only alpha and touch handling change here.
  isHidden_ = true;
  auto weak = weakSelf();
  View::animate(
      kFadeDuration, 0, pf::kAnimationCurveLinear,
      [weak] {
        if (auto self = weak.lock()) self->setAlpha(0);
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->setUserInteractionEnabled(false);
      });
}

void VPlayerControls::show() {
  if (!isHidden_) return;
  isHidden_ = false;
  setUserInteractionEnabled(true);
  auto weak = weakSelf();
  View::animate(kFadeDuration, 0, pf::kAnimationCurveLinear, [weak] {
    if (auto self = weak.lock()) self->setAlpha(1);
  });
}

void VPlayerControls::animateVekTuneButton() {
  const Value& item = logic().getNowPlaying();
  // The flag is set only when the animation really starts. A call without an item, or while tuning
  // is unavailable, leaves the animation for a later call.
  if (vekTuneButtonAnimated_ || !Util::isNonEmptyDictionary(item) || !logic().isVekTuneAvailable()) return;
  vekTuneButtonAnimated_ = true;
  vekTuneBtn->animateVekTuneButton();
}

void VPlayerControls::updateSpeakerStatus() {
  onMain([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    std::string name = logic().getSpeakerName();
    if (name.empty()) name = kSpeakersDefaultName;
    auto f = self->speakersBtn->frame();
    // The height stands in for the width of the square icon: a name 60 wide on a button 42 high
    // asks for 102, and a long name is cut off at the maximum.
    const double width = std::min<double>(
        f.height() + std::ceil(Util::stringWidth(name, self->speakersBtn->titleLabel()->font())), kSpeakersMaxWidth);
    self->speakersBtn->setFrame({f.origin.x, f.origin.y, static_cast<pf::CGFloat>(width), f.height()});
    self->speakersBtn->setTitle(name);
    const bool connected = logic().speakersConnected();
    self->speakersBtn->setSelected(connected);
    self->speakersBtn->setTintColor(connected ? Styles_n::highlightColor() : Styles_n::fillColor());
  });
}

// ---------------------------------------------------------------- actions

void VPlayerControls::playTapped() { logic().togglePlayPause(); }

void VPlayerControls::nextTapped() {
  // Single repeat is switched off before the skip, so that the player doesn't stay with the one
  // song the user is leaving.
  logic().setRepeatSingle(false);
  logic().playNextAnimated();
  media_events::logSwipeEvent("next", "next");
}

// Goes to the previous track only near the start of the current one, at or below
// kRestartThreshold, and only if there is a usable previous item. Otherwise it seeks to 0 and
// leaves the repeat state alone. The swipe event is logged in both cases.
void VPlayerControls::prevTapped() {
  media_events::logSwipeEvent("prev", "prev");
  PlayerLogic& pl = logic();
  const QueueItem previous = pl.getPreviousTrack();
  if (pl.streamer().getStreamingProgress() <= kRestartThreshold && previous && Util::isNonEmptyDictionary(*previous)) {
    pl.setRepeatSingle(false);
    pl.playPreviousAnimated();
    return;
  }
  pl.streamer().setPlayerSeeked(true);
  pl.streamer().seekToTime(0);
}

void VPlayerControls::likeTapped() {
  logic().likeTapped();
  // The button flips at once without waiting for the library, but only for a logged-in user. The
  // next updateButtonStates sets it again from what the library really holds.
  if (UserData::singleton().loggedIn()) likeBtn->setSelected(!likeBtn->isSelected());
}

void VPlayerControls::vekTuneTapped() { logic().vekTuneTapped(); }
void VPlayerControls::jumpBackTapped() { logic().jumpBackTapped(); }
void VPlayerControls::jumpAheadTapped() { logic().jumpAheadTapped(); }

// Cycles through off, repeat and repeat single. Single is tested first because the step into it
// leaves the repeat flag set, so isRepeat alone couldn't tell the two apart. The third tap clears
// both flags.
void VPlayerControls::repeatTapped() {
  PlayerLogic& pl = logic();
  if (pl.isRepeatSingle()) {
    pl.setRepeatSingle(false);
    pl.setRepeat(false);
  } else if (pl.isRepeat()) {
    pl.setRepeatSingle(true);
  } else {
    pl.setRepeatSingle(false);
    pl.setRepeat(true);
  }
  updateButtonStates();
}

void VPlayerControls::shuffleTapped() {
  logic().setShuffle(!logic().isShuffle());
  updateButtonStates();
}

void VPlayerControls::thumbsUpTapped() {
  thumbsUpBtn->setSelected(true);
  // Coloured here directly because updateButtonStates doesn't handle this button. The selected
  // state lets tintButtons bring the colour back after a mode change.
  thumbsUpBtn->setTintColor(Styles_n::highlightColor());
  logic().thumbsUp();
}

void VPlayerControls::thumbsDownTapped() { logic().thumbsDown(); }
void VPlayerControls::autoplayToggleTapped() { logic().stopAutoplay(); }

void VPlayerControls::speedTapped() {
  const unsigned index = logic().getPodcastSpeed();
  // Steps 1, 2, 3, 0 and back to 1. An index above 3 is written back unchanged.
  logic().setPodcastSpeed(index > 3 ? index : (index + 1) % 4);
  updateButtonStates();
}

void VPlayerControls::seekStarted() { draggingSlider_ = true; }

// Previews the time under the thumb in the labels without moving the stream; the seek waits for
// the release.
void VPlayerControls::seekDragged() {
  const float value = slider->getvalue();
  const float maximum = slider->getmaxvalue();
  const double duration = logic().streamer().getDuration();
  // The thumb's value is the time a release seeks to while the scrubber's maximum is the
  // item's duration (as the float the tick set); its fraction of another duration otherwise.
  // The fraction taken in floats and scaled back to the duration fell a hair short of whole
  // seconds (1 s of a 198 s song read 0:00).
  double at = 0;
  // A maximum of 0, as resetProgressBar leaves it, would divide by zero. Where the two durations
  // differ the value is scaled: 99 of a maximum of 198 in a stream of 200 seconds reads as 100.
  if (value != 0 && maximum != 0) {
    at = static_cast<float>(duration) == maximum ? double(value) : double(value) / double(maximum) * duration;
  }
  updateTimecode(at, duration);
}

void VPlayerControls::seekEnded() {
  // Cleared before the check for an item, so that progress ticks go on even when there is nothing
  // to seek in.
  draggingSlider_ = false;
  PlayerLogic& pl = logic();
  if (pl.isEmpty() || !Util::isNonEmptyDictionary(pl.getNowPlaying())) return;
  const float value = slider->getvalue();
  pl.streamer().setPlayerSeeked(true);
  pl.streamer().seekToTime(value);
  // Passes on the time just sought to, so the system's playback display doesn't have to wait for
  // the stream to get there.
  pl.updateControlCenterDetails(true, value);
}

// A cancelled touch seeks nowhere. The next progress tick puts the thumb and the labels back to
// the stream's position, unless a seek is pending.
void VPlayerControls::seekCanceled() { draggingSlider_ = false; }

// Leaves the slider and the labels alone; they catch up through updateProgressBar once the seek is
// no longer pending.
void VPlayerControls::seekToTime(float seconds) {
  PlayerLogic& pl = logic();
  pl.streamer().setPlayerSeeked(true);
  pl.streamer().seekToTime(seconds);
}

}  // namespace melvo
