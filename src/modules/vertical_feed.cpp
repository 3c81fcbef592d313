/*
 * Pages one service method's items into cells. The endpoint, the parameters and the layout each
 * give a non-empty search query first say, then the tags, then the request dictionary. Replies and
 * failures must pass isCurrent before they change the status, the page counter or the cells.
 * Accepted items go through addPage, which also saves the list in the focused tag, and updateTag
 * later restores it from there. The two subclasses at the end only add to the parameters the base
 * has built.
 */
#include "modules/vertical_feed.h"

#include <string_view>

#include "content/module_sections.h"
#include "content/typed_json.h"
#include "playback/player_logic.h"

namespace melvo {

namespace {

// A parameter name from the request dictionary goes into the query only when it is a plain
// name; anything else (empty, "&", "=", spaces) would add or change other parameters.
bool isPlainParamName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

// A missing, non-string or non-plain name gives the fallback: "page_param" of "page" is used as it
// stands, while "a&b" gives "p".
std::string verticalParamName(const Value& data, std::string_view key, const char* fallback) {
  const auto name = TypedJson::string(data, key);
  return name && isPlainParamName(*name) ? *name : std::string(fallback);
}

// The layout name: "scroll_type" when present (a non-string gives none), else "source_view".
std::optional<std::string> verticalLayoutName(const Value& data) {
  if (const Value* scrollType = TypedJson::member(data, "scroll_type")) return TypedJson::string(scrollType);
  return TypedJson::string(data, "source_view");
}

std::string nowPlayingId() { return TypedJson::stringOr(PlayerLogic::singleton().getNowPlaying(), "id"); }

}  // namespace

// The layout flag is the reverse of "hideMeta", and a missing or non-boolean value counts as
// false, so the flag is then true. The search delegate is not set here, because no shared_ptr owns
// the feed yet.
VerticalFeed::VerticalFeed(const Value& dictionary)
    : data(dictionary),
      defaultScrollType(VerticalScrollTypes::from(verticalLayoutName(dictionary),
                                                  !TypedJson::boolean(dictionary, "hideMeta").value_or(false))),
      searchApi(SearchApi::from(dictionary)),
      tagsApi(TagsApi::from(dictionary)),
      title(TypedJson::stringOr(dictionary, "title")),
      currentPlayingId(nowPlayingId()) {}

// Called by make once a shared_ptr owns the feed; shared_from_this would throw inside the
// constructor.
void VerticalFeed::adoptSearch() {
  if (searchApi) searchApi->delegate = std::dynamic_pointer_cast<VerticalFeed>(shared_from_this());
}

std::string VerticalFeed::pageParam() const { return verticalParamName(data, "page_param", kDefaultPageParam); }
std::string VerticalFeed::sizeParam() const { return verticalParamName(data, "size_param", kDefaultSizeParam); }
std::int64_t VerticalFeed::pageSize() const { return TypedJson::integer(data, "default_size").value_or(kDefaultPageSize); }

std::string VerticalFeed::apiEndPoint() {
  // A search model with an empty query does not count as a search and falls through to the next
  // source.
  if (searchApi && !searchApi->query().empty()) return searchApi->endPoint;
  if (tagsApi && tagsApi->endPoint) return *tagsApi->endPoint;
  if (const Value* api = TypedJson::member(data, "api")) return TypedJson::stringOr(api);
  return TypedJson::stringOr(data, "source");
}

std::shared_ptr<Tag> VerticalFeed::focusedTag() const {
  // A negative index means that no tag is focused. An index past the end gives null as well, so
  // callers only test the pointer.
  if (!tagsApi || tagsApi->focusedIndex < 0) return nullptr;
  const auto index = static_cast<std::size_t>(tagsApi->focusedIndex);
  return index < tagsApi->cellsData.size() ? tagsApi->cellsData[index] : nullptr;
}

ParamsResult VerticalFeed::getParams() {
  // Later writes win: the tag's type replaces one from the search, and the page and size replace
  // anything under their names. With no search, no tag and an empty dictionary, page 2 gives p="2"
  // and n="10", both as strings.
  Value params = Value::object();
  std::optional<Value> search = searchApi && !searchApi->query().empty() ? searchApi->params() : std::nullopt;
  if (search) params = std::move(*search);
  // A search typed under a tag looks within that tag's type: the Albums filter lists albums only.
  if (const auto tag = focusedTag()) params[kTypeParam] = std::string(ContentTypes::rawValue(tag->type));
  params[pageParam()] = std::to_string(currentPage);
  params[sizeParam()] = std::to_string(pageSize());
  return params;
}

bool VerticalFeed::isCurrent(const Value& params) const {
  // The comparison is by value and includes the page number, so a reply for page 2 no longer
  // counts once page 3 is the last request.
  if (!params.is_object() || !latestParams || params != *latestParams) return false;
  const auto type = TypedJson::string(params, kTypeParam);
  const auto tag = focusedTag();
  // This covers a focus that moved after the request was sent: a reply for one type is not taken
  // under a tag of another. Parameters without a type, or a feed without a focused tag, pass.
  return !type || !tag || *type == ContentTypes::rawValue(tag->type);
}

void VerticalFeed::parse(const Value& json, const Value& params) {
  if (!isCurrent(params)) return;
  // The base applies its paging rule before the new cells are appended.
  PaginatedFeed::parse(json, params);
  addPage(TypedJson::objectArray(TypedJson::firstPresent(json, {"data", "results"})), nullptr);
}

void VerticalFeed::parseTaking(Value&& json, const Value& params) {
  // The reply is stored first, so that the items are moved out of the feed's own copy and each
  // cell takes its item without a deep copy.
  originalJSON = std::move(json);
  if (!isCurrent(params)) return;
  Value& reply = *originalJSON;
  PaginatedFeed::parse(reply, params);
  const Value* items = TypedJson::objectArray(TypedJson::firstPresent(reply, {"data", "results"}));
  // The kept reply is this feed's own: its items may move into their cells.
  addPage(items, const_cast<Value*>(items));
}

void VerticalFeed::addPage(const Value* items, Value* movable) {
  // Holds the positions of this page only, so a reply without items leaves it empty.
  lastPageIndexes.clear();
  const CellType cellType = scrollType().cellType();
  const auto added = [&](ModuleCellPtr cell) {
    // The index is taken after the push: with 10 cells already held, the first new one is item 10
    // of section 0.
    cellsData.push_back(std::move(cell));
    lastPageIndexes.push_back(platform::IndexPath::forItem(static_cast<long>(cellsData.size()) - 1, 0));
  };
  if (movable != nullptr) {
    for (Value& item : *movable) added(std::make_shared<ModuleCell>(std::move(item), cellType));
    *movable = Value::array();  // the items live in the cells now
  } else if (items != nullptr) {
    for (const Value& item : *items) added(std::make_shared<ModuleCell>(item, cellType));
  }
  // Runs after the cells and positions are complete, because updateTag shows exactly what is saved
  // here.
  if (const auto tag = focusedTag()) tag->setData(*this);
}

void VerticalFeed::didFetchSuccessfully(const Value& params) {
  if (!isCurrent(params)) return;
  PaginatedFeed::didFetchSuccessfully(params);
  // A reply the base turns into a failure (an error envelope, no status) failed its page too.
  const auto kind = status.kind();
  // The status is read after the base call, since the base is what sets it.
  if (kind == ResponseStatus::Case::error || kind == ResponseStatus::Case::unknown) stepBackAfterFailure();
}

void VerticalFeed::didFail(const MelvoError& error, const Value& params) {
  if (!isCurrent(params)) return;
  // The base goes first, while the counter still names the page that failed.
  PaginatedFeed::didFail(error, params);
  stepBackAfterFailure();
}

void VerticalFeed::stepBackAfterFailure() {
  // The first page has nothing before it, so the counter stays. With a start page of 1, a failed
  // page 3 takes it from 3 to 2.
  if (currentPage <= startPage) return;
  --currentPage;
  // Kept equal to the feed's counter, or updateTag would bring back the number of the failed page.
  if (const auto tag = focusedTag()) tag->currentPage = currentPage;
}

void VerticalFeed::removeOldData() {
  PaginatedFeed::removeOldData();
  cellsData.clear();
}

VerticalScrollTypes VerticalFeed::scrollType() const {
  if (searchApi && !searchApi->query().empty()) return {VerticalScrollTypes::Kind::basic, CellType::Content::all};
  if (const auto tag = focusedTag()) return tag->resultsScrollType;
  return defaultScrollType;
}

void VerticalFeed::updateTag(std::size_t index) {
  // Checked before anything changes, so a bad index leaves the running request and the shown list
  // alone.
  if (!tagsApi || index >= tagsApi->cellsData.size()) return;
  // The pending request was made for the old tag, so it is given up before the focus moves.
  abandonRequest();
  tagsApi->focusedIndex = static_cast<int>(index);
  const Tag& tag = *tagsApi->cellsData[index];
  status = tag.status;
  currentPage = tag.currentPage;
  // Copies the list of pointers; the cells themselves are shared with the tag.
  cellsData = tag.cellsData;
  lastPageIndexes = tag.lastPageIndexes;
  tellScrollTypeChanged();
}

std::optional<std::size_t> VerticalFeed::indexOf(const std::string& id) const {
  for (std::size_t i = 0; i < cellsData.size(); ++i) {
    if (cellsData[i]->id == id) return i;
  }
  return std::nullopt;
}

std::pair<std::optional<std::size_t>, std::optional<std::size_t>> VerticalFeed::updateCurrentPlaying() {
  // Looked up before the id is replaced, or the old position would be lost. When the item has not
  // changed, both positions are the same.
  const auto old = indexOf(currentPlayingId);
  currentPlayingId = nowPlayingId();
  return {old, indexOf(currentPlayingId)};
}

// The query is not needed here: scrollType reads it from searchApi when the screen asks.
void VerticalFeed::fromEmptyTo(const std::string&) { tellScrollTypeChanged(); }
void VerticalFeed::toEmptyFrom(const std::string&) { tellScrollTypeChanged(); }

void VerticalFeed::tellScrollTypeChanged() {
  // Held weakly, so a screen that is already gone is simply not told.
  if (auto screen = verticalFeedDelegate.lock()) screen->updatedScrollType();
}

ParamsResult CategoryApi::getParams() {
  ParamsResult base = VerticalFeed::getParams();
  // A failed base result is passed on unchanged, without the category keys.
  if (!base.ok()) return base;
  Value params = base.params();
  const std::string id = MediaUtil_n::idFor(data);
  // An empty id leaves the key out instead of sending an empty value.
  if (!id.empty()) params["category_id"] = id;
  if (const auto type = TypedJson::string(data, "category_type")) params["category_type"] = *type;
  return params;
}

ParamsResult ViewMoreApi::getParams() {
  ParamsResult base = VerticalFeed::getParams();
  if (!base.ok()) return base;
  Value params = base.params();
  // Without a search, tags or an "api" entry the same "source" also serves as the endpoint in
  // apiEndPoint, so it is then both the method and a parameter.
  if (const auto source = TypedJson::string(data, "source")) params["source"] = *source;
  if (const auto type = TypedJson::string(data, kTypeParam)) params[kTypeParam] = *type;
  return params;
}

}  // namespace melvo
