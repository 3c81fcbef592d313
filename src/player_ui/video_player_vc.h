#pragma once
// `VideoPlayerVC`, the one full-screen player of the process: the artwork header with the
// now-playing strip, the transport controls, the queue table below the header (the card row,
// the upcoming queue, the autoplay switch and its preview rows; tap, reorder, swipe and bulk
// removal), the bar with close and the queue/delete button, the empty state and pull-down
// dismissal. It never changes the queue itself: every action calls the play queue, and it
// redraws on the queue's notifications. Built once (the root screens' player slot) and
// presented by the mini player. Main thread only.
//
// video_player_vc.cpp: building, layout, updates, the bar, closing and appearing;
// video_player_queue.cpp: the queue table, its editing and its row refreshes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/motion.h"
#include "platform/runtime/notification_center.h"
#include "platform/ui/button.h"
#include "player_ui/lyrics_views_port.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "player_ui/player_callout.h"
#include "player_ui/player_controls.h"
#include "playback/play_parent_screen.h"
#include "shell/base_view_controller.h"

namespace melvo {

class NowPlaying;
class MiniPlayer;
class AutoplayHeader;
class VPlayerEditingControls;
class ArtPager;
class PlayerEmptyState;
class PlayerAnimator;
class LandscapeAnimation;
namespace platform {
class Layer;
class PlayerLayer;
class TapGestureRecognizer;
class Timer;
}  // namespace platform

// A touch on the video: recognised as soon as a finger goes down; a moving or lifting touch
// fails it.
class TouchDownRecognizer : public platform::GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "TouchDownRecognizer"; }
  void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
  void touchesMoved(const platform::TouchSet& touches, const platform::Event& event) override;
  void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
};

