#pragma once
// `VekTuneFeed`: the model of one caller-tune list page (a menu, or one artist's tunes). Over
// HTTP it pages its own method (`apiEndpoint`) through PaginatedFeed, appending each page's
// modules; while the user searches in it (`connectionType` webSocket) it sends the search over
// its websocket client. The road rules shared with the home feed are in connection_type.h.
//
// Parameters: the page key ("page_param" of the page's dictionary) = currentPage, the size key
// ("size_param") = "10", and for an artist page "id" = the artist's id. A key is used only when
// it is made of [A-Za-z0-9_] (the URL builder encodes values, not keys); otherwise, or when
// absent, the page key is "p" and the size key "n".
#include <memory>
#include <optional>
#include <string>

#include "callertunes/connection_type.h"
#include "modules/paginated_feed.h"
#include "modules/vek_tune_module.h"

namespace melvo {

class VekTuneFeed : public VekTuneRoadFeed<PaginatedFeed> {
 public:
  static constexpr const char* kDefaultPlaceholder = "Search VekTune";
  static constexpr const char* kArtistSubtitle =
      "Say \u201CHello\u201D, to your loved ones with some of your favourite artist\u2019s voice!";
  static constexpr const char* kDefaultPageParam = "p";
  static constexpr const char* kDefaultSizeParam = "n";
  static constexpr const char* kPageSize = "10";
  static constexpr const char* kArtistIdParam = "id";

  // A menu page from its dictionary ("title", "subtitle", "search_placeholder", "search_api",
  // "source", "page_param", "size_param"); nothing without one (nullptr or not a dictionary).
  static std::shared_ptr<VekTuneFeed> with(const Value* data);
  // An artist's page: `endpoint` paged for the artist item `artist`, searched with `searchApi`.
  static std::shared_ptr<VekTuneFeed> with(const std::string& endpoint, const std::string& searchApi,
                                           std::shared_ptr<VekTuneModuleCell> artist);

  std::optional<Value> data;
  std::shared_ptr<VekTuneModuleCell> moduleCellData;
  std::string apiEndpoint;
  bool subtypeArtist = false;
  std::string title;
  std::string subtitle;
  std::optional<std::string> searchApi;
  std::string searchPlaceholderText = kDefaultPlaceholder;

  std::string apiEndPoint() override { return apiEndpoint; }
  ParamsResult getParams() override;
  void removeOldData() override;
  // A new websocket client for `method` replaces the old one (released), connecting.
  void setDefaultSocket(const std::string& method);
  // Loads by `connectionType`: the paged HTTP fetch, or the websocket road (first: page 1 and
  // an empty list; next: the next page; reload: the same page).
  void fetchData(PageType type) override;

  // Reads a reply by the rules of `road`: the paging rule, then its modules appended after the
  // earlier pages', `lastPageIndexes` naming their sections.
  void parseReply(const Value& json, ConnectionType road) override;

  struct Key {};
  explicit VekTuneFeed(Key) {}
};

}  // namespace melvo
