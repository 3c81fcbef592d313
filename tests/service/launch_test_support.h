#pragma once
// A World with the local service, the session ports of the service layer and recording fakes of
// every neighbour the launch configuration, the data holder, the carrier sign-on and the
// signed-in user call. Every port call, event and watched notification lands in one ordered
// log, so tests can check the order of a whole apply step.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/content_ports.h"
#include "foundation/page_sizes.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/net/reachability.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/event_tracking_port.h"
#include "service/launch_ports.h"
#include "service/service_install.h"
#include "support/test_world.h"

namespace melvo::test {

struct SessionLog {
  std::vector<std::string> entries;
  void add(std::string e) { entries.push_back(std::move(e)); }
  // Position of the first entry equal to `e` (or starting with it when it ends in '*'); -1.
  int indexOf(const std::string& e) const {
    const bool prefix = !e.empty() && e.back() == '*';
    const std::string stem = prefix ? e.substr(0, e.size() - 1) : e;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (prefix ? entries[i].rfind(stem, 0) == 0 : entries[i] == e) return static_cast<int>(i);
    }
    return -1;
  }
  int count(const std::string& e) const {
    int n = 0;
    for (const auto& x : entries) n += x == e ? 1 : 0;
    return n;
  }
  bool has(const std::string& e) const { return indexOf(e) >= 0; }
  void clear() { entries.clear(); }
  std::string dump() const {
    std::string out;
    for (const auto& e : entries) out += e + "\n";
    return out;
  }
};

class RecordingNeighbours final : public LibrarySessionPort,
                                  public VekTuneRefreshPort,
                                  public AppSessionPort,
                                  public PlaybackSessionPort,
                                  public AnalyticsSessionPort,
                                  public EventTrackingPort {
 public:
  explicit RecordingNeighbours(std::shared_ptr<SessionLog> log) : log_(std::move(log)) {}
  int previousSessionState = 0;
  // Called when processPendingCallbacks runs (to look at the state at that moment).
  std::function<void()> onPendingCallbacks;

  void syncMyLibrary() override { log_->add("syncMyLibrary"); }
  int getPreviousSessionState() override { return previousSessionState; }
  void setSyncState(int state) override { log_->add("setSyncState:" + std::to_string(state)); }
  void clearMyMusic() override { log_->add("clearMyMusic"); }
  void clearWholeMyLibraryImageCache() override { log_->add("clearWholeMyLibraryImageCache"); }
  Value getUserPlaylists() override { return Value::array(); }
  std::vector<std::string> getStarredSongs() override { return {}; }
  void deletePlaylistFromDB(const Value&) override { log_->add("deletePlaylistFromDB"); }
  bool isPlaylistFavorite(const Value&) override { return false; }
  std::int64_t getNumberOfSongsForPlaylist(const Value&) override { return 0; }
  void checkIfVekTuneChanged(std::uint64_t stamp) override { log_->add("checkIfVekTuneChanged:" + std::to_string(stamp)); }
  void processPendingCallbacks() override {
    log_->add("processPendingCallbacks");
    if (onPendingCallbacks) onPendingCallbacks();
  }
  void prepareForWatchApp() override { log_->add("prepareForWatchApp"); }
  void throwConnectionError(int code) override { log_->add("throwConnectionError:" + std::to_string(code)); }
  void showHomeFirstTab() override { log_->add("showHomeFirstTab"); }
  Value getRecentlyPlayedEntries() override { return Value::array({{{"id", "recent"}}}); }
  void resetOnLogOut() override { log_->add("resetOnLogOut"); }
  void trackPageView(const std::string& event, const Value* dict) override {
    log_->add("event:" + event + (dict != nullptr ? " " + dict->dump() : std::string()));
  }
  void checkToRemoveDBOnDataOverflow() override { log_->add("checkToRemoveDBOnDataOverflow"); }
  void trackPageView(const std::string& event, const std::optional<std::string>& detail) override {
    log_->add("event:" + event + (detail ? " " + *detail : std::string()));
  }

 private:
  std::shared_ptr<SessionLog> log_;
};

// The content model's readers, with the two refresh triggers recorded.
class RecordingContent final : public content::ContentModelPort {
 public:
  explicit RecordingContent(std::shared_ptr<SessionLog> log) : log_(std::move(log)) {}
  void checkIfShortieUpdated(std::uint64_t stamp) override { log_->add("checkIfShortieUpdated:" + std::to_string(stamp)); }
  void checkIfVideoMappingUpdated(std::uint64_t stamp) override {
    log_->add("checkIfVideoMappingUpdated:" + std::to_string(stamp));
  }

