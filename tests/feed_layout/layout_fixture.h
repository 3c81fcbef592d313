#pragma once
// A World measuring text with the fixed-metric measurer (so the size table is exact), with a
// screen stack the current-screen lookups find.
#include <memory>

#include "feed_layout/layout.h"
#include "foundation_ui/current_vc.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "support/test_world.h"

namespace melvo::test {

// The application object as far as the lookups ask: one navigation stack.
class StackAppDelegate : public AppDelegatePort {
 public:
  platform::ViewControllerPtr nc;
  platform::ViewControllerPtr getCurrentNC() override { return nc; }
  platform::ViewControllerPtr getPlayerVC() override { return nullptr; }
  bool playerOpen() override { return false; }
  long getCurrentTab() override { return 0; }
  void setCurrentTab(long) override {}
  platform::ViewControllerPtr getRootNC(long) override { return nc; }
  platform::ViewControllerPtr getHomeViewController() override { return nullptr; }
  platform::ViewControllerPtr getSearchViewController() override { return nullptr; }
  platform::ViewControllerPtr getLibraryViewController() override { return nullptr; }
  platform::ViewControllerPtr getBrowseViewController() override { return nullptr; }
};

class LayoutTest : public WorldTest {
 protected:
  void SetUp() override {
    platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
    world().setService<AppDelegatePort>(app);
  }

  // A scroll view of the width (at the origin, the default margins).
  static std::shared_ptr<platform::ScrollView> scrollView(platform::CGFloat width) {
    return std::make_shared<platform::ScrollView>(platform::Rect(0, 0, width, 600));
  }

  std::shared_ptr<StackAppDelegate> app = std::make_shared<StackAppDelegate>();
};

}  // namespace melvo::test
