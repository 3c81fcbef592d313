/*
 * Builds the player screen once on load and keeps it in step with PlayerLogic, which holds the
 * playing track and the queue. Notifications drive this: a track change refreshes nearly the whole
 * screen, a queue change just the table and controls. Layout turns the view's size into header
 * frames, the artwork's place and two scroll thresholds, by which scrolling fades the bar, shows
 * its title and swaps its right button. Opening and closing trade visibility with the mini player
 * and hand the video layer over, with a few flags carrying state from one appearance callback to
 * the next.
 */
#include "player_ui/video_player_vc.h"

#include <algorithm>
#include <cmath>

#include "analytics/tracking_dict.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/video_data.h"
#include "dialogs/modal_action.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_vc.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/av/player_layer.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/transition.h"
#include "platform/ui/window.h"
#include "player_ui/art_pager.h"
#include "player_ui/landscape_animation.h"
#include "player_ui/mini_player.h"
#include "player_ui/player_animator.h"
#include "player_ui/player_cards.h"
#include "player_ui/player_empty_state.h"
#include "player_ui/queue_views.h"
#include "player_ui/now_playing_strip.h"
#include "playback/melvo_player.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "service/app_data_state.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "shell/framework_images.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kPlayerModeNotification = "UI.modeUpdate";
constexpr const char* kPlayerScreenName = "player_screen";
constexpr int kPlayerMetaStyle = 32;

PlayerLogic& playerLogic() { return PlayerLogic::singleton(); }

double playerBottomSafeArea() { return VPlayerControls::bottomSafeArea(); }

}  // namespace

VideoPlayerVC::VideoPlayerVC() = default;
VideoPlayerVC::~VideoPlayerVC() = default;

std::shared_ptr<VideoPlayerVC> VideoPlayerVC::selfPtr() { return std::static_pointer_cast<VideoPlayerVC>(shared()); }

// Null when there is no mini player or it is of another type, so callers test the result before
// use.
std::shared_ptr<MiniPlayer> VideoPlayerVC::appMiniPlayer() const {
  return std::dynamic_pointer_cast<MiniPlayer>(MelvoSDKDelegate::doorway().getMiniPlayer());
}

// Counts as 0 until initFauxNav has made the bar.
double VideoPlayerVC::navHeight() const { return fauxNav ? fauxNav->bounds().height() : 0; }

// ---------------------------------------------------------------- building

void VideoPlayerVC::viewDidLoad() {
  setViewType(kViewType);
  view()->setClipsToBounds(true);
  MelvoVC_n::viewDidLoad();
  modalPresentationCapturesStatusBarAppearance = true;
  dismissCancelled = false;
  isPlayer = true;
  // The bar is shown after a transition only while this is 0, as the settle steps in
  // viewWillAppear and viewWillDisappear test.
  controlsSide = 0;
  initUI();
  isOffline = display_context::isInOfflineMode();
  // Comes after initUI, so that no handler runs while the views it writes to are still missing.
  addObservers();
  initInteractiveTransitions();
}

// Can be called repeatedly: an existing animator is kept, and a new one is made only on first use
// or after a row drag has dropped it. The transitioning delegate is set again in either case.
void VideoPlayerVC::initInteractiveTransitions() {
  if (!animator) {
    animator = PlayerAnimator::create();
    animator->setPanToDismissVC(selfPtr());
  }
  transitioningDelegate = animator;
}

void VideoPlayerVC::addObservers() {
  auto& center = pf::World::current().notifications();
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  // Registers a method that takes no argument, for handlers that read the current state
  // themselves; libraryUpdate needs the notification's contents and is registered in
  // addQueueObservers.
  const auto on = [&](const char* name, void (VideoPlayerVC::*handler)()) {
    observers_.push_back(center.addObserver(name, nullptr, [weak, handler](const pf::Notification&) {
      if (auto self = weak.lock()) ((*self).*handler)();
    }));
  };
  on(PlayerLogic::kTrackChange, &VideoPlayerVC::updateNowPlaying);
  on(PlayerLogic::kNowPlayingChange, &VideoPlayerVC::nowPlayingLoaded);
  on(PlayerLogic::kQueueChange, &VideoPlayerVC::updateQueue);
  on(kPlayerModeNotification, &VideoPlayerVC::updateUIMode);
  // Going offline and coming online share one handler, which asks display_context for the state
  // instead of relying on which notification came.
  on(kAppDataOfflineNotification, &VideoPlayerVC::updateOfflineMode);
  on(kAppDataOnlineNotification, &VideoPlayerVC::updateOfflineMode);
  on(kArtUpdated, &VideoPlayerVC::artworkUpdate);
  on(kLyricsUpdateNotification, &VideoPlayerVC::lyricsSettingsUpdate);
  on(kVideoToggledNotification, &VideoPlayerVC::videoSettingToggled);
  addQueueObservers();
}

void VideoPlayerVC::artworkUpdate() {
  if (!mainTable || !artPager) return;
  // The table returns no cell while the card row is off screen, and the colour is then not
  // applied.
  if (auto cell = std::dynamic_pointer_cast<PlayerCardCell>(mainTable->cellForRow(pf::IndexPath::forRow(0, kCardSection)))) {
    cell->setColorFor(artPager->getNowPlayingImage());
  }
}

