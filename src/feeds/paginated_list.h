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

class ListVC : public GroupVC, public PaginationDelegate {
 public:
  static constexpr double kScopeAnimation = 0.26;
  static constexpr double kScopeDimmedAlpha = 0.12;

  ListVC();
  ~ListVC() override;
  const char* className() const override { return "ListVC"; }

  void viewDidLoad() override;
  void initPagination();
  // The height caches and a table reload for a non-empty `groupData`; subclasses call it after
  // they put a new page in.
  void initData();
  void fetchDataForPage(std::uint64_t) override {}
  void changingScope(bool changing) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

  // ---- properties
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
  bool isListScreen() const override { return true; }
};

using ListVCPtr = std::shared_ptr<ListVC>;

}  // namespace melvo
