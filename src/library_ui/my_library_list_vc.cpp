// The library list screen: loading by category, the letter sections, sorting, the downloads
// tabs, the notifications it follows and the pages its rows open.
#include "library_ui/my_library_list_vc.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "content/album_artist_util.h"
#include "analytics/tracking_dict.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "detail/album_vc.h"
#include "detail/artist_vc.h"
#include "detail/playlist_vc.h"
#include "detail/show_vc.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_action.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "dialogs/modal_vc.h"
#include "feed_layout/layout.h"
#include "feed_layout/section_types.h"
#include "foundation/array_utils.h"
#include "foundation/colors.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/text_styles.h"
#include "library/cached_song_db.h"
#include "library/library_manager.h"
#include "library/playlist_actions.h"
#include "library/user_playlist_manager.h"
#include "library_ui/below_bars.h"
#include "library_ui/library_empty_state.h"
#include "library_ui/my_library_vc.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/navigation_controller.h"
#include "playback/player_logic.h"
#include "service/app_data_state.h"
#include "service/event_tracking_port.h"
#include "service/settings.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/search_field.h"
#include "shell/segment_tabs.h"

namespace melvo {

namespace {

namespace pf = platform;

// Loads, orders and sections the library lists, and follows changes to them. Songs, playlists and
// videos flow from a store into originalData, through sortData() into filteredData, and from there
// through initData() into tableData and a table reload; the download tabs join the same path from
// the downloaded records. Provider lists skip it: dataProvider holds their rows and tableData
// keeps just empty sections. currentSort has to be set before data is sorted, and filteredData
// before initData() runs. Closures given to queues, tabs and observers hold the screen weakly, so
// they do nothing once it is gone.
constexpr const char* kListContentsKey = "contents";
constexpr const char* kDigitBucket = "#";

// One row per kind of list: the view type it is found by, the screen title, and the detail text
// sent with the page view.
struct ListCategory {
  int viewType;
  const char* title;
  const char* pageViewDetail;
};

// Looked up by view type, so the order of the rows has no effect. The titles also end up in the
// heading of the sort sheet.
constexpr ListCategory kListCategories[] = {
    {MyLibraryListVC::kSongs, "Songs", "type:songs"},
    {MyLibraryListVC::kAlbums, "Albums", "type:albums"},
    {MyLibraryListVC::kArtists, "Artists", "type:artist"},
    {MyLibraryListVC::kPlaylists, "Playlists", "type:playlists;sort_order:name"},
    {MyLibraryListVC::kShows, "Podcasts", "type:shows"},
    {MyLibraryListVC::kDownloads, "Downloads", "type:downloads"},
    {MyLibraryListVC::kVideos, "Videos", "type:videos"},
};

// Gives null for a view type not in the table; setTitleAndTracking() then falls back to a general
// title and sends no page view.
const ListCategory* listCategoryFor(int viewType) {
  for (const auto& c : kListCategories) {
    if (c.viewType == viewType) return &c;
  }
  return nullptr;
}

// The section shape the table code expects. numberOfRows() shows no rows unless the type is
// CellsStandard, so sections should be built through here.
Value listSection(Value contents) {
  return Value{{"noHeader", true}, {"type", SectionCode::CellsStandard}, {kListContentsKey, std::move(contents)}};
}

// A time stamp as a number: a number or numeric text; 0 otherwise.
double listStampOf(const Value& record, const char* key) {
  const Value* v = Util::get(record, key);
  if (v == nullptr) return 0;
  if (v->is_number()) return v->get<double>();
  // Reads the number at the start of the text: "1500.5" gives 1500.5, and "abc" gives 0.
  if (v->is_string()) return std::atof(v->get<std::string>().c_str());
  return 0;
}

// Largest stamp first. A record without a usable stamp counts as 0 and sinks to the end, and the
// stable sort keeps equal stamps in their incoming order: stamps 5, none, 9 come out as 9, 5,
// none.
Value sortedDescending(const Value& items, const char* key) {
  std::vector<Value> list(items.begin(), items.end());
  std::stable_sort(list.begin(), list.end(),
                   [key](const Value& a, const Value& b) { return listStampOf(a, key) > listStampOf(b, key); });
  return Value(list);
}

bool isSongRecord(const Value& record) { return SongUtil::getSongType(record) == "song"; }

// The first character of the title upper-cased, or "#".
std::string sectionKeyFor(const Value& record) {
  const std::string title = MediaUtil_n::titleFor(record);
  if (title.empty()) return kDigitBucket;
  const std::u16string units = pf::AttributedString::toUTF16(title);
  // A character outside the basic plane, such as an emoji, takes two UTF-16 units. Both are taken,
  // since half a pair is not valid text.
  std::size_t length = (units[0] >= 0xD800 && units[0] <= 0xDBFF && units.size() > 1) ? 2 : 1;
  const std::string first = pf::uppercase(pf::AttributedString::toUTF8(units.substr(0, length)));
  // Digits share one bucket: "7 Days" goes under "#", while "abba" goes under "A". Another symbol
  // keeps a key of its own.
  if (first.size() == 1 && first[0] >= '0' && first[0] <= '9') return kDigitBucket;
  return first;
}

}  // namespace

MyLibraryListVC::MyLibraryListVC(int viewType) { setViewType(viewType); }

// For closures that outlive the call. They lock it when they run and stop if the screen has been
// released.
std::weak_ptr<MyLibraryListVC> MyLibraryListVC::weakSelf() {
  return std::static_pointer_cast<MyLibraryListVC>(shared());
}

// Decides which of the two data paths a list takes. Albums, artists and shows go through
// dataProvider, as does a view type that is not named here.
bool MyLibraryListVC::isProviderList() const {
  const int type = MelvoVC_n::viewType();
  return type != kSongs && type != kPlaylists && type != kDownloads && type != kVideos;
}

// ---------------------------------------------------------------- lifecycle

void MyLibraryListVC::viewDidLoad() {
  showNavShadow = true;
  alwaysShowNavShadow = viewType() == kDownloads;
  // Must exist before initOriginalData() runs, because the playlists are read through this queue.
  playlistQueue = pf::DispatchQueue::serial(kPlaylistQueueLabel);
  MelvoVC_n::viewDidLoad();
  refreshOkay = true;
  setTitleAndTracking();
  initNavBar();
  initMainTable();
  initFilters();
  if (viewType() == kDownloads) {
    // Set before initTabs(), which loads and draws the first tab at once; cells choose their reuse
    // ids by this flag.
    isDownloadsView = true;
    initTabs();
  }
  // The shift between table sections and provider sections, set before initData() adds it to the
  // section count.
  downloadAllSection = viewType() == kSongs ? 1 : 0;
  if (isProviderList()) {
    currentSort = kSortTitle;
    dataProvider = DataProvider::initWithViewType(viewType());
    // The delegate is in place before the first reload, so pages requested while drawing can
    // report back through dataProviderDidLoad().
    dataProvider->delegate = std::static_pointer_cast<DataProviderDelegate>(
        std::static_pointer_cast<MyLibraryListVC>(shared()));
    initData();
    if (dataProvider->totalRowCount() == 0) showEmptyState();
  } else if (viewType() != kDownloads) {
    initOriginalData();
  }
  // The empty state may have been added above the strip by now, so the strip is raised to stay in
  // reach.
  if (sortTabs) view()->bringSubviewToFront(sortTabs);
  auto weak = weakSelf();
  auto& center = pf::World::current().notifications();
  // These two observers last as long as the screen, so the list also keeps up while another page
  // covers it.
  lifetimeTokens_.push_back(center.addObserver(kLibraryUpdated, nullptr, [weak](const pf::Notification& n) {
    if (auto self = weak.lock()) self->mylibraryUpdated(n);
  }));
  lifetimeTokens_.push_back(center.addObserver(kClearPlayer, nullptr, [weak](const pf::Notification&) {
    if (auto self = weak.lock()) self->clearPlayer();
  }));
}

void MyLibraryListVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(true);
  (void)animated;
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, this);
  tracking["vekEvent"] = true;
  Util_n::trackPageView(kViewEvent, tracking);
  auto weak = weakSelf();
  // Unlike the lifetime observers, this one is renewed at each appearance and dropped in
  // viewWillDisappear(), so follow updates are handled between those two calls.
  followToken_ = pf::World::current().notifications().addObserver(kFollowUpdate, nullptr,
                                                                  [weak](const pf::Notification& n) {
                                                                    if (auto self = weak.lock()) self->followUpdate(n);
                                                                  });
}