void VideoPlayerVC::initUI() {
  // The order counts: the header's layout reads the bar's height, the table takes the header as
  // its header view, and the controls read the table's margins.
  initFauxNav();
  initPlayerHeader();
  initPlayerTable();
  initControls();
  initEmptyState();
  initVideoLayer();
  stackSubviews();
  const auto b = view()->bounds();
  // Lies one view height above the table's origin and scrolls with it, so pulling the table down
  // uncovers background colour.
  viewTopFill = pf::View::create({0, -b.height(), b.width(), b.height()});
  viewTopFill->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  viewTopFill->setBackgroundColor(Styles_n::bgColor());
  viewTopFill->setUserInteractionEnabled(false);
  mainTable->addSubview(viewTopFill);
  initLyricsView();
  // Runs last, because it writes to the parts built above.
  updateNowPlaying();
}

void VideoPlayerVC::initFauxNav() {
  auto self = selfPtr();
  fauxNav = FauxNav::initInView(self, false);
  view()->addSubview(fauxNav);
  fauxNav->getTitleButton()->addTarget(self, &VideoPlayerVC::navTitleTapped, pf::kControlEventTouchUpInside);
  auto close = fauxNav->getCloseButton();
  close->addTarget(self, &VideoPlayerVC::closePlayer, pf::kControlEventTouchUpInside);
  fauxNav->setLeftBarButtonItems({close});
  optionsBtn = fauxNav->getOptionsButton(false);
  optionsBtn->addTarget(self, &VideoPlayerVC::showPlayerOptions, pf::kControlEventTouchUpInside);
  deleteButton = fauxNav->getDeleteButton();
  deleteButton->addTarget(self, &VideoPlayerVC::clearPlayer, pf::kControlEventTouchUpInside);
  deleteButton->setHidden(false);
  // Remembered so that enableDeleteButton can bring the colour back after the disabled tint.
  deleteTint = deleteButton->tintColor();
  // Takes the options button's frame, so that button has to be fetched first.
  queueBtn = pf::Button::create(optionsBtn->frame());
  queueBtn->setImage(shell_images::templateImage(kQueueImage));
  queueBtn->imageView()->setTintColor(Styles_n::fillColor());
  queueBtn->imageView()->setContentMode(pf::ContentMode::Center);
  queueBtn->addTarget(self, &VideoPlayerVC::scrollToQueue, pf::kControlEventTouchUpInside);
  // The player's options sheet ("Clear Player", "Edit Queue") opens from a long press on the
  // bar's right button, whichever of the queue and delete buttons shows.
  std::weak_ptr<VideoPlayerVC> weak = self;
  // Each button gets a recognizer of its own, as a recognizer belongs to one view at a time.
  for (const auto& button : {queueBtn, deleteButton}) {
    auto press = std::make_shared<pf::LongPressGestureRecognizer>();
    press->addTarget([weak](pf::GestureRecognizer& recognizer) {
      // A long press reports further states while the finger moves and lifts; reacting to the
      // first alone opens the sheet once.
      if (recognizer.state() != pf::GestureRecognizerState::Began) return;
      if (auto screen = weak.lock()) screen->showPlayerOptions();
    });
    pf::addGestureRecognizer(button, press);
  }
  fauxNav->setRightBarButtonItems({queueBtn});
  // Must agree with the button just installed: showOptionsButton does nothing when the wanted
  // state equals this flag.
  navOptionsShowing = false;
}

namespace {

// The header reaches half-way down the controls' scrubber row; the titles stand kStripGap above
// its foot and the lyrics strip's room above them.
double headerHeightFor(double viewHeight) {
  // With a view 800 high, controls of 200 and a progress bar of 40, the header is 800 - (200 - 20)
  // = 620, reaching 20 below the controls' top edge at 600.
  return viewHeight - (VPlayerControls::height() - VPlayerControls::progressBarHeight() / 2);
}

pf::Rect nowPlayingFrameIn(const pf::Rect& header) {
  // For a header of 620, a strip of 60 and a gap of, say, 10, the strip's top is at 620 - 10 - 60
  // = 550.
  const double n = NowPlaying::height();
  return {0, static_cast<pf::CGFloat>(header.height() - VideoPlayerVC::kStripGap - n), header.width(),
          static_cast<pf::CGFloat>(n)};
}

pf::Rect lyricsPreviewFrameIn(const pf::Rect& header) {
  // Starts 15 above the now-playing strip, so at 535 for a strip at 550. The artwork's size and
  // place are measured from this y.
  return {0, nowPlayingFrameIn(header).origin.y - 15, header.width(), static_cast<pf::CGFloat>(Layout::rowHeight())};
}

}  // namespace

void VideoPlayerVC::initPlayerHeader() {
  const auto bounds = view()->bounds();
  const double b = navHeight();
  header = pf::View::create({0, 0, bounds.width(), static_cast<pf::CGFloat>(headerHeightFor(bounds.height()))});
  // Recorded here so that a first layout pass at the same size leaves the header alone.
  headerLaidOutFor = bounds.size;
  header->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  header->setBackgroundColor(view()->backgroundColor());
  nowPlaying = NowPlaying::create(nowPlayingFrameIn(header->bounds()));
  header->addSubview(nowPlaying);
  lyricsPreviewFrame = lyricsPreviewFrameIn(header->bounds());
  const double ly = lyricsPreviewFrame.origin.y;
  // Comes to the bar's height plus 2 * kArtPadding + 10, or less than a point above it because of
  // the rounding up.
  const double y0 = ly - std::ceil(ly - b - (2 * kArtPadding + 10));
  // The height of 100 is provisional; adjustTableInsets sets the real one.
  artPager = ArtPager::create({0, static_cast<pf::CGFloat>(y0), bounds.width(), 100});
  artPager->setPlayer(selfPtr());
  header->addSubview(artPager);
  artPager->setHeaderReference(header);
  // The pager was added after the strip and would otherwise cover it where the two overlap.
  header->bringSubviewToFront(nowPlaying);
}

