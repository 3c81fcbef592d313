// The browse page's inline channel search, its entry operations and "Surprise Me".
#include <algorithm>
#include <string>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/media_util.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_util.h"
#include "feed_layout/section_types.h"
#include "feeds/browse_vc.h"
#include "feeds/grid_pages.h"
#include "feeds/grid_vc.h"
#include "feeds/radio_home.h"
#include "foundation/numeric.h"
#include "foundation/song_list.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/view_extensions.h"
#include "platform/runtime/timer.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "shell/root_screens.h"
#include "shell/search_field.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kEntityIdKey = "entity_id";
constexpr const char* kEntityTypeKey = "entity_type";
constexpr const char* kEntityNameKey = "entity_name";
constexpr const char* kButtonType = "button";
constexpr const char* kInlineSearchId = "inline_search";
constexpr const char* kSearchBarType = "search_bar";
constexpr const char* kResultsKey = "results";
constexpr const char* kChartsTitle = "Charts";
constexpr const char* kShowsTitle = "Shows & Podcasts";
constexpr const char* kPlaylistsTitle = "Top Playlists";
constexpr const char* kVekTunesTitle = "VekTunes";

// Channels in rows of two (an odd last one alone), as the grid section shows them.
Value rowsOfTwo(const Value& channels) {
  Value rows = Value::array();
  // Five channels, numbered 0 to 4, give the rows [0, 1], [2, 3] and [4]. For a row of one,
  // `cellForRow` hides the right tile.
  for (std::size_t i = 0; i < channels.size(); i += 2) {
    Value row = Value::array({channels[i]});
    if (i + 1 < channels.size()) row.push_back(channels[i + 1]);
    rows.push_back(std::move(row));
  }
  return rows;
}

// A catalogue page made of one ready grid section.
Value readySection(const Value& contents) {
  // Null or empty `contents` becomes an empty array, so the target page still receives one
  // well-formed section, just without entries.
  return Value::array({Value{{"title", ""},
                             {"subtitle", ""},
                             {"type", SectionCode::GridWidescreen},
                             {"hideMeta", true},
                             {"contents", Util::isNonEmptyArray(contents) ? contents : Value::array()}}});
}

// Replaces the first "%@" and does not scan the inserted text, so a "%@" typed by the user stays
// as it is. A format without the placeholder comes back unchanged.
std::string replacePlaceholder(std::string format, const std::string& text) {
  const auto at = format.find("%@");
  if (at != std::string::npos) format.replace(at, 2, text);
  return format;
}

}  // namespace

// ---------------------------------------------------------------- inline search

bool BrowseVC::isCurrentlySearching() const { return searchBar && !searchBar->text().empty(); }

// The text that replies are checked against. The live field wins over `searchedText_`, so as soon
// as the user types on, a reply for the earlier text counts as outdated.
std::string BrowseVC::currentQuery() const { return searchBar ? searchBar->text() : searchedText_; }

void BrowseVC::hideKeyboard() {
  // `initDataViaFilter` reads this flag: while it is set, the whole table is reloaded instead of a
  // single section being animated. It also lets the next `textDidBeginEditing` track and scroll
  // again.
  searchFieldActive = false;
  if (searchBar) searchBar->endEditing(true);
}

void BrowseVC::positionSearchField(bool animated) {
  // The section index is set to 0 even when the catalogue is empty, so the table has to be asked
  // whether that section exists before its rectangle is read.
  if (!mainTable || channelsSection < 0 || channelsSection >= mainTable->numberOfSections()) return;
  auto& table = *mainTable;
  const double top = table.rectForSection(channelsSection).origin.y;
  // The furthest offset the table can scroll to without leaving a gap below its content. With
  // content 900 high in a table 600 high it is 300, so a section that starts at 450 is scrolled to
  // 300. Content shorter than the table gives 0 rather than a negative offset.
  const double end = std::max(0.0, static_cast<double>(table.contentSize().height) - table.bounds().height());
  table.setContentOffset({0, static_cast<pf::CGFloat>(std::min(top, end))}, animated);
}