void MyLibraryListVC::viewWillDisappear(bool animated) {
  MelvoVC_n::viewWillDisappear(animated);
  followToken_ = {};
}

void MyLibraryListVC::viewWillLayoutSubviews() {
  MelvoVC_n::viewWillLayoutSubviews();
  placeContent();
}

pf::CGFloat MyLibraryListVC::contentTop() const { return below_bars::contentTop(*this); }

// Runs at each layout pass and once when the table is made. It asks for the view only if loaded,
// so that placing the content never forces the view to load.
void MyLibraryListVC::placeContent() {
  auto v = viewIfLoaded();
  if (!v) return;
  const pf::Rect bounds = v->bounds();
  const pf::CGFloat below = below_bars::placeTableAndStrip(*this, mainTable.get(), sortTabs.get(), emptyState.get());
  if (emptySearch) {
    pf::Rect frame = emptySearch->frame();
    frame.origin.y = bounds.minY() + below + emptySearchGap();
    // The frame is set only when it differs, which leaves a view that has not moved alone during
    // repeated layout passes.
    if (!(emptySearch->frame() == frame)) emptySearch->setFrame(frame);
  }
}

void MyLibraryListVC::setTitleAndTracking() {
  const ListCategory* category = listCategoryFor(viewType());
  setTitle(category != nullptr ? category->title : "Library");
  if (category != nullptr) event_tracking::trackPageView(kGroupListEvent, std::string(category->pageViewDetail));
}

void MyLibraryListVC::initNavBar() {
  const int type = viewType();
  // The same four types that isProviderList() excludes: lists ordered on this side get a sort
  // button, provider lists do not. Change the two together.
  if (type != kSongs && type != kPlaylists && type != kDownloads && type != kVideos) return;
  sortBtn = Styles_n::newStandardRightNavItem(kSortTitleLabel, shared());
  if (sortBtn) sortBtn->addTarget(weakSelf().lock(), &MyLibraryListVC::sortTapped, pf::kControlEventTouchUpInside);
}

