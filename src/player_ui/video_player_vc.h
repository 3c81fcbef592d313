#pragma once
// `VideoPlayerVC`, the one full-screen player of the process: the artwork header with the
// now-playing strip, the transport controls, the queue table below the header, the bar with
// close and the queue/delete button, the empty state and pull-down dismissal. It never changes
// the queue itself: every action calls the play queue, and it redraws on the queue's
// notifications. Built once (the root screens' player slot) and presented by the mini player.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/notification_center.h"
#include "platform/ui/button.h"
#include "player_ui/player_controls.h"
#include "shell/base_view_controller.h"

namespace melvo {

class NowPlaying;
class MiniPlayer;

// The empty-queue view laid over the player's content.
class PlayerEmptyState : public platform::View {
 public:
  using View::View;
  const char* className() const override { return "PlayerEmptyState"; }
  void updateUIMode();
};

class VideoPlayerVC : public MelvoVC_n, public VPlayerControlsDelegate {
 public:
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

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void updateUIMode() override;
  void updateOfflineMode() override;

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
  void showLyricsView() {}
  void hideLyricsView() {}

  // Actions.
  void closePlayer();
  void clearPlayer();
  void clearQueuePrompt();
  void scrollToQueue();
  void navTitleTapped();
  void showPlayerOptions();
  void startEditingQueue() {}

  // Scrolling.
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
  void showNavTitle(bool show);
  void showOptionsButton(bool flag);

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
  platform::ViewPtr header;
  platform::ViewPtr artPager;
  platform::ViewPtr viewTopFill;
  std::shared_ptr<PlayerEmptyState> emptyState;
  // The lower bound of the artwork area (the lyrics snippet's place; it is shown nowhere).
  platform::Rect lyricsPreviewFrame;

 private:
  std::shared_ptr<VideoPlayerVC> selfPtr();
  void initUI();
  void initFauxNav();
  void initPlayerHeader();
  void initPlayerTable();
  void initControls();
  void initEmptyState();
  void stackSubviews();
  void adjustTableInsets();
  void updateNavBar();
  void addObservers();
  void trackViewEvent();
  void trackClick(const Value& entity);
  std::shared_ptr<MiniPlayer> appMiniPlayer() const;
  // Scrolls the table back to the artwork without animation.
  void scrollToArtwork();
  double navHeight() const;

  bool isBulkEditing_ = false;
  // The appearance under way comes from a presentation (read in viewDidAppear, where the
  // presentation has already ended).
  bool appearingFromPresentation_ = false;
  std::vector<platform::NotificationCenter::Token> observers_;
};

}  // namespace melvo