// Restarts the delay on each change of the text, so a quick run of keystrokes leads to one request
// after the last of them. The result is false in both cases, because the search itself is started
// later by the timer.
bool BrowseVC::shouldFireSearchQuery(const std::string& text) {
  if (!text.empty()) {
    stopAutocompleteTimer();
    startTimer();
  }
  return false;
}

void BrowseVC::startTimer() {
  // The timer callback holds the page weakly, so a pending search neither keeps a closed page
  // alive nor runs on one that is gone.
  auto weak = std::weak_ptr<BrowseVC>(std::static_pointer_cast<BrowseVC>(shared()));
  // At most one search delay is pending at a time. Without this, an earlier timer would still fire
  // and start a second search.
  if (timer) timer->invalidate();
  timer = pf::Timer::scheduled(kSearchDelay, false, [weak](pf::Timer&) {
    if (auto self = weak.lock()) self->autoCompleteTimerExpired();
  });
}

void BrowseVC::stopAutocompleteTimer() {
  if (timer) timer->invalidate();
}

void BrowseVC::autoCompleteTimerExpired() {
  // The text is read when the timer fires, not when it was set, so the search uses what the field
  // holds now. A field emptied in the meantime starts no search.
  const std::string text = searchBar ? searchBar->text() : std::string();
  if (text.empty()) return;
  stopAutocompleteTimer();
  startSearch(text);
}

// Sets up the state of a new search before the request goes out: the reply handlers show the empty
// state only while `page` is 1, and `currentQuery` falls back to `searchedText_` when there is no
// field.
void BrowseVC::startSearch(const std::string& text) {
  showingSearchResults = true;
  page = 1;
  searchedText_ = text;
  hideEmptyState();
  fetchDataForPage(1, text);
  // Tracked as soon as the request is issued, whether or not the search finds something.
  Util_n::trackPageView(kClickEvent, Value{{tracking_keys::kBotSrc,
                                            {{kEntityIdKey, kInlineSearchId},
                                             {kEntityTypeKey, kSearchBarType},
                                             {"search_query", text},
                                             {"param1", "playlist"}}}});
}

void BrowseVC::fetchDataForPage(std::uint64_t pageNumber, const std::string& text) {
  if (text.empty()) return;
  // Stays set until one of the two handlers below runs. Both handlers also stop the field's
  // loading indicator.
  isFetching = true;
  itemsPerFetch = kSearchPageSize;
  // The URL builder encodes every value once more: "params" travels encoded twice.
  const Value params{{"p", std::to_string(pageNumber)},
                     {"n", std::to_string(kSearchPageSize)},
                     {"params", kChannelSearchParams},
                     {"query", text}};
  const std::string url = API::constructApiRequest(kSearchMethod, &params);
  auto weak = std::weak_ptr<BrowseVC>(std::static_pointer_cast<BrowseVC>(shared()));
  // Both handlers carry a copy of `text`, since the field may hold something else by the time the
  // reply arrives. They compare the copy with `currentQuery` to recognise an outdated reply.
  API::GETURL(
      url, nullptr, true, false,
      [weak, text](const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        // Done before `parseResults` compares the texts, so a reply that is then dropped still
        // ends the loading state.
        self->isFetching = false;
        if (self->searchBar) SearchBarExtension::setIsLoading(*self->searchBar, false);
        self->parseResults(reply, text);
      },
      [weak, text](const OptionalError&) {
        auto self = weak.lock();
        if (!self) return;
        self->isFetching = false;
        if (self->searchBar) SearchBarExtension::setIsLoading(*self->searchBar, false);
        // A failure for an older text says nothing about the one asked for now.
        if (text != self->currentQuery()) return;
        // The full-page message belongs to the first page of results. A failure on a later page
        // leaves the rows already shown in place.
        if (self->page == 1) self->showEmptyState();
      });
}

