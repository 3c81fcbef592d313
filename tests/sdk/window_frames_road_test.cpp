// The client's screens in a host's window, frame by frame: each frame draws only what changed
// into the pixels the host keeps, and after every frame of a road (pages pushed and popped,
// the tab bar hidden and shown, pictures arriving, a flick slowing down, an alert, typing)
// those pixels must be the window's snapshot at that moment, pixel for pixel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feeds/grid_cell.h"
#include "melvo/host_window.h"
#include "platform/graphics/drawing_context.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/ui/window_frames.h"
#include "platform/ui/window_host.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/api_url.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/shell_fixture.h"
#include "support/catalogue_media.h"
#include "support/fake_image_loader.h"
#include "window_fixture.h"

namespace melvo {
namespace {

namespace pf = platform;

constexpr double kTick = 1.0 / 60;

class WindowFramesRoadTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    images = test::FakeImageLoader::install(world());
    test::registerCatalogueMedia(world(), service.catalogue());
    ApiHosts::setSocketServerHostName(service.socketUrl());
    MelvoSDKDoorway::doorway().initializeSDK();
    ASSERT_TRUE(waitFor([] { return MelvoSDKDelegate::doorway().getHomeNavigationController() != nullptr; }));
    setScreenScale(1);
    window = makeHostWindow();
    ASSERT_TRUE(window);
    for (const auto& child : window->rootViewController()->children()) {
      if (auto found = std::dynamic_pointer_cast<pf::TabBarController>(child)) tabs = found;
    }
    ASSERT_TRUE(tabs);
    host = std::make_unique<pf::WindowHost>(window);
    host->setFrameRequestHandler([] {});
    artwork = picture();
  }

  // A picture with a gradient and an edge in every row, as artwork has.
  static pf::ImagePtr picture() {
    pf::DrawingContext ctx({150, 150}, true, 1);
    ctx.drawLinearGradient({pf::Color::rgb(0.1f, 0.9f, 0.6f), pf::Color::rgb(0.0f, 0.4f, 0.9f)}, {0, 1}, {0, 0},
                           {150, 150});
    ctx.fillRect({20, 20, 110, 0.5f}, pf::Color::whiteColor());
    return ctx.takeImage();
  }

  // One display refresh: the clock moves on, the main loop runs, and a frame is drawn when the
  // window asks for one; it must be the snapshot.
  void tick() {
    if (broken) return;
    settle();
    world().advance(kTick);
    world().runUntilIdle();
    if (!host->needsFrame() && host->secondsUntilNextFrame() != platform::Duration()) return;
    int width = 0, height = 0;
    ASSERT_TRUE(host->framePixelSize(1, &width, &height));
    if (kept.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
      kept.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    }
    ASSERT_TRUE(host->drawFrame({kept.data(), width, height, width * 4, pf::HostPixels::Format::Native}, 1));
    ++frame;
    const pf::ImagePtr snapshot = window->snapshot(1);
    ASSERT_TRUE(snapshot);
    int x = -1, y = -1;
    const size_t differing = pf::framePixelsDiffering({kept.data(), width, height, width * 4, 1}, *snapshot, &x, &y);
    if (differing > 0) {
      broken = true;
      ADD_FAILURE() << road << ", frame " << frame << ": " << differing << " pixels differ from the snapshot, the first at "
                    << x << ", " << y;
    }
  }
  void frames(double seconds) {
    for (double t = 0; t < seconds && !broken; t += kTick) tick();
  }
  // Frames until the condition holds (the service answers in real time, between the frames).
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done() && !broken; ++i) {
      tick();
      world().runUntil(done, std::chrono::milliseconds(20));
    }
    return done();
  }
  // The pictures asked for so far arrive.
  void arrive() {
    for (const std::string& url : images->urls()) images->completeURL(url, artwork);
  }
  // A click: down and up three frames apart.
  void click(pf::Point at) {
    host->pointerDown(at);
    frames(3 * kTick);
    host->pointerUp(at);
    tick();
  }
  // A flick up from the point: the pointer moves fast, lifts, and the page slows down.
  void flick(pf::Point from, pf::CGFloat by) {
    host->pointerDown(from);
    for (int i = 1; i <= 4; ++i) {
      tick();
      host->pointerMove({from.x, from.y - by * i / 4});
    }
    host->pointerUp({from.x, from.y - by});
  }
  // The label that shows the text (or, `within`, a text that holds it), when one shows.
  std::shared_ptr<pf::Label> shownLabel(const std::string& text, bool within = false) {
    std::vector<std::shared_ptr<pf::Label>> labels;
    test::collectShown(*window, window->bounds(), labels);
    for (const auto& label : labels) {
      if (label->text() == text || (within && label->text().find(text) != std::string::npos)) return label;
    }
    return nullptr;
  }
  pf::Point tabAt(int index) const {
    const pf::Rect bar = tabs->tabBar().convertRectTo(tabs->tabBar().bounds(), nullptr);
    return {bar.minX() + bar.width() * (index + 0.5f) / 5, bar.midY()};
  }
  pf::NavigationControllerPtr homeNav() const { return MelvoSDKDoorway::doorway().getHomeController()->navigationController(); }

  std::shared_ptr<test::FakeImageLoader> images;
  std::shared_ptr<pf::Window> window;
  std::shared_ptr<pf::TabBarController> tabs;
  std::unique_ptr<pf::WindowHost> host;
  pf::ImagePtr artwork;
  std::vector<uint8_t> kept;
  std::string road;
  int frame = 0;
  bool broken = false;
};

