// The launch configuration against the local service: the start-up fetch and the order of its
// apply step, saved copies after a restart, the per-network refresh, the upgrade rule and every
// failure path.
#include "service/launch_config.h"

#include <gtest/gtest.h>

#include "foundation/disk_cache.h"
#include "launch_test_support.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/log.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/user_data.h"
#include "support/renames_into.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

using localservice::DropMode;
using localservice::ScriptedReply;
using platform::ReachabilityStatus;
using platform::UserDefaults;

// Used both to script replies and to count requests, so the two refer to the same service method.
constexpr const char* kLaunch = "app.getLaunchData";

// The launch's log lines, for a failure's message.
std::string launchLogLines(const platform::LogCapture& capture) {
  std::string lines;
  for (const auto& entry : capture.entries()) {
    if (entry.domain == "service.launch") lines += entry.message + "\n";
  }
  return lines;
}

// Fixture for tests that share one ordered log and one service, both of which outlive restart().
// Entries and request counts therefore add up until a test clears them, and a wait on the log is
// met at once by an entry left from an earlier step.
class LaunchConfigTest : public test::SessionTest {
 protected:
  // Looked up on each call, so no test keeps a reference to the configuration across restart().
  MelvoDefaultConfig& config() { return MelvoDefaultConfig::sharedDefaultConfig(); }

  // The scripted start-up: application state, reachability, first report -> launch fetch.
  void startUp() {
    // Calls no method of the configuration itself: the launch fetch has to follow from the state
    // set up here and the first reachability report.
    AppDataState::getSingleton().explicitInit();
    AppDataState::getSingleton().monitorReachability();
    world().runUntilIdle();
  }
  // Ends on a fresh success or a failure; a success from cached data does not count. Clear the log
  // before a second launch, or the earlier outcome ends the wait before the new reply is in. Gives
  // false when neither arrives within the ten seconds of waitFor.
  bool launchAndWait() {
    config().refreshAsyncDefaultConfigAtAppLaunch();
    return waitFor([&] { return log->has(kHomeSuccessFresh) || log->has(kHomeFailure); });
  }
  // Counts since the service started or since the last clearRequests(), requests from before a
  // restart included.
  std::size_t launchRequests() { return service.requestsFor(kLaunch).size(); }
  // With nothing saved this is a null value, so tests can compare copies without unwrapping an
  // optional.
  Value savedLaunch() { return DataManager::getSavedLaunchData().value_or(Value()); }
  // A small reply with all four sections, for a logged-out user. Tests vary the global
  // configuration alone, so a different outcome comes from that part.
  static Value launchReply(Value global) {
    return {{"global_config", std::move(global)},
            {"user_state", {{"user_logged_in", 0}}},
            {"modules", {{"m1", {{"source", "s1"}, {"title", "Scripted"}}}}},
            {"top_searches", Value::array()}};
  }
};

