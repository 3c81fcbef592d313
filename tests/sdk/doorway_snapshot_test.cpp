// A root screen as the host shows it, drawn: its navigation bar's title is where the bar is.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/image.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/window.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/data_manager.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"
#include "shell/shell_fixture.h"

namespace melvo {
namespace {

class DoorwaySnapshotTest : public test::ShellTest {};

TEST_F(DoorwaySnapshotTest, ARootScreenShowsItsNavigationBarTitle) {
  MelvoSDKDoorway::doorway().initializeSDK();
  ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
  ASSERT_TRUE(settle());
  // The home page hides its bar; another root screen shows its title in it.
  auto screen = MelvoSDKDelegate::doorway().getRootVC(RootTabBrowse);
  ASSERT_TRUE(screen);
  auto nav = screen->navigationController();
  ASSERT_TRUE(nav);
  auto window = MelvoSDKDelegate::doorway().window;
  ASSERT_TRUE(window);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  ASSERT_TRUE(settle());
  ASSERT_FALSE(screen->navigationItem().title().empty());

  const auto& bar = nav->navigationBar();
  const platform::Rect barFrame = bar.convertRectTo(bar.bounds(), nullptr);
  platform::RenderOptions options;
  options.scale = 2;
  options.statusBar = false;
  auto titled = platform::renderWindow(*window, options);
  const std::string title = screen->navigationItem().title();
  screen->navigationItem().setTitle({});
  auto untitled = platform::renderWindow(*window, options);
  screen->navigationItem().setTitle(title);
  ASSERT_TRUE(titled && untitled);

  // The title's pixels are the difference between the two pictures: there are some, all
  // inside the bar's frame and around its middle.
  int changed = 0;
  platform::Rect inked = platform::Rect::null();
  for (int y = 0; y < titled->pixelHeight(); ++y) {
    for (int x = 0; x < titled->pixelWidth(); ++x) {
      if (titled->pixelColor(x, y).isClose(untitled->pixelColor(x, y), 0.05f)) continue;
      ++changed;
      inked = inked.unionWith({x / 2.0f, y / 2.0f, 0.5f, 0.5f});
    }
  }
  ASSERT_GT(changed, 50);
  EXPECT_GE(inked.minY(), barFrame.minY());
  EXPECT_LE(inked.maxY(), barFrame.maxY());
  EXPECT_LT(inked.minX(), barFrame.midX());
  EXPECT_GT(inked.maxX(), barFrame.midX());
  EXPECT_NEAR(inked.midX(), barFrame.midX(), 4);
}

}  // namespace
}  // namespace melvo
