/*
 * Passes a request for a page to the port found under "shell", looked up afresh on each call, or
 * else drops it.
 */
#include "shell/page_factory.h"

#include "platform/runtime/port_lookup.h"

namespace melvo {

void MediaUtil_n::loadViewType(int mediaType, const Value& data, const Value* section,
                               const platform::ViewControllerPtr& via, const platform::ImagePtr& image) {
  if (!via) return;
  if (auto* factory = platform::findPort<PageFactoryPort>("shell")) {
    factory->loadViewType(mediaType, data, section, via, image);
  }
}

}  // namespace melvo