TEST_F(LaunchConfigTest, StartUpSendsFirstLaunchParametersAndAppliesInOrder) {
  // The moment the home data is announced, the saved copy, the events server and the flags
  // must already be in place.
  bool savedBefore = false, serverBefore = false, flagsBefore = false;
  // Runs inside the processPendingCallbacks step, which the order below places before the home
  // success notification. The three flags keep what was true at that moment; reading the state
  // after the launch could not show that it was set in time.
  neighbours->onPendingCallbacks = [&] {
    savedBefore = Util::isNonEmptyDictionary(savedLaunch());
    serverBefore = AppData::getSingleton().getTrackingServer().rfind(service.baseUrl(), 0) == 0;
    flagsBefore = !AppData::getSingleton().isCleverTapEnabled();  // launch.json: clevertap "false"
  };
  // Stored in the app's own cookie storage before the launch, so finding it in the app group's
  // storage at the end shows that the launch copied it.
  platform::CookieStorage::shared().setFromResponse({"host_cookie=1; Path=/"}, service.baseUrl() + "/");
  service.setState("user_state", {{"user_logged_in", 1}, {"username", "ada"}, {"firstname", "Ada"}});

  startUp();
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
  // The last step of the expected order comes after the home announcement, so waiting for the
  // announcement alone could start the order check too early.
  ASSERT_TRUE(waitForLog("checkToRemoveDBOnDataOverflow")) << log->dump();

  auto requests = service.requestsFor(kLaunch);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].param("fetch_fresh"), "1");
  EXPECT_EQ(requests[0].param("powerup"), "true");
  EXPECT_EQ(requests[0].param("p"), "1");
  EXPECT_EQ(requests[0].param("n"), "10");
  EXPECT_TRUE(UserDefaults::standard().boolean(MelvoDefaultConfig::kFirstTimeLaunchKey));

  // Other entries may stand between these steps; what counts is that the first position of each is
  // greater than that of the step before.
  const std::vector<std::string> order = {kHomeFetching,
                                          "event:iphone:get_launch_data:requested;",
                                          "event:iphone:get_launch_data:received;",
                                          "processPendingCallbacks",
                                          "prepareForWatchApp",
                                          kHomeSuccessFresh,
                                          "syncMyLibrary",
                                          "event:iphone:my_music:init_sync::; type:start",
                                          "checkIfShortieUpdated:1733011200",
                                          "checkIfVideoMappingUpdated:1733011200",
                                          "checkToRemoveDBOnDataOverflow"};
  // indexOf gives -1 for a step that is not in the log, so starting at -1 makes even an absent
  // first step fail. An absent step also sets this back to -1, so the steps after it are still
  // judged among themselves.
  int previous = -1;
  for (const auto& step : order) {
    const int at = log->indexOf(step);
    EXPECT_GT(at, previous) << step << "\n" << log->dump();
    previous = at;
  }
  // No carrier user: the caller-tune refresher is not started.
  EXPECT_FALSE(log->has("checkIfVekTuneChanged*"));
  EXPECT_TRUE(savedBefore);
  EXPECT_TRUE(serverBefore);
  EXPECT_TRUE(flagsBefore);
  EXPECT_TRUE(AppData::getSingleton().appLaunched());
  EXPECT_EQ(UserData::singleton().song_version(), "4");
  EXPECT_TRUE(UserData::singleton().loggedIn());
  bool copied = false;
  for (const auto& c : platform::CookieStorage::appGroup().all()) copied = copied || c.name == "host_cookie";
  EXPECT_TRUE(copied);
  // startWorld() puts the World on WiFi, so the fetched data fills the WiFi copy and leaves the
  // cellular one empty.
  EXPECT_EQ(config().defaultConfigWIFI(), config().defaultConfig());
  EXPECT_FALSE(config().defaultConfigWWAN().has_value());
}

TEST_F(LaunchConfigTest, LaterLaunchesDoNotAskForFreshDataEvenAfterAFailedFirstOne) {
  // The connection breaks in the middle of the body, so the first launch fails after its request
  // has already reached the service.
  service.script(kLaunch, ScriptedReply::dropConnection(localservice::DropMode::kMidBody));
  ASSERT_TRUE(launchAndWait());
  EXPECT_TRUE(log->has("event:iphone:get_launch_data:failed;"));
  EXPECT_TRUE(log->has(kHomeFailure));
  restart();
  log->clear();
  ASSERT_TRUE(launchAndWait());
  auto requests = service.requestsFor(kLaunch);
  // The service keeps its record across the restart, so index 0 is the failed first launch and
  // index 1 the later one. The failed launch still used up the one request for fresh data.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].param("fetch_fresh"), "1");
  EXPECT_FALSE(requests[1].param("fetch_fresh").has_value());
}

