#pragma once
// The production composition (installSdk) against the local service, with a key window for
// toasts; the host's start-up and carrier sign-on as the demo runs them; readers of what a user
// and the service saw (the toast on screen, the stored analytics events, the requests).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/melvo_analytics.h"
#include "dialogs/app_alert.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/net/reachability.h"
#include "platform/runtime/notification_center.h"
#include "platform/storage/configuration.h"
#include "platform/storage/sqlite.h"
#include "platform/ui/window.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"
#include "service/app_data_state.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "support/test_world.h"

namespace melvo::test {

using localservice::ScriptedReply;

struct Toast {
  std::string text;
  int type = 0;
  bool operator==(const Toast&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Toast& t) { return os << "(" << t.text << ", " << t.type << ")"; }

class CallerTunesTest : public WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    platform::Configuration::current().set(platform::settings::carrierIdentityHost, service.baseUrl());
    installSdk(world());
    window = platform::Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    MelvoAnalytics::sharedAnalytics().setUploadTimerEnabled(false);
  }
  void TearDown() override { service.stop(); }

  // Runs the loop (real I/O) until `name` is posted with a final status; that status.
  std::string waitForStatus(const char* name) {
    std::string status;
    auto token = world().notifications().addObserver(name, nullptr, [&](const platform::Notification& n) {
      std::string s = Util::checkAndReturnString(Util::get(n.userInfo, "status"));
      if (s != "fetching") status = std::move(s);
    });
    world().runUntil([&] { return !status.empty(); }, std::chrono::seconds(15));
    world().runUntilIdle();
    return status;
  }

  // The host's start-up and a carrier sign-on; what the sign-on set going is let settle unless
  // the test holds a reply of it.
  void startAndSignIn(bool settleAfter = true) {
    platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
    AppDataState::getSingleton().explicitInit();
    AppDataState::getSingleton().monitorReachability();
    ASSERT_EQ(waitForStatus("fetchHomePageStatus"), "success");
    VekUserManager::sharedManager().requestVekLogin(
        Value{{"ssoToken", "sso-secret-1"}, {"lbCookie", "lb-secret-1"}, {"vToken", "vtoken-secret-1"},
              {"subscriberId", "subscriber-1"}, {"deviceInfo", {{"model", "test"}}}},
        VekUserManager::kCarrierLogin);
    ASSERT_EQ(waitForStatus(UserData::kUserNotification), "success");
    ASSERT_TRUE(UserData::singleton().loggedIn());
    if (settleAfter) settle();
  }

  // Lets every request in flight answer and the main loop run what follows.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(world().runUntil([] { return platform::HttpClient::shared().activeCount() == 0; }));
      world().runUntilIdle();
    }
  }

  // The toast on screen (or the one waiting to replace it); nothing when none.
  std::optional<Toast> toast() {
    AppAlert& alerts = AppAlert::getSingleton();
    if (alerts.nextAlert) {
      return Toast{Util::checkAndReturnString(Util::get(*alerts.nextAlert, "title")),
                   static_cast<int>(Util_n::intFrom(Util::get(*alerts.nextAlert, "type")))};
    }
    if (!alerts.simpleAlertShowing || !alerts.simpleAlertView) return std::nullopt;
    const platform::Color box = alerts.simpleAlertView->backgroundColor().value_or(platform::Color());
    int type = AppAlertNeutral;
    if (box == platform::Color::fromInt(0xFF814A)) type = AppAlertError;
    if (box == Styles_n::highlightColor()) type = AppAlertConfirmation;
    return Toast{alerts.titleStr.string(), type};
  }
  // Takes any toast away, so that the next one is the next step's.
  void clearToast() {
    AppAlert::getSingleton().dismissAlert();
    world().advance(5);
    world().runUntilIdle();
    AppAlert::getSingleton().nextAlert.reset();
  }

  // The detail of every stored analytics event of the name.
  std::vector<Value> storedEvents(const std::string& name) {
    world().runUntilIdle();
    MelvoAnalytics::sharedAnalytics().flush();
    std::vector<Value> out;
    auto db = platform::SqliteDatabase::open(MelvoAnalytics::sharedAnalytics().databasePath(),
                                             platform::SqliteDatabase::ReadWrite);
    if (!db) return out;
    auto s = db->prepare("SELECT event, songid FROM stats ORDER BY id");
    if (!s) return out;
    while (s.step() == platform::SqliteStatement::Step::Row) {
      if (s.columnText(0).value_or("") != name) continue;
      out.push_back(Value::parse(s.columnText(1).value_or("{}"), nullptr, false));
    }
    return out;
  }

  localservice::LocalService service;
  std::shared_ptr<platform::Window> window;
};

}  // namespace melvo::test
