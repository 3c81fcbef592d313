// The explore page of the search tab: "search_tab.getsearchhomepage" pages the rows of
// catalogue/explore.json ({"page_size", "rows": [{"type", "data": [items]}]}) by "page" (from
// 1); the reply carries the page's rows under "data", the token of the next page under
// "next_sign" (empty on the last page) and "last_page" as a Boolean. Items keep their catalogue
// shape, with "subTitle" (the explore key) copied from "subtitle" where they have none.
#include <algorithm>
#include <string>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {
namespace {

constexpr long long kExploreDefaultPageSize = 3;

Value exploreItem(Value item) {
  if (item.is_object() && !item.contains("subTitle")) {
    auto subtitle = item.find("subtitle");
    if (subtitle != item.end() && subtitle->is_string()) item["subTitle"] = *subtitle;
  }
  return item;
}

ApiResponse explorePage(const ApiCall& call) {
  const Value& explore = call.catalogue.document("explore");
  const auto rowsAt = explore.find("rows");
  const Value rows = rowsAt != explore.end() && rowsAt->is_array() ? *rowsAt : Value::array();
  const auto sizeAt = explore.find("page_size");
  long long size = sizeAt != explore.end() && sizeAt->is_number_integer() ? sizeAt->get<long long>() : 0;
  if (size <= 0) size = kExploreDefaultPageSize;
  long long page = call.intParam("page", 1);
  if (page < 1) page = 1;

  const long long total = static_cast<long long>(rows.size());
  const long long first = std::min(total, (page - 1) * size);
  const long long end = std::min(total, first + size);
  Value data = Value::array();
  for (long long i = first; i < end; ++i) {
    const Value& row = rows[static_cast<std::size_t>(i)];
    Value out = row;
    if (auto items = row.find("data"); items != row.end() && items->is_array()) {
      Value list = Value::array();
      for (const Value& item : *items) list.push_back(exploreItem(item));
      out["data"] = std::move(list);
    }
    data.push_back(std::move(out));
  }
  const bool last = end >= total;
  return Value{{"status", "success"},
               {"data", std::move(data)},
               {"next_sign", last ? std::string() : "explore-page-" + std::to_string(page + 1)},
               {"last_page", last}};
}

}  // namespace

void registerExploreMethods(MethodTable& table) { table.add("search_tab.getsearchhomepage", explorePage); }

}  // namespace melvo::localservice
