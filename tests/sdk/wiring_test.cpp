// The production composition: installSdk on a fresh World answers every port a built layer
// declares, and the answers reach the real objects (not fakes) against the local service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analytics/analytics_ports.h"
#include "analytics/media_events.h"
#include "analytics/screen_names.h"
#include "callertunes/vek_tunes_home_vc.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/playlist_util.h"
#include "content/video_refreshers.h"
#include "detail/page_factory.h"
#include "foundation/app_state_port.h"
#include "foundation/appearance_port.h"
#include "foundation/ciphers.h"
#include "foundation/content_port.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/layout_constants.h"
#include "foundation/page_sizes.h"
#include "foundation/shell_port.h"
#include "foundation/styles_preferences_port.h"
#include "foundation_ui/text_styles.h"
#include "foundation/user_names.h"
#include "foundation/user_names_port.h"
#include "feeds/browse_vc.h"
#include "feeds/home_vc.h"
#include "feeds/language_selector_port.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "library/library_ports.h"
#include "melvo/localservice/local_service.h"
#include "playback/playback_ports.h"
#include "player_ui/lyrics_views_port.h"
#include "player_ui/player_empty_state.h"
#include "player_ui/video_player_vc.h"
#include "shell/melvo_sdk_delegate.h"
#include "platform/av/player_layer.h"
#include "platform/graphics/image_registry.h"
#include "playback/radio_ports.h"
#include "platform/net/reachability.h"
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "sdk/install_sdk.h"
#include "search/search_vc.h"
#include "shell/root_screens.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/app_data_ports.h"
#include "service/event_tracking_port.h"
#include "service/launch_ports.h"
#include "service/search_socket.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "shell/page_factory.h"
#include "shell/legacy_base_view_controller.h"
#include "playback/play_parent_screen.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

// Who answers a port: a built layer, or a subsystem not built yet (then nothing may answer it,
// so the entry moves to its layer when that subsystem registers it).
struct PortEntry {
  // Points to an instance of answered for one port type, so interfaces with no common base can sit
  // in one map and be asked in a loop.
  bool (*answered)(platform::World&);
  // Text for traces and failure messages, as is answeredBy. No test compares it with the code, so
  // it has to be kept right by hand. Only the pointer is stored, which is why the entries pass
  // string literals.
  const char* declaredBy;
  const char* answeredBy;
  // Picks the expectation in the first wiring test: true demands a registered port, false demands
  // that the lookup finds none.
  bool built;
};

// The lookup goes by type alone. The table's string key plays no part in it, so key and template
// argument must name the same port in each row.
template <class Port>
bool answered(platform::World& world) {
  return world.find<Port>() != nullptr;
}

// Taking the address of answered<Port> here fixes the type at compile time; the port itself is
// looked up later, when a test passes in its World.
template <class Port>
PortEntry built(const char* declaredBy, const char* answeredBy) {
  return {&answered<Port>, declaredBy, answeredBy, true};
}
template <class Port>
PortEntry notBuilt(const char* declaredBy, const char* subsystem) {
  return {&answered<Port>, declaredBy, subsystem, false};
}