void VideoPlayerVC::initPlayerTable() {
  MelvoVC_n::initMainTable();
  // The insets are worked out by hand in adjustTableInsets; automatic ones would be added on top
  // of them.
  mainTable->setContentInsetAdjustmentBehavior(pf::ScrollViewContentInsetAdjustmentBehavior::Never);
  // With a clear table, the background comes from the header, the cells and the two fills above
  // and below the content.
  mainTable->setBackgroundColor(pf::Color::clearColor());
  mainTable->setSeparatorColor(pf::Color::clearColor());
  mainTable->setTintColor(Styles_n::alertColor());
  // Queue rows always show their reorder control.
  mainTable->setEditing(true);
  // The table stays in editing mode, where taps on rows are ignored unless this is set.
  mainTable->allowsSelectionDuringEditing = true;
  mainTable->setTableHeaderView(header);
  mainTable->setTableFooterView(pf::View::create({0, 0, 0, 0.001f}));
}

void VideoPlayerVC::initControls() {
  const auto b = view()->bounds();
  const double c = VPlayerControls::height();
  controls = VPlayerControls::create({0, static_cast<pf::CGFloat>(b.height() - c), b.width(), static_cast<pf::CGFloat>(c)});
  controls->delegate = std::static_pointer_cast<VPlayerControlsDelegate>(selfPtr());
  // Reads the table's margins, so the table must exist by now.
  controls->setMargin(mainTable->layoutMargins().left);
  view()->addSubview(controls);
  const double e = VPlayerEditingControls::height();
  // Sits on the same bottom edge as the playback controls and starts hidden; showEditingControls
  // swaps the two.
  editingControls = VPlayerEditingControls::create(
      {0, static_cast<pf::CGFloat>(b.height() - e), b.width(), static_cast<pf::CGFloat>(e)});
  view()->addSubview(editingControls);
  editingControls->hide();
}

void VideoPlayerVC::initEmptyState() {
  emptyState = PlayerEmptyState::create(selfPtr());
  emptyState->setHidden(true);
  view()->addSubview(emptyState);
}

void VideoPlayerVC::stackSubviews() {
  // Listed from back to front, since each one is raised above those before it. The bar comes last
  // and so stays reachable over the empty state.
  for (const pf::ViewPtr& v : std::vector<pf::ViewPtr>{mainTable, editingControls, controls, emptyState, fauxNav}) {
    if (v) view()->bringSubviewToFront(v);
  }
}

double VideoPlayerVC::getControlsPosition() const { return controls ? controls->frame().origin.y : 0; }

// ---------------------------------------------------------------- layout

void VideoPlayerVC::viewDidLayoutSubviews() {
  MelvoVC_n::viewDidLayoutSubviews();
  // Runs on each layout pass. Positions are computed from the view's size and not from earlier
  // results, so repeated passes do not add up.
  adjustTableInsets();
}

void VideoPlayerVC::layoutHeaderForSize() {
  const auto bounds = view()->bounds();
  // The header's mask alone stretches it, leaving its parts where they were.
  if (bounds.size == headerLaidOutFor) return;
  // Stored before the frames are set, so a layout pass set off by them finds the size already
  // handled.
  headerLaidOutFor = bounds.size;
  const pf::Rect wanted{0, 0, bounds.width(), static_cast<pf::CGFloat>(headerHeightFor(bounds.height()))};
  header->setFrame(wanted);
  nowPlaying->setFrame(nowPlayingFrameIn(wanted));
  lyricsPreviewFrame = lyricsPreviewFrameIn(wanted);
  if (lyricsPreview) {
    // By bounds and centre: a strip on its way out is moved by its transform.
    const double h = lyricsPreviewFrame.height();
    // Places the strip's foot on the top edge of the now-playing strip.
    lyricsPreview->setUntransformedFrame(
        {0, static_cast<pf::CGFloat>(nowPlaying->frame().origin.y - h), wanted.width(), static_cast<pf::CGFloat>(h)});
  }
  const auto pager = artPager->frame();
  // Only the width is taken over here; adjustTableInsets sets the position and height right after.
  artPager->setFrame({pager.origin.x, pager.origin.y, wanted.width(), pager.height()});
  // The table takes the header's new height: its rows start below it.
  mainTable->setTableHeaderView(header);
}

