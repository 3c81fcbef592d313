/*
 * Provides the default lookups of a layout and the bookkeeping of when it must be prepared.
 * Invalidation clears prepared_ and tells the collection view, whose later prepareIfNeeded()
 * records the size and runs prepare(). That recorded size is what shouldInvalidateLayout()
 * compares against.
 */
#include "platform/ui/collection_view_layout.h"

#include "platform/ui/collection_view.h"

namespace melvo::platform {

CollectionViewLayoutAttributes CollectionViewLayoutAttributes::forCell(const IndexPath& indexPath, const Rect& frame) {
  CollectionViewLayoutAttributes a;
  a.indexPath = indexPath;
  a.frame = frame;
  return a;
}

CollectionViewLayoutAttributes CollectionViewLayoutAttributes::forSupplementaryView(const std::string& kind,
                                                                                    const IndexPath& indexPath,
                                                                                    const Rect& frame) {
  CollectionViewLayoutAttributes a;
  a.indexPath = indexPath;
  a.representedElementCategory = CollectionElementCategory::SupplementaryView;
  a.representedElementKind = kind;
  a.frame = frame;
  return a;
}

CollectionViewLayout::~CollectionViewLayout() = default;

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItem(
    const IndexPath& indexPath) const {
  Size size = collectionViewContentSize();
  // Builds the attributes of the whole content and scans them for each lookup, so a layout with
  // many items gains from an override.
  for (const auto& a : layoutAttributesForElements({0, 0, size.width, size.height})) {
    if (a.isCell() && a.indexPath == indexPath) return a;
  }
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, const IndexPath& indexPath) const {
  Size size = collectionViewContentSize();
  for (const auto& a : layoutAttributesForElements({0, 0, size.width, size.height})) {
    if (a.representedElementCategory == CollectionElementCategory::SupplementaryView &&
        a.representedElementKind == kind && a.indexPath == indexPath) {
      return a;
    }
  }
  return std::nullopt;
}

bool CollectionViewLayout::shouldInvalidateLayout(const Rect& newBounds) const {
  // Scrolling at 320 x 480 keeps the layout; a change to 480 x 320 asks for a new one.
  return !(newBounds.size == preparedSize_);
}

void CollectionViewLayout::invalidateLayout() {
  prepared_ = false;
  if (collectionView_) collectionView_->layoutWasInvalidated();
}

void CollectionViewLayout::prepareIfNeeded() {
  if (prepared_) return;
  // Set before prepare() runs, so that an invalidateLayout() made inside prepare() clears it again
  // and the next call prepares anew.
  prepared_ = true;
  preparedSize_ = collectionView_ ? collectionView_->bounds().size : Size::zero();
  prepare();
}

}  // namespace melvo::platform
