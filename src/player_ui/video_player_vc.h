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

#include "platform/runtime/notification_center.h"
#include "platform/ui/button.h"
#include "player_ui/lyrics_views_port.h"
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

class VideoPlayerVC : public MelvoVC_n, public VPlayerControlsDelegate, public PlayParentScreen {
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
  // The video thumbnail of the previous (0), current (1) or next (2) item in front; the video
  // layer's thumbnails are not built, so nothing shows.
  void showVideoThumb(int) {}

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
