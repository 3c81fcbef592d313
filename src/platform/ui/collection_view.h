#pragma once
// The collection view: items and supplementary views placed by a CollectionViewLayout (the
// flow layout or a custom one). It shows views only for the elements in view, recycles them
// through per-id reuse pools (prepareForReuse when handed out again) and gives every cell its
// layout frame before the data source configures it. Selection, batch updates with a
// consistency check, scrolling to items and paging (the layout's target offset) behave as the
// platform's. Data source and delegate are held weakly.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/ui/collection_view_cell.h"
#include "platform/ui/collection_view_layout.h"
#include "platform/ui/index_path.h"
#include "platform/ui/scroll_view.h"

namespace melvo::platform {

class CollectionView;

// Bit flags: one vertical and one horizontal position may be combined.
enum CollectionViewScrollPosition : unsigned {
  kCollectionViewScrollPositionNone = 0,
  kCollectionViewScrollPositionTop = 1u << 0,
  kCollectionViewScrollPositionCenteredVertically = 1u << 1,
  kCollectionViewScrollPositionBottom = 1u << 2,
  kCollectionViewScrollPositionLeft = 1u << 3,
  kCollectionViewScrollPositionCenteredHorizontally = 1u << 4,
  kCollectionViewScrollPositionRight = 1u << 5,
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual long numberOfItems(CollectionView&, long section) = 0;
  virtual CollectionViewCellPtr cellForItem(CollectionView&, const IndexPath& indexPath) = 0;
  virtual long numberOfSections(CollectionView&) { return 1; }
  // nullptr: none (the element is not shown).
  virtual CollectionReusableViewPtr viewForSupplementaryElement(CollectionView&, const std::string& kind,
                                                                const IndexPath& indexPath) {
    (void)kind;
    (void)indexPath;
    return nullptr;
  }
  virtual bool canMoveItem(CollectionView&, const IndexPath&) { return false; }
  virtual void moveItem(CollectionView&, const IndexPath& from, const IndexPath& to) {
    (void)from;
    (void)to;
  }
};

class CollectionViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual bool shouldHighlightItem(CollectionView&, const IndexPath&) { return true; }
  virtual void didHighlightItem(CollectionView&, const IndexPath&) {}
  virtual void didUnhighlightItem(CollectionView&, const IndexPath&) {}
  virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
  virtual bool shouldDeselectItem(CollectionView&, const IndexPath&) { return true; }
  virtual void didSelectItem(CollectionView&, const IndexPath&) {}
  virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
  virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
  virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
  virtual void willDisplaySupplementaryView(CollectionView&, CollectionReusableView&, const std::string& kind,
                                            const IndexPath&) {
    (void)kind;
  }
  virtual void didEndDisplayingSupplementaryView(CollectionView&, CollectionReusableView&, const std::string& kind,
                                                 const IndexPath&) {
    (void)kind;
  }
  // A last word on where a drag comes to rest (after the layout's); nullopt: not implemented.
  virtual std::optional<Point> targetContentOffset(CollectionView&, Point proposedContentOffset) {
    (void)proposedContentOffset;
    return std::nullopt;
  }
};

class CollectionView : public ScrollView {
 public:
  // 8 at the top and bottom, the system side margin left and right.
  EdgeInsets defaultLayoutMargins() const override;
  using CellFactory = std::function<CollectionViewCellPtr()>;
  using SupplementaryFactory = std::function<CollectionReusableViewPtr()>;

  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
  ~CollectionView() override;
  static std::shared_ptr<CollectionView> create(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout) {
    return View::make<CollectionView>(frame, std::move(layout));
  }
  const char* className() const override { return "CollectionView"; }

