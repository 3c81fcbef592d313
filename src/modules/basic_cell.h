#pragma once
// `BasicCell`: the tile of the basic, condensed and widescreen families. What the layout tables
// need of it today is its height rule; the cell itself joins this class with the module cells.
#include "modules/cell_type.h"
#include "platform/graphics/geometry.h"

namespace melvo {

class BasicCell {
 public:
  // `BasicCell.height(of:for:)`, not rounded: the picture side (w for basic and condensed,
  // w × 0.5625 for wideScreen); content title adds one line of the item-title font plus 8,
  // content all also one line of the item-meta font plus 2; vekTuneArtist is w plus one title
  // line plus 8; every other kind 0.
  static platform::CGFloat height(const CellType& type, platform::CGFloat width);
};

}  // namespace melvo
