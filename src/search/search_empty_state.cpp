// The search screen's empty state (recent and trending searches) and its load-more lists.
#include <algorithm>
#include <optional>
#include <string>

#include "analytics/event_entry.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/section_rows.h"
#include "dialogs/modal_util.h"
#include "detail/list_table_vc.h"
#include "feed_layout/section_types.h"
#include "feeds/grid_pages.h"
#include "foundation/disk_cache.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "platform/crypto/base64.h"
#include "platform/runtime/json_reader.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/navigation_controller.h"
#include "service/data_manager.h"
#include "search/search_vc.h"

#include <algorithm>

namespace melvo {

namespace {

constexpr const char* kRecentTitleKey = "title";
constexpr const char* kRecentSubtitleKey = "subtitle";
constexpr const char* kRecentHeaderActionKey = "headerAction";
constexpr const char* kRecentLabelKey = "label";
constexpr const char* kRecentTypeKey = "type";
constexpr const char* kRecentContentsKey = "contents";
constexpr const char* kLoadMoreParamsKey = "params";
constexpr const char* kRecentItemTypeKey = "type";

// Whether two recent-search entries are one item: records of the same type and id. A record
// without an id is one item only with an equal record.
bool isSameRecentItem(const Value& a, const Value& b) {
  const std::string id = Util::isNonEmptyDictionary(a) ? MediaUtil_n::idFor(a) : std::string();
  if (id.empty() || !Util::isNonEmptyDictionary(b)) return a == b;
  return id == MediaUtil_n::idFor(b) &&
         Util::checkAndReturnString(Util::get(a, kRecentItemTypeKey)) ==
             Util::checkAndReturnString(Util::get(b, kRecentItemTypeKey));
}

// The list with one entry per item, the first (newest) of each: an earlier version saved one
// item again whenever its record changed (a song's stream address carries the service's port).
Value foldedRecentSearches(const Value& list) {
  Value folded = Value::array();
  for (const Value& entry : list) {
    const bool seen =
        std::any_of(folded.begin(), folded.end(), [&](const Value& kept) { return isSameRecentItem(kept, entry); });
    if (!seen) folded.push_back(entry);
  }
  return folded;
}

// "RecentSearchesData" holds the archive (CBOR) of the list, as base64 text: the defaults are a
// JSON file, which keeps text but not bytes.
std::optional<Value> unarchivedRecentSearches() {
  const auto stored = platform::UserDefaults::standard().get(ModalUtil::kRecentSearchesDataKey);
  if (!stored || !stored->is_string()) return std::nullopt;
  const auto bytes = platform::crypto::base64Decode(stored->get<std::string>());
  const platform::crypto::ByteView view(bytes.data(), bytes.size());
  if (view.empty() || !disk_cache_file::archiveDepthWithin(view, platform::kMaxJsonDepth)) return std::nullopt;
  Value list = Value::from_cbor(view.begin(), view.end(), true, false);
  if (list.is_discarded()) return std::nullopt;
  return list;
}

// An empty-state section of list rows.
Value listSection(const char* title, Value contents) {
  return Value{{kRecentTitleKey, title},
               {kRecentSubtitleKey, ""},
               {kRecentTypeKey, SectionCode::CellsStandard},
               {kRecentContentsKey, std::move(contents)}};
}

}  // namespace

void SearchVC::populateEmptyState() {
  topSearchesData = DataManager::sharedManager().getTopSearchesData();
  if (Util::isNonEmptyArray(topSearchesData) && topSearchesData.size() > kTrendingShown) {
    topSearchesData.erase(topSearchesData.begin() + static_cast<long>(kTrendingShown), topSearchesData.end());
  }
  // Only the first entry is looked at: a list that does not start with a record is dropped
  // whole.
  const Value* first = topSearchesData.is_array() && !topSearchesData.empty() ? &topSearchesData.front() : nullptr;
  if (first == nullptr || !Util::isNonEmptyDictionary(*first)) {
    topSearchesData = Value::array();
    Util::trackPageView(kTrendingErrorEvent, std::nullopt);
  }
  auto& defaults = platform::UserDefaults::standard();
  if (auto old = defaults.get(ModalUtil::kRecentSearchesKey); old && old->is_array()) {
    defaults.remove(ModalUtil::kRecentSearchesKey);
    defaults.synchronize();
  }
  const auto stored = unarchivedRecentSearches();
  recentSearchesData = stored && Util::isNonEmptyArray(*stored) ? foldedRecentSearches(*stored) : Value::array();
  initData();
}

void SearchVC::buildEmptyStateSections() {
  groupData_ = Value::array();
  if (Util::isNonEmptyArray(recentSearchesData)) {
    const std::size_t count = recentSearchesData.size();
    Value shown = recentSearchesData;
    std::string label = kClearAllLabel;
    if (count > kRecentSearchesCollapsed) {
      if (!populateAllRecentSearch) {
        shown.erase(shown.begin() + static_cast<long>(kRecentSearchesCollapsed), shown.end());
      }
      label = populateAllRecentSearch ? kCollapseLabel : kSeeAllLabel;
    }
    Value section = listSection(kRecentSearchesTitle, std::move(shown));
    section[kRecentHeaderActionKey] = Value{{kRecentLabelKey, label}};
    groupData_.push_back(std::move(section));
  }
  if (Util::isNonEmptyArray(topSearchesData)) groupData_.push_back(listSection(kTrendingTitle, topSearchesData));
}

bool SearchVC::isRecentSearchesSection(const Value& section) const {
  const Value* title = Util::get(section, kRecentTitleKey);
  return !searchTableShowing() && title != nullptr && title->is_string() &&
         title->get<std::string>() == kRecentSearchesTitle;
}

void SearchVC::populateAllSearches() {
  populateAllRecentSearch = !populateAllRecentSearch;
  initData();
}

void SearchVC::storeRecentSearches() {
  std::string archive;
  if (!disk_cache_file::appendArchive(recentSearchesData, archive, platform::kMaxJsonDepth)) return;
  auto& defaults = platform::UserDefaults::standard();
  defaults.set(ModalUtil::kRecentSearchesDataKey, platform::crypto::base64Encode(platform::crypto::asBytes(archive)));
  defaults.synchronize();
}

void SearchVC::addToRecentSearches(const Value& item) {
  if (!recentSearchesData.is_array()) recentSearchesData = Value::array();
  // One item is one entry, the newest record kept: the earlier entries of it go, whatever else
  // of their record changed since (a song's stream address carries the service's port).
  Value kept = Value::array();
  for (const Value& entry : recentSearchesData) {
    if (!isSameRecentItem(entry, item)) kept.push_back(entry);
  }
  while (kept.size() >= kRecentSearchesKept) kept.erase(kept.end() - 1);
  kept.insert(kept.begin(), item);
  recentSearchesData = std::move(kept);
  storeRecentSearches();
  initData();
}

void SearchVC::deleteRecentSearches(const Value& item) {
  if (!Util::isNonEmptyDictionary(item) || !recentSearchesData.is_array()) return;
  const std::string id = MediaUtil_n::idFor(item);
  Value kept = Value::array();
  for (const Value& entry : recentSearchesData) {
    if (Util::isNonEmptyDictionary(entry) && MediaUtil_n::idFor(entry) == id) continue;
    kept.push_back(entry);
  }
  recentSearchesData = std::move(kept);
  storeRecentSearches();
  initData();
}

void SearchVC::loadMore(const Value& item, long) {
  if (!Util::isNonEmptyDictionary(item)) return;
  const int kind = MediaUtil_n::getLoadMoreType(item);
  const Value* params = Util::get(item, kLoadMoreParamsKey);
  const std::string paramsText = (Util::isNonEmptyDictionary(params) ? *params : Value::object()).dump();
  const std::string query = getCurrentQuery();

  // The list or grid of the kind, and its ViewType; nothing opens for another kind.
  platform::ViewControllerPtr page;
  PagedScreen* paged = nullptr;
  MelvoVC_n* screen = nullptr;
  auto make = [&](auto made, int screenType) {
    paged = made.get();
    screen = made.get();
    made->setViewType(screenType);
    page = std::move(made);
  };
  switch (kind) {
    case MediaTypes::Song: make(ListTableVC::create(), ViewType::SearchMoreSongs); break;
    case MediaTypes::Album: make(std::make_shared<AlbumGridVC>(), ViewType::SearchMoreAlbums); break;
    case MediaTypes::Playlist: make(std::make_shared<PlaylistGridVC>(), ViewType::SearchMorePlaylists); break;
    case MediaTypes::Artist: make(ListTableVC::create(), ViewType::SearchMoreArtists); break;
    case MediaTypes::Episode: make(ListTableVC::create(), ViewType::SearchMoreEpisodes); break;
    case MediaTypes::Show: make(std::make_shared<ShowGridVC>(), ViewType::SearchMoreShows); break;
    case MediaTypes::Video: make(ListTableVC::create(), ViewType::SearchMoreVideos); break;
    default: return;
  }
  paged->entityId = query;
  paged->searchParams = paramsText;
  paged->sourceType = ServiceGridVC::kSourceSearch;
  paged->entityType = kind;
  page->setTitle(ServiceGridVC::searchMoreTitle(query, kind));
  screen->topSrcData = getTopSourceDict();
  if (auto nc = navigationController()) {
    nc->push(page, true);
    nc->setNavigationBarHidden(false);
  }
}

}  // namespace melvo