 private:
  std::shared_ptr<SessionLog> log_;
};

// Notifications the session tests watch.
inline const char* const kWatchedNotifications[] = {
    "fetchHomePageStatus", "fetchBrowsePageStatus", "com.melvoSDK.user.login", "com.melvo.user",
    "com.melvoSDK.user.logout", "UserLoggedInStatusChanged", "com.vekmelvo.vekUserChanged"};

class SessionTest : public ::testing::Test {
 protected:
  test::DrivenWorld& world() { return tw->world(); }

  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    startWorld();
  }

  // (Re)builds everything that lives in a World: settings, ports, fakes, observers.
  void startWorld() {
    auto& w = world();
    ApiHosts::setApiServerHostName(serving->baseUrl());
    platform::Configuration::current().set(platform::settings::carrierIdentityHost, serving->baseUrl());
    platform::Configuration::current().set(platform::settings::carrierGatewayKey, kGatewayKey);
    platform::Configuration::current().set(platform::settings::carrierAppName, "MelvoSDK");
    neighbours = std::make_shared<RecordingNeighbours>(log);
    melvo::test::setService<LibrarySessionPort>(w, std::shared_ptr<LibrarySessionPort>(neighbours, neighbours.get()));
    melvo::test::setService<VekTuneRefreshPort>(w, std::shared_ptr<VekTuneRefreshPort>(neighbours, neighbours.get()));
    melvo::test::setService<AppSessionPort>(w, std::shared_ptr<AppSessionPort>(neighbours, neighbours.get()));
    melvo::test::setService<PlaybackSessionPort>(w, std::shared_ptr<PlaybackSessionPort>(neighbours, neighbours.get()));
    melvo::test::setService<AnalyticsSessionPort>(w, std::shared_ptr<AnalyticsSessionPort>(neighbours, neighbours.get()));
    melvo::test::setService<EventTrackingPort>(w, std::shared_ptr<EventTrackingPort>(neighbours, neighbours.get()));
    melvo::test::setService<ContentPort>(w, std::make_shared<RecordingContent>(log));
    installService(w);
    observers.clear();
    for (const char* name : kWatchedNotifications) {
      observers.push_back(w.notifications().addObserver(name, nullptr, [this](const platform::Notification& n) {
        log->add("post:" + n.name + (n.userInfo.is_null() ? std::string() : " " + n.userInfo.dump()));
      }));
    }
    network(platform::ReachabilityStatus::WiFi);
  }

  void network(platform::ReachabilityStatus status) {
    platform::Reachability::shared().setStatus(status);
    platform::Reachability::shared().startMonitoring();
    world().runUntilIdle();
  }

  // Waits (real time, for real HTTP) until the predicate holds, then drains the main loop.
  bool waitFor(const std::function<bool()>& pred) {
    bool ok = world().runUntil(pred, std::chrono::seconds(10));
    world().runUntilIdle();
    return ok;
  }
  bool waitForLog(const std::string& entry) { return waitFor([&] { return log->has(entry); }); }
  // Waits until no request of the client is in flight and every completion has run, including
  // the requests that those completions start in turn.
  bool settle() {
    const auto idle = [] { return platform::HttpClient::shared().activeCount() == 0; };
    do {
      if (!waitFor(idle)) return false;
    } while (!idle());
    return true;
  }

  void restart() {
    observers.clear();
    tw->restart();
    startWorld();
  }

  static constexpr const char* kGatewayKey = "0123456789abcdef0123456789abcdef0123";
  static constexpr const char* kHomeSuccessFresh = R"(post:fetchHomePageStatus {"cached":"NO","status":"success"})";
  static constexpr const char* kHomeSuccessCached = R"(post:fetchHomePageStatus {"cached":"YES","status":"success"})";
  static constexpr const char* kHomeFetching = R"(post:fetchHomePageStatus {"status":"fetching"})";
  static constexpr const char* kHomeFailure = R"(post:fetchHomePageStatus {"status":"failure"})";

  localservice::LocalService service;
  // The service the World's requests go to (set before restart()): `service` unless a test
  // starts another.
  localservice::LocalService* serving = &service;
  std::shared_ptr<SessionLog> log = std::make_shared<SessionLog>();
  std::shared_ptr<RecordingNeighbours> neighbours;
  // Destroyed before the service: the World's HTTP client lets go of its connections first.
  std::unique_ptr<TestWorld> tw = std::make_unique<TestWorld>();
  // Destroyed before the World.
  std::vector<platform::NotificationCenter::Token> observers;
};

}  // namespace melvo::test