TEST_F(LaunchConfigTest, SavedBitrateIsSentOnceAndZeroIsDropped) {
  struct Case {
    double saved;
    std::optional<std::string> sent;
  };
  // A positive rate is sent with six decimals, so 512.3 becomes "512.300000". For 0 and -1 the
  // parameter is left out altogether, which param() reports as an empty optional.
  for (const Case& c : {Case{512.3, "512.300000"}, Case{0, std::nullopt}, Case{-1, std::nullopt}}) {
    service.clearRequests();
    UserDefaults::standard().set(MelvoDefaultConfig::kMeasuredBitrateKey, c.saved);
    log->clear();
    ASSERT_TRUE(launchAndWait());
    auto requests = service.requestsFor(kLaunch);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("meas_bitrate"), c.sent) << c.saved;
    // The key is removed in all three cases, also when its value was not sent, so a later launch
    // cannot pick up an old measurement.
    EXPECT_FALSE(UserDefaults::standard().exists(MelvoDefaultConfig::kMeasuredBitrateKey));
  }
}

TEST_F(LaunchConfigTest, SavedCopiesRenderAfterARestartWithoutNetwork) {
  ASSERT_TRUE(launchAndWait());
  restart();
  // Has to come after restart(), because startWorld() sets WiFi again.
  network(ReachabilityStatus::NotReachable);
  log->clear();
  service.clearRequests();

  AppDataState::getSingleton().explicitInit();
  AppDataState::getSingleton().monitorReachability();
  world().runUntilIdle();
  // The home screen renders the previous run's data at once.
  DataManager& data = DataManager::sharedManager();
  EXPECT_TRUE(Util::isNonEmptyDictionary(Util::get(data.getHomeData(), "modules")));
  const auto saved = DataManager::getSavedLaunchData();
  ASSERT_TRUE(saved.has_value());
  // The second argument marks the data as local: the home notification then says cached "YES", and
  // the steps checked below as absent are not started.
  config().successAsyncDefaultConfigAtAppLaunch(*saved, true);
  world().runUntilIdle();
  EXPECT_TRUE(log->has(kHomeSuccessCached)) << log->dump();
  EXPECT_EQ(data.getSupportedLanguages().size(), 4u);
  // The languages and modules above must therefore come from the saved copies.
  EXPECT_EQ(service.requestCount(), 0u);
  // Local data starts nothing of a fresh launch.
  EXPECT_FALSE(AppData::getSingleton().appLaunched());
  EXPECT_FALSE(log->has("checkIfShortieUpdated*"));
  EXPECT_FALSE(log->has("syncMyLibrary"));
  EXPECT_EQ(UserData::singleton().song_version(), "4");

  // The offline start applies the same copy through the short step.
  log->clear();
  config().loadOfflineConfig();
  world().runUntilIdle();
  EXPECT_TRUE(log->has(kHomeSuccessCached));
  EXPECT_EQ(service.requestCount(), 0u);
}

// The copies of a start wait a few seconds to be written together, but a first start writes its
// launch data (with the home data) at once: a first start ended sooner still leaves the next
// offline start its home. A start that had a copy waits as before.
TEST_F(LaunchConfigTest, AFirstStartWritesItsLaunchDataAtOnce) {
  // The name under which the cache file appears in its folder, needed to count the renames onto
  // it.
  const std::string file = "Melvo." + std::string(Util::kDefaultConfigFile);
  // What the file holds as the clock stands: the cache's queue has done what it was given.
  const auto onDisk = [&]() -> Value {
    // An empty job run synchronously on the queue returns after the writes queued before it.
    // Without it the file could be read, or the renames counted, while a write is still pending.
    Util::backgroundQueue().sync([] {});
    const auto bytes = platform::storage::readFile(Util::pathForDataFile(Util::kDefaultConfigFile));
    // No file reads as a null value, so the checks on the content fail with a message instead of
    // decoding nothing.
    if (!bytes) return Value();
    return disk_cache_file::decode(*bytes, platform::Configuration::current().string(platform::settings::diskCacheKey)).dict;
  };
  {
    // Watching starts before the launch so that its write is counted. The inner block ends this
    // watcher before the restart, and the second half counts from zero with its own.
    test::RenamesInto documents(Util::pathForDataFile(Util::kDefaultConfigFile).parent_path());
    ASSERT_TRUE(documents.watching());
    ASSERT_TRUE(launchAndWait());
    const Value written = onDisk();
    EXPECT_TRUE(Util::isNonEmptyDictionary(Util::get(written, std::string(Util::kCurrentDefaultConfigKey))));
    EXPECT_TRUE(Util::isNonEmptyDictionary(Util::get(written, std::string(Util::kHomeKey))));
    // One rename with both keys in the file: launch data and home data went out in the same write.
    EXPECT_EQ(documents.onto(file), 1);
  }
  restart();
  log->clear();
  test::RenamesInto documents(Util::pathForDataFile(Util::kDefaultConfigFile).parent_path());
  ASSERT_TRUE(launchAndWait());
  // Called for its wait on the queue; the content is not used. It makes the zero below mean that
  // no write was queued, not that one is still running.
  onDisk();
  EXPECT_EQ(documents.onto(file), 0);
  // Moves the World's clock past the gathering time, so the delayed write falls due; the next two
  // calls let it run and finish.
  world().advance(DiskCache::kGatherSeconds);
  world().runUntilIdle();
  onDisk();
  EXPECT_EQ(documents.onto(file), 1);
}

