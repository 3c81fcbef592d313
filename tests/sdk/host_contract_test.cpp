// A host's misuse of the public calls gets what the headers say, and the process and the World in
// place live on: no World (the documented NoWorld, or an empty answer), a call from a thread other
// than the main one (refused, an error logged once), a scale no frame can be drawn at.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "melvo/host_window.h"
#include "melvo/notifications.h"
#include "melvo/now_playing.h"
#include "platform/runtime/world.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "sdk/melvo_sdk_doorway.h"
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

// Selecting a tab is the window's screens' business: from another thread it is refused.
TEST_F(HostThreadTest, SelectingATabFromAnotherThreadIsRefused) {
  auto window = pf::Window::create({0, 0, 100, 100});
  pf::LogCapture log;
  onAnotherThread([&] { EXPECT_FALSE(selectHostTab(*window, 0)); });
  EXPECT_TRUE(log.contains("sdk.host_window", "selectHostTab called from a thread"));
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

}  // namespace
}  // namespace melvo::test