// The order matters: the table must exist before it is placed, and the spinner takes its width
// from the placed table.
void MyLibraryListVC::initMainTable() {
  MelvoVC_n::initMainTable();
  placeContent();
  setLoadingSpinner();
}

void MyLibraryListVC::setLoadingSpinner() {
  if (viewType() != kSongs || !mainTable) return;
  // Clears an earlier spinner first, since updateUIMode() comes here again to get one in the style
  // of the new mode.
  removeLoadingSpinner();
  tableSpinner = pf::ActivityIndicator::create(Settings::singleton().isDarkMode() ? pf::ActivityIndicatorStyle::White
                                                                                   : pf::ActivityIndicatorStyle::Gray);
  tableSpinner->setFrame({0, 0, mainTable->frame().width(), static_cast<pf::CGFloat>(kSpinnerHeight)});
  tableSpinner->startAnimating();
  mainTable->setTableFooterView(tableSpinner);
  // Does not stop it now; this starts the countdown after which the spinner is removed if nothing
  // has removed it sooner.
  stopLoadingSpinner();
}

// Schedules the removal for kSpinnerLifetime seconds later, as an upper limit on how long the
// spinner can turn.
void MyLibraryListVC::stopLoadingSpinner() {
  auto weak = weakSelf();
  std::weak_ptr<pf::ActivityIndicator> weakSpinner = tableSpinner;
  pf::DispatchQueue::main().after(pf::Duration::seconds(kSpinnerLifetime), [weak, weakSpinner] {
    auto self = weak.lock();
    // The timer acts only on the spinner it was started for. If a mode change has replaced spinner
    // A with B, the timer of A finds B and leaves it for its own timer.
    if (self && weakSpinner.lock() == self->tableSpinner) self->removeLoadingSpinner();
  });
}

void MyLibraryListVC::removeLoadingSpinner() {
  if (!tableSpinner) return;
  tableSpinner->setHidden(true);
  // The footer is cleared only if it is still this spinner, so another footer set in the meantime
  // stays.
  if (mainTable && mainTable->tableFooterView() == tableSpinner) mainTable->setTableFooterView(nullptr);
  tableSpinner->removeFromSuperview();
}

// ---------------------------------------------------------------- items

Value MyLibraryListVC::getPlaylistData() const {
  // Offline the playlists come from a different source, so this must run again whenever the mode
  // changes; updateOfflineMode() sees to that.
  Value playlists = AppDataState::getSingleton().isInOfflineMode()
                        ? UserPlaylistManager::getSingleton().getUserOfflinePlaylists()
                        : MyLibraryManager::sharedManager().getAllPlaylist();
  return playlists.is_array() ? playlists : Value::array();
}

// Loads a list afresh: restores its sort, reads the items, sorts them, builds the sections, then
// shows or hides the empty state. It replaces originalData and filteredData whole.
void MyLibraryListVC::initOriginalData() {
  currentSort = kSortTitle;
  auto& defaults = pf::UserDefaults::standard();
  // Reads a stored sort choice. On first use the fallback is written to the defaults and then read
  // back, so the key exists from then on.
  const auto sortFrom = [&](const char* key, int fallback) {
    if (!defaults.exists(key)) defaults.set(key, fallback);
    return static_cast<int>(defaults.integer(key));
  };
  auto& store = MyLibraryManager::sharedManager();
  Value items = Value::array();
  switch (viewType()) {
    case kSongs:
      currentSort = sortFrom(kSongSortKey, kSortTitle);
      items = valuesOf(store.getAllSongs());
      // With no more than kSongsPage items there is nothing further to wait for, so the spinner
      // goes at once.
      if (items.is_array() && items.size() <= kSongsPage) removeLoadingSpinner();
      break;
    case kAlbums:
      items = store.getAllAlbums();
      break;
    case kArtists:
      items = store.getAllArtists();
      break;
    case kShows:
      items = store.getAllShow();
      break;
    case kPlaylists: {
      auto self = weakSelf().lock();
      // Waits for the queue, which is why capturing items by reference works. Calling this from a
      // task on that same serial queue would deadlock.
      playlistQueue->sync([&items, self] { items = self->getPlaylistData(); });
      currentSort = sortFrom(kPlaylistSortKey, kSortPlayed);
      break;
    }
    case kDownloads:
      currentSort = sortFrom(kDownloadSortKey, kSortTitle);
      // Only the sort is restored here. The items depend on the chosen tab and come from the
      // fetchAndDisplay methods.
      return;
    case kVideos: {
      items = store.getNextMedia(std::string("0"), 70).value_or(Value::array());
      if (items.is_array() && items.size() <= kSongsPage) removeLoadingSpinner();
      currentSort = sortFrom(kVideoSortKey, kSortTitle);
      break;
    }
    default:
      break;
  }
  // Runs after the switch because sortData() reads the currentSort chosen there. A result that is
  // not an array is treated as an empty list.
  originalData = sortData(items.is_array() ? items : Value::array());
  filteredData = originalData;
  initData();
  if (originalData.empty()) {
    showEmptyState();
  } else {
    hideEmptyState();
  }
}