TEST_F(LaunchConfigTest, RefreshKeepsOneCopyPerNetworkType) {
  ASSERT_TRUE(launchAndWait());
  ASSERT_TRUE(config().defaultConfigWIFI().has_value());

  network(ReachabilityStatus::Cellular);
  log->clear();
  int calls = 0;
  bool succeeded = false;
  // False means without force. A request is still made, because the cellular copy is empty after
  // the switch from WiFi.
  config().refreshAsyncDefaultConfig(false, [&](bool ok, const Value*) {
    ++calls;
    succeeded = ok;
  });
  // Nothing held for cellular yet: it becomes the copy in force before the request runs.
  EXPECT_FALSE(config().defaultConfig().has_value());
  ASSERT_TRUE(waitFor([&] { return calls > 0; }));
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(config().defaultConfigWWAN().has_value());
  EXPECT_TRUE(config().defaultConfigWIFI().has_value());
  EXPECT_TRUE(waitFor([&] { return service.requestsFor("content.getBrowseModules").size() == 1; }));
  // The latest request is the refresh. It carries neither of the two parameters that the launch
  // fetch sends.
  auto refresh = service.requestsFor(kLaunch).back();
  EXPECT_FALSE(refresh.param("fetch_fresh").has_value());
  EXPECT_FALSE(refresh.param("powerup").has_value());

  // A copy for this network without force: no request, the handler stays silent, the screen
  // is not left waiting.
  const auto before = launchRequests();
  // Reset so that the count shows whether the second handler is called; the first one counted in
  // the same variable.
  calls = 0;
  log->clear();
  config().refreshAsyncDefaultConfig(false, [&](bool, const Value*) { ++calls; });
  world().runUntilIdle();
  EXPECT_EQ(launchRequests(), before);
  EXPECT_EQ(calls, 0);
  // The failure notification ends the fetching state here although no request failed. If it were
  // not posted, its index would be -1 and the check would not hold.
  EXPECT_LT(log->indexOf(kHomeFetching), log->indexOf(kHomeFailure));

  // No network: (NO, nil) at once.
  network(ReachabilityStatus::NotReachable);
  log->clear();
  // Empty until the handler runs, so the check below tells "called with false" apart from "not
  // called".
  std::optional<bool> outcome;
  config().refreshAsyncDefaultConfig(true, [&](bool ok, const Value* reply) {
    outcome = ok;
    EXPECT_EQ(reply, nullptr);
  });
  world().runUntilIdle();
  EXPECT_EQ(outcome, false);
  EXPECT_EQ(launchRequests(), before);
  EXPECT_LT(log->indexOf(kHomeFetching), log->indexOf(kHomeFailure));
}

