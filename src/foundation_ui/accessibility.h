#pragma once
// Accessibility labels and values of list and grid cells: the label names the kind of cell and
// its position ("listcell_3"), the value repeats the cell's title.
//
// The cell classes live in the module feeds, above foundation; each takes part by deriving from
// AccessibleCell (the grid tile `GridCell_n` and the featured scroller item
// `SideScrollerFeature` as grid kinds, the list row `MediaCell` and its subclasses as a list
// row) and answering its title: the tile's `label` text, the row's `textLabel` text, the
// feature's plain string of its label's attributed text.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace melvo {

enum class AccessCellKind {
  GridTile,     // GridCell_n
  FeatureItem,  // SideScrollerFeature
  ListRow,      // MediaCell, MoreCell
};

class AccessibleCell {
 public:
  virtual ~AccessibleCell() = default;
  virtual AccessCellKind accessCellKind() const = 0;
  // The title the cell shows ("" when none).
  virtual std::string accessTitle() const = 0;
};

namespace Util_n {
inline constexpr const char* kGridCellAccessLabel = "gridcell";
inline constexpr const char* kListCellAccessLabel = "listcell";
inline constexpr const char* kUnknownCellAccessLabel = "unknowncell";

// "gridcell_<index>", "listcell_<index>" or "unknowncell_<index>"; "" for no cell or a
// negative index.
std::string getAccessLabelForCell(const platform::View* cell, long index);
// The same for a cell whose class is known to take part (a screen configuring its own list rows
// or tiles): the class is not looked for among the view's.
std::string getAccessLabelForCell(const AccessibleCell& cell, long index);
inline std::string getAccessLabelForCell(const platform::ViewPtr& cell, long index) {
  return getAccessLabelForCell(cell.get(), index);
}
// The cell's title for a grid tile, a list row or a featured scroller item; "" otherwise.
std::string getAccessValueForCell(const platform::View* cell);
std::string getAccessValueForCell(const AccessibleCell& cell);
inline std::string getAccessValueForCell(const platform::ViewPtr& cell) { return getAccessValueForCell(cell.get()); }
}  // namespace Util_n

}  // namespace melvo
