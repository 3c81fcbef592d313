/*
 * Fills and pages the model of one caller-tune list. Either factory sets up the same fields, and
 * fetchData() then picks the road by `connectionType`: HTTP goes through PaginatedFeed, a search
 * through sendSocketRequest(). parseReply() appends the answer of either road to `modules`, so
 * loading a first page has to empty that list beforehand.
 */
#include "callertunes/vektune_feed.h"

#include <utility>

#include "content/typed_json.h"

namespace melvo {

namespace {

// A parameter name from the page's dictionary: [A-Za-z0-9_]+, else the fallback.
std::string feedParamName(const std::optional<Value>& data, const char* key, const char* fallback) {
  // A page made by the artist factory keeps no dictionary, so it gets the fallback keys.
  if (!data) return fallback;
  const std::optional<std::string> name = TypedJson::string(*data, key);
  if (!name || name->empty()) return fallback;
  // One bad character rejects the entire name instead of being stripped: "page-no" gives the
  // fallback, "page_no" is used as it is.
  for (unsigned char c : *name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!allowed) return fallback;
  }
  return *name;
}

}  // namespace

std::shared_ptr<VekTuneFeed> VekTuneFeed::with(const Value* data) {
  if (data == nullptr || !data->is_object()) return nullptr;
  auto feed = std::make_shared<VekTuneFeed>(Key{});
  feed->data = *data;
  feed->title = TypedJson::stringOr(*data, "title");
  feed->subtitle = TypedJson::stringOr(*data, "subtitle");
  feed->searchPlaceholderText = TypedJson::stringOr(*data, "search_placeholder", kDefaultPlaceholder);
  feed->searchApi = TypedJson::string(*data, "search_api");
  feed->apiEndpoint = TypedJson::stringOr(*data, "source");
  return feed;
}

std::shared_ptr<VekTuneFeed> VekTuneFeed::with(const std::string& endpoint, const std::string& searchApi,
                                               std::shared_ptr<VekTuneModuleCell> artist) {
  auto feed = std::make_shared<VekTuneFeed>(Key{});
  feed->subtypeArtist = true;
  // A null artist is accepted: the title stays empty and getParams() sends an empty id.
  const std::string name = artist ? artist->title : std::string();
  feed->title = name;
  feed->subtitle = kArtistSubtitle;
  feed->searchPlaceholderText = "Search " + name + " Tunes";
  feed->searchApi = searchApi;
  feed->apiEndpoint = endpoint;
  feed->moduleCellData = std::move(artist);
  return feed;
}

ParamsResult VekTuneFeed::getParams() {
  Value params = {{feedParamName(data, "page_param", kDefaultPageParam), std::to_string(currentPage)},
                  {feedParamName(data, "size_param", kDefaultSizeParam), kPageSize}};
  if (subtypeArtist) params[kArtistIdParam] = moduleCellData ? moduleCellData->id : std::string();
  return params;
}

void VekTuneFeed::removeOldData() {
  PaginatedFeed::removeOldData();
  modules.clear();
}

void VekTuneFeed::setDefaultSocket(const std::string& method) { makeDefaultSocket(method); }

void VekTuneFeed::fetchData(PageType type) {
  if (connectionType == ConnectionType::standard) {
    // The search is dropped even when the HTTP load is then skipped because one is already out.
    abandonSocketRequest();
    if (apiInProgress) return;
    if (type == PageType::first) {
      lastPageIndexes.clear();
      modules.clear();
    }
    beginHttpLoad();
    PaginatedFeed::fetchData(type);
    return;
  }
  // An HTTP load still out no longer counts as in progress. A search still awaiting its answer
  // ends the call here, before the page number can move.
  apiInProgress = false;
  if (webSocketApiInProgress) return;
  switch (type) {
    case PageType::first:
      currentPage = 1;
      lastPageIndexes.clear();
      modules.clear();
      status = ResponseStatus::unknown();
      break;
    case PageType::next:
      ++currentPage;
      break;
    case PageType::reload:
      break;
  }
  sendSocketRequest(type);
}

void VekTuneFeed::parseReply(const Value& json, ConnectionType road) {
  PaginatedFeed::parse(json, Value::object());
  std::vector<VekTuneModulePtr> page = road == ConnectionType::standard ? objectModules(json) : arrayModules(json);
  // Only the new page is sorted, so modules of earlier pages keep their section numbers.
  sortByPosition(page);
  lastPageIndexes.clear();
  for (auto& module : page) {
    // Taken before the push, so it is the section the module is about to get: with 4 modules held,
    // a page of 2 gives sections 4 and 5.
    lastPageIndexes.push_back(platform::IndexPath::forRow(0, static_cast<long>(modules.size())));
    modules.push_back(std::move(module));
  }
}

}  // namespace melvo