// The table is built at the first call and then shared, which is sound because it holds no World,
// only functions and text. Two rows with the same key would collapse into one without an error. As
// the map is sorted, failures come out in order of port name.
const std::map<std::string, PortEntry>& portTable() {
  static const std::map<std::string, PortEntry> table = {
      // Declared by the foundation.
      {"ContentPort", built<ContentPort>("foundation", "content")},
      {"AppearancePort", built<AppearancePort>("foundation", "foundation_ui")},
      {"StylesPreferencesPort", built<StylesPreferencesPort>("foundation", "service")},
      {"SignedInUserPort", built<SignedInUserPort>("foundation", "service")},
      {"LoginStatePort", built<LoginStatePort>("foundation", "service")},
      {"NetworkStatePort", built<NetworkStatePort>("foundation", "service")},
      {"AppStatePort", built<AppStatePort>("foundation", "service")},
      {"AppDelegatePort", built<AppDelegatePort>("foundation", "shell (the application object)")},
      {"ShellPort", built<ShellPort>("foundation", "shell (the screen on top)")},
      {"CurrentViewTypePort", built<CurrentViewTypePort>("foundation", "shell (the screen on top)")},
      {"NavBarMetricsPort", built<NavBarMetricsPort>("foundation", "shell (the base screen)")},
      {"LayoutMetricsPort", built<LayoutMetricsPort>("foundation", "feed_layout (Layout)")},
      // Declared by the service layer.
      {"EventTrackingPort", built<EventTrackingPort>("service", "analytics")},
      {"AnalyticsSessionPort", built<AnalyticsSessionPort>("service", "analytics")},
      {"AlertPort", built<AlertPort>("service", "dialogs (AppAlert, ModalUtil)")},
      {"StreamerPort", built<StreamerPort>("service", "playback")},
      {"LibraryPort", built<LibraryPort>("service", "library")},
      {"VekTunePort", built<VekTunePort>("service", "callertunes (VektuneManager)")},
      {"ApplicationPort", built<ApplicationPort>("service", "shell (the application object)")},
      {"LibrarySessionPort", built<LibrarySessionPort>("service", "library")},
      {"VekTuneRefreshPort", built<VekTuneRefreshPort>("service", "callertunes (VektuneManager)")},
      {"AppSessionPort", built<AppSessionPort>("service", "shell (the application object)")},
      {"PlaybackSessionPort", built<PlaybackSessionPort>("service", "playback")},
      {"SearchScreenPort", built<SearchScreenPort>("service", "search (the search screen)")},
      // Declared by analytics.
      {"ModuleFeedsPort", built<ModuleFeedsPort>("analytics", "feed_layout (Layout, DataUtil)")},
      {"PlayerScreenStatePort", built<PlayerScreenStatePort>("analytics", "player_ui (VideoPlayerVC)")},
      {"LyricsPort", built<LyricsPort>("analytics", "lyrics (LyricsManager)")},
      {"PlayerLogicPort", built<PlayerLogicPort>("analytics", "playback")},
      {"CurrentScreenPort", built<CurrentScreenPort>("analytics", "shell (the screen on top)")},
      // Declared by the content model.
      {"NowPlayingClipPort", built<NowPlayingClipPort>("content", "playback")},
      {"UserPlaylistPort", built<UserPlaylistPort>("content", "library")},
      {"VideoRefreshQueuePort", built<VideoRefreshQueuePort>("content", "playback")},
      {"VideoRefreshStoresPort", built<VideoRefreshStoresPort>("content", "library")},
      // Declared by playback.
      {"QueueDialogsPort", built<QueueDialogsPort>("playback", "dialogs (ModalUtil, ModalVC)")},
      {"LibrarySongsPort", built<LibrarySongsPort>("playback", "library")},
      {"PlaylistActionsPort", built<PlaylistActionsPort>("playback", "library")},
      {"RemoteFetchPort", built<RemoteFetchPort>("playback", "library")},
      {"PlayerScreenPort", built<PlayerScreenPort>("playback", "player_ui (VideoPlayerVC)")},
      {"DetailPagePort", built<DetailPagePort>("playback", "detail (DetailVC)")},
      {"PlayerControlsPort", built<PlayerControlsPort>("playback", "player_ui (VPlayerControls)")},
      {"AlertTimerPort", built<AlertTimerPort>("playback", "dialogs (AppAlert)")},
      {"CallerTunePromptPort", built<CallerTunePromptPort>("playback", "callertunes (SongUtil, the two sheets)")},
      {"PlayerArtPort", built<PlayerArtPort>("playback", "player_ui (VPlayerControls, ArtPager)")},
      {"LikeActionPort", built<LikeActionPort>("playback", "library")},
      // Declared by the library.
      {"PlaylistDialogsPort", built<PlaylistDialogsPort>("library", "dialogs (ModalUtil, ModalVC)")},
      {"SocialActionsPort", built<SocialActionsPort>("library", "dialogs (SocialManager)")},
      {"LibraryScreensPort", built<LibraryScreensPort>("library", "detail (PlaylistVC, ShowVC)")},
      // Declared by the shell.
      {"EntityPagePort", built<EntityPagePort>("shell", "detail (AlbumVC, PlaylistVC, SongVC2, ShowVC, ChannelVC)")},
      {"PageFactoryPort", built<PageFactoryPort>("shell", "detail (the page factory)")},
      // Declared by the detail pages.
      {"GeneralGridPort", built<GeneralGridPort>("detail", "modules (GeneralGridVC)")},
      // Declared by the player screens.
      {"HistoryModalPort", built<HistoryModalPort>("player_ui", "library_ui (HistoryModal)")},
      {"LyricsViewsPort", built<LyricsViewsPort>("player_ui", "lyrics (LyricsView, LyricsPreview)")},
      // Declared by the feeds.
      {"LanguageSelectorPort", built<LanguageSelectorPort>("feeds", "settings_ui (SettingsSubviewVC)")},
  };
  return table;
}

