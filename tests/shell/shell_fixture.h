#pragma once
// A deterministic World with the local service and the production composition of the layers
// below the shell, for the shell's and the doorway's tests. Events are read back from the
// analytics store; notifications the host sees are recorded in order.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/melvo_analytics.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/net/reachability.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"
#include "support/test_world.h"

namespace melvo::test {

class ShellTest : public ::testing::Test {
 protected:
  test::DrivenWorld& world() { return tw->world(); }

  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    startWorld();
  }

  // The app started again on the same install.
  void restart() {
    observers.clear();
    tw->restart();
    startWorld();
  }

  void startWorld() {
    auto& w = world();
    ApiHosts::setApiServerHostName(service.baseUrl());
    platform::Configuration::current().set(platform::settings::staticFileHost, service.baseUrl());
    platform::Configuration::current().set(platform::settings::carrierIdentityHost, service.baseUrl());
    platform::Configuration::current().set(platform::settings::carrierGatewayKey, kGatewayKey);
    installSdk(w);
    for (const char* name : kWatched) {
      observers.push_back(w.notifications().addObserver(name, nullptr, [this, name](const platform::Notification& n) {
        posted.push_back(std::string(name) + (n.userInfo.is_null() ? std::string() : " " + n.userInfo.dump()));
      }));
    }
    platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
  }

  // Waits (real time, for real HTTP) until the predicate holds, then drains the main loop. The
  // bound only ends a faulty wait: a busy machine under the sanitizers takes many seconds for a
  // reply of thousands of songs.
  bool waitFor(const std::function<bool()>& pred) {
    bool ok = world().runUntil(pred, std::chrono::seconds(60));
    world().runUntilIdle();
    return ok;
  }
  // Every request of the client answered and its completion run.
  bool settle() { return waitFor([] { return platform::HttpClient::shared().activeCount() == 0; }); }
  bool wasPosted(const std::string& entry) const {
    for (const auto& p : posted) {
      if (p == entry) return true;
    }
    return false;
  }

  // The events stored so far, oldest first: "event" or "event|detail".
  std::vector<std::string> events() {
    world().runUntilIdle();
    MelvoAnalytics::sharedAnalytics().flush();
    std::vector<std::string> out;
    auto db = platform::SqliteDatabase::open(MelvoAnalytics::sharedAnalytics().databasePath(),
                                             platform::SqliteDatabase::ReadWrite);
    if (!db) return out;
    auto s = db->prepare("SELECT event, songid FROM stats ORDER BY id");
    if (!s) return out;
    while (s.step() == platform::SqliteStatement::Step::Row) {
      std::string e = s.columnText(0).value_or("");
      const std::optional<std::string> detail = s.columnText(1);
      out.push_back(detail && !detail->empty() ? e + "|" + *detail : e);
    }
    return out;
  }
  int countEvents(const std::string& name) {
    int n = 0;
    for (const auto& e : events()) n += (e == name || e.rfind(name + "|", 0) == 0) ? 1 : 0;
    return n;
  }

  static constexpr const char* kGatewayKey = "0123456789abcdef0123456789abcdef0123";
  static constexpr const char* kWatched[] = {"fetchHomePageStatus", "com.melvoSDK.currentVekTune",
                                             "com.melvoSDK.deactivateResponse", "com.melvoSDK.user.login",
                                             "com.melvoSDK.user.logout", "UI.modeUpdate"};

  localservice::LocalService service;
  std::unique_ptr<TestWorld> tw = std::make_unique<TestWorld>();
  std::vector<std::string> posted;
  std::vector<platform::NotificationCenter::Token> observers;
};

}  // namespace melvo::test
