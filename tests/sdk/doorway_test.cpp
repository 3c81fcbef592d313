// The host's entry: one shared doorway, its screen tables with their click events, the
// caller-tune answers, carrier sign-in and sign-out, playback and dark-mode toggles, deep
// links, and the weakly held host delegates.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/runtime/value.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/data_manager.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/shell_fixture.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

// Shared fixture for the doorway tests. The two accessors fetch the shared objects on each use, so
// the tests keep no copy of them. Not every test calls start(): those that leave it out run
// against a shell in which initializeSDK() has not been called.
class DoorwayTest : public test::ShellTest {
 protected:
  MelvoSDKDoorway& door() { return MelvoSDKDoorway::doorway(); }
  MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }
  // Waits for the home data to arrive, then for the work that follows it to settle, so tests begin
  // from a loaded shell. A failed ASSERT leaves only this helper; the calling test's body still
  // goes on.
  void start() {
    door().initializeSDK();
    ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
    ASSERT_TRUE(settle());
  }
};

// A delegate whose callbacks do nothing. The test needs it only for its identity and lifetime, so
// the single non-void callback just returns an empty object.
class RecordingHost : public VekMelvoDelegate {
 public:
  void dismissFromVekMelvo(const std::shared_ptr<platform::ViewController>&, bool) override {}
  void getCurrentVekTuneData() override {}
  void deactivateVekTune(const std::string&, const std::string&) override {}
  Value refreshSessionTokenDict() override { return Value::object(); }
};

TEST_F(DoorwayTest, OneSharedDoorwayWhoeverCreatesIt) {
  // All six slots exist before a thread starts, so each thread writes its own element and the
  // vector never reallocates under the captured references.
  std::vector<MelvoSDKDoorway*> seen(6, nullptr);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &MelvoSDKDoorway::doorway(); });
  // Joining first makes every slot's write visible to the comparisons below.
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, &door());

  // A delegate set through one creation is seen through every other.
  auto host = std::make_shared<RecordingHost>();
  seen.front()->setDelegate(host);
  EXPECT_EQ(MelvoSDKDoorway::doorway().delegate(), host);
  EXPECT_EQ(HostDelegates::current().delegate(), host);
  // Held weakly: a host that is gone reads as absent.
  host.reset();
  // The reset above dropped the test's only strong reference, so a non-null answer here would mean
  // the doorway had kept the host alive.
  EXPECT_EQ(door().delegate(), nullptr);
}

TEST_F(DoorwayTest, ScreensAnswerNothingBeforeStartUp) {
  EXPECT_EQ(door().getHomeController(), nullptr);
  EXPECT_EQ(door().getPlayerView(), nullptr);
  EXPECT_EQ(door().getVekMelvoViewController(1), nullptr);
  EXPECT_EQ(door().getVekMelvoNavigationViewController(1), nullptr);
  // Nothing to play or pause yet.
  door().changePlayerPlaybackState(true);
  EXPECT_FALSE(door().isMelvoPlaying());
}

