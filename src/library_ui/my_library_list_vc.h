#pragma once
// `MyLibraryListVC`, the list screen of one library category, chosen by its `ViewType`: songs
// (400), albums (401), artists (402), playlists (403), shows (404), downloads (405) or videos
// (412). Items sit in first-letter sections with an index at the side, under a search field that
// narrows them as the user types; a "Sort" sheet, swipe-to-remove (or unfollow, or delete), a tab
// strip on the downloads list, and the library empty states. Rows play or open the item's page.
//
// Albums, artists, shows (and any other code) are paged through a `DataProvider`; songs,
// playlists, downloads and videos are held in memory. No control of the system opens the screen:
// an opener makes it with its `ViewType` and pushes it.
//
// my_library_list_vc.cpp: loading, sections, sort, notifications and pages; my_library_list_table.cpp:
// the table and taps; my_library_list_filter.cpp: the search filter, removal and follow changes.
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library_ui/data_provider.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/notification_center.h"
#include "platform/ui/search_bar.h"
#include "playback/play_parent_screen.h"
#include "shell/base_view_controller.h"

namespace melvo {

class LibraryEmptyState;
class SearchField;

class MyLibraryListVC : public MelvoVC_n,
                        public PlayParentScreen,
                        public platform::SearchBarDelegate,
                        public DataProviderDelegate {
 public:
  // Categories.
  static constexpr int kSongs = 400;
  static constexpr int kAlbums = 401;
  static constexpr int kArtists = 402;
  static constexpr int kPlaylists = 403;
  static constexpr int kShows = 404;
  static constexpr int kDownloads = 405;
  static constexpr int kVideos = 412;
  // Sort codes.
  static constexpr int kSortTitle = 0;
  static constexpr int kSortNewest = 1;
  static constexpr int kSortUpdated = 2;
  static constexpr int kSortPlayed = 4;
  // Texts, keys and names.
  static constexpr const char* kSongSortKey = "song_sort";
  static constexpr const char* kAlbumSortKey = "album_sort";
  static constexpr const char* kArtistSortKey = "artist_sort";
  static constexpr const char* kPlaylistSortKey = "playlist_sort";
  static constexpr const char* kDownloadSortKey = "download_sort";
  static constexpr const char* kVideoSortKey = "video_sort";
  static constexpr const char* kPlaylistQueueLabel = "com.melvo.myLibraryPlaylistQueue";
  static constexpr const char* kLibraryUpdated = "com.melvo.mylibrary.Updated";
  static constexpr const char* kClearPlayer = "com.melvo.player.clearPlayer";
  static constexpr const char* kFollowUpdate = "com.melvo.socialmanager.followupdate";
  static constexpr const char* kGroupListEvent = "iphone:my_music:group_list::view;";
  static constexpr const char* kViewEvent = "iphone:view;";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kSortTitleLabel = "Sort";
  static constexpr const char* kCreatePlaylistTitle = "Create Playlist";
  static constexpr const char* kOfflineRemovalToast = "Please go online to manage your downloaded songs.";
  static constexpr const char* kOneMomentToast = "One moment...";
  static constexpr const char* kPlaylistDeletedToast = "Playlist Deleted";
  static constexpr const char* kArtistDeletedToast = "Artist Deleted";
  static constexpr const char* kShowDeletedToast = "Show Deleted";
  static constexpr const char* kArtistFollowedToast = "Artist followed";
  static constexpr const char* kLibraryDeleteMethod = "library.delete";
  static constexpr const char* kPlaylistDeleteMethod = "playlist.delete";
  static constexpr std::size_t kCachedResultsLimit = 100;
  static constexpr std::size_t kSongsPage = 99;
  static constexpr double kSpinnerHeight = 62;
  static constexpr double kSpinnerLifetime = 5.0;
  static constexpr double kFadeDuration = 0.2;
  static constexpr double kNoHeight = 0.001;

  explicit MyLibraryListVC(int viewType);
  static std::shared_ptr<MyLibraryListVC> create(int viewType) { return std::make_shared<MyLibraryListVC>(viewType); }
  const char* className() const override { return "MyLibraryListVC"; }
  ScreenKind screenKind() const override { return ScreenKind::MyLibraryList; }
  int viewType() const override { return MelvoVC_n::viewType(); }
  Value topSrcData() const override { return MelvoVC_n::topSrcData; }
  void setTopSrcData(Value source) { MelvoVC_n::topSrcData = std::move(source); }

  // ---- lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void setTitleAndTracking();
  void initNavBar();
  void initMainTable() override;
  // The top of the content in the view: below the status bar and, while it shows, the navigation
  // bar, which lie over the view (it fills the navigation controller).
  platform::CGFloat contentTop() const;
  // The table, the tab strip and the empty states from contentTop() down.
  void placeContent();
  void setLoadingSpinner();
  void stopLoadingSpinner();
  void removeLoadingSpinner();

  // ---- items and sections
  void initOriginalData();
  void initData();
  void createSectionData();
  void fetchMoreSongs();
  Value sortData(const Value& items) const;
  Value getPlaylistData() const;
  void showEmptyState();
  void hideEmptyState();
  void initFilters();
  void updateFilterStyles();
  void initTabs();
  void fetchAndDisplaySongsFromDB();
  void fetchAndDisplayAlbumsFromDB();
  void fetchAndDisplayArtistsFromDB();
  void fetchAndDisplayShowsFromDB();

  // ---- updates
  void updateUIMode() override;
  void updateOfflineMode() override;
  void mylibraryUpdated(const platform::Notification& notification);
  void downloadUpdate(const platform::Notification& notification) override;
  void nowPlayingUpdate(const platform::Notification& notification) override;
  void followUpdate(const platform::Notification& notification);
  void clearPlayer();
  // The provider reads synchronously and never sends it.
  void dataProviderDidLoad(DataProvider& provider, const std::vector<std::int64_t>& indexes) override;

  // ---- table
  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView&, long) override { return nullptr; }
  std::vector<std::string> sectionIndexTitles(platform::TableView&) override;
  long sectionForSectionIndexTitle(platform::TableView&, const std::string& title, long index) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  bool canEditRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<std::vector<platform::TableViewRowAction>> editActionsForRow(platform::TableView&,
                                                                             const platform::IndexPath& indexPath) override;
  void commitEditing(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override {}
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  // The record of the row (the provider's or a copy of the section's); {} when none.
  Value recordAt(const platform::IndexPath& indexPath);

  // ---- search filter (SearchBarDelegate)
  Value getFilteredListForSearchText(const std::string& text);
  void showEmptySearch(const std::string& text);
  void hideEmptySearch();
  void textDidBeginEditing(platform::SearchBar& searchBar) override;
  void textDidEndEditing(platform::SearchBar& searchBar) override;
  bool shouldChangeText(platform::SearchBar&, platform::TextRange range, const std::string& replacement) override;
  void textDidChange(platform::SearchBar& searchBar, const std::string& text) override;
  void cancelButtonClicked(platform::SearchBar& searchBar) override;
  void hideKeyboard();
  void clearSearchFilter();

  // ---- pages
  void loadAlbum(const Value& album);
  void loadArtist(const Value& artist);
  void loadShow(const Value& record);
  void loadPlaylist(const Value& playlist);
  void downloadSwitchTapped() {}
  void goOnline();

  // ---- removal
  void removeFromMyLibrary(const Value& record, const platform::IndexPath& indexPath);
  void removeMediaFromLibrary(const Value& record);
  void removeMediaFromDownloads(const Value&) {}
  void sortTapped();
  void saveSortingState(int sort);
  void createPlaylistTapped();

  bool isProviderList() const;

  // ---- state
  Value originalData = Value::array();
  Value filteredData = Value::array();
  Value tableData = Value::array();
  std::vector<std::string> sectionIndexes;
  bool isFiltered = false;
  bool refreshOkay = true;
  bool endReached = false;
  bool isDownloadsView = false;
  int currentSort = kSortTitle;
  int downloadAllSection = 0;
  std::optional<Value> cachedResults;
  std::string lastSongName;
  std::shared_ptr<platform::Button> sortBtn;
  std::shared_ptr<SearchField> searchBar;
  std::shared_ptr<platform::Button> createPlaylist;
  std::shared_ptr<platform::ActivityIndicator> tableSpinner;
  std::shared_ptr<LibraryEmptyState> emptyState;
  std::shared_ptr<LibraryEmptyState> emptySearch;
  std::shared_ptr<DataProvider> dataProvider;
  std::shared_ptr<platform::DispatchQueue> playlistQueue;
  bool emptyStateShowing() const;

 private:
  std::weak_ptr<MyLibraryListVC> weakSelf();
  // From the top of the search field's place to the "No results" view: the field's bottom.
  static platform::CGFloat emptySearchGap();
  // The removal is over: download changes may reload the table again.
  void removalEnded() { refreshOkay = true; }
  void afterRemoval(int mediaType, const Value& record);
  void reloadTableAfterFilter();
  void deletePlaylist(const Value& playlist);
  void confirmPlaylistRemoval(const Value& playlist);
  void reloadTable();
  void setDownloadedItems(Value items);
  Value downloadedSongs() const;

  std::vector<platform::NotificationCenter::Token> lifetimeTokens_;
  platform::NotificationCenter::Token followToken_;
};

using MyLibraryListVCPtr = std::shared_ptr<MyLibraryListVC>;

}  // namespace melvo
