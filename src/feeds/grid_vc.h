#pragma once
// `GridVC`, the base of the screens that show one collection grid of tiles made from a short
// list of module sections, usually one section whose contents grow page by page: it builds the
// grid (`GridCV`) for the first section's type, feeds it, asks its `pagination` delegate for
// the next page when the grid nears its end, opens the page of a tapped tile, keeps the follow
// state of the shown items and offers the loading, empty-state and scope-change visuals. It
// fetches nothing itself: a grid made with ready `gridData` shows exactly that data; the
// subclasses (grid_pages.h) fetch and parse their pages. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "feeds/grid_cv.h"
#include "feeds/paginated_list.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "platform/ui/flow_layout.h"
#include "shell/base_view_controller.h"

namespace melvo::platform {
class ActivityIndicator;
}

namespace melvo {

class GridVC : public MelvoVC_n,
               public PagedScreen,
               public platform::CollectionViewDataSource,
               public platform::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kPageViewEvent = "iphone:view;";
  // A brand channel's playlists: its tiles' top source carries the brand bar.
  static constexpr int kBrandChannelPlaylistsView = 12041;

  GridVC();
  ~GridVC() override;
  const char* className() const override { return "GridVC"; }
  // The page's own fields (the tracked-screen questions of the same names are not answered).
  using PagedScreen::entityType;
  using PagedScreen::sourceType;

  // ---- lifecycle
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void initMainGrid();
  void initPagination();

  // ---- loading, empty state, pagination indicator
  void showLoading();
  void showLoadingForSearch();
  void hideLoading();
  void showEmptyState();
  void hideEmptyState();
  void initPaginationSpinner();
  void startPaginationSpinner();
  void stopPaginationSpinner();

  // ---- data
  // The height caches and a grid reload for a non-empty `gridData`.
  void initData();
  void fetchDataForPage(std::uint64_t) override {}
  void changingScope(bool changing) override;
  void updateUIMode() override;
  void iPadRefreshLayout() override;

  // ---- the grid's data source and layout delegate
  long numberOfSections(platform::CollectionView&) override;
  long numberOfItems(platform::CollectionView&, long section) override;
  platform::CollectionViewCellPtr cellForItem(platform::CollectionView& collectionView,
                                              const platform::IndexPath& indexPath) override;
  platform::CollectionReusableViewPtr viewForSupplementaryElement(platform::CollectionView& collectionView,
                                                                 const std::string& kind,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<platform::Size> referenceSizeForHeaderInSection(platform::CollectionView& collectionView,
                                                                platform::CollectionViewLayout&, long section) override;
  std::optional<platform::Size> referenceSizeForFooterInSection(platform::CollectionView& collectionView,
                                                                platform::CollectionViewLayout&, long section) override;
  void didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) override;
  std::optional<platform::Size> sizeForItem(platform::CollectionView& collectionView, platform::CollectionViewLayout&,
                                            const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> minimumInteritemSpacingForSection(platform::CollectionView& collectionView,
                                                                     platform::CollectionViewLayout&,
                                                                     long section) override;

  // ---- scrolling, follow updates, leaving
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  virtual void followUpdate(const platform::Notification& notification);
  void dismissView();
  void closeView();

  // ---- properties
  Value gridData = Value::array();
  bool blockDefaultFetch = false;

  // For tests and subclasses.
  const GridCVPtr& mainGrid() const { return mainGrid_; }
  const std::shared_ptr<platform::ActivityIndicator>& spinner() const { return spinner_; }
  const std::shared_ptr<platform::ActivityIndicator>& paginationSpinner() const { return paginationSpinner_; }
  const platform::ViewPtr& paginationSpinnerContainer() const { return paginationSpinnerContainer_; }

 protected:
  // The last section's contents with `items` appended (the section written back); nothing
  // without a last section.
  void appendToLastSection(const Value& items);
  // The follow update's userInfo when it is one to act on, else nothing: a failure shows its
  // reason; "success" needs a "typeID". `needsPersonType`: "personType" must be a text too.
  std::optional<Value> successfulFollow(const platform::Notification& notification, bool needsPersonType) const;
  // Replaces the first item of the last section whose id is `id` with `change(item)` and
  // redraws; false when no item has that id.
  bool updateItemInLastSection(const std::string& id, const std::function<void(Value&)>& change);

 private:
  std::weak_ptr<GridVC> weakSelf();

  GridCVPtr mainGrid_;
  std::shared_ptr<platform::ActivityIndicator> spinner_;
  std::shared_ptr<platform::ActivityIndicator> paginationSpinner_;
  platform::ViewPtr paginationSpinnerContainer_;
  bool showingPaginationSpinner_ = false;
  std::vector<platform::NotificationCenter::Token> followObservers_;
};

using GridVCPtr = std::shared_ptr<GridVC>;

}  // namespace melvo
