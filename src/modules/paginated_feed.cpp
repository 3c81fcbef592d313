/*
 * Runs paged requests so that a late reply cannot land in a list that has been restarted. Each
 * fetch wraps the feed in a PageRequest stamped with the current generation, and replies pass
 * through it to the feed only while the stamp still matches. Starting over or abandoning a request
 * raises the generation, which makes earlier requests stale without having to cancel them. The tag
 * types at the end read their fields from a dictionary, with fallbacks for absent values.
 */
#include "modules/paginated_feed.h"

#include <utility>

#include "content/typed_json.h"
#include "platform/runtime/dispatch.h"

namespace melvo {

// Stands in the request's place for one fetch: asks the feed for the method and parameters, and
// hands the outcome on only while the feed has started no `first` since the fetch began.
class PaginatedFeed::PageRequest : public BaseApiModelProtocol {
 public:
  PageRequest(std::shared_ptr<PaginatedFeed> feed, std::uint64_t generation)
      : feed_(std::move(feed)), generation_(generation) {}

  // Endpoint and parameters pass through unchecked, since they shape the request; only the
  // outcomes are filtered by generation.
  std::string apiEndPoint() override { return feed_->apiEndPoint(); }
  ParamsResult getParams() override { return feed_->getParams(); }
  void parse(const Value& json, const Value& params) override {
    if (current()) feed_->parse(json, params);
  }
  void parseTaking(Value&& json, const Value& params) override {
    if (current()) feed_->parseTaking(std::move(json), params);
  }
  std::optional<ThrownError> parseData(const std::string& data, const Value& params) override {
    // A stale reply reports no error, so dropping it does not look like a failed parse.
    return current() ? feed_->parseData(data, params) : std::nullopt;
  }
  std::optional<ThrownError> parseDataTaking(std::string&& data, const Value& params) override {
    return current() ? feed_->parseDataTaking(std::move(data), params) : std::nullopt;
  }
  void didFetchSuccessfully(const Value& params) override {
    if (current()) feed_->didFetchSuccessfully(params);
  }
  void didFail(const MelvoError& error, const Value& params) override {
    if (current()) feed_->didFail(error, params);
  }

 private:
  // A request stamped 3 is stale once a new first page or abandonRequest has moved the feed to 4;
  // reload and next leave the number alone, so their requests share it.
  bool current() const { return feed_->generation_ == generation_; }

  // A strong reference: the feed lives at least as long as its request.
  std::shared_ptr<PaginatedFeed> feed_;
  std::uint64_t generation_;
};

void PaginatedFeed::fetchData(PageType type) {
  switch (type) {
    case PageType::first: {
      // Raised before the request is made below, so the new request carries the new number and the
      // older ones no longer match.
      ++generation_;
      // The queued clearing holds the feed weakly, so it does nothing if the feed is gone by then.
      std::weak_ptr<BaseApiModel> weak = weak_from_this();
      platform::DispatchQueue::main().async([weak] {
        if (auto feed = std::dynamic_pointer_cast<PaginatedFeed>(weak.lock())) feed->removeOldData();
      });
      status = ResponseStatus::unknown();
      currentPage = startPage;
      break;
    }
    case PageType::reload:
      break;
    case PageType::next:
      // The counter moves before the request is built and is not put back here if the request
      // fails.
      ++currentPage;
      break;
  }
  auto self = std::dynamic_pointer_cast<PaginatedFeed>(weak_from_this().lock());
  if (!self) {
    // A feed that is not shared cannot be held by its request.
    makeGetRequest();
    return;
  }
  makeGetRequest(std::make_shared<PageRequest>(std::move(self), generation_));
}

void PaginatedFeed::abandonRequest() {
  if (!apiInProgress) return;
  // The dropped reply will reach none of the feed's handlers, so the progress flag has to be
  // cleared here. The page counter keeps its value.
  ++generation_;
  apiInProgress = false;
}

void PaginatedFeed::removeOldData() { lastPageIndexes.clear(); }

void PaginatedFeed::parse(const Value& json, const Value& params) {
  // The base rule goes first so that the end-of-content status has the last word. A missing flag
  // compares unequal to true and leaves the base's status.
  BaseApiModel::parse(json, params);
  if (TypedJson::boolean(json, "last_page") == true) status = ResponseStatus::contentOver();
}

std::shared_ptr<TagsApi> TagsApi::from(const Value& data) {
  const Value* tags = TypedJson::objectArray(data, "tags");
  if (tags == nullptr) return nullptr;
  auto api = std::make_shared<TagsApi>();
  for (const Value& tag : *tags) api->cellsData.push_back(std::make_shared<Tag>(tag));
  api->endPoint = TypedJson::string(data, "source");
  return api;
}

// An absent or unrecognised type ends as none. The flag is inverted on the way in: hideMeta true
// passes false for showing meta, while a missing one passes true.
Tag::Tag(const Value& dictionary)
    : name(TypedJson::stringOr(dictionary, "name")),
      type(ContentTypes::fromRawValue(TypedJson::stringOr(dictionary, "type_param_value")).value_or(ContentType::none)),
      resultsScrollType(VerticalScrollTypes::from(TypedJson::string(dictionary, "source_view"),
                                                  !TypedJson::boolean(dictionary, "hideMeta").value_or(false))),
      status(ResponseStatus::unknown()) {}

}  // namespace melvo
