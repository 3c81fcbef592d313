// Setting a caller tune against the local service after a carrier sign-on: the request as the
// service sees it, the toast each answer gives, the session renewal through the host and its
// single retry, the login gate and the missing-carrier-data path, and what the file log keeps.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "callertunes/callertunes_fixture.h"
#include "callertunes/vek_tune_setter.h"
#include "foundation/diagnostics.h"
#include "platform/runtime/log.h"
#include "platform/storage/user_defaults.h"
#include "shell/host_protocols.h"
#include "support/log_capture.h"

namespace melvo::test {
namespace {

// The song id is also spelled out in the log line that the first test expects, so the two have to
// change together.
constexpr const char* kSong = "Qk7Lm2Zx";
constexpr const char* kCode = "7301002";

Value tunedSong() { return Value{{"id", kSong}, {"type", "song"}, {"title", "Lanterns on the Water"}}; }

// Builds the body the gateway would send. The messageCode is independent of the HTTP status, which
// is passed to ScriptedReply separately, and it is a Value so that a test can send 200 as a number
// or as text.
Value answer(const Value& messageCode, const Value& data) {
  return Value{{"messageCode", messageCode}, {"result", {{"data", data}}}};
}

// The host: answers the token refresh with what the test sets, counting the calls.
struct SetterHost : VekMelvoDelegate {
  Value tokens;
  int refreshes = 0;
  void dismissFromVekMelvo(const std::shared_ptr<platform::ViewController>&, bool) override {}
  void getCurrentVekTuneData() override {}
  void deactivateVekTune(const std::string&, const std::string&) override {}
  Value refreshSessionTokenDict() override {
    // Every call is counted, even when the tokens that follow are unusable, so a test can tell a
    // failed renewal from one never asked for.
    ++refreshes;
    return tokens;
  }
};

class VekTuneSetterTest : public CallerTunesTest {
 protected:
  void SetUp() override {
    CallerTunesTest::SetUp();
    // A fatal failure inside a helper only leaves that helper, so the macro is needed to stop the
    // set-up here as well.
    ASSERT_NO_FATAL_FAILURE(startAndSignIn());
    ASSERT_FALSE(VekUserManager::sharedManager().getPhoneNumber().empty());
    // Sign-on makes requests of its own and may leave a toast. Clearing both means the tests see
    // only what setting a tune causes.
    service.clearRequests();
    clearToast();
  }

  VekTuneSetter& setter() { return VekTuneSetter::singleton(); }
  // Sends the tune and waits for everything it starts, including a renewal and its retry. Tests
  // can therefore check right after it, but one that needs a request still open has to call the
  // setter directly.
  void set(bool isRefresh = false) {
    setter().setVekTune(tunedSong(), isRefresh, kCode, Value{{"source", "test"}});
    settle();
  }
  // Filtering by method keeps event uploads and other traffic out of the request counts.
  std::vector<localservice::RecordedRequest> setRequests() { return service.requestsFor(VekTuneSetter::kMethod); }

  // The host is registered through a weak pointer, so the fixture has to own it for as long as a
  // test runs.
  std::shared_ptr<SetterHost> host = std::make_shared<SetterHost>();
};

TEST_F(VekTuneSetterTest, TheRequestCarriesTheSessionAndTheCodeAndItsAnswerIsShown) {
  // The application and the service get the same key, and the api-key header below must carry
  // exactly this value.
  platform::Configuration::current().set(platform::settings::carrierGatewayKey, "gateway-key-of-this-deployment-0001");
  service.setState("carrierGatewayKey", "gateway-key-of-this-deployment-0001");
  // The capture has to exist before the tune is set, since the log line checked further down is
  // written during that call.
  platform::LogCapture capture(platform::LogLevel::Debug);
  set();
  const auto requests = setRequests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.httpMethod, "POST");
  // The parameters travel in the query although the request is a POST with a form content type, so
  // the body has to stay empty.
  EXPECT_TRUE(r.body.empty());
  auto& carrier = VekUserManager::sharedManager();
  std::map<std::string, int> seen;
  // The list keeps repeated parameters that the query map cannot show. Counting over it proves
  // each name was sent once: a missing name counts 0 and a doubled one 2.
  for (const auto& [name, value] : r.queryList) ++seen[name];
  for (const char* name : {VekTuneSetter::kUidParam, VekTuneSetter::kMsisdnParam, VekTuneSetter::kVcodeParam}) {
    EXPECT_EQ(seen[name], 1) << name;
  }
  EXPECT_EQ(r.query.at("uid"), carrier.getUserID());
  EXPECT_EQ(r.query.at("msisdn"), carrier.getEncryptedPhoneNumber()) << "sent enciphered, as held";
  EXPECT_NE(r.query.at("msisdn"), carrier.getPhoneNumber());
  EXPECT_EQ(r.query.at("vcode"), kCode);
  EXPECT_EQ(r.header("api-key"), "gateway-key-of-this-deployment-0001");
  EXPECT_EQ(r.header("ssotoken"), carrier.getSSOToken());
  EXPECT_EQ(r.header("lbcookie"), carrier.getLBCookie());
  EXPECT_EQ(r.header("Accept"), "application/json");
  EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");

