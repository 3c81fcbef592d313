// The SDK's screens in a desktop host's window (melvo/host_window.h), as a host gets them through
// the public headers: the tab bar with the mini player standing on it, the tabs, the display's
// scale, and the notifications a host observes.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "detail/album_vc.h"
#include "detail/detail_header.h"
#include "detail/page_factory.h"
#include "feed_layout/play_button.h"
#include "feeds/home_vc.h"
#include "melvo/host_window.h"
#include "melvo/notifications.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "sdk/melvo_sdk_doorway.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/shell_fixture.h"
#include "support/fake_image_loader.h"
#include "support/log_capture.h"

namespace melvo::test {
namespace {

namespace pf = platform;

class HostWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    FakeImageLoader::install(world());
  }
  void start() {
    MelvoSDKDoorway::doorway().initializeSDK();
    ASSERT_TRUE(waitFor([] { return MelvoSDKDelegate::doorway().getHomeNavigationController() != nullptr; }));
    window = makeHostWindow();
    ASSERT_TRUE(window);
    window->layoutIfNeeded();
    for (const auto& child : window->rootViewController()->children()) {
      if (auto found = std::dynamic_pointer_cast<pf::TabBarController>(child)) tabs = found;
    }
    ASSERT_TRUE(tabs);
    miniPlayer = MelvoSDKDoorway::doorway().getPlayerView();
    ASSERT_TRUE(miniPlayer);
  }
  std::shared_ptr<pf::Window> window;
  std::shared_ptr<pf::TabBarController> tabs;
  pf::ViewPtr miniPlayer;
};

TEST_F(HostWindowTest, NoWindowBeforeTheSdkStarts) { EXPECT_EQ(makeHostWindow(), nullptr); }

TEST_F(HostWindowTest, TheMiniPlayerStandsOnTheTabBarAndAtTheFootWhileTheBarHides) {
  start();
  EXPECT_EQ(window->bounds().size, pf::Size(390, 844));
  EXPECT_FALSE(window->showsStatusBar());
  EXPECT_EQ(window->windowSafeAreaInsets().bottom, 0);
  ASSERT_EQ(miniPlayer->superview(), window->rootViewController()->view());
  const pf::Rect bar = tabs->tabBar().frame();
  EXPECT_EQ(miniPlayer->frame().maxY(), bar.minY());
  EXPECT_EQ(miniPlayer->frame().width(), 390);
  EXPECT_GT(miniPlayer->frame().height(), 0);

  // Asked to hide on another tab (a caller-tune home shown there), the bar stays: only the
  // VekTunes tab brings it back.
  ASSERT_TRUE(selectHostTab(*window, 1));
  world().notifications().post("com.dravolen.melvo.hideTab");
  window->layoutIfNeeded();
  EXPECT_FALSE(tabs->tabBar().isHidden());
  // The caller-tune home asks for the tab bar to hide while it shows.
  ASSERT_TRUE(selectHostTab(*window, 4));
  window->layoutIfNeeded();
  EXPECT_TRUE(tabs->tabBar().isHidden());
  EXPECT_EQ(miniPlayer->frame().maxY(), 844);
}

// The caller-tune home (its socket, its table) is built when its tab first shows, not with the
// window: the window's first turn makes only what it shows.
TEST_F(HostWindowTest, TheCallerTuneHomeIsBuiltWhenItsTabFirstShows) {
  start();
  auto tunes = MelvoSDKDoorway::doorway().getVekMelvoViewController(4);
  ASSERT_TRUE(tunes);
  EXPECT_FALSE(tunes->isViewLoaded());
  ASSERT_TRUE(selectHostTab(*window, 1));
  window->layoutIfNeeded();
  EXPECT_FALSE(tunes->isViewLoaded());
  ASSERT_TRUE(selectHostTab(*window, 4));
  window->layoutIfNeeded();
  ASSERT_TRUE(tunes->isViewLoaded());
  EXPECT_EQ(tunes->view()->windowPtr(), window.get());
  ASSERT_TRUE(tunes->parent());
  EXPECT_EQ(tunes->parent()->navigationController(), tabs->viewControllers()[4]);
  EXPECT_EQ(tunes->view()->frame(), tunes->parent()->view()->bounds());
}