  // --- layout ---
  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  // Replaces the layout (a null layout is ignored); the new one is prepared and the views
  // moved to its frames.
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated = false);
  // Called by CollectionViewLayout::invalidateLayout.
  void layoutWasInvalidated();

  // --- data source and delegate (weak) ---
  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::weak_ptr<CollectionViewDataSource>& dataSource);
  std::shared_ptr<CollectionViewDelegate> delegate() const { return collectionDelegate_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(const std::weak_ptr<CollectionViewDelegate>& delegate);

  // --- data ---
  // Sends every view on show back to its pool (with didEndDisplaying), reads the counts
  // again, invalidates the layout and lays out anew. Selection is cleared.
  void reloadData();
  long numberOfSections() const;
  long numberOfItems(long section) const;
  bool hasLoadedData() const { return loaded_; }

  // --- registration and reuse ---
  // T: a CollectionViewCell subclass (or, with a kind, a CollectionReusableView subclass)
  // constructible from a frame.
  template <class T>
  void registerClass(const std::string& reuseIdentifier) {
    static_assert(std::is_base_of_v<CollectionViewCell, T>, "a cell class");
    registerCellFactory(reuseIdentifier, []() -> CollectionViewCellPtr { return View::make<T>(Rect::zero()); });
  }
  template <class T>
  void registerClass(const std::string& kind, const std::string& reuseIdentifier) {
    static_assert(std::is_base_of_v<CollectionReusableView, T>, "a reusable view class");
    registerSupplementaryFactory(kind, reuseIdentifier,
                                 []() -> CollectionReusableViewPtr { return View::make<T>(Rect::zero()); });
  }
  void registerCellFactory(const std::string& reuseIdentifier, CellFactory factory);
  void registerSupplementaryFactory(const std::string& kind, const std::string& reuseIdentifier,
                                    SupplementaryFactory factory);
  // From the NibRegistry (the nib's first top-level view).
  void registerNib(const std::string& nibName, const std::string& reuseIdentifier);
  void registerNibForSupplementaryViewOfKind(const std::string& nibName, const std::string& kind,
                                             const std::string& reuseIdentifier);
  // A pooled cell of the id (prepareForReuse runs) or a new one from the registration, with
  // the item's layout attributes already applied. An unknown id is reported (lastError) and a
  // plain CollectionViewCell is made.
  CollectionViewCellPtr dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);
  template <class T>
  std::shared_ptr<T> dequeueReusableCellAs(const std::string& reuseIdentifier, const IndexPath& indexPath) {
    return std::dynamic_pointer_cast<T>(dequeueReusableCell(reuseIdentifier, indexPath));
  }
  CollectionReusableViewPtr dequeueReusableSupplementaryView(const std::string& kind,
                                                             const std::string& reuseIdentifier,
                                                             const IndexPath& indexPath);
  size_t reusePoolCount(const std::string& reuseIdentifier) const;
  size_t createdCellCount() const { return createdCells_; }

  // --- updates (checked as the table's are: see TableView::beginUpdates) ---
  void performBatchUpdates(const std::function<void()>& updates,
                           std::function<void(bool finished)> completion = nullptr);
  void insertItems(const std::vector<IndexPath>& indexPaths);
  void deleteItems(const std::vector<IndexPath>& indexPaths);
  void reloadItems(const std::vector<IndexPath>& indexPaths);
  void moveItem(const IndexPath& from, const IndexPath& to);
  void insertSections(const IndexSet& sections);
  void deleteSections(const IndexSet& sections);
  void reloadSections(const IndexSet& sections);
  const std::string& lastError() const { return lastError_; }
  int updateErrorCount() const { return updateErrors_; }
  int errorCount() const { return errors_; }
  void clearErrors();

  // --- what is on show ---
  std::vector<CollectionViewCellPtr> visibleCells();
  // Sorted.
  std::vector<IndexPath> indexPathsForVisibleItems();
  // The cell on show for the item, or nullptr.
  CollectionViewCellPtr cellForItem(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
  // The item whose frame holds the point (content coordinates), or nullopt.
  std::optional<IndexPath> indexPathForItem(const Point& point);
  CollectionReusableViewPtr supplementaryView(const std::string& kind, const IndexPath& indexPath) const;
  std::vector<CollectionReusableViewPtr> visibleSupplementaryViews(const std::string& kind) const;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath);
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryElement(const std::string& kind,
                                                                                        const IndexPath& indexPath);

  // --- scrolling ---
  // Positions: CollectionViewScrollPosition bits; None scrolls the least that shows it.
  void scrollToItem(const IndexPath& indexPath, unsigned position, bool animated);

  // --- selection ---
  bool allowsSelection = true;
  bool allowsMultipleSelection = false;
  std::vector<IndexPath> indexPathsForSelectedItems() const;
  // In code: no delegate calls.
  void selectItem(const std::optional<IndexPath>& indexPath, bool animated, unsigned position);
  void deselectItem(const IndexPath& indexPath, bool animated);
  // A user's tap: shouldSelectItem, the previous item's didDeselectItem (single mode), then
  // didSelectItem; in multiple mode a selected item is deselected (shouldDeselectItem,
  // didDeselectItem). Answers whether the selection changed or was confirmed.
  bool tapItem(const IndexPath& indexPath);
  // The touch-delivery hook.
  bool cellWasTapped(CollectionViewCell& cell);

  const ViewPtr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr view);

  void layoutSubviews() override;
  std::string descriptionDetails() const override;
  std::vector<ViewPtr> subviewsForDescription() const override;

 protected:
  void contentOffsetDidChange() override;
  Point targetContentOffsetForProposed(Point proposed, Point velocity) override;

 private:
  struct PendingUpdate;
  struct SupplementaryKey {
    std::string kind;
    IndexPath indexPath;
    auto operator<=>(const SupplementaryKey&) const = default;
  };

  void loadIfNeeded();
  void readCounts();
  std::vector<long> queryCounts();
  void prepareLayout();
  void tile();
  void tileOnce();
  void fullReload();
  void record(const std::function<void(BatchUpdate&)>& change);
  void beginUpdates();
  void endUpdates();
  CollectionViewLayoutAttributes attributesForNewCell(const IndexPath& indexPath);
  void recycleCell(const IndexPath& indexPath);
  void recycleSupplementary(const SupplementaryKey& key);
  void recycleAll();
  CollectionViewCellPtr makeCell(const IndexPath& indexPath, const CollectionViewLayoutAttributes& attributes);
  CollectionReusableViewPtr makeSupplementary(const SupplementaryKey& key,
                                              const CollectionViewLayoutAttributes& attributes);
  bool itemExists(const IndexPath& indexPath) const;
  void report(const std::string& message);
  void flushUpdates();
  void setCellSelected(const IndexPath& indexPath, bool selected);
  static std::string poolKey(const std::string& kind, const std::string& reuseIdentifier);

  std::shared_ptr<CollectionViewLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
  bool loaded_ = false;
  bool laidOut_ = false;
  bool tiling_ = false;
  bool retile_ = false;
  uint64_t generation_ = 0;  // bumped whenever the items are read again or updated
  std::vector<long> counts_;
  std::map<IndexPath, CollectionViewCellPtr> visible_;
  std::map<SupplementaryKey, CollectionReusableViewPtr> visibleSupplementary_;
  std::unordered_map<std::string, CellFactory> cellFactories_;
  std::map<std::pair<std::string, std::string>, SupplementaryFactory> supplementaryFactories_;
  std::unordered_map<std::string, std::vector<CollectionReusableViewPtr>> pool_;  // by kind + "/" + id
  size_t createdCells_ = 0;
  std::vector<IndexPath> selected_;
  ViewPtr backgroundView_;
  int updateDepth_ = 0;
  std::unique_ptr<PendingUpdate> pending_;
  std::string lastError_;
  int updateErrors_ = 0;
  int errors_ = 0;
  // Attributes handed to a cell being dequeued (for the frame before configuration).
  std::optional<CollectionViewLayoutAttributes> dequeueAttributes_;
};

using CollectionViewPtr = std::shared_ptr<CollectionView>;

}  // namespace melvo::platform