  EXPECT_EQ(toast(), (Toast{"Your VekTune request is placed. Order number VT1", AppAlertConfirmation}));
  EXPECT_TRUE(capture.contains("callertunes.vek_tune_setter", "caller-tune event iphone:success song Qk7Lm2Zx orn VT1"));

  // The same code again: the service says it is set already.
  clearToast();
  set();
  // The service still holds the code from the first call, so no scripted reply is needed. The
  // message is shown word for word, but as an error.
  EXPECT_EQ(toast(), (Toast{VekTuneSetter::kAlreadySet, AppAlertError}));
}

TEST_F(VekTuneSetterTest, EveryAnswerGivesItsToast) {
  const std::string generic = VekTuneSetter::kGenericError;
  // Guards the typographic apostrophe in the message, which a plain one could replace without
  // being noticed by the comparisons below.
  ASSERT_NE(generic.find("there\u2019s"), std::string::npos);
  struct Case {
    const char* what;
    ScriptedReply reply;
    // No value means that no toast may appear at all, which is different from a toast with the
    // generic text.
    std::optional<Toast> shown;
  };
  // The messageCode is judged first, then Success, then msg. A refusal is shown in its own words
  // only for the two known messages: "Low balance" turns into the generic error, and a msg that is
  // missing or is the number 5 gives nothing. A list body is ignored with status 200 but is a
  // failed request with 503.
  const Case cases[] = {
      {"set", ScriptedReply::json(answer(200, {{"Success", true}, {"msg", "Tune set ORN1"}})),
       Toast{"Tune set ORN1", AppAlertConfirmation}},
      {"set, code as text", ScriptedReply::json(answer("200", {{"Success", true}, {"msg", "Done"}})),
       Toast{"Done", AppAlertConfirmation}},
      {"set, no message", ScriptedReply::json(answer(200, {{"Success", true}})), std::nullopt},
      {"already set", ScriptedReply::json(answer(200, {{"Success", false}, {"msg", VekTuneSetter::kAlreadySet}})),
       Toast{VekTuneSetter::kAlreadySet, AppAlertError}},
      {"trouble", ScriptedReply::json(answer(200, {{"Success", false}, {"msg", VekTuneSetter::kTroubleConnecting}})),
       Toast{VekTuneSetter::kTroubleConnecting, AppAlertError}},
      {"other refusal", ScriptedReply::json(answer(200, {{"Success", false}, {"msg", "Low balance"}})),
       Toast{generic, AppAlertError}},
      {"refusal without message", ScriptedReply::json(answer(200, {{"Success", false}})), std::nullopt},
      {"refusal, message no text", ScriptedReply::json(answer(200, {{"Success", false}, {"msg", 5}})), std::nullopt},
      {"401 without errro", ScriptedReply::json(answer(401, {{"errro", false}, {"message", "x"}})), std::nullopt},
      {"another code", ScriptedReply::json(answer(500, {{"Success", true}, {"msg", "x"}})), std::nullopt},
      {"no code", ScriptedReply::json(Value{{"result", {{"data", {{"Success", true}, {"msg", "x"}}}}}}),
       std::nullopt},
      {"empty object", ScriptedReply::json(Value::object()), std::nullopt},
      {"array", ScriptedReply::json(Value::array({1})), std::nullopt},
      {"not JSON", ScriptedReply::malformedJson(), std::nullopt},
      {"empty body", ScriptedReply::emptyBody(), std::nullopt},
      // An answer in the body is read whatever the status; a status outside 200-299 with no
      // answer in its body is a failed request.
      {"500 page", ScriptedReply::htmlErrorPage(500), Toast{generic, AppAlertError}},
      {"503 with a list body", ScriptedReply::json(Value::array({1}), 503), Toast{generic, AppAlertError}},
      {"401 status with a set body", ScriptedReply::json(answer(200, {{"Success", true}, {"msg", "x"}}), 401),
       Toast{"x", AppAlertConfirmation}},
      {"401 status without errro", ScriptedReply::json(answer(401, {{"errro", false}, {"message", "x"}}), 401),
       std::nullopt},
      {"dropped", ScriptedReply::dropConnection(), Toast{generic, AppAlertError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearToast();
    service.clearRequests();
    // The reply is queued for one request only. A wrong retry would reach the service's normal
    // handling, and the count below would catch it.
    service.script(VekTuneSetter::kMethod, c.reply);
    set();
    EXPECT_EQ(setRequests().size(), 1u) << "no retry";
    EXPECT_EQ(toast(), c.shown);
    // The in-flight mark has to be dropped on every outcome, even a lost connection, or the same
    // tune could not be asked for again.
    EXPECT_FALSE(setter().isInFlight(kSong, kCode));
  }
}

TEST_F(VekTuneSetterTest, AnExpiredSessionIsRenewedByTheHostAndRetriedOnce) {
  host->tokens = Value{{"ssoToken", "sso-renewed"}, {"lbCookie", "lb-renewed"}};
  HostDelegates::current().setDelegate(host);
  // The gateway may say so with a 200 or with a 401 that carries the same body.
  for (const int status : {200, 401}) {
    SCOPED_TRACE(status);
    // The host's counter runs on across both statuses, so the checks compare with its value at the
    // start of the round.
    const int before = host->refreshes;
    const ScriptedReply expired =
        ScriptedReply::json(answer(401, {{"errro", true}, {"message", "Token expired"}}), status);

    // Renewed, then set.
    clearToast();
    service.clearRequests();
    // Makes the service forget the tune set in the previous round, which it would otherwise report
    // as already set. Its order numbers carry on, hence VT1 in the first round and VT2 in the
    // second.
    service.setState("vektunes", Value::object());
    // Only the first request is answered as expired. The retry meets the service's normal handling
    // and can succeed.
    service.script(VekTuneSetter::kMethod, expired);
    set();
    auto requests = setRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(host->refreshes, before + 1);
    EXPECT_EQ(requests[1].query.at("vcode"), kCode);
    // The retry has to be built from the stored new tokens, not repeated with the headers of the
    // first request.
    EXPECT_EQ(requests[1].header("ssotoken"), "sso-renewed");
    EXPECT_EQ(requests[1].header("lbcookie"), "lb-renewed");
    EXPECT_EQ(toast(), (Toast{"Your VekTune request is placed. Order number VT" + std::to_string(status == 200 ? 1 : 2),
                              AppAlertConfirmation}));

    // Expired again on the retry: the tokens are stored again, a neutral toast, no third request.
    clearToast();
    service.clearRequests();
    // Two queued replies make the first request and the retry both fail as expired.
    service.script(VekTuneSetter::kMethod, expired);
    service.script(VekTuneSetter::kMethod, expired);
    set();
    EXPECT_EQ(setRequests().size(), 2u);
    // One refresh belongs to the first half of the round and two to this half, since the second
    // expiry also asks the host for tokens. Only the request itself is limited to a single retry,
    // which is what prevents an endless loop.
    EXPECT_EQ(host->refreshes, before + 3);
    EXPECT_EQ(toast(), (Toast{VekTuneSetter::kGenericError, AppAlertNeutral}));
    // The event is kept for sessions the host could not renew. Here the renewal worked and only
    // the retry failed, so none may be stored.
    EXPECT_TRUE(storedEvents(VekTuneSetter::kEnhancementEvent).empty());
  }
}

TEST_F(VekTuneSetterTest, TheServicesOwn401ForAMissingSessionTokenRenewsTheSession) {
  host->tokens = Value{{"ssoToken", "sso-renewed"}, {"lbCookie", "lb-renewed"}};
  HostDelegates::current().setDelegate(host);
  auto& carrier = VekUserManager::sharedManager();
  // Only the session token is emptied. Nothing is scripted in this test, so the 401 comes from the
  // service's own check.
  const Value noToken{{"ssoToken", ""}, {"lbCookie", "lb-old"}};
  carrier.updateCurrentDAZUser(&noToken);
  ASSERT_TRUE(carrier.getSSOToken().empty());
  service.clearRequests();
  set();
  const auto requests = setRequests();
  ASSERT_EQ(requests.size(), 2u);
  // The header may be absent or empty when there is no token, and either is accepted.
  EXPECT_EQ(requests[0].header("ssotoken").value_or(""), "");
  EXPECT_EQ(requests[1].header("ssotoken"), "sso-renewed");
  EXPECT_EQ(host->refreshes, 1);
  EXPECT_EQ(toast(), (Toast{"Your VekTune request is placed. Order number VT1", AppAlertConfirmation}));
}

TEST_F(VekTuneSetterTest, ASessionTheHostCannotRenewEndsWithAnErrorAndTheTokenExpiredEvent) {
  struct Case {
    const char* what;
    bool withHost;
    Value tokens;
  };
  // Four ways to end up without usable tokens. The error answer does contain an ssoToken, which
  // shows that an error entry outweighs it, and the array shows that anything but a dictionary is
  // refused.
  const Case cases[] = {
      {"no host", false, Value()},
      {"empty answer", true, Value::object()},
      {"error answer", true, Value{{"ssoToken", "s"}, {"error", {{"statuscode", 500}}}}},
      {"no dictionary", true, Value::array({"s"})},
  };
  // Stored events are not cleared between cases, so the expected total grows by one each time and
  // the newest is the last.
  std::size_t events = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearToast();
    service.clearRequests();
    host->tokens = c.tokens;
    // Both branches have to be weak pointers for the expression to compile. The empty one removes
    // the host left by an earlier case.
    HostDelegates::current().setDelegate(c.withHost ? std::weak_ptr<VekMelvoDelegate>(host)
                                                    : std::weak_ptr<VekMelvoDelegate>());
    service.script(VekTuneSetter::kMethod,
                   ScriptedReply::json(answer(401, {{"errro", true}, {"message", "Token expired"}})));
    set();
    // Without new tokens a retry would only expire again, so a single request goes out.
    EXPECT_EQ(setRequests().size(), 1u);
    EXPECT_EQ(toast(), (Toast{VekTuneSetter::kGenericError, AppAlertError}));
    const auto stored = storedEvents(VekTuneSetter::kEnhancementEvent);
    ASSERT_EQ(stored.size(), ++events);
    EXPECT_NE(stored.back().dump().find("token_expired"), std::string::npos) << stored.back().dump();
  }
}

TEST_F(VekTuneSetterTest, WithoutASignedInUserTheLoginGateIsAskedAndNothingIsSent) {
  std::vector<std::pair<int, Value>> gates;
  // The gate is replaced by a recorder, so the test sees how often it is asked and with what.
  setter().loginGate = [&](int trigger, const Value& context) { gates.emplace_back(trigger, context); };
  UserData::singleton().setLoggedIn(false);
  set();
  EXPECT_TRUE(setRequests().empty());
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_EQ(gates[0].first, 3);
  EXPECT_EQ(gates[0].second, (Value{{"event_name", "iphone:vektune:::click;"}, {"curr_text", "set vek tune"}}));
  // The gate alone speaks to the user in this case, so no toast may come on top of it.
  EXPECT_EQ(toast(), std::nullopt);
}

TEST_F(VekTuneSetterTest, MissingCarrierDataRecordsTheMsisdnEventOnAFirstAttemptOnly) {
  auto& carrier = VekUserManager::sharedManager();
  struct Case {
    const char* what;
    bool isRefresh;
    std::size_t events;
  };
  // A retry has isRefresh set and stays silent, so one tap cannot record the same missing number
  // twice.
  const Case cases[] = {{"first attempt", false, 1}, {"retry", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty record takes the carrier data away while the user stays signed in, which gets past
    // the login gate to the check for carrier data. It is emptied for each case.
    carrier.setSavedDAZUserData(Value::object());
    const std::size_t before = storedEvents(VekTuneSetter::kEnhancementEvent).size();
    set(c.isRefresh);
    EXPECT_TRUE(setRequests().empty());
    const auto stored = storedEvents(VekTuneSetter::kEnhancementEvent);
    ASSERT_EQ(stored.size(), before + c.events);
    if (c.events != 0) {
      EXPECT_NE(stored.back().dump().find("msisdn_missing"), std::string::npos);
    }
    EXPECT_EQ(toast(), std::nullopt);
  }
}

TEST_F(VekTuneSetterTest, OneRequestPerSongAndCodeIsInFlight) {
  ScriptedReply held = ScriptedReply::json(answer(200, {{"Success", true}, {"msg", "Set A1"}}));
  // The reply stays with the service until it is released by this name, so the first request is
  // certain to be open while the next taps arrive.
  held.holdUntil("set");
  service.script(VekTuneSetter::kMethod, held);
  // The setter is called directly because set() would wait for an answer that is being held back.
  setter().setVekTune(tunedSong(), false, kCode, Value::object());
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  EXPECT_TRUE(setter().isInFlight(kSong, kCode));
  // A second tap on the same tune is ignored; another tune of the song goes out.
  setter().setVekTune(tunedSong(), false, kCode, Value::object());
  // The pair of song and code is what counts as in flight, so another code for the same song is
  // not held up by the first.
  setter().setVekTune(tunedSong(), false, "7301001", Value::object());
  ASSERT_TRUE(service.waitForRequests(2, std::chrono::seconds(10)));
  service.release("set");
  settle();
  const auto requests = setRequests();
  // The ignored tap can only be proved here, after everything has settled. Waiting for two
  // requests above would also have passed with a third on its way.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].query.at("vcode"), requests[1].query.at("vcode"));
  EXPECT_FALSE(setter().isInFlight(kSong, kCode));
  // Answered: the tune may be asked for again.
  service.clearRequests();
  set();
  EXPECT_EQ(setRequests().size(), 1u);
}

TEST_F(VekTuneSetterTest, ASetUploadsTheStoredEventsAtOnce) {
  // Batches sent during sign-on are dropped first, so the one awaited below has to come from
  // setting the tune.
  service.clearStats();
  set();
  ASSERT_EQ(toast()->type, AppAlertConfirmation);
  ASSERT_TRUE(world().runUntil([&] { return !service.statsBatches().empty(); }));
}

TEST_F(VekTuneSetterTest, TheFileLogKeepsNoSecretAndNoAnswer) {
  // Logging to the file has to be on before the first call, or there would be nothing to search.
  platform::UserDefaults::standard().set(Util_n::kPersistentLoggingKey, Util_n::kPersistentLoggingOn);
  host->tokens = Value{{"ssoToken", "sso-renewed-secret"}, {"lbCookie", "lb-renewed-secret"}};
  HostDelegates::current().setDelegate(host);
  // The first call expires once, is renewed and then succeeds, which brings tokens, a gateway
  // message and an order answer into play. The second call fails with an error page, so the error
  // path writes to the log too.
  service.script(VekTuneSetter::kMethod,
                 ScriptedReply::json(answer(401, {{"errro", true}, {"message", "Token expired for 9876"}})));
  set();
  service.script(VekTuneSetter::kMethod, ScriptedReply::htmlErrorPage(503));
  set();
  world().runUntilIdle();

  std::ifstream in(std::filesystem::path(Util_n::getDocumentsFolderPath()) / Util_n::kPersistentLogFile);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  // These three entries come first because an empty log would pass all the checks for secrets
  // below.
  EXPECT_NE(log.find("VEK Tune Api Success:"), std::string::npos) << log;
  EXPECT_NE(log.find("refreshSessionTokenDict:"), std::string::npos) << log;
  EXPECT_NE(log.find("handleVekTuneError:"), std::string::npos) << log;
  auto& carrier = VekUserManager::sharedManager();
  for (const std::string& secret :
       {carrier.getPhoneNumber(), carrier.getEncryptedPhoneNumber(), carrier.getUserID(), std::string("sso-renewed-secret"),
        std::string("lb-renewed-secret"), std::string("sso-secret-1"), std::string("Token expired for 9876"),
        std::string("Order number")}) {
    // An empty string is found at position 0 of any text, so a missing value has to stop the test
    // here instead of looking like a leak.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  }
}

}  // namespace
}  // namespace melvo::test