Value MyLibraryListVC::sortData(const Value& items) const {
  if (!items.is_array()) return Value::array();
  // While a filter is on, results are in title order whatever sort is chosen; the choice itself
  // stays in currentSort.
  if (isFiltered) return ArrayUtils::sortByKey(items, "title");
  switch (currentSort) {
    case kSortNewest:
      return sortedDescending(items, "added_ts");
    case kSortUpdated:
      return sortedDescending(items, "last_updated");
    case kSortPlayed:
      return sortedDescending(items, "played_ts");
    // Covers kSortTitle and also a stored code that matches none of the cases.
    default:
      return ArrayUtils::sortByKey(items, "title");
  }
}

// ---------------------------------------------------------------- sections

void MyLibraryListVC::initData() {
  if (isProviderList() && dataProvider) {
    tableData = Value::array();
    // These sections stay empty, since rows are read from the provider. They are there so that
    // code working per section, such as heightForFooter(), finds the right count.
    for (long i = 0; i < dataProvider->sectionCount() + downloadAllSection; ++i) tableData.push_back(listSection(Value::array()));
  } else if (viewType() == kPlaylists) {
    sectionIndexes.clear();
    // Playlists sit in one section without letters, which gives the create button a single header
    // to live in.
    tableData = Value::array({listSection(filteredData)});
  } else {
    createSectionData();
  }
  // In newest-first order the letters no longer run alphabetically down the list, so the side
  // index is dropped. This has to follow createSectionData(), which fills it again.
  if (currentSort == kSortNewest) sectionIndexes.clear();
  // Heights are cached before the reload, because the table asks for them while reloading.
  Layout::cacheHeights(tableData, this);
  reloadTable();
}

// Groups filteredData by first letter in one pass. For the songs Abba, Adele, 7 Days and Beck the
// result is A with the placeholder, Abba and Adele, then B with Beck, then "#" with 7 Days, and
// the index reads A, B, "#".
void MyLibraryListVC::createSectionData() {
  tableData = Value::array();
  sectionIndexes.clear();
  std::vector<std::string> seen;
  Value open = Value::array();
  Value digits = Value::array();
  bool placeholderPut = false;
  const auto append = [&](Value contents) {
    // The placeholder goes into the first section added, whichever that is; with no songs there is
    // no section and so no placeholder. cellForRow() and didSelectRow() count on it being the
    // first row.
    if (viewType() == kSongs && !placeholderPut) {
      contents.insert(contents.begin(), Value::object());
      placeholderPut = true;
    }
    tableData.push_back(listSection(std::move(contents)));
  };
  for (const auto& item : filteredData) {
    const std::string key = sectionKeyFor(item);
    if (key == kDigitBucket) {
      digits.push_back(item);
      continue;
    }
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      // A letter seen before adds to the section now open, not to the one first made for it. The
      // letters therefore match their sections only if the input is in title order.
      open.push_back(item);
      continue;
    }
    seen.push_back(key);
    sectionIndexes.push_back(key);
    // Closes the section of the previous letter. It is empty just once, when the first letter
    // turns up.
    if (!open.empty()) append(std::move(open));
    open = Value::array({item});
  }
  if (!open.empty()) append(std::move(open));
  if (!digits.empty()) {
    // The number bucket goes last wherever its items stood in the sorted input, and its index
    // title is added with it to keep the two lists in step.
    append(std::move(digits));
    sectionIndexes.push_back(kDigitBucket);
  }
  // The point from which fetchMoreSongs() asks for the next page; with no items it is empty, and
  // that stops the fetching.
  lastSongName = filteredData.empty() ? "" : SongUtil::getNameForSong(filteredData.back());
}

// Adds the next page of songs after lastSongName, then sorts and sections the whole list again. It
// does nothing for other lists, after the end, or without a starting name.
void MyLibraryListVC::fetchMoreSongs() {
  if (cachedResults) {
    removeLoadingSpinner();
    return;
  }
  if (viewType() != kSongs || endReached || lastSongName.empty()) return;
  Value page = MyLibraryManager::sharedManager().getNextSongs(lastSongName);
  // Only a page longer than kSongsPage lets fetching go on. endReached is what blocks later calls,
  // as createSectionData() below sets lastSongName again.
  if (!page.is_array() || page.size() <= kSongsPage) {
    lastSongName.clear();
    endReached = true;
    removeLoadingSpinner();
  }
  if (page.is_array()) {
    for (auto& song : page) originalData.push_back(std::move(song));
  }
  // The whole list is sorted and not just the page, since new songs may belong between those
  // already loaded.
  originalData = sortData(originalData);
  filteredData = originalData;
  createSectionData();
}

void MyLibraryListVC::reloadTable() {
  if (mainTable) mainTable->reloadData();
}

// ---------------------------------------------------------------- empty states

bool MyLibraryListVC::emptyStateShowing() const { return emptyState && !emptyState->isHidden(); }

