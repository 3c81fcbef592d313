/*
 * Registers the feeds' root screens and their plain row and header views as factories, so that an
 * object is made when a registry calls for it and not during the installation.
 */
#include "feeds/feeds_install.h"

#include <memory>
#include <string>

#include "feeds/browse_vc.h"
#include "feeds/group_vc.h"
#include "feeds/home_vc.h"
#include "feeds/side_scroller_more.h"
#include "platform/runtime/world.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/table_header_footer_view.h"
#include "platform/ui/table_view_cell.h"
#include "shell/root_screens.h"

namespace melvo {

// Only the nib registry is taken from `world`. The two root screens go to the RootScreens that is
// current during the call, so the right one has to be current by then.
void installFeeds(platform::World& world) {
  auto& nibs = world.service<platform::NibRegistry>();
  SideScrollerMore::registerNib(nibs);
  RootScreens::current().registerScreen(RootTabHome, [] { return std::make_shared<HomeVC>(); });
  RootScreens::current().registerScreen(RootTabBrowse, [] { return std::make_shared<BrowseVC>(); });
  // The video scroller rows and headers receive no data from the module screens: plain views.
  nibs.registerView(GroupVC::kPodcastCellNib, [] { return platform::TableViewCell::create(); });
  nibs.registerView(GroupVC::kShortVideosHeaderNib,
                    [] { return std::make_shared<platform::TableViewHeaderFooterView>(std::string()); });
  nibs.registerView(GroupVC::kModuleHeaderNib,
                    [] { return std::make_shared<platform::TableViewHeaderFooterView>(std::string()); });
}

}  // namespace melvo
