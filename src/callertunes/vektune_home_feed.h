#pragma once
// `VekTuneHomeFeed`: the model of the caller-tune home tab. Over HTTP it loads
// "vektunepage.getHomepageData" (common parameters only) into `modules`; while the user searches
// (`connectionType` webSocket) it sends the search over its websocket client and shows the
// answer instead. Modules without items are dropped; the rest are ordered by position. The
// road rules shared with the list feed are in connection_type.h.
//
// Calling order: make it with std::make_shared, set `delegate`, setDefaultSocket(method) for the
// search method, set `connectionType` (and the client's `query`) and call fetchData(first).
// The outcome reaches the delegate on the main loop: didFetchSuccessfully or didFail (HTTP
// outcomes carry the request's parameters with "ApiType", websocket ones an empty dictionary).
#include <string>

#include "callertunes/connection_type.h"
#include "service/base_api_model.h"

namespace melvo {

class VekTuneHomeFeed : public VekTuneRoadFeed<BaseApiModel> {
 public:
  static constexpr const char* kMethod = "vektunepage.getHomepageData";
  // The layout the request variant's module is rebuilt in.
  static constexpr const char* kRequestLayout = "CELLS_STANDARD";

  // The home screen runs as its request variant: an HTTP reply keeps only the first trending or
  // song module (view-more type "TrendingVekTune" or "song"), rebuilt in the CELLS_STANDARD layout.
  bool isRequestVekTuneVC = false;
  // The method name given to the last setDefaultSocket().
  std::string searchApi;

  std::string apiEndPoint() override { return kMethod; }
  // A new websocket client for `method` replaces the old one (released), connecting.
  void setDefaultSocket(const std::string& method);
  // Loads by `connectionType`; the page type only moves the websocket client's page.
  void fetchData(PaginatedFeed::PageType type);
  // The HTTP load alone (leaves webSocketApiInProgress as it is); nothing while one is out.
  void makeGetRequest() override;

  // Reads a reply by the rules of `road` into `modules` (replaced on the HTTP road; the
  // websocket road appends to what its load left).
  void parseReply(const Value& json, ConnectionType road) override;

 private:
  // The request variant's pick of an HTTP reply's modules.
  void keepRequestModule(const Value& json);
};

}  // namespace melvo
