// The carrier sign-on session against the local service: logins, the shortcut, token recovery,
// the phone login, updates, and where the secrets are kept.
#include "service/vek_user_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/ciphers.h"
#include "foundation/diagnostics.h"
#include "foundation/disk_cache.h"
#include "launch_test_support.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"
#include "platform/net/cookie_storage.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/launch_config.h"
#include "service/user_data.h"
#include "support/refused_json.h"

namespace melvo {
namespace {

using localservice::ScriptedReply;
using platform::SecureStore;
using platform::UserDefaults;

constexpr const char* kVekLogin = "user.veklogin";
constexpr const char* kVerifyPath = "/v3/dip/user/authtoken/verify";
constexpr const char* kPhone = "9876543210";  // the sample service's carrier number

Value credentials(const std::string& sso = "sso-1", const std::string& subscriber = "sub-42") {
  return {{"ssoToken", sso},
          {"lbCookie", "lb-1"},
          {"vToken", "jtoken-1"},
          {"subscriberId", subscriber},
          {"deviceInfo", {{"model", "phone"}, {"os", "14.2"}}}};
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class VekUserManagerTest : public test::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    UserDefaults::standard().set(Util_n::kPersistentLoggingKey, Util_n::kPersistentLoggingOn);
  }
  VekUserManager& vek() { return VekUserManager::sharedManager(); }
  // The method of the first recorded "user." request ("" when there is none): launch and browse
  // refreshes of an earlier login may still arrive among them.
  std::string firstUserRequest() {
    for (const auto& r : service.requests()) {
      if (r.apiMethod.rfind("user.", 0) == 0) return r.apiMethod;
    }
    return "";
  }
  static std::string loginPost(const Value& info) { return "post:com.melvoSDK.user.login " + info.dump(); }
  static std::string failed(const Value& error) { return loginPost({{"error", error}, {"status", "failed"}}); }
  bool loginAndWait(const Value& creds, int source = VekUserManager::kCarrierLogin) {
    log->clear();
    vek().requestVekLogin(creds, source);
    return waitFor([&] { return log->has("post:com.melvo.user*") || log->has("post:com.melvoSDK.user.login*"); });
  }
  std::vector<std::string> cookieNames(platform::CookieStorage& store) {
    std::vector<std::string> out;
    for (const auto& c : store.all()) out.push_back(c.name);
    return out;
  }
};

TEST_F(VekUserManagerTest, CarrierLoginStoresTheSessionAndSignsTheUserIn) {
  EXPECT_EQ(vek().getPhoneNumber(), "");
  ASSERT_TRUE(loginAndWait(credentials())) << log->dump();

  auto requests = service.requestsFor(kVekLogin);
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.httpMethod, "POST");
  EXPECT_EQ(r.form.size(), 7u);
  EXPECT_EQ(r.param("ssotoken"), "sso-1");
  EXPECT_EQ(r.param("jtoken"), "jtoken-1");
  EXPECT_EQ(r.param("lbCookie"), "lb-1");
  EXPECT_EQ(r.param("subscriberId"), "sub-42");
  EXPECT_EQ(r.param("platform"), "iOS");
  EXPECT_TRUE(r.param("device_identifier_name").has_value());
  EXPECT_TRUE(r.param("device_identifier_value").has_value());

  // A fresh login tells the host through the user and carrier notices, not the login notice.
  EXPECT_TRUE(log->has("post:com.vekmelvo.vekUserChanged"));
  EXPECT_TRUE(log->has(R"(post:com.melvo.user {"status":"success","type":"login"})"));
  EXPECT_FALSE(log->has("post:com.melvoSDK.user.login*"));
  EXPECT_TRUE(UserData::singleton().loggedIn());
  EXPECT_EQ(UserData::singleton().loginType(), 4);
  EXPECT_TRUE(UserDefaults::standard().boolean(VekUserManager::kIsLoggedInKey));
  EXPECT_EQ(UserDefaults::standard().integer(VekUserManager::kLoginMethodKey), 0);
  EXPECT_EQ(vek().getPhoneNumber(), kPhone);
  EXPECT_EQ(Util::decryptPhoneNumber(vek().getEncryptedPhoneNumber()), kPhone);
  EXPECT_FALSE(vek().getUserID().empty());
  EXPECT_FALSE(vek().getUniqueID().empty());
  EXPECT_TRUE(vek().isVekUserAvailable());
  EXPECT_TRUE(vek().isVekFullDataAvailable());
  auto names = cookieNames(platform::CookieStorage::shared());
  EXPECT_NE(std::find(names.begin(), names.end(), "I"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "P"), names.end());

