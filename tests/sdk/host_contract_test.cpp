// A host's misuse of the public calls gets what the headers say, and the process and the World in
// place live on: no World (the documented NoWorld, or an empty answer), a call from a thread other
// than the main one (refused, an error logged once), a scale no frame can be drawn at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "melvo/host_window.h"
#include "melvo/notifications.h"
#include "melvo/now_playing.h"
#include "platform/runtime/world.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "sdk/melvo_sdk_doorway.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/shell_fixture.h"
#include "support/log_capture.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

namespace pf = platform;

// Runs `call` on a thread of its own and waits for it.
template <class Call>
void onAnotherThread(Call call) {
  std::thread other(call);
  other.join();
}

TEST(HostContractTest, WithoutAWorldTheCallsThrowNoWorldOrAnswerNothing) {
  ASSERT_FALSE(pf::World::exists());
  EXPECT_THROW(MelvoSDKDoorway::doorway(), pf::NoWorld);
  EXPECT_THROW(makeHostWindow(), pf::NoWorld);
  EXPECT_THROW((void)observeNotification("fetchHomePageStatus", [](const Value&) {}), pf::NoWorld);
  EXPECT_FALSE(nowPlayingDetails());
  EXPECT_EQ(worldClockNow(), platform::MonotonicTime());
  {
    // A scale set before the World is refused and said, not kept for no World to read.
    pf::LogCapture log;
    setScreenScale(2);
    EXPECT_TRUE(log.contains("sdk.host_window", "setScreenScale called with no World"));
  }
  // A window the host keeps after letting the World go: the calls on it are refused.
  std::shared_ptr<pf::Window> kept;
  {
    TestWorld tw;
    kept = pf::Window::create({0, 0, 100, 100});
  }
  ASSERT_FALSE(pf::World::exists());
  pf::LogCapture log;
  EXPECT_EQ(resizeHostWindow(*kept, 400, 800), pf::Size{});
  EXPECT_FALSE(selectHostTab(*kept, 0));
  for (const char* call : {"resizeHostWindow", "selectHostTab"}) {
    EXPECT_TRUE(log.contains("sdk.host_window", std::string(call) + " called with no World")) << call;
  }
  kept.reset();
  // Nothing was left behind: a World made now starts as any.
  TestWorld tw;
  EXPECT_EQ(&MelvoSDKDoorway::doorway(), &tw.world().service<MelvoSDKDoorway>());
}

class HostThreadTest : public ShellTest {};

TEST_F(HostThreadTest, TheDoorwayAndWhatPlaysRefuseAnotherThread) {
  pf::LogCapture log;
  MelvoSDKDoorway& doorway = MelvoSDKDoorway::doorway();
  onAnotherThread([&] {
    EXPECT_FALSE(doorway.isMelvoPlaying());
    EXPECT_FALSE(doorway.isDarkMode());
    EXPECT_EQ(doorway.getHomeController(), nullptr);
    EXPECT_FALSE(nowPlayingDetails());
    doorway.handleDeepLinkUrl("melvo://play/song/sOxZ2mL7kQ");
  });
  for (const char* call : {"isMelvoPlaying", "isDarkMode", "getHomeController", "handleDeepLinkUrl"}) {
    EXPECT_TRUE(log.contains("sdk.doorway", std::string("MelvoSDKDoorway::") + call + " called from a thread"))
        << call;
  }
  EXPECT_TRUE(log.contains("sdk.now_playing", "nowPlayingDetails called from a thread"));
  // On the main thread the same calls answer (before start-up: nothing, and no thread error).
  pf::LogCapture mainLog;
  EXPECT_FALSE(doorway.isMelvoPlaying());
  for (const auto& entry : mainLog.entries()) EXPECT_EQ(entry.message.find("from a thread"), std::string::npos);
}

TEST_F(HostThreadTest, TheWindowHostsFramesRefuseAnotherThread) {
  auto window = pf::Window::create({0, 0, 100, 100});
  window->makeKeyAndVisible();
  pf::WindowHost host(window);
  ASSERT_TRUE(host.needsFrame());
  pf::LogCapture log;
  int requests = 0;
  onAnotherThread([&] {
    EXPECT_FALSE(host.needsFrame());
    EXPECT_EQ(host.secondsUntilNextFrame(), std::nullopt);
    host.setFrameRequestHandler([&] { ++requests; });
    int width = 0, height = 0;
    EXPECT_FALSE(host.framePixelSize(1, &width, &height));
    EXPECT_FALSE(host.isPointerDown());
  });
  EXPECT_EQ(requests, 0);  // the handler was not taken (the window needs a frame: it would be called)
  for (const char* call : {"needsFrame", "secondsUntilNextFrame", "setFrameRequestHandler", "framePixelSize"}) {
    EXPECT_TRUE(log.contains("ui.window_host", std::string("WindowHost::") + call + " called from a thread")) << call;
  }
  host.setFrameRequestHandler([&] { ++requests; });
  EXPECT_EQ(requests, 1);
}

