#include "sdk/install_sdk.h"

#include "analytics/analytics_install.h"
#include "content/content_install.h"
#include "foundation/foundation_install.h"
#include "playback/playback_install.h"
#include "service/service_install.h"

namespace melvo {

void installSdk(platform::World& world) {
  installFoundation(world);
  installService(world);
  installAnalytics(world);
  installContent(world);
  installPlayback(world);
}

}  // namespace melvo
