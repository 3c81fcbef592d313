#pragma once
// `HorizontalScrollTypes`: the horizontal layout of a module row, read from the layout name the
// service sends ("scroll_type"); it answers which cell kind draws the items, how wide and high
// an item is for a row width and insets, and how high the whole row is. Pure arithmetic: no
// state, nothing allocated (the basic heights measure two font lines).
//
// `BasicCell::height` (modules/basic_cell.h) gives the tile heights of the basic family.
#include <optional>
#include <string>
#include <vector>

#include "modules/cell_type.h"
#include "platform/graphics/geometry.h"

namespace melvo {

namespace platform {
class CollectionView;
}

struct HorizontalScrollTypes {
  // In declaration order; the first three carry Rows.
  enum class Kind {
    basic,
    condensed,
    wideScreen,
    carouselDescription,
    multipleItem,
    threeTileMenu,
    vekTuneThreeTileMenu,
    shortVideos,
    gradientImage,
    videoStation,
    vekTuneArtist,
    carouselVekTune,
    cellStandard,
    myVekTune,
    videoCarousel,
  };
  // One row of tiles or two stacked rows.
  enum class Rows { single, double_ };
  using Content = CellType::Content;

  Kind kind = Kind::basic;
  Rows rows = Rows::single;        // read only for basic, condensed and wideScreen
  Content content = Content::all;  // likewise

  static constexpr HorizontalScrollTypes of(Kind k) { return {k, Rows::single, Content::all}; }
  constexpr bool hasRows() const { return kind == Kind::basic || kind == Kind::condensed || kind == Kind::wideScreen; }

  // The layout of a name compared after upper-casing (table in the .cpp); withMeta picks
  // content all (true) or title (false) for the six basic/condensed/widescreen names without
  // "_IMAGE"; every other name, the empty or missing one included, basic(single(all)).
  static HorizontalScrollTypes from(const std::optional<std::string>& name, bool withMeta);

  CellType cellType() const;
  // Item width for the insets (left and right count) and the row width, rounded up.
  platform::CGFloat cellWidth(const platform::EdgeInsets& insets, platform::CGFloat width) const;
  // Item height, rounded up.
  platform::CGFloat cellHeight(const platform::EdgeInsets& insets, platform::CGFloat width) const;
  // Height of the whole module row of `count` items.
  platform::CGFloat scrollHeight(const platform::EdgeInsets& insets, platform::CGFloat width, long count) const;
  // Registers, for each kind in order, its nib under its reuse identifier.
  static void registerNibs(platform::CollectionView& collectionView, const std::vector<CellType>& kinds);

  constexpr bool operator==(const HorizontalScrollTypes& other) const {
    return kind == other.kind && (!hasRows() || (rows == other.rows && content == other.content));
  }
  constexpr bool operator!=(const HorizontalScrollTypes& other) const { return !(*this == other); }
};

}  // namespace melvo
