// The application object against the local service: start-up in its order, the root screens
// and their navigation controllers, the install/upgrade and session rules, the tab click
// events and the pending-handler slots.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "analytics/ssid.h"
#include "foundation_ui/fonts.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/font_registry.h"
#include "platform/ui/screen.h"
#include "platform/ui/slider.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/user_data.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"
#include "shell_fixture.h"

namespace melvo {
namespace {

// Takes the delegate singleton through start-up and examines what it leaves behind: root screens,
// stored version, session start and recorded events. start() is the usual way in; tests that need
// to look before everything has settled, or to prepare stored values first, call
// initializeDelegate or initRootVCs themselves. The results are read from shared places (the
// singleton, the user defaults, the event log), so the order of preparing, starting and settling
// matters in each test. The last tests drive the click events, the handler slots and the singleton
// without a start-up.
class AppDelegateTest : public test::ShellTest {
 protected:
  MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }
  // Waits for the home data first and then settles, so callers see finished start-up work. A fatal
  // assertion in a helper returns from the helper only, so after a timeout the calling test still
  // runs on, with the failure recorded.
  void start(bool dark = false) {
    app().initializeDelegate(dark);
    ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
    ASSERT_TRUE(settle());
  }
};

TEST_F(AppDelegateTest, TheFirstScreensAreMadeInTheAppFaceWhileTheFontDownloadsRun) {
  app().initializeDelegate(false);
  // No download has answered yet (their completions wait for the main queue): the root screens
  // were made just now, in the app's face.
  EXPECT_EQ(Font_n::headerTitle()->faceName(), "Lato-Bold");
  EXPECT_EQ(Font_n::itemMeta()->faceName(), "Lato-Regular");
  // The start-up is allowed to finish before the test ends, although both font checks were made
  // before this wait.
  ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
  ASSERT_TRUE(settle());
}

TEST_F(AppDelegateTest, StartUpInstallsFontsFetchesHomeAndBuildsTheRootScreens) {
  EXPECT_FALSE(app().started());
  start();

  for (const char* face : {"Lato-Regular", "Lato-Italic", "Lato-Bold", "Lato-BoldItalic"}) {
    EXPECT_NE(platform::FontRegistry::shared().face(face), nullptr) << face;
  }
  // Exactly one request: a start-up that fetched the same face twice would fail here.
  EXPECT_EQ(service.requestsFor("/iossdk/Lato-Regular.ttf").size(), 1u);
  EXPECT_TRUE(wasPosted(R"(fetchHomePageStatus {"cached":"NO","status":"success"})"));

  ASSERT_NE(app().window, nullptr);
  EXPECT_EQ(app().window->bounds(), platform::Screen::main().bounds());
  struct Slot {
    int tab;
    const char* ncTitle;  // nullptr: no navigation controller through getRootNC
    const char* screenTitle;
  };
  // The home, search, browse, library and caller-tune pages carry no title of their own; the
  // player screen gets its title when the mini player presents it.
  const Slot slots[] = {{RootTabHome, "Home", ""},         {RootTabSearch, "Search", ""},
                        {RootTabPlayer, nullptr, ""},         {RootTabBrowse, "Channels", ""},
                        {RootTabLibrary, "Library", ""}, {RootTabVekTunes, nullptr, ""}};
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.tab);
    auto screen = app().getRootVC(slot.tab);
    ASSERT_NE(screen, nullptr);
    // Where no screen subsystem registered a factory, the stand-in carries the tab's title.
    EXPECT_EQ(screen->title(), slot.screenTitle);
    auto nc = app().getRootNC(slot.tab);
    if (slot.ncTitle == nullptr) {
      // The player and caller-tune tabs do have a screen from getRootVC, but getRootNC answers
      // null for them, so the controller checks below are skipped.
      EXPECT_EQ(nc, nullptr);
      continue;
    }
    ASSERT_NE(nc, nullptr);
    EXPECT_EQ(nc->title(), slot.ncTitle);
    // Looks at the object's real class behind the returned pointer: a plain navigation controller
    // would not bring the status-bar and back-swipe rules of MelvoNC.
    EXPECT_NE(dynamic_cast<MelvoNC*>(nc.get()), nullptr);
    EXPECT_EQ(nc->modalPresentationStyle, platform::ModalPresentationStyle::FullScreen);
    ASSERT_EQ(nc->viewControllers().size(), 1u);
    // Compares identity, not just kind: the controller's root must be the very object that
    // getRootVC hands out.
    EXPECT_EQ(nc->viewControllers().front(), screen);
  }
  // 6 and -1 name no tab, and the getters answer null for them.
  EXPECT_EQ(app().getRootVC(6), nullptr);
  EXPECT_EQ(app().getRootVC(-1), nullptr);
  EXPECT_EQ(app().getRootNC(6), nullptr);
  // The player's controller has its own getter, since getRootNC gives null for that tab. Its stack
  // is empty after start-up even though getRootVC(RootTabPlayer) already returns a screen.
  ASSERT_NE(app().getPlayerNavigationController(), nullptr);
  EXPECT_EQ(app().getPlayerNavigationController()->title(), "Player");
  EXPECT_TRUE(app().getPlayerNavigationController()->viewControllers().empty());
  EXPECT_NE(app().getMiniPlayer(), nullptr);
  ASSERT_NE(app().volumeView, nullptr);
  ASSERT_NE(app().volumeSlider, nullptr);
  EXPECT_TRUE(app().volumeSlider->isHidden());
  EXPECT_TRUE(app().didAppEnteredForegroundAtleastOnce());
  EXPECT_EQ(app().splashGroup, "");

  // First run: the install event, the launch event, and the version stored.
  EXPECT_EQ(countEvents(MelvoSDKDelegate::kInstallEvent), 1);
  EXPECT_EQ(countEvents(MelvoSDKDelegate::kLaunchEvent), 1);
  // The same key decides between install, upgrade and no event at the next start, so it must hold
  // the current version after the first run.
  EXPECT_EQ(platform::UserDefaults::standard().string(UserData::kCurrentAppVersionKey), AppData::getAppVersion());
}

