// The single-source list page: its request by source, the merging of pages, the episode sort
// tabs and the follow and library updates of its rows.
#include "detail/list_table_vc.h"

#include "content/media_util.h"
#include "content/module_sections.h"
#include "feed_layout/section_types.h"
#include "feeds/feed_values.h"
#include "foundation/value_guards.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "service/settings.h"
#include "shell/segment_tabs.h"

namespace melvo {

namespace {

constexpr const char* kEpisodeSortOrderPrefix = "kEpisodeSortOrder";
constexpr const char* kListContentsKey = "contents";
constexpr const char* kListFollowedKey = "is_followed";
// `cellSecondOption` 2: rows show a like button, which a library change redraws.
constexpr int kRowLikeOption = 2;

}  // namespace

std::shared_ptr<ListTableVC> ListTableVC::create() { return std::make_shared<ListTableVC>(); }

// For the show id "123" the key is "kEpisodeSortOrder_123". sortBy writes under it and
// paramsForPage reads it back, so a changed format loses the orders users have already chosen.
std::string ListTableVC::episodeSortOrderKey(const std::string& showId) {
  return std::string(kEpisodeSortOrderPrefix) + "_" + showId;
}

void ListTableVC::viewDidLoad() {
  showNavShadow = true;
  ListVC::viewDidLoad();
  // storeItems writes into the last section and drops the items when there is none, so this empty
  // section has to exist before the first reply arrives.
  setGroupData(Value::array({Value{{"title", ""},
                                   {"subtitle", ""},
                                   {"noHeader", true},
                                   {"type", SectionCode::CellsStandard},
                                   {kListContentsKey, Value::array()}}}));
  // Set before the first request, because the size is both sent as "n" and compared with the
  // number of results to find the end of the list.
  if (sourceType == kSourceSearch) itemsPerFetch = kSearchPageSize;
  initSortTabs();
  if (sortTabs) view()->bringSubviewToFront(sortTabs);
  if (blockDefaultFetch) return;
  // The loader first: a source without a request shows the empty state at once, which a
  // loader turning for good must not cover.
  showLoading();
  fetchDataForPage(page);
}

void ListTableVC::initSortTabs() {
  // The order must be set before the view loads. paramsForPage fills an empty one only later,
  // while building the request, and no tabs are made then.
  if (sortOrder.empty() || sourceType != kSourceShow) return;
  std::weak_ptr<ListTableVC> weak = std::static_pointer_cast<ListTableVC>(shared());
  // The handlers hold the page weakly, so a tab cannot keep a closed page alive. The order can be
  // captured as a bare pointer because both values are constants of static lifetime.
  auto sortWith = [weak](const char* order) {
    return [weak, order] {
      if (auto self = weak.lock()) self->sortBy(order);
    };
  };
  sortTabs = SegmentTabs::initInView(std::static_pointer_cast<MelvoVC_n>(shared()),
                                     {{kOldestTab, sortWith(kAscending)}, {kNewestTab, sortWith(kDescending)}},
                                     platform::EdgeInsets{0, 0, 0, 0});
  // The index follows the tab order above: 0 is "Oldest", 1 is "Newest". Any order other than
  // "desc" selects "Oldest".
  if (sortTabs) sortTabs->setCurrentTab(sortOrder == kDescending ? 1 : 0);
}

std::string ListTableVC::methodForSource() const {
  switch (sourceType) {
    case kSourceShow: return kShowEpisodesMethod;
    case kSourceSearch: return kSearchMoreMethod;
    case kSourceChannel: return kChannelMethod;
    // The empty name is how fetchDataForPage learns that the source has no request.
    default: return {};
  }
}

Value ListTableVC::paramsForPage(std::uint64_t pageNumber) {
  Value params = {{"p", std::to_string(pageNumber)}, {"n", std::to_string(itemsPerFetch)}};
  if (sourceType == kSourceShow) {
    // The order is the one already set, else the one stored for this show, else "asc". It is kept
    // in sortOrder, so later pages ask for the same order and sortBy compares with the one really
    // in use.
    if (sortOrder.empty()) sortOrder = platform::UserDefaults::standard().string(episodeSortOrderKey(entityId)).value_or("");
    if (sortOrder.empty()) sortOrder = kAscending;
    params["show_id"] = entityId;
    params["sort_order"] = sortOrder;
    params["season_number"] = std::to_string(season);
  } else if (sourceType == kSourceSearch) {
    params["query"] = entityId;
    params["params"] = searchParams;
  } else if (sourceType == kSourceChannel) {
    params["channel_id"] = entityId;
    // The service takes the plural: a type string "song" is sent as "songs".
    params["entity_type"] = MediaUtil_n::getMediaTypeString(entityType) + "s";
  }
  return params;
}

void ListTableVC::fetchDataForPage(std::uint64_t pageNumber) {
  if (isFetching) return;
  isFetching = true;
  const std::string method = methodForSource();
  if (method.empty()) {
    // No source to ask: the flag stays set, so nothing is asked for later either.
    changingScope(false);
    showEmptyState();
    return;
  }
  // isFirstPageRequest and finishPage read this when the reply comes, to tell a replacing page
  // from an appended one and to count the next page.
  requestedPage_ = pageNumber;
  const Value params = paramsForPage(pageNumber);
  sendPageRequest([method, params](ReplyHandler onReply, FailureHandler onFailure) {
    API::GET(
        method, &params, true, false, [onReply](const Value& reply) { onReply(reply); },
        [onFailure](const OptionalError&) { onFailure(); });
  });
}

void ListTableVC::sendPageRequest(const std::function<void(ReplyHandler, FailureHandler)>& send) {
  std::weak_ptr<ListTableVC> weak = std::static_pointer_cast<ListTableVC>(shared());
  // The generation is fixed at sending. A request sent in generation 0 is ignored once a sort has
  // raised it to 1, on success and on failure alike, so it cannot clear an isFetching flag that
  // now belongs to the newer request.
  const std::uint64_t generation = generation_;
  send(
      [weak, generation](const Value& reply) {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->parseResults(reply);
        self->hideLoading();
      },
      [weak, generation] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->pageFailed();
      });
}

