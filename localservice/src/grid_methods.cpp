// The paged grids that menu, category and view-more items open (catalogue/grids.json:
// "page_size", the "items" of the menu grid, the "new_releases" and the "categories" by id).
// Every reply is {"status": "success", "data": [page items], "last_page": Boolean}.
//   "grid.getMenuItems"    pages "items" by "p" and "n"; a "type" keeps the records of that type
//                          (the grid's filter tags);
//   "grid.getNewReleases"  pages "new_releases" by "page" and "n" (a grid naming its page
//                          parameter);
//   "grid.search"          "items" whose title holds "query" (any case), of "type" when given (the
//                          focused tag's); asks for "params" (the grid's search parameters) and
//                          pages by "p" and "n";
//   "podcast.getCategory"  the records of category "category_id", of type "category_type" when
//                          given, paged by "p" and "n"; an unknown category is a failure.
#include <algorithm>
#include <cctype>
#include <string>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {
namespace {

constexpr long long kGridDefaultPageSize = 6;

const Value& gridMember(const Value& object, const char* key) {
  static const Value null;
  if (!object.is_object()) return null;
  auto it = object.find(key);
  return it == object.end() ? null : *it;
}

std::string gridLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string gridText(const Value& record, const char* key) {
  const Value& value = gridMember(record, key);
  return value.is_string() ? value.get<std::string>() : std::string();
}

// Page `page` (from 1) of `records`, `size` a page.
ApiResponse gridPage(const ApiCall& call, const Value& records, const char* pageParam) {
  const Value& sizeSetting = gridMember(call.catalogue.document("grids"), "page_size");
  const long long fallbackSize = sizeSetting.is_number_integer() ? sizeSetting.get<long long>() : kGridDefaultPageSize;
  long long size = call.intParam("n", fallbackSize);
  if (size <= 0) size = fallbackSize;
  long long page = call.intParam(pageParam, 1);
  if (page < 1) page = 1;
  const long long total = records.is_array() ? static_cast<long long>(records.size()) : 0;
  const long long first = std::min(total, (page - 1) * size);
  const long long end = std::min(total, first + size);
  Value data = Value::array();
  for (long long i = first; i < end; ++i) data.push_back(records[static_cast<std::size_t>(i)]);
  return Value{{"status", "success"}, {"data", std::move(data)}, {"last_page", end >= total}};
}

Value gridOfType(const Value& records, const std::string& type) {
  if (type.empty() || !records.is_array()) return records;
  Value kept = Value::array();
  for (const Value& record : records) {
    if (gridText(record, "type") == type) kept.push_back(record);
  }
  return kept;
}

ApiResponse menuItems(const ApiCall& call) {
  const Value& items = gridMember(call.catalogue.document("grids"), "items");
  return gridPage(call, gridOfType(items, call.paramOr("type", "")), "p");
}

ApiResponse newReleases(const ApiCall& call) {
  return gridPage(call, gridMember(call.catalogue.document("grids"), "new_releases"), "page");
}

ApiResponse gridSearch(const ApiCall& call) {
  const std::string query = gridLower(call.paramOr("query", ""));
  if (query.empty() || !call.param("params")) return failureReply("A search needs a query and its parameters");
  Value found = Value::array();
  const Value items = gridOfType(gridMember(call.catalogue.document("grids"), "items"), call.paramOr("type", ""));
  for (const Value& record : items) {
    if (gridLower(gridText(record, "title")).find(query) != std::string::npos) found.push_back(record);
  }
  return gridPage(call, found, "p");
}

ApiResponse category(const ApiCall& call) {
  const Value& categories = gridMember(call.catalogue.document("grids"), "categories");
  const Value& records = gridMember(categories, call.paramOr("category_id", "").c_str());
  if (!records.is_array()) return failureReply("Category not found");
  return gridPage(call, gridOfType(records, call.paramOr("category_type", "")), "p");
}

}  // namespace

void registerGridMethods(MethodTable& table) {
  table.add("grid.getMenuItems", menuItems);
  table.add("grid.getNewReleases", newReleases);
  table.add("grid.search", gridSearch);
  table.add("podcast.getCategory", category);
}

}  // namespace melvo::localservice
