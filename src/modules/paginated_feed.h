#pragma once
// `PaginatedFeed`: the paged request model of the newer screens, a BaseApiModel with a page
// counter and the end-of-content rule. The grid feeds, the caller-tune list feed and the
// explore feed derive from it. Also here: the filter tags of a grid feed (`Tag`, `TagsApi`).
//
// Calling order: make the feed (std::make_shared), set its delegate, fetchData(first); the reply
// arrives as parse() then didFetchSuccessfully() or didFail() to the delegate, on the main loop;
// then fetchData(next) while the status is not contentOver. fetchData does not look at
// apiInProgress: callers keep from asking twice for the same page.
//
// Every `first` starts a new generation: the results of earlier pages are cleared (queued on the
// main loop, so it runs after the current work and before any reply), and a reply to a request
// made before it is dropped whole (not parsed, no outcome for the delegate), so an old page never
// lands in the new list.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/cell_type.h"
#include "modules/content_type.h"
#include "modules/module_cell.h"
#include "platform/runtime/value.h"
#include "platform/ui/index_path.h"
#include "service/base_api_model.h"

namespace melvo {

class PaginatedFeed : public BaseApiModel {
 public:
  enum class PageType : std::uint8_t { first = 0, reload = 1, next = 2 };

  PaginatedFeed() = default;

  // Positions of the items the last reply added (filled by subclasses).
  std::vector<platform::IndexPath> lastPageIndexes;
  int startPage = 1;
  int currentPage = 1;

  // first: queues removeOldData(), status unknown, currentPage = startPage; reload keeps the
  // counter; next adds one. Then apiInProgress, latestParams = getParams(), and the request.
  virtual void fetchData(PageType type);
  // Clears the results of the previous pages; subclasses extend it.
  virtual void removeOldData();
  // BaseApiModel's rule, then contentOver when the reply's "last_page" is the Boolean true
  // (JSON true or the number 1).
  void parse(const Value& json, const Value& params) override;

  // How many `first` requests this feed has started, or requests it abandoned (the generation of
  // its current list).
  std::uint64_t generation() const { return generation_; }
  // Gives up the request out, if any: its reply is dropped whole and apiInProgress is cleared, so
  // the next page can be asked for (a tag switch: the page asked for belongs to the tag left).
  void abandonRequest();

 private:
  class PageRequest;
  std::uint64_t generation_ = 0;
};

class Tag;

// The filter tags of a grid feed's request dictionary.
class TagsApi {
 public:
  // Nothing when "tags" is not an array of dictionaries (missing included).
  static std::shared_ptr<TagsApi> from(const Value& data);

  std::vector<std::shared_ptr<Tag>> cellsData;  // in the order received
  std::optional<std::string> endPoint;          // "source" when it is a string
  int focusedIndex = 0;
};

// One filter tag, with a stored copy of the grid feed's results for it.
class Tag {
 public:
  // Never fails.
  explicit Tag(const Value& dictionary);

  std::string name;
  ContentType type = ContentType::none;  // "type_param_value" as a raw content kind, else none
  VerticalScrollTypes resultsScrollType;  // "source_view", with meta unless "hideMeta" is true
  bool isSelected = false;
  ResponseStatus status;
  int currentPage = 1;
  std::vector<ModuleCellPtr> cellsData;
  std::vector<platform::IndexPath> lastPageIndexes;

  // Takes a copy of a grid feed's status, current page, items and last page indexes as they
  // are now (any feed with those four members: the vertical grid feed).
  template <class GridFeed>
  void setData(const GridFeed& response) {
    status = response.status;
    currentPage = response.currentPage;
    cellsData = response.cellsData;
    lastPageIndexes = response.lastPageIndexes;
  }
};

}  // namespace melvo
