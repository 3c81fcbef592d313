/*
 * Both cell bases register for mode changes after the platform's nib set-up, and updateUIMode
 * reads bgColor afresh each time.
 */
#include "foundation_ui/mode_aware_cells.h"

#include "foundation_ui/palette.h"

namespace melvo {

void BaseTableViewCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  registerForDarkMode();
}

void BaseTableViewCell::updateUIMode() { setBackgroundColor(Styles_n::bgColor()); }

void BaseCollectionViewCell::awakeFromNib() {
  CollectionViewCell::awakeFromNib();
  registerForDarkMode();
}

void BaseCollectionViewCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  // With no content view, only the cell's own background changes.
  if (contentView()) contentView()->setBackgroundColor(Styles_n::bgColor());
}

}  // namespace melvo
