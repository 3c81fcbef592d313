#include "modules/basic_cell.h"

#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/text_measure.h"

namespace melvo {

namespace {

constexpr platform::CGFloat kWideScreenRatio = 0.5625f;

platform::CGFloat titleLineHeight() { return FontExtension::singleLineHeight(Font_n::itemTitle()); }
platform::CGFloat metaLineHeight() { return FontExtension::singleLineHeight(Font_n::itemMeta()); }

}  // namespace

platform::CGFloat BasicCell::height(const CellType& type, platform::CGFloat width) {
  platform::CGFloat picture = 0;
  switch (type.kind) {
    case CellType::Kind::basic:
    case CellType::Kind::condensed:
      picture = width;
      break;
    case CellType::Kind::wideScreen:
      picture = width * kWideScreenRatio;
      break;
    case CellType::Kind::vekTuneArtist:
      return width + titleLineHeight() + LayoutConstants::titleTopMargin;
    default:
      return 0;
  }
  switch (type.content) {
    case CellType::Content::image:
      return picture;
    case CellType::Content::title:
      return picture + titleLineHeight() + LayoutConstants::titleTopMargin;
    case CellType::Content::all:
      break;
  }
  return picture + titleLineHeight() + LayoutConstants::titleTopMargin + metaLineHeight() +
         LayoutConstants::subTitleTopMargin;
}

}  // namespace melvo