// Works out everything that depends on the view's size or on which bottom bar shows: artwork
// frame, table insets, margins and the scroll thresholds. Any change to those inputs has to be
// followed by a call to it.
void VideoPlayerVC::adjustTableInsets() {
  if (!mainTable || !artPager) return;
  layoutHeaderForSize();
  const double b = navHeight();
  const double c = VPlayerControls::height();
  const double p = VPlayerControls::progressBarHeight();
  const double ly = lyricsPreviewFrame.origin.y;
  // The room between the bar and the lyrics line, less the padding. With ly at 535, a bar of 90
  // and a kArtPadding of, say, 20, it is 535 - 90 - 50 = 395.
  const double s = std::ceil(ly - b - (2 * kArtPadding + 10));
  const auto f = artPager->frame();
  // With those numbers y is 535 - 395 - 50 + 80 = 170 plus artDrop, and the height is 395 - 150 =
  // 245.
  artPager->setFrame({f.origin.x, static_cast<pf::CGFloat>(ly - s - (2 * kArtPadding + 10) + 80 + artDrop), f.width(),
                      static_cast<pf::CGFloat>(s - 150)});
  if (playerCallout) playerCallout->setFrame(playerCalloutFrame());
  auto insets = mainTable->contentInset();
  insets.top = 0;
  const double e = VPlayerEditingControls::height();
  // Leaves room for whichever bottom bar shows, so the last row can scroll clear of it. This reads
  // isBulkEditing_, which must already be up to date.
  insets.bottom = static_cast<pf::CGFloat>((isBulkEditing_ ? e : c) - playerBottomSafeArea());
  mainTable->setContentInset(insets);
  auto indicators = mainTable->scrollIndicatorInsets;
  indicators.top = static_cast<pf::CGFloat>(b);
  // During playback the indicator stops half a progress bar below the controls' top, level with
  // the foot of the header.
  indicators.bottom = static_cast<pf::CGFloat>(isBulkEditing_ ? e : c - p / 2);
  mainTable->scrollIndicatorInsets = indicators;
  nowPlaying->setMargins(mainTable->layoutMargins().left);
  if (lyricsPreview) lyricsPreview->setMargins(mainTable->layoutMargins().left);
  if (autoplayHeader) autoplayHeader->setMargins(mainTable->layoutMargins().left);
  // The scroll offset at which the middle of the now-playing strip reaches the bar's lower edge: a
  // strip at 550, 60 high, under a bar of 90 gives 550 + 30 - 90 = 490. From there on the bar
  // shows the title.
  artPin = nowPlaying->frame().origin.y + NowPlaying::height() / 2 - b;
  // The offset at which the artwork's top meets the bar's lower edge, 170 - 90 = 80 in the numbers
  // above. The bar's fill is complete there and its right button changes.
  artFadePos = artPager->frame().origin.y - b;
}

// ---------------------------------------------------------------- updates

void VideoPlayerVC::updateNowPlaying() {
  // The controls stand for the built screen: without them there is nothing to update yet.
  if (!controls) return;
  PlayerLogic& logic = playerLogic();
  controls->setPlayerModeAndContentMode(logic.playerMode(), logic.playerContentMode());
  nowPlaying->update();
  updateLyricsPreview();
  artPager->update();
  controls->resetProgressBar();
  controls->updateButtonStates();
  if (logic.playerMode() == 2) controls->resetThumbsUp();
  if (auto bar = appMiniPlayer()) bar->setNowPlaying();
  updateNavBar();
  updateWatermark();
  if (logic.playerContentMode() == 2) {
    showVideoMode();
  } else {
    leaveVideoMode();
    // A track that has video but plays in another content mode keeps the pager's page; only one
    // without video is moved to the music page.
    if (!logic.isVideo(logic.getNowPlaying())) artPager->jumpToMusicUI();
    debounceVideoAvailableCall();
  }
  resetVideoThumbs();
  showVideoThumb(1);
  // Outside video mode the header becomes opaque again: fullscreen ends, the header tap goes, and
  // the background fades back in over whatever the video showed.
  if (logic.playerContentMode() != 2) {
    exitFullscreen();
    attachHeaderTap(false);
    std::weak_ptr<VideoPlayerVC> weak = selfPtr();
    pf::View::animate(kHeaderFade, 0, pf::kAnimationCurveLinear, [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->header->setBackgroundColor(self->view()->backgroundColor());
      self->videoTopGrad->setAlpha(0);
      self->viewTopFill->setAlpha(1);
    });
  }
  updatePlayerCallout();
  // Has to be set before the reload, because heightForRow uses it for the card row.
  hasMediaCards = logic.nowPlayingHasCards();
  mainTable->reloadData();
  // The reload drops the table's selection, so the rows chosen for removal are selected again from
  // PlayerLogic's indexes.
  if (isBulkEditing_) reselectItemsForDeletion();
  if (logic.isEmpty()) {
    showEmptyState();
  } else {
    hideEmptyState();
  }
}

void VideoPlayerVC::updateQueue() {
  // Puts the work on the main queue, whatever thread posted the change. The state is read when the
  // block runs, so it may be newer than the notification, and the screen may be gone by then.
  pf::DispatchQueue::main().async([weak = std::weak_ptr<VideoPlayerVC>(selfPtr())] {
    auto self = weak.lock();
    if (!self || !self->controls) return;
    PlayerLogic& logic = playerLogic();
    self->controls->setPlayerModeAndContentMode(logic.playerMode(), logic.playerContentMode());
    self->artPager->update();
    self->controls->updateButtonStates();
    // Lighter than updateNowPlaying: the title, lyrics, video and progress bar are left alone,
    // since the playing track has not changed.
    self->mainTable->reloadData();
    if (self->isBulkEditing_) self->reselectItemsForDeletion();
    if (logic.isEmpty()) {
      self->showEmptyState();
    } else {
      self->hideEmptyState();
    }
  });
}

void VideoPlayerVC::updateNavBar() {
  const Value& item = playerLogic().getNowPlaying();
  if (Util::isNonEmptyDictionary(item)) {
    fauxNav->setTitleAndMeta(MediaUtil_n::titleFor(item), MediaUtil_n::metaFor(item, kPlayerMetaStyle));
  } else {
    fauxNav->fadeTitle(0);
    fauxNav->setTitleAndMeta("", "");
  }
  // Setting new text must not bring the title into view while the scroll position still keeps it
  // hidden.
  if (!navTitleShowing) fauxNav->fadeTitle(0);
}