TEST_F(WindowFramesRoadTest, EveryFrameOfEachRoadIsTheSnapshot) {
  struct Road {
    const char* what;
    std::function<void()> go;
  };
  const std::vector<Road> roads = {
      {"home, its pictures arriving", [&] {
         frames(0.5);
         arrive();
         frames(0.5);
       }},
      {"a wheel step, a flick slowing down while pictures arrive, and back", [&] {
         host->scroll({195, 400}, {0, 120});
         frames(0.3);
         flick({195, 600}, 300);
         frames(0.4);
         arrive();
         frames(2);
         host->scroll({195, 400}, {0, -5000});
         frames(0.5);
       }},
      {"a tile's page pushed, its pictures arriving, and popped", [&] {
         std::vector<std::shared_ptr<GridCell_n>> tiles;
         test::collectShown(*window, {0, 0, 390, 700}, tiles);
         ASSERT_FALSE(tiles.empty());
         click(test::centreInWindow(*tiles.front()));
         ASSERT_TRUE(until([&] { return homeNav()->viewControllers().size() == 2; }));
         frames(0.2);
         arrive();
         frames(1);
         host->pressKey(pf::HostKey::Escape);
         frames(1);
         EXPECT_EQ(homeNav()->viewControllers().size(), 1u);
       }},
      {"the caller-tune tab: the bar hidden, typed into, and back", [&] {
         click(tabAt(4));
         ASSERT_TRUE(until([&] { return tabs->tabBar().isHidden(); }));
         frames(1);
         arrive();
         click({195, 100});
         EXPECT_EQ(host->insertText("light"), 5u);
         frames(1);
         arrive();
         host->pressKey(pf::HostKey::Backspace);
         frames(0.6);
         click({27, 21});
         ASSERT_TRUE(until([&] { return !tabs->tabBar().isHidden() && tabs->selectedIndex() == 0; }));
         frames(1);
       }},
      {"a trending caller-tune row opens its song's page", [&] {
         click(tabAt(4));
         ASSERT_TRUE(until([&] { return shownLabel("Small Lights") != nullptr; }));
         frames(0.5);
         click(test::centreInWindow(*shownLabel("Small Lights")));
         ASSERT_TRUE(until([&] { return shownLabel("Singer") != nullptr; }));
         arrive();
         // The lyrics arrive after the page: the rows under them move down.
         ASSERT_TRUE(until([&] { return shownLabel("a little light", true) != nullptr; }));
         frames(1);
         click(tabAt(0));
         frames(1);
       }},
      {"an alert shown and answered", [&] {
         auto alert = pf::AlertController::create("Not Available", "This song cannot be played now.");
         alert->addAction({"OK", pf::AlertActionStyle::Cancel, nullptr});
         homeNav()->topViewController()->present(alert, true);
         frames(1);
         EXPECT_TRUE(host->pressKey(pf::HostKey::Escape));
         frames(1);
       }},
  };
  frames(1);
  for (const Road& r : roads) {
    road = r.what;
    r.go();
  }
  EXPECT_FALSE(broken);
}

}  // namespace
}  // namespace melvo