void BrowseVC::parseResults(const Value& reply, const std::string& query) {
  // The field has moved on (another text, or cleared): this reply is not for it.
  if (query.empty() || query != currentQuery()) return;
  Value results = Value::array();
  // The reply may be the bare list of channels or an object with the list under "results". Any
  // other shape leaves `results` empty and is treated like a search without matches.
  if (Util::isNonEmptyArray(reply)) {
    results = reply;
  } else if (reply.is_object()) {
    if (const Value* found = Util::get(reply, kResultsKey); found != nullptr && found->is_array()) results = *found;
  }
  if (!results.empty()) {
    filteredChannels = rowsOfTwo(results);
    // Emptied so that no "More Channels" section follows the results.
    filteredMoreChannels = Value::array();
    hideEmptyState();
    showingSearchResults = true;
    // Must be called with true: with false, `initDataViaFilter` reads the catalogue again and
    // overwrites the two filtered lists just set.
    initDataViaFilter(true);
    return;
  }
  if (page == 1) showEmptyState();
}

void BrowseVC::showEmptyState() {
  filteredChannels = Value::array();
  filteredMoreChannels = Value::array();
  // Cleared before the rebuild, because `heightForFooter` stretches the grid's footer while this
  // is set. The space is needed for the empty state, which goes in as the table's own footer view.
  showingSearchResults = false;
  initDataViaFilter(true);
  // Built on first use and kept for later searches, with the size the table had then. The height
  // is held at 0 or more in case the table is shorter than `kEmptyStateBottomGap`.
  if (!emptyStateView) {
    const double height = mainTable ? mainTable->bounds().height() - kEmptyStateBottomGap : 0;
    emptyStateView = pf::View::make<EmptyStateView>(
        pf::Rect{0, 0, view()->bounds().width(), static_cast<pf::CGFloat>(std::max(0.0, height))});
    emptyStateView->delegate = std::static_pointer_cast<BrowseVC>(shared());
  }
  // Set on each call, because the kept view would otherwise still name the previous search text.
  emptyStateView->setData(replacePlaceholder(kNoChannelTitle, searchBar ? searchBar->text() : std::string()),
                          kNoChannelMessage);
  if (mainTable) mainTable->setTableFooterView(emptyStateView);
}

// Only detaches the footer view. `emptyStateView` keeps its object, so `showEmptyState` can attach
// it again without building it anew.
void BrowseVC::hideEmptyState() {
  if (mainTable && mainTable->tableFooterView()) mainTable->setTableFooterView(nullptr);
}

void BrowseVC::searchAgainTapped() {
  // Copied before the field and `searchedText_` are cleared, as the text could not be recovered
  // afterwards.
  queryForFullSearch = searchBar ? searchBar->text() : searchedText_;
  if (searchBar) searchBar->setText("");
  searchedText_.clear();
  stopAutocompleteTimer();
  showingSearchResults = false;
  view()->endEditing(true);
  hideEmptyState();
  filteredChannels = channelGrid;
  filteredMoreChannels = moreChannels;
  // With false the full catalogue is parsed again, which brings back the grid and "More Channels".
  initDataViaFilter(false);
  auto weak = std::weak_ptr<BrowseVC>(std::static_pointer_cast<BrowseVC>(shared()));
  // This timer is not stored in `timer`, so typing again or `stopAutocompleteTimer` does not
  // cancel it.
  pf::Timer::scheduled(static_cast<double>(kMoveToSearchDelay), false, [weak](pf::Timer&) {
    if (auto self = weak.lock()) self->moveToSearchTab();
  });
}

void BrowseVC::moveToSearchTab() { queryForFullSearch.clear(); }

void BrowseVC::textDidBeginEditing(platform::SearchBar&) {
  // The tap on the field is tracked once per activation. The flag stays set until `hideKeyboard`
  // clears it, so a repeated begin-editing call in between sends no second event.
  if (!searchFieldActive) {
    const Value entity{{kEntityIdKey, kInlineSearchId}, {kEntityTypeKey, kSearchBarType}};
    Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
  }
  searchFieldActive = true;
  positionSearchField(true);
}

