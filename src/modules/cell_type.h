#pragma once
// The cell kinds of the newer module screens and the layouts of the vertical, paginated grids.
//
// `CellType` names the 17 collection-view cells an item can be drawn with; each knows its reuse
// identifier and its nib (the cell class of the same name). The first three kinds carry a
// `Content` (what a tile of the basic family shows besides its picture); the three content
// variants of one kind share one reuse identifier and one nib.
//
// `VerticalScrollTypes` names the four layouts of a vertical grid: it reads a layout name,
// gives the `CellType` of its items, registers that kind's nib and computes the column width.
#include <optional>
#include <string>

#include "platform/graphics/geometry.h"

namespace melvo {

namespace platform {
class CollectionView;
}

struct CellType {
  // In declaration order.
  enum class Kind {
    basic,
    condensed,
    wideScreen,
    carouselDescription,
    standard,
    textOverlay,
    shortVideos,
    gradientImage,
    videoStation,
    videoCarousal,
    cellStandard,
    myVekTune,
    vekTuneArtist,
    carouselVekTune,
    viewAll,
    viewAllVertical,
    customTextOverlay,
  };
  // The picture only, the picture and a title line, or also a meta line.
  enum class Content { image, title, all };

  Kind kind = Kind::basic;
  Content content = Content::all;  // read only for basic, condensed and wideScreen

  static constexpr CellType basic(Content c) { return {Kind::basic, c}; }
  static constexpr CellType condensed(Content c) { return {Kind::condensed, c}; }
  static constexpr CellType wideScreen(Content c) { return {Kind::wideScreen, c}; }
  // A kind without content (for the first three kinds, content `all`).
  static constexpr CellType of(Kind k) { return {k, Content::all}; }

  // Whether the kind carries a Content.
  constexpr bool hasContent() const {
    return kind == Kind::basic || kind == Kind::condensed || kind == Kind::wideScreen;
  }
  // "GC_Basic", "GC_Condensed", "GC_Widescreen", ... (whatever the content).
  const char* reuseId() const;
  // "BasicCell" for the three content kinds, then "CarousalDescriptionCell", "MultipleItemCell", ...
  const char* nibName() const;

  // Same kind, and the same content where the kind carries one.
  constexpr bool operator==(const CellType& other) const {
    return kind == other.kind && (!hasContent() || content == other.content);
  }
  constexpr bool operator!=(const CellType& other) const { return !(*this == other); }
};

// Upper-cases ASCII letters (layout names are compared after upper-casing).
std::string upperCasedLayoutName(const std::optional<std::string>& name);

struct VerticalScrollTypes {
  enum class Kind { basic, condensed, wideScreen, standard };
  using Content = CellType::Content;

  Kind kind = Kind::basic;
  Content content = Content::all;  // not read for standard

  // The layout for a layout name, compared after upper-casing: "SS_BASIC", "SS_BASIC_DOUBLE"
  // (and the condensed and widescreen names) give content all with meta, title without;
  // the "_DOUBLE_IMAGE" names content image; "CELLS_STANDARD" standard; anything else, no
  // name included, basic(all).
  static VerticalScrollTypes from(const std::optional<std::string>& name, bool withMeta);

  CellType cellType() const;
  // Registers the nib of cellType() under its reuse identifier.
  void registerNib(platform::CollectionView& collectionView) const;
  // The width of one grid cell in the collection view (its bounds width and left and right
  // content insets; landscape as Util::isLandscape answers).
  platform::CGFloat cellWidth(const platform::CollectionView& collectionView) const;
  // (W − (n − 1)·g − L − R) / n, not rounded: basic and wideScreen with a title 2 columns
  // (3 in landscape) 20 apart, wideScreen(image) 2 (3) columns 3 apart, condensed 3 (4)
  // columns 3 apart, standard W − L − R.
  platform::CGFloat cellWidth(platform::CGFloat width, platform::CGFloat leftInset, platform::CGFloat rightInset,
                              bool landscape) const;

  constexpr bool operator==(const VerticalScrollTypes& other) const {
    return kind == other.kind && (kind == Kind::standard || content == other.content);
  }
  constexpr bool operator!=(const VerticalScrollTypes& other) const { return !(*this == other); }
};

}  // namespace melvo