  // The session survives a restart.
  restart();
  EXPECT_TRUE(vek().isVekLoggedIn());
  EXPECT_EQ(vek().getSubscriberID(), "sub-42");
  EXPECT_EQ(vek().getPhoneNumber(), kPhone);
}

TEST_F(VekUserManagerTest, SecretsLiveOnlyInTheSecureStore) {
  ASSERT_TRUE(loginAndWait(credentials()));
  vek().updateVekInfo(false);
  ASSERT_TRUE(waitFor([&] { return service.requestsFor("user.vekupdate").size() == 1; }));
  ASSERT_TRUE(settle());

  const std::vector<std::string> secrets = {"sso-1", "jtoken-1", "lb-1", "sub-42", kPhone,
                                            Util::encryptPhoneNumber(kPhone), "XXXXXX3210"};
  const std::string defaults = UserDefaults::standard().dictionaryRepresentation().dump() +
                               UserDefaults::appGroup().dictionaryRepresentation().dump();
  std::string cache;
  for (const char* file : {"defaultconfig", "loggedInUserData"}) {
    cache += Util::loadAllDataFromDisk(file).value_or(Value()).dump();
  }
  const std::string fileLog =
      readFile(platform::Sandbox::current().documents() / Util_n::kPersistentLogFile);
  ASSERT_FALSE(fileLog.empty());
  for (const auto& s : secrets) {
    EXPECT_EQ(defaults.find(s), std::string::npos) << s;
    EXPECT_EQ(cache.find(s), std::string::npos) << s;
    EXPECT_EQ(fileLog.find(s), std::string::npos) << s;
  }
  auto& store = SecureStore::current();
  EXPECT_EQ(store.string("ssoToken"), "sso-1");
  EXPECT_EQ(store.string("subscriberId"), "sub-42");
  EXPECT_EQ(store.string("phone_number"), kPhone);
  EXPECT_EQ(store.string(VekUserManager::kUserPhoneNumberKey), "sub-42");
  // The update keeps the masked number as the shown one.
  EXPECT_EQ(vek().getPhoneNumber(), "XXXXXX3210");
}

TEST_F(VekUserManagerTest, SameCredentialsTwiceShortcutWithoutARequest) {
  ASSERT_TRUE(loginAndWait(credentials()));
  ASSERT_TRUE(loginAndWait(credentials()));
  EXPECT_TRUE(log->has(loginPost({{"status", "success"}})));
  EXPECT_EQ(service.requestsFor(kVekLogin).size(), 1u);

  // Other credentials: the session is reset and the user logged out before the new login. The
  // logout, the anonymous launch fetch and the login go out one after the other on connections
  // of their own, so the service may receive them in any order; what counts is that the logout
  // is sent while the old session's cookies are still there, and that the client logs out first.
  ASSERT_TRUE(settle());
  const auto sessionCookies = platform::CookieStorage::shared().all();
  ASSERT_FALSE(sessionCookies.empty());
  service.clearRequests();
  log->clear();
  vek().requestVekLogin(credentials("sso-2", "sub-43"), VekUserManager::kCarrierLogin);
  const std::string success = R"(post:com.melvo.user {"status":"success","type":"login"})";
  ASSERT_TRUE(waitFor([&] { return log->has(success) && service.requestsFor("user.logout").size() == 1; }))
      << log->dump();
  const int loggedOut = log->indexOf("post:com.melvoSDK.user.logout*");
  ASSERT_GE(loggedOut, 0) << log->dump();
  EXPECT_LT(loggedOut, log->indexOf(success)) << log->dump();
  const auto logout = service.requestsFor("user.logout")[0];
  for (const auto& cookie : sessionCookies) EXPECT_EQ(logout.cookies.count(cookie.name), 1u) << cookie.name;
  EXPECT_EQ(service.requestsFor(kVekLogin).size(), 1u);
  EXPECT_EQ(vek().getSubscriberID(), "sub-43");
}

// The app and the service both restart after a login. A service that kept its sessions still
// knows the login cookie, so the launch data signs the user in and the host's login of the same
// credentials takes the shortcut. A service that lost them shows the user signed out: the same
// login then signs on again instead of telling the host it is signed in while every screen says
// it is not.
struct SavedLoginCase {
  const char* name;
  bool keptSessions;
  bool signedInAtStart;
  std::size_t loginRequests;
};

