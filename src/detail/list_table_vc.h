#pragma once
// `ListTableVC`, the paginated list page of one source as standard rows: the songs of a
// channel, the further results of one search group, or the episodes of a show (with the sort
// tabs "Oldest" and "Newest"). The opener makes it with `create()`, sets `sourceType`,
// `entityType`, `entityId`, `viewType`, the title and, as its source needs, `searchParams`,
// `setEntityData`, `sortOrder` and `season`, and pushes it; the page asks for its first page
// when its view loads (unless `blockDefaultFetch`), and for the next one when the table nears
// its end.
//
// Pages: results replace the list on the first page and are appended after it; a page shorter
// than the page size (or an empty one) ends paging. Every request carries the list's
// generation: a sort change starts a new generation, and a reply of an older one is dropped, so
// orders never mix. Every reply clears the fetching flag; a failed later page keeps the list and
// is asked for again at the next scroll to the end.
//
// The playback engine plays a tapped row with the whole list (`getEntities`). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "feeds/paginated_list.h"

namespace melvo {

class ListTableVC : public ListVC {
 public:
  static constexpr const char* kShowEpisodesMethod = "show.getAllEpisodes";
  static constexpr const char* kSearchMoreMethod = "search.getMoreResults";
  static constexpr const char* kChannelMethod = "channel.getDetails";
  // `sourceType` codes with a request.
  static constexpr std::int32_t kSourceShow = 41;
  static constexpr std::int32_t kSourceChannel = 50;
  static constexpr std::int32_t kSourceSearch = 100;
  // A search list's page size (the others use the grid page size of the network).
  static constexpr std::uint64_t kSearchPageSize = 20;
  static constexpr const char* kOldestTab = "Oldest";
  static constexpr const char* kNewestTab = "Newest";
  static constexpr const char* kAscending = "asc";
  static constexpr const char* kDescending = "desc";

  static std::shared_ptr<ListTableVC> create();
  const char* className() const override { return "ListTableVC"; }
  ScreenKind screenKind() const override { return ScreenKind::ListTable; }

  // The user default holding the last episode order chosen for a show ("asc" or "desc").
  static std::string episodeSortOrderKey(const std::string& showId);

  void viewDidLoad() override;
  // The "Oldest"/"Newest" strip of a show's episodes (nothing for other sources).
  virtual void initSortTabs();
  // Nothing while a page is in flight; else the page's request (the empty state for a source
  // without one).
  void fetchDataForPage(std::uint64_t pageNumber) override;
  // Merges one reply into the list.
  virtual void parseResults(const Value& reply);
  // A new order (not empty, not the current one): the list reloads from its first page.
  virtual void sortBy(const std::string& order);
  void libraryUpdate(const platform::Notification& notification) override;
  // Sets "is_followed" of the artist or user row the notification names.
  void followUpdate(const platform::Notification& notification) override;

  // ---- the play context
  bool isListTable() const override { return true; }
  // The items of the list so far (empty before the first page).
  Value getEntities() const override;
  Value entityData() const override { return PagedScreen::entityData; }
  void setEntityData(Value data) { PagedScreen::entityData = std::move(data); }

  // ---- properties
  bool blockDefaultFetch = false;
  std::uint64_t season = 0;

 protected:
  // What a reply carries to the page: the request's page and generation.
  using ReplyHandler = std::function<void(const Value& reply)>;
  using FailureHandler = std::function<void()>;
  // Starts a page request through `send` (which runs the request with the two completions it
  // is given); a completion reaches the page only while it is alive and its generation is the
  // one the request was sent in.
  void sendPageRequest(const std::function<void(ReplyHandler, FailureHandler)>& send);
  // The page just asked for is the list's first (`firstPage`).
  bool isFirstPageRequest() const { return requestedPage_ == firstPage(); }
  virtual std::uint64_t firstPage() const { return 1; }
  // A failed request: the flag cleared; the first page shows the empty state, a later page
  // keeps the list.
  void pageFailed();
  // The scope switch of a new order: a new generation, paging from the first page, its request.
  void restartPaging();
  // The one section's contents replaced by `items`, or extended when `append`.
  void storeItems(const Value& items, bool append);
  // After a page was put in: the end flag, the spinner, the next page number, the redraw.
  void finishPage(bool reachedEnd);
  std::uint64_t requestedPage_ = 1;

 private:
  std::string methodForSource() const;
  Value paramsForPage(std::uint64_t pageNumber);
  std::uint64_t generation_ = 0;
};

using ListTableVCPtr = std::shared_ptr<ListTableVC>;

}  // namespace melvo
