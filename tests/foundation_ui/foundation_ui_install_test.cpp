// The ports the view helpers answer for the layers below them, as installed at start-up.
#include "foundation_ui/foundation_ui_install.h"

#include <gtest/gtest.h>

#include "foundation/appearance_port.h"
#include "foundation_ui/appearance.h"
#include "platform/runtime/log.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/appearance_registry.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

// Both checks go through the shared registry, so the fixture sees what a real navigation bar would
// be given, not what the port claims to have done.
class FoundationUiInstallTest : public test::WorldTest {
 protected:
  static bool titleApplied() {
    return platform::AppearanceRegistry::shared()
        .getAs<platform::TextAttributes>(appearance::kNavigationBarClass, appearance::kTitleTextAttributes)
        .has_value();
  }
};

TEST_F(FoundationUiInstallTest, AppearanceForwarderReachesThePaletteOnlyOnceInstalled) {
  {
    // The capture sits in its own scope, so it ends before the installation and holds just the log
    // of the uninstalled call.
    platform::LogCapture log;
    appearance_port::updateUIMode();
    EXPECT_FALSE(titleApplied());
    EXPECT_TRUE(log.contains("foundation", "AppearancePort"));
  }
  // The same call now changes the registry, so installation is the one difference.
  installFoundationUi(world());
  appearance_port::updateUIMode();
  EXPECT_TRUE(titleApplied());
}

}  // namespace
}  // namespace melvo