// The environment variable wins over the directory compiled into the test, so the same binary can
// scan a source tree that lies elsewhere.
std::filesystem::path sourceRoot() {
  const char* dir = std::getenv("MELVO_SOURCE_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path(MELVO_TEST_SOURCE_DIR);
}

// The port name a line declares: "class XPort {" or "struct XPort {" (an interface derives
// from nothing; its implementations derive from it). "" for any other line.
std::string declaredPortName(const std::string& line) {
  // Splits at white space, so the three words must stand apart on one line. "struct ShellPort {"
  // gives struct, ShellPort and the brace and is accepted. "class ShellPort;" has only two words,
  // and "class A : public ShellPort {" has a colon as its third word, so both are turned down.
  std::istringstream words(line);
  std::string keyword, name, brace;
  if (!(words >> keyword >> name >> brace)) return {};
  if (keyword != "class" && keyword != "struct") return {};
  // The length is tested before compare because size() - 4 would wrap round for a shorter name and
  // compare would throw. For "ShellPort" the last four of nine characters are compared, from
  // position 5. A name that is just "Port" is turned down as well.
  if (brace != "{" || name.size() <= 4 || name.compare(name.size() - 4, 4, "Port") != 0) return {};
  return name;
}

// Every port interface declared under src/, with its header.
std::map<std::string, std::string> declaredPorts() {
  std::map<std::string, std::string> found;
  // The iterator throws if there is no src directory under the root. An existing tree without
  // ports gives an empty map instead, which the caller checks for.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot() / "src")) {
    // Only headers count: an interface declared in a .cpp file is not seen and needs no row in the
    // table.
    if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (const std::string name = declaredPortName(line); !name.empty()) {
        // The path is kept relative to the root to keep failure messages short. If two headers
        // declare the same name, the one visited later replaces the other.
        found[name] = std::filesystem::relative(entry.path(), sourceRoot()).string();
      }
    }
  }
  return found;
}

// Fixture for all tests here: each one gets its own local service and an SDK installed on the
// test's World, with the API and carrier hosts pointing at that service. Tests that need a loaded
// home page and a signed-in user call startAndSignIn themselves; the others look at the state
// right after the install.
class WiringTest : public test::WorldTest {
 protected:
  // The order matters: baseUrl() is read once the service runs, and both hosts are set before
  // installSdk, so whatever the install reads of them already leads to the local service. If the
  // start fails, the assertion leaves SetUp and googletest skips the test body.
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    platform::Configuration::current().set(platform::settings::carrierIdentityHost, service.baseUrl());
    installSdk(world());
  }
  // googletest also calls this after a fatal failure in SetUp, so stop() can follow a start() that
  // did not succeed.
  void TearDown() override { service.stop(); }

  // Runs the loop (real I/O) until `name` is posted with a final status; that status.
  std::string waitForStatus(const char* name) {
    // Stays empty until a final status arrives, and emptiness is what the wait below tests. A
    // notification whose status reads as an empty string therefore does not end the wait.
    std::string status;
    // Only what is posted from here on is seen. Callers start the request first and wait
    // afterwards, which relies on the final status being posted by the loop and not within the
    // starting call. The lambda writes to a local variable by reference, so it must not be called
    // after this function returns.
    auto token = world().notifications().addObserver(name, nullptr, [&](const platform::Notification& n) {
      std::string s = Util::checkAndReturnString(Util::get(n.userInfo, "status"));
      // "fetching" is the interim status and is dropped: after "fetching" and then "success", only
      // the second ends the wait. A later final status would replace an earlier one.
      if (s != "fetching") status = std::move(s);
    });
    // The result of the wait is not looked at. After 15 seconds without a final status the
    // function returns an empty string, and the callers' comparison with "success" fails.
    world().runUntil([&] { return !status.empty(); }, std::chrono::seconds(15));
    // Lets the work set off by the notification finish before the caller reads any state. The
    // observer is still in place meanwhile, so the status returned is the last final one posted.
    world().runUntilIdle();
    return status;
  }

  // The host's start-up and a carrier sign-on, as the demo runs them.
  void startAndSignIn() {
    // The network is set to WiFi before monitoring starts. The assertions below leave only this
    // helper when they fail, so a test must wrap the call in ASSERT_NO_FATAL_FAILURE or it would
    // run on without a user.
    platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
    AppDataState::getSingleton().explicitInit();
    AppDataState::getSingleton().monitorReachability();
    // The home page has to be in before the sign-on starts, so the two requests do not overlap and
    // each wait has one outcome to look for.
    ASSERT_EQ(waitForStatus("fetchHomePageStatus"), "success");
    VekUserManager::sharedManager().requestVekLogin(
        Value{{"ssoToken", "wiring-sso"}, {"lbCookie", "wiring-lb"}, {"vToken", "wiring-vtoken"},
              {"subscriberId", "wiring-subscriber"}, {"deviceInfo", {{"model", "test"}}}},
        VekUserManager::kCarrierLogin);
    ASSERT_EQ(waitForStatus(UserData::kUserNotification), "success");
    ASSERT_TRUE(UserData::singleton().loggedIn());
  }

  // A member, because googletest makes a new fixture object for each test: no service state passes
  // from one test to the next.
  localservice::LocalService service;
};

