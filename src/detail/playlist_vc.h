#pragma once
// `PlaylistVC`, the page of a playlist, chart, mix or history list. It fetches its list page
// after page ("playlist.getDetails" or "mix.getDetails" with p and n, n by the network), one
// request in flight, until the list is complete; merges each page into the list section and
// `mediaDetails` "list"; keeps the now-playing and download state of visible rows current.
//
// Playing or queueing the whole list (header, play dispatch, a played row) acts at once on the
// songs so far and stays pending while pages arrive; every merged page is served to it; when
// the list is complete the pending work ends and the queue's history entry is written
// (playlist_pending.cpp). A page that leaves early hands its pending work to the library's
// `PlaylistUpdateManager`.
//
// Every page request carries the generation of the paging it belongs to: a reload from page 1
// (songs update, language switch) drops the replies of the paging before it. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "detail/detail_vc.h"
#include "platform/ui/search_bar.h"

namespace melvo {

class HistoryObject;

class PlaylistVC;

// The filtered table's data source and delegate: the matching songs in list order, and the
// page, held weakly, that a tapped match plays through.
class FilterDelegate : public platform::TableViewDataSource, public platform::TableViewDelegate {
 public:
  Value filteredData = Value::array();
  std::weak_ptr<PlaylistVC> parentVC;

  long numberOfSections(platform::TableView&) override { return 1; }
  long numberOfRows(platform::TableView&, long) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> estimatedHeightForRow(platform::TableView& table,
                                                         const platform::IndexPath& indexPath) override {
    return heightForRow(table, indexPath);
  }
  platform::ViewPtr viewForHeader(platform::TableView&, long) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long) override { return 10; }
  platform::ViewPtr viewForFooter(platform::TableView&, long) override { return nullptr; }
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long) override { return 0.001f; }
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
};

class PlaylistVC : public DetailVC, public platform::SearchBarDelegate {
 public:
  // Kinds of list (`playlistType`).
  static constexpr int kKindPlaylist = 0;
  static constexpr int kKindMix = 1;
  static constexpr int kKindChart = 2;
  static constexpr int kKindHistory = 3;
  static constexpr const char* kPlaylistMethod = "playlist.getDetails";
  static constexpr const char* kMixMethod = "mix.getDetails";
  static constexpr const char* kSongsUpdateNotification = "com.melvo.playlist.songsupdate";
  static constexpr const char* kNothingPlayableTitle = "Oops!";
  static constexpr const char* kNothingPlayableMessage =
      "Looks like none of the songs in this list are currently playable.";
  static constexpr const char* kFollowEvent = "iphone:playlist_detail:follow::click;";
  static constexpr const char* kUnfollowEvent = "iphone:playlist_detail:unfollow::click;";
  static constexpr const char* kHeaderPlayId = "header_play";
  static constexpr const char* kDefaultTop15Language = "hindi";
  // Operations of a hand-over request.
  static constexpr int kOperationAddToQueue = 1;
  static constexpr int kOperationAddToPlaylists = 2;
  static constexpr int kOperationFollow = 3;
  static constexpr int kOperationAddToLibrary = 4;
  static constexpr int kOperationDownload = 5;
  static constexpr int kOperationPlay = 6;

  PlaylistVC();
  ~PlaylistVC() override;
  static std::shared_ptr<PlaylistVC> create();
  const char* className() const override { return "PlaylistVC"; }
  ScreenKind screenKind() const override { return ScreenKind::Playlist; }

  // The view type of a kind of list (7, 700, 9, 701; any other kind is a playlist's).
  static int viewTypeForKind(int kind);
  // The details method of a kind of list.
  static const char* methodForKind(int kind);

  // ---- life cycle and paging
  void viewDidLoad() override;
  void didMoveToParent(platform::ViewController* parent) override;
  void initPagination();
  void fetchData();
  void parseResults(const Value& reply);
  void checkCurrentLanguage();
  void switchLanguage(const std::string& language);
  void songsUpdated();
  void resetView();
  // A stored playlist's page shows what it was given; nothing more to do here.
  void initOfflinePlaylist(const Value&) {}

  // ---- layout
  void initModules() override;
  void initData();
  void initHeaderActions();
  void showEmptyState() override;
  void hideEmptyState() override;
  void headerPlayTapped();
  void likeTapped();