TEST_F(AppDelegateTest, ScreensComeFromTheRegisteredFactories) {
  auto home = platform::ViewController::create();
  // The factory returns one captured object, which lets the checks below compare pointers and
  // prove that the registered screen itself was used.
  RootScreens::current().registerScreen(RootTabHome, [home] { return home; });
  // A factory that answers nothing leaves the stand-in in place.
  RootScreens::current().registerScreen(RootTabSearch, [] { return platform::ViewControllerPtr(); });
  auto bar = platform::View::create();
  RootScreens::current().registerMiniPlayer([bar] { return bar; });
  // Builds only the root screens, without the rest of the start-up. The factories have to be
  // registered before this call to take part in it.
  app().initRootVCs();
  EXPECT_EQ(app().getHomeViewController(), home);
  EXPECT_EQ(app().getHomeNavigationController()->viewControllers().front(), home);
  EXPECT_EQ(app().getSearchViewController()->title(), "Search");
  EXPECT_EQ(app().getMiniPlayer(), bar);
}

TEST_F(AppDelegateTest, GettersAnswerNothingBeforeStartUp) {
  // Runs from one below to one above the tabs, so that valid and invalid numbers are both shown to
  // give null before start-up.
  for (int tab = -1; tab <= 6; ++tab) {
    EXPECT_EQ(app().getRootVC(tab), nullptr) << tab;
    EXPECT_EQ(app().getRootNC(tab), nullptr) << tab;
  }
  EXPECT_EQ(app().getMiniPlayer(), nullptr);
  EXPECT_EQ(app().window, nullptr);
}

TEST_F(AppDelegateTest, ASecondStartUpReplacesTheRootScreens) {
  start();
  // Holding the old objects keeps them alive, so a new screen cannot be given the same address and
  // make the pointer comparison below misleading.
  auto home = app().getHomeViewController();
  auto homeNC = app().getHomeNavigationController();
  app().initializeDelegate(false);
  ASSERT_TRUE(settle());
  EXPECT_NE(app().getHomeViewController(), home);
  EXPECT_NE(app().getHomeNavigationController(), homeNC);
  // Each start-up records its own launch event, so two calls give two.
  EXPECT_EQ(countEvents(MelvoSDKDelegate::kLaunchEvent), 2);
}

TEST_F(AppDelegateTest, InstallAndUpgradeEventsFollowTheStoredVersion) {
  struct Case {
    std::optional<std::string> stored;
    int installs, upgrades;
  };
  // The current version is AppData::getAppVersion() ("8.6").
  const Case cases[] = {
      {std::nullopt, 1, 0},  // first run
      {"8.6", 0, 0},         // same version
      {"8.5", 0, 1},         // an upgrade
      {"abc", 0, 0},         // reads as 0: no event, but the version is replaced
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("<absent>"));
    // Each row needs a start-up of its own; the stored version is then set after the restart and
    // before initializeDelegate, which reads it.
    restart();
    // The counts are compared as differences, so events already recorded by earlier rows do not
    // matter. For a stored "8.5" the install count must stay put and the upgrade count rise by
    // one.
    const int installsBefore = countEvents(MelvoSDKDelegate::kInstallEvent);
    const int upgradesBefore = countEvents(MelvoSDKDelegate::kUpgradeEvent);
    if (c.stored) {
      platform::UserDefaults::standard().set(UserData::kCurrentAppVersionKey, *c.stored);
    } else {
      // An absent key is what marks a first run; a stored but unreadable string such as "abc" is a
      // different case and records no install.
      platform::UserDefaults::standard().remove(UserData::kCurrentAppVersionKey);
    }
    MelvoSDKDelegate::doorway().initializeDelegate(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(countEvents(MelvoSDKDelegate::kInstallEvent) - installsBefore, c.installs);
    EXPECT_EQ(countEvents(MelvoSDKDelegate::kUpgradeEvent) - upgradesBefore, c.upgrades);
    // Holds for all four rows: whatever was stored before, the current version is there
    // afterwards.
    EXPECT_EQ(platform::UserDefaults::standard().string(UserData::kCurrentAppVersionKey), AppData::getAppVersion());
  }
}