TEST_F(LaunchConfigTest, UpgradeRule) {
  ASSERT_TRUE(launchAndWait());
  struct Case {
    Value version;
    bool withUpdateConfig;
    bool applied;
  };
  // The running build is 120. A newer "app_version" without "update_config" is refused, as text or
  // as a number: 121 > 120. An equal or lower one is applied, as is 121 when "update_config" comes
  // with it.
  const Case cases[] = {{"121", false, false}, {121, false, false}, {"120", false, true},
                        {119.5, false, true},  {"121", true, true}};
  for (const auto& c : cases) {
    Value global = {{"app_version", c.version}, {"supported_languages", {"tamil"}}};
    if (c.withUpdateConfig) global["update_config"] = {{"url", "https://example.invalid/update"}, {"frequency", 7}};
    service.script(kLaunch, ScriptedReply::json(launchReply(global)));
    // Taken anew for each case, since an applied reply replaces the saved copy.
    const Value good = savedLaunch();
    log->clear();
    ASSERT_TRUE(launchAndWait());
    // Both outcomes are checked, so a refused reply has to be reported to the home screen as a
    // failure and may not pass in silence.
    EXPECT_EQ(log->has(kHomeSuccessFresh), c.applied) << c.version.dump();
    EXPECT_EQ(log->has(kHomeFailure), !c.applied) << c.version.dump();
    if (!c.applied) {
      // Not applied, and the previous run's copies stay usable.
      EXPECT_EQ(savedLaunch(), good);
      EXPECT_TRUE(DataManager::getSavedHomeData().has_value());
    }
  }
}

TEST_F(LaunchConfigTest, EveryFailurePathTellsTheHomeScreenAndKeepsTheSavedData) {
  // One good launch first, so that each failure below has saved data it could damage.
  ASSERT_TRUE(launchAndWait());
  const Value good = savedLaunch();
  const Value goodHome = DataManager::getSavedHomeData().value_or(Value());
  ScriptedReply errorEnvelope = ScriptedReply::json({{"status", "failure"}, {"error", {{"msg", "down"}}}});
  // The two bodies are read here for their length, because the expected log text names the number
  // of bytes received.
  const std::string html = ScriptedReply::htmlErrorPage().body.value_or("");
  const std::string truncated = ScriptedReply::malformedJson().body.value_or("");
  // What the log says came back, after "failed: ".
  struct Case {
    const char* name;
    ScriptedReply reply;
    // The text may go on after this. The dropped connection ends at "then " because the wording of
    // the transport error is left open.
    std::string said;
  };
  const Case cases[] = {
      {"dropped", ScriptedReply::dropConnection(localservice::DropMode::kMidBody), "HTTP 200, then "},
      {"html", ScriptedReply::htmlErrorPage(),
       "HTTP 503, " + std::to_string(html.size()) + " bytes of text/html that do not read as JSON (not JSON)"},
      {"array", ScriptedReply::json(Value::array({1, 2})), "HTTP 200: the reply is not a launch object"},
      {"empty object", ScriptedReply::json(Value::object()), "HTTP 200: the reply is not a launch object"},
      {"error envelope", errorEnvelope, "HTTP 200: the service answered with an error"},
      {"truncated", ScriptedReply::malformedJson(),
       "HTTP 200, " + std::to_string(truncated.size()) + " bytes of application/json that do not read as JSON (not JSON)"},
      {"http 500", ScriptedReply::json({{"status", "failure"}}, 500), "HTTP 500"},
      {"empty body", ScriptedReply::emptyBody(502), "HTTP 502 with an empty body"},
  };
  for (const auto& [name, reply, said] : cases) {
    service.script(kLaunch, reply);
    log->clear();
    // A new capture for each case, so a message logged for an earlier reply cannot satisfy the
    // check.
    platform::LogCapture capture;
    ASSERT_TRUE(launchAndWait()) << name;
    // The log says which request failed, where it went and what came back.
    EXPECT_TRUE(capture.contains("service.launch", "app.getLaunchData to " + service.baseUrl() + " failed: " + said))
        << name << "\n" << launchLogLines(capture);
    EXPECT_LT(log->indexOf(kHomeFetching), log->indexOf(kHomeFailure)) << name << "\n" << log->dump();
    EXPECT_FALSE(log->has(kHomeSuccessFresh)) << name;
    EXPECT_EQ(savedLaunch(), good) << name;
    EXPECT_EQ(DataManager::getSavedHomeData().value_or(Value()), goodHome) << name;
  }
  // The refresh's failure paths as well.
  for (const auto& [name, reply, said] : cases) {
    service.script(kLaunch, reply);
    log->clear();
    std::optional<bool> outcome;
    platform::LogCapture capture;
    // Forced, because a WiFi copy is already held: without force no request would be made, the
    // handler would stay silent and the wait below would run out.
    config().refreshAsyncDefaultConfig(true, [&](bool ok, const Value*) { outcome = ok; });
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); })) << name;
    EXPECT_FALSE(*outcome) << name;
    EXPECT_TRUE(capture.contains("service.launch", "app.getLaunchData to " + service.baseUrl() + " failed: " + said))
        << name << "\n" << launchLogLines(capture);
    EXPECT_TRUE(log->has(kHomeFailure)) << name;
    EXPECT_EQ(savedLaunch(), good) << name;
  }
}

