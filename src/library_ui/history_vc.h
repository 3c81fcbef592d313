#pragma once
// `HistoryVC`, the listening-history screen, with two tabs: "Recent", the stored play queues
// of the queue history (one row per earlier queue, album, playlist, station...), and "All
// Tracks", every track the service recorded for the user ("content.getListeningHistory", page
// by page from page 0), grouped into one section per calendar day. A song row of All Tracks
// plays the tracks loaded so far from its first occurrence (the play road of screen code 407
// reads `getVisibleSongs`).
//
// Paging keeps the list's own state whatever tab shows: a reply that arrives while Recent is
// selected is kept for All Tracks without touching the Recent rows; every reply or failure
// clears the fetching flag, so a failed or empty first page is asked for again by the next tab
// switch or scroll; once the last page has come nothing more is asked.
//
// The navigation bar lies over the top of the screen's view, so the tab strip is laid out from
// the bar's bottom (the status bar's when the bar is hidden) on every layout pass, the table from
// there down (its inset the strip's height only) and the empty state below the strip. Main
// thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "detail/list_table_vc.h"
#include "platform/runtime/notification_center.h"

namespace melvo {

class HistoryVC : public ListTableVC {
 public:
  static constexpr const char* kMethod = "content.getListeningHistory";
  static constexpr const char* kTitle = "History";
  static constexpr const char* kClearTitle = "Clear";
  static constexpr const char* kRecentTab = "Recent";
  static constexpr const char* kAllTracksTab = "All Tracks";
  static constexpr const char* kQueueOrder = "queue";
  static constexpr const char* kSongsOrder = "songs";
  static constexpr const char* kEmptyTitle = "Let's Make History \xF0\x9F\xA4\x98";
  static constexpr const char* kEmptyMessage = "Go listen to something new, and we'll automagically store it for later!";
  static constexpr const char* kSongsViewEvent = "iphone:my_history:songs:ui::view;";
  static constexpr const char* kQueuesViewEvent = "iphone:my_history:queues:ui::view;";
  static constexpr const char* kSongsClickEvent = "iphone:my_history:songs::click;";
  static constexpr const char* kQueuesClickEvent = "iphone:my_history:queues::click;";

  static std::shared_ptr<HistoryVC> create() { return std::make_shared<HistoryVC>(); }
  const char* className() const override { return "HistoryVC"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  // The tab strip, the table and the empty state from the top the bars leave down.
  void placeContent();
  void initNavBar();
  void refreshRecentlyPlayed();
  void initSortTabs() override;
  void initQueuesData();
  // Nothing on Recent or while a page is in flight, and nothing once the last page has come.
  void fetchDataForPage(std::uint64_t pageNumber) override;
  void parseResults(const Value& reply) override;
  void parseTimestampSections();
  void sortBy(const std::string& order) override;
  // "Let's Make History" over the screen, in place of the module screen's empty state.
  void showEmptyState();
  void updateUIMode() override;
  void myLibraryUpdate(const platform::Notification& notification);
  void downloadUpdate(const platform::Notification& notification) override;
  void nowPlayingUpdate(const platform::Notification& notification) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  void clearTapped();

  // The index of the first loaded entry of the song (0 when none).
  std::uint64_t getStartPosition(const std::string& songId) const;
  // The song records of the loaded entries, in order.
  Value getVisibleSongs() const override;
  // The All Tracks list is not a single-source list page.
  bool isListTable() const override { return false; }

  bool allTracksSelected() const { return sortOrder == kSongsOrder; }

  Value historyQueues = Value::array();
  Value historyTracks = Value::array();
  Value historyTracksGroupedData = Value::array();
  std::shared_ptr<platform::Button> clearBtn;

 protected:
  std::uint64_t firstPage() const override { return 0; }

 private:
  void pageFailedFor(std::uint64_t requested);
  // Shows the loaded day sections (or the empty state) on All Tracks.
  void showTracks();
  void playRecentRow(platform::TableView& table, const platform::IndexPath& indexPath);

  platform::NotificationCenter::Token historyToken_;
};

using HistoryVCPtr = std::shared_ptr<HistoryVC>;

}  // namespace melvo