void BrowseVC::textDidChange(platform::SearchBar&, const std::string& text) {
  if (!text.empty()) {
    shouldFireSearchQuery(text);
    return;
  }
  // Cleared: the whole catalogue again, and nothing still on its way is shown.
  stopAutocompleteTimer();
  // A request already running is not cancelled. Its reply is dropped in `parseResults` because the
  // current query is now empty, and a failure is ignored because the texts differ.
  searchedText_.clear();
  showingSearchResults = false;
  hideEmptyState();
  filteredChannels = channelGrid;
  filteredMoreChannels = moreChannels;
  initDataViaFilter(false);
}

// Starts no search of its own: the delay timer set while typing keeps running after the keyboard
// closes and searches for the text.
void BrowseVC::searchButtonClicked(platform::SearchBar&) { hideKeyboard(); }

void BrowseVC::scrollViewWillBeginDragging(platform::ScrollView& scrollView) {
  GroupVC::scrollViewWillBeginDragging(scrollView);
  // A scroller inside a row keeps the keyboard.
  if (dynamic_cast<pf::CollectionView*>(&scrollView) == nullptr) hideKeyboard();
}

// ---------------------------------------------------------------- entry operations

void BrowseVC::trackButtonClick(const char* entity) {
  const Value clicked{{kEntityIdKey, entity}, {kEntityTypeKey, kButtonType}};
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &clicked, this));
}

// Without a navigation controller or a target nothing is pushed, but the click is still tracked.
void BrowseVC::pushEntryPage(const char* entity, const platform::ViewControllerPtr& target) {
  if (auto nc = navigationController(); nc && target) nc->push(target, true);
  trackButtonClick(entity);
}

namespace {

void setButtonTopSource(BrowseVC& page, const char* entity) {
  // The entry's id doubles as its name. The load methods call this first, because the target
  // page's source is then taken from the `topSrcData` written here.
  const Value button{{kEntityIdKey, entity}, {kEntityTypeKey, kButtonType}, {kEntityNameKey, entity}};
  page.topSrcData = Util_n::appendTopSourceToDict(nullptr, nullptr, &button, &page);
}

}  // namespace

void BrowseVC::loadNewReleases() {
  setButtonTopSource(*this, "new_release");
  auto target = std::make_shared<NewReleasesVC>();
  target->gridData = Value::array();
  target->setViewType(ViewType::NewReleases);
  target->topSrcData = getTopSourceDict();
  pushEntryPage("new_release", target);
}

void BrowseVC::loadCharts() {
  setButtonTopSource(*this, "charts");
  auto target = std::make_shared<GridVC>();
  target->setTitle(kChartsTitle);
  target->setViewType(ViewType::BrowseCharts);
  // Hands over the source just set above, and leaves the target's own value alone if that is not a
  // filled dictionary.
  if (Util::isNonEmptyDictionary(topSrcData)) target->topSrcData = topSrcData;
  // The charts are taken from the data manager at the moment of the tap. If it has none, the page
  // opens with an empty section.
  target->gridData = readySection(DataManager::sharedManager().getCharts());
  pushEntryPage("charts", target);
}

void BrowseVC::loadPlaylists() {
  setButtonTopSource(*this, "top_playlists");
  auto target = std::make_shared<PlaylistGridVC>();
  target->setTitle(kPlaylistsTitle);
  target->setViewType(ViewType::BrowsePlaylists);
  target->entityId.clear();
  // No ready contents are handed over here, unlike for charts and shows. The page is given a
  // source type and a media type, with no entity id.
  target->sourceType = ServiceGridVC::kSourceFeaturedPlaylists;
  target->entityType = MediaTypes::Playlist;
  target->topSrcData = getTopSourceDict();
  pushEntryPage("top_playlists", target);
}

void BrowseVC::loadShows() {
  setButtonTopSource(*this, "shows");
  auto target = std::make_shared<GridVC>();
  target->setTitle(kShowsTitle);
  target->topSrcData = getTopSourceDict();
  target->gridData = readySection(DataManager::sharedManager().getTopShows());
  pushEntryPage("shows", target);
}