void VideoPlayerVC::updateProgressSlider(double seconds) {
  // The time is passed on only while the lyrics sheet is open.
  if (lyricsView && lyricsView->isViewOpen()) lyricsView->setTime(seconds);
}

void VideoPlayerVC::showEmptyState() {
  // Shown before the rest, because showOptionsButton and scrollViewDidScroll both look at it: the
  // scroll below then leaves the bar's fade alone.
  emptyState->setHidden(false);
  mainTable->scrollRectToVisible({0, 0, 0.001f, 0.001f}, false);
  fauxNav->fadeTitle(0);
  fauxNav->fadeFillAndBevel(0);
  enableDeleteButton(false);
  // The delete button stands on the bar, disabled, for as long as the queue is empty.
  showOptionsButton(true);
}

void VideoPlayerVC::hideEmptyState() {
  if (!emptyState) return;
  // Hidden first, since showOptionsButton would otherwise keep the delete button whatever the
  // scroll position.
  emptyState->setHidden(true);
  enableDeleteButton(true);
  // Each now-playing and queue update comes here (while a song plays, every few seconds): the
  // bar keeps the button the scroll position asks for, the delete button while the queue is
  // under the bar.
  showOptionsButton(queueUnderBar());
}

// Uses the same threshold as scrollViewDidScroll: with artFadePos at 80, an offset of 79 is false
// and 80 is true.
bool VideoPlayerVC::queueUnderBar() const {
  // Before the first layout there is no artwork position to be past.
  return mainTable && artFadePos > 0 && mainTable->contentOffset().y >= artFadePos;
}

void VideoPlayerVC::enableDeleteButton(bool enabled) {
  if (!deleteButton) return;
  deleteButton->setEnabled(enabled);
  // The disabled tint is set by hand, and enabling restores the colour saved in initFauxNav.
  deleteButton->setTintColor(enabled ? deleteTint : Styles_n::unavailableColor());
}

void VideoPlayerVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  // The base class part may run before the screen is built; the rest needs the views.
  if (!controls) return;
  header->setBackgroundColor(view()->backgroundColor());
  viewTopFill->setBackgroundColor(Styles_n::bgColor());
  // This fill, the autoplay header, the lyrics views and the callout may not exist yet, hence
  // their tests; the others come with the screen.
  if (viewBtmFill) viewBtmFill->setBackgroundColor(Styles_n::bgColor());
  videoBottomGradFill->setBackgroundColor(Styles_n::bgColor());
  videoThumbs->setBackgroundColor(Styles_n::bgColor());
  videoLayer->setBackgroundColor(pf::Color::clearColor());
  for (const auto& thumb : {currentVideoThumb, prevVideoThumb, nextVideoThumb}) thumb->setBackgroundColor(pf::Color::clearColor());
  videoBottomGrad->setTintColor(Styles_n::bgColor());
  nowPlaying->updateUIMode();
  artPager->updateUIMode();
  controls->updateUIMode();
  editingControls->updateUIMode();
  if (autoplayHeader) autoplayHeader->updateUIMode();
  emptyState->updateUIMode();
  if (lyricsView) lyricsView->updateUIMode();
  if (lyricsPreview) lyricsPreview->updateUIMode();
  updateNavBar();
  // White while the bar lies over the video, where the normal fill colour might not stand out.
  queueBtn->imageView()->setTintColor(isNavTinted ? pf::Color::whiteColor() : Styles_n::fillColor());
  optionsBtn->imageView()->setTintColor(Styles_n::fillColor());
  if (playerCallout) playerCallout->updateUIMode();
  // The status bar style depends on the bar's tint too, so the system is told to ask again.
  setNeedsStatusBarAppearanceUpdate();
}

platform::StatusBarStyle VideoPlayerVC::preferredStatusBarStyle() const {
  // Light text needs both, video playing and the bar tinted for it; once the queue is scrolled up
  // and the tint is gone, the normal style returns.
  if (playerLogic().playerContentMode() == 2 && isNavTinted) return pf::StatusBarStyle::LightContent;
  return MelvoVC_n::preferredStatusBarStyle();
}

void VideoPlayerVC::updateOfflineMode() {
  MelvoVC_n::updateOfflineMode();
  isOffline = display_context::isInOfflineMode();
  if (!controls) return;
  mainTable->reloadData();
  nowPlaying->updateUIMode();
  playerLogic().updateOfflineMode();
  controls->updateButtonStates();
  updateLyricsPreview();
  // Offline the screen falls back to the music page and takes no header tap, even for a track with
  // video.
  if (isOffline) {
    artPager->jumpToMusicUI();
    attachHeaderTap(false);
    return;
  }
  const Value& item = playerLogic().getNowPlaying();
  if (!playerLogic().isVideo(item)) return;
  artPager->jumpToVideoUI();
  attachHeaderTap(true);
  // Coming back online, clips are restarted for a song that has video but is not itself of the
  // video type.
  if (Util::isNonEmptyDictionary(item) && MediaUtil_n::mediaType(item) != MelvoStreamer::kMediaTypeVideo) {
    restartVideoClips(item);
  }
}

// ---------------------------------------------------------------- the bar and scrolling

