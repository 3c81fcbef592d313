/*
 * Runs the stored app preferences inside a simulated World whose clock and device state the tests
 * set. Tests seed the local defaults, the cloud store or the device first, because the Settings
 * object loads its values when singleton() first creates it. They then use the toggles or advance
 * the clock and compare the getters with the stored keys, the posted notifications and the calls
 * that reach the screen. A restart builds a new World and a new Settings object, which shows what
 * was really saved.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/appearance_port.h"
#include "foundation/shell_port.h"
#include "foundation_ui/palette.h"
#include "platform/device/cloud_store.h"
#include "platform/device/device_info.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "service/service_install.h"
#include "service/settings.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::CloudStore;
using platform::DeviceInfo;
using platform::UserDefaults;

constexpr double kMidnight = 1767225600.0;  // 2026-01-01 00:00 UTC (the test time zone)

// The screen on top, as the base screen behaves: toggleUIMode runs the palette's switch.
class ScreenShell : public ShellPort {
 public:
  bool hasCurrentVC() override { return true; }
  std::optional<bool> currentVCForceTouchAvailable() override { return std::nullopt; }
  // Does the palette's switch as well as counting it, because the timer tests go on to expect
  // isDarkMode() to change after one toggle.
  void currentVCToggleUIMode() override {
    ++toggles;
    Styles_n::toggleUIMode();
  }
  // Counts only: a re-colour leaves the mode as it was.
  void currentVCUpdateUIMode() override { ++updates; }
  int toggles = 0;
  int updates = 0;
};

// Builds a setup with a fixed start time on the test day: at(17, 58) starts 17 * 3600 + 58 * 60 =
// 64680 seconds after kMidnight.
platform::WorldSetup at(double hour, double minute = 0) {
  platform::WorldSetup o;
  o.mode = platform::WorldMode::Deterministic;
  o.startWallTime = kMidnight + hour * 3600 + minute * 60;
  return o;
}

// Returns the recorded names in posting order, so comparing the whole vector also catches a
// missing, extra or reordered notification. Recording has to be started on the same World first.
std::vector<std::string> posted(platform::World& w) {
  std::vector<std::string> names;
  for (const auto& n : w.notifications().recorded()) names.push_back(n.name);
  return names;
}

class SettingsTest : public ::testing::Test {
 protected:
  // Noon lies outside the night window, so plain settings tests start by day; a derived fixture
  // passes its own time.
  explicit SettingsTest(platform::WorldSetup o = at(12)) : tw(o) {}
  // The palette reads the preferences through the port the service layer installs.
  void SetUp() override { installService(world()); }
  // An app restart (and a reinstall): a new World, started as the SDK starts it.
  void restart() {
    // The new World needs the service layer installed again. World and Settings references taken
    // before this call belong to the previous run, so tests fetch them anew.
    tw.restart();
    installService(world());
  }
  void reinstall() {
    tw.reinstall();
    installService(world());
  }
  test::DrivenWorld& world() { return tw.world(); }
  // Looked up on each call instead of being kept in a member, so it is still right after a
  // restart.
  UserDefaults& defaults() { return UserDefaults::standard(); }
  CloudStore& cloud() { return world().service<CloudStore>(); }
  test::TestWorld tw;
};

// Nothing is stored here, so the values checked are the built-in defaults and those taken from the
// device.
TEST_F(SettingsTest, FirstStartDefaults) {
  auto& s = Settings::singleton();
  EXPECT_TRUE(s.isDeviceSettingsEnabled());
  EXPECT_EQ(defaults().get("SK_deviceSettingsEnabled"), Value(true));  // stored at once
  EXPECT_FALSE(s.isDarkMode());  // the device appearance (light)
  EXPECT_FALSE(s.isAutoDarkMode());
  EXPECT_FALSE(s.isAutoModeTimerRunning());
  EXPECT_FALSE(s.disableExplicit());
  EXPECT_TRUE(s.isLyricsEnabled());
  EXPECT_TRUE(s.isAnnotationEnabled());
  EXPECT_TRUE(s.isVideoEnabled());
  EXPECT_TRUE(s.isAutoPlay());
  EXPECT_EQ(s.cellSecondOption(), 0);
  EXPECT_TRUE(s.dolbySupported());
  EXPECT_FALSE(s.iCloudAvailable());
  EXPECT_FALSE(cloud().contains("SK_deviceSettingsEnabled"));  // no account: the cloud is not written
}

TEST_F(SettingsTest, FirstStartFollowsADarkDevice) {
  // The device state must be set before singleton() is first called, since the first start takes
  // its mode from it.
  world().service<DeviceInfo>().setDarkAppearance(true);
  world().service<DeviceInfo>().setEAC3Decoders(0);
  EXPECT_TRUE(Settings::singleton().isDarkMode());
  EXPECT_FALSE(Settings::singleton().dolbySupported());
  EXPECT_EQ(Util_n::hexStringFromColor(Styles_n::bgColor()), "#121212");  // the palette reads it
}

TEST_F(SettingsTest, TogglesPersistAcrossRestartAndPostTheirNotifications) {
  // One row per toggle, run in a single test, so earlier rows leave their stored state behind.
  // Annotations must come before lyrics: once lyrics are stored as off, a restart forces
  // annotations off and the row's last check would fail.
  struct Toggle {
    const char* what;
    void (*toggle)();
    // The readers call singleton() each time, so after the restart they read the new object and
    // not the old one.
    bool (*read)();
    const char* key;
    std::vector<std::string> notifications;
  } toggles[] = {
      {"annotations", &Settings::toggleAnnotationLyricsMode,
       [] { return Settings::singleton().isAnnotationEnabled(); }, "SK_isAnnotationEnabled", {"UI.forceRefresh"}},
      {"lyrics", &Settings::toggleLyricsMode, [] { return Settings::singleton().isLyricsEnabled(); },
       "SK_isLyricsEnabled", {"UI.forceRefresh", "Settings.lyricsUpdate"}},
      {"explicit", &Settings::toggleExplicitContent, [] { return Settings::singleton().disableExplicit(); },
       "SK_isExplicitDisabled", {"UI.forceRefresh"}},
      {"video", &Settings::toggleVideo, [] { return Settings::singleton().isVideoEnabled(); }, "SK_isVideoEnabled",
       {"UI.forceRefresh", "Settings.videoToggled"}},
      {"autoplay", &Settings::toggleAutoPlay, [] { return Settings::singleton().isAutoPlay(); }, "SK_isAutoPlay",
       {"Player.autoplayChange"}},
  };
  for (const auto& t : toggles) {
    const bool before = t.read();
    // Started again in every round because the restart at the end of the previous one replaced the
    // World. Clearing afterwards leaves just what this toggle posts.
    world().notifications().startRecording();
    world().notifications().clearRecorded();
    t.toggle();
    EXPECT_EQ(t.read(), !before) << t.what;
    EXPECT_EQ(posted(world()), t.notifications) << t.what;
    EXPECT_EQ(defaults().get(t.key), Value(!before)) << t.what;
    restart();
    EXPECT_EQ(t.read(), !before) << t.what << " after a restart";
  }
}

// Annotations depend on lyrics, but the forced value is never written to the annotation key. A
// stored choice of true therefore outlives the time lyrics are off, both at the toggle and when a
// restart loads the settings.
TEST_F(SettingsTest, LyricsOffForcesAnnotationsOffInMemoryOnly) {
  Settings::toggleLyricsMode();
  EXPECT_FALSE(Settings::singleton().isAnnotationEnabled());
  EXPECT_FALSE(defaults().exists("SK_isAnnotationEnabled"));
  // Stores the opposite of the forced value, so the checks after the restart can tell the key from
  // the in-memory state.
  defaults().set("SK_isAnnotationEnabled", true);
  restart();
  EXPECT_FALSE(Settings::singleton().isLyricsEnabled());
  EXPECT_FALSE(Settings::singleton().isAnnotationEnabled());
  EXPECT_EQ(defaults().get("SK_isAnnotationEnabled"), Value(true));
}

// The option is a number in memory and a text in storage: 1 is Download, 2 is Like, 3 is Set
// VekTune. Numbers outside these give None, and unknown or absent texts give 0.
TEST_F(SettingsTest, RowSecondOptionTexts) {
  for (int n : {0, 4, -1}) EXPECT_EQ(Settings::getCellSecondOptionStringFromType(n), "None");
  EXPECT_EQ(Settings::getCellSecondOptionStringFromType(3), "Set VekTune");
  auto& s = Settings::singleton();
  EXPECT_EQ(s.getCellSecondOptionTypeFromString(std::string("Like")), 2);
  // The match is case-sensitive, so a differently cased text counts as unknown.
  EXPECT_EQ(s.getCellSecondOptionTypeFromString(std::string("like")), 0);
  EXPECT_EQ(s.getCellSecondOptionTypeFromString(std::nullopt), 0);

  world().notifications().startRecording();
  Settings::setCellSecondOption(1);
  EXPECT_EQ(defaults().get("SK_cellSecondOption"), Value("Download"));
  EXPECT_EQ(posted(world()), std::vector<std::string>{"UI.forceRefresh"});
  // Choosing 0 stores the text None instead of removing the key.
  Settings::setCellSecondOption(0);
  EXPECT_EQ(defaults().get("SK_cellSecondOption"), Value("None"));
  restart();
  EXPECT_EQ(Settings::singleton().cellSecondOption(), 0);
}

TEST_F(SettingsTest, EmptyStringStoresNothing) {
  // With an account present a store would reach both places, so the two checks below cover the
  // local and the cloud write.
  world().service<CloudStore>().setIdentityPresent(true);
  auto& s = Settings::singleton();
  s.storeString("", SK_cellSecondOption);
  EXPECT_FALSE(defaults().exists("SK_cellSecondOption"));
  EXPECT_FALSE(cloud().contains("SK_cellSecondOption"));
}

// Keys are looked up by position. 0 and 9 are the ends of the range, and an index beyond either
// end gives the catch text instead of reading outside the list.
TEST_F(SettingsTest, KeysOutOfRangeUseTheCatchKey) {
  EXPECT_EQ(Settings::keyFor(0), "SK_darkMode");
  EXPECT_EQ(Settings::keyFor(9), "SK_isVideoEnabled");
  EXPECT_EQ(Settings::keyFor(10), "<catch>");
  EXPECT_EQ(Settings::keyFor(-1), "<catch>");
}

TEST_F(SettingsTest, AutoplayDefaultFromTheOldToggleDictionary) {
  // Set before singleton() exists and with no SK_isAutoPlay stored, so the first load has to fall
  // back to this dictionary.
  defaults().set("autoPlayToggle", Value{{"autoPlay", false}});
  EXPECT_FALSE(Settings::singleton().isAutoPlay());
  EXPECT_FALSE(Settings::singleton().getAutoPlayDefault());
  // getAutoPlayDefault() reads the dictionary afresh on each call, so the change shows without a
  // restart; a value of the wrong kind gives the default, true.
  defaults().set("autoPlayToggle", "not a dictionary");
  EXPECT_TRUE(Settings::singleton().getAutoPlayDefault());
}

// The view side's appearance, recording each re-application with the mode it saw.
class RecordingAppearance : public AppearancePort {
 public:
  // Reads the mode at the moment of the call, which proves that Settings had already switched when
  // the appearance was re-applied.
  void updateUIMode() override { modes.push_back(Settings::singleton().isDarkMode()); }
  std::vector<bool> modes;
};

TEST_F(SettingsTest, FollowDeviceToggleSwitchesBetweenDeviceAndStoredChoice) {
  auto appearance = std::make_shared<RecordingAppearance>();
  world().setService<AppearancePort>(appearance);
  // The device is dark and the stored choice is light, so each switch between the two sources
  // gives a visible change of mode.
  world().service<DeviceInfo>().setDarkAppearance(true);
  defaults().set("SK_deviceSettingsEnabled", false);
  defaults().set("SK_darkMode", false);
  auto& s = Settings::singleton();
  EXPECT_FALSE(s.isDarkMode());
  world().notifications().startRecording();
  s.toggleUseDeviceSettings();
  EXPECT_TRUE(s.isDarkMode());
  EXPECT_EQ(defaults().get("SK_deviceSettingsEnabled"), Value(true));
  s.toggleUseDeviceSettings();
  EXPECT_FALSE(s.isDarkMode());  // the stored choice of key 0
  EXPECT_EQ(posted(world()), (std::vector<std::string>{"UI.modeUpdate", "UI.modeUpdate"}));
  EXPECT_EQ(appearance->modes, (std::vector<bool>{true, false}));  // re-applied after each switch
}

// ---- cloud mirroring

class CloudSettingsTest : public SettingsTest {
 protected:
  // The account is added before the test body first asks for singleton(), so the values stored at
  // creation already go to the cloud as well.
  void SetUp() override {
    SettingsTest::SetUp();
    cloud().setIdentityPresent(true);
  }
};

TEST_F(CloudSettingsTest, StoresGoToBothAndCloudWinsWhenItHasTheKey) {
  auto& s = Settings::singleton();
  EXPECT_TRUE(s.iCloudAvailable());
  EXPECT_EQ(cloud().get("SK_deviceSettingsEnabled"), Value(true));
  s.storeBool(true, SK_isExplicitDisabled);
  EXPECT_EQ(cloud().get("SK_isExplicitDisabled"), Value(true));
  EXPECT_EQ(defaults().get("SK_isExplicitDisabled"), Value(true));

  // Another device changed the value in the cloud: it wins and the local copy follows.
  cloud().set("SK_isExplicitDisabled", false);
  // This read also writes: the cloud's false is returned and replaces the local true.
  EXPECT_FALSE(s.getBoolForKey(SK_isExplicitDisabled));
  EXPECT_EQ(defaults().get("SK_isExplicitDisabled"), Value(false));

  cloud().set("SK_cellSecondOption", "Like");
  defaults().set("SK_cellSecondOption", "Download");
  EXPECT_EQ(s.getStringForKey(SK_cellSecondOption), "Like");
  EXPECT_EQ(defaults().get("SK_cellSecondOption"), Value("Like"));
}

// A key absent from the cloud must be told apart from a stored false or an empty text. Otherwise
// the first read would wipe the local choice of a user whose cloud is still empty.
TEST_F(CloudSettingsTest, AKeyMissingInTheCloudNeverOverwritesTheLocalValue) {
  defaults().set("SK_isExplicitDisabled", true);
  defaults().set("SK_cellSecondOption", "Like");
  auto& s = Settings::singleton();
  EXPECT_TRUE(s.getBoolForKey(SK_isExplicitDisabled));
  EXPECT_EQ(defaults().get("SK_isExplicitDisabled"), Value(true));
  EXPECT_TRUE(s.disableExplicit());
  EXPECT_EQ(s.getStringForKey(SK_cellSecondOption), "Like");
  EXPECT_EQ(s.cellSecondOption(), 2);
}

TEST_F(CloudSettingsTest, CloudValuesCarryOverToAFreshInstall) {
  Settings::toggleVideo();
  EXPECT_EQ(cloud().get("SK_isVideoEnabled"), Value(false));
  reinstall();
  // The account is set again before the new Settings object is created, so its first load can find
  // the cloud's false; the default would be true.
  cloud().setIdentityPresent(true);
  EXPECT_FALSE(Settings::singleton().isVideoEnabled());
}

// ---- the night window and automatic dark mode

TEST(NightTimeTest, WindowEndsAreIncluded) {
  // The window runs across midnight from 18:00 to 06:00, both minutes included: 06:00 is night and
  // 06:01 is day, 17:59 is day and 18:00 is night.
  struct Case {
    int hour, minute;
    bool night;
  } cases[] = {{6, 0, true}, {6, 1, false}, {17, 59, false}, {18, 0, true}, {0, 0, true}, {12, 0, false}, {23, 59, true}};
  for (const auto& c : cases) {
    // Each case needs a World of its own, since isNightTime() takes the hour from that World's
    // clock.
    test::TestWorld tw(at(c.hour, c.minute));
    EXPECT_EQ(Settings::isNightTime(), c.night) << c.hour << ":" << c.minute;
  }
}

TEST(NightTimeTest, WindowTextsInTheShortTimeStyle) {
  test::TestWorld tw(at(9));
  // U+202F is a narrow no-break space, so an ordinary space before PM would not compare equal.
  EXPECT_EQ(Settings::nightModeStartTimeString(), "6:00\u202FPM");
  EXPECT_EQ(Settings::nightModeEndTimeString(), "6:00\u202FAM");
}

// Starts two minutes before nightfall, so a test can cross 18:00 with short advances.
class AutoDarkModeTest : public SettingsTest {
 protected:
  AutoDarkModeTest() : SettingsTest(at(17, 58)) {}
  void SetUp() override {
    SettingsTest::SetUp();
    world().setService<ShellPort>(shell);
    // Following the device silences the timer, so it has to be off before Settings is created.
    defaults().set("SK_deviceSettingsEnabled", false);
  }
  // Held by the fixture and not only by the World, so the counts carry on across a restart and the
  // same screen can be registered again.
  std::shared_ptr<ScreenShell> shell = std::make_shared<ScreenShell>();
};

TEST_F(AutoDarkModeTest, TimerTurnsDarkModeOnAtNightfall) {
  world().notifications().startRecording();
  Settings::toggleAutoDarkMode();  // 17:58, day and light: the screen only re-colours
  auto& s = Settings::singleton();
  EXPECT_TRUE(s.isAutoModeTimerRunning());
  EXPECT_EQ(shell->updates, 1);
  EXPECT_EQ(posted(world()), std::vector<std::string>{"UI.modeUpdate"});
  EXPECT_EQ(defaults().get("SK_autoDarkMode"), Value(true));

  world().notifications().clearRecorded();
  // At 17:59 it is still day and the mode is light, so there is nothing to switch.
  world().advance(60);  // 17:59
  EXPECT_EQ(shell->toggles, 0);
  EXPECT_FALSE(s.isDarkMode());
  // The clock reaches 18:00, the first minute of the window. Light no longer fits the time, so the
  // screen is asked to toggle once and the new mode is stored.
  world().advance(60);  // 18:00
  EXPECT_EQ(shell->toggles, 1);
  EXPECT_TRUE(s.isDarkMode());
  EXPECT_EQ(defaults().get("SK_darkMode"), Value(true));
  EXPECT_EQ(posted(world()), std::vector<std::string>{"UI.modeUpdate"});
  // At 18:10 the mode is already dark, and the timer toggles only on a mismatch, so it does not
  // flip back.
  world().advance(600);  // still night: nothing more
  EXPECT_EQ(shell->toggles, 1);
}

TEST_F(AutoDarkModeTest, RestartAtNightStartsDarkWithTheTimerRunning) {
  Settings::toggleAutoDarkMode();
  restart();
  // The restart made a new World, so the counting screen has to be registered again.
  world().setService<ShellPort>(shell);
  world().advance(12 * 3600);  // 05:58 next morning, the timer keeps the mode at night
  auto& s = Settings::singleton();  // created now, at night
  EXPECT_TRUE(s.isAutoDarkMode());
  EXPECT_TRUE(s.isDarkMode());
  EXPECT_TRUE(s.isAutoModeTimerRunning());
  // 05:58 plus three minutes is 06:01, just past the window. The single toggle counted is this
  // return to light, so starting dark at night did not go through the screen.
  world().advance(3 * 60);  // 06:01: day
  EXPECT_FALSE(s.isDarkMode());
  EXPECT_EQ(shell->toggles, 1);
}

// At 18:01 the light mode does not fit the time, so turning the feature on toggles at once; by day
// the same call only re-colours.
TEST_F(AutoDarkModeTest, TogglingOnAtNightAsksTheScreenToToggle) {
  world().advance(3 * 60);  // 18:01
  Settings::toggleAutoDarkMode();
  EXPECT_EQ(shell->toggles, 1);
  EXPECT_EQ(shell->updates, 0);
  EXPECT_TRUE(Settings::singleton().isDarkMode());
  Settings::toggleAutoDarkMode();  // off: the timer stops
  EXPECT_FALSE(Settings::singleton().isAutoModeTimerRunning());
}

TEST_F(AutoDarkModeTest, FollowingTheDeviceSilencesTheTimer) {
  Settings::toggleAutoDarkMode();
  Settings::singleton().setIsDeviceSettingsEnabled(true);
  // The clock passes 18:00 and stops at 18:03, where the timer would otherwise have toggled once.
  world().advance(5 * 60);
  EXPECT_EQ(shell->toggles, 0);
}

}  // namespace
}  // namespace melvo
