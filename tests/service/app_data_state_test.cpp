// The application state against the local service: start-up, the reachability reports and the
// launch fetch they start, the offline modes and the network facts. Neighbours above the service
// layer are recording fakes; the launch configuration and the data holder are the real ones, so
// their work shows in the requests the service records, in the saved copies and in their state.
#include "service/app_data_state.h"

#include <gtest/gtest.h>

#include "app_data_fakes.h"
#include "foundation/page_sizes.h"
#include "launch_test_support.h"
#include "platform/device/device_info.h"
#include "platform/net/reachability.h"
#include "platform/net/telephony.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/launch_config.h"
#include "service/search_socket.h"
#include "service/vek_user_manager.h"

namespace melvo {
namespace {

using localservice::ScriptedReply;
using platform::CarrierProvider;
using platform::RadioAccessTechnology;
using platform::Reachability;
using platform::ReachabilityStatus;
using platform::Telephony;

constexpr const char* kWentOfflineEntry = "event:iphone:went_offline:::;";

// The search screen is never on top: the socket only asks.
class CountingSearchScreen : public SearchScreenPort {
 public:
  bool isSearchScreenOnTop() override {
    ++asked;
    return false;
  }
  std::size_t asked = 0;
};

// Launch and home data saved by an earlier run. The home data has no global configuration of its
// own, so a parse of it keeps the one the launch data brought.
const Value& savedLaunchFixture() {
  static const Value v = {{"global_config", {{"saved_by", "earlier run"}}},
                          {"modules", {{"launch_module", {{"title", "From the launch data"}}}}}};
  return v;
}
const Value& savedHomeFixture() {
  static const Value v = {{"modules", {{"home_module", {{"title", "From the home data"}}}}}};
  return v;
}

class AppDataTest : public test::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    installFakes();
  }
  // Replies still in flight are taken in before the World goes.
  void TearDown() override { settle(); }

  void installFakes() {
    ports = test::RecordingPorts::install(world());
    searchScreen = std::make_shared<CountingSearchScreen>();
    world().setService<SearchScreenPort>(searchScreen);
    world().notifications().startRecording();
  }

  AppDataState& state() { return AppDataState::getSingleton(); }
  AppData& data() { return AppData::getSingleton(); }

  // The network as the monitor sees it, reported to the listener.
  void network(ReachabilityStatus status) {
    Reachability::shared().setStatus(status);
    world().runUntilIdle();
  }
  // Start-up as the application object runs it, up to the end of the launch fetch it starts.
  void start(ReachabilityStatus first) {
    Reachability::shared().setStatus(first);
    state().explicitInit();
    state().monitorReachability();
    world().runUntilIdle();
    ASSERT_TRUE(settle());
  }
  std::vector<platform::Notification> posted(const std::string& name) {
    std::vector<platform::Notification> out;
    for (auto& n : world().notifications().recorded()) {
      if (n.name == name) out.push_back(n);
    }
    return out;
  }
  // Saved copies written by the data holder's own save path.
  void withSavedLaunchData() {
    DataManager::savedCurrentLaunchData(savedLaunchFixture());
    DataManager::savedCurrentHomeData(savedHomeFixture());
  }

  // Launch data requests the service received: the launch fetch of a start (with "powerup")
  // and the refreshes (without).
  std::size_t launchFetches() { return launchRequests(true); }
  std::size_t refreshes() { return launchRequests(false); }
  std::size_t launchRequests(bool ofAStart) {
    std::size_t n = 0;
    for (const auto& r : service.requestsFor(MelvoDefaultConfig::kLaunchMethod)) {
      n += r.param(MelvoDefaultConfig::kPowerupParam).has_value() == ofAStart ? 1 : 0;
    }
    return n;
  }
  std::size_t browseFetches() { return service.requestsFor(DataManager::kBrowseMethod).size(); }

