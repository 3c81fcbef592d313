#pragma once
// `LyricsView`, the lyrics sheet of the player screen. It lies below the player while closed
// and slides up over it (down to the transport controls) when the snippet strip is tapped. It
// asks "lyrics.getLyrics" (signed) for the song on screen, fetches the subtitles text or the
// lyrics file and, with annotations switched on, the annotation file, lists the lines, follows
// the playback time (highlight and scroll, unless the user scrolled away: then the back-to-line
// button), seeks on a tapped line, keeps the screen awake while time-coded lyrics follow a
// playing song, and closes on a header tap, a header drag or a pull down past the top.
//
// Sound behaviour kept: every reply, file and annotation carries the generation of the load it
// belongs to and is dropped once the song changed or the data were reset; the annotation
// merge runs on the main loop (never beside the time scan); the last line is highlighted from
// its stamp on; a failure never leaves a half-filled table (the empty state shows instead).
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/lyrics_parser.h"
#include "lyrics/lyrics_rows.h"
#include "platform/runtime/notification_center.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "player_ui/lyrics_views_port.h"

namespace melvo {

class MelvoVC_n;

class LyricsView : public PlayerLyricsPanel,
                   public platform::TableViewDataSource,
                   public platform::TableViewDelegate,
                   public platform::GestureRecognizerDelegate,
                   public LyricsParserDelegate {
 public:
  static constexpr const char* kLyricsMethod = "lyrics.getLyrics";
  static constexpr const char* kEmptyTitle = "Oops! \xF0\x9F\x98\xAC";
  static constexpr const char* kEmptyMessage = "Sorry, we couldn't find these lyrics.";
  static constexpr const char* kEmptyButton = "Tap to close";
  static constexpr const char* kScrollImage = "Icon Modal Disclosure";
  static constexpr double kMoveDuration = 0.25;
  static constexpr double kMinimumRowHeight = 21;

  LyricsView(const platform::Rect& frame, std::weak_ptr<MelvoVC_n> parent);
  ~LyricsView() override;
  static std::shared_ptr<LyricsView> create(const platform::Rect& frame, const std::shared_ptr<MelvoVC_n>& parent);
  const char* className() const override { return "LyricsView"; }

  // PlayerLyricsPanel.
  void initPanBounds() override;
  void updateLayout() override {
    initPanBounds();
    keepClearOfStatusBar();
  }
  void keepClearOfStatusBar() override;
  void setData(const Value& song) override;
  void setTime(double seconds) override { setTimeWithSeek(seconds, false); }
  void openLyricsView() override { completeTransitionWithStateChange(true); }
  void closeLyricsView() override { completeTransitionWithStateChange(true); }
  bool isViewOpen() const override { return viewOpen; }
  void updateUIMode() override;

  void update();
  void fetchLyrics(const Value& song);
  void setTimeWithSeek(double seconds, bool seek);
  void handleHeaderTap();
  void forceRefresh();
  void nowPlayingUpdate();
  void completeTransitionWithStateChange(bool change);
  void errorButtonTapped();
  void scrollActionTapped();
  bool isHighlightedRowVisible();

  // LyricsParserDelegate.
  void LyricsParserSuccess(LyricsParser& parser) override;
  void LyricsParserFailed(LyricsParser& parser, const LyricsParserError& error) override;

  // Table.
  long numberOfSections(platform::TableView&) override { return static_cast<long>(lyricsData.size()); }
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long) override { return 0.001f; }
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long) override { return 0.001f; }
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView&) override { draggingTable = true; }
  void scrollViewDidEndDragging(platform::ScrollView&, bool) override { draggingTable = false; }
  bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;

  // State (tests read it).
  std::shared_ptr<LyricsParser> parser;
  platform::ViewPtr wrapperView, tableWrap;
  std::shared_ptr<platform::TableView> lyricsTable;
  std::shared_ptr<LyricsHeaderView> headerView;
  std::shared_ptr<platform::ActivityIndicator> spinner;
  platform::ViewPtr errorState;
  std::shared_ptr<platform::Label> label;
  std::shared_ptr<platform::Button> button;
  Value lyricsDict = Value::object();
  std::vector<std::vector<LyricsItemPtr>> lyricsData;
  std::vector<std::vector<double>> rowHeights;
  std::weak_ptr<MelvoVC_n> parent;
  long index = 0;
  long tableIndex = -1;
  double currentTime = 0;
  bool draggingTable = false;
  double originalY = 0;
  double finalY = 0;
  std::shared_ptr<platform::PanGestureRecognizer> panGesture;
  std::shared_ptr<platform::TapGestureRecognizer> tapGesture;
  bool viewOpen = false;
  bool shouldFinish = false;
  bool draggingToDismiss = false;
  std::shared_ptr<platform::Button> autoScrollButton;
  std::shared_ptr<platform::ImageView> autoScrollArrow;
  bool isAnnotationAvailable = false;
  platform::Color annotationColor;
  Value mediaData = Value::object();
  Value displayMediaData = Value::object();

 private:
  void build();
  void openView();
  void closeView();
  void handlePanGesture(platform::GestureRecognizer& recognizer);
  void resetLyricsData();
  void parseResults(const Value& reply, std::uint64_t generation);
  void fetchLyricsFile(const std::string& songId);
  void fetchAnnotations(const std::string& url, const std::string& songId, std::uint64_t generation);
  void mergeAnnotations(const Value& file);
  void initData();
  double getCellHeight(const LyricsItem& line) const;
  void showEmptyState();
  void hideEmptyState();
  void checkAndDisableLock();
  void scrollTableView();
  void updateAutoScrollButtonLayout();
  void showBackButton();
  void highlightVisibleRows();
  void trackClick(const char* id, const char* type, const char* name);
  std::string displaySongId() const;
  bool isCurrent(std::uint64_t generation) const { return generation == generation_; }
  std::shared_ptr<LyricsView> self();

  // Bumped by every reset and every new request: replies of an older one are dropped.
  std::uint64_t generation_ = 0;
  std::vector<platform::NotificationCenter::Token> observers_;
};

}  // namespace melvo