class SavedLoginTest : public VekUserManagerTest, public ::testing::WithParamInterface<SavedLoginCase> {};

TEST_P(SavedLoginTest, ASavedLoginOutlivesARestartOfTheAppAndOfTheService) {
  const SavedLoginCase& c = GetParam();
  localservice::LocalServiceOptions options;
  options.dataDir = tw->root() / "service-data";
  auto first = std::make_unique<localservice::LocalService>(options);
  ASSERT_TRUE(first->start()) << first->lastError();
  serving = first.get();
  restart();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(loginAndWait(credentials())) << log->dump();
  ASSERT_TRUE(UserData::singleton().loggedIn());
  ASSERT_TRUE(settle());

  first->stop();
  first.reset();
  if (!c.keptSessions) std::filesystem::remove_all(options.dataDir);
  auto second = std::make_unique<localservice::LocalService>(options);
  ASSERT_TRUE(second->start()) << second->lastError();
  serving = second.get();
  log->clear();
  restart();
  // The app starts: the launch data comes with the user of a login the service still knows.
  AppDataState::getSingleton().explicitInit();
  AppDataState::getSingleton().monitorReachability();
  ASSERT_TRUE(waitForLog(kHomeSuccessFresh)) << log->dump();
  ASSERT_TRUE(settle());
  EXPECT_EQ(UserData::singleton().loggedIn(), c.signedInAtStart);
  EXPECT_TRUE(vek().isVekLoggedIn()) << "the carrier session is kept either way";

  ASSERT_TRUE(loginAndWait(credentials())) << log->dump();
  ASSERT_TRUE(settle());
  EXPECT_EQ(second->requestsFor(kVekLogin).size(), c.loginRequests);
  EXPECT_EQ(log->has(loginPost({{"status", "success"}})), c.signedInAtStart) << log->dump();
  EXPECT_TRUE(UserData::singleton().loggedIn());
  EXPECT_TRUE(vek().isVekLoggedIn());
  // The World lets go of its connections before the service ends.
  serving = &service;
  restart();
}

