// The artist's song list and album grid: their sort tabs, page requests, the reading of a
// reply and the sort events.
#include "detail/artist_lists.h"

#include "analytics/event_entry.h"
#include "content/module_sections.h"
#include "detail/artist_vc.h"
#include "feed_layout/section_types.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "service/api.h"
#include "shell/segment_tabs.h"

namespace melvo {

namespace {

// One reply of an artist list: its items and whether it was the last page.
struct ArtistListPage {
  Value items = Value::array();
  bool lastPage = false;
};

// Anything but a dictionary with a non-empty block under `blockKey` gives the default page: no
// items, not the last. Both callers then let `showedNoArtistItems` decide whether the empty state
// is due.
ArtistListPage readArtistListPage(const Value& reply, const char* blockKey, const char* itemsKey) {
  ArtistListPage out;
  const Value* block = Util::isNonEmptyDictionary(reply) ? Util::get(reply, blockKey) : nullptr;
  if (!Util::isNonEmptyDictionary(block)) return out;
  if (const Value* items = Util::get(*block, itemsKey); items != nullptr && items->is_array()) out.items = *items;
  // null or absent counts as not the last page.
  const Value* last = Util::get(*block, "last_page");
  // The flag may come as a boolean, a string or a number, and a value has just one of these types,
  // so at most one of the three checks applies. For example `true`, "true" and 1 mark the last
  // page, while the string "1" does not.
  if (last != nullptr && last->is_boolean()) out.lastPage = last->get<bool>();
  if (last != nullptr && last->is_string()) out.lastPage = last->get<std::string>() == "true";
  if (last != nullptr && last->is_number()) out.lastPage = last->get<double>() != 0;
  return out;
}

std::string artistListUrl(const char* method, const std::string& artistId, const char* type, std::uint64_t page,
                          std::uint64_t tab) {
  const std::string category = tab < artist_lists::kSortOptions.size() ? artist_lists::kSortOptions[tab] : "";
  const Value params = {
      {"artistId", artistId}, {"type", type}, {"page", std::to_string(page)}, {"category", category}};
  return API::constructApiRequest(method, params);
}

// The strip "Popular", "Date", "Name" on the screen, tab 0 selected; each tab sorts by its option.
template <typename Screen>
std::shared_ptr<SegmentTabs> artistSortTabs(const std::shared_ptr<Screen>& screen) {
  // The screen keeps the strip in `sortTabs`, so the tab actions hold the screen weakly and do not
  // keep it alive. The sort strings are literals, so capturing the bare pointer is enough.
  std::weak_ptr<Screen> weak = screen;
  auto sortWith = [weak](const char* order) {
    return [weak, order] {
      if (auto self = weak.lock()) self->sortBy(order);
    };
  };
  auto tabs = SegmentTabs::initInView(screen,
                                      {{"Popular", sortWith(artist_lists::kSortOptions[0])},
                                       {"Date", sortWith(artist_lists::kSortOptions[1])},
                                       {"Name", sortWith(artist_lists::kSortOptions[2])}},
                                      platform::EdgeInsets{0, 0, 0, 0});
  if (tabs) tabs->setCurrentTab(0);
  return tabs;
}

// The sort event of a tab ("iphone:artist_detail:<list>:sort:<name>:<action>;"); nothing for
// another index.
void trackArtistSort(const char* list, const char* action, std::uint64_t tab, const std::string& artistId) {
  static constexpr std::array<const char*, 3> kNames = {"popularity", "date", "name"};
  if (tab >= kNames.size()) return;
  Util::trackPageView(std::string("iphone:artist_detail:") + list + ":sort:" + kNames[tab] + ":" + action + ";",
                      "aid:" + artistId + ";");
}

std::uint64_t selectedTab(const std::shared_ptr<SegmentTabs>& tabs) { return tabs ? tabs->getSelectedTab() : 0; }

// The start of a page request of either list: false while one is in flight, and (the empty
// state shown) for a list without an artist.
template <typename Screen>
bool startArtistListRequest(Screen& screen) {
  // The flag goes up before the caller builds its request, so a second call for a page returns
  // here until the flag is lowered again.
  if (screen.isFetching) return false;
  screen.isFetching = true;
  if (!screen.entityId.empty()) return true;
  screen.changingScope(false);
  screen.showEmptyState();
  return false;
}

// A reply without items for a list that shows none: the empty state (true), paging ended.
template <typename Screen>
bool showedNoArtistItems(Screen& screen, const ArtistListPage& result, bool shown) {
  // An empty reply to a list that already holds items returns false: no empty state covers the
  // rows, and the caller goes on to finish the page.
  if (!result.items.empty() || shown) return false;
  screen.isFetching = false;
  screen.endReached = true;
  screen.changingScope(false);
  screen.showEmptyState();
  return true;
}

}  // namespace

// ---------------------------------------------------------------- songs

std::shared_ptr<ArtistProfileTableVC> ArtistProfileTableVC::create() {
  return std::make_shared<ArtistProfileTableVC>();
}

PlayParentScreenPtr ArtistProfileTableVC::parentVC() const { return parent_; }

// The list holds the artist page strongly, so the page lives at least as long as the list. The
// page must not hold the list in turn, or neither would be freed.
void ArtistProfileTableVC::setParentVC(std::shared_ptr<ArtistVC> page) { parent_ = std::move(page); }

void ArtistProfileTableVC::viewDidLoad() {
  setViewType(ViewType::ArtistSongs);
  sortOrder = artist_lists::kSortOptions[0];
  alwaysShowNavShadow = true;
  blockDefaultFetch = true;
  ListTableVC::viewDidLoad();
  showLoading();
  fetchDataForPage(page);
  Util::trackPageView(kPageViewEvent, "aid:" + entityId + ";");
}

void ArtistProfileTableVC::initSortTabs() {
  sortTabs = artistSortTabs(std::static_pointer_cast<ArtistProfileTableVC>(shared()));
  page = 0;
  itemsPerFetch = 20;
}

void ArtistProfileTableVC::fetchDataForPage(std::uint64_t pageNumber) {
  if (!startArtistListRequest(*this)) return;
  requestedPage_ = pageNumber;
  const std::string url =
      artistListUrl(artist_lists::kMoreSongsMethod, entityId, "songs", pageNumber, selectedTab(sortTabs));
  sendPageRequest([url](ReplyHandler onReply, FailureHandler onFailure) {
    API::GETURL(
        url, nullptr, true, false, [onReply](const Value& reply) { onReply(reply); },
        [onFailure](const OptionalError&) { onFailure(); });
  });
}

void ArtistProfileTableVC::parseResults(const Value& reply) {
  const ArtistListPage result = readArtistListPage(reply, "topSongs", "songs");
  const bool shown = !getEntities().empty();
  if (showedNoArtistItems(*this, result, shown)) return;
  // The flag is true for a further page of the same order. It is false for a first page and for
  // the first one after a scope change, even if items of the old order are still held.
  if (!result.items.empty()) storeItems(result.items, shown && !scopeChanged);
  finishPage(result.lastPage);
}

// The category requested comes from the selected tab, not from `order`, so the tab must already
// have moved when this runs. `sortOrder` serves to ignore a repeated tap, and the artist page's
// queue top-up reads it from the screen in front.
void ArtistProfileTableVC::sortBy(const std::string& order) {
  if (order.empty() || order == sortOrder) return;
  sortOrder = order;
  restartPaging();
  trackArtistSort("songs", "view", selectedTab(sortTabs), entityId);
}

// ---------------------------------------------------------------- albums

void ArtistProfileGridVC::viewDidLoad() {
  setViewType(ViewType::ArtistAlbums);
  // Set before the tabs exist: `sortBy` ignores an order equal to the current one, so a "Popular"
  // action at the start causes no second request.
  sortOrder = artist_lists::kSortOptions[0];
  // One section with empty contents must exist before a reply comes: `parseResults` fills the last
  // section of `gridData` and returns early when there is none.
  gridData = Value::array({Value{{"title", ""},
                                 {"subtitle", ""},
                                 {"type", SectionCode::GridBasic},
                                 {"contents", Value::array()}}});
  GridVC::viewDidLoad();
  page = 0;
  initSortTabs();
  showLoading();
  fetchDataForPage(page);
}

void ArtistProfileGridVC::initSortTabs() {
  sortTabs = artistSortTabs(std::static_pointer_cast<ArtistProfileGridVC>(shared()));
}

void ArtistProfileGridVC::fetchDataForPage(std::uint64_t pageNumber) {
  if (!startArtistListRequest(*this)) return;
  const std::string url =
      artistListUrl(artist_lists::kMoreAlbumsMethod, entityId, "albums", pageNumber, selectedTab(sortTabs));
  std::weak_ptr<ArtistProfileGridVC> weak = std::static_pointer_cast<ArtistProfileGridVC>(shared());
  // The number in force when the request starts goes with it: a request sent under 0 and answered
  // after one sort change finds 1 and is dropped, before it can lower `isFetching` or move `page`
  // under the new request.
  const std::uint64_t generation = generation_;
  API::GETURL(
      url, nullptr, true, false,
      [weak, generation](const Value& reply) {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->parseResults(reply);
        self->hideLoading();
      },
      [weak, generation, pageNumber](const OptionalError&) {
        auto self = weak.lock();
        if (self && self->generation_ == generation) self->pageFailed(pageNumber);
      });
}

// A failed first page leads to the empty state. A failed later page only lowers `isFetching`: the
// items and `page` stay, so the same page can be asked for again.
void ArtistProfileGridVC::pageFailed(std::uint64_t pageNumber) {
  isFetching = false;
  if (pageNumber != 0) return;
  changingScope(false);
  showEmptyState();
}

void ArtistProfileGridVC::parseResults(const Value& reply) {
  const ArtistListPage result = readArtistListPage(reply, "topAlbums", "albums");
  if (!Util::isNonEmptyArray(gridData)) return;
  Value section = gridData.back();
  const Value existing = MediaUtil_n::getContentsFrom(section);
  const bool shown = Util::isNonEmptyArray(existing);
  if (showedNoArtistItems(*this, result, shown)) return;
  // Present items are kept only for a further page of the same order: 20 shown and 20 received
  // give 40, but after a sort change the same reply replaces them and leaves 20.
  Value contents = shown && !scopeChanged ? existing : Value::array();
  for (const auto& item : result.items) contents.push_back(item);
  section["contents"] = std::move(contents);
  gridData.back() = std::move(section);
  endReached = result.lastPage;
  if (endReached) {
    stopPaginationSpinner();
  } else {
    // `page` is the next page to ask for: after page 0 without a last-page mark it is 1. A failed
    // request does not move it.
    page += 1;
    startPaginationSpinner();
  }
  isFetching = false;
  changingScope(false);
  initData();
}

void ArtistProfileGridVC::sortBy(const std::string& order) {
  if (order.empty() || order == sortOrder) return;
  sortOrder = order;
  ++generation_;
  page = 0;
  endReached = false;
  // The scroll to the top of the scope change must not ask for a next page of the old order.
  isFetching = true;
  changingScope(true);
  // Lowered again before the fetch, which `startArtistListRequest` would otherwise refuse. This
  // also frees the flag of a request still in flight, whose reply the new generation drops.
  isFetching = false;
  fetchDataForPage(page);
  trackArtistSort("albums", "click", selectedTab(sortTabs), entityId);
}

}  // namespace melvo
