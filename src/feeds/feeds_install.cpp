#include "feeds/feeds_install.h"

namespace melvo {

// Nothing to register yet: the feed screens, with their root-tab factories, come later.
void installFeeds(platform::World& world) { (void)world; }

}  // namespace melvo
