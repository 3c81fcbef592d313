#pragma once
// `SearchVC`, the Search tab: a module screen whose search field sits in its navigation bar.
// While the field is empty the main table shows recent and trending searches; as the user types
// the screen asks the search socket for autocomplete answers (0.3 s after the last edit, or at
// once from the cache of earlier answers) and shows them as grouped sections in a results
// table laid over the main table. Both tables share this screen as data source and delegate
// and one section list (`groupData`). Console text (">>..." or ">") is never searched; the
// search key hands it to `SearchEggs`.
//
// search_vc.cpp: lifecycle, typing, the debounce, requests, replies, result sections, the
// overlay and failures; search_empty_state.cpp: recent and trending searches and the load-more
// lists; search_rows.cpp: rows, tiles, taps, now-playing marks and scrolling. Main thread only.
#include <memory>
#include <string>
#include <unordered_map>

#include "feeds/group_vc.h"
#include "feeds/media_cell.h"
#include "platform/runtime/notification_center.h"
#include "platform/ui/search_bar.h"
#include "service/search_socket.h"

namespace melvo::platform {
class Label;
class Timer;
}  // namespace melvo::platform

namespace melvo {

class SearchField;

class SearchVC : public GroupVC,
                 public WebSocketMelvoDelegate,
                 public platform::SearchBarDelegate,
                 public RecentSearchesEditor {
 public:
  static constexpr double kDebounceSeconds = 0.3;
  static constexpr const char* kAnswerCacheFile = "melvoAutoCompData";
  static constexpr const char* kHomePageStatusNotification = "fetchHomePageStatus";
  static constexpr const char* kScreenName = "search_screen";
  // Texts.
  static constexpr const char* kRetryTitle = "Retry";
  static constexpr const char* kNoResultsPhrase = "We searched near and far";
  static constexpr const char* kNoResultsMessage = "Can't find any results.";
  static constexpr const char* kNoResultsHint = "Try another spelling or different terms.";
  static constexpr const char* kNoNetworkTitle = "Having trouble connecting.";
  static constexpr const char* kFailureTitle = "Oops! Something went wrong.";
  static constexpr const char* kTryAgainMessage = "Please try again.";
  static constexpr const char* kEnterQueryToast = "Please enter a query.";
  static constexpr const char* kRecentSearchesTitle = "Recent Searches";
  static constexpr const char* kTrendingTitle = "Trending";
  static constexpr const char* kClearAllLabel = "Clear All";
  static constexpr const char* kSeeAllLabel = "See All";
  static constexpr const char* kCollapseLabel = "Collapse";
  // Events.
  static constexpr const char* kCursorSelectEvent = "iphone:search:search_bar::cursor_select;";
  static constexpr const char* kTextEnteredEvent = "iphone:search:search_bar::text_entered;";
  static constexpr const char* kNoNetworkEvent = "iphone:search:no_network:ui:view;";
  static constexpr const char* kNoResultsEvent = "iphone:search:no_results:ui:view;";
  static constexpr const char* kRetryEvent = "iphone:search:no_network:retry::click;";
  static constexpr const char* kTrendingErrorEvent = "iphone:search:trending:data:error;";
  // Recent searches kept, shown collapsed, trending searches shown.
  static constexpr std::size_t kRecentSearchesKept = 7;
  static constexpr std::size_t kRecentSearchesCollapsed = 3;
  static constexpr std::size_t kTrendingShown = 10;
  static constexpr platform::CGFloat kRetryWidth = 184;
  static constexpr platform::CGFloat kRetryGap = 27;
  static constexpr platform::CGFloat kOverlayLabelInset = 27;

  SearchVC();
  ~SearchVC() override;
  static std::shared_ptr<SearchVC> create();
  const char* className() const override { return "SearchVC"; }
  ScreenKind screenKind() const override { return ScreenKind::Search; }

  // ---- lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ---- the search bar
  void textDidChange(platform::SearchBar& bar, const std::string& text) override;
  void searchButtonClicked(platform::SearchBar& bar) override;
  void textDidBeginEditing(platform::SearchBar& bar) override;
  void textDidEndEditing(platform::SearchBar& bar) override;
  void cancelButtonClicked(platform::SearchBar& bar) override;

  // ---- debounce and requests
  void startTimer();
  void stopAutocompleteTimer();
  void autoCompleteTimerExpired();
  // Restarts the debounce for a non-empty query; always false (nothing is sent from here).
  bool shouldFireSearchQuery(const std::string& query);
  void startSearch(const std::string& query);
  void searchFromDeepLink(const std::string& query);

  // ---- socket replies
  bool handleResponse(Value& response) override;
  void handleFailure(const OptionalError& error) override;
  // Shows an answer (nothing: no answer) for the query; with `save`, a shown answer is cached.
  void parseResults(const Value* answer, const std::string& query, bool save);
  // Rebuilds the sections from the state and reloads both tables; false only when a results
  // build found no section (the no-results overlay is up, the tables are not reloaded).
  bool initData();
  void deleteAutoCompleteFile();
  void homepageDataFetched(const platform::Notification& notification);

  // ---- the field and the overlay
  std::string getCurrentQuery() const;
  bool isSystemCommand() const;
  void showSpinner();
  void hideSpinner();
  void showError(const std::string& title, const std::string& message, bool withRetry);
  void showNoResults();
  void hideError();
  void retryTapped();
  void overlayTapped() { hideKeyboard(); }
  void resetSpinnerStyle();
  void hideKeyboard();
  void highlightKeyboard();
  void showSearchTable();
  void hideSearchTableAndKeepKeyboard();
  void hideSearchTable();
  void clearSearchField();
  void updateUIMode() override;
  // The mini player's inset is not applied on this screen.
  void updateInsets(platform::ScrollView*) override {}

  // ---- empty state (search_empty_state.cpp)
  void populateEmptyState();
  void populateAllSearches();
  void addToRecentSearches(const Value& item);
  void deleteRecentSearches(const Value& item) override;
  // Opens the list of every result of the show-more item's kind for the typed query.
  void loadMore(const Value& item, long section);

  // The main table shows no rows while the results table lies over it.
  long numberOfSections(platform::TableView& table) override;

  // ---- rows, tiles and taps (search_rows.cpp)
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView& collectionView,
                                              const platform::IndexPath& indexPath) override;
  void didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;
  void nowPlayingUpdate(const platform::Notification& notification) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollToTop() override;