INSTANTIATE_TEST_SUITE_P(Restarts, SavedLoginTest,
                         ::testing::Values(SavedLoginCase{"ServiceKeptItsSessions", true, true, 0},
                                           SavedLoginCase{"ServiceLostItsSessions", false, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VekUserManagerTest, EmptyCredentialsAreRefused) {
  for (const Value& creds : {Value(), Value::object(), Value::array({1}), Value("x")}) {
    log->clear();
    vek().requestVekLogin(creds, 0);
    EXPECT_TRUE(log->has(failed("MelvoSDKEmptyUserCredentials"))) << creds.dump();
  }
  log->clear();
  vek().requestVekLogin(nullptr, 1);
  EXPECT_TRUE(log->has(failed("MelvoSDKEmptyUserCredentials")));
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(VekUserManagerTest, ExpiredTokenIsVerifiedAndTheLoginRetried) {
  service.script(kVerifyPath, ScriptedReply::json({{"ssoToken", "sso-fresh"}, {"lbCookie", "lb-fresh"}}));
  ASSERT_TRUE(loginAndWait(credentials("expired-1")));
  ASSERT_TRUE(waitForLog("post:com.melvo.user*")) << log->dump();

  auto verify = service.requestsFor(kVerifyPath);
  ASSERT_EQ(verify.size(), 1u);
  EXPECT_EQ(verify[0].httpMethod, "POST");
  EXPECT_EQ(verify[0].header("X-API-Key"), kGatewayKey);
  EXPECT_EQ(verify[0].header("app-name"), "MelvoSDK");
  EXPECT_EQ(verify[0].header("Content-Type"), "application/json");
  EXPECT_EQ(verify[0].header("Accept"), "application/json");
  EXPECT_FALSE(verify[0].header("Cookie").has_value());
  EXPECT_EQ(Value::parse(verify[0].body), Value({{"deviceInfo", {{"model", "phone"}, {"os", "14.2"}}}}));

  auto logins = service.requestsFor(kVekLogin);
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[1].param("ssotoken"), "sso-fresh");
  EXPECT_EQ(logins[1].param("lbCookie"), "lb-fresh");
  EXPECT_EQ(logins[1].param("jtoken"), "jtoken-1");
  EXPECT_EQ(logins[1].param("subscriberId"), "sub-42");
  EXPECT_EQ(vek().refreshCount(), 1);
  EXPECT_TRUE(UserData::singleton().loggedIn());
}

TEST_F(VekUserManagerTest, AtMostFourVerificationRetriesPerSession) {
  // The fresh token is always expired again.
  service.script(kVerifyPath,
                 ScriptedReply::json({{"ssoToken", "expired-again"}, {"lbCookie", "lb-x"}}).always());
  log->clear();
  vek().requestVekLogin(credentials("expired-1"), 0);
  ASSERT_TRUE(waitForLog("post:com.melvoSDK.user.login*")) << log->dump();
  EXPECT_EQ(vek().refreshCount(), 4);
  EXPECT_EQ(service.requestsFor(kVekLogin).size(), 5u);
  EXPECT_EQ(service.requestsFor(kVerifyPath).size(), 5u);
  EXPECT_TRUE(log->has(failed({{"code", 1}, {"msg", "Carrier token expired"}}))) << log->dump();
  EXPECT_FALSE(UserData::singleton().loggedIn());
}

TEST_F(VekUserManagerTest, EveryFailureTellsTheHost) {
  struct Case {
    const char* name;
    std::string key;  // method or path scripted
    ScriptedReply reply;
    Value creds;
    Value error;  // nothing: any failure
  };
  std::vector<Case> cases = {
      {"code 5", "", ScriptedReply(), credentials("sso-1", ""), "Please try again."},
      {"other code", kVekLogin, ScriptedReply::json({{"error", {{"code", 7}, {"msg", "no"}}}}), credentials(),
       "Please try again."},
      {"error not a dictionary", kVekLogin, ScriptedReply::json({{"error", "bad"}}), credentials(),
       "Please try again."},
      {"empty reply", kVekLogin, ScriptedReply::json(Value::object()), credentials(), "Empty response"},
      {"array reply", kVekLogin, ScriptedReply::json(Value::array({1})), credentials(), "Empty response"},
      {"request failed", kVekLogin, ScriptedReply::dropConnection(), credentials(), Value()},
      {"verification failed", kVerifyPath, ScriptedReply::htmlErrorPage(500), credentials("expired-1"),
       "Empty response"},
      {"verification not JSON", kVerifyPath, ScriptedReply::plainText("<html>"), credentials("expired-1"),
       "Empty response"},
      {"verification errors", kVerifyPath, ScriptedReply::json({{"errors", {{{"code", "401"}}}}}),
       credentials("expired-1"), Value::array({{{"code", "401"}}})},
      {"verification refused with its errors", kVerifyPath,
       ScriptedReply::json({{"errors", {{{"code", "403"}}}}}, 403), credentials("expired-1"),
       Value::array({{{"code", "403"}}})},
      {"verification refused without errors", kVerifyPath, ScriptedReply::json({{"ssoToken", "x"}}, 403),
       credentials("expired-1"), "Empty response"},
      {"phone login error", "user.nonVekSDKLogin", ScriptedReply::json({{"error", {{"msg", "blocked"}}}}),
       {{"mobileNumber", "9123456789"}, {"nonVekToken", "t"}}, Value({{"msg", "blocked"}})},
  };
  for (const auto& refused : test::refusedJsonTexts()) {
    cases.push_back({refused.name, kVerifyPath, ScriptedReply::plainText(refused.text), credentials("expired-1"),
                     "Empty response"});
  }
  for (const auto& c : cases) {
    if (!c.key.empty()) service.script(c.key, c.reply);
    log->clear();
    const int source = Util::get(c.creds, "mobileNumber") != nullptr ? 1 : 0;
    vek().requestVekLogin(c.creds, source);
    ASSERT_TRUE(waitForLog("post:com.melvoSDK.user.login*")) << c.name << "\n" << log->dump();
    const int at = log->indexOf("post:com.melvoSDK.user.login*");
    const Value info = Value::parse(log->entries[at].substr(std::string("post:com.melvoSDK.user.login ").size()));
    EXPECT_EQ(info["status"], "failed") << c.name;
    if (!c.error.is_null()) {
      EXPECT_EQ(info["error"], c.error) << c.name;
    }
    EXPECT_FALSE(UserData::singleton().loggedIn()) << c.name;
    service.clearScripts();
  }
}

// The whole token recovery over HTTP, answered by the sample identity service itself: the
// configured key gets fresh tokens and the login succeeds on its retry; a key it does not know
// is refused with a 401 carrying "errors", which the host hears as they are (not as an empty
// reply).
TEST_F(VekUserManagerTest, TokenRecoveryOverHttpAgainstTheIdentityService) {
  service.setState("carrierGatewayKey", kGatewayKey);
  service.setState("carrierAppName", "MelvoSDK");
  ASSERT_TRUE(loginAndWait(credentials("expired-1"))) << log->dump();
  EXPECT_TRUE(log->has(R"(post:com.melvo.user {"status":"success","type":"login"})")) << log->dump();
  auto logins = service.requestsFor(kVekLogin);
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[1].param("ssotoken"), "sso-fresh-1");
  EXPECT_EQ(logins[1].param("lbCookie"), "lb-fresh-1");
  EXPECT_TRUE(UserData::singleton().loggedIn());

  UserData::singleton().logOut();
  ASSERT_TRUE(settle());
  service.setState("carrierGatewayKey", "another-key");
  service.clearRequests();
  // A login for another subscriber first ends the earlier carrier session, whose logout notice
  // comes before this login's outcome: wait for the outcome itself.
  log->clear();
  vek().requestVekLogin(credentials("expired-2", "sub-44"), VekUserManager::kCarrierLogin);
  ASSERT_TRUE(waitForLog("post:com.melvoSDK.user.login*")) << log->dump();
  EXPECT_TRUE(log->has(failed(Value::array({{{"code", "401"}, {"message", "Unauthorized"}}})))) << log->dump();
  EXPECT_EQ(service.requestsFor(kVerifyPath).size(), 1u);
  EXPECT_EQ(service.requestsFor(kVekLogin).size(), 1u);
  EXPECT_FALSE(UserData::singleton().loggedIn());
}

TEST_F(VekUserManagerTest, PhoneLoginSignsTheUserInWithoutACarrierSession) {
  ASSERT_TRUE(loginAndWait(credentials()));
  ASSERT_TRUE(settle());
  service.clearRequests();
  // Another method: reset and logout first, then the phone login.
  ASSERT_TRUE(loginAndWait({{"mobileNumber", "9123456789"}, {"nonVekToken", "tok"}}, 1)) << log->dump();
  ASSERT_TRUE(waitFor([&] { return !service.requestsFor("user.nonVekSDKLogin").empty(); }));
  ASSERT_TRUE(waitForLog(R"(post:com.melvo.user {"status":"success","type":"login"})"));
  // The logout is sent before the login, but each leaves on a connection of its own, so the
  // service may see them in either order.
  ASSERT_TRUE(waitFor([&] { return service.requestsFor("user.logout").size() == 1; }));
  auto phone = service.requestsFor("user.nonVekSDKLogin").at(0);
  EXPECT_EQ(phone.form.size(), 5u);
  EXPECT_EQ(phone.param("phoneNumber"), "9123456789");
  EXPECT_EQ(phone.param("token"), "tok");
  EXPECT_TRUE(UserData::singleton().loggedIn());
  EXPECT_FALSE(UserDefaults::standard().boolean(VekUserManager::kIsLoggedInKey));
  EXPECT_EQ(UserDefaults::standard().integer(VekUserManager::kLoginMethodKey), 1);
  EXPECT_FALSE(vek().isVekUserAvailable());

  // A carrier login after a phone login goes straight to the service.
  ASSERT_TRUE(settle());
  service.clearRequests();
  ASSERT_TRUE(loginAndWait(credentials()));
  EXPECT_EQ(firstUserRequest(), kVekLogin);
}

// The logout before a phone login fetches the launch data without the login cookie; its reply
// (signed out) may come after the login's own reply, before the launch data the login asks for.
// The replies are held so that order happens every time: the user stays signed in throughout.
TEST_F(VekUserManagerTest, TheLogoutsLateLaunchReplyDoesNotUndoTheNewerPhoneLogin) {
  ASSERT_TRUE(loginAndWait(credentials()));
  ASSERT_TRUE(settle());
  service.clearRequests();
  const char* launch = MelvoDefaultConfig::kLaunchMethod;
  service.script(launch, ScriptedReply{}.holdUntil("logout launch"));
  service.script(launch, ScriptedReply{}.holdUntil("login launch"));
  service.script("user.nonVekSDKLogin", ScriptedReply{}.holdUntil("login"));
  log->clear();
  vek().requestVekLogin({{"mobileNumber", "9123456789"}, {"nonVekToken", "tok"}}, VekUserManager::kPhoneLogin);
  // The logout's launch fetch reached the service before the login's reply went out.
  ASSERT_TRUE(waitFor([&] {
    return service.requestsFor(launch).size() == 1 && service.requestsFor("user.nonVekSDKLogin").size() == 1;
  }));
  service.release("login");
  ASSERT_TRUE(waitForLog(R"(post:com.melvo.user {"status":"success","type":"login"})")) << log->dump();
  ASSERT_TRUE(waitFor([&] { return service.requestsFor(launch).size() == 2; }));
  EXPECT_TRUE(UserData::singleton().loggedIn());

  log->clear();
  service.release("logout launch");
  ASSERT_TRUE(waitForLog("event:iphone:get_launch_data:received;")) << log->dump();
  EXPECT_TRUE(UserData::singleton().loggedIn());
  EXPECT_FALSE(log->has("post:UserLoggedInStatusChanged")) << log->dump();

  service.release("login launch");
  ASSERT_TRUE(settle());
  EXPECT_TRUE(UserData::singleton().loggedIn());
  EXPECT_EQ(UserData::singleton().getLoggedInUserName(), "9123456789");
}

TEST_F(VekUserManagerTest, ReplyWithoutCarrierBlockStoresTheRequestRecord) {
  service.script(kVekLogin, ScriptedReply::json({{"status", "success"}, {"data", {{"username", "plain"}}}}));
  ASSERT_TRUE(loginAndWait(credentials()));
  const Value& record = vek().currentDAZUserData();
  EXPECT_EQ(record["phone_number"], "");
  EXPECT_EQ(record["encrypt_phone_number"], "");
  EXPECT_FALSE(record.contains("uid"));
  EXPECT_FALSE(record.contains("unique"));
  EXPECT_EQ(record["userTypeTitle"], "2");
}

TEST_F(VekUserManagerTest, TokenRefreshFromTheHostUpdatesBothRecords) {
  ASSERT_TRUE(loginAndWait(credentials()));
  log->clear();
  const Value refresh = {{"ssoToken", "sso-r"}, {"lbCookie", "lb-r"}};
  vek().updateCurrentDAZUser(&refresh);
  EXPECT_EQ(vek().getSSOToken(), "sso-r");
  EXPECT_EQ(vek().currentDAZUserData()["lbCookie"], "lb-r");
  EXPECT_TRUE(vek().isDAZCalledOnce());
  EXPECT_TRUE(log->has("post:com.vekmelvo.vekUserChanged"));
  restart();
  EXPECT_EQ(vek().getSSOToken(), "sso-r");
}

// The sample identity service's verification answers fresh tokens only to the configured key
// and app name, and only for a body with device facts.
TEST_F(VekUserManagerTest, SampleIdentityServiceChecksItsCaller) {
  localservice::MethodTable table;
  localservice::registerCarrierMethods(table);
  auto verify = table.find(localservice::kCarrierTokenVerifyPath);
  ASSERT_TRUE(verify);
  Value state = {{"carrierGatewayKey", kGatewayKey}, {"carrierAppName", "MelvoSDK"}};
  const std::string method = localservice::kCarrierTokenVerifyPath;
  const std::string base = service.baseUrl();
  auto call = [&](const std::string& key, const std::string& app, const std::string& body) {
    localservice::RecordedRequest request;
    request.headers = {{"X-API-Key", key}, {"app-name", app}};
    request.body = body;
    localservice::ApiCall c{method, request, service.catalogue(), state, base};
    return verify(c);
  };
  const std::string good = R"({"deviceInfo":{"model":"x"}})";
  auto ok = call(kGatewayKey, "MelvoSDK", good);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body["ssoToken"], "sso-fresh-1");
  EXPECT_EQ(call("wrong", "MelvoSDK", good).status, 401);
  EXPECT_EQ(call(kGatewayKey, "other", good).status, 401);
  EXPECT_EQ(call(kGatewayKey, "MelvoSDK", "{}").status, 400);
  EXPECT_TRUE(call(kGatewayKey, "MelvoSDK", "not json").body.contains("errors"));
}

}  // namespace
}  // namespace melvo
