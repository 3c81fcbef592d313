#include "modules/modules_install.h"

#include <memory>
#include <string>

#include "detail/page_factory.h"
#include "foundation/colors.h"
#include "foundation_ui/string_extensions.h"
#include "modules/badge_view.h"
#include "modules/basic_cell.h"
#include "modules/general_grid_vc.h"
#include "modules/grid_cells.h"
#include "modules/module_header_views.h"
#include "modules/module_tiles.h"
#include "modules/multiple_item_cell.h"
#include "modules/recap_cells.h"
#include "modules/search_empty_views.h"
#include "modules/search_view.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

namespace {

namespace pf = platform;

struct DrawnImage {
  const char* name;
  const char* text;  // drawn centred, white on clear (icons are drawn as templates)
  pf::CGFloat width;
  pf::CGFloat height;
};

// The framework images the module cells name; a picture of the same name in the resources wins.
constexpr DrawnImage kModuleImages[] = {
    {"Tag U", "U", 15, 15},
    {"Tag U:A 7+", "U/A 7+", 38, 15},
    {"Tag U:A 13+", "U/A 13+", 44, 15},
    {"Tag U:A 16+", "U/A 16+", 44, 15},
    {"Tag A", "A", 15, 15},
    {"Tag Videos", "\u25B6", 20, 20},
    {"Icon Download Progress Inline", "\u25CC", 20, 20},
    {"Icon Download Pending", "\u2193", 20, 20},
    {"Icon Download Complete Inline", "\u2713", 20, 20},
    {"Not Played", "\u25CF", 20, 20},
    {"Play Progress", "\u25D0", 20, 20},
    {"Icon Disclosure", "\u203A", 20, 20},
    {"Icon Censor Eye", "\u25C9", 32, 32},
    {"Empty More", "\u22EF", 20, 20},
    {"Icon Download", "\u2913", 20, 20},
};

void registerModuleImages(pf::ImageRegistry& images) {
  for (const DrawnImage& drawn : kModuleImages) {
    if (images.find(drawn.name)) continue;
    auto image = StringExtension::imageWithString(drawn.text, Color::whiteColor(), Color::clearColor(),
                                                  {0, 0, drawn.width, drawn.height});
    if (image) images.registerImage(drawn.name, image);
  }
}

// The grid a "view more" tile of the older screens opens.
class GeneralGrids final : public GeneralGridPort {
 public:
  pf::ViewControllerPtr makeGeneralGrid(const Value& data) override { return GeneralGridVC::create(data); }
};

}  // namespace

void installModules(pf::World& world) {
  auto& nibs = world.service<pf::NibRegistry>();
  BasicCell::registerNib(nibs);
  BadgeView::registerNib(nibs);
  LoaderFooterView::registerNib(nibs);
  TagsCell::registerNib(nibs);
  ViewAllCellVertical::registerNib(nibs);
  registerModuleTileNibs(nibs);
  MultipleItemCell::registerNib(nibs);
  ModuleHeaderView::registerNib(nibs);
  TableViewLoaderFooter::registerNib(nibs);
  SearchView::registerNib(nibs);
  SearchEmptyStateView::registerNib(nibs);
  SearchEmptyResultsView::registerNib(nibs);
  recap::registerRecapCellNibs(nibs);
  GeneralGridVC::registerNib(nibs);
  registerModuleImages(world.service<pf::ImageRegistry>());
  world.setService<GeneralGridPort>(std::make_shared<GeneralGrids>());
}

}  // namespace melvo