TEST_F(AppDelegateTest, TheSessionContinuesUpTo1800SecondsAfterTheLastEvent) {
  const double now = world().clock().now();
  struct Case {
    double sinceLast;
    bool newSession;
  };
  // The limit itself still belongs to the old session: 1800 seconds keep it and 1801 start a new
  // one.
  const Case cases[] = {{1800, false}, {1801, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sinceLast);
    // The old start lies 5000 seconds back, well away from the present, so a kept start time
    // cannot be mistaken for a new one. With a last event 1800 seconds ago start_time() still
    // equals this value; with 1801 it does not.
    const double start = now - 5000;
    platform::UserDefaults::standard().set(SSID::kStartTimeKey, start);
    platform::UserDefaults::standard().set(SSID::kLastEventTimeKey, now - c.sinceLast);
    app().initializeDelegate(false);
    // Only the start-up's own step decides here; the events recorded after it keep the
    // session alive either way.
    EXPECT_EQ(SSID::getSingleton().start_time() == start, !c.newSession);
    ASSERT_TRUE(settle());
  }
}

TEST_F(AppDelegateTest, TabClickEventsNameTheHostApplication) {
  struct Case {
    HostScreenCode code;
    const char* word;  // nullptr: nothing recorded
  };
  // Only 1, 2 and 3 stand for a tab click. The neighbours 0 and 4 and the negative code must leave
  // the count unchanged.
  const Case cases[] = {{1, "search_tab"}, {2, "browse_tab"}, {3, "library_tab"}, {0, nullptr}, {4, nullptr}, {-1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const int before = countEvents(MelvoSDKDelegate::kClickEvent);
    app().trackEventFor(c.code);
    if (c.word == nullptr) {
      EXPECT_EQ(countEvents(MelvoSDKDelegate::kClickEvent), before);
      continue;
    }
    ASSERT_EQ(countEvents(MelvoSDKDelegate::kClickEvent), before + 1);
    std::string e;
    for (const auto& stored : events()) {
      // rfind with position 0 tests for a prefix. The loop does not stop at a match, so e ends up
      // as the last click event, the one just recorded, and not one from an earlier row.
      if (stored.rfind(MelvoSDKDelegate::kClickEvent, 0) == 0) e = stored;
    }
    EXPECT_EQ(e.rfind(std::string(MelvoSDKDelegate::kClickEvent) + "|", 0), 0u) << e;
    EXPECT_NE(e.find(c.word), std::string::npos) << e;
    EXPECT_NE(e.find(MelvoSDKDelegate::kHostScreenName), std::string::npos) << e;
    EXPECT_EQ(e.find("unknown_screen"), std::string::npos) << e;
  }
}

TEST_F(AppDelegateTest, PendingHandlerSlots) {
  // An empty search slot does nothing and stays empty.
  app().processPendingSearchCallbacks();
  EXPECT_FALSE(app().searchVCHandler);
  int runs = 0;
  // The slot is processed twice but the handler may run once only: running it has to empty the
  // slot.
  app().searchVCHandler = [&runs] { ++runs; };
  app().processPendingSearchCallbacks();
  app().processPendingSearchCallbacks();
  EXPECT_EQ(runs, 1);

  EXPECT_FALSE(app().consumePendingForegroundEvent());
  app().pendingForegroundEvent = true;
  // Consuming reads the flag and clears it in one step, so the second call answers false.
  EXPECT_TRUE(app().consumePendingForegroundEvent());
  EXPECT_FALSE(app().consumePendingForegroundEvent());

  app().deeplinkHandlerAfterLaunch = [] {};
  // The after-launch slot alone is enough to count as active; deeplinkHandler is not filled until
  // the next line.
  EXPECT_TRUE(app().isDeeplinkHandlerActive());
  app().deeplinkHandler = [] {};
  app().shortcutHandler = [] {};
  app().clearPendingCallbacks();
  EXPECT_FALSE(app().deeplinkHandler);
  EXPECT_FALSE(app().shortcutHandler);
}

TEST_F(AppDelegateTest, TheSharedInstanceIsOneUnderConcurrentFirstUse) {
  MelvoSDKDelegate* seen[4] = {};
  std::vector<std::thread> threads;
  // Each thread writes only its own array element, so no lock is needed, and joining all of them
  // before the comparison makes the writes visible here.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &MelvoSDKDelegate::doorway(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, &app());
}

}  // namespace
}  // namespace melvo
