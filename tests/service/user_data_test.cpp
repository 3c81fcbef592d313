// The signed-in user: login replies, the launch data's user state, logout against the local
// service, phone numbers and the login gate.
#include "service/login_gate.h"

#include <gtest/gtest.h>

#include "foundation/disk_cache.h"
#include "launch_test_support.h"
#include "platform/net/cookie_storage.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data_ports.h"
#include "service/vek_user_manager.h"

namespace melvo {
namespace {

using platform::CookieStorage;
using platform::UserDefaults;

// Writes alerts into the session log shared with the other recorders, so a test can check their
// order against notices and events. An alert becomes "alert:title|subtitle|buttons|type", with the
// buttons as JSON text, hence the "[]" in the expectations for an alert without buttons.
class RecordingAlerts final : public AlertPort {
 public:
  explicit RecordingAlerts(std::shared_ptr<test::SessionLog> log) : log_(std::move(log)) {}
  void simpleAlert(const std::string& text, int type) override { log_->add("toast:" + text + ":" + std::to_string(type)); }
  void actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type) override {
    log_->add("alert:" + title + "|" + subtitle + "|" + buttons.dump() + "|" + std::to_string(type));
  }
  // Leaves no entry, so the log cannot show whether this modal was asked for.
  void showRestrictedDatatModal() override {}