TEST_F(LaunchConfigTest, ALaunchToNoServiceSaysSo) {
  // Replaces the address that startWorld() set, for this World alone. The expected message stops
  // at "failed", since the rest depends on the connection error.
  ApiHosts::setApiServerHostName("http://127.0.0.1:9");  // nothing listens there
  platform::LogCapture capture;
  ASSERT_TRUE(launchAndWait());
  EXPECT_TRUE(log->has(kHomeFailure));
  EXPECT_TRUE(capture.contains("service.launch", "app.getLaunchData to http://127.0.0.1:9 failed")) << log->dump();
}

// Replies are ranked by when their requests were started, not by when they arrive. One whose
// request is older than the data in force is dropped. Launch requests are counted through the
// whole test: 1 is the first launch, 2 and 3 the first round, 4 and 5 the second, 6 and 7 the
// third.
TEST_F(LaunchConfigTest, AReplyOvertakenByANewerOneIsNotApplied) {
  ASSERT_TRUE(launchAndWait());
  // Checks the three places that must agree: the data holder, the saved copy and the configuration
  // in force. A reply applied halfway would make them differ.
  const auto languagesInForce = [&](const char* expected) {
    const Value list = Value::array({expected});
    EXPECT_EQ(DataManager::sharedManager().getSupportedLanguages(), list) << expected;
    EXPECT_EQ(*Util::get(Util::get(savedLaunch(), "global_config"), "supported_languages"), list) << expected;
    EXPECT_EQ(config().defaultConfig()->at("global_config").at("supported_languages"), list) << expected;
  };
  // Scripts a reply that the service keeps back until the test releases the named gate, which
  // fixes the order of arrival.
  const auto held = [&](const char* languages, const char* gate) {
    service.script(kLaunch, ScriptedReply::json(launchReply({{"supported_languages", {languages}}})).holdUntil(gate));
  };
  const char* kReceived = "event:iphone:get_launch_data:received;";

  // An older launch fetch answered only after a newer refresh was applied (as the anonymous
  // launch data of a logout can be, when a login follows at once): the newer data stays.
  held("older", "older-launch");
  // Started without launchAndWait(), which would wait for the reply being held.
  config().refreshAsyncDefaultConfigAtAppLaunch();
  // The older request must have reached the service before the next reply is scripted, so that
  // each request gets the reply meant for it.
  ASSERT_TRUE(waitFor([&] { return launchRequests() == 2; }));
  service.script(kLaunch, ScriptedReply::json(launchReply({{"supported_languages", {"newer"}}})));
  std::optional<bool> outcome;
  config().refreshAsyncDefaultConfig(true, [&](bool ok, const Value*) { outcome = ok; });
  ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
  EXPECT_TRUE(*outcome);
  // Cleared after the refresh was applied, so the received event awaited below belongs to the late
  // reply.
  log->clear();
  service.release("older-launch");
  ASSERT_TRUE(waitForLog(kReceived));
  // The received event comes before any apply step. Waiting until all requests and their
  // completions are done gives a wrongly applied reply time to show in the log.
  ASSERT_TRUE(settle());
  EXPECT_FALSE(log->has(kHomeSuccessFresh)) << log->dump();
  languagesInForce("newer");

  // The other way round: the refresh is the older one; its handler hears (false, nothing).
  held("older", "older-refresh");
  outcome.reset();
  config().refreshAsyncDefaultConfig(true, [&](bool ok, const Value*) { outcome = ok; });
  // Request 4 is the held refresh, after the three requests of the first round.
  ASSERT_TRUE(waitFor([&] { return launchRequests() == 4; }));
  service.script(kLaunch, ScriptedReply::json(launchReply({{"supported_languages", {"newest"}}})));
  log->clear();
  config().refreshAsyncDefaultConfigAtAppLaunch();
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh));
  EXPECT_FALSE(outcome.has_value());
  service.release("older-refresh");
  ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
  ASSERT_TRUE(settle());
  // The handler hears false although its request was answered properly, because the reply was not
  // applied.
  EXPECT_FALSE(*outcome);
  // The single success belongs to the newer launch fetch.
  EXPECT_EQ(log->count(kHomeSuccessFresh), 1) << log->dump();
  languagesInForce("newest");

  // An older reply that arrives before the newer one is applied, and then replaced by it.
  held("old", "first");
  // Here both replies arrive in the order of their requests, so both are applied. A newer request
  // still under way does not make an earlier reply stale; a newer reply already applied does.
  outcome.reset();
  config().refreshAsyncDefaultConfig(true, [&](bool ok, const Value*) { outcome = ok; });
  ASSERT_TRUE(waitFor([&] { return launchRequests() == 6; }));
  held("new", "second");
  config().refreshAsyncDefaultConfigAtAppLaunch();
  ASSERT_TRUE(waitFor([&] { return launchRequests() == 7; }));
  service.release("first");
  ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
  EXPECT_TRUE(*outcome);
  languagesInForce("old");
  log->clear();
  service.release("second");
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh));
  ASSERT_TRUE(settle());
  languagesInForce("new");
}

