/*
 * Reads explore replies into rows of items and keeps two views of them: the rows themselves and a
 * flat list of their items. Each request sends the page number and the token from the latest
 * parsed reply. Parsing appends to both lists and records the flat positions it added, and
 * removing old data empties both together so that they stay in step.
 */
#include "modules/explore_feed.h"

#include <string_view>

#include "content/typed_json.h"
#include "modules/module_cell.h"

namespace melvo {

namespace {

std::optional<std::string> exploreUrl(const Value* value) {
  const auto text = TypedJson::string(value);
  return text ? ModuleUrls::parse(*text) : std::nullopt;
}

}  // namespace

ExploreMiniObject::ExploreMiniObject(const Value& json)
    : id(TypedJson::stringOr(json, "id")),
      title(TypedJson::stringOr(json, "title")),
      subTitle(TypedJson::stringOr(json, "subTitle")),
      originalJSON(json.is_object() ? json : Value::object()) {
  if (const auto raw = TypedJson::string(json, "type")) {
    // A string that names no known type becomes other, while a missing or non-string type leaves
    // the default none.
    type = ContentTypes::fromRawValue(*raw).value_or(ContentType::other);
  }
  // "image" when it is a string, else "image_url" (unlike the video URL below, an "image" of
  // another kind does not hide "image_url").
  const Value* image = TypedJson::member(json, "image");
  imageURL = exploreUrl(image != nullptr && image->is_string() ? image : TypedJson::member(json, "image_url"));
  const Value* moreInfo = TypedJson::object(json, "more_info");
  const Value* thumbnail = moreInfo != nullptr ? TypedJson::member(*moreInfo, "video_thumbnail") : nullptr;
  // The thumbnail falls back to the image's text, read the same way.
  videoThumbnail = thumbnail != nullptr && thumbnail->is_string() ? exploreUrl(thumbnail) : imageURL;
  if (moreInfo != nullptr) videoURL = exploreUrl(TypedJson::firstPresent(*moreInfo, {"video_url", "video_preview_url"}));
}

GridLayout::RowType ExploreModel::rowType(const std::string& type) {
  using R = GridLayout::RowType;
  if (type == "standard") return R::standard;
  if (type == "22left") return R::left22;
  if (type == "22right") return R::right22;
  if (type == "23left") return R::left33;
  if (type == "23right") return R::right33;
  if (type == "video16_9") return R::video;
  return R::none;
}

// The default "none" matches no known row name, so a row without a type also ends up as none.
ExploreModel::ExploreModel(const Value& json) : type(rowType(TypedJson::stringOr(json, "type", "none"))) {
  if (const Value* items = TypedJson::objectArray(json, "data")) {
    for (const Value& item : *items) data.emplace_back(item);
  }
}

ParamsResult ExploreFeed::getParams() {
  return Value{{"next_sign", nextSign}, {"page", std::to_string(currentPage)}};
}

void ExploreFeed::parse(const Value& json, const Value& params) {
  PaginatedFeed::parse(json, params);
  nextSign = TypedJson::stringOr(json, "next_sign");
  // Cleared before the early return below, so a reply without rows reports no added items instead
  // of repeating the previous page's positions.
  lastPageIndexes.clear();
  const Value* rows = TypedJson::objectArray(json, "data");
  if (rows == nullptr) return;
  for (const Value& row : *rows) {
    ExploreModel model(row);
    for (const ExploreMiniObject& item : model.data) {
      cellData.push_back(item);
      // The position is taken after the push, hence the minus one: with 10 items already held, the
      // first new one gets index 10.
      lastPageIndexes.push_back(platform::IndexPath::forItem(static_cast<long>(cellData.size()) - 1, 0));
    }
    // The row is moved away last, because the loop above still copies its items into the flat
    // list.
    rowData.push_back(std::move(model));
  }
}

void ExploreFeed::removeOldData() {
  PaginatedFeed::removeOldData();
  rowData.clear();
  cellData.clear();
}

}  // namespace melvo