class VideoPlayerVC : public MelvoVC_n,
                      public VPlayerControlsDelegate,
                      public PlayParentScreen,
                      public PlayerCalloutDelegate {
 public:
  // The queue table's sections.
  static constexpr long kCardSection = 0;
  static constexpr long kQueueSection = 1;
  static constexpr long kAutoplaySection = 2;
  static constexpr double kCardRowHeight = 198;
  static constexpr const char* kAutoplayHeaderReuseId = "AutoplayHeader";
  static constexpr const char* kDeleteRowTitle = "Delete";
  static constexpr const char* kArtUpdated = "Player.artUpdated";
  static constexpr const char* kLibraryUpdated = "com.melvo.mylibrary.Updated";
  static constexpr int kViewType = 301;
  static constexpr double kNavTitleFade = 0.21;
  static constexpr double kHeaderFade = 0.26;
  // The share of the view's height a pull must reach to dismiss the player.
  static constexpr double kDismissProgress = 0.17;
  static constexpr double kStripGap = 30;
  static constexpr double kArtPadding = 5;
  static constexpr const char* kQueueImage = "Icon Queue";
  static constexpr const char* kClearTitle = "Clear Player";
  static constexpr const char* kClearMessage = "This cannot be undone. It will remove all of the songs from your player";
  static constexpr const char* kEditQueueTitle = "Edit Queue";
  static constexpr const char* kRemoveIcon = "Icon Remove";
  static constexpr const char* kEditIcon = "Icon Edit";
  static constexpr const char* kViewEvent = "iphone:view;";
  static constexpr const char* kClickEvent = "iphone:click;";

  VideoPlayerVC();
  ~VideoPlayerVC() override;
  static std::shared_ptr<VideoPlayerVC> create() { return std::make_shared<VideoPlayerVC>(); }
  const char* className() const override { return "VideoPlayerVC"; }
  ScreenKind screenKind() const override { return ScreenKind::VideoPlayer; }
  int viewType() const override { return MelvoVC_n::viewType(); }
  // The field (tests and the caller-tune button write it); the play roads read none.
  using MelvoVC_n::topSrcData;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void updateUIMode() override;
  // Light over a playing video whose header is tinted white, else the base screen's answer.
  platform::StatusBarStyle preferredStatusBarStyle() const override;
  void updateOfflineMode() override;
  void downloadUpdate(const platform::Notification& notification) override;

  // Operations other parts call.
  const std::shared_ptr<VPlayerControls>& getControls() const { return controls; }
  double getControlsPosition() const;
  bool isBulkEditing() const { return isBulkEditing_; }
  void endBulkEditingViaCancel(bool viaCancel);
  void showEmptyState();
  void hideEmptyState();
  void updateNowPlaying();
  void updateQueue();
  void updateHeader(const Value&) {}
  void updateProgressSlider(double seconds) override;
  // The lyrics sheet and snippet strip (video_player_lyrics.cpp), made through LyricsViewsPort.
  void initLyricsView();
  void showLyricsView();
  void hideLyricsView();
  void lyricsSettingsUpdate();
  void updateLyricsPreview();

  // ---- the video layer and full screen (video_player_video.cpp)
  static constexpr double kVideoFade = 0.26;
  // The controls hide this long into the full-screen fade (0.69 of it).
  static constexpr double kControlsHideDelay = 0.1794;
  static constexpr double kVideoFrameMove = 0.4;
  static constexpr double kHeaderVideoAlpha = 0.05;
  static constexpr double kVideoCheckDelay = 1.0;
  static constexpr const char* kVideoDetailsMethod = "video.getDetails";
  static constexpr const char* kScrollFadeImage = "Scroll Fade";
  static constexpr const char* kArtistPlaceholder = "Artist Name";
  static constexpr const char* kFullScreenName = "full_screen";
  void initVideoLayer();
  void addVideoLayer(const std::shared_ptr<platform::Layer>& layer);
  void removeVideoLayer();
  const platform::ViewPtr& videoView() const { return videoLayer; }
  void resetVideoThumbs();
  // The thumbnail of the previous (0), current (1) or next (2) item in front; others nothing.
  void showVideoThumb(int index);
  void updateVideoArtist();
  void setVideoArtistViewHidden(bool hidden);
  void updateWatermark();
  void enterFullscreen();
  void exitFullscreen();
  void handleHeaderTap();
  void handleVideoTap();
  void debounceVideoAvailableCall();
  void checkAndShowIfVideoAvailable();
  void videoSettingToggled();
  void changeControlsVisibility() {}
  void showLandscapeControls() {}
  void hideLanscapeControls() {}

  // ---- tilt, the landscape hint and the header click (video_player_landscape.cpp)
  static constexpr const char* kViewedInLandscapeKey = "videoViewedInLandscape";
  static constexpr double kMotionInterval = 0.02;
  void addGyroTo(const std::shared_ptr<platform::Layer>& layer, const platform::ViewPtr& view,
                 const platform::Rect& frame);
  void removeGyroTo(const std::shared_ptr<platform::Layer>& layer, const platform::ViewPtr& view);
  bool prefersStatusBarHidden() const override { return hideStatusBar; }
  // The hint view (made with the video layer).
  std::shared_ptr<LandscapeAnimation> getLandscapeAnimationView() const { return landscapeAnimation; }
  // A module header's tap recorded as a click: `header` is the module's header record
  // ("extra_data" with "logo_text", "app_link" and "partner_id").
  void clickedWithHeader(const Value& header);
  void setControlsSideAndUpdate(double angle);
  // Plays the hint over the video once, before the phone was first turned to landscape.
  void showLandscapeHintIfNeeded();

  // ---- the callout over the art
  // Shows the card for the now-playing song's video when it has one and no video shows.
  void updatePlayerCallout();
  // Where the card lies: over the art pager, wherever the last layout placed it.
  platform::Rect playerCalloutFrame() const;
  void hidePlayerCallout() override;
  // The record the card queues for a song with videos (null without one).
  static Value calloutVideoFor(const Value& song);

  // ---- the transition (the animator is made when missing)
  void initInteractiveTransitions();

  // Actions.
  void closePlayer();
  void clearPlayer();
  void clearQueuePrompt();
  void scrollToQueue();
  void navTitleTapped();
  void showPlayerOptions();

  // ---- the queue table (video_player_queue.cpp)
  long numberOfSections(platform::TableView&) override { return 3; }
  long numberOfRows(platform::TableView& table, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView& table, long section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath& indexPath) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  void didDeselectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  bool canEditRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  platform::TableViewCellEditingStyle editingStyleForRow(platform::TableView&, const platform::IndexPath&) override;
  bool shouldIndentWhileEditingRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<std::vector<platform::TableViewRowAction>> editActionsForRow(platform::TableView&,
                                                                            const platform::IndexPath&) override;
  bool canMoveRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  platform::IndexPath targetIndexPathForMove(platform::TableView& table, const platform::IndexPath& from,
                                             const platform::IndexPath& proposed) override;
  void moveRow(platform::TableView&, const platform::IndexPath& from, const platform::IndexPath& to) override;
  void willBeginReorderingRow(platform::TableView&, const platform::IndexPath&) override;
  void didEndReorderingRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  void didCancelReorderingRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  void startEditingQueue();
  void showEditingControls(bool show);
  void reselectItemsForDeletion();
  void libraryUpdate(const platform::Notification& notification);
  void autoplayChange();

  // Scrolling.
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
  void showNavTitle(bool show);
  void showOptionsButton(bool flag);
  // The queue has been scrolled under the bar (the artwork out of view): the bar's right button
  // is the delete button then.
  bool queueUnderBar() const;
  // The delete button clears nothing on an empty queue: it shows dimmed and takes no taps.
  void enableDeleteButton(bool enabled);

  // State (tests read it).
  bool navTitleShowing = false;
  bool navOptionsShowing = false;
  bool isNavPinned = false;
  bool isOffline = false;
  bool closePlayerCalled = false;
  bool dismissCancelled = false;
  bool draggingTable = false;
  bool scrollToDismiss = false;
  double artPin = 0;
  double artFadePos = 0;
  int controlsSide = 0;
  std::shared_ptr<VPlayerControls> controls;
  std::shared_ptr<NowPlaying> nowPlaying;
  std::shared_ptr<platform::Button> queueBtn, optionsBtn, deleteButton;
  platform::Color deleteTint;  // the delete button's own (alert) tint while it is enabled
  platform::ViewPtr header;
  std::shared_ptr<ArtPager> artPager;
  platform::ViewPtr viewTopFill;
  std::shared_ptr<PlayerEmptyState> emptyState;
  std::shared_ptr<VPlayerEditingControls> editingControls;
  // Made with the autoplay section's first header.
  std::shared_ptr<AutoplayHeader> autoplayHeader;
  // Hangs below the last section and covers the bottom overscroll (made with its first footer).
  platform::ViewPtr viewBtmFill;
  bool hasMediaCards = false;
  // The reorder drag has dropped the dismissal pan (back when the drag ends).
  bool dismissPanDropped = false;
  // The lower bound of the artwork area (the lyrics snippet's place; it is shown nowhere).
  platform::Rect lyricsPreviewFrame;
  std::shared_ptr<PlayerLyricsPanel> lyricsView;
  std::shared_ptr<PlayerLyricsStrip> lyricsPreview;
  // How far the art stands lower while no lyrics strip shows: half the strip's row, so the art
  // stands in the room the strip leaves rather than over an empty slot.
  double artDrop = 0;
  // The view's size the header's parts were last laid out for.
  platform::Size headerLaidOutFor;

  // The video container and its parts.
  platform::ViewPtr videoLayer, videoThumbs, videoWrap, videoOverlay, videoBottomGradFill;
  std::shared_ptr<platform::ImageView> currentVideoThumb, prevVideoThumb, nextVideoThumb;
  std::shared_ptr<platform::ImageView> videoArtist, videoArtistImage, partnerWatermark, videoBottomGrad, videoTopGrad;
  std::shared_ptr<platform::Label> videoArtistLabel;
  std::shared_ptr<TouchDownRecognizer> videoTap;
  std::shared_ptr<platform::TapGestureRecognizer> headerTap;
  std::shared_ptr<platform::Timer> debounceTimer;
  bool isFullscreen = false;
  bool isNavTinted = false;
  // Tilt.
  std::unique_ptr<platform::MotionManager> motionManager = std::make_unique<platform::MotionManager>();
  bool hideStatusBar = true;
  double stickyAngle = 15;
  double currentAngle = 0;
  std::shared_ptr<LandscapeAnimation> landscapeAnimation;
  // The hint has played on this screen.
  bool landscapeHintPlayed = false;
  // The layer tilt following turns (nothing while it is off).
  std::shared_ptr<platform::Layer> gyroLayer;
  std::shared_ptr<PlayerCallout> playerCallout;
  // The song the card is about, and the one whose card the user closed (it stays closed while
  // that song plays).
  std::string calloutSongId, calloutClosedFor;
  std::shared_ptr<PlayerAnimator> animator;

 private:
  std::shared_ptr<VideoPlayerVC> selfPtr();
  void initUI();
  void initFauxNav();
  void initPlayerHeader();
  void initPlayerTable();
  void initControls();
  void initEmptyState();
  void addQueueObservers();
  // The item of a queue row (section 1) or preview row (section 2); nullptr beyond the lists.
  std::shared_ptr<Value> rowItem(long section, long row) const;
  void tapRowItem(const platform::IndexPath& indexPath);
  void updateRemovalCount();
  // Reloads the rows outside bulk editing (nothing while bulk editing).
  void reloadQueueRows(const std::vector<platform::IndexPath>& rows);
  // "Player.artUpdated": the card row takes its colour from the art.
  void artworkUpdate();
  void stackSubviews();
  void adjustTableInsets();
  // The header's parts for the view's size: the window may be resized after the player was built.
  void layoutHeaderForSize();
  void updateNavBar();
  void addObservers();
  void trackViewEvent();
  void trackClick(const Value& entity);
  std::shared_ptr<MiniPlayer> appMiniPlayer() const;
  // Scrolls the table back to the artwork without animation.
  void scrollToArtwork();
  double navHeight() const;

  // Video branches of the now-playing update.
  void showVideoMode();
  void leaveVideoMode();
  void attachHeaderTap(bool attach);
  void tintNavForVideo(bool tint);
  void restartVideoClips(const Value& item);
  void trackVideoView(const char* screenName);
  void fadeFullscreenParts(double alpha);
  void moveVideoLayerToMiniPlayer();
  // The main player's layer of its latest load goes where the last one was shown.
  void handOverNewVideoLayer();
  void nowPlayingLoaded();
  // The streamer's video layer slides to the mini player's video frame.
  void moveVideoLayerFrameToMiniPlayer();

  bool isBulkEditing_ = false;
  // The appearance under way comes from a presentation (read in viewDidAppear, where the
  // presentation has already ended).
  bool appearingFromPresentation_ = false;
  std::vector<platform::NotificationCenter::Token> observers_;
};

}  // namespace melvo