TEST_F(LaunchConfigTest, MissingKeysAndWrongTypesKeepTheHomeDataUsable) {
  ASSERT_TRUE(launchAndWait());
  // The languages of a good launch are the baseline for replies that bring no usable global
  // configuration.
  const Value languages = DataManager::sharedManager().getSupportedLanguages();
  ASSERT_FALSE(languages.empty());
  // In turn: no global configuration at all, sections of the wrong type, and a global
  // configuration that is an object with odd members. The last has to stay last, because it
  // empties the language list that the first two are compared with.
  const Value replies[] = {
      {{"modules", {{"only", {{"title", "Only modules"}}}}}},
      {{"global_config", "oops"}, {"user_state", Value::array({1})}, {"top_searches", {{"a", 1}}}},
      {{"global_config", {{"supported_languages", 7}, {"app_version", Value::array()}}}, {"modules", 3}},
  };
  for (const auto& reply : replies) {
    service.script(kLaunch, ScriptedReply::json(reply));
    log->clear();
    ASSERT_TRUE(launchAndWait());
    // All three count as a fresh success; odd content is not a failed launch.
    EXPECT_TRUE(log->has(kHomeSuccessFresh)) << reply.dump();
    DataManager& data = DataManager::sharedManager();
    // The first two replies come here: one lacks the key, the other holds the text "oops". Both
    // leave the earlier languages and the saved global configuration in place.
    if (Util::get(reply, "global_config") == nullptr || !Util::get(reply, "global_config")->is_object()) {
      EXPECT_EQ(data.getSupportedLanguages(), languages) << reply.dump();
      EXPECT_EQ(Util::get(DataManager::getSavedHomeData().value_or(Value()), "global_config") != nullptr, true);
    } else {
      // A global configuration of the right kind is taken as sent; its odd members read empty.
      EXPECT_TRUE(data.getSupportedLanguages().empty());
    }
    // Holds also for the second reply, which sends an object in place of the list, so readers can
    // go through the result as an array.
    EXPECT_TRUE(data.getTopSearchesData().is_array());
  }
}

}  // namespace
}  // namespace melvo
