/*
 * Creates one ContentModelPort and hands it to the World as its shared ContentPort service.
 */
#include "content/content_install.h"

#include <memory>

#include "content/content_ports.h"
#include "platform/runtime/world.h"

namespace melvo {

void installContent(platform::World& world) {
  platform::setService<ContentPort>(world, std::make_shared<content::ContentModelPort>());
}

}  // namespace melvo