void VideoPlayerVC::scrollViewDidScroll(pf::ScrollView& scrollView) {
  // Other scroll views may report here as well; only the table moves the bar and the video.
  if (&scrollView != mainTable.get()) return;
  // How far the content has moved up from its rest position (negative: pulled down).
  const double y = scrollView.contentOffset().y;
  // While the empty state shows, the bar keeps what showEmptyState gave it.
  if (emptyState->isHidden()) {
    if (y > 0) {
      isNavPinned = true;
      // The fill grows with the scroll: with artFadePos at 80, an offset of 20 gives 0.25 and 80
      // or more gives 1. A threshold of 0 or less counts as full, which also avoids dividing by
      // zero.
      fauxNav->fadeFillAndBevel(y >= artFadePos || artFadePos <= 0 ? 1 : y / artFadePos);
      if (isNavTinted) tintNavForVideo(false);
    } else {
      isNavPinned = false;
      fauxNav->fadeFillAndBevel(0);
      if (!isNavTinted && playerLogic().playerContentMode() == 2) tintNavForVideo(true);
    }
    showOptionsButton(y >= artFadePos);
    showNavTitle(y >= artPin);
  }
  // The video moves up with the header.
  if (videoLayer) {
    // Follows upward scrolling only; when the table is pulled down the video stays at its place.
    videoLayer->setTransform(y >= 0 ? pf::AffineTransform::translation(0, static_cast<pf::CGFloat>(-y))
                                    : pf::AffineTransform::identity());
  }
  // A row being reordered has dropped the dismissal until the drag ends.
  if (y >= 0 || !draggingTable || scrollToDismiss || dismissPanDropped) return;
  // Pulled down far enough while dragging: the player goes away.
  const double progress = std::clamp(-y / view()->bounds().height(), 0.0, 1.0);
  // The pull is measured against the view's height, so 80 points on a view of 800 make a progress
  // of 0.1.
  if (progress < kDismissProgress) return;
  // Set before dismissing, because more scroll events arrive meanwhile and would start a second
  // dismissal. viewDidDisappear clears it.
  scrollToDismiss = true;
  // The dismissal now runs to its end by itself and no longer follows the finger.
  if (animator) animator->isInteractive = false;
  dismiss(true);
  moveVideoLayerFrameToMiniPlayer();
}

// Shrinks the video towards the mini player's video frame as the screen leaves. Without a mini
// player or a video layer it does nothing.
void VideoPlayerVC::moveVideoLayerFrameToMiniPlayer() {
  auto bar = appMiniPlayer();
  const auto& main = playerLogic().streamer().mainPlayer();
  auto layer = main ? main->videoLayer : nullptr;
  if (!bar || !layer) return;
  const pf::Rect target = bar->getVideoFrame();
  pf::View::animate(kVideoFrameMove, [layer, target] { layer->setFrame(target); });
}

void VideoPlayerVC::scrollViewWillBeginDragging(pf::ScrollView& scrollView) {
  MelvoVC_n::scrollViewWillBeginDragging(scrollView);
  // Lets scrollViewDidScroll tell a pull by the finger from the table's own bounce, which must not
  // close the player.
  if (&scrollView == mainTable.get()) draggingTable = true;
  exitFullscreen();
}

void VideoPlayerVC::scrollViewDidEndDragging(pf::ScrollView& scrollView, bool willDecelerate) {
  MelvoVC_n::scrollViewDidEndDragging(scrollView, willDecelerate);
  if (&scrollView == mainTable.get()) draggingTable = false;
}

void VideoPlayerVC::showNavTitle(bool show) {
  // Called on each scroll event, so an unchanged state returns before starting another fade.
  if (show == navTitleShowing) return;
  navTitleShowing = show;
  std::weak_ptr<FauxNav> bar = fauxNav;
  pf::View::animate(kNavTitleFade, [bar, show] {
    if (auto nav = bar.lock()) nav->fadeTitle(show ? 1 : 0);
  });
}

void VideoPlayerVC::showOptionsButton(bool flag) {
  // An empty queue wins over the scroll position and keeps the delete button.
  const bool wanted = (emptyState && !emptyState->isHidden()) || flag;
  if (wanted == navOptionsShowing) return;
  navOptionsShowing = wanted;
  fauxNav->setRightBarButtonItems({wanted ? deleteButton : queueBtn});
}

void VideoPlayerVC::scrollToQueue() {
  if (mainTable->numberOfSections() < 2) return;
  const long rows = mainTable->numberOfRows(1);
  // With fewer than three rows the queue is too short to bring up under the bar, so its last row
  // is scrolled to the bottom instead; an empty queue stays put.
  if (rows >= 3) {
    // The queue (from half the progress bar above its first row) comes up to just under the
    // bar, which covers the top of the table, as far as the content lets it; where it stops
    // short, a now-playing strip the bar's edge would cut through shows whole under the bar.
    const double bar = navHeight();
    const double h = header->bounds().height() - VPlayerControls::progressBarHeight() / 2;
    // With a header of 620, a progress bar of 40 and a nav bar of 90, the goal is 600 - 90 = 510,
    // or the largest offset the content allows if that is less.
    double y = std::min<double>(h - bar, mainTable->maximumContentOffset().y);
    const auto strip = nowPlaying->frame();
    // Say the content stops at 480 and the strip spans 550 to 610: the bar's edge at 570 would cut
    // it, so the offset drops to 550 - 90 = 460.
    if (y + bar > strip.minY() && y + bar < strip.maxY()) y = strip.minY() - bar;
    // Comes after the strip's correction, which can push the offset below what the table allows.
    y = std::max<double>(y, mainTable->minimumContentOffset().y);
    mainTable->setContentOffset({mainTable->contentOffset().x, static_cast<pf::CGFloat>(y)}, true);
  } else if (rows >= 1) {
    mainTable->scrollToRow(pf::IndexPath::forRow(rows - 1, 1), pf::TableViewScrollPosition::Bottom, true);
  }
}

