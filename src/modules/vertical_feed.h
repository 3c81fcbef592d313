#pragma once
// The data source of the general grid screen: `VerticalFeed` pages the items of one service
// method named in the request dictionary of the tapped item (a menu tile, a category tile, a
// view-more item), optionally split by filter tags and searchable. `CategoryApi` is the variant
// of category pages ("podcast.getCategory" with the category's id and type) and `ViewMoreApi`
// the one of a module's view-more page (adds the dictionary's "source" and "type").
//
// Make a feed with `VerticalFeed::make<Feed>(data)` (nothing without a dictionary), set its
// delegates (the grid screen), then fetchData(first). A reply is taken only while it is current:
// its parameters are those of the last request sent and, with tags, it was made for the tag
// now focused; anything else is dropped without a word (no status change, no callback).
// Main thread only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/cell_type.h"
#include "modules/module_cell.h"
#include "modules/paginated_feed.h"
#include "modules/search_view.h"
#include "platform/runtime/value.h"

namespace melvo {

// The grid screen, as its feed tells it that the layout or the whole list changed.
class VerticalFeedProtocol : public ApiProtocol {
 public:
  // The feed's layout or item list changed wholesale: set the grid up again.
  virtual void updatedScrollType() = 0;
};

class VerticalFeed : public PaginatedFeed, public SearchApiProtocol {
 public:
  static constexpr const char* kDefaultPageParam = "p";
  static constexpr const char* kDefaultSizeParam = "n";
  static constexpr std::int64_t kDefaultPageSize = 10;
  static constexpr const char* kTypeParam = "type";

  // A feed of type Feed (VerticalFeed or a subclass) over the request dictionary; nothing when
  // `data` is not a dictionary.
  template <class Feed = VerticalFeed>
  static std::shared_ptr<Feed> make(const Value* data) {
    if (data == nullptr || !data->is_object()) return nullptr;
    auto feed = std::shared_ptr<Feed>(new Feed(*data));
    feed->adoptSearch();
    return feed;
  }

  Value data;  // the request dictionary, kept whole
  std::weak_ptr<VerticalFeedProtocol> verticalFeedDelegate;
  VerticalScrollTypes defaultScrollType;
  std::shared_ptr<SearchApi> searchApi;
  std::shared_ptr<TagsApi> tagsApi;
  std::string title;
  std::vector<ModuleCellPtr> cellsData;
  std::string currentPlayingId;  // the player's item when the feed last asked

  // The search endpoint while a query is set; else the tags' method; else "api" (when present:
  // a non-string gives ""), else "source", else "".
  std::string apiEndPoint() override;
  // The search or tag parameters, then the page number and size under the dictionary's names.
  ParamsResult getParams() override;
  // Current replies only: the paging rule, then the items of "data" (else "results"), which
  // this page's positions in lastPageIndexes; with tags the focused tag keeps a copy.
  void parse(const Value& json, const Value& params) override;
  // The same for a reply handed over: it is kept as originalJSON, and its page's items move
  // into their cells instead of being copied (the kept reply's item list is left empty; each
  // item is its cell's originalJSON).
  void parseTaking(Value&& json, const Value& params) override;
  // Current replies only. A failed later page moves the counter back, so the end of the list
  // asks for that page again.
  void didFetchSuccessfully(const Value& params) override;
  void didFail(const MelvoError& error, const Value& params) override;
  void removeOldData() override;

  // basic(all) while a query is set; else the focused tag's layout; else the default.
  VerticalScrollTypes scrollType() const;
  // Focuses tag `index` and restores its saved list, page and status; then the delegate sets
  // its grid up again. Nothing without tags or for an index outside them.
  void updateTag(std::size_t index);
  // The focused tag, or nothing.
  std::shared_ptr<Tag> focusedTag() const;
  // The positions of the item that was playing and of the one playing now (first item with
  // that id; nothing where none matches); remembers the one playing now.
  std::pair<std::optional<std::size_t>, std::optional<std::size_t>> updateCurrentPlaying();
  // The position of the first item with this id.
  std::optional<std::size_t> indexOf(const std::string& id) const;

  // Search model: the query turned non-empty or empty; the grid is set up again.
  void fromEmptyTo(const std::string& query) override;
  void toEmptyFrom(const std::string& query) override;

  // The page and size parameter names (the dictionary's when they are plain names) and size.
  std::string pageParam() const;
  std::string sizeParam() const;
  std::int64_t pageSize() const;

 protected:
  explicit VerticalFeed(const Value& data);
  // The reply belongs to the last request sent and to the tag now focused.
  bool isCurrent(const Value& params) const;

 private:
  void adoptSearch();
  void tellScrollTypeChanged();
  // This page's cells from `items` (moved out of `movable` when given: the same list).
  void addPage(const Value* items, Value* movable);
  // The screen has been told; the counter goes back to the page before the failed one.
  void stepBackAfterFailure();
};

// A category page: "podcast.getCategory" with "category_id" and, when the dictionary has one,
// "category_type".
class CategoryApi : public VerticalFeed {
 public:
  static constexpr const char* kMethod = "podcast.getCategory";
  std::string apiEndPoint() override { return kMethod; }
  ParamsResult getParams() override;

 protected:
  friend class VerticalFeed;
  using VerticalFeed::VerticalFeed;
};

// A module's view-more page: the vertical feed's parameters, then the dictionary's "source" and
// "type" where they are strings (a string "type" replaces a tag's).
class ViewMoreApi : public VerticalFeed {
 public:
  ParamsResult getParams() override;

 protected:
  friend class VerticalFeed;
  using VerticalFeed::VerticalFeed;
};

}  // namespace melvo
