#pragma once
// The flow layout: items in lines (rows when scrolling vertically, columns when scrolling
// horizontally), with section insets, line and inter-item spacing, headers and footers, sizes
// from the properties or from the delegate (CollectionViewDelegateFlowLayout). The exact
// rules are in README.md ("Flow layout").
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/collection_view_layout.h"

namespace melvo::platform {


enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

// What the flow layout asks its collection view's delegate (every method optional; nullopt:
// not implemented, the layout's property applies).
class CollectionViewDelegateFlowLayout : public virtual CollectionViewDelegate {
 public:
  virtual std::optional<Size> sizeForItem(CollectionView&, CollectionViewLayout&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> insetForSection(CollectionView&, CollectionViewLayout&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<CGFloat> minimumLineSpacingForSection(CollectionView&, CollectionViewLayout&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<CGFloat> minimumInteritemSpacingForSection(CollectionView&, CollectionViewLayout&,
                                                                   long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForHeaderInSection(CollectionView&, CollectionViewLayout&, long section) {
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<Size> referenceSizeForFooterInSection(CollectionView&, CollectionViewLayout&, long section) {
    (void)section;
    return std::nullopt;
  }
};

class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  CollectionViewFlowLayout() = default;
  static std::shared_ptr<CollectionViewFlowLayout> create() { return std::make_shared<CollectionViewFlowLayout>(); }

  // Every setter invalidates the layout.
  Size itemSize() const { return itemSize_; }
  void setItemSize(const Size& size);
  Size estimatedItemSize() const { return estimatedItemSize_; }
  void setEstimatedItemSize(const Size& size);
  CGFloat minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(CGFloat spacing);
  CGFloat minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(CGFloat spacing);
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& insets);
  Size headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(const Size& size);
  Size footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(const Size& size);
  CollectionViewScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(CollectionViewScrollDirection direction);
  bool sectionHeadersPinToVisibleBounds = false;
  bool sectionFootersPinToVisibleBounds = false;

  // The values in force for a section or item (the delegate's answer, else the property).
  // prepare() asks the delegate for every item's size, except after an update that only
  // appended items to sections: then only the new items' sizes are asked and the others kept
  // (an item whose size changes otherwise is reloaded, or the layout invalidated).
  Size sizeForItem(const IndexPath& indexPath) const;
  EdgeInsets insetForSection(long section) const;
  CGFloat lineSpacingForSection(long section) const;
  CGFloat interitemSpacingForSection(long section) const;
  Size headerSizeForSection(long section) const;
  Size footerSizeForSection(long section) const;

  void prepare() override;
  Size collectionViewContentSize() const override;
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElements(const Rect& rect) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
      const std::string& kind, const IndexPath& indexPath) const override;

 private:
  std::shared_ptr<CollectionViewDelegateFlowLayout> flowDelegate() const;
  // The values in force with the delegate found once (nullptr: none).
  Size sizeForItem(CollectionViewDelegateFlowLayout* d, const IndexPath& indexPath) const;
  EdgeInsets insetForSection(CollectionViewDelegateFlowLayout* d, long section) const;
  CGFloat lineSpacingForSection(CollectionViewDelegateFlowLayout* d, long section) const;
  CGFloat interitemSpacingForSection(CollectionViewDelegateFlowLayout* d, long section) const;
  Size headerSizeForSection(CollectionViewDelegateFlowLayout* d, long section) const;
  Size footerSizeForSection(CollectionViewDelegateFlowLayout* d, long section) const;
  // Whether the update being prepared only appended items to the sections of the last
  // prepare(), whose item sizes are still those kept.
  bool onlyAppends(const BatchUpdate* update, long sections) const;
  struct SectionLayout {
    std::vector<Rect> items;
    // The extent along the scroll direction of each item's line. Lines follow one another, so
    // both ends grow with the item's index, where an item's own frame (centred in its line)
    // does not: a rectangle's items are found by a search instead of a walk over every item.
    std::vector<std::pair<CGFloat, CGFloat>> itemLines;
    std::optional<Rect> header;
    std::optional<Rect> footer;
    Rect bounds;  // the section's extent along the scroll direction (header to footer)
  };
  std::vector<SectionLayout> sections_;
  // The item sizes of the last prepare(), by section.
  std::vector<std::vector<Size>> itemSizes_;
  Size contentSize_;

  Size itemSize_{50, 50};
  Size estimatedItemSize_;
  CGFloat lineSpacing_ = 10;
  CGFloat interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size headerSize_;
  Size footerSize_;
  CollectionViewScrollDirection direction_ = CollectionViewScrollDirection::Vertical;
};

using FlowLayout = CollectionViewFlowLayout;

}  // namespace melvo::platform