TEST_F(WiringTest, EveryPortOfABuiltLayerIsAnsweredAndNoOtherIs) {
  for (const auto& [name, entry] : portTable()) {
    // The check goes through a function pointer, so a failure by itself would not say which port
    // it concerns; the trace adds the name and both layers.
    SCOPED_TRACE(name + " (declared by " + entry.declaredBy + ", answered by " + entry.answeredBy + ")");
    if (entry.built) {
      EXPECT_TRUE(entry.answered(world())) << "the install function of " << entry.answeredBy << " must register it";
    } else {
      EXPECT_FALSE(entry.answered(world())) << "now registered: list it as built";
    }
  }
}

// Compares the table with the headers in both directions: a new interface without a row fails in
// the first loop, a row whose interface was renamed or removed fails in the second. Only names are
// compared here; whether a port is answered is the previous test's matter.
TEST_F(WiringTest, EveryDeclaredPortIsListed) {
  const auto declared = declaredPorts();
  // Stops here when nothing was found, since the second loop would otherwise report every row of
  // the table as no longer declared.
  ASSERT_FALSE(declared.empty()) << "no sources under " << sourceRoot();
  for (const auto& [name, file] : declared) {
    EXPECT_TRUE(portTable().count(name)) << name << " (" << file << ") is missing from the wiring table";
  }
  for (const auto& [name, entry] : portTable()) {
    EXPECT_TRUE(declared.count(name)) << name << " is listed but no longer declared";
  }
}

TEST_F(WiringTest, TheHomeTabIsTheHomePage) {
  // Asserted before makeScreen is called, so a missing registration shows as such and not as a
  // wrong screen type.
  ASSERT_TRUE(RootScreens::current().hasFactory(RootTabHome));
  EXPECT_TRUE(std::dynamic_pointer_cast<HomeVC>(RootScreens::current().makeScreen(RootTabHome)));
}

// The glyph icons the modules draw at install (badges, tags) hold their glyph: the text layer
// paints the text of every drawing context.
TEST_F(WiringTest, TheDrawnGlyphIconsHoldTheirGlyph) {
  for (const char* name : {"Not Played", "Tag U", "Icon Download Complete Inline"}) {
    SCOPED_TRACE(name);
    auto image = platform::ImageRegistry::shared().image(name);
    ASSERT_TRUE(image);
    // Counts the pixels that are more than half opaque; each comparison adds 0 or 1. An icon drawn
    // without its glyph could still exist with the right size, so the image alone proves nothing.
    int opaque = 0;
    for (int y = 0; y < static_cast<int>(image->size().height); ++y) {
      for (int x = 0; x < static_cast<int>(image->size().width); ++x) opaque += image->pixelColor(x, y).alpha() > 0.5f;
    }
    // At least five such pixels are asked for, so a blank image fails and so does one with only a
    // few stray dots.
    EXPECT_GT(opaque, 4);
  }
}

TEST_F(WiringTest, ThePlayerSlotIsThePlayerScreenAndTheBarsAreMiniPlayers) {
  ASSERT_TRUE(RootScreens::current().hasFactory(RootTabPlayer));
  EXPECT_STREQ(RootScreens::current().makeScreen(RootTabPlayer)->className(), "VideoPlayerVC");
  EXPECT_STREQ(RootScreens::current().makeMiniPlayer()->className(), "MiniPlayer");
  auto page = RootScreens::current().makePageMiniPlayer({0, 0, 320, 48});
  EXPECT_STREQ(page->className(), "MiniPlayer");
  // The class name alone does not show that the page's bar can be used through the MiniPlayerBar
  // interface; the cast does.
  EXPECT_TRUE(dynamic_cast<MiniPlayerBar*>(page.get()) != nullptr);
  // Until the art pager is built the queue skips without a slide.
  EXPECT_FALSE(world().find<PlayerControlsPort>()->animateToNext());
  // initRootVCs has not run in this test, yet the port must give usable answers: side 0 and no
  // lyrics open.
  EXPECT_EQ(world().find<PlayerScreenStatePort>()->controlsSide(), 0);
  EXPECT_FALSE(world().find<PlayerScreenStatePort>()->isLyricsViewOpen());
}