 private:
  std::shared_ptr<test::SessionLog> log_;
};

class UserDataTest : public test::SessionTest {
 protected:
  void SetUp() override {
    // The log is inherited from the base fixture, so the base set-up runs before the log is handed
    // to the alert port.
    SessionTest::SetUp();
    world().setService<AlertPort>(std::make_shared<RecordingAlerts>(log));
  }
  UserData& user() { return UserData::singleton(); }
  // Stores the cookie as if the local service had sent it in a response header. With no Domain
  // attribute it belongs to the service's own host, and Path=/ makes it apply to every path there.
  void setCookie(CookieStorage& store, const std::string& name) {
    store.setFromResponse({name + "=v; Path=/"}, service.baseUrl() + "/");
  }
  // Matches by name only, whatever the domain, path or value.
  static bool hasCookie(CookieStorage& store, const std::string& name) {
    for (const auto& c : store.all()) {
      if (c.name == name) return true;
    }
    return false;
  }
};

TEST_F(UserDataTest, LoginErrorShowsTheServiceMessageOrTryAgain) {
  struct Case {
    Value error;
    std::string message;
  };
  // A usable msg is shown as it is; an empty msg, or an error that is a bare string instead of a
  // dictionary, falls back to the general text.
  const Case cases[] = {{{{"msg", "Wrong password"}}, "Wrong password"},
                        {{{"msg", ""}}, "Please try again."},
                        {"text", "Please try again."}};
  for (const auto& c : cases) {
    log->clear();
    // Starts from a type other than 0, so the check below proves that the failed login reset it.
    user().setLoginType(2);
    user().loginResponse({{"error", c.error}}, 1);
    EXPECT_TRUE(log->has("alert:Oops, login failed!|" + c.message + "|[]|3")) << log->dump();
    EXPECT_EQ(user().loginType(), 0);
    EXPECT_FALSE(user().loggedIn());
    // The event carries the text the user saw, not the raw reply: for the empty msg it reports
    // "Please try again."
    const Value tracking = {{"bot_src", {{"context", "login"}, {"context_id", "email"}, {"error_msg", c.message}}},
                            {"vekEvent", true}};
    EXPECT_TRUE(log->has("event:iphone:failure " + tracking.dump())) << log->dump();
  }
}

// This reply has no "data" entry, so the top-level dictionary itself becomes the user record. With
// "data" present, as in the next test, only that part is stored.
TEST_F(UserDataTest, LoginWithoutDataUsesTheWholeReply) {
  const Value reply = {{"username", "ada@example.com"}, {"firstname", "Ada"}, {"id", "7"}};
  user().loginResponse(reply, 1);
  EXPECT_EQ(user().userData(), reply);
  EXPECT_TRUE(user().loggedIn());
  EXPECT_EQ(user().displayName(), "Ada");
  EXPECT_EQ(user().getLoggedInUserName(), "ada@example.com");
  EXPECT_EQ(user().loginType(), 1);
  EXPECT_TRUE(log->has(R"(post:com.melvo.user {"status":"success","type":"login"})"));
  EXPECT_TRUE(log->has("showHomeFirstTab"));
  // Read without waiting, so the record has to be on disk by the time loginResponse returns.
  auto saved = Util::loadDataFromDisk(UserData::kLoggedInUserDataFile, UserData::kNewUserDetailsKey);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ((*saved)["id"], "7");
  // The refresh of the launch data that follows a login.
  ASSERT_TRUE(waitFor([&] { return !service.requestsFor("app.getLaunchData").empty(); }));
}

TEST_F(UserDataTest, LoginNeedingAOneTimePasswordStopsAfterStoringTheUser) {
  int callbacks = 0;
  user().setLoginCallback([&] { ++callbacks; });
  const Value reply = {{"data", {{"username", "ada"}, {"require_otp", true}}}};
  user().loginResponse(reply, 2);
  EXPECT_EQ(user().userData(), reply["data"]);
  // The login callback runs even though the sign-in stops here, so a caller must not take it as
  // proof of a signed-in user.
  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(user().loggedIn());
  EXPECT_FALSE(log->has("post:com.melvo.user*"));
  // Until the password step is done or skipped, the user is held in memory only: userData() has
  // the record, the disk file does not.
  EXPECT_FALSE(Util::loadDataFromDisk(UserData::kLoggedInUserDataFile, UserData::kNewUserDetailsKey).has_value());
  // Skipping the check signs in.
  user().loginResponse(reply, 2, true);
  EXPECT_TRUE(user().loggedIn());
}

TEST_F(UserDataTest, UserStateOfTheLaunchData) {
  // The flag arrives as the string "1" here and as the number 0 below, and both forms are
  // understood. The null firstname makes displayName() fall back to the username.
  const Value state = {{"user_logged_in", "1"},
                       {"username", "ada"},
                       {"firstname", nullptr},
                       {"registered_phone", "9123456789"},
                       {"header_enriched_phone", "9000000000"}};
  user().setLoggedInState(&state);
  EXPECT_TRUE(user().loggedIn());
  EXPECT_EQ(user().displayName(), "ada");
  EXPECT_EQ(user().getUserRegisteredPhone(), "9123456789");
  EXPECT_EQ(user().getHeaderEnrichedPhone(), "9000000000");
  EXPECT_TRUE(log->has("post:UserLoggedInStatusChanged"));

  const Value out = {{"user_logged_in", 0}};
  user().setLoggedInState(&out);
  EXPECT_FALSE(user().loggedIn());
  // Signing out replaces the record with an empty dictionary, not null, and drops the registered
  // phone with it.
  EXPECT_EQ(user().userData(), Value::object());
  EXPECT_EQ(user().getUserRegisteredPhone(), std::nullopt);

  // A user state that cannot be read leaves everything and only tells the screens.
  user().setLoggedInState(&state);
  // Clears the notice posted by the valid state just above, so the one found below can only come
  // from the unreadable state.
  log->clear();
  const Value bad = Value::array({1});
  user().setLoggedInState(&bad);
  EXPECT_TRUE(user().loggedIn());
  EXPECT_TRUE(log->has("post:UserLoggedInStatusChanged"));
}

TEST_F(UserDataTest, AvailablePhoneNumbers) {
  struct Case {
    std::optional<std::string> enriched, registered;
    bool loggedIn;
    std::vector<std::string> expected;
  };
  // The enriched number counts only while signed in; the registered one is listed even when signed
  // out. Equal numbers are listed once, enriched comes before registered, and empty strings count
  // as missing.
  const Case cases[] = {
      {"1111111111", "2222222222", true, {"1111111111", "2222222222"}},
      {"1111111111", "1111111111", true, {"1111111111"}},
      {std::nullopt, "2222222222", false, {"2222222222"}},
      {"1111111111", std::nullopt, true, {"1111111111"}},
      {"1111111111", std::nullopt, false, {}},
      {"", "", true, {}},
  };
  for (const auto& c : cases) {
    // All three inputs are set on each round, so nothing carries over from the case before.
    user().setHeaderEnrichedPhone(c.enriched);
    user().setUserRegisteredPhone(c.registered);
    user().setLoggedIn(c.loggedIn);
    EXPECT_EQ(user().getAvailablePhoneNumbers(), c.expected);
  }
}

TEST_F(UserDataTest, LogoutSendsTheLoginCookiesThenDeletesThemFromBothStores) {
  ASSERT_TRUE([&] {
    // A real login against the local service is used because its reply is what puts the login
    // cookies into the shared store; the app group store is filled by hand below.
    VekUserManager::sharedManager().requestVekLogin(
        Value{{"ssoToken", "s"}, {"lbCookie", "l"}, {"vToken", "v"}, {"subscriberId", "sub"}}, 0);
    return waitForLog("post:com.melvo.user*");
  }());
  // Lets the requests that follow a login finish first. A late launch fetch could otherwise land
  // after clearRequests and pass for the one made by the logout.
  ASSERT_TRUE(settle());
  setCookie(CookieStorage::shared(), "keep");
  for (const char* name : {"I", "P", "keep"}) setCookie(CookieStorage::appGroup(), name);
  // Without this the later check that "I" is gone could pass for a cookie that was never there.
  ASSERT_TRUE(hasCookie(CookieStorage::shared(), "I"));
  UserDefaults::standard().set("UserSelectedBitrate", "320");
  service.clearRequests();
  log->clear();

  user().logOut();
  ASSERT_TRUE(waitFor([&] { return !service.requestsFor("user.logout").empty(); }));
  ASSERT_TRUE(waitFor([&] { return !service.requestsFor("app.getLaunchData").empty(); }));
  const auto logout = service.requestsFor("user.logout").at(0);
  // The request must take its cookies before the stores are emptied: deleting first would send a
  // logout that names no session to the service.
  EXPECT_EQ(logout.cookies.count("I"), 1u);
  EXPECT_EQ(logout.cookies.count("P"), 1u);
  for (auto* store : {&CookieStorage::shared(), &CookieStorage::appGroup()}) {
    EXPECT_FALSE(hasCookie(*store, "I"));
    EXPECT_FALSE(hasCookie(*store, "P"));
    EXPECT_TRUE(hasCookie(*store, "keep"));
  }
  EXPECT_FALSE(user().loggedIn());
  EXPECT_EQ(user().userReady(), 1u);
  EXPECT_FALSE(UserDefaults::standard().exists("UserSelectedBitrate"));
  EXPECT_TRUE(UserDefaults::standard().boolean("autoNetworkBitrate"));
  EXPECT_EQ(UserDefaults::standard().string("last_notification_fetch"), "0");
  // The log positions pin the order: local music is cleared, then the user notice goes out, then
  // the SDK notice, and the tracking event comes last.
  const int userNotice = log->indexOf(R"(post:com.melvo.user {"status":"success","type":"logout"})");
  const int sdkNotice = log->indexOf(R"(post:com.melvoSDK.user.logout {"status":"success"})");
  EXPECT_GE(userNotice, 0) << log->dump();
  EXPECT_GT(sdkNotice, userNotice);
  EXPECT_LT(log->indexOf("clearMyMusic"), userNotice);
  const Value tracking = {{"bot_src", {{"context", "logout"}, {"contextId", "vek"}}}, {"vekEvent", true}};
  EXPECT_GT(log->indexOf("event:iphone:success " + tracking.dump()), sdkNotice);
  // The launch data of the anonymous user comes back.
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh));
  // Checked again because the launch reply also sets the login state and could have signed the
  // user back in.
  EXPECT_FALSE(user().loggedIn());
}