// Makes the view on the first call and refreshes its content on later ones. The table is faded out
// and stops taking touches; hideEmptyState() undoes both.
void MyLibraryListVC::showEmptyState() {
  auto self = std::static_pointer_cast<MelvoVC_n>(shared());
  if (!emptyState) {
    // Made at its place below the bars (and the tab strip), so its list starts at its top.
    const pf::Rect viewBounds = view()->bounds();
    // Capped at the view height so the frame cannot get a negative height. With a height of 800, a
    // content top of 88 and a strip of 44, it starts at 132 and is 668 high.
    const pf::CGFloat below =
        std::min(viewBounds.height(), contentTop() + (sortTabs ? sortTabs->frame().height() : pf::CGFloat{0}));
    const pf::Rect bounds{viewBounds.minX(), viewBounds.minY() + below, viewBounds.width(), viewBounds.height() - below};
    switch (viewType()) {
      case kDownloads:
        emptyState = LibraryEmptyState::initForDownloadsWithFrame(bounds, self);
        break;
      case kShows:
        emptyState = LibraryEmptyState::initForShowsWithFrame(bounds, self);
        break;
      case kArtists:
        emptyState = LibraryEmptyState::initForArtistsWithFrame(bounds, self);
        break;
      default:
        emptyState = LibraryEmptyState::initWithFrame(bounds, self);
        break;
    }
    view()->addSubview(emptyState);
    emptyState->scrollToTop(false);
    // The new view was added on top, so the strip is raised again to keep the tabs usable.
    if (sortTabs) view()->bringSubviewToFront(sortTabs);
  } else {
    emptyState->reloadViewData();
  }
  emptyState->setHidden(false);
  if (mainTable) {
    mainTable->setUserInteractionEnabled(false);
    // The animation holds its own reference to the table, not to the screen.
    auto table = mainTable;
    pf::View::animate(kFadeDuration, [table] { table->setAlpha(0); });
  }
}

void MyLibraryListVC::hideEmptyState() {
  // If the view was never made, showEmptyState() has never faded the table, so there is nothing to
  // restore.
  if (!emptyState) return;
  emptyState->setHidden(true);
  if (mainTable) {
    mainTable->setUserInteractionEnabled(true);
    auto table = mainTable;
    pf::View::animate(kFadeDuration, [table] { table->setAlpha(1); });
  }
}

// ---------------------------------------------------------------- search field and tabs

void MyLibraryListVC::initFilters() {
  searchBar = SearchField::initInMainTable(std::static_pointer_cast<MelvoVC_n>(shared()));
  if (searchBar) searchBar->setDelegate(std::static_pointer_cast<pf::SearchBarDelegate>(weakSelf().lock()));
  updateFilterStyles();
}

// Kept apart from initFilters() so that updateUIMode() can apply the colors of the new mode to an
// existing table.
void MyLibraryListVC::updateFilterStyles() {
  if (!mainTable) return;
  mainTable->sectionIndexColor = Styles_n::itemMetaColor();
  mainTable->sectionIndexBackgroundColor = pf::Color::clearColor();
  mainTable->sectionIndexTrackingBackgroundColor = Styles_n::subtleColor();
}