void VideoPlayerVC::navTitleTapped() {
  // Scrolls back up only when the title is visible; the tap is tracked either way.
  if (navTitleShowing) mainTable->scrollRectToVisible({0, 0, 1, 1}, true);
  const auto title = fauxNav->getTitleButton()->currentTitle();
  trackClick(Value{{"entity_id", "player_top_button"},
                   {"entity_name", title ? *title : std::string()},
                   {"entity_type", "button"}});
}

void VideoPlayerVC::trackClick(const Value& entity) {
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
}

void VideoPlayerVC::trackViewEvent() {
  MelvoStreamer& streamer = playerLogic().streamer();
  Value bottom{{"screen_name", kPlayerScreenName}};
  // The extra details go along only when there is a video or a looping clip; if both are present,
  // the entity type is "video".
  if (streamer.hasVideo || streamer.hasLoopingVideo) {
    bottom["extraInfo"] = Value{{"songId", MediaUtil_n::idFor(playerLogic().getNowPlaying())},
                                {"entity_type", streamer.hasVideo ? "video" : "shortie"},
                                {"view_type", "player_view"}};
  }
  Util_n::trackPageView(kViewEvent, Value{{"bot_src", bottom}});
}

// ---------------------------------------------------------------- closing and the queue's dialogs

void VideoPlayerVC::closePlayer() {
  // Tells viewWillDisappear to take the video layer off at once; otherwise viewDidDisappear does
  // it.
  closePlayerCalled = true;
  // A row drag may have dropped the animator, and the next line uses it without a test.
  initInteractiveTransitions();
  animator->isInteractive = false;
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  dismiss(true, [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto bar = self->appMiniPlayer()) bar->playerWasHidden();
    self->deleteButton->setHidden(false);
    self->moveVideoLayerFrameToMiniPlayer();
  });
}

void VideoPlayerVC::clearPlayer() { clearQueuePrompt(); }

// Shared by the bar's delete button and the options sheet, so both ask before clearing.
void VideoPlayerVC::clearQueuePrompt() {
  auto modal = ModalVC::create();
  modal->type = ModalType::Dialog;
  modal->setDialogTitle(kClearTitle, kClearMessage);
  ModalAction action;
  action.label = kClearTitle;
  action.style = ModalActionStyle::Alert;
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  // The queue is cleared only here: leaving the dialog any other way keeps it.
  action.completion = [weak] {
    // The queue is cleared even if the screen has gone in the meantime; only the button needs the
    // screen.
    playerLogic().clearQueueAndSave(false);
    if (auto self = weak.lock()) self->deleteButton->setHidden(true);
  };
  modal->addAction(action);
  ModalPresenter::present(modal, selfPtr());
}

void VideoPlayerVC::showPlayerOptions() {
  auto modal = ModalVC::create();
  modal->type = ModalType::Sheet;
  // Both actions work on queued songs, so with an empty player neither is added.
  if (!playerLogic().isEmpty()) {
    std::weak_ptr<VideoPlayerVC> weak = selfPtr();
    ModalAction clear;
    clear.label = kClearTitle;
    clear.iconName = kRemoveIcon;
    clear.hasDivider = true;
    clear.completion = [weak] {
      if (auto self = weak.lock()) self->clearQueuePrompt();
    };
    modal->addAction(clear);
    modal->addAction(kEditQueueTitle, kEditIcon, [weak] {
      auto self = weak.lock();
      if (!self) return;
      // The same entry starts and ends bulk editing. Ending it here is not a cancel, so the
      // selected rows are removed.
      if (self->isBulkEditing()) {
        self->endBulkEditingViaCancel(false);
      } else {
        self->startEditingQueue();
      }
    });
  }
  ModalPresenter::present(modal, Util_n::currentVC());
}

// ---------------------------------------------------------------- appearing and leaving

void VideoPlayerVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  auto nc = navigationController();
  // The player has its own bar: the system bar of a navigation controller wrapping it (the home
  // screen presents it so when no controller is current) would cover the top of the screen and
  // the lyrics sheet's header, which opens there.
  if (nc) {
    nc->setNavigationBarHidden(true, false);
    nc->navigationBar().setHidden(true);
  }
  // Kept for viewDidAppear, which logs a view only for a real opening and not when something
  // covering the player goes away.
  appearingFromPresentation_ = isBeingPresented() || isMovingToParent() || (nc && nc->isBeingPresented());
  auto bar = appMiniPlayer();
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  const auto settle = [weak, bar](bool cancelled) {
    auto self = weak.lock();
    if (!self) return;
    // An opening that was cancelled gives the screen back to the mini player. If viewWillDisappear
    // has set dismissCancelled, a dismissal was under way, so the player's bar is shown instead.
    if (cancelled && !self->dismissCancelled) {
      if (bar) bar->setAlpha(1);
      self->fauxNav->setAlpha(0);
    } else {
      if (bar) bar->setAlpha(0);
      self->fauxNav->setAlpha(self->controlsSide == 0 ? 1 : 0);
    }
    self->dismissCancelled = false;
  };
  // With a transition the alphas change along with it and are settled at its end, when it is known
  // whether it was cancelled; without one they are settled at once.
  if (auto coordinator = transitionCoordinator()) {
    coordinator->animateAlongsideTransition(
        [weak, bar](pf::TransitionContext&) {
          if (bar) bar->setAlpha(0);
          if (auto self = weak.lock()) self->fauxNav->setAlpha(1);
        },
        [settle](pf::TransitionContext& context) { settle(context.isCancelled()); });
  } else {
    settle(false);
  }
  PlayerLogic& logic = playerLogic();
  controls->setPlayerModeAndContentMode(logic.playerMode(), logic.playerContentMode());
  const Value& item = logic.getNowPlaying();
  MelvoStreamer& streamer = logic.streamer();
  if (logic.isVideo(item)) {
    streamer.playerViewStatus(true);
    artPager->jumpToVideoUI();
    attachHeaderTap(true);
    const auto& main = streamer.mainPlayer();
    const auto& looping = streamer.loopingPlayer();
    // A full video gets its layer put back on this screen, a loaded looping clip resumes, and if
    // neither is ready the clips are started anew.
    if (streamer.hasVideo) {
      if (main && main->videoLayer) addVideoLayer(main->videoLayer);
    } else if (streamer.hasLoopingVideo && looping && looping->assets) {
      looping->play();
    } else {
      restartVideoClips(item);
    }
  } else {
    artPager->jumpToMusicUI();
    attachHeaderTap(false);
  }
}

