#pragma once
// `ListVC`, the base of the screens that show one long paginated list of rows: a module screen
// with page bookkeeping, the next page asked for when the table nears its end, and the visual
// switch of a scope change (a new sort or filter that replaces the list). It fetches nothing
// itself: a subclass is its own `pagination` delegate, implements `fetchDataForPage` and calls
// `changingScope` around its loads. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "feeds/group_vc.h"

namespace melvo {

// What a paginated screen (the list screens, the paginated grid page) answers.
class PaginationDelegate {
 public:
  virtual ~PaginationDelegate() = default;
  virtual void fetchDataForPage(std::uint64_t page) = 0;
  virtual void changingScope(bool changing) = 0;
};

// The page bookkeeping the paginated screens share (the list screens and the grid pages).
class PagedScreen : public PaginationDelegate {
 public:
  std::int32_t entityType = 0;
  std::int32_t sourceType = 0;
  std::string entityId;
  Value entityData = Value::object();
  std::string searchParams;
  std::weak_ptr<PaginationDelegate> pagination;
  bool isFetching = false;
  bool endReached = false;
  bool scopeChanged = false;
  std::uint64_t page = 1;
  std::uint64_t itemsPerFetch = 0;
  double paginationOffset = 0;

 protected:
  // Idle at page 1 with the grid page size (by network) and the next page asked for within
  // half the view's height of the end; `self` is asked for the pages.
  void resetPaging(std::weak_ptr<PaginationDelegate> self, double viewHeight);
};

class ListVC : public GroupVC, public PagedScreen {
 public:

  ListVC();
  ~ListVC() override;
  const char* className() const override { return "ListVC"; }
  // The page's own fields (the tracked-screen questions of the same names are not answered).
  using PagedScreen::entityType;
  using PagedScreen::sourceType;

  void viewDidLoad() override;
  void initPagination();
  // The height caches and a table reload for a non-empty `groupData`; subclasses call it after
  // they put a new page in.
  void initData();
  void fetchDataForPage(std::uint64_t) override {}
  void changingScope(bool changing) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;


 protected:
  bool isListScreen() const override { return true; }
};

using ListVCPtr = std::shared_ptr<ListVC>;

}  // namespace melvo