TEST_F(WiringTest, ThePlayerScreenAnswersItsSideAndTakesTheLoopingClip) {
  // Creates the root screens, the player among them. Its view is still unloaded at this point,
  // which the first part of the test depends on.
  MelvoSDKDelegate::doorway().initRootVCs();
  auto screen = std::dynamic_pointer_cast<VideoPlayerVC>(MelvoSDKDelegate::doorway().getPlayerVC());
  ASSERT_NE(screen, nullptr);
  auto clip = platform::PlayerLayer::create();
  playback_ports::addVideoLayer(clip);  // nothing to show it in before the screen is built
  EXPECT_EQ(clip->superlayer(), nullptr);
  screen->loadViewIfNeeded();
  // The same clip is offered again now that the view is loaded, and this time it must land in the
  // layer of videoWrap.
  playback_ports::addVideoLayer(clip);
  ASSERT_NE(screen->videoWrap, nullptr);
  EXPECT_EQ(clip->superlayer().get(), &screen->videoWrap->layer());
  // 3 differs from the 0 that the port answers without a player screen, so reading 3 back shows
  // that the port asks this very object.
  screen->controlsSide = 3;
  EXPECT_EQ(world().find<PlayerScreenStatePort>()->controlsSide(), 3);
  // Shown on purpose first; otherwise the check below could pass without updateWatermark having
  // done anything.
  screen->partnerWatermark->setHidden(false);
  playback_ports::updateWatermark();
  EXPECT_TRUE(screen->partnerWatermark->isHidden()) << "no partner clip plays";
}

TEST_F(WiringTest, TheSearchTabIsTheSearchScreen) {
  ASSERT_TRUE(RootScreens::current().hasFactory(RootTabSearch));
  EXPECT_TRUE(std::dynamic_pointer_cast<SearchVC>(RootScreens::current().makeScreen(RootTabSearch)));
  // Before the application object shows any screen, the search screen is not on top (so the
  // search socket does not reopen on a network change).
  EXPECT_FALSE(world().find<SearchScreenPort>()->isSearchScreenOnTop());
}

TEST_F(WiringTest, TheLibraryTabIsTheLibraryScreenAndTheHistoryPortItsSheet) {
  ASSERT_TRUE(RootScreens::current().hasFactory(RootTabLibrary));
  EXPECT_STREQ(RootScreens::current().makeScreen(RootTabLibrary)->className(), "MyLibraryVC");
  // Without a screen to show it over, the sheet shows nothing and nothing fails.
  world().find<HistoryModalPort>()->showHistoryModal("Recently Played", "Quick play from your history.",
                                                     Value::object());
}

TEST_F(WiringTest, TheBrowseTabIsTheBrowsePage) {
  ASSERT_TRUE(RootScreens::current().hasFactory(RootTabBrowse));
  EXPECT_TRUE(std::dynamic_pointer_cast<BrowseVC>(RootScreens::current().makeScreen(RootTabBrowse)));
}

TEST_F(WiringTest, TheCallerTuneTabIsTheCallerTuneHomeForCode4AndTheHomeAndBrowsePushes) {
  ASSERT_TRUE(RootScreens::current().hasFactory(RootTabVekTunes));
  auto made = std::dynamic_pointer_cast<VekTunesHomeVC>(RootScreens::current().makeScreen(RootTabVekTunes));
  ASSERT_TRUE(made);
  // A screen made by the tab's factory must not carry this flag.
  EXPECT_FALSE(made->isRequestVekTuneVC);
  MelvoSDKDelegate::doorway().initRootVCs();
  auto tab = MelvoSDKDelegate::doorway().getVekTunesController();
  EXPECT_TRUE(std::dynamic_pointer_cast<VekTunesHomeVC>(tab));
  // Compares the pointers: both ways of asking must give the same object, not two screens of the
  // same class.
  EXPECT_EQ(MelvoSDKDelegate::doorway().getRootVC(RootTabVekTunes), tab) << "doorway code 4 answers this screen";
  // The home and browse screens push a copy titled "VekTunes".
  for (const auto& root : {MelvoSDKDelegate::doorway().getRootNC(RootTabHome),
                           MelvoSDKDelegate::doorway().getRootNC(RootTabBrowse)}) {
    ASSERT_TRUE(root);
    // One loop body serves both roots: the cast that matches the screen on top decides which
    // method is called. The top is read again afterwards, so if neither cast matched, the old
    // screen would still be there and the assertion on pushed would fail.
    if (auto home = std::dynamic_pointer_cast<HomeVC>(root->topViewController())) home->showVekTunes();
    if (auto browse = std::dynamic_pointer_cast<BrowseVC>(root->topViewController())) browse->loadVekTunes();
    auto pushed = std::dynamic_pointer_cast<VekTunesHomeVC>(root->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->title(), "VekTunes");
    // The pushed screen must be another object than the tab's own, which already has its place as
    // a root screen.
    EXPECT_NE(pushed, tab);
  }
}

