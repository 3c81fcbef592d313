/*
 * Turns two kinds of key into what a collection view needs to draw items. A cell kind indexes a
 * fixed table that yields its reuse identifier and nib name, while a layout name is upper-cased
 * and matched to a grid layout. That layout then leads to a cell type, whose table row is used to
 * register the nib, and to a column width worked out from the view's width, insets and
 * orientation.
 */
#include "modules/cell_type.h"

#include <array>
#include <cctype>

#include "foundation/device_model.h"
#include "foundation_ui/layout_constants.h"
#include "platform/ui/collection_view.h"

namespace melvo {

namespace {

struct CellKindNames {
  const char* reuseId;
  const char* nibName;
};

// In CellType::Kind order.
constexpr std::array<CellKindNames, 17> kCellKindNames = {{
    {"GC_Basic", "BasicCell"},
    {"GC_Condensed", "BasicCell"},
    {"GC_Widescreen", "BasicCell"},
    {"GC_CarouselDescription", "CarousalDescriptionCell"},
    {"GC_Standard", "MultipleItemCell"},
    {"GC_TextOverlay", "TextOverlayCell"},
    {"GC_ShortVideos", "ShortVideosCell"},
    {"GC_GradientImage", "GradientImageCell"},
    {"GC_VideoStation", "VideoStationCell"},
    {"GC_VideoCarousal", "VideoCarousalCell"},
    {"GC_CellsStandard", "VekTuneCellStandard"},
    {"GC_MyVekTune", "MyVekTuneCell"},
    {"GC_VekTuneArtist", "VekTuneArtistCell"},
    {"GC_CarouselVekTune", "CarouselVekTuneCell"},
    {"GC_ViewAll", "ViewAllCell"},
    {"GC_ViewAllVertical", "ViewAllCellVertical"},
    {"GC_CustomTextOverlay", "CustomTextOverlayCell"},
}};

// The kind's numeric value is the table index, with no range check, so the enum and the table must
// keep the same order and length. A kind inserted in one place alone would shift the names of
// those after it.
const CellKindNames& namesOf(CellType::Kind kind) { return kCellKindNames[static_cast<std::size_t>(kind)]; }

}  // namespace

const char* CellType::reuseId() const { return namesOf(kind).reuseId; }

const char* CellType::nibName() const { return namesOf(kind).nibName; }

std::string upperCasedLayoutName(const std::optional<std::string>& name) {
  std::string upper = name.value_or(std::string());
  // The detour through unsigned char matters because toupper is undefined for negative values
  // other than EOF, which a plain char can hold for non-ASCII bytes.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

VerticalScrollTypes VerticalScrollTypes::from(const std::optional<std::string>& name, bool withMeta) {
  const std::string upper = upperCasedLayoutName(name);
  // The meta flag decides between title and all for the plain and "_DOUBLE" names. The
  // "_DOUBLE_IMAGE" names ignore it, as do "CELLS_STANDARD" and the fallback.
  const Content meta = withMeta ? Content::all : Content::title;
  if (upper == "SS_BASIC" || upper == "SS_BASIC_DOUBLE") return {Kind::basic, meta};
  if (upper == "SS_BASIC_DOUBLE_IMAGE") return {Kind::basic, Content::image};
  if (upper == "SS_CONDENSED" || upper == "SS_CONDENSED_DOUBLE") return {Kind::condensed, meta};
  if (upper == "SS_CONDENSED_DOUBLE_IMAGE") return {Kind::condensed, Content::image};
  if (upper == "SS_WIDESCREEN" || upper == "SS_WIDESCREEN_DOUBLE") return {Kind::wideScreen, meta};
  if (upper == "SS_WIDESCREEN_DOUBLE_IMAGE") return {Kind::wideScreen, Content::image};
  if (upper == "CELLS_STANDARD") return {Kind::standard, Content::all};
  return {Kind::basic, Content::all};
}

CellType VerticalScrollTypes::cellType() const {
  switch (kind) {
    case Kind::basic: return CellType::basic(content);
    case Kind::condensed: return CellType::condensed(content);
    case Kind::wideScreen: return CellType::wideScreen(content);
    case Kind::standard: break;
  }
  return CellType::of(CellType::Kind::standard);
}

void VerticalScrollTypes::registerNib(platform::CollectionView& collectionView) const {
  const CellType type = cellType();
  collectionView.registerNib(type.nibName(), type.reuseId());
}

// Gathers the live measurements and hands them to the overload below, which depends on its
// arguments and the layout alone.
platform::CGFloat VerticalScrollTypes::cellWidth(const platform::CollectionView& collectionView) const {
  const platform::EdgeInsets insets = collectionView.contentInset();
  return cellWidth(collectionView.bounds().size.width, insets.left, insets.right, Util::isLandscape());
}

platform::CGFloat VerticalScrollTypes::cellWidth(platform::CGFloat width, platform::CGFloat leftInset,
                                                 platform::CGFloat rightInset, bool landscape) const {
  int columns = 1;
  platform::CGFloat gutter = 0;
  switch (kind) {
    case Kind::basic:
      columns = landscape ? 3 : 2;
      gutter = LayoutConstants::gutter;
      break;
    case Kind::wideScreen:
      columns = landscape ? 3 : 2;
      gutter = content == Content::image ? LayoutConstants::condensedGutter : LayoutConstants::gutter;
      break;
    case Kind::condensed:
      columns = landscape ? 4 : 3;
      gutter = LayoutConstants::condensedGutter;
      break;
    case Kind::standard:
      // A single column has no gutter to subtract, so the width less the insets is the whole
      // answer.
      return width - leftInset - rightInset;
  }
  // There is one gutter fewer than there are columns. For basic in portrait with width 375, insets
  // of 20 and a gutter of 20, this gives (375 - 20 - 20 - 20) / 2 = 157.5.
  return (width - static_cast<platform::CGFloat>(columns - 1) * gutter - leftInset - rightInset) /
         static_cast<platform::CGFloat>(columns);
}

}  // namespace melvo