void VideoPlayerVC::viewDidAppear(bool animated) {
  MelvoVC_n::viewDidAppear(animated);
  MelvoSDKDelegate::doorway().playerOpen = true;
  dismissCancelled = false;
  if (controls) {
    controls->animateVekTuneButton();
    playerLogic().showBuffering(playerLogic().isBuffering());
  }
  playerLogic().updateSpeakerStatus();
  // No scroll event comes with appearing, so the bar's fill, title and button are brought in line
  // with the offset by hand.
  scrollViewDidScroll(*mainTable);
  if (appearingFromPresentation_) trackViewEvent();
  // Cleared so that one opening is logged once.
  appearingFromPresentation_ = false;
}

void VideoPlayerVC::viewWillDisappear(bool animated) {
  MelvoVC_n::viewWillDisappear(animated);
  std::weak_ptr<FauxNav> nav = fauxNav;
  pf::View::animate(kHeaderFade, [nav] {
    if (auto bar = nav.lock()) bar->fadeTitle(0);
  });
  playerLogic().streamer().playerViewStatus(false);
  // The title has just been faded directly, so the flag is reset to match; otherwise showNavTitle
  // would take it as still visible.
  navTitleShowing = false;
  auto bar = appMiniPlayer();
  if (bar) bar->setHidden(false);
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  const auto settle = [weak, bar](bool completed) {
    auto self = weak.lock();
    if (!self) return;
    // Stays set when the dismissal is cancelled, which tells the settle step of viewWillAppear
    // that the player remains on screen; viewDidDisappear clears it after a real one.
    self->dismissCancelled = true;
    if (bar) bar->setAlpha(completed ? 1 : 0);
    // If the dismissal is cancelled, the player's bar returns only while controlsSide is 0.
    self->fauxNav->setAlpha(completed ? 0 : (self->controlsSide == 0 ? 1 : 0));
  };
  if (auto coordinator = transitionCoordinator()) {
    coordinator->animateAlongsideTransition(
        [weak, bar](pf::TransitionContext&) {
          if (bar) bar->setAlpha(1);
          if (auto self = weak.lock()) self->fauxNav->setAlpha(0);
        },
        [settle](pf::TransitionContext& context) { settle(!context.isCancelled()); });
  } else {
    settle(true);
  }
  if (MediaUtil_n::hasVideo(playerLogic().getNowPlaying())) {
    // The close button hands the video back at once; a pull-down once it has ended.
    if (closePlayerCalled) removeVideoLayer();
    playerLogic().streamer().updateVideoViewTime();
  }
  postScreenViewTimeEvents();
}

void VideoPlayerVC::viewDidDisappear(bool animated) {
  MelvoVC_n::viewDidDisappear(animated);
  MelvoSDKDelegate::doorway().playerOpen = false;
  auto bar = appMiniPlayer();
  if (bar) {
    bar->playerWasHidden();
    bar->setAlpha(1);
  }
  dismissCancelled = false;
  fauxNav->setAlpha(0);
  fauxNav->fadeTitle(0);
  // Leaves the table at the top, so the next opening starts at the artwork.
  scrollToArtwork();
  if (playerLogic().playerContentMode() == 2) {
    // The next presentation opens over the video.
    queueBtn->imageView()->setTintColor(pf::Color::whiteColor());
    optionsBtn->imageView()->setTintColor(Styles_n::fillColor());
  }
  // The counterpart of the removal in viewWillDisappear: a pull-down keeps the video visible until
  // the screen is gone.
  if (!closePlayerCalled && MediaUtil_n::hasVideo(playerLogic().getNowPlaying())) removeVideoLayer();
  if (!display_context::isInOfflineMode()) {
    if (const auto& looping = playerLogic().streamer().loopingPlayer()) looping->pause();
  }
  // Reset only after the test above has read it. The three flags belong to one closing, and the
  // next opening must start without them.
  closePlayerCalled = false;
  scrollToDismiss = false;
  draggingTable = false;
  if (!display_context::isInOfflineMode()) {
    trackClick(Value{{"entity_name", "Minimize Player"},
                     {"entity_id", "minimize_player"},
                     {"entity_type", "button"},
                     {"entity_pos", ""}});
  }
}

// A rect of almost no size at the origin brings the top of the content into view, without
// animation.
void VideoPlayerVC::scrollToArtwork() { mainTable->scrollRectToVisible({0, 0, 0.001f, 0.001f}, false); }

}  // namespace melvo