// A port no layer answers; only this test asks for it, so its one report is this test's.
class UnansweredProbe {
 public:
  virtual ~UnansweredProbe() = default;
};

TEST_F(WiringTest, AnAbsentPortIsReportedOnceUnderItsCallersLayer) {
  // Has to exist before the first lookup: each layer's report comes only once, and one made
  // earlier would be missing from the entries.
  platform::LogCapture capture;
  EXPECT_EQ(platform::findPort<UnansweredProbe>("sdk"), nullptr);
  EXPECT_EQ(platform::findPort<UnansweredProbe>("sdk"), nullptr);
  // Another layer asking for the same port is reported once under its own name.
  EXPECT_EQ(platform::findPort<UnansweredProbe>("shell"), nullptr);
  // Asks again for both layers after each has had its report. This would catch a memory that holds
  // only the latest caller, where "sdk" would be reported anew after "shell".
  EXPECT_EQ(platform::findPort<UnansweredProbe>("sdk"), nullptr);
  EXPECT_EQ(platform::findPort<UnansweredProbe>("shell"), nullptr);
  std::vector<std::string> reports;
  for (const auto& e : capture.entries()) {
    // Other code may log during the test, so only entries that name the probe are counted.
    if (e.message.find("UnansweredProbe") == std::string::npos) continue;
    EXPECT_EQ(e.level, platform::LogLevel::Warning);
    reports.push_back(e.domain);
  }
  // Five lookups, two reports, in the order of each layer's first question. Comparing the whole
  // vector checks number, order and domain at once.
  EXPECT_EQ(reports, (std::vector<std::string>{"sdk", "shell"}));
  // An answered port is not reported.
  EXPECT_NE(platform::findPort<ContentPort>("foundation"), nullptr);
  EXPECT_FALSE(capture.contains("foundation", "ContentPort"));
}

TEST_F(WiringTest, AppStateIsTheApplicationDataOfThisWorld) {
  EXPECT_EQ(Util::appState(), 0);
  // A value other than the starting 0, so that the 0 after the restart proves a reset. Both
  // utility classes must read the same stored state.
  AppData::getSingleton().setMelvoAppState(2);
  EXPECT_EQ(Util::appState(), 2);
  EXPECT_EQ(Util_n::appState(), 2);
  tw.restart();
  // The install made in SetUp was for the World before the restart, so the ports have to be
  // registered again before the state is read.
  installSdk(world());
  EXPECT_EQ(Util::appState(), 0) << "a restart starts active again";
}

TEST_F(WiringTest, ThePlaylistOwnerLineHidesTheSignedInUsersOwnName) {
  ASSERT_NO_FATAL_FAILURE(startAndSignIn());
  const Value user = UserData::singleton().userData();
  const std::string ownName = Util::getUsernameFrom(user, true);
  // Without this check an empty own name would let the next comparison with an empty string pass
  // for the wrong reason.
  ASSERT_FALSE(ownName.empty()) << user.dump();

  // The signed-in user's own record serves as the playlist's more_info, so the owner matches
  // whatever name the service handed out. With the flag false the owner line is then empty; with
  // true it shows the name.
  const Value ownPlaylist = {{"id", "p1"}, {"type", "playlist"}, {"title", "Mine"}, {"more_info", user}};
  EXPECT_EQ(MediaUtil_n::getPlaylistOwnerString(ownPlaylist, false), "");
  EXPECT_EQ(MediaUtil_n::getPlaylistOwnerString(ownPlaylist, true), ownName);

  const Value otherPlaylist = {
      {"id", "p2"}, {"type", "playlist"}, {"title", "Theirs"}, {"more_info", {{"firstname", "Someone Else"}}}};
  EXPECT_EQ(MediaUtil_n::getPlaylistOwnerString(otherPlaylist, false), "Someone Else");
}

