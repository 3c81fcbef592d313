/*
 * Puts the module screens' views into a World at start-up. One pass hands each view class the
 * world's NibRegistry so that it can register under its own nib name. The last step sets a
 * GeneralGridPort service, through which other code gets a general grid screen without naming
 * GeneralGridVC.
 */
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

// The grid a "view more" tile of the older screens opens.
class GeneralGrids final : public GeneralGridPort {
 public:
  // Builds a new screen from the given data on each call; the port itself keeps no state, so one
  // instance serves the whole world.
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
  // The service is set under the interface type, so lookups ask for GeneralGridPort and the
  // concrete class stays private to this file.
  platform::setService<GeneralGridPort>(world, std::make_shared<GeneralGrids>());
}

}  // namespace melvo