// Sign-up against the sample service signs the new account in; a reply that names no account
// (an empty body, an empty dictionary, a bare value) fails the sign-up instead of signing in a
// user with an empty record.
TEST_F(UserDataTest, SignUpSignsInOnlyANamedAccount) {
  user().signUp("ada@example.com", "secret", "secret");
  ASSERT_TRUE(waitForLog("post:com.melvo.user*")) << log->dump();
  EXPECT_TRUE(user().loggedIn());
  EXPECT_EQ(user().getLoggedInUserName(), "ada@example.com");
  const auto request = service.requestsFor("user.createV2").at(0);
  EXPECT_EQ(request.param("email"), "ada@example.com");

  for (const auto& reply : {localservice::ScriptedReply::emptyBody(),
                            localservice::ScriptedReply::json(Value::object()),
                            localservice::ScriptedReply::json(Value::array())}) {
    // Waits for work left over from the previous round, whose late entries would otherwise land in
    // the freshly cleared log.
    ASSERT_TRUE(settle());
    // The successful sign-up above left the user signed in, so the flag is lowered by hand to give
    // the check after the failed sign-up a meaning.
    user().setLoggedIn(false);
    log->clear();
    service.script("user.createV2", reply);
    user().signUp("bob@example.com", "secret", "secret");
    // Waits on the title alone, so an alert with another message fails at the exact comparison
    // below and not by running out of time.
    ASSERT_TRUE(waitForLog("alert:Oops, Signup failed!*")) << log->dump();
    EXPECT_TRUE(log->has("alert:Oops, Signup failed!|Please try again.|[]|3")) << log->dump();
    EXPECT_FALSE(user().loggedIn());
    EXPECT_FALSE(log->has("post:com.melvo.user*"));
  }
}

// Feeds replies straight to the handler, without logOut(). A failure keeps the user signed in and
// is only tracked; a success resets the session and posts the user notice, but not the SDK notice
// that logOut() posts as well.
TEST_F(UserDataTest, LogoutReplyHandler) {
  user().setLoggedIn(true);
  user().logoutResponse({{"status", "failure"}});
  EXPECT_TRUE(user().loggedIn());
  EXPECT_TRUE(log->has("event:iphone:failure*"));
  user().logoutResponse({{"status", "success"}});
  EXPECT_FALSE(user().loggedIn());
  EXPECT_TRUE(log->has("resetOnLogOut"));
  EXPECT_TRUE(log->has(R"(post:com.melvo.user {"status":"success","type":"logout"})"));
  EXPECT_FALSE(log->has("post:com.melvoSDK.user.logout*"));
}

// With a null first argument the handler is not run for either value of show. The counter is
// shared by both rounds, so one check at the end covers them.
TEST_F(UserDataTest, LoginGateWithoutLoginScreenNeverCallsTheHandler) {
  int calls = 0;
  const Value context = {{"source", "home"}};
  for (bool show : {false, true}) {
    Util::accessContentFromVC(nullptr, show, false, false, &context, [&](bool) { ++calls; });
  }
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace melvo