TEST_F(WiringTest, LowerLayersReachTheRealObjects) {
  // Page sizes follow the application state's network.
  platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
  platform::Reachability::shared().startMonitoring();
  // Lets the loop deliver the network status before the page size is read; on WiFi that is 50
  // items.
  world().runUntilIdle();
  EXPECT_EQ(Util_n::getItemsPerFetchForList(), 50);
  // The palette's preference store is this World's Settings.
  Settings::singleton().setIsDarkMode(true);
  EXPECT_TRUE(styles_preferences::isDarkMode());
  // Records are read by the content model.
  EXPECT_EQ(content_port::mediaType(Value{{"type", "album"}, {"id", "1"}}), 11);
  // Events reach the analytics entry (the service forwarder finds it).
  EXPECT_NE(event_tracking::current(), nullptr);
}

TEST_F(WiringTest, PlaybacksCallerTuneQuestionsReachTheCallerTunes) {
  // Availability is the content model's rule, asked through the prompt port by the layers below.
  const Value withTune{{"id", "s1"}, {"type", "song"}, {"more_info", {{"vcode", "7301001"}}}};
  // Differs from the other record in having no vcode under more_info, which is what decides the
  // answer: "7301001" gives true, an empty object false.
  const Value without{{"id", "s2"}, {"type", "song"}, {"more_info", Value::object()}};
  EXPECT_TRUE(radio_ports::isVekTuneAvailable(withTune));
  EXPECT_FALSE(radio_ports::isVekTuneAvailable(without));
  // Without a screen to show it over, the prompt shows nothing and nothing fails.
  radio_ports::showVekTunesPrompt(withTune, nullptr);
}

TEST_F(WiringTest, TheDetailPagesAnswerThePageFactoryPorts) {
  const Value album = {{"id", "2260001"}, {"type", "album"}, {"title", "Harbour of Small Lights"}};
  // This port and EntityPagePort number their types differently: an album is 11 here and 6 in the
  // request below, and both lead to AlbumVC.
  auto fromLink = world().find<PageFactoryPort>()->makeMediaPage({11, album, false});
  ASSERT_NE(fromLink, nullptr);
  EXPECT_STREQ(fromLink->className(), "AlbumVC");
  EntityPageRequest request;
  request.type = 6;
  request.id = "2260002";
  auto fromLibrary = world().find<EntityPagePort>()->makeEntityPage(request);
  ASSERT_NE(fromLibrary, nullptr);
  EXPECT_STREQ(fromLibrary->className(), "AlbumVC");
  // Four type codes share one page class. The request object is reused, so the id set for the
  // album stays in place; only the type chooses the page here.
  for (const int type : {7, 9, 700, 701}) {
    request.type = type;
    auto list = world().find<EntityPagePort>()->makeEntityPage(request);
    ASSERT_NE(list, nullptr) << type;
    EXPECT_STREQ(list->className(), "PlaylistVC");
    EXPECT_TRUE(library_ports::isPlaylistPage(list));
  }
  const Value chart = {{"id", "5500001"}, {"type", "chart"}, {"title", "Weekly Top"}};
  auto chartFromLink = world().find<PageFactoryPort>()->makeMediaPage({21, chart, false});
  ASSERT_NE(chartFromLink, nullptr);
  EXPECT_STREQ(chartFromLink->className(), "PlaylistVC");
  // The counterpart to the loop above: an album page must not pass as a playlist page, or the
  // check would say yes to anything.
  EXPECT_FALSE(library_ports::isPlaylistPage(fromLibrary));
  auto artist = world().find<PageFactoryPort>()->makeArtistPage({"4510001", "Tavi Ormond", false});
  ASSERT_NE(artist, nullptr);
  EXPECT_STREQ(artist->className(), "ArtistVC");
  auto channelFromLink = world().find<PageFactoryPort>()->makeChannelPage({"5800001", "Rainy Evenings", Value::object(), ""});
  ASSERT_NE(channelFromLink, nullptr);
  EXPECT_STREQ(channelFromLink->className(), "ChannelVC");
  request.type = 12;
  auto channel = world().find<EntityPagePort>()->makeEntityPage(request);
  ASSERT_NE(channel, nullptr);
  EXPECT_STREQ(channel->className(), "ChannelVC");
  request.type = 3;  // no page of that type
  EXPECT_EQ(world().find<EntityPagePort>()->makeEntityPage(request), nullptr);
  // No detail page is in front.
  EXPECT_TRUE(world().find<DetailPagePort>()->currentMediaDetails().is_null());
}

