#pragma once
// `BrowseVC`, the browse page and root screen of the Browse tab: the channel catalogue of the
// browse data as a two-column grid of featured channels ("All Moods & Genres") followed by the
// list "More Channels". The page asks for "browse.getAll" at load and rebuilds when the browse
// data arrives. Created once by the application object (through RootScreens) and kept for the
// whole process.
//
// The page also carries an inline channel search (for a caller that attaches a search field
// with the page as its delegate), the entry operations that push the catalogue's other pages,
// and "Surprise Me"; none of its own rows calls them (browse_search.cpp). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/empty_state_view.h"
#include "feeds/group_vc.h"
#include "feeds/surprise_me.h"
#include "platform/ui/search_bar.h"

namespace melvo::platform {
class Timer;
}

namespace melvo {

class SearchField;

class BrowseVC : public GroupVC, public platform::SearchBarDelegate, public EmptyStateViewDelegate {
 public:
  static constexpr const char* kTitle = "Browse";
  static constexpr const char* kGridTitle = "All Moods & Genres";
  static constexpr const char* kMoreChannelsTitle = "More Channels";
  static constexpr const char* kGetAllMethod = "browse.getAll";
  static constexpr const char* kSurpriseMeTitle = "Surprise Me";
  static constexpr double kGridFooter = 15;
  static constexpr double kTop3Footer = 15;
  static constexpr double kSearchFooterExtra = 30;
  static constexpr double kTop3Gutters = 54 + 6;
  static constexpr double kTop3Aspect = 1.3333;
  // The channel search.
  static constexpr double kSearchDelay = 0.3;
  static constexpr float kMoveToSearchDelay = 0.39f;
  static constexpr const char* kSearchMethod = "search.getMoreResults";
  static constexpr const char* kChannelSearchParams = "%7B%22type%22%3A%22channels%22%7D";
  static constexpr std::uint64_t kSearchPageSize = 100;
  static constexpr const char* kNoChannelTitle = "Looking for %@?";
  static constexpr const char* kNoChannelMessage =
      "We don't have a channel for that, but would you like to search all of VekMelvo?";
  static constexpr double kEmptyStateBottomGap = 50;
  // Surprise Me.
  static constexpr const char* kSurpriseMethod = surprise_me::kMethod;
  static constexpr const char* kSurpriseFailedMessage = surprise_me::kFailedMessage;
  static constexpr const char* kVekTunesViewedKey = "VekTunesViewed";

  BrowseVC();
  ~BrowseVC() override;
  const char* className() const override { return "BrowseVC"; }

  // ---- lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void iPadRefreshLayout() override;
  void initNavBarItems();

  // ---- table
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> estimatedHeightForRow(platform::TableView& table,
                                                         const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForFooter(platform::TableView& table, long section) override;

  // ---- data
  void initDataViaFilter(bool filtered) { initDataViaFilter(filtered, -1); }
  void initDataViaFilter(bool filtered, long animatingSection);
  void parseChannelData();
  Value getChannelData();
  void browsePageDataFetched(const platform::Notification& notification);
  void fetchMadeForYouPlaylists();
  void parseMadeForYouPlaylistsData(const Value& reply);
  void followUpdate(const platform::Notification& notification) override;

  // ---- inline channel search
  // The attached field holds non-empty text.
  bool isCurrentlySearching() const;
  void hideKeyboard();
  // Scrolls the channel grid's section to the top.
  void positionSearchField(bool animated);
  // Restarts the search timer for a non-empty text; never searches at once (false).
  bool shouldFireSearchQuery(const std::string& text);
  void startTimer();
  void stopAutocompleteTimer();
  void autoCompleteTimerExpired();
  void startSearch(const std::string& text);
  void fetchDataForPage(std::uint64_t pageNumber, const std::string& text);
  // A reply for `query`; dropped when the field no longer asks for it.
  void parseResults(const Value& reply, const std::string& query);
  void showEmptyState();
  void hideEmptyState();
  void searchAgainTapped() override;
  void moveToSearchTab();
  void textDidBeginEditing(platform::SearchBar& bar) override;
  void textDidChange(platform::SearchBar& bar, const std::string& text) override;
  void searchButtonClicked(platform::SearchBar& bar) override;
  void textDidEndEditing(platform::SearchBar&) override {}
  void cancelButtonClicked(platform::SearchBar&) override {}
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

  // ---- entry operations and Surprise Me
  void loadNewReleases();
  void loadCharts();
  void loadPlaylists();
  void loadShows();
  void loadRadio();
  void loadVekTunes();
  void supriseMe();
  void playSurpriseMe(const Value& reply);

  // ---- properties
  Value channelGrid = Value::array();
  Value filteredChannels = Value::array();
  Value moreChannels = Value::array();
  Value filteredMoreChannels = Value::array();
  bool hasMoreChannels = false;
  Value surpriseMeTracking = Value::object();
  long channelsSection = 2;
  long madeForYouSection = 0;
  bool reloadingMadeForYou = false;
  bool showingSearchResults = false;
  bool searchFieldActive = false;
  // The field a caller attaches (the page is its delegate); the search reads its text, and so
  // does the empty state's title.
  std::shared_ptr<SearchField> searchBar;
  std::shared_ptr<platform::Timer> timer;
  std::uint64_t page = 1;
  std::uint64_t itemsPerFetch = 0;
  bool isFetching = false;
  std::shared_ptr<EmptyStateView> emptyStateView;
  std::string queryForFullSearch;

  // For tests: the sections "browse.getAll" last gave (not shown).
  const Value& madeForYouSections() const { return madeForYou_; }

 private:
  // The text the search is for now: the field's, or the last search started without a field.
  std::string currentQuery() const;
  // Sets the page's top source for an entry operation's button and pushes `page`.
  void pushEntryPage(const char* entity, const platform::ViewControllerPtr& target);
  void trackButtonClick(const char* entity);
  void registerEntryActions();

  std::string searchedText_;
  Value madeForYou_ = Value::array();
  std::vector<platform::NotificationCenter::Token> observers_;
};

using BrowseVCPtr = std::shared_ptr<BrowseVC>;

}  // namespace melvo