void ListTableVC::pageFailed() {
  // page has not moved, since only finishPage advances it, so the next fetch asks for the failed
  // page again.
  isFetching = false;
  if (!isFirstPageRequest()) return;
  changingScope(false);
  showEmptyState();
}

void ListTableVC::storeItems(const Value& items, bool append) {
  Value sections = groupData_;
  if (!Util::isNonEmptyArray(sections)) return;
  Value section = sections.back();
  if (!section.is_object()) section = Value::object();
  // With 20 items stored and 20 new ones, appending gives 40, while a first page starts from an
  // empty array. Items are not compared with those already there, so a repeated one appears twice.
  Value contents = append ? MediaUtil_n::getContentsFrom(section) : Value::array();
  if (!contents.is_array()) contents = Value::array();
  for (const auto& item : items) contents.push_back(item);
  section[kListContentsKey] = std::move(contents);
  sections.back() = std::move(section);
  setGroupData(std::move(sections));
}

void ListTableVC::finishPage(bool reachedEnd) {
  endReached = reachedEnd;
  if (endReached) {
    stopPaginationSpinner();
  } else {
    page = requestedPage_ + 1;
    startPaginationSpinner();
  }
  isFetching = false;
  changingScope(false);
  initData();
}

void ListTableVC::parseResults(const Value& reply) {
  Value results = Value::array();
  // A reply is either the bare array of items or an object with an array under "results". Anything
  // else, null included, counts as an empty page.
  if (Util::isNonEmptyArray(reply)) {
    results = reply;
  } else if (Util::isNonEmptyDictionary(reply)) {
    if (const Value* found = Util::get(reply, "results"); found != nullptr && found->is_array()) results = *found;
  }
  if (!results.empty()) {
    storeItems(results, !isFirstPageRequest());
    // With a page size of 20, 13 results end the list and 20 keep it open. A list of exactly 40
    // items therefore needs a third request, whose empty reply ends paging below.
    finishPage(results.size() < itemsPerFetch);
    return;
  }
  isFetching = false;
  endReached = true;
  stopPaginationSpinner();
  if (isFirstPageRequest()) {
    changingScope(false);
    showEmptyState();
  }
}

void ListTableVC::restartPaging() {
  // Raised first, so that a reply still in flight is dropped.
  ++generation_;
  page = firstPage();
  endReached = false;
  // The scroll to the top of the scope change must not ask for a next page of the old order.
  isFetching = true;
  changingScope(true);
  // Cleared again because fetchDataForPage returns at once while the flag is set, and the dropped
  // reply of the old order would never clear it.
  isFetching = false;
  fetchDataForPage(page);
}

void ListTableVC::sortBy(const std::string& order) {
  if (order.empty() || order == sortOrder) return;
  sortOrder = order;
  auto& defaults = platform::UserDefaults::standard();
  defaults.set(episodeSortOrderKey(entityId), order);
  defaults.synchronize();
  restartPaging();
}

void ListTableVC::libraryUpdate(const platform::Notification& notification) {
  ListVC::libraryUpdate(notification);
  if (!Util::isNonEmptyString(Util::get(notification.userInfo, "type"))) return;
  if (Settings::singleton().cellSecondOption() == kRowLikeOption && mainTable) mainTable->reloadData();
}

void ListTableVC::followUpdate(const platform::Notification& notification) {
  ListVC::followUpdate(notification);
  const auto info = feed_values::successfulFollow(notification.userInfo, true);
  if (!info) return;
  const std::string person = Util::checkAndReturnString(Util::get(*info, "personType"));
  if (person != "artist" && person != "user") return;
  const std::string id = Util::checkAndReturnString(Util::get(*info, "typeID"));
  const bool follow = Util::checkAndReturnString(Util::get(*info, "type")) == "follow";
  if (!Util::isNonEmptyArray(groupData_)) return;
  Value sections = groupData_;
  Value contents = MediaUtil_n::getContentsFrom(sections.back());
  if (!contents.is_array()) return;
  for (auto& row : contents) {
    if (!row.is_object() || MediaUtil_n::idFor(row) != id) continue;
    // The flag is stored as the text "true" or "false", not as a boolean.
    row[kListFollowedKey] = follow ? "true" : "false";
    sections.back()[kListContentsKey] = std::move(contents);
    setGroupData(std::move(sections));
    initData();
    // The loop must stop here: contents has been moved into sections and can no longer be
    // iterated. Only the first row with the id is changed.
    return;
  }
}

Value ListTableVC::getEntities() const {
  // Reads the first section where storeItems writes the last. They are the same one as long as the
  // list has the single section made in viewDidLoad.
  if (!groupData_.is_array() || groupData_.empty() || !Util::isNonEmptyDictionary(groupData_.front())) {
    return Value::array();
  }
  Value contents = MediaUtil_n::getContentsFrom(groupData_.front());
  return contents.is_array() ? contents : Value::array();
}

}  // namespace melvo