void MyLibraryListVC::initTabs() {
  auto weak = weakSelf();
  // Turns a method into a tab action that holds the screen weakly; the strip belongs to the
  // screen, so a strong reference would keep both alive.
  const auto run = [weak](void (MyLibraryListVC::*method)()) {
    return [weak, method] {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  // The order is a contract with downloadUpdate(), which picks the method to run by tab position:
  // 1 albums, 2 artists, 3 shows, otherwise songs.
  sortTabs = SegmentTabs::initInView(std::static_pointer_cast<MelvoVC_n>(shared()),
                                     {{"Songs", run(&MyLibraryListVC::fetchAndDisplaySongsFromDB)},
                                      {"Albums", run(&MyLibraryListVC::fetchAndDisplayAlbumsFromDB)},
                                      {"Artists", run(&MyLibraryListVC::fetchAndDisplayArtistsFromDB)},
                                      {"Shows", run(&MyLibraryListVC::fetchAndDisplayShowsFromDB)}},
                                     {0, 0, 0, 0});
  // For downloads this only restores the saved sort, which the songs fetch on the next line needs
  // when it orders its records.
  initOriginalData();
  fetchAndDisplaySongsFromDB();
}

// Songs and episodes can both be among the records, so callers pick by getSongType().
Value MyLibraryListVC::downloadedSongs() const {
  Value songs = CachedSongDB::cachedSongDBSingleton().getSongs(true);
  return songs.is_array() ? songs : Value::array();
}

// The shared end of the album, artist and show tabs. Callers clear originalData and filteredData
// first, because an empty result returns before anything is stored.
void MyLibraryListVC::setDownloadedItems(Value items) {
  if (items.empty()) {
    showEmptyState();
    return;
  }
  hideEmptyState();
  originalData = sortData(items);
  filteredData = originalData;
  initData();
}

void MyLibraryListVC::fetchAndDisplaySongsFromDB() {
  const Value downloaded = downloadedSongs();
  originalData = Value::array();
  filteredData = Value::array();
  // Emptiness is judged on all the downloads, before songs are picked out. With only episodes
  // downloaded, the songs tab has no rows but does not show the empty state.
  if (downloaded.empty()) {
    showEmptyState();
    return;
  }
  Value songs = Value::array();
  for (const auto& record : downloaded) {
    if (isSongRecord(record)) songs.push_back(record);
  }
  hideEmptyState();
  originalData = sortData(songs);
  filteredData = originalData;
  initData();
}

void MyLibraryListVC::fetchAndDisplayAlbumsFromDB() {
  originalData = Value::array();
  filteredData = Value::array();
  Value albums = Value::array();
  std::vector<std::string> seen;
  for (const auto& record : downloadedSongs()) {
    if (!isSongRecord(record)) continue;
    const std::string albumId = SongUtil::getAlbumIdForSong(record);
    // One row per album, described by the first song found with that album id. Two songs of album
    // 5 give a single entry.
    if (std::find(seen.begin(), seen.end(), albumId) != seen.end()) continue;
    seen.push_back(albumId);
    albums.push_back(SongUtil::getAlbumDetailsForSong(record));
  }
  setDownloadedItems(std::move(albums));
}

void MyLibraryListVC::fetchAndDisplayArtistsFromDB() {
  originalData = Value::array();
  filteredData = Value::array();
  // The map finds an artist by id, and the separate list keeps the order in which artists were
  // first seen, which a map sorted by id would lose.
  std::map<std::string, Value> byId;
  std::vector<std::string> order;
  for (const auto& record : downloadedSongs()) {
    // Only songs whose saved state is Cached count here, the same test loadArtist() makes when it
    // collects the songs of a tapped artist.
    if (SongUtil::getSavedCacheStateForSong(record) != CacheState::Cached || !isSongRecord(record)) continue;
    const Value artists = SongUtil::getPrimaryArtistsForSong(record);
    if (!artists.is_array()) continue;
    for (const auto& artist : artists) {
      const std::string id = Util::checkAndReturnString(Util::get(artist, "id"));
      if (id.empty()) continue;
      auto it = byId.find(id);
      if (it == byId.end()) {
        Value entry = artist.is_object() ? artist : Value::object();
        entry["count"] = "1";
        // The title is what sortData() orders by, so it must be on the entry before
        // setDownloadedItems() gets it.
        entry["title"] = ArtistUtil::getNameForArtist(artist);
        entry["type"] = "artist";
        // The stamps come from the first song that names the artist, so that sorting by date has a
        // value to work with. A missing stamp is left off and sorts as 0.
        for (const char* key : {"added_ts", "played_ts"}) {
          if (Util::get(record, key) != nullptr) entry[key] = listStampOf(record, key);
        }
        byId.emplace(id, std::move(entry));
        order.push_back(id);
      } else {
        // The count is kept as text, so it is read, raised and written back: an artist on three
        // songs goes from "1" to "2" to "3".
        const long count = std::atol(it->second.value("count", "1").c_str()) + 1;
        it->second["count"] = std::to_string(count);
      }
    }
  }
  Value artists = Value::array();
  for (const auto& id : order) artists.push_back(byId[id]);
  setDownloadedItems(std::move(artists));
}

void MyLibraryListVC::fetchAndDisplayShowsFromDB() {
  originalData = Value::array();
  filteredData = Value::array();
  Value episodes = Value::array();
  for (const auto& record : downloadedSongs()) {
    // Each downloaded episode is a row of its own; they are not grouped by show.
    if (SongUtil::getSongType(record) == "episode") episodes.push_back(record);
  }
  setDownloadedItems(std::move(episodes));
}

// ---------------------------------------------------------------- updates

void MyLibraryListVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  // Rebuilds the sections and reloads, so that visible cells are drawn again in the new colors.
  if (!isProviderList()) initData();
  if (sortBtn) {
    sortBtn->setTitleColor(Styles_n::navBtnColor(), pf::kControlStateNormal);
    sortBtn->setTitleColor(Styles_n::navBtnTapColor(), pf::kControlStateHighlighted);
  }
  updateFilterStyles();
  // The spinner style is fixed when it is made, so a mode change needs a new one.
  setLoadingSpinner();
  if (createPlaylist) {
    // These are images painted from a color and do not follow the mode, so they are made again
    // from the current colors.
    createPlaylist->setBackgroundImage(Util::imageFromColor(Styles_n::bgColor()), pf::kControlStateNormal);
    createPlaylist->setBackgroundImage(Util::imageFromColor(Styles_n::subtleColor()), pf::kControlStateHighlighted);
  }
}

// Reads the list again because its source can depend on the mode, as it does for playlists. For
// downloads this restores the sort and leaves the items as they are.
void MyLibraryListVC::updateOfflineMode() {
  MelvoVC_n::updateOfflineMode();
  initOriginalData();
  if (isProviderList()) reloadTable();
}

void MyLibraryListVC::mylibraryUpdated(const pf::Notification& notification) {
  const std::string type = Util::checkAndReturnString(Util::get(notification.userInfo, "type"));
  const std::string action = Util::checkAndReturnString(Util::get(notification.userInfo, "action"));
  const int list = viewType();
  // The notice names a media type, and only the list of that type responds. The downloads list
  // matches none of them; it is refreshed by downloadUpdate().
  const bool matches = ((type == "song" || type == "songs") && list == kSongs) || (type == "video" && list == kVideos) ||
                       (type == "album" && list == kAlbums) || (type == "artist" && list == kArtists) ||
                       (type == "show" && list == kShows) || (type == "playlist" && list == kPlaylists);
  if (!matches) return;
  if (isProviderList() && dataProvider) {
    // The provider is refreshed first, since initData() takes the section count from it.
    dataProvider->refreshData();
    initData();
    return;
  }
  // A removal does not rebuild the songs or videos list; other actions do, and a removed playlist
  // rebuilds the playlists.
  if ((list == kSongs || list == kVideos) && action == "remove") return;
  initOriginalData();
}

void MyLibraryListVC::downloadUpdate(const pf::Notification&) {
  if (isDownloadsView) {
    // Reruns the fetch behind the tab on screen, so the user stays on it. Without a strip it falls
    // back to the songs.
    const std::uint64_t tab = sortTabs ? sortTabs->getSelectedTab() : 0;
    if (tab == 1) {
      fetchAndDisplayAlbumsFromDB();
    } else if (tab == 2) {
      fetchAndDisplayArtistsFromDB();
    } else if (tab == 3) {
      fetchAndDisplayShowsFromDB();
    } else {
      fetchAndDisplaySongsFromDB();
    }
    return;
  }
  if (mainTable && refreshOkay) mainTable->reloadData();
}

void MyLibraryListVC::nowPlayingUpdate(const pf::Notification& notification) {
  if (viewType() != kSongs) return;
  MelvoVC_n::nowPlayingUpdate(notification);
}

// Cells mark the playing record as they are built, so a reload redraws those marks.
void MyLibraryListVC::clearPlayer() { reloadTable(); }

// Called with flat item indexes once the provider has loaded them. Only rows on screen are
// reloaded; the others read their record through recordAt() when they scroll into view.
void MyLibraryListVC::dataProviderDidLoad(DataProvider& provider, const std::vector<std::int64_t>& indexes) {
  if (!mainTable) return;
  const auto visible = mainTable->indexPathsForVisibleRows();
  std::vector<pf::IndexPath> rows;
  for (const std::int64_t index : indexes) {
    // Adds the section shift that recordAt() subtracts, so both name the same row.
    const auto path = pf::IndexPath::forRow(provider.rowForIndex(index), provider.sectionForIndex(index) + downloadAllSection);
    if (std::find(visible.begin(), visible.end(), path) != visible.end()) rows.push_back(path);
  }
  if (!rows.empty()) mainTable->reloadRows(rows, pf::TableViewRowAnimation::Fade);
}

// ---------------------------------------------------------------- pages

void MyLibraryListVC::loadAlbum(const Value& album) {
  const std::string albumId = AlbumUtil::getIdForAlbum(album);
  Value songs = Value::array();
  // Offline or in the downloads view only songs saved on the device are listed; otherwise the
  // library store supplies the songs of the album.
  if (AppDataState::getSingleton().isInOfflineMode() || isDownloadsView) {
    for (const auto& song : downloadedSongs()) {
      if (isSongRecord(song) && SongUtil::getAlbumIdForSong(song) == albumId &&
          SongUtil::getSavedCacheStateForSong(song) == CacheState::Cached) {
        songs.push_back(song);
      }
    }
  } else {
    songs = MyLibraryManager::sharedManager().getSongsOfAlbum(albumId);
  }
  // An album without songs gets a message in place of an empty page.
  if (!songs.is_array() || songs.empty()) {
    ModalUtil::showEmptyViewModalFor(11);
    return;
  }
  auto page = AlbumVC::initWithLibraryAlbum(album, songs);
  if (!page) return;
  page->albumId = albumId;
  page->albumName = AlbumUtil::getNameForAlbum(album);
  page->setTopSrcData(MelvoVC_n::topSrcData);
  if (auto nc = navigationController()) nc->push(page, true);
}

void MyLibraryListVC::loadArtist(const Value& artist) {
  const std::string artistId = MediaUtil_n::idFor(artist);
  Value songs = Value::array();
  if (isDownloadsView) {
    for (const auto& song : downloadedSongs()) {
      if (SongUtil::getSavedCacheStateForSong(song) != CacheState::Cached || !isSongRecord(song)) continue;
      const Value artists = SongUtil::getPrimaryArtistsForSong(song);
      if (!artists.is_array()) continue;
      for (const auto& a : artists) {
        if (Util::checkAndReturnString(Util::get(a, "id")) == artistId) {
          songs.push_back(song);
          // One match is enough, so a song that names the artist twice is still listed once.
          break;
        }
      }
    }
  } else {
    songs = MyLibraryManager::sharedManager().getSongsForArtist(artistId);
  }
  const bool hasSongs = songs.is_array() && !songs.empty();
  // Offline there is nothing to show without songs. Online the page opens anyway, just without
  // library songs and the view type that goes with them.
  if (!hasSongs && AppDataState::getSingleton().isInOfflineMode()) {
    ModalUtil::showEmptyViewModalFor(30);
    return;
  }
  auto page = ArtistVC::create();
  if (hasSongs) {
    page->setViewType(14003);
    page->setLibrarySongs(songs);
  }
  Value details = artist;
  if (isDownloadsView) {
    const auto single = MyLibraryManager::sharedManager().getSingleArtist(artistId);
    // In the downloads view the tapped entry was put together from song data, so a stored artist
    // record is preferred when there is one that is not empty.
    if (single && Util::isNonEmptyDictionary(&*single)) details = *single;
  }
  page->setMediaDetails(details);
  page->artistID = artistId;
  page->artistName = MediaUtil_n::titleFor(artist);
  page->hasBanner = true;
  page->setTopSrcData(MelvoVC_n::topSrcData);
  if (auto nc = navigationController()) nc->push(page, true);
}

void MyLibraryListVC::loadShow(const Value& record) {
  // Accepts a show or an episode of it; for type 40 the show's id, name and season are taken from
  // the episode.
  const bool episode = MediaUtil_n::mediaType(record) == 40;
  const std::string showId = episode ? EpisodeUtil::getShowIdForEpisode(record) : ShowUtil::getIdForShow(record);
  if (showId.empty()) return;
  auto page = ShowVC::create();
  page->showId = showId;
  page->showName = episode ? EpisodeUtil::getShowNameForEpisode(record) : ShowUtil::getNameForShow(record);
  page->seasonId = episode ? std::to_string(EpisodeUtil::getSeasonNumberForEpisode(record))
                           : ShowUtil::getSeasonNumberForShow(record);
  page->setTopSrcData(MelvoVC_n::topSrcData);
  // The page is opened online only. Offline, the search below decides which of two messages to
  // show, depending on whether an episode of the show is saved.
  if (!AppDataState::getSingleton().isInOfflineMode()) {
    if (auto nc = navigationController()) nc->push(page, true);
    return;
  }
  bool downloaded = false;
  for (const auto& song : downloadedSongs()) {
    if (SongUtil::getSongType(song) == "episode" && EpisodeUtil::getShowIdForEpisode(song) == showId &&
        SongUtil::getSavedCacheStateForSong(song) == CacheState::Cached) {
      downloaded = true;
      break;
    }
  }
  if (downloaded) {
    ModalUtil::showSimpleAlert("You're Currently Offline", "Please go online to perform action");
  } else {
    AppAlert::getSingleton().simpleAlert("You're Currently Offline\nThis show has no downloaded episodes.",
                                         AppAlertNeutral);
  }
}

void MyLibraryListVC::loadPlaylist(const Value& playlist) {
  auto page = PlaylistVC::create();
  page->playlistType = 0;
  page->listId = PlaylistUtil::getIdForPlaylist(playlist);
  page->playlistName = PlaylistUtil::getNameForPlaylist(playlist);
  page->setTopSrcData(MelvoVC_n::topSrcData);
  // Offline, the page is given the playlist itself before it is pushed, so its content is set by
  // the time it appears.
  if (AppDataState::getSingleton().isInOfflineMode()) page->initOfflinePlaylist(playlist);
  if (auto nc = navigationController()) nc->push(page, true);
}

void MyLibraryListVC::goOnline() {
  // The cast gives null if that tab holds another kind of controller, and the call then does
  // nothing.
  auto tab = std::dynamic_pointer_cast<MyLibraryVC>(MelvoSDKDelegate::doorway().getMyMusicViewController());
  if (tab) tab->setOffline(false);
}

// ---------------------------------------------------------------- sort

void MyLibraryListVC::sortTapped() {
  if (viewType() == kShows) return;
  const std::string title = this->title();
  auto modal = ModalVC::create();
  modal->type = ModalType::Sheet;
  // The title "Songs" gives "Sort Songs By", and the general title "Library" gives "Sort By".
  modal->setSheetTitle("Sort" + (title == "Library" ? std::string(" ") : " " + title + " ") + "By", "");
  const bool named = viewType() == kArtists || viewType() == kPlaylists;
  std::vector<std::pair<std::string, int>> rows = {{named ? "Name" : "Title", kSortTitle}, {"Newest", kSortNewest}};
  if (viewType() == kPlaylists) {
    rows.emplace_back("Recently Updated", kSortUpdated);
    rows.emplace_back("Recently Played", kSortPlayed);
  }
  auto weak = weakSelf();
  for (const auto& [label, code] : rows) {
    ModalAction action;
    action.label = label;
    action.accessoryStyle = ModalActionAccessory::Checkmark;
    action.isSelected = code == currentSort;
    // The code is copied into the closure because rows is gone by the time the user picks an
    // entry.
    action.completion = [weak, code = code] {
      auto self = weak.lock();
      if (!self) return;
      self->currentSort = code;
      if (code == kSortTitle || code == kSortNewest) {
        self->saveSortingState(code);
      } else {
        // The two remaining codes are offered for playlists alone, so they are stored under the
        // playlist key directly.
        pf::UserDefaults::standard().set(kPlaylistSortKey, code);
      }
      // currentSort is already the new choice here, and sortData() reads it. The sort is applied
      // to filteredData, so the rows on show are kept and only reordered.
      self->filteredData = self->sortData(self->filteredData);
      self->initData();
    };
    modal->addAction(action);
  }
  ModalPresenter::present(modal, shared());
}

// Stores the choice under a key of its own for each kind of list, so sorting songs leaves the
// playlists as they were. A list without a key saves nothing.
void MyLibraryListVC::saveSortingState(int sort) {
  const char* key = nullptr;
  switch (viewType()) {
    case kSongs:
      key = kSongSortKey;
      break;
    case kArtists:
      key = kArtistSortKey;
      break;
    case kAlbums:
      key = kAlbumSortKey;
      break;
    case kDownloads:
      key = kDownloadSortKey;
      break;
    case kPlaylists:
      key = kPlaylistSortKey;
      break;
    case kVideos:
      key = kVideoSortKey;
      break;
    default:
      return;
  }
  pf::UserDefaults::standard().set(key, sort);
}

void MyLibraryListVC::createPlaylistTapped() { ModalUtil::createEmptyPlaylist(); }

}  // namespace melvo
