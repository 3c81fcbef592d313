// The grid pages by content kind: their sections, service methods and parameters, reply
// parsing, paging, the playlist grid's follow handling and page views, the new-release tap.
#include "feeds/grid_pages.h"

#include "analytics/event_entry.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "feed_layout/section_types.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "library/user_playlist_manager.h"
#include "platform/text/attributed_string.h"
#include "service/api.h"

namespace melvo {

namespace {

// Fills the single section of a grid from the service, page after page, until a reply comes back
// short or empty. Loading the view puts an empty section into `gridData` and asks for the first
// page. `isFetching` lets one request run at a time, and the reply passes through `resultItems` to
// the end of that section. `page` and `itemsPerFetch` shape the next request, so they are settled
// before the first one goes out. The kinds of page differ in the hooks they override: tile type,
// method, parameters, reply shape and page step.
constexpr const char* kResultsKey = "results";
constexpr const char* kDataKey = "data";
constexpr const char* kFollowedKey = "is_followed";
constexpr const char* kMoreInfoKey = "more_info";
// Screen codes of the grids opened from a channel page.
constexpr int kChannelMoodPlaylistsView = 12011;
constexpr int kChannelGenrePlaylistsView = 12001;
constexpr int kChannelShowsView = 12030;
// A query of this many characters or more is cut in a search grid's title.
constexpr std::size_t kTitleQueryLimit = 10;
constexpr std::size_t kTitleQueryKept = 9;

// `contents` starts as an empty array, which `showsNothing` reads as a page with nothing on it
// until `parseResults` appends the first items.
Value emptySection(SectionType type) {
  return Value{{"title", ""}, {"subtitle", ""}, {"type", type}, {"contents", Value::array()}};
}

// The reply itself when it is a non-empty array.
bool isItemList(const Value& reply) { return Util::isNonEmptyArray(reply); }

// A missing key (null) and a value of another type both become an empty array, so `parseResults`
// treats a malformed reply like one without items.
Value itemsOrEmpty(const Value* items) { return items != nullptr && items->is_array() ? *items : Value::array(); }

}  // namespace

// ---------------------------------------------------------------- shared

std::string ServiceGridVC::searchMoreTitle(const std::string& query, int mediaType) {
  std::string shown = query;
  // The length is counted in UTF-16 units, not bytes, so accented letters don't shorten the title
  // early. "harbour" (7) stays whole, while "harbour lights" (14) becomes "harbour l...".
  if (platform::AttributedString::utf16Length(query) >= kTitleQueryLimit) {
    shown = Util_n::utf16Prefix(query, kTitleQueryKept) + "...";
  }
  return "\"" + shown + "\" " + MediaUtil_n::getMediaTypeDisplayString(mediaType) + "s";
}

void ServiceGridVC::viewDidLoad() {
  // The section goes in before the base class sets up the grid, and `adjustPaging` runs after that
  // setup but before the fetch, because the first request already reads `page` and
  // `itemsPerFetch`.
  gridData = Value::array({initialSection()});
  GridVC::viewDidLoad();
  adjustPaging();
  // The loader first: a source without a method shows the empty state at once, which must not
  // be covered by a loader turning for good.
  showLoading();
  fetchDataForPage(page);
}

Value ServiceGridVC::sourceParams(std::uint64_t) const {
  if (sourceType == kSourceSearch) return Value{{"query", entityId}, {"params", searchParams}};
  return Value::object();
}

void ServiceGridVC::fetchDataForPage(std::uint64_t pageNumber) {
  if (isFetching) return;
  isFetching = true;
  const std::string method = methodForSource();
  if (method.empty()) {
    // No source to ask: the flag stays set, so nothing is asked for later either.
    showEmptyState();
    return;
  }
  // "p" and "n" are written after the source's own parameters, so they win over entries of the
  // same name.
  Value params = sourceParams(pageNumber);
  params["p"] = std::to_string(pageNumber);
  params["n"] = std::to_string(itemsPerFetch);
  // The callbacks hold the page weakly: a request in flight doesn't keep a closed page alive, and
  // its late reply is dropped.
  std::weak_ptr<ServiceGridVC> weak = std::static_pointer_cast<ServiceGridVC>(shared());
  API::GET(
      method, &params, true, false,
      [weak](const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        self->parseResults(reply);
        self->hideLoading();
      },
      [weak](const OptionalError&) {
        if (auto self = weak.lock()) self->pageFailed();
      });
}

// Looks at the last section only, since that is the one replies are appended to.
bool ServiceGridVC::showsNothing() const {
  if (!Util::isNonEmptyArray(gridData)) return true;
  return !Util::isNonEmptyArray(MediaUtil_n::getContentsFrom(gridData.back()));
}

void ServiceGridVC::pageFailed() {
  // `page` and `endReached` stay as they were, so the next attempt asks for the same page and no
  // items are skipped.
  isFetching = false;
  stopPaginationSpinner();
  if (showsNothing()) {
    showEmptyState();
  } else {
    hideLoading();
  }
}

void ServiceGridVC::parseResults(const Value& reply) {
  const Value items = resultItems(reply);
  if (!Util::isNonEmptyArray(items)) {
    endReached = true;
    isFetching = false;
    stopPaginationSpinner();
    // An empty first page: say so rather than show a blank grid.
    if (showsNothing()) showEmptyState();
    return;
  }
  appendToLastSection(items);
  // With 20 items per fetch, 20 items mean there may be more and 19 mean the end. When the total
  // is an exact multiple of 20, one more request returns nothing and the branch above ends the
  // paging.
  endReached = items.size() < itemsPerFetch;
  if (endReached) {
    stopPaginationSpinner();
  } else {
    page += pageStep();
    startPaginationSpinner();
  }
  // Cleared after `page` has moved, so the next request let through asks for the new page and not
  // the one just appended.
  isFetching = false;
  initData();
}

// ---------------------------------------------------------------- albums and shows

void AlbumGridVC::adjustPaging() {
  // Only the artist's album list numbers its pages from 0.
  if (viewType() == ViewType::ArtistAlbums) page = 0;
  // The size counts twice: it is sent as "n" and is the length a reply must reach for paging to go
  // on.
  if (sourceType == kSourceSearch) itemsPerFetch = kSearchPageSize;
}

Value AlbumGridVC::initialSection() const { return emptySection(SectionCode::GridBasic); }

std::string AlbumGridVC::methodForSource() const {
  if (sourceType == kSourceSearch) return kSearchMoreMethod;
  if (sourceType == kSourceAlbums) return kAlbumsMethod;
  // An empty name makes `fetchDataForPage` show the empty state instead of sending a request.
  return {};
}

Value AlbumGridVC::resultItems(const Value& reply) const {
  if (isItemList(reply)) return reply;
  if (!Util::isNonEmptyDictionary(reply)) return Value::array();
  // Once "results" is present it decides alone: if it isn't an array the page gets no items, and
  // "data" is not tried.
  if (reply.contains(kResultsKey)) return itemsOrEmpty(Util::get(reply, kResultsKey));
  return itemsOrEmpty(Util::get(reply, kDataKey));
}

// Only the tile type differs; methods, paging and reply shapes are those of the album grid.
Value ShowGridVC::initialSection() const { return emptySection(SectionCode::GridWidescreen); }

// ---------------------------------------------------------------- playlists

void PlaylistGridVC::adjustPaging() {
  if (sourceType == kSourceSearch) itemsPerFetch = kSearchPageSize;
}

void PlaylistGridVC::viewDidLoad() {
  ServiceGridVC::viewDidLoad();
  // Stays null for a screen without an event of its own, and then no page view is reported.
  const char* event = nullptr;
  switch (viewType()) {
    case ViewType::BrowsePlaylists: event = "iphone:playlists_home:ui::view;"; break;
    case ViewType::BrowseCharts: event = "iphone:charts:ui::view;"; break;
    case ViewType::SearchMorePlaylists: event = "iphone:search:all_playlist:ui:view;"; break;
    case kChannelGenrePlaylistsView:
    case kChannelMoodPlaylistsView:
    case kBrandChannelPlaylistsView: event = "iphone:channel:all_playlist:ui:view;"; break;
    case kChannelShowsView: event = "iphone:channel:all_shows:ui:view;"; break;
    default: break;
  }
  if (event != nullptr) Util::trackPageView(event, std::nullopt);
}

Value PlaylistGridVC::initialSection() const { return emptySection(SectionCode::GridBasic); }

std::string PlaylistGridVC::methodForSource() const {
  switch (sourceType) {
    case kSourceSearch: return kSearchMoreMethod;
    case kSourceChannel: return kChannelMethod;
    case kSourceFeaturedPlaylists: return kFeaturedPlaylistsMethod;
    case kSourceCharts: return kChartsMethod;
    default: return {};
  }
}

Value PlaylistGridVC::sourceParams(std::uint64_t pageNumber) const {
  if (sourceType == kSourceChannel) {
    return Value{{"channel_id", entityId}, {"entity_type", MediaUtil_n::getMediaTypeString(entityType) + "s"}};
  }
  if (sourceType == kSourceFeaturedPlaylists) {
    // The featured list counts by items: "offset" (as "p") is the first item's number.
    return Value{{"offset", std::to_string(pageNumber)}, {"size", std::to_string(itemsPerFetch)}};
  }
  return ServiceGridVC::sourceParams(pageNumber);
}

Value PlaylistGridVC::resultItems(const Value& reply) const {
  if (isItemList(reply)) return reply;
  if (!Util::isNonEmptyDictionary(reply)) return Value::array();
  return itemsOrEmpty(Util::get(reply, kResultsKey));
}

std::uint64_t PlaylistGridVC::pageStep() const {
  // For featured playlists `page` is an item offset, so it moves by a whole page: from 40 with 20
  // per fetch to 60. A step of 1 would fetch 19 of the 20 items again.
  return sourceType == kSourceFeaturedPlaylists ? itemsPerFetch : 1;
}

void PlaylistGridVC::followUpdate(const platform::Notification& notification) {
  const auto info = successfulFollow(notification, false);
  if (!info) return;
  // Any type other than "follow", a missing one included, is handled as an unfollow.
  const bool follow = Util::checkAndReturnString(Util::get(*info, "type")) == "follow";
  const std::string id = Util::checkAndReturnString(Util::get(*info, "typeID"));
  updateItemInLastSection(id, [&](Value& item) {
    if (!item.is_object()) return;
    Value moreInfo = PlaylistUtil::getMoreInfo(item);
    // The flag is stored as text, not as a boolean, and is written back into the item before the
    // library call, so an added playlist already carries its new state.
    moreInfo[kFollowedKey] = follow ? "true" : "false";
    item[kMoreInfoKey] = std::move(moreInfo);
    if (follow) {
      UserPlaylistManager::getSingleton().addPlaylist(item, PlaylistUtil::getSongsForPlaylist(item));
    } else {
      UserPlaylistManager::getSingleton().deletePlaylistFromDB(item);
    }
  });
}

// ---------------------------------------------------------------- new releases

void NewReleasesVC::viewDidLoad() {
  // Set before the shared loading, which sends the first request within the same call.
  setViewType(ViewType::NewReleases);
  hasBanner = false;
  ServiceGridVC::viewDidLoad();
  setTitle(kTitle);
}

Value NewReleasesVC::initialSection() const { return emptySection(SectionCode::GridCondensed); }

Value NewReleasesVC::resultItems(const Value& reply) const {
  // Unlike the album grid, a bare array is not accepted here and counts as a reply without items.
  if (!Util::isNonEmptyDictionary(reply)) return Value::array();
  return itemsOrEmpty(Util::get(reply, kDataKey));
}

void NewReleasesVC::didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  GridVC::didSelectItem(collectionView, indexPath);
  // The collection view's tag picks the section in `gridData`, and the index path picks the item
  // within it. An item without data reports no tap, although the base handling has already run.
  const Value item = MediaUtil_n::getItem(indexPath.item(), MediaUtil_n::getContentsFrom(
                                                                 MediaUtil_n::getSectionData(collectionView.tag(), gridData)));
  if (!Util::isNonEmptyDictionary(item)) return;
  Util::trackPageView(kTapEvent, "a:" + MediaUtil_n::idFor(item) + ";album:" + MediaUtil_n::titleFor(item));
}

}  // namespace melvo