TEST_F(DoorwayTest, ScreenTablesForEveryHostScreenCode) {
  start();
  struct Case {
    HostScreenCode code;
    int tab;          // root screen answered
    int ncTab;        // root navigation controller answered, -1 for none
    const char* word;  // click event entity, nullptr for none
  };
  // Codes 1 to 3 answer both tables and log a click. Code 4 has a root screen but no navigation
  // controller and no click. The rest, negative and largest int included, fall back to the home
  // screen, again with no navigation controller or click.
  const Case cases[] = {
      {1, RootTabSearch, RootTabSearch, "search_tab"},    {2, RootTabBrowse, RootTabBrowse, "browse_tab"},
      {3, RootTabLibrary, RootTabLibrary, "library_tab"}, {4, RootTabVekTunes, -1, nullptr},
      {0, RootTabHome, -1, nullptr},                      {5, RootTabHome, -1, nullptr},
      {-1, RootTabHome, -1, nullptr},                     {2147483647, RootTabHome, -1, nullptr},
  };
  EXPECT_EQ(door().getHomeController(), app().getRootVC(RootTabHome));
  EXPECT_NE(door().getPlayerView(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The count runs on across the loop's cases, so each case measures from its own starting
    // point.
    const int clicksBefore = countEvents(MelvoSDKDelegate::kClickEvent);
    EXPECT_EQ(door().getVekMelvoViewController(c.code), app().getRootVC(c.tab));
    const int expectedClicks = c.word != nullptr ? 1 : 0;
    EXPECT_EQ(countEvents(MelvoSDKDelegate::kClickEvent) - clicksBefore, expectedClicks);
    if (c.word != nullptr) {
      // The newest event is inspected only where a click is expected; for the other codes it would
      // belong to an earlier case.
      EXPECT_NE(events().back().find(c.word), std::string::npos);
    }

    // The event store keeps one of two equal events in the same second.
    world().advance(1);
    auto nc = door().getVekMelvoNavigationViewController(c.code);
    EXPECT_EQ(nc, c.ncTab < 0 ? nullptr : app().getRootNC(c.ncTab));
    // Still measured from before the first call: code 1 gives one click for the screen and one for
    // the navigation controller, 2 in all, while code 4 stays at 0.
    EXPECT_EQ(countEvents(MelvoSDKDelegate::kClickEvent) - clicksBefore, 2 * expectedClicks);
  }
  // The host's own navigation controller is kept as the parent, the current one unchanged.
  auto hostNC = platform::NavigationController::create(platform::ViewController::create());
  door().setCurrentNC(hostNC);
  EXPECT_EQ(app().parentAppNC, hostNC);
  EXPECT_EQ(app().getCurrentNC(), nullptr);
  door().launchVekMelvoViewController(3);
  EXPECT_EQ(app().getCurrentNC(), nullptr);
}

TEST_F(DoorwayTest, CallerTuneAnswersArePostedForTheScreens) {
  door().handleCurrentVekTuneData(Value{{"vcode", ""}});
  door().handleCurrentVekTuneData(Value::object());
  // An empty vcode, a missing one and a number in place of a string are all dropped without a
  // post.
  door().handleCurrentVekTuneData(Value{{"vcode", 42}});
  EXPECT_TRUE(posted.empty());
  door().handleCurrentVekTuneData(Value{{"vcode", "v1"}, {"digitalServiceId", "d1"}});
  door().deactiveVekTuneResponse(true, "");
  door().deactiveVekTuneResponse(false, "not allowed");
  // The whole list is compared, so order and count matter as well as text. Keys appear sorted,
  // with digitalServiceId ahead of vcode although it was passed second, and the success flag is
  // written as 1 or 0.
  const std::vector<std::string> expected = {
      R"(com.melvoSDK.currentVekTune {"digitalServiceId":"d1","vcode":"v1"})",
      R"(com.melvoSDK.deactivateResponse {"error":"","success":1})",
      R"(com.melvoSDK.deactivateResponse {"error":"not allowed","success":0})",
  };
  EXPECT_EQ(posted, expected);
}

TEST_F(DoorwayTest, CarrierLoginAndLogout) {
  start();
  EXPECT_FALSE(door().isSDKLoggedIn());
  // An empty credentials dictionary fails at once.
  door().performDAZ(Value::object(), 2);
  world().runUntilIdle();
  EXPECT_TRUE(wasPosted(R"(com.melvoSDK.user.login {"error":"MelvoSDKEmptyUserCredentials","status":"failed"})"));

  door().refreshSSOTokenBody(Value{{"refresh", "r1"}});
  door().performDAZ(Value{{"ssoToken", "sso-1"}, {"lbCookie", "lb-1"}, {"vToken", "v-1"}, {"subscriberId", "sub-1"},
                          {"deviceInfo", {{"model", "test"}}}},
                    VekUserManager::kCarrierLogin);
  ASSERT_TRUE(waitFor([this] { return door().isSDKLoggedIn(); }));
  ASSERT_TRUE(settle());
  // Checked again after settling, so that work still running when the login first showed cannot
  // have undone it.
  EXPECT_TRUE(door().isSDKLoggedIn());

  door().logOutFromVekMelvo();
  // Waits for the posted result rather than the flag; the flag is read once everything has
  // settled.
  ASSERT_TRUE(waitFor([this] { return wasPosted(R"(com.melvoSDK.user.logout {"status":"success"})"); }));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(door().isSDKLoggedIn());
}

TEST_F(DoorwayTest, DarkModeFlipsOnlyOnAChange) {
  start();
  const auto modeUpdates = [this] { return std::count(posted.begin(), posted.end(), std::string("UI.modeUpdate")); };
  // Start-up may post updates of its own, so the checks are relative: setting false, true, true,
  // false gives +0, +1, +1, +2.
  const auto before = modeUpdates();
  EXPECT_FALSE(door().isDarkMode());
  door().setDarkMode(false);
  EXPECT_EQ(modeUpdates(), before);
  door().setDarkMode(true);
  EXPECT_TRUE(door().isDarkMode());
  EXPECT_EQ(modeUpdates(), before + 1);
  door().setDarkMode(true);
  EXPECT_EQ(modeUpdates(), before + 1);
  door().setDarkMode(false);
  EXPECT_FALSE(door().isDarkMode());
  EXPECT_EQ(modeUpdates(), before + 2);
}

TEST_F(DoorwayTest, StartUpWithTheHostsThemeAndDeepLinksDispatched) {
  door().initializeSDKWithTheme(true);
  // Read before anything settles: the theme must already be in force when the start-up call
  // returns.
  EXPECT_TRUE(door().isDarkMode());
  ASSERT_TRUE(settle());
  door().handleDeepLinkUrl("melvo://view/song/sOxZ2mL7kQ");
  ASSERT_TRUE(settle());
  const auto requests = service.requestsFor("content.decodeTokenAndFetchResults");
  ASSERT_EQ(requests.size(), 1u);
  // The link's last path segment is what reaches the service as the token.
  EXPECT_EQ(requests[0].param("token"), "sOxZ2mL7kQ");
  // Once dispatched, the link is not left behind in openUrl.
  EXPECT_TRUE(app().openUrl.empty());
}

// A host that asks the doorway before initializeSDK (nothing composed yet) gets nothing back and
// one warning that names what is missing, not one "not registered" warning per layer reached.
TEST(DoorwayBeforeStartUpTest, OneWarningNamesTheMissingStartUp) {
  // A bare world instead of the shell fixture, so no shell set-up stands behind the doorway's
  // answers.
  test::TestWorld tw;
  // Must exist before the first doorway call, or the one warning could be logged unseen.
  platform::LogCapture log;
  MelvoSDKDoorway& door = MelvoSDKDoorway::doorway();
  EXPECT_EQ(door.getHomeController(), nullptr);
  EXPECT_EQ(door.getPlayerView(), nullptr);
  EXPECT_EQ(door.getVekMelvoViewController(1), nullptr);
  EXPECT_EQ(door.getVekMelvoNavigationViewController(2), nullptr);
  door.setCurrentNC(nullptr);
  door.changePlayerPlaybackState(true);
  EXPECT_FALSE(door.isMelvoPlaying());
  door.handleCurrentVekTuneData(Value{{"vcode", "1"}});
  door.deactiveVekTuneResponse(true, "");
  door.logOutFromVekMelvo();
  door.setDarkMode(true);  // the theme before start-up is initializeSDKWithTheme's
  EXPECT_FALSE(door.isDarkMode());
  // Runs any work the calls queued, so warnings logged late are counted too.
  tw.world().runUntilIdle();

  std::vector<std::string> warnings;
  for (const auto& entry : log.entries()) {
    // Errors count as well as warnings, and the domain is kept so that a failure shows which layer
    // spoke.
    if (entry.level >= platform::LogLevel::Warning) warnings.push_back(entry.domain + ": " + entry.message);
  }
  // Has to be fatal: front() below is undefined on an empty vector.
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
  EXPECT_NE(warnings.front().find("initializeSDK()"), std::string::npos) << warnings.front();
}

}  // namespace
}  // namespace melvo