// The bar lifts itself for a moment when a video starts (a translation): a layout during the
// lift places it where it rests, not the lift's height lower.
TEST_F(HostWindowTest, TheMiniPlayerIsPlacedAtRestWhileItLifts) {
  start();
  const pf::CGFloat rest = tabs->tabBar().frame().minY();
  miniPlayer->setTransform(pf::AffineTransform::translation(0, -23));
  window->rootViewController()->view()->setNeedsLayout();
  window->layoutIfNeeded();
  miniPlayer->setTransform(pf::AffineTransform::identity());
  EXPECT_EQ(miniPlayer->frame().maxY(), rest);
  EXPECT_EQ(miniPlayer->frame().height(), 48);
}

TEST_F(HostWindowTest, AResizedWindowTakesASizeWithinItsLeastAndMost) {
  start();
  struct Case {
    const char* name;
    float width, height;
    pf::Size taken;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases{
      {"a phone's", 375, 667, {375, 667}},
      {"too small", 200, 300, {kHostWindowMinimumWidth, kHostWindowMinimumHeight}},
      {"too large", 2000, 3000, {kHostWindowMaximumWidth, kHostWindowMaximumHeight}},
      {"wide and short", 900, 500, {kHostWindowMaximumWidth, 500}},
      {"not a size", nan, -1, {kHostWindowMinimumWidth, kHostWindowMinimumHeight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resizeHostWindow(*window, c.width, c.height), c.taken);
    EXPECT_EQ(window->bounds().size, c.taken);
    EXPECT_EQ(pf::Screen::main().bounds().size, c.taken);
  }
  auto other = pf::Window::create({0, 0, 390, 844});
  EXPECT_EQ(resizeHostWindow(*other, 480, 720), pf::Size(390, 844));
  EXPECT_EQ(other->bounds().size, pf::Size(390, 844));
}

// The screens are one tree: a window made while the one made before lives takes them from it, and
// that is said; made after the first was dropped, it is not.
TEST_F(HostWindowTest, ASecondWindowWhileTheFirstLivesIsSaid) {
  start();
  window.reset();
  {
    pf::LogCapture log;
    window = makeHostWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(log.contains("sdk.host_window", "a window made before still lives"));
  }
  pf::LogCapture log;
  auto second = makeHostWindow();
  ASSERT_TRUE(second);
  EXPECT_TRUE(log.contains("sdk.host_window", "a window made before still lives"));
}

// As on phones of every width: the tab bar, the mini player, home's banner and an album page's
// header are laid out for the width the window is given, the page built at one width and
// shown at others.
TEST_F(HostWindowTest, TheScreensLayOutForTheWidthTheWindowIsGiven) {
  start();
  auto& delegate = MelvoSDKDelegate::doorway();
  auto home = std::dynamic_pointer_cast<HomeVC>(delegate.getHomeViewController());
  ASSERT_TRUE(home);
  const Value tile = {{"id", "2260002"}, {"type", "album"}, {"title", "Glass Meridian"}};
  auto page = std::dynamic_pointer_cast<AlbumVC>(DetailPageFactory::getViewType(11, tile, nullptr, home, nullptr));
  ASSERT_TRUE(page);
  home->navigationController()->push(page, false);
  ASSERT_TRUE(waitFor([&] { return !page->mediaData.empty(); }));
  for (const float width : {480.0f, 320.0f, 390.0f}) {
    SCOPED_TRACE(width);
    ASSERT_EQ(resizeHostWindow(*window, width, 720), pf::Size(width, 720));
    world().runUntilIdle();
    window->layoutIfNeeded();
    const pf::Rect bar = tabs->tabBar().frame();
    EXPECT_EQ(bar.width(), width);
    EXPECT_EQ(miniPlayer->frame(), pf::Rect(0, bar.minY() - 48, width, 48));
    const auto middle = [&](const pf::View& view) { return view.convertRectTo(view.bounds(), window.get()).midX(); };
    ASSERT_TRUE(page->header);
    EXPECT_EQ(middle(*page->header->imageView), width / 2);
    EXPECT_EQ(middle(*page->header->playBtn()), width / 2);
    EXPECT_EQ(page->mainTable->bounds().width(), width);
  }
  // Home, shown again after the resizes: its banner across the new width.
  home->navigationController()->pop(false);
  ASSERT_EQ(resizeHostWindow(*window, 480, 720), pf::Size(480, 720));
  world().runUntilIdle();
  window->layoutIfNeeded();
  ASSERT_TRUE(home->languageBanner());
  EXPECT_EQ(home->languageBanner()->frame().width(), 480);
  ASSERT_FALSE(home->languageBanner()->subviews().empty());
  EXPECT_EQ(home->languageBanner()->subviews().front()->frame(), pf::Rect(27, 0, 480 - 54, 0.45f * 480));
}

TEST_F(HostWindowTest, ATabIsChosenAsItsButtonChoosesIt) {
  start();
  EXPECT_EQ(tabs->selectedIndex(), 0);
  auto other = pf::Window::create({0, 0, 390, 844});
  struct Case {
    const char* name;
    pf::Window* in;
    int tab;
    bool chosen;
    long shown;
  };
  const std::vector<Case> cases{
      {"search", window.get(), 1, true, 1},
      {"library", window.get(), 3, true, 3},
      {"a tab not in the list", window.get(), 5, false, 3},
      {"a negative tab", window.get(), -1, false, 3},
      {"a window not made for the host", other.get(), 0, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selectHostTab(*c.in, c.tab), c.chosen);
    EXPECT_EQ(tabs->selectedIndex(), c.shown);
  }
  EXPECT_EQ(tabs->selectedViewController(), MelvoSDKDoorway::doorway().getVekMelvoNavigationViewController(3));
}

TEST_F(HostWindowTest, TheScreenScaleAndTheClockAreTheSdks) {
  setScreenScale(1);
  EXPECT_EQ(pf::Screen::main().scale(), 1);
  // A scale no display has is refused and said; the one in place stays.
  const float inf = std::numeric_limits<float>::infinity();
  for (const float odd : {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 0.0f, -2.0f, 12.0f, 1e9f}) {
    pf::LogCapture log;
    setScreenScale(odd);
    EXPECT_EQ(pf::Screen::main().scale(), 1) << odd;
    EXPECT_TRUE(log.contains("sdk.host_window", "is no display's pixels a point")) << odd;
  }
  setScreenScale(2.5);
  EXPECT_EQ(pf::Screen::main().scale(), 2.5);
  world().advance(2.5);
  EXPECT_EQ(worldClockNow(), world().clock().monotonicTime());
}

TEST_F(HostWindowTest, ANotificationReachesItsObserverWhileTheAnswerIsKept) {
  std::vector<std::string> heard;
  auto observing = observeNotification("fetchHomePageStatus", [&](const Value& info) { heard.push_back(info.dump()); });
  world().notifications().post("fetchHomePageStatus", nullptr, Value{{"status", "failure"}});
  observing.reset();
  world().notifications().post("fetchHomePageStatus", nullptr, Value{{"status", "success"}});
  EXPECT_EQ(heard, std::vector<std::string>{R"({"status":"failure"})"});

  // Observed from another thread (a host's worker), it is heard on the thread that posts.
  std::shared_ptr<void> fromWorker;
  std::thread([&] {
    fromWorker = observeNotification("fetchHomePageStatus", [&](const Value& info) {
      EXPECT_TRUE(world().mainLoop().isMainThread());
      heard.push_back(info.dump());
    });
  }).join();
  ASSERT_TRUE(fromWorker);
  world().notifications().post("fetchHomePageStatus", nullptr, Value{{"status", "success"}});
  std::thread([&] { fromWorker.reset(); }).join();
  world().notifications().post("fetchHomePageStatus", nullptr, Value{{"status", "failure"}});
  EXPECT_EQ(heard, (std::vector<std::string>{R"({"status":"failure"})", R"({"status":"success"})"}));
}

}  // namespace
}  // namespace melvo::test