  // ---- table and live updates
  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath&) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override;
  void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
  void nowPlayingUpdate(const platform::Notification& notification) override;
  void downloadUpdate(const platform::Notification& notification) override;
  void libraryUpdate(const platform::Notification& notification) override;
  void followUpdate(const platform::Notification&) override {}
  void updateOfflineMode() override;

  // ---- the whole list played or queued while loading (playlist_pending.cpp)
  bool isPlaylistPage() const override { return true; }
  void setCurrentPage() override { pagesFetched_ = page_; }
  void songPlayTappedWithTracking(const Value& tracking) override;
  void playTappedWithTracking(const Value& tracking) override;
  void addTappedWithTracking(const Value& tracking, unsigned through) override;
  std::string playlistId() const override { return listId; }
  std::optional<std::string> currentLanguage() const override;
  void handlePendingActions(const Value& songs);
  void addPendingActionsToPlaylistManager();
  void resetActionFlags();
  void playAllWithTracking(const Value& tracking);
  void addAllWithTracking(const Value& tracking);
  void addSongsToQueue(const Value& songs);
  Value prepareSongsForPlay(const Value& songs) const;
  void setPlaylistHistoryObject();
  void addToPlaylist(Value playlist, bool isNew);
  // The hand-over request of the pending work; null when nothing is pending.
  Value pendingActionsRequest() const;

  // ---- editing the user's own playlist (playlist_editing.cpp)
  static constexpr const char* kDeleteTitle = "Delete";
  static constexpr const char* kCancelTitle = "Cancel";
  static constexpr const char* kRemoveMethod = "playlist.remove";
  static constexpr const char* kRemoveFailedMessage =
      "We couldn't remove this song from your playlist. Please try again, or contact us for support.";
  static constexpr const char* kSaveFailedMessage = "Something went wrong,Please try again!";
  static constexpr double kEditAnimationDuration = 0.39;
  static constexpr double kSavingAlpha = 0.48;
  bool canEditRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<std::vector<platform::TableViewRowAction>> editActionsForRow(platform::TableView& table,
                                                                             const platform::IndexPath& indexPath) override;
  bool canMoveRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  platform::IndexPath targetIndexPathForMove(platform::TableView& table, const platform::IndexPath& from,
                                             const platform::IndexPath& proposed) override;
  void moveRow(platform::TableView&, const platform::IndexPath& from, const platform::IndexPath& to) override;
  void commitEditing(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override {}
  void viewWillDisappear(bool animated) override;
  void beginEditing();
  void cancelEditingTapped() { cancelEditing(); }
  void cancelEditing();
  void doneEditing();
  void updateTableForEditing(bool editing);
  void removeSong(const platform::IndexPath& indexPath, platform::TableView& table);
  void saveEditsViaDelete();
  void handleEditSuccess(const Value& reply);
  void handleEditError(const std::string& message);
  bool isDeletingRow() const { return isDeletingRow_; }
  const Value& editedList() const { return editedList_; }

  // ---- find in the list (playlist_filter.cpp)
  static constexpr double kFilterFadeDuration = 0.21;
  static constexpr std::size_t kFilterMinimumLength = 2;  // UTF-16 units
  bool shouldBeginEditing(platform::SearchBar& searchBar) override;
  void textDidBeginEditing(platform::SearchBar& searchBar) override;
  void textDidChange(platform::SearchBar& searchBar, const std::string& text) override;
  void searchButtonClicked(platform::SearchBar& searchBar) override;
  void cancelButtonClicked(platform::SearchBar& searchBar) override;
  void textDidEndEditing(platform::SearchBar&) override {}
  // The songs of the whole list that match `text` (all of them under 2 characters).
  Value songsMatching(const std::string& text) const;
  void filteredTap(const Value& song);
  bool isFiltering() const { return isFiltering_; }
  const std::shared_ptr<platform::TableView>& filteredTable() const { return filteredTable_; }
  const std::shared_ptr<FilterDelegate>& filterDelegate() const { return filterDelegate_; }

  // ---- what the opener sets
  int playlistType = kKindPlaylist;
  Value playlistSubTypes = Value::array();
  std::string listId;  // `playlistId`
  std::string playlistName;
  std::string language;  // `currentLanguage` of a weekly top-15 list
  Value channelData = Value::object();

  // ---- state (tests and the header read it)
  bool isFetching() const { return isFetching_; }
  bool endReached() const { return endReached_; }
  long page() const { return page_; }
  long itemsPerFetch() const { return itemsPerFetch_; }
  bool isUserPlaylist() const { return isUserPlaylist_; }
  long listSectionIndex() const { return listSectionIndex_; }
  bool stopped() const { return stopFetching_; }
  bool playPending() const { return playTapped_; }
  bool addPending() const { return addToQueueTapped_; }
  const std::string& typeStr() const { return typeStr_; }
  // The songs merged so far.
  Value songs() const;

 protected:
  std::string emptyStateWord() const override;

 private:
  // The songs of a page of the list section (its contents), or null when it has none.
  Value* listContents();
  long listCount() const;
  void reloadVisibleRows(platform::TableView& table, const std::vector<platform::IndexPath>& rows);
  std::shared_ptr<platform::TableView> tableInUse() const;
  void writeQueueEntry();

  // paging
  bool firstFetchComplete_ = false;
  bool isFetching_ = false;
  bool endReached_ = false;
  bool stopFetching_ = false;
  long page_ = 1;
  long itemsPerFetch_ = 20;
  std::uint64_t generation_ = 0;
  long listSectionIndex_ = 0;
  std::int64_t numberOfSongs_ = 0;
  long pagesFetched_ = 1;
  bool isUserPlaylist_ = false;
  bool isOffline_ = false;
  bool isTop15_ = false;
  bool showEmptyStateCalled_ = false;
  std::string typeStr_ = "playlist";
  platform::NotificationCenter::Token songsObserver_;

  // editing
  Value uneditedList_ = Value::array();
  Value editedList_ = Value::array();
  std::shared_ptr<platform::Button> editCancelBtn_;
  bool isDeletingRow_ = false;

  // find in the list
  bool isFiltering_ = false;
  std::shared_ptr<platform::TableView> filteredTable_;
  std::shared_ptr<FilterDelegate> filterDelegate_;

  // pending actions
  bool playTapped_ = false;
  bool playAllCalledOnce_ = false;
  bool addToQueueTapped_ = false;
  bool addAllCalledOnce_ = false;
  bool historyEntryDone_ = false;
  bool followTapped_ = false;
  bool downloadPlaylistTapped_ = false;
  bool downloadAllCalledOnce_ = false;
  bool addToLibrary_ = false;
  Value playListsToAddTo_ = Value::array();
  Value paginationTracking_ = Value::object();
  unsigned queueInsertion_ = 0;
  // The queue the list was played or queued into, by its history entry (a cleared or replaced
  // queue gets a new one): later pages join only that queue.
  std::weak_ptr<HistoryObject> actionQueue_;
};

using PlaylistVCPtr = std::shared_ptr<PlaylistVC>;

}  // namespace melvo
