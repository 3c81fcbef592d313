#include "feeds/feeds_install.h"

#include "feeds/side_scroller_more.h"
#include "platform/runtime/world.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

// The feed screens, with their root-tab factories, come later.
void installFeeds(platform::World& world) { SideScrollerMore::registerNib(world.service<platform::NibRegistry>()); }

}  // namespace melvo
