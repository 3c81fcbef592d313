#pragma once
// The explore page of the search tab: `ExploreFeed` pages "search_tab.getsearchhomepage" into
// rows (`ExploreModel`, whose kind is a GridLayout row type) of items (`ExploreMiniObject`).
// No screen of the system opens it; it is complete for one that will.
#include <optional>
#include <string>
#include <vector>

#include "modules/content_type.h"
#include "modules/grid_layout.h"
#include "modules/paginated_feed.h"
#include "platform/runtime/value.h"

namespace melvo {

// One explore item. Fields read as strings only; a string that does not form a URL gives none.
struct ExploreMiniObject {
  std::string id;
  std::string title;
  std::string subTitle;                    // "subTitle" (camel case)
  ContentType type = ContentType::none;    // none without "type"; other for an unknown string
  std::optional<std::string> imageURL;     // "image" when a string, else "image_url"
  std::optional<std::string> videoThumbnail;  // more_info "video_thumbnail", else the image
  std::optional<std::string> videoURL;     // more_info "video_url", else "video_preview_url"
  Value originalJSON = Value::object();

  explicit ExploreMiniObject(const Value& json);
};

// One row of the explore page.
struct ExploreModel {
  GridLayout::RowType type = GridLayout::RowType::none;
  std::vector<ExploreMiniObject> data;

  explicit ExploreModel(const Value& json);
  // "standard", "22left", "22right", "23left" (left33), "23right" (right33), "video16_9";
  // anything else none.
  static GridLayout::RowType rowType(const std::string& type);
};

class ExploreFeed : public PaginatedFeed {
 public:
  static constexpr const char* kMethod = "search_tab.getsearchhomepage";

  std::vector<ExploreModel> rowData;
  std::vector<ExploreMiniObject> cellData;  // every row's items, in order
  std::string nextSign;                     // the service's paging token

  std::string apiEndPoint() override { return kMethod; }
  // Exactly {"next_sign": nextSign, "page": currentPage as a decimal string}.
  ParamsResult getParams() override;
  // The paging rule, then next_sign, the rows and their items; lastPageIndexes names the items
  // this reply added (section 0).
  void parse(const Value& json, const Value& params) override;
  void removeOldData() override;
};

}  // namespace melvo
