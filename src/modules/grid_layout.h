#pragma once
// `GridLayout`: a collection-view layout for a mosaic feed. A vertical list of rows, each three
// unit columns wide (a unit is a third of the content width, square), where a row is three
// equal tiles, a large tile beside a column of small ones, or one wide 16:9 video tile; then an
// optional 50-point loading footer. The kind of each row comes from the delegate.
//
// The layout grows page by page: each prepare() appends the rows the delegate added since the
// previous one, keeping the earlier attributes. When the delegate reports fewer rows than were
// laid out (a feed started over) or the content width changes, the layout starts over from the
// first row.
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/collection_view_layout.h"

namespace melvo {

class GridLayoutProtocol;

class GridLayout : public platform::CollectionViewLayout {
 public:
  enum class RowType { standard, left22, right22, left33, right33, none, video };

  // A tile in units: x, y, width, height.
  struct CustomRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
  };

  static constexpr platform::CGFloat kLoaderHeight = 50;

  // The tiles of a row kind, in the order they are laid out, and the row's height in units.
  static std::vector<CustomRect> tiles(RowType type);
  static float rowHeight(RowType type);

  std::weak_ptr<GridLayoutProtocol> delegate;
  long currentRowsCount = 0;
  std::vector<platform::CollectionViewLayoutAttributes> cellAttributes;
  std::optional<platform::CollectionViewLayoutAttributes> loaderAttribute;
  platform::CGFloat contentHeight = 0;
  int maxColumns = 3;

  // The collection view's bounds width less its left and right insets (0 without a collection
  // view), fixed at the first prepare() until the layout starts over.
  platform::CGFloat contentWidth() const { return contentWidth_.value_or(0); }
  platform::CGFloat unitCellWidth() const { return contentWidth() / static_cast<platform::CGFloat>(maxColumns); }
  platform::CGFloat unitCellHeight() const { return unitCellWidth(); }

  void prepare() override;
  platform::Size collectionViewContentSize() const override;
  std::vector<platform::CollectionViewLayoutAttributes> layoutAttributesForElements(
      const platform::Rect& rect) const override;
  std::optional<platform::CollectionViewLayoutAttributes> layoutAttributesForItem(
      const platform::IndexPath& indexPath) const override;
  std::optional<platform::CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
      const std::string& kind, const platform::IndexPath& indexPath) const override;

 private:
  void startOver();
  std::optional<platform::CGFloat> contentWidth_;
};

// The delegate of a GridLayout.
class GridLayoutProtocol {
 public:
  virtual ~GridLayoutProtocol() = default;
  virtual long numberOfRows() = 0;
  virtual GridLayout::RowType cellType(platform::CollectionView& collectionView, long row) = 0;
  virtual bool shouldShowLoader() = 0;
};

}  // namespace melvo
