/*
 * Loads the home tab's modules over HTTP or, during a search, over the websocket, and keeps them
 * ordered by position. fetchData() chooses the road, and parseReply() treats the answer by the
 * road it came on. With `isRequestVekTuneVC` set, an HTTP reply goes through keepRequestModule(),
 * which leaves at most one module.
 */
#include "callertunes/vektune_home_feed.h"

#include "content/typed_json.h"

namespace melvo {

namespace {

constexpr const char* kHomeTrendingType = "TrendingVekTune";
constexpr const char* kHomeSongType = "song";

bool qualifiesForRequestVariant(const VekTuneModule& module) {
  if (!module.viewMore || !module.viewMore->is_object()) return false;
  // A missing type equals neither name, so such a module does not qualify.
  const auto type = TypedJson::string(*module.viewMore, "type");
  return type == kHomeTrendingType || type == kHomeSongType;
}

}  // namespace

void VekTuneHomeFeed::setDefaultSocket(const std::string& method) {
  makeDefaultSocket(method);
  searchApi = method;
}

void VekTuneHomeFeed::fetchData(PaginatedFeed::PageType type) {
  if (connectionType == ConnectionType::standard) {
    abandonSocketRequest();
    makeGetRequest();
    return;
  }
  apiInProgress = false;
  // Tested before the clearing below, so a repeated call leaves the pending search's list and
  // status alone.
  if (webSocketApiInProgress) return;
  modules.clear();
  status = ResponseStatus::unknown();
  sendSocketRequest(type);
}

void VekTuneHomeFeed::makeGetRequest() {
  if (apiInProgress) return;
  modules.clear();
  beginHttpLoad();
  BaseApiModel::makeGetRequest();
}

void VekTuneHomeFeed::parseReply(const Value& json, ConnectionType road) {
  BaseApiModel::parse(json, Value::object());
  if (road == ConnectionType::standard) {
    modules.clear();
    if (isRequestVekTuneVC) {
      keepRequestModule(json);
    } else {
      modules = objectModules(json);
    }
  } else {
    for (auto& module : arrayModules(json)) modules.push_back(std::move(module));
  }
  sortByPosition(modules);
}

void VekTuneHomeFeed::keepRequestModule(const Value& json) {
  // The first match in the order of objectModules() wins, before parseReply() sorts; without a
  // match `modules` stays empty.
  for (const auto& kept : objectModules(json)) {
    if (!qualifiesForRequestVariant(*kept)) continue;
    Value rebuilt = kept->originalJSON;
    rebuilt["scroll_type"] = kRequestLayout;
    auto module = std::make_shared<VekTuneModule>(kept->name, rebuilt);
    if (const Value* items = TypedJson::member(json, module->source)) module->setCellsData(*items);
    modules.push_back(std::move(module));
    return;
  }
}

}  // namespace melvo
