/*
 * Turns a list of row types into absolute frames for a collection view and answers the view's
 * layout queries from that cache. prepare() asks the delegate for the row count and types, and
 * appends frames only for rows not yet laid out, so a new page leaves earlier frames untouched.
 * Tile patterns are written in grid units, three to a row's width, and scaled by the unit width.
 * Items are numbered straight through the rows in section 0, so a cell's position in the cache is
 * its item number.
 */
#include "modules/grid_layout.h"

#include "platform/ui/collection_view.h"

namespace melvo {

namespace {

using GridRect = GridLayout::CustomRect;

// 3 × 0.5625: a full-width 16:9 tile.
constexpr float kVideoRowUnits = 1.6875f;

}  // namespace

// The order of the tiles decides which item lands where: in right22 the first two items stack on
// the left and the third takes the 2 × 2 tile. The number of tiles is also the number of items the
// row uses up, none for RowType::none.
std::vector<GridLayout::CustomRect> GridLayout::tiles(RowType type) {
  switch (type) {
    case RowType::standard: return {GridRect{0, 0, 1, 1}, GridRect{1, 0, 1, 1}, GridRect{2, 0, 1, 1}};
    case RowType::left22: return {GridRect{0, 0, 2, 2}, GridRect{2, 0, 1, 1}, GridRect{2, 1, 1, 1}};
    case RowType::right22: return {GridRect{0, 0, 1, 1}, GridRect{0, 1, 1, 1}, GridRect{1, 0, 2, 2}};
    case RowType::left33:
      return {GridRect{0, 0, 2, 3}, GridRect{2, 0, 1, 1}, GridRect{2, 1, 1, 1}, GridRect{2, 2, 1, 1}};
    case RowType::right33:
      return {GridRect{0, 0, 1, 1}, GridRect{0, 1, 1, 1}, GridRect{0, 2, 1, 1}, GridRect{1, 0, 2, 3}};
    case RowType::video: return {GridRect{0, 0, 3, kVideoRowUnits}};
    case RowType::none: break;
  }
  return {};
}

// Must equal the lowest edge in tiles() for the same type, or the next row would overlap this one
// or leave a gap.
float GridLayout::rowHeight(RowType type) {
  switch (type) {
    case RowType::standard: return 1;
    case RowType::left22:
    case RowType::right22: return 2;
    case RowType::left33:
    case RowType::right33: return 3;
    case RowType::video: return kVideoRowUnits;
    case RowType::none: break;
  }
  return 0;
}

void GridLayout::startOver() {
  currentRowsCount = 0;
  cellAttributes.clear();
  contentHeight = 0;
  contentWidth_.reset();
}

void GridLayout::prepare() {
  platform::CollectionView* view = collectionView();
  if (view == nullptr) return;
  auto source = delegate.lock();
  if (!source) return;
  const platform::EdgeInsets insets = view->contentInset();
  const platform::CGFloat width = view->bounds().size.width - insets.left - insets.right;
  const long rows = source->numberOfRows();
  // Rows already laid out are not asked for their type again: going from 5 rows to 8 computes rows
  // 5 to 7 only, while a drop to 3 or a new width redoes them all. Changing an earlier row's type
  // at an equal or higher count therefore needs startOver() first.
  if ((contentWidth_ && *contentWidth_ != width) || rows < currentRowsCount) startOver();
  if (!contentWidth_) contentWidth_ = width;

  const platform::CGFloat unit = unitCellWidth();
  long item = static_cast<long>(cellAttributes.size());
  for (long row = currentRowsCount; row < rows; ++row) {
    const RowType type = source->cellType(*view, row);
    for (const CustomRect& tile : tiles(type)) {
      // With a unit of 125 and contentHeight at 125, the left22 tile {2, 1, 1, 1} lands at x 250,
      // y 250, and the row then moves contentHeight on to 375.
      const platform::Rect frame{tile.x * unit, contentHeight + tile.y * unit, tile.width * unit, tile.height * unit};
      cellAttributes.push_back(platform::CollectionViewLayoutAttributes::forCell(
          platform::IndexPath::forItem(item, 0), frame));
      ++item;
    }
    contentHeight += rowHeight(type) * unit;
  }
  currentRowsCount = rows;
  // Rebuilt on each full pass, since new rows push the footer down and the loader may have come or
  // gone.
  const platform::CGFloat loader = source->shouldShowLoader() ? kLoaderHeight : 0;
  loaderAttribute = platform::CollectionViewLayoutAttributes::forSupplementaryView(
      platform::kCollectionElementKindSectionFooter, platform::IndexPath::forItem(item, 0),
      platform::Rect{0, contentHeight, contentWidth(), loader});
}

platform::Size GridLayout::collectionViewContentSize() const {
  auto source = delegate.lock();
  // Asked afresh here, while loaderAttribute keeps the answer of the last prepare(), so a change
  // of the loader needs a new layout pass to keep both in step.
  const platform::CGFloat loader = source && source->shouldShowLoader() ? kLoaderHeight : 0;
  return {contentWidth(), contentHeight + loader};
}

std::vector<platform::CollectionViewLayoutAttributes> GridLayout::layoutAttributesForElements(
    const platform::Rect& rect) const {
  std::vector<platform::CollectionViewLayoutAttributes> out;
  for (const auto& attributes : cellAttributes) {
    if (attributes.frame.intersects(rect)) out.push_back(attributes);
  }
  if (loaderAttribute && loaderAttribute->frame.intersects(rect)) out.push_back(*loaderAttribute);
  return out;
}

std::optional<platform::CollectionViewLayoutAttributes> GridLayout::layoutAttributesForItem(
    const platform::IndexPath& indexPath) const {
  if (indexPath.section() != 0 || indexPath.item() < 0 ||
      indexPath.item() >= static_cast<long>(cellAttributes.size())) {
    return std::nullopt;
  }
  return cellAttributes[static_cast<std::size_t>(indexPath.item())];
}

std::optional<platform::CollectionViewLayoutAttributes> GridLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, const platform::IndexPath& indexPath) const {
  (void)indexPath;
  if (kind != platform::kCollectionElementKindSectionFooter) return std::nullopt;
  return loaderAttribute;
}

}  // namespace melvo