  // ---- state
  Value topSearchesData = Value::array();
  Value recentSearchesData = Value::array();
  bool autoCompleteTimerRunning = false;
  // Monotonic clock readings (the token's time): the request out, and the last reply applied.
  double currentSearchTime = 0;
  std::string currentSearchString;
  double loadedSearchTime = 0;
  bool populateAllRecentSearch = false;
  bool isFirstView = true;
  std::string queryToAutoFire;
  std::shared_ptr<platform::TableView> searchTable;
  std::shared_ptr<SearchField> searchBar;
  platform::ViewPtr overlayView;
  std::shared_ptr<platform::ActivityIndicator> acSpinner;
  std::shared_ptr<platform::Label> errorLabel;
  std::shared_ptr<platform::Button> errorRetry;
  std::shared_ptr<platform::Button> overlayDismiss;
  const std::shared_ptr<platform::Timer>& timer() const { return timer_; }
  bool searchTableShowing() const { return searchTable && !searchTable->isHidden(); }

 protected:
  std::string listRowReuseId(const Value& section, const Value& item, int mediaType) const override;
  void prepareListRow(MediaCell& cell) override;

 private:
  std::shared_ptr<SearchVC> self();
  // The table that shows (results while shown, else the main table).
  platform::TableView& shownTable();
  bool isRecentSearchesSection(const Value& section) const;
  // Result sections of the answer shown (answer_); false when there are none.
  bool buildResultSections();
  // parseResults for an answer shared as it is (read from a reply just now, or kept); `text`
  // is the reply's text it was read from ("": not known).
  void showAnswer(std::shared_ptr<const Value> answer, const std::string& query, bool save,
                  const std::string& text = {});
  void buildEmptyStateSections();
  void storeRecentSearches();
  void reloadBothTables();
  // After a results build: keeps the result sections and rows shown before (`shownBefore`;
  // nullptr: the same sections; anything but a list: none to keep) that did not change and
  // makes the others (see the .cpp); rows of the song playing then and now are remade too.
  void updateResultRows(const Value* shownBefore);

  std::shared_ptr<platform::Timer> timer_;
  platform::NotificationCenter::Token homeStatusObserver_;
  // The answer shown (nothing: none). An answer is never changed once read: the one copy is
  // shared by the screen, the answers kept and the disk queue that archives it for the file.
  std::shared_ptr<const Value> answer_;
  // The reply text answer_ was read from ("" when it came otherwise), and the answer the result
  // sections in groupData_ were made from (nothing: they were not).
  std::string answerText_;
  std::shared_ptr<const Value> sectionsAnswer_;
  // The answers saved to the answer cache since it was last emptied, by text: a keystroke reads
  // them here instead of waiting for the disk queue (and whatever it is writing) to load the file.
  std::unordered_map<std::string, std::shared_ptr<const Value>> answers_;
  // The song playing when the result rows were last made: a row keeps its cell only while it
  // would still be marked the same.
  std::string rowsNowPlaying_;
};

}  // namespace melvo