  // A new World (an app restart) with fresh fakes and an empty record, for one case of a table.
  std::shared_ptr<test::RecordingPorts> restart() {
    EXPECT_TRUE(settle());
    SessionTest::restart();
    installFakes();
    service.clearRequests();
    service.clearScripts();
    log->clear();
    return ports;
  }

  std::shared_ptr<test::RecordingPorts> ports;
  std::shared_ptr<CountingSearchScreen> searchScreen;
};

TEST_F(AppDataTest, ReachabilitySequencesPostTheNotification) {
  struct Step {
    int status;
    bool force;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> notifications;
    std::vector<std::string> streamer;
  };
  const std::string wifi = kNetworkReachabilityWiFi, wwan = kNetworkReachabilityWWAN;
  const std::vector<Case> cases = {
      {"2,2", {{2, false}, {2, false}}, {wifi}, {"resetSongAfterConnLost", "resetSongAfterConnLost"}},
      {"2,1", {{2, false}, {1, false}}, {wifi, wwan}, {"resetSongAfterConnLost", "resetSongAfterConnLost"}},
      {"2,2 forced", {{2, false}, {2, true}}, {wifi, wifi}, {"resetSongAfterConnLost", "resetSongAfterConnLost"}},
      {"0,2", {{0, false}, {2, false}}, {wifi},
       {"setConnLostTime", "restartSongAfterConnLost", "resetSongAfterConnLost"}},
      {"2,0,0,1", {{2, false}, {0, false}, {0, false}, {1, false}}, {wifi, wwan},
       {"resetSongAfterConnLost", "setConnLostTime", "setConnLostTime", "restartSongAfterConnLost",
        "resetSongAfterConnLost"}},
      {"-1,-1", {{-1, false}, {-1, true}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = restart();
    // A reachable first report starts the launch fetch; its replies do not matter here.
    service.script(MelvoDefaultConfig::kLaunchMethod, ScriptedReply::json(Value::object()));
    service.script(DataManager::kBrowseMethod, ScriptedReply::json(Value::object()));
    for (const auto& s : c.steps) AppDataState::getSingleton().processReachability(s.status, s.force);
    std::vector<std::string> values;
    for (auto& n : world().notifications().recorded()) {
      if (n.name != kNetworkReachabilityNotification) continue;
      EXPECT_EQ(n.object, &AppData::getSingleton());
      values.push_back(n.userInfo.value(kNetworkReachabilityKey, ""));
    }
    EXPECT_EQ(values, c.notifications);
    std::vector<std::string> streamer;
    for (const auto& call : p->calls) {
      if (call.find("Song") != std::string::npos || call == "setConnLostTime") streamer.push_back(call);
    }
    EXPECT_EQ(streamer, c.streamer);
    // The search socket hears every status (its first question is whether the search screen
    // is on top).
    EXPECT_EQ(searchScreen->asked, c.steps.size());
    EXPECT_EQ(AppDataState::getSingleton().lastReachabilityStatus(), c.steps.back().status);
  }
}

TEST_F(AppDataTest, FirstReportStartsTheLaunchFetchUnlessItReportsNoNetwork) {
  struct Case {
    ReachabilityStatus first;
    bool fetches;
  };
  int round = 0;
  for (const Case& c : {Case{ReachabilityStatus::WiFi, true}, Case{ReachabilityStatus::Cellular, true},
                        Case{ReachabilityStatus::NotDetermined, true}, Case{ReachabilityStatus::NotReachable, false}}) {
    SCOPED_TRACE(int(c.first));
    restart();
    // The launch reply waits, so the state while the fetch runs can be seen.
    const std::string held = "launch reply " + std::to_string(++round);
    service.script(MelvoDefaultConfig::kLaunchMethod, ScriptedReply{}.holdUntil(held));
    Reachability::shared().setStatus(c.first);
    AppDataState::getSingleton().explicitInit();
    AppData::getSingleton().setDataReady(true);
    AppDataState::getSingleton().monitorReachability();
    // Nothing is reported from inside monitorReachability.
    EXPECT_FALSE(AppDataState::getSingleton().launchStarted());
    world().runUntilIdle();
    EXPECT_TRUE(AppData::getSingleton().reachabilityReady());
    EXPECT_TRUE(AppDataState::getSingleton().launchStarted());
    EXPECT_EQ(AppData::getSingleton().dataReady(), !c.fetches);

    service.release(held);
    ASSERT_TRUE(settle());
    const std::size_t fetches = c.fetches ? 1 : 0;
    EXPECT_EQ(launchFetches(), fetches);
    EXPECT_EQ(browseFetches(), fetches);
    EXPECT_EQ(refreshes(), 0u);
    // The reply was parsed: the data is ready again.
    EXPECT_EQ(log->count(kHomeSuccessFresh), static_cast<int>(fetches));
    EXPECT_TRUE(AppData::getSingleton().dataReady());

    // Later reports never start it (again).
    Reachability::shared().setStatus(ReachabilityStatus::Cellular);
    world().runUntilIdle();
    Reachability::shared().setStatus(ReachabilityStatus::WiFi);
    world().runUntilIdle();
    ASSERT_TRUE(settle());
    EXPECT_EQ(launchFetches(), fetches);
    EXPECT_EQ(browseFetches(), fetches);
  }
}

TEST_F(AppDataTest, HardOfflineAtStartStopsTheLaunchFetch) {
  withSavedLaunchData();
  state().explicitInit();
  state().setHardOffline();
  state().monitorReachability();
  world().runUntilIdle();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(state().launchStarted());
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(AppDataTest, ExplicitInitPreparesTheNeighboursAndFollowsTheCarrierUser) {
  Telephony::shared().setProvider("s1", CarrierProvider{"Examplecell", "in", "404", "10"});
  data().setExplicitOfflineMode(true);
  ASSERT_FALSE(world().hasService<MelvoDefaultConfig>());
  ASSERT_FALSE(world().hasService<DataManager>());
  state().explicitInit();
  EXPECT_FALSE(data().explicitOfflineMode());
  // The launch configuration and the data holder exist from here on, before any report.
  EXPECT_TRUE(world().hasService<MelvoDefaultConfig>());
  EXPECT_TRUE(world().hasService<DataManager>());
  EXPECT_EQ(ports->calls,
            (std::vector<std::string>{"createVekTuneManager", "createUserPlaylistManager", "setCarrier:Examplecell"}));
  VekUserManager::sharedManager().setCurrentDAZUserData(Value{{"uid", "u1"}});
  world().notifications().post(kVekUserChangedNotification);
  EXPECT_TRUE(data().vekUserAvailable());
  EXPECT_TRUE(data().isVekTuneEnabled());
  VekUserManager::sharedManager().setCurrentDAZUserData(Value::object());
  world().notifications().post(kVekUserChangedNotification);
  EXPECT_FALSE(data().vekUserAvailable());
}

TEST_F(AppDataTest, HardOfflineRunsTheTransitionOnceUntilGoingOnline) {
  start(ReachabilityStatus::WiFi);
  ASSERT_EQ(launchFetches(), 1u);
  // What an earlier run saved replaces what the launch fetch just saved.
  withSavedLaunchData();
  ports->calls.clear();
  log->clear();
  const std::size_t requestsBefore = service.requestCount();

  state().setHardOffline();
  EXPECT_TRUE(state().isInOfflineMode());
  EXPECT_TRUE(state().isHardOfflineMode());
  EXPECT_FALSE(state().isSoftOfflineMode());
  EXPECT_EQ(platform::UserDefaults::standard().string(AppDataState::kIsInOfflineModeKey), "yes");
  EXPECT_EQ(ports->calls, std::vector<std::string>{"cancelSyncMyLibrary"});
  // The saved launch data is applied as local data, then the saved home data is parsed over it
  // (the home data's modules, the launch data's global configuration kept); both parses are
  // announced as cached.
  EXPECT_EQ(MelvoDefaultConfig::sharedDefaultConfig().defaultConfig(), savedLaunchFixture());
  EXPECT_EQ(DataManager::sharedManager().homepageData().value("modules", Value()), savedHomeFixture()["modules"]);
  EXPECT_EQ(DataManager::sharedManager().globalConfig(), savedLaunchFixture()["global_config"]);
  EXPECT_EQ(log->count(kHomeSuccessCached), 2) << log->dump();
  EXPECT_EQ(log->count(kHomeSuccessFresh), 0);
  EXPECT_EQ(posted(kAppDataOfflineNotification).size(), 1u);
  EXPECT_EQ(log->count(kWentOfflineEntry), 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestCount(), requestsBefore);

  state().setHardOffline();
  EXPECT_EQ(posted(kAppDataOfflineNotification).size(), 1u);
  EXPECT_EQ(log->count(kHomeSuccessCached), 2);

  ports->calls.clear();
  state().goOnline();
  EXPECT_FALSE(state().isInOfflineMode());
  EXPECT_FALSE(state().offlineViewsSet());
  EXPECT_TRUE(ports->calls.empty());
  EXPECT_EQ(posted(kAppDataOnlineNotification).size(), 1u);
  EXPECT_EQ(platform::UserDefaults::standard().string(AppDataState::kIsInOfflineModeKey), "no");
  // One refresh, although a copy for Wi-Fi is in memory: it is forced.
  ASSERT_TRUE(settle());
  EXPECT_EQ(refreshes(), 1u);
  EXPECT_EQ(launchFetches(), 1u);
  EXPECT_EQ(log->count(kHomeSuccessFresh), 1) << log->dump();

  state().setHardOffline();
  EXPECT_EQ(posted(kAppDataOfflineNotification).size(), 2u);
}

TEST_F(AppDataTest, GoingOfflineWithoutSavedDataGoesOnlineInstead) {
  // The launch fetch fails, so nothing is saved.
  service.script(MelvoDefaultConfig::kLaunchMethod, ScriptedReply::htmlErrorPage(503));
  start(ReachabilityStatus::WiFi);
  ASSERT_FALSE(DataManager::getSavedLaunchData().has_value());
  ports->calls.clear();
  log->clear();
  state().setHardOffline();
  ASSERT_FALSE(ports->calls.empty());
  EXPECT_EQ(ports->calls.front(), "actionAlert:We Need To Go Online:2");
  EXPECT_EQ(ports->lastAlertSubtitle, AppDataState::kGoOnlineSubtitle);
  EXPECT_EQ(ports->lastAlertButtons, Value::array());
  EXPECT_FALSE(state().isInOfflineMode());
  EXPECT_EQ(posted(kAppDataOfflineNotification).size(), 0u);
  EXPECT_EQ(posted(kAppDataOnlineNotification).size(), 1u);
  EXPECT_EQ(log->count(kWentOfflineEntry), 0);
  EXPECT_EQ(log->count(kHomeSuccessCached), 0);
  // Going online refreshes the launch data.
  ASSERT_TRUE(settle());
  EXPECT_EQ(refreshes(), 1u);
}

TEST_F(AppDataTest, GoingOnlineNeedsANetwork) {
  withSavedLaunchData();
  start(ReachabilityStatus::WiFi);
  state().setHardOffline();
  network(ReachabilityStatus::NotReachable);
  ports->calls.clear();

  state().goOnline();
  EXPECT_EQ(ports->calls, std::vector<std::string>{"simpleAlert:Connection not available.:1"});
  EXPECT_TRUE(state().isHardOfflineMode());
  // Monitoring restarted: the current state is reported again.
  world().runUntilIdle();
  EXPECT_EQ(ports->count("setConnLostTime"), 1u);
  EXPECT_EQ(posted(kAppDataOnlineNotification).size(), 0u);
  ASSERT_TRUE(settle());
  EXPECT_EQ(refreshes(), 0u);

  // An undetermined status does not block it.
  Reachability::shared().setStatus(ReachabilityStatus::NotDetermined);
  world().runUntilIdle();
  state().goOnline();
  EXPECT_FALSE(state().isInOfflineMode());
  EXPECT_EQ(posted(kAppDataOnlineNotification).size(), 1u);
}

TEST_F(AppDataTest, OfflineTimerEntersSoftOfflineAfterFiveSeconds) {
  withSavedLaunchData();
  start(ReachabilityStatus::WiFi);

  state().setImplicitOffline();
  EXPECT_TRUE(state().isOfflineTimerRunning());
  state().setImplicitOffline();  // no second timer
  world().advance(4.9);
  EXPECT_FALSE(state().isInOfflineMode());
  world().advance(0.2);
  EXPECT_FALSE(state().isOfflineTimerRunning());
  EXPECT_TRUE(state().isSoftOfflineMode());
  EXPECT_FALSE(state().isHardOfflineMode());
  EXPECT_EQ(posted(kAppDataOfflineNotification).size(), 1u);
  world().advance(10);
  EXPECT_EQ(posted(kAppDataOfflineNotification).size(), 1u);

  // Losing and regaining the network leaves soft offline.
  network(ReachabilityStatus::NotReachable);
  network(ReachabilityStatus::Cellular);
  EXPECT_FALSE(state().isInOfflineMode());
  EXPECT_EQ(posted(kAppDataOnlineNotification).size(), 1u);
}

TEST_F(AppDataTest, AReachableReportStopsTheOfflineTimer) {
  withSavedLaunchData();
  start(ReachabilityStatus::WiFi);
  state().setImplicitOffline();
  world().advance(2);
  state().processReachability(2, false);
  EXPECT_FALSE(state().isOfflineTimerRunning());
  world().advance(10);
  EXPECT_FALSE(state().isInOfflineMode());

  // The immediate variant needs no timer; hard offline keeps the transition from running twice.
  state().setImplicitOfflineImmediate();
  EXPECT_TRUE(state().isSoftOfflineMode());
  EXPECT_EQ(posted(kAppDataOfflineNotification).size(), 1u);
}

TEST_F(AppDataTest, NetworkFactsFollowTheDataService) {
  network(ReachabilityStatus::Cellular);
  Reachability::shared().startMonitoring();
  world().runUntilIdle();
  auto& tel = Telephony::shared();
  tel.setRadioAccessTechnology("s1", RadioAccessTechnology::Edge);
  tel.setRadioAccessTechnology("s2", RadioAccessTechnology::LTE);
  tel.setProvider("s1", CarrierProvider{"", "in", "404", "10"});
  tel.setProvider("s2", CarrierProvider{"Othercell", "np", "429", "01"});

  // No data service named: the first technology, the first provider with a name.
  EXPECT_EQ(AppDataState::getCurrentNetworkType(), "2G");
  EXPECT_EQ(AppDataState::getCarrierNameForNetwork(), "Othercell");
  EXPECT_EQ(AppDataState::getCountryCode(), "np");
  EXPECT_EQ(AppDataState::getCountryName(), "Nepal");

  // From system 13 on, the data service decides.
  tel.setDataServiceIdentifier("s2");
  EXPECT_EQ(AppDataState::getCurrentNetworkType(), "LTE");
  EXPECT_EQ(AppDataState::getCurrentNetworkString(), "LTE");
  tel.setDataServiceIdentifier("s1");
  EXPECT_EQ(AppDataState::getCurrentNetworkType(), "2G");
  EXPECT_EQ(AppDataState::getCarrierNameForNetwork(), "");
  EXPECT_EQ(AppDataState::getCountryCode(), "in");
  tel.setDataServiceIdentifier("s9");
  EXPECT_EQ(AppDataState::getCurrentNetworkType(), "");
  EXPECT_EQ(AppDataState::getCountryName(), std::nullopt);
  // On system 12 the identifier is not consulted.
  world().service<platform::DeviceInfo>().setSystemVersion("12.4");
  EXPECT_EQ(AppDataState::getCurrentNetworkType(), "2G");
  EXPECT_EQ(AppDataState::getCarrierNameForNetwork(), "Othercell");

  network(ReachabilityStatus::WiFi);
  EXPECT_EQ(AppDataState::getCurrentNetworkType(), "");
  EXPECT_EQ(AppDataState::getCurrentNetworkString(), "WIFI");
  EXPECT_TRUE(AppDataState::isConnected());
  network(ReachabilityStatus::NotReachable);
  EXPECT_EQ(AppDataState::getCurrentNetworkString(), "");
  EXPECT_FALSE(AppDataState::isConnected());
}

TEST_F(AppDataTest, RadioGenerations) {
  using R = RadioAccessTechnology;
  const std::vector<std::pair<R, std::string>> table = {
      {R::GPRS, "2G"},         {R::Edge, "2G"},         {R::WCDMA, "3G"},        {R::HSDPA, "3G"},
      {R::HSUPA, "3G"},        {R::eHRPD, "3G"},        {R::CDMA1x, "CDMA"},     {R::CDMAEVDORev0, "CDMA"},
      {R::CDMAEVDORevA, "CDMA"}, {R::CDMAEVDORevB, "CDMA"}, {R::LTE, "LTE"},     {R::NRNSA, ""},
      {R::NR, ""},             {R::Other, ""}};
  for (const auto& [tech, gen] : table) EXPECT_EQ(AppDataState::generationFor(tech), gen);
}

TEST_F(AppDataTest, RestrictedCellularDataShowsTheDialogOnTheMainLoop) {
  state().monitorCanUseCellularData();
  world().runUntilIdle();
  EXPECT_EQ(ports->count("showRestrictedDatatModal"), 0u);
  Telephony::shared().setRestrictedState(platform::CellularDataRestriction::Restricted);
  state().monitorCanUseCellularData();
  EXPECT_EQ(ports->count("showRestrictedDatatModal"), 0u);
  world().runUntilIdle();
  EXPECT_EQ(ports->count("showRestrictedDatatModal"), 1u);
}

TEST_F(AppDataTest, PageSizesFollowTheNetwork) {
  struct Case {
    ReachabilityStatus status;
    std::optional<RadioAccessTechnology> technology;
    PageSizes sizes;
  };
  for (const Case& c : {Case{ReachabilityStatus::WiFi, std::nullopt, {10, 50, 36}},
                        Case{ReachabilityStatus::Cellular, RadioAccessTechnology::LTE, {10, 30, 24}},
                        Case{ReachabilityStatus::Cellular, RadioAccessTechnology::WCDMA, {8, 30, 24}},
                        Case{ReachabilityStatus::Cellular, RadioAccessTechnology::CDMAEVDORevA, {6, 20, 12}},
                        Case{ReachabilityStatus::Cellular, std::nullopt, {6, 20, 12}},
                        Case{ReachabilityStatus::NotReachable, std::nullopt, {10, 20, 12}}}) {
    Telephony::shared().setRadioAccessTechnology("s1", c.technology);
    Reachability::shared().setStatus(c.status);
    Reachability::shared().startMonitoring();
    world().runUntilIdle();
    EXPECT_EQ(Util_n::getItemsPerFetchForHomeList(), c.sizes.homeList);
    EXPECT_EQ(Util_n::getItemsPerFetchForList(), c.sizes.list);
    EXPECT_EQ(Util_n::getItemsPerFetchForGrid(), c.sizes.grid);
  }
}

}  // namespace
}  // namespace melvo