// Selecting a tab, resizing and the screen's scale are the window's screens' business: from another thread each is
// refused, with an error naming the call, and the window is left as it was.
TEST_F(HostThreadTest, TheHostWindowsCallsRefuseAnotherThread) {
  struct Case {
    const char* call;
    std::function<bool(pf::Window&)> refused;  // made on another thread: true when refused
  };
  const Case cases[] = {
      {"selectHostTab", [](pf::Window& w) { return !selectHostTab(w, 0); }},
      {"resizeHostWindow", [](pf::Window& w) { return resizeHostWindow(w, 480, 720) == pf::Size(); }},
      {"setScreenScale",
       [](pf::Window&) {
         const float before = pf::Screen::main().scale();
         setScreenScale(before + 1);
         return pf::Screen::main().scale() == before;
       }},
  };
  for (const Case& c : cases) {
    auto window = pf::Window::create({0, 0, 100, 100});
    const pf::Size size = window->bounds().size;
    pf::LogCapture log;
    onAnotherThread([&] { EXPECT_TRUE(c.refused(*window)) << c.call; });
    EXPECT_TRUE(log.contains("sdk.host_window", std::string(c.call) + " called from a thread")) << c.call;
    EXPECT_EQ(window->bounds().size, size) << c.call;
  }
}

// A scale that is not a finite number above 0 draws no frame (not one at some other scale).
TEST_F(HostThreadTest, AScaleNoFrameCanBeDrawnAtIsRefused) {
  auto window = pf::Window::create({0, 0, 100, 100});
  pf::WindowHost host(window);
  int width = 0, height = 0;
  ASSERT_TRUE(host.framePixelSize(1, &width, &height));
  const float odd[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), 0, -1};
  for (const float scale : odd) {
    EXPECT_FALSE(host.framePixelSize(scale, &width, &height)) << scale;
    std::vector<uint8_t> pixels(100 * 100 * 4);
    EXPECT_FALSE(host.drawFrame({pixels.data(), 100, 100, 400}, scale)) << scale;
  }
}

// A host that made its window host over no window (makeHostWindow before initializeSDK) is told
// so once; the calls answer nothing.
TEST_F(HostThreadTest, AWindowHostOverNoWindowSaysSo) {
  pf::LogCapture log;
  pf::WindowHost host(nullptr);
  EXPECT_TRUE(log.contains("ui.window_host", "WindowHost made with no window"));
  int width = 0, height = 0;
  EXPECT_FALSE(host.framePixelSize(1, &width, &height));
  EXPECT_FALSE(host.needsFrame());
  EXPECT_FALSE(host.scroll({1, 1}, {0, kWheelPointsPerNotch}));
}

// The size's out-arguments may be left out (null): the answer says whether a frame can be drawn.
TEST_F(HostThreadTest, AFramesSizeAskedWithoutItsOutArgumentsIsAnswered) {
  auto window = pf::Window::create({0, 0, 100, 50});
  pf::WindowHost host(window);
  int width = 0, height = 0;
  EXPECT_TRUE(host.framePixelSize(2, nullptr, nullptr));
  EXPECT_TRUE(host.framePixelSize(2, &width, nullptr));
  EXPECT_EQ(width, 200);
  EXPECT_TRUE(host.framePixelSize(2, nullptr, &height));
  EXPECT_EQ(height, 100);
  EXPECT_FALSE(host.framePixelSize(0, nullptr, nullptr));
}

// A host that ends its World while its window and window host live (their owners declared
// before the World, a window kept in a member) gets refusals from them, not a throw or a touch of
// what the World took with it; dropping them later is quiet.
TEST_F(HostThreadTest, AWindowHostOutlivingItsWorldRefusesItsCalls) {
  MelvoSDKDoorway::doorway().initializeSDK();
  ASSERT_TRUE(waitFor([] { return MelvoSDKDelegate::doorway().getHomeNavigationController() != nullptr; }));
  auto window = makeHostWindow();
  ASSERT_TRUE(window);
  auto host = std::make_unique<pf::WindowHost>(window);
  int width = 0, height = 0;
  ASSERT_TRUE(host->framePixelSize(1, &width, &height));
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  ASSERT_TRUE(host->drawFrame({pixels.data(), width, height, width * 4}, 1));
  int requests = 0;
  host->setFrameRequestHandler([&] { ++requests; });
  settle();
  observers.clear();
  tw.reset();
  ASSERT_FALSE(pf::World::exists());
  requests = 0;

  pf::LogCapture log;
  EXPECT_NO_THROW({
    host->pointerDown({100, 300});
    host->pointerMove({100, 200});
    host->pointerUp({100, 200});
    host->pointerCancel();
    EXPECT_FALSE(host->isPointerDown());
    EXPECT_FALSE(host->scroll({100, 300}, {0, kWheelPointsPerNotch}));
    EXPECT_EQ(host->insertText("abc"), 0u);
    EXPECT_FALSE(host->pressKey(pf::HostKey::Escape));
    EXPECT_FALSE(host->needsFrame());
    EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt);
    EXPECT_FALSE(host->framePixelSize(1, &width, &height));
    EXPECT_FALSE(host->drawFrame({pixels.data(), width, height, width * 4}, 1));
    host->setFrameRequestHandler([&] { ++requests; });
    host->setPendingInputHandler([](pf::MonotonicTime) {});
  });
  EXPECT_TRUE(log.contains("ui.window_host", "called with no World"));
  EXPECT_EQ(requests, 0);
  EXPECT_NO_THROW(host.reset());
  EXPECT_NO_THROW(window.reset());
  tw = std::make_unique<TestWorld>();  // the fixture's own end finds a World, as it made one
}

}  // namespace
}  // namespace melvo::test