void BrowseVC::loadRadio() {
  setButtonTopSource(*this, "radio");
  auto target = std::make_shared<RadioHomeVC>();
  target->setTitle(RadioHomeVC::kTitle);
  target->topSrcData = getTopSourceDict();
  pushEntryPage("radio", target);
}

void BrowseVC::loadVekTunes() {
  setButtonTopSource(*this, "vektune");
  // Stored before the screen is made, so the entry counts as viewed even if `makeScreen` returns
  // nothing.
  pf::UserDefaults::standard().set(kVekTunesViewedKey, true);
  auto target = RootScreens::current().makeScreen(RootTabVekTunes);
  if (target) target->setTitle(kVekTunesTitle);
  // Only a `MelvoVC_n` has a place for the tracking source. A screen of another type is still
  // pushed, without it.
  if (auto* screen = dynamic_cast<MelvoVC_n*>(target.get())) screen->topSrcData = getTopSourceDict();
  pushEntryPage("vektune", target);
}

void BrowseVC::registerEntryActions() {
  // Rows that offer the operations (a menu row's or an entry tile's "action") name them.
  auto weak = std::weak_ptr<BrowseVC>(std::static_pointer_cast<BrowseVC>(shared()));
  // Turns a method of the page into a block. The blocks are stored in the page's own
  // `menuActions`, so a strong pointer here would make the page own itself and never be freed.
  const auto bind = [weak](void (BrowseVC::*operation)()) {
    return [weak, operation] {
      if (auto self = weak.lock()) ((*self).*operation)();
    };
  };
  menuActions["loadNewReleases"] = bind(&BrowseVC::loadNewReleases);
  menuActions["loadCharts"] = bind(&BrowseVC::loadCharts);
  menuActions["loadPlaylists"] = bind(&BrowseVC::loadPlaylists);
  menuActions["loadShows"] = bind(&BrowseVC::loadShows);
  menuActions["loadRadio"] = bind(&BrowseVC::loadRadio);
  menuActions["loadVekTunes"] = bind(&BrowseVC::loadVekTunes);
  // The keys are plain strings that row data refers to, so renaming a method does not change them
  // and the compiler will not notice a mismatch.
  menuActions["supriseMe"] = bind(&BrowseVC::supriseMe);
}

// ---------------------------------------------------------------- Surprise Me

void BrowseVC::supriseMe() {
  // The click's source is set first, then the songs are requested. The click is tracked without
  // waiting for the reply, and no failure handler is passed.
  setButtonTopSource(*this, "surprise_me");
  auto weak = std::weak_ptr<BrowseVC>(std::static_pointer_cast<BrowseVC>(shared()));
  surprise_me::request(
      [weak](const Value& reply) {
        if (auto self = weak.lock()) self->playSurpriseMe(reply);
      },
      nullptr);
  trackButtonClick("surprise_me");
}

void BrowseVC::playSurpriseMe(const Value& reply) {
  const Value* list = surprise_me::songsOf(reply);
  // Without a song list the player is left as it is, so the current queue is not replaced by an
  // empty one.
  if (list == nullptr) return;
  Value songs = Value::array();
  for (const auto& song : *list) {
    // Each queued song carries the tracking of the "Surprise Me" row, which `cellForRow` stored in
    // `surpriseMeTracking` when it drew that row. The streaming info is then added to the same
    // value, so this order matters.
    Value tracked = Util_n::appendTrackingKeysToOject(&song, &surpriseMeTracking);
    Util_n::appendStreamingInfo(tracked, &tracked);
    songs.push_back(std::move(tracked));
  }
  PlayerLogic::singleton().replaceQueue(songs);
  // The history id is derived from the very songs put in the queue, so the history entry and the
  // queue describe the same list.
  const Value historyId(Util::getUniqueHistoryIdFromSongs(songs));
  HistoryObject::getPlayerHistoryObject()->setHistoryObject(&historyId, HistoryEntryType::Queue);
}

}  // namespace melvo
