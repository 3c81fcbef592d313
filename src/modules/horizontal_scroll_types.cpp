/*
 * Maps a layout name sent by the service to a kind, rows and content, then derives the item cell
 * and all sizes from that value. The sizes build on each other: scrollHeight() starts from
 * cellHeight() for the kinds without a fixed cell size, and cellHeight() starts from the rounded
 * result of cellWidth(), so a change to a width also moves the heights. Insets and row width must
 * therefore be the same in all three calls for one row. A new kind needs a branch in each switch
 * here and, unless it has row variants, an entry in the name table.
 */
#include "modules/horizontal_scroll_types.h"

#include <cmath>
#include <string_view>

#include "foundation_ui/layout_constants.h"
#include "modules/basic_cell.h"
#include "platform/ui/collection_view.h"

namespace melvo {

namespace {

using HKind = HorizontalScrollTypes::Kind;
using HRows = HorizontalScrollTypes::Rows;
using HContent = HorizontalScrollTypes::Content;

// Names must be upper case, because from() compares them with an already upper-cased input and
// does no folding of its own.
struct NamedLayout {
  std::string_view name;
  HKind kind;
};

// The layouts without rows, by upper-cased name.
constexpr NamedLayout kNamedHorizontalLayouts[] = {
    {"SS_CAROUSEL_DESCRIPTION", HKind::carouselDescription},
    {"SS_MULTIPLEITEM", HKind::multipleItem},
    {"THREETILE_MENU", HKind::threeTileMenu},
    {"THREETILE_VEKTUNE_MENU", HKind::vekTuneThreeTileMenu},
    {"SS_SHORT_VIDEOS", HKind::shortVideos},
    {"GRADIENT_IMAGE", HKind::gradientImage},
    {"VIDEO_STATION", HKind::videoStation},
    {"SS_VEKTUNE_ARTIST", HKind::vekTuneArtist},
    {"SS_CAROUSEL_VEKTUNE", HKind::carouselVekTune},
    {"CELLS_STANDARD", HKind::cellStandard},
    {"MYVEKTUNE", HKind::myVekTune},
    {"SS_VIDEO_LANDSCAPE", HKind::videoCarousel},
};

// Height over width of a 16:9 picture. Landscape kinds multiply the width by it; short videos
// divide by it to get an upright 9:16 picture.
constexpr double kHorizontalWideRatio = 0.5625;
// The three-tile menus use this literal, not 4/3.
constexpr double kThreeTileRatio = 1.3333;
// Fixed amounts added after the ratio is applied, so they do not grow with the tile.
constexpr double kShortVideoExtra = 42;
constexpr double kGradientImageExtra = 30;
constexpr double kVideoStationHeight = 120;
constexpr double kThreeTileGap = 3;

}  // namespace

// Tries the three families with row variants first, then the exact names, then the fallback. For
// example "ss_basic_double" without meta becomes basic, double_, title.
HorizontalScrollTypes HorizontalScrollTypes::from(const std::optional<std::string>& name, bool withMeta) {
  const std::string upper = upperCasedLayoutName(name);
  const HContent meta = withMeta ? HContent::all : HContent::title;
  struct RowLayout {
    std::string_view prefix;
    HKind kind;
  };
  for (const RowLayout& family : {RowLayout{"SS_BASIC", HKind::basic}, RowLayout{"SS_CONDENSED", HKind::condensed},
                                  RowLayout{"SS_WIDESCREEN", HKind::wideScreen}}) {
    // rfind() with position 0 can match only at the start, so this is a prefix test.
    if (upper.rfind(family.prefix, 0) != 0) continue;
    // A view into `upper`, which must stay alive and unchanged while the suffix is compared.
    const std::string_view rest = std::string_view(upper).substr(family.prefix.size());
    if (rest.empty()) return {family.kind, HRows::single, meta};
    if (rest == "_DOUBLE") return {family.kind, HRows::double_, meta};
    // The image variant ignores withMeta. Any other suffix returns nothing here, so a name such as
    // "SS_BASIC_X" runs on to the fallback below.
    if (rest == "_DOUBLE_IMAGE") return {family.kind, HRows::double_, HContent::image};
  }
  for (const NamedLayout& layout : kNamedHorizontalLayouts) {
    if (upper == layout.name) return of(layout.kind);
  }
  return {HKind::basic, HRows::single, HContent::all};
}

// Only the three families with rows pass their content on; for the other kinds the cell follows
// from the kind alone.
CellType HorizontalScrollTypes::cellType() const {
  using K = CellType::Kind;
  switch (kind) {
    case HKind::basic: return CellType::basic(content);
    case HKind::condensed: return CellType::condensed(content);
    case HKind::wideScreen: return CellType::wideScreen(content);
    case HKind::carouselDescription: return CellType::of(K::carouselDescription);
    case HKind::multipleItem: return CellType::of(K::standard);
    case HKind::threeTileMenu: return CellType::of(K::textOverlay);
    case HKind::vekTuneThreeTileMenu: return CellType::of(K::customTextOverlay);
    case HKind::shortVideos: return CellType::of(K::shortVideos);
    case HKind::gradientImage: return CellType::of(K::gradientImage);
    case HKind::videoStation: return CellType::of(K::videoStation);
    case HKind::vekTuneArtist: return CellType::of(K::vekTuneArtist);
    case HKind::carouselVekTune: return CellType::of(K::carouselVekTune);
    case HKind::cellStandard: return CellType::of(K::cellStandard);
    case HKind::myVekTune: return CellType::of(K::myVekTune);
    case HKind::videoCarousel: return CellType::of(K::videoCarousal);
  }
  // Reached only when `kind` holds a number outside the enumeration.
  return CellType::basic(HContent::all);
}

// For n tiles across, the n - 1 gutters and both insets come off the row width and the rest is
// split by n. With a width of 320, insets summing to 20 and a gutter of 10, two tiles get (320 -
// 10 - 20) / 2 = 145. Kinds that only break keep the full width less insets.
platform::CGFloat HorizontalScrollTypes::cellWidth(const platform::EdgeInsets& insets, platform::CGFloat width) const {
  const double w = width;
  const double sides = static_cast<double>(insets.left) + insets.right;
  double item = w - sides;
  switch (kind) {
    case HKind::basic:
    case HKind::wideScreen:
      item = (w - LayoutConstants::gutter - sides) / 2;
      break;
    case HKind::condensed:
    case HKind::threeTileMenu:
    case HKind::vekTuneThreeTileMenu:
    case HKind::shortVideos:
    case HKind::videoStation:
    case HKind::vekTuneArtist:
      item = (w - 2 * LayoutConstants::condensedGutter - sides) / 3;
      break;
    case HKind::multipleItem:
      // One item takes two thirds of the space left after the insets and one gutter, leaving a
      // third beside it.
      item = 2 * (w - LayoutConstants::condensedGutter - sides) / 3;
      break;
    case HKind::gradientImage:
      item = (w - 3 * LayoutConstants::gutter - sides) / 4;
      break;
    case HKind::carouselDescription:
    case HKind::carouselVekTune:
    case HKind::cellStandard:
    case HKind::myVekTune:
    case HKind::videoCarousel:
      break;
  }
  return static_cast<platform::CGFloat>(std::ceil(item));
}

platform::CGFloat HorizontalScrollTypes::cellHeight(const platform::EdgeInsets& insets, platform::CGFloat width) const {
  const double w = cellWidth(insets, width);
  double h = LayoutConstants::standardCellHeight;
  switch (kind) {
    case HKind::basic:
    case HKind::condensed:
    case HKind::wideScreen:
    case HKind::vekTuneArtist:
      // The cell type carries the content, so title, image and full tiles of equal width can
      // differ in height.
      h = BasicCell::height(cellType(), static_cast<platform::CGFloat>(w));
      break;
    case HKind::carouselDescription:
    case HKind::videoCarousel:
      h = w * kHorizontalWideRatio;
      break;
    case HKind::threeTileMenu:
    case HKind::vekTuneThreeTileMenu:
      h = w * kThreeTileRatio;
      break;
    case HKind::shortVideos:
      // A 90-point width gives 90 / 0.5625 + 42 = 202.
      h = w / kHorizontalWideRatio + kShortVideoExtra;
      break;
    case HKind::gradientImage:
      h = w + kGradientImageExtra;
      break;
    case HKind::videoStation:
      h = kVideoStationHeight;
      break;
    case HKind::carouselVekTune:
      h = w;
      break;
    // These keep the standard height set above, whatever the width.
    case HKind::multipleItem:
    case HKind::cellStandard:
    case HKind::myVekTune:
      break;
  }
  return static_cast<platform::CGFloat>(std::ceil(h));
}

platform::CGFloat HorizontalScrollTypes::scrollHeight(const platform::EdgeInsets& insets, platform::CGFloat width,
                                                      long count) const {
  const double cell = LayoutConstants::standardCellHeight;
  const double gap = LayoutConstants::standardGutter;
  switch (kind) {
    case HKind::multipleItem:
      // Room for three stacked cells and the two gaps between them, even when `count` is smaller.
      return static_cast<platform::CGFloat>(3 * cell + 2 * gap);
    case HKind::threeTileMenu:
    case HKind::vekTuneThreeTileMenu: {
      // Without this, zero items would give zero rows and a height of minus one gap.
      if (count <= 0) return 0;
      // Integer division rounded up: 7 items give (7 + 2) / 3 = 3 rows, and 6 items give 2.
      const double rowsOfTiles = static_cast<double>((count + 2) / 3);
      const double h = cellHeight(insets, width);
      return static_cast<platform::CGFloat>(rowsOfTiles * h + kThreeTileGap * (rowsOfTiles - 1));
    }
    case HKind::cellStandard:
    case HKind::myVekTune: {
      if (count <= 0) return 0;
      const double n = static_cast<double>(count);
      return static_cast<platform::CGFloat>(cell * n + gap * (n - 1));
    }
    default:
      break;
  }
  const platform::CGFloat h = cellHeight(insets, width);
  // `rows` counts only for the families that have it; elsewhere it may hold anything without
  // changing the height.
  if (hasRows() && rows == Rows::double_) return 2 * h + LayoutConstants::bottomMargin;
  return h;
}

void HorizontalScrollTypes::registerNibs(platform::CollectionView& collectionView, const std::vector<CellType>& kinds) {
  for (const CellType& type : kinds) collectionView.registerNib(type.nibName(), type.reuseId());
}

}  // namespace melvo