TEST_F(WiringTest, AViewMoreTileOpensTheGeneralGrid) {
  const Value more = {{"title", "All New Releases"}, {"source", "grid.getNewReleases"}, {"view_more", true}};
  auto grid = DetailPageFactory::getViewType(MediaTypes::ViewMore, more, nullptr, nullptr, nullptr);
  ASSERT_NE(grid, nullptr);
  EXPECT_STREQ(grid->className(), "GeneralGridVC");
  // Input that is not a dictionary gives no page instead of an empty grid, so callers have to be
  // ready for null.
  EXPECT_EQ(world().find<GeneralGridPort>()->makeGeneralGrid(Value("not a dictionary")), nullptr);
}

TEST_F(WiringTest, TheSongShowAndEpisodePagesAreMadeForTheirTypes) {
  auto* pages = world().find<PageFactoryPort>();
  const Value song = {{"id", "Hb4Wn8Ry"}, {"type", "song"}, {"title", "Small Lights"}};
  const Value episode = {{"id", "Ep3cSy9X"}, {"type", "episode"}, {"title", "Terms, Conditions and Tea"}};
  const Value show = {{"id", "7710001"}, {"type", "show"}, {"title", "The Margin Notes"}};
  struct Case {
    int type;
    Value data;
    const char* page;
  };
  // The record's type text and the number agree in each case, as in song with 10, episode with 40
  // and show with 41.
  for (const auto& c : {Case{10, song, "SongVC2"}, Case{40, episode, "EpisodeVC"}, Case{41, show, "ShowVC"}}) {
    auto made = pages->makeMediaPage({c.type, c.data, false});
    ASSERT_NE(made, nullptr) << c.type;
    EXPECT_STREQ(made->className(), c.page);
  }
  DeepLinkShowPage link;
  link.showId = "7710001";
  link.seasonId = "2";
  auto fromLink = pages->makeShowPage(link);
  ASSERT_NE(fromLink, nullptr);
  EXPECT_STREQ(fromLink->className(), "ShowVC");
  EntityPageRequest request;
  // Here 10 means a show, while makeMediaPage above takes 10 for a song. A type code must
  // therefore not be handed from one port to the other unconverted.
  for (const auto& [type, page] : {std::pair{5, "SongVC2"}, std::pair{10, "ShowVC"}}) {
    request.type = type;
    request.id = "x";
    auto made = world().find<EntityPagePort>()->makeEntityPage(request);
    ASSERT_NE(made, nullptr) << type;
    EXPECT_STREQ(made->className(), page);
  }
  // The show page is the play parent whose show the engine reads; none is in front here.
  auto* parent = dynamic_cast<PlayParentScreen*>(fromLink.get());
  ASSERT_NE(parent, nullptr);
  // The page has only been made from the link's ids; its view was not loaded and no data fetched,
  // so it has no show to give yet.
  EXPECT_TRUE(parent->getShowData().is_null());
  EXPECT_TRUE(library_ports::currentShowPageData().is_null());
}

TEST_F(WiringTest, TheLyricsAnswerAnalyticsAndMakeThePlayersSheetAndStrip) {
  // has_lyrics is text, not a boolean. The second record holds "false", a non-empty string, so the
  // check has to read the value and not just whether the field is there.
  const Value withLyrics = {{"id", "Hb4Wn8Ry"}, {"type", "song"}, {"more_info", {{"has_lyrics", "true"}}}};
  const Value without = {{"id", "Qk7Lm2Zx"}, {"type", "song"}, {"more_info", {{"has_lyrics", "false"}}}};
  EXPECT_TRUE(analytics_ports::hasLyrics(&withLyrics));
  EXPECT_FALSE(analytics_ports::hasLyrics(&without));
  auto* views = world().find<LyricsViewsPort>();
  ASSERT_NE(views, nullptr);
  auto strip = views->makeLyricsPreview({0, 0, 375, 57});
  ASSERT_NE(strip, nullptr);
  EXPECT_STREQ(strip->className(), "LyricsPreview");
  // Making the strip must not count as opening the lyrics: the player's state still says they are
  // closed.
  EXPECT_FALSE(world().find<PlayerScreenStatePort>()->isLyricsViewOpen());
}

}  // namespace
}  // namespace melvo
