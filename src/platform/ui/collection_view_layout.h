#pragma once
// The layout of a collection view: an abstract class that answers where every item and
// supplementary view goes. The collection view calls prepare() once per invalidation, then
// reads collectionViewContentSize() and layoutAttributesForElements(in rect) for the visible
// rect; drags that end ask targetContentOffset(proposed, velocity).
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/index_path.h"

namespace melvo::platform {

class CollectionView;

enum class CollectionElementCategory { Cell, SupplementaryView, DecorationView };

// The kinds of the flow layout's supplementary views.
inline constexpr const char* kCollectionElementKindSectionHeader = "CollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "CollectionElementKindSectionFooter";

struct CollectionViewLayoutAttributes {
  IndexPath indexPath;
  CollectionElementCategory representedElementCategory = CollectionElementCategory::Cell;
  std::string representedElementKind;  // "" for cells
  Rect frame;
  CGFloat alpha = 1;
  long zIndex = 0;
  bool hidden = false;
  AffineTransform transform;

  static CollectionViewLayoutAttributes forCell(const IndexPath& indexPath, const Rect& frame);
  static CollectionViewLayoutAttributes forSupplementaryView(const std::string& kind, const IndexPath& indexPath,
                                                             const Rect& frame);
  Point center() const { return frame.center(); }
  Size size() const { return frame.size; }
  bool isCell() const { return representedElementCategory == CollectionElementCategory::Cell; }
};

class CollectionViewLayout {
 public:
  CollectionViewLayout() = default;
  virtual ~CollectionViewLayout();
  CollectionViewLayout(const CollectionViewLayout&) = delete;
  CollectionViewLayout& operator=(const CollectionViewLayout&) = delete;

  // The collection view the layout is attached to, or nullptr.
  CollectionView* collectionView() const { return collectionView_; }

  // Computes what the answers below need. Runs before the first query after an invalidation.
  virtual void prepare() {}
  virtual Size collectionViewContentSize() const { return Size::zero(); }
  virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElements(const Rect& rect) const {
    (void)rect;
    return {};
  }
  // The default looks the item up in layoutAttributesForElements of the whole content.
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
      const std::string& kind, const IndexPath& indexPath) const;
  // Where a drag that ends with the velocity should come to rest (the proposed offset by
  // default). Velocity in points per millisecond.
  virtual Point targetContentOffset(Point proposedContentOffset, Point velocity) const {
    (void)velocity;
    return proposedContentOffset;
  }
  // Whether a change of the collection view's bounds (a scroll or a resize) needs a new
  // prepare(). The default: only a size other than the one of the last prepare() does.
  virtual bool shouldInvalidateLayout(const Rect& newBounds) const;
  // Marks the layout for a new prepare() and asks the collection view for a layout pass.
  virtual void invalidateLayout();
  bool isPrepared() const { return prepared_; }
  // Runs prepare() when the layout was invalidated (the collection view calls this).
  void prepareIfNeeded();

 protected:
  // While prepare() runs for a batch update of the collection view, and only when nothing else
  // invalidated the layout since its last prepare() (at the same size): that update, whose
  // oldCounts are the counts that prepare() read. Otherwise nullptr. A layout may keep what it
  // knew of the elements the update left where they were.
  const BatchUpdate* preparingUpdate() const { return preparingUpdate_; }

 private:
  friend class CollectionView;
  CollectionView* collectionView_ = nullptr;  // the collection view clears it when it lets go
  bool prepared_ = false;
  Size preparedSize_;  // the collection view's size at the last prepare()
  const BatchUpdate* preparingUpdate_ = nullptr;  // set by the collection view around prepareIfNeeded()
};

}  // namespace melvo::platform
