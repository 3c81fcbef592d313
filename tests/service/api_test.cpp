// The request layer and the transport against the local service over real HTTP.
#include "service/api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "foundation/packed_list.h"
#include "melvo/localservice/local_service.h"
#include "platform/device/interface_counters.h"
#include "platform/net/cookie_storage.h"
#include "platform/net/reachability.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/sandbox.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/cookie_handling.h"
#include "service/data_counters.h"
#include "service/launch_config.h"
#include "service/network_wrapper.h"
#include "support/log_capture.h"
#include "support/refused_json.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using localservice::DropMode;
using localservice::LocalService;
using localservice::ScriptedReply;
using platform::CookieStorage;
using platform::HttpErrorCode;
using platform::Reachability;
using platform::ReachabilityStatus;
using namespace std::chrono_literals;

// Most tests script replies for this method. Some send it without a script, and the request then
// still succeeds.
constexpr const char* kProbe = "test.probe";

// Joins name and value and leaves out domain and path, so two cookies that differ only in those
// become one entry.
std::set<std::string> names(const std::vector<platform::Cookie>& cookies) {
  std::set<std::string> out;
  for (const auto& c : cookies) out.insert(c.name + "=" + c.value);
  return out;
}

// Shared between a test and its callbacks through a shared_ptr, so a late callback still has a
// valid object to write to. Either callback sets done, and calls counts both, so a request
// reported twice shows up as 2.
struct Outcome {
  bool done = false;
  bool succeeded = false;
  bool onMainLoop = false;
  Value json;
  // May stay empty after a failure as well: the GET road reports a refused body without an error.
  // That is why succeeded is kept separately.
  OptionalError error;
  int calls = 0;
};

// Starts a service, points the API host at it and reports Wi-Fi before each test. The helpers
// start a request and return its Outcome at once; finish() then runs the loop until a callback has
// filled it.
class ApiServiceTest : public ::testing::Test {
 protected:
  test::DrivenWorld& world() { return tw.world(); }
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    network(ReachabilityStatus::WiFi);
  }

  // The status is set before monitoring starts, and the loop is drained so that reports of this
  // change are delivered before the test goes on.
  void network(ReachabilityStatus status) {
    Reachability::shared().setStatus(status);
    Reachability::shared().startMonitoring();
    world().runUntilIdle();
  }
  // The lambda holds a copy of the shared_ptr, so the Outcome lives as long as the callback, even
  // if the test has dropped its own.
  API::Success onSuccess(const std::shared_ptr<Outcome>& o) {
    return [this, o](const Value& json) {
      ++o->calls;
      o->done = o->succeeded = true;
      o->json = json;
      o->onMainLoop = world().mainLoop().isMainThread();
    };
  }
  // Takes the reply by value and moves it on, as the road under test gives the reply away instead
  // of lending a reference.
  API::TakingSuccess onTaking(const std::shared_ptr<Outcome>& o) {
    return [this, o](Value json) {
      ++o->calls;
      o->done = o->succeeded = true;
      o->json = std::move(json);
      o->onMainLoop = world().mainLoop().isMainThread();
    };
  }
  API::Failure onFailure(const std::shared_ptr<Outcome>& o) {
    return [this, o](const OptionalError& error) {
      ++o->calls;
      o->done = true;
      o->error = error;
      o->onMainLoop = world().mainLoop().isMainThread();
    };
  }
  // Takes a full URL, as built by url() below, and leaves bandwidth sampling off.
  std::shared_ptr<Outcome> get(const std::string& url, bool cookies = true) {
    auto o = std::make_shared<Outcome>();
    API::GETURL(url, nullptr, cookies, false, onSuccess(o), onFailure(o));
    return o;
  }
  // Takes a method name rather than a URL, since POST builds the URL itself. A null params pointer
  // means that the caller has no fields for the body.
  std::shared_ptr<Outcome> post(const std::string& method, const Value* params = nullptr, bool cookies = true) {
    auto o = std::make_shared<Outcome>();
    API::POST(method, params, cookies, onSuccess(o), onFailure(o));
    return o;
  }
  // Returns false when the wait runs out, so callers wrap it in ASSERT_TRUE and do not read an
  // Outcome that was not filled.
  bool finish(const std::shared_ptr<Outcome>& o) { return world().runUntil([&] { return o->done; }, 10s); }
  std::string url(const std::string& method, const Value& params = Value::object()) {
    return Util::constructApiRequest(method, params);
  }
  // Sends the text exactly as given under the JSON content type. ScriptedReply::json starts from a
  // Value and so could not carry broken, cut or oddly nested text.
  static ScriptedReply jsonText(std::string body) {
    ScriptedReply r;
    r.contentType = "application/json";
    r.body = std::move(body);
    return r;
  }

  LocalService service;
  // Destroyed first: the World's HTTP client lets go of its connections before the service stops.
  test::TestWorld tw;
};

// What a road should make of a reply.
struct Expect {
  bool success = false;
  Value json;
  bool hasError = false;
  int code = 0;  // 0: any code
  static Expect ok(Value v) { return {true, std::move(v), false, 0}; }
  // failNil() is a failure whose error is empty, while fail() requires an error and compares its
  // code only when one is given. The roads differ in just this for many replies.
  static Expect failNil() { return {false, Value(), false, 0}; }
  static Expect fail(int code = 0) { return {false, Value(), true, code}; }
};

// One call in total covers both callbacks, so a success followed by a failure is caught too. The
// JSON is compared only for a success, and the presence of an error only for a failure.
void check(const Outcome& o, const Expect& e) {
  EXPECT_EQ(o.calls, 1);
  EXPECT_TRUE(o.onMainLoop);
  EXPECT_EQ(o.succeeded, e.success);
  if (e.success) {
    EXPECT_EQ(o.json, e.json);
  }
  if (!e.success) {
    EXPECT_EQ(o.error.has_value(), e.hasError);
    if (o.error && e.code != 0) {
      EXPECT_EQ(o.error->code, e.code) << o.error->domain;
    }
  }
}

// The depth counts the innermost empty array: nested(1) is [], and nested(3) wraps it twice to
// give [[[]]]. So nested(100) equals the text of 100 opening and 100 closing brackets.
Value nested(int depth) {
  Value v = Value::array();
  for (int i = 1; i < depth; ++i) v = Value::array({v});
  return v;
}

// How often the HTTP transport may resend an idempotent request whose reused connection died
// before the reply began.
constexpr unsigned kTransportResends = 5;

// A host that points only apiServerHost at a service of its own (the local service here) and
// sets no cookie domain: the language the user chooses reaches that service with the next request.
TEST(ApiServiceCookies, ALanguageChangeReachesAServiceOnAnotherHost) {
  LocalService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  test::TestWorld tw;
  // The host is set through the configuration alone, not through ApiHosts as in the fixture, so
  // the language cookie must be stored for the host that this setting names.
  platform::Configuration::current().set(platform::settings::apiServerHost, service.baseUrl());
  Reachability::shared().setStatus(ReachabilityStatus::WiFi);
  Reachability::shared().startMonitoring();
  tw.world().runUntilIdle();

  AppData::setLanguages({"punjabi"});
  service.script(kProbe, ScriptedReply::json(Value{{"status", "success"}}));
  bool done = false;
  // Both callbacks just end the wait: the test is about the cookie that was sent, not about the
  // reply.
  API::GETURL(Util::constructApiRequest(kProbe, Value::object()), nullptr, true, false,
              [&](const Value&) { done = true; }, [&](const OptionalError&) { done = true; });
  ASSERT_TRUE(tw.world().runUntil([&] { return done; }, 10s));
  const auto sent = service.requestsFor(kProbe);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].cookies.count("L"), 1u);
  EXPECT_EQ(sent[0].cookies.at("L"), "punjabi");
}

TEST_F(ApiServiceTest, GetAndPostRoadsTreatRepliesDifferently) {
  // The limit of 1 MiB, 1048576 bytes, lets the 2 MiB body below exceed it without a long
  // transfer.
  platform::HttpClient::shared().setMaxBodyBytes(1u << 20);
  const Value errorReply = Value::parse(R"({"status":"error","error":{"msg":"bad"}})");
  // One reply with two expectations, since the GET and the POST road judge the same reply by
  // different rules.
  struct Case {
    const char* name;
    ScriptedReply reply;
    Expect get;
    Expect post;
    bool staleRetryAllowed = false;
  };
  const int badStatus = static_cast<int>(HttpErrorCode::BadServerResponse);
  // The GET road accepts JSON sent as text/plain, refuses bare scalars and reports a refused reply
  // without an error; it passes an error on when the transfer itself failed. The POST road insists
  // on the content type, accepts scalars, turns an empty body into an empty array and gives an
  // error with each failure. So "42" fails with no error on GET and is the value 42 on POST.
  const std::vector<Case> cases = {
      // An error status fails on both roads whatever its body.
      {"500 with a JSON error reply", ScriptedReply::json(errorReply, 500), Expect::failNil(),
       Expect::fail(badStatus)},
      {"404 with JSON", ScriptedReply::json(Value{{"status", "failure"}}, 404), Expect::failNil(),
       Expect::fail(badStatus)},
      {"503 with a gateway's message", ScriptedReply::json(Value{{"message", "Service Unavailable"}}, 503),
       Expect::failNil(), Expect::fail(badStatus)},
      {"empty body", ScriptedReply::emptyBody(), Expect::failNil(), Expect::ok(Value::array())},
      {"JSON sent as text/plain", ScriptedReply::wrongContentType(), Expect::ok(Value{{"status", "success"}}),
       Expect::fail(static_cast<int>(HttpErrorCode::UnacceptableContentType))},
      {"HTML error page", ScriptedReply::htmlErrorPage(503), Expect::failNil(), Expect::fail()},
      {"HTML page with 200", ScriptedReply::htmlErrorPage(200), Expect::failNil(),
       Expect::fail(NetworkWrapper::kJsonErrorCode)},
      {"bare number", jsonText("42"), Expect::failNil(), Expect::ok(42)},
      {"bare string", jsonText("\"hi\""), Expect::failNil(), Expect::ok("hi")},
      {"bare null", jsonText("null"), Expect::failNil(), Expect::ok(Value())},
      {"array", ScriptedReply::json(Value::array({1, 2})), Expect::ok(Value::array({1, 2})),
       Expect::ok(Value::array({1, 2}))},
      {"arrays nested 100 deep", jsonText(std::string(100, '[') + std::string(100, ']')), Expect::ok(nested(100)),
       Expect::ok(nested(100))},
      {"arrays nested 100000 deep", jsonText(std::string(100000, '[') + std::string(100000, ']')), Expect::failNil(),
       Expect::fail(NetworkWrapper::kJsonErrorCode)},
      {"malformed JSON", ScriptedReply::malformedJson(), Expect::failNil(), Expect::fail(NetworkWrapper::kJsonErrorCode)},
      {"body over the limit", ScriptedReply::hugeBody(2u << 20), Expect::fail(static_cast<int>(HttpErrorCode::TooLarge)),
       Expect::fail(static_cast<int>(HttpErrorCode::TooLarge))},
      {"connection dropped before the reply", ScriptedReply::dropConnection(DropMode::kBeforeReply), Expect::fail(),
       Expect::fail(), true},
      {"connection dropped mid-body", ScriptedReply::dropConnection(DropMode::kMidBody), Expect::fail(),
       Expect::fail()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    service.clearScripts();
    // A GET whose pooled keep-alive connection dies before any reply byte is sent again by the
    // transport on another connection (allowed for idempotent requests, at most
    // kTransportResends times more); enough copies that the GET and the POST both still meet the
    // scripted reply.
    ScriptedReply copies = c.reply;
    // That makes 5 + 2 = 7 copies. The GET can use up at most 1 + 5 = 6 of them, which leaves at
    // least one for the POST.
    service.script(kProbe, copies.repeat(kTransportResends + 2));

    auto g = get(url(kProbe));
    ASSERT_TRUE(finish(g));
    check(*g, c.get);
    auto p = post(kProbe);
    ASSERT_TRUE(finish(p));
    check(*p, c.post);
    // The code is only meaningful together with its domain, so where the JSON error code is
    // expected the domain is checked as well.
    if (p->error && !c.post.success && c.post.code == NetworkWrapper::kJsonErrorCode) {
      EXPECT_EQ(p->error->domain, NetworkWrapper::kJsonErrorDomain);
    }
    // Failures are reported once; a POST is never sent again.
    world().runUntilIdle();
    std::size_t gets = 0, posts = 0;
    // The conditional expression yields one of the two counters itself, so the increment after it
    // changes that counter.
    for (const auto& r : service.requestsFor(kProbe)) (r.httpMethod == "POST" ? posts : gets)++;
    EXPECT_EQ(posts, 1u);
    EXPECT_GE(gets, 1u);
    // The upper bound is 1 for an ordinary reply and 1 + 5 = 6 where the connection drops before
    // the reply.
    EXPECT_LE(gets, c.staleRetryAllowed ? 1u + kTransportResends : 1u);
    // check() saw one call for each request. Reading the sum again after the loop has drained
    // would show a late second report as 3.
    EXPECT_EQ(g->calls + p->calls, 2);
  }
}

// Both roads read replies with the one reader of outside JSON: text after a NUL byte and
// nesting past the limit are not JSON, and the reply's cookies are not kept from them.
TEST_F(ApiServiceTest, BothRoadsRefuseWhatIsNotOneJsonValue) {
  // 512 levels is the deepest nesting accepted here, so this pair checks the near side of the
  // limit before the refused texts.
  const Value deepest = Value::parse(test::nestedObject(512));
  ScriptedReply accepted = jsonText(test::nestedObject(512));
  service.script(kProbe, accepted.repeat(2));
  auto g = get(url(kProbe));
  auto p = post(kProbe);
  ASSERT_TRUE(finish(g) && finish(p));
  check(*g, Expect::ok(deepest));
  check(*p, Expect::ok(deepest));

  for (const auto& refused : test::refusedJsonTexts()) {
    SCOPED_TRACE(refused.name);
    // Each row starts with an empty store, so a cookie found at the end can only come from that
    // row's reply.
    CookieStorage::shared().removeAll();
    service.clearScripts();
    ScriptedReply reply = jsonText(refused.text);
    // The cookie is well formed and for this host, so the refused body is the one reason for it
    // not to be stored.
    reply.setCookies = {"kept=1; Path=/"};
    service.script(kProbe, reply.repeat(kTransportResends + 2));
    g = get(url(kProbe));
    ASSERT_TRUE(finish(g));
    check(*g, Expect::failNil());
    p = post(kProbe);
    ASSERT_TRUE(finish(p));
    check(*p, Expect::fail(NetworkWrapper::kJsonErrorCode));
    EXPECT_TRUE(CookieStorage::shared().all().empty());
  }
}

// Counts how often the interface counters are read. With sampling on, the URL roads read them
// twice for a success and once for a failure; GET of a method reads them once for a success and
// not at all for a failure.
TEST_F(ApiServiceTest, BandwidthSamplesAroundGets) {
  int samples = 0;
  // The source gives no data, so just the number of reads matters and not what is made of the
  // values.
  world().service<platform::InterfaceCounters>().setSource([&samples] {
    ++samples;
    return std::optional<std::vector<platform::InterfaceEntry>>{};
  });
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<Outcome>&)> start;
    int onSuccess;
    int onFailure;
  };
  const std::vector<Case> cases = {
      {"GETURL", [this](auto o) { API::GETURL(url(kProbe), nullptr, true, true, onSuccess(o), onFailure(o)); }, 2, 1},
      {"GETURL with time-out",
       [this](auto o) { API::GETURL(url(kProbe), nullptr, true, true, 2, 10, onSuccess(o), onFailure(o)); }, 2, 1},
      {"requestURL", [this](auto o) { API::requestURL(url(kProbe), nullptr, true, true, onSuccess(o), onFailure(o)); },
       2, 1},
      {"GET of a method", [this](auto o) { API::GET(kProbe, nullptr, true, true, onSuccess(o), onFailure(o)); }, 1, 0},
      {"sampling off", [this](auto o) { API::GETURL(url(kProbe), nullptr, true, false, onSuccess(o), onFailure(o)); }, 0,
       0},
  };
  for (const auto& c : cases) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fails ? " failing" : ""));
      service.clearScripts();
      // Without a script the probe succeeds, so the 503 page is all that separates the failing run
      // from the other.
      if (fails) service.script(kProbe, ScriptedReply::htmlErrorPage(503));
      // Reset directly before the start, so reads from the previous row or run are not counted.
      samples = 0;
      auto o = std::make_shared<Outcome>();
      c.start(o);
      ASSERT_TRUE(finish(o));
      EXPECT_EQ(o->succeeded, !fails);
      EXPECT_EQ(samples, fails ? c.onFailure : c.onSuccess);
    }
  }
}

// The HTTP client sends a request again, unasked, when the peer closes a reused keep-alive
// connection before replying (libcurl's stale-connection retry), so a dropped request can reach the
// service twice. Enable once the client reports such a drop instead.
// A POST whose connection drops is reported and reaches the service once, even when it would
// have gone out on a pooled keep-alive connection (warmed by the request before it).
TEST_F(ApiServiceTest, DroppedPostsAreNotSentTwice) {
  for (int i = 0; i < 3; ++i) {
    auto warm = post("content.getCharts");
    ASSERT_TRUE(finish(warm));
    // Cleared in every round, since the probes of earlier rounds would otherwise add up and the
    // count at the end would grow to 2 and 3.
    service.clearRequests();
    service.script(kProbe, ScriptedReply::dropConnection());
    auto p = post(kProbe);
    ASSERT_TRUE(finish(p));
    EXPECT_FALSE(p->succeeded) << i;
    EXPECT_EQ(service.requestsFor(kProbe).size(), 1u) << i;
  }
}

// At this layer success means that a usable reply arrived. A service "failure" in its body is
// passed on as it is, and judging it is left to the caller.
TEST_F(ApiServiceTest, ServiceErrorRepliesReachSuccessUnchanged) {
  auto g = get(url("no.suchMethod"));
  ASSERT_TRUE(finish(g));
  ASSERT_TRUE(g->succeeded);
  EXPECT_EQ(g->json.value("status", ""), "failure");

  auto album = get(url("content.getAlbumDetails", Value{{"albumid", "1"}}));
  ASSERT_TRUE(finish(album));
  EXPECT_TRUE(album->succeeded);
}

// The road that hands its reply over gives the same outcomes as the reading one: the reply as
// read, a refused body as a failure with no error, once each.
TEST_F(ApiServiceTest, TheTakingRoadGivesWhatTheReadingRoadGives) {
  const Value reply = Value::parse(R"({"status":"success","list":[{"id":"s1"},{"id":"s2"}]})");
  struct Case {
    const char* name;
    ScriptedReply scripted;
    Expect expect;
  };
  const std::vector<Case> cases = {
      {"a record", ScriptedReply::json(reply), Expect::ok(reply)},
      {"a body that is no JSON", ScriptedReply::malformedJson(), Expect::failNil()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    ScriptedReply twice = c.scripted;
    // One copy for each of the two roads, which run one after the other.
    service.script(kProbe, twice.repeat(2));
    auto reading = std::make_shared<Outcome>();
    API::GET(kProbe, nullptr, true, onSuccess(reading), onFailure(reading));
    ASSERT_TRUE(finish(reading));
    auto taking = std::make_shared<Outcome>();
    API::GETTaking(kProbe, nullptr, true, false, onTaking(taking), onFailure(taking));
    ASSERT_TRUE(finish(taking));
    // The loop is drained before both checks, so a second callback on either road would be
    // counted.
    world().runUntilIdle();
    check(*reading, c.expect);
    check(*taking, c.expect);
  }
}

// A GET that asks for long lists packed gets its reply with every top-level list of
// packed_list::kPackFrom items or more packed as it was read, and the rest as read; one that does
// not gets the value as read. What the packed reply holds is the plain reply.
TEST_F(ApiServiceTest, AGetAskingForLongListsPackedGetsThemPackedAsRead) {
  // Builds the text of a list of songs. With an oddTitle, the last item but one gets that title:
  // of 3 items it is the item at index 1. The index is unsigned, so for a count of 1 the
  // subtraction wraps round to a huge number and matches no item.
  const auto songsText = [](std::size_t count, const std::string& oddTitle = "") {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
      const std::string title = i == count - 2 && !oddTitle.empty() ? oddTitle : "Song " + std::to_string(i);
      text += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(i) + R"(","title":")" + title +
              R"(","artists":[{"name":"A"},{"name":"B"}],"more_info":{"duration":)" + std::to_string(100 + i) + "}}";
    }
    return text + "]";
  };
  // Taken from the constant itself, so the rows stay exactly at the limit and one below it if that
  // number changes.
  const std::size_t from = packed_list::kPackFrom;
  struct Case {
    const char* what;
    std::string body;
    bool packed;        // the reply's "list" packed
    bool badBytes;      // logged once as invalid text
  };
  // The first row puts a list of the same length at the top and inside a module, to show that
  // length alone does not get a list packed. The second is one item short of the limit. In the
  // third, the escape \xFF ends at the "t" because that is not a hex digit; a letter from a to f
  // there would be read as part of the escape.
  const Case cases[] = {
      {"a long list at the top of the reply",
       R"({"status":"success","list":)" + songsText(from) + R"(,"modules":{"m":{"list":)" + songsText(from) + "}}}",
       true, false},
      {"a list one short of long", R"({"list":)" + songsText(from - 1) + "}", false, false},
      {"a bad byte inside a packed item", R"({"list":)" + songsText(from + 1, "Lan\xFFterns") + "}", true, true},
  };
  const auto takingGet = [this](API::LongLists lists) {
    auto o = std::make_shared<Outcome>();
    API::GETTaking(kProbe, nullptr, true, false, onTaking(o), onFailure(o), lists);
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Value> plain;
    {
      // Reading the body here logs the bad byte too. This capture has a scope of its own, so that
      // message does not count for the capture around the request below.
      platform::LogCapture quiet;
      plain = platform::readJson(c.body);
    }
    ASSERT_TRUE(plain.has_value());
    for (const API::LongLists lists : {API::LongLists::Packed, API::LongLists::AsRead}) {
      // Packing needs both the caller's request and a list that is long enough. The AsRead run
      // expects a plain array in every row.
      const bool packs = lists == API::LongLists::Packed && c.packed;
      SCOPED_TRACE(packs ? "packed" : "as read");
      service.clearScripts();
      service.script(kProbe, jsonText(c.body));
      // A new capture for each request, so the check for invalid text refers to this reply alone.
      platform::LogCapture capture;
      auto o = takingGet(lists);
      ASSERT_TRUE(finish(o));
      ASSERT_TRUE(o->succeeded);
      EXPECT_EQ(packed_list::isPacked(o->json.at("list")), packs);
      // Equal only when nothing but top-level lists is packed (a module's list stays an array).
      EXPECT_TRUE(packed_list::unpackedMembers(o->json) == *plain);
      EXPECT_EQ(capture.contains("json", "invalid UTF-8"), c.badBytes);
    }
  }
  // A reply that is not JSON is refused on the packing road too, wherever it stops.
  const std::string whole = R"({"list":)" + songsText(from + 10) + "}";
  // The first cut stops in the middle of the text. The second removes just the closing "]}", so
  // every item is complete but the list and the object are still open.
  for (const std::size_t cut : {whole.size() / 2, whole.size() - 2}) {
    service.clearScripts();
    service.script(kProbe, jsonText(whole.substr(0, cut)));
    auto o = takingGet(API::LongLists::Packed);
    ASSERT_TRUE(finish(o));
    check(*o, Expect::failNil());
  }
}

// Time-outs run on the World's clock, which the test moves forward itself, so a limit of 60
// seconds is reached without waiting for it.
TEST_F(ApiServiceTest, TimeOutsAsConfigured) {
  struct Case {
    const char* name;
    std::function<void(const std::string& method, const std::shared_ptr<Outcome>&)> start;
    double seconds;
  };
  // A time-out of -1 behaves like the roads that take none and ends after 60 seconds, while 0
  // given to the transport ends after 5.
  const std::vector<Case> cases = {
      {"GETURL 10 s",
       [this](const std::string& m, auto o) { API::GETURL(url(m), nullptr, true, false, 2, 10.0, onSuccess(o), onFailure(o)); }, 10},
      {"GETURL -1", [this](const std::string& m, auto o) { API::GETURL(url(m), nullptr, true, false, 2, -1, onSuccess(o), onFailure(o)); },
       60},
      {"requestURL", [this](const std::string& m, auto o) { API::requestURL(url(m), nullptr, true, false, onSuccess(o), onFailure(o)); },
       60},
      {"GET of a method", [this](const std::string& m, auto o) { API::GET(m, nullptr, true, onSuccess(o), onFailure(o)); }, 60},
      {"POST", [this](const std::string& m, auto o) { API::POST(m, nullptr, true, onSuccess(o), onFailure(o)); }, 60},
      {"transport with 0", [this](const std::string& m, auto o) {
         NetworkWrapper::sharedInstance().request(
             NetworkWrapper::RequestMethod::POST, url(m), nullptr, false, false, 3, 0, nullptr, nullptr,
             [o](const platform::HttpResponse*, const Value&) { o->done = o->succeeded = true; },
             [o](const OptionalError& e) {
               o->done = true;
               o->error = e;
             });
       },
       5},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A method of its own per case: a late request of an earlier case can neither take this
    // case's scripted reply nor count as its request.
    const std::string method = std::string(kProbe) + std::to_string(++index);
    service.script(method, ScriptedReply::delayed(60s));
    auto o = std::make_shared<Outcome>();
    c.start(method, o);
    const auto limit = std::chrono::steady_clock::now() + 10s;
    // The service must have received the request before the clock is moved, or the limit might be
    // measured from the wrong moment. This wait uses real time, and the World's clock stays where
    // it is.
    while (service.requestsFor(method).empty() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(service.requestsFor(method).empty());
    // Stops half a second before the limit and then goes half a second past it: for 10 seconds
    // that is 9.5 with no result yet, then 10.5 with a time-out.
    world().advance(c.seconds - 0.5);
    EXPECT_FALSE(o->done);
    world().advance(1.0);
    ASSERT_TRUE(finish(o));
    EXPECT_FALSE(o->succeeded);
    ASSERT_TRUE(o->error);
    EXPECT_EQ(o->error->code, static_cast<int>(HttpErrorCode::TimedOut));
  }
}

TEST_F(ApiServiceTest, GetKeepsReplyCookiesInBothStoresAndSendsOnlyMatchingOnes) {
  auto& shared = CookieStorage::shared();
  auto& group = CookieStorage::appGroup();
  // Cookies of other hosts and paths, and one only for https.
  AppData::setLanguages({"english", "hindi"});  // "L" for the service's own host (no domain set)
  // These three do not match the coming request: one belongs to another host, one to the path
  // /media, and one is Secure while the request uses plain http.
  shared.setFromResponse({"away=1; Path=/"}, "https://events.example.test/stats.php");
  shared.setFromResponse({"deep=1; Path=/media"}, service.baseUrl() + "/media/x");
  shared.setFromResponse({"tls=1; Secure; Path=/"}, "https://127.0.0.1/");
  shared.setFromResponse({"gone=1; Path=/"}, service.baseUrl() + "/");
  // Both stores start out equal, so differences at the end come from the reply.
  group.set(shared.all());

  ScriptedReply reply = ScriptedReply::json(Value{{"status", "success"}});
  // Three rules in one reply: "a" is new, "gone" has an empty value and so deletes the stored
  // cookie, and "old" has already expired.
  reply.setCookies = {"a=1; Path=/", "gone=; Path=/", "old=x; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT"};
  service.script(kProbe, reply);
  auto g = get(url(kProbe));
  ASSERT_TRUE(finish(g));
  ASSERT_TRUE(g->succeeded);

  const auto sent = service.requestsFor(kProbe).at(0);
  // "gone" is still sent, as its deletion comes only with the reply to this request. The two
  // languages are joined by a comma in one cookie.
  EXPECT_EQ(sent.cookies, (std::map<std::string, std::string>{{"L", "english,hindi"}, {"gone", "1"}}));
  EXPECT_EQ(names(shared.cookiesFor(service.baseUrl() + "/api.php")), (std::set<std::string>{"L=english,hindi", "a=1"}));
  // The app-group store gets everything of the shared store and keeps what the shared one lost.
  auto inGroup = names(group.all());
  EXPECT_TRUE(inGroup.count("a=1"));
  EXPECT_TRUE(inGroup.count("gone=1"));
  EXPECT_TRUE(inGroup.count("away=1"));
  EXPECT_FALSE(inGroup.count("old=x"));

  // The next request carries the new cookie.
  auto again = get(url("content.getCharts"));
  ASSERT_TRUE(finish(again));
  EXPECT_EQ(service.requestsFor("content.getCharts").at(0).cookies,
            (std::map<std::string, std::string>{{"L", "english,hindi"}, {"a", "1"}}));

  // Another host name of the same machine gets none of them.
  ApiHosts::setApiServerHostName("http://localhost:" + std::to_string(service.port()));
  auto other = get(url("content.getAlbums"));
  ASSERT_TRUE(finish(other));
  EXPECT_TRUE(service.requestsFor("content.getAlbums").at(0).cookies.empty());
}

TEST_F(ApiServiceTest, WithoutTheCookieFlagNoCookieIsSent) {
  // The store holds a cookie that matches the URL, so its absence from the requests is due to the
  // flag and not to an empty store.
  CookieStorage::shared().setFromResponse({"a=1; Path=/"}, service.baseUrl() + "/");
  ScriptedReply reply = ScriptedReply::json(Value::object());
  reply.setCookies = {"b=2; Path=/"};
  service.script(kProbe, reply.repeat(2));
  auto g = get(url(kProbe), false);
  ASSERT_TRUE(finish(g));
  // The GET road keeps nothing without the flag.
  EXPECT_EQ(names(CookieStorage::shared().all()), (std::set<std::string>{"a=1"}));
  EXPECT_TRUE(CookieStorage::appGroup().all().empty());
  // The transport keeps a JSON reply's cookies in the shared store whatever the flag.
  auto p = post(kProbe, nullptr, false);
  ASSERT_TRUE(finish(p));
  for (const auto& r : service.requestsFor(kProbe)) EXPECT_FALSE(r.header("Cookie").has_value());
  // "b" appears only after the POST, although the GET received the same Set-Cookie line before it.
  EXPECT_EQ(names(CookieStorage::shared().all()), (std::set<std::string>{"a=1", "b=2"}));
  EXPECT_TRUE(CookieStorage::appGroup().all().empty());
}

// The replies are used in the order they were scripted: the first POST gets the JSON one and the
// second the empty one. The empty body counts as a success on this road, yet its cookie "e" is not
// stored.
TEST_F(ApiServiceTest, PostKeepsCookiesInTheSharedStoreOnlyAndNotFromAnEmptyBody) {
  ScriptedReply json = ScriptedReply::json(Value{{"status", "success"}});
  json.setCookies = {"p=1; Path=/"};
  ScriptedReply empty = ScriptedReply::emptyBody();
  empty.setCookies = {"e=1; Path=/"};
  service.script(kProbe, json);
  service.script(kProbe, empty);
  auto first = post(kProbe);
  ASSERT_TRUE(finish(first));
  auto second = post(kProbe);
  ASSERT_TRUE(finish(second));
  EXPECT_TRUE(second->succeeded);
  EXPECT_EQ(names(CookieStorage::shared().all()), (std::set<std::string>{"p=1"}));
  EXPECT_TRUE(CookieStorage::appGroup().all().empty());
  EXPECT_EQ(service.requestsFor(kProbe).at(1).cookies, (std::map<std::string, std::string>{{"p", "1"}}));
}

TEST_F(ApiServiceTest, PostSendsCommonParametersInTheQueryAndTheCallersInTheBody) {
  // The "&" and "=" inside the value would split the form into extra fields if they were not
  // encoded; the service must read the name back whole.
  const Value params{{"listname", "road & trip=1"}, {"uid", "42"}};
  auto p = post("playlist.create", &params);
  ASSERT_TRUE(finish(p));
  const auto r = service.requestsFor("playlist.create").at(0);
  EXPECT_EQ(r.httpMethod, "POST");
  // The caller's field must not also appear in the URL, where just the common parameters belong.
  EXPECT_EQ(r.query.count("listname"), 0u);
  EXPECT_EQ(r.query.at("api_version"), "4");
  EXPECT_EQ(r.query.count("dolby_support"), 0u);
  EXPECT_EQ(r.form, (std::map<std::string, std::string>{{"listname", "road & trip=1"}, {"uid", "42"}}));

  auto postUrl = std::make_shared<Outcome>();
  // POSTURL takes a finished URL: its own query stays as it is, and the caller's parameters still
  // go into the body.
  API::POSTURL(url("playlist.edit", Value{{"q", "1"}}), &params, true, onSuccess(postUrl), onFailure(postUrl));
  ASSERT_TRUE(finish(postUrl));
  const auto e = service.requestsFor("playlist.edit").at(0);
  EXPECT_EQ(e.query.at("q"), "1");
  EXPECT_EQ(e.form.at("uid"), "42");
}

// The two roads write the screen scale differently, 3.00 for GET and 3.0 for POST, so the agents
// are compared as whole strings.
TEST_F(ApiServiceTest, UserAgentsOfBothRoads) {
  auto g = get(url(kProbe));
  ASSERT_TRUE(finish(g));
  auto p = post(kProbe);
  ASSERT_TRUE(finish(p));
  const auto seen = service.requestsFor(kProbe);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("User-Agent"), "MelvoSDK/1.2.0 (iPhone; iOS 14.2; Scale/3.00)");
  EXPECT_EQ(seen[1].header("User-Agent"), "MelvoSDK/1.2.0 (iPhone; iOS 14.2; Scale/3.0)");
}

TEST_F(ApiServiceTest, TransportReplacesUserAgentAndCookieOnlyWhenItHasCookies) {
  struct Case {
    bool useCookies;
    bool storedCookie;
    std::string expectedCookie;
  };
  // The caller's Cookie header gives way only when cookies are switched on and the store has one
  // for the URL. With either condition missing, "mine=1" is sent unchanged.
  for (const Case& c : {Case{false, true, "mine=1"}, Case{true, false, "mine=1"}, Case{true, true, "s=2"}}) {
    CookieStorage::shared().removeAll();
    if (c.storedCookie) CookieStorage::shared().setFromResponse({"s=2; Path=/"}, service.baseUrl() + "/");
    service.clearRequests();
    const NetworkWrapper::Headers headers{{"User-Agent", "Other/1.0"}, {"Cookie", "mine=1"}, {"X-Extra", "x"}};
    auto o = std::make_shared<Outcome>();
    NetworkWrapper::sharedInstance().request(
        NetworkWrapper::RequestMethod::GET, url(kProbe), nullptr, c.useCookies, false, 3, -1, &headers, nullptr,
        [o](const platform::HttpResponse* response, const Value&) {
          o->done = o->succeeded = true;
          EXPECT_NE(response, nullptr);
        },
        [o](const OptionalError&) { o->done = true; });
    ASSERT_TRUE(finish(o));
    const auto r = service.requestsFor(kProbe).at(0);
    EXPECT_EQ(r.header("Cookie"), c.expectedCookie);
    EXPECT_EQ(r.header("X-Extra"), "x");
    // The caller's "Other/1.0" is replaced in all three rows, whatever happens to the cookie,
    // while X-Extra goes through untouched.
    EXPECT_EQ(r.header("User-Agent"), "MelvoSDK/1.2.0 (iPhone; iOS 14.2; Scale/3.0)");
  }
}

// The body is "{}" in every row, so just the content type and the code passed to the transport
// decide the result.
TEST_F(ApiServiceTest, AcceptableContentTypes) {
  struct Case {
    const char* contentType;
    int code;
    bool succeeds;
  };
  // Each code stands for its own choice of accepted types. application/xml passes with 0 and 4 but
  // not with 3, while application/json passes with 3 but not with 0.
  const std::vector<Case> cases = {
      {"text/plain", 1, true},        {"text/plain", 2, false},         {"text/plain", 3, false},
      {"application/json", 0, false}, {"application/json", 3, true},    {"text/html", 2, true},
      {"application/xml", 0, true},   {"application/xml", 3, false},    {"application/xml", 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.contentType) + " code " + std::to_string(c.code));
    ScriptedReply reply = jsonText("{}");
    reply.contentType = c.contentType;
    service.script(kProbe, reply);
    auto o = std::make_shared<Outcome>();
    NetworkWrapper::sharedInstance().request(
        NetworkWrapper::RequestMethod::POST, url(kProbe), nullptr, false, false, c.code, -1, nullptr, nullptr,
        [o](const platform::HttpResponse*, const Value&) { o->done = o->succeeded = true; },
        [o](const OptionalError&) { o->done = true; });
    ASSERT_TRUE(finish(o));
    EXPECT_EQ(o->succeeded, c.succeeds);
  }
}

// Numbers outside the known range give no method at all. PATCH has a value of its own, but the
// transport refuses to send it.
TEST_F(ApiServiceTest, UnsupportedMethodsFailWithoutSendingAnything) {
  EXPECT_EQ(NetworkWrapper::requestMethodFrom(9), std::nullopt);
  EXPECT_EQ(NetworkWrapper::requestMethodFrom(-1), std::nullopt);
  EXPECT_EQ(NetworkWrapper::requestMethodFrom(5), NetworkWrapper::RequestMethod::PATCH);
  auto o = std::make_shared<Outcome>();
  NetworkWrapper::sharedInstance().request(
      NetworkWrapper::RequestMethod::PATCH, url(kProbe), nullptr, false, false, 3, -1, nullptr, nullptr,
      [o](const platform::HttpResponse*, const Value&) { o->done = o->succeeded = true; },
      [o](const OptionalError& e) {
        o->done = true;
        o->error = e;
      });
  // The refusal is not reported from inside request(): the caller hears of it when the loop runs,
  // as with a request that was sent.
  EXPECT_FALSE(o->done);
  world().runUntilIdle();
  ASSERT_TRUE(o->done);
  EXPECT_FALSE(o->succeeded);
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(ApiServiceTest, CancelAllReachesOnlyTheTransport) {
  service.script(kProbe, ScriptedReply::delayed(60s).repeat(2));
  auto g = get(url(kProbe));
  auto p = post(kProbe);
  // Both requests must have reached the service first, so that the cancellation meets them while
  // they wait for their replies.
  ASSERT_TRUE(service.waitForRequests(2, 10s));
  NetworkWrapper::sharedInstance().cancelAllOperations();
  ASSERT_TRUE(finish(p));
  ASSERT_TRUE(p->error);
  EXPECT_EQ(p->error->code, static_cast<int>(HttpErrorCode::Cancelled));
  world().runUntilIdle();
  // The POST runs through NetworkWrapper and is cancelled there. The GET does not, so it is still
  // waiting after the loop has drained.
  EXPECT_FALSE(g->done);
  // Cancelling at the HTTP client ends the GET as well, so the test does not leave a request
  // waiting for its delayed reply.
  platform::HttpClient::shared().cancelAll();
  ASSERT_TRUE(finish(g));
}

TEST_F(ApiServiceTest, PostProgressCountsEveryByteOnce) {
  network(ReachabilityStatus::Cellular);
  const size_t bytes = 300000;
  service.script(kProbe, ScriptedReply::hugeBody(bytes));
  auto p = post(kProbe);
  ASSERT_TRUE(finish(p));
  EXPECT_TRUE(p->succeeded);
  // 300000 bytes are counted as 300.0, and the tolerance of 0.01 is 10 bytes. Adding up running
  // totals instead of the increase between progress reports would give far more. The reply's bytes
  // are recorded under "sent", and the received counter stays at 0.
  EXPECT_NEAR(DataCounters::sharedManager().getApiDataSent(), bytes / 1000.0, 0.01);
  EXPECT_EQ(DataCounters::sharedManager().getApiDataReceived(), 0);
}

// Puts a recognisable value into the cookie, the query and the form, and then requires that
// nothing at all is printed during both requests, not just that these words are missing.
TEST_F(ApiServiceTest, NothingAboutARequestReachesStandardOutput) {
  CookieStorage::shared().setFromResponse({"secret=s3cr3t; Path=/"}, service.baseUrl() + "/");
  const Value params{{"password", "hunter2"}};
  testing::internal::CaptureStdout();
  auto g = get(url(kProbe, params));
  ASSERT_TRUE(finish(g));
  auto p = post(kProbe, &params);
  ASSERT_TRUE(finish(p));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
}

TEST_F(ApiServiceTest, DownloadsIntoDocumentsOnce) {
  const std::string fontUrl = service.baseUrl() + "/media/probe.mp3";
  // A script can also be tied to a path, which is how a file download is answered, as it carries
  // no method name.
  service.script("/media/probe.mp3", ScriptedReply::plainText("font bytes"));
  struct Result {
    bool done = false, ok = false;
    std::string name;
  };
  auto download = [&](const std::string& from, const std::string& name) {
    auto r = std::make_shared<Result>();
    NetworkWrapper::sharedInstance().downloadFile(from, name, [r](bool ok, const std::string& n) {
      r->done = true;
      r->ok = ok;
      r->name = n;
    });
    return r;
  };
  auto first = download(fontUrl, "Lato-Regular.ttf");
  ASSERT_TRUE(world().runUntil([&] { return first->done; }, 10s));
  EXPECT_TRUE(first->ok);
  EXPECT_EQ(first->name, "Lato-Regular.ttf");
  const auto file = platform::Sandbox::current().documents() / "Lato-Regular.ttf";
  ASSERT_TRUE(std::filesystem::exists(file));

  // The same name again: success at once, nothing fetched.
  const size_t before = service.requestCount();
  auto second = download(fontUrl, "Lato-Regular.ttf");
  // The file already exists, so the callback runs inside downloadFile() and the result is there
  // without a turn of the loop.
  EXPECT_TRUE(second->done);
  EXPECT_TRUE(second->ok);
  EXPECT_EQ(service.requestCount(), before);

  // A failed download reports false; a name that is not one plain component is refused.
  service.script("/media/missing.mp3", ScriptedReply::htmlErrorPage(404));
  auto missing = download(service.baseUrl() + "/media/missing.mp3", "Lato-Bold.ttf");
  ASSERT_TRUE(world().runUntil([&] { return missing->done; }, 10s));
  EXPECT_FALSE(missing->ok);
  EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::current().documents() / "Lato-Bold.ttf"));
  auto escape = download(fontUrl, "../escape.ttf");
  // Unlike the shortcut for an existing file, a refused name is reported later, from the loop.
  EXPECT_FALSE(escape->done);
  world().runUntilIdle();
  EXPECT_TRUE(escape->done);
  EXPECT_FALSE(escape->ok);
  // Looks one level above the documents directory, the place the name was aiming at.
  EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::current().root() / "escape.ttf"));
}

// Follows the "geo" cookie through switching on, a failed attempt and switching off, and counts
// the launch-data requests that each step causes.
TEST_F(ApiServiceTest, ContentRegionSwitch) {
  // A copy for Wi-Fi in memory: only a forced refresh asks the service for launch data.
  MelvoDefaultConfig::sharedDefaultConfig().successAsyncDefaultConfig(Value{{"global_config", {{"k", 1}}}}, true);
  const auto refreshes = [&] { return service.requestsFor(MelvoDefaultConfig::kLaunchMethod).size(); };
  // First waits until the HTTP client has no active request and then drains the loop, so callbacks
  // have run before cookies and counts are read.
  const auto settle = [&] {
    world().runUntil([] { return platform::HttpClient::shared().activeCount() == 0; }, 10s);
    world().runUntilIdle();
  };
  // The sample service's own method answers with the "geo" cookie.
  MelvoCookieHandler::enableContentforROW();
  ASSERT_TRUE(world().runUntil([&] { return refreshes() == 1; }, 10s));
  settle();
  EXPECT_EQ(names(CookieStorage::shared().all()), (std::set<std::string>{"geo=row"}));
  EXPECT_EQ(names(CookieStorage::appGroup().all()), (std::set<std::string>{"geo=row"}));
  // The refresh went out with the new cookie.
  EXPECT_EQ(service.requestsFor(MelvoDefaultConfig::kLaunchMethod).back().cookies.count("geo"), 1u);

  // A failed request changes nothing.
  service.script(MelvoCookieHandler::kNonGeoContentMethod, ScriptedReply::htmlErrorPage(503));
  MelvoCookieHandler::enableContentforROW();
  // The record still holds the request of the first switch, so the failed one brings the count to
  // 2.
  ASSERT_TRUE(world().runUntil([&] { return service.requestsFor(MelvoCookieHandler::kNonGeoContentMethod).size() == 2; }, 10s));
  settle();
  // No refresh was started: the count is still the 1 from the successful switch.
  EXPECT_EQ(refreshes(), 1u);

  CookieStorage::shared().setFromResponse({"GEO=1; Path=/", "Geo=2; Path=/"}, service.baseUrl() + "/");
  MelvoCookieHandler::disableContentforROW();
  // Names are compared exactly and not without regard to case: "geo" and "GEO" are removed and
  // "Geo" stays. The check comes before settle(), so the removal happens within the call itself.
  EXPECT_EQ(names(CookieStorage::shared().all()), (std::set<std::string>{"Geo=2"}));
  // Switching off touches the shared store only; the app-group store keeps its copy.
  EXPECT_EQ(names(CookieStorage::appGroup().all()), (std::set<std::string>{"geo=row"}));
  settle();
  EXPECT_EQ(refreshes(), 2u);
  EXPECT_EQ(service.requestsFor(MelvoDefaultConfig::kLaunchMethod).back().cookies.count("geo"), 0u);
}

TEST_F(ApiServiceTest, ReachabilityListener) {
  auto& wrapper = NetworkWrapper::sharedInstance();
  std::vector<int> heard;
  // Without a listener reports are lost, the status still answers.
  Reachability::shared().setStatus(ReachabilityStatus::Cellular);
  world().runUntilIdle();
  // The status is read directly, so it is right even though monitoring through the wrapper has not
  // begun.
  EXPECT_EQ(wrapper.getCurrentReachabilityStatus(), NetworkWrapper::NetworkReachabilityStatus::reachableViaWWAN);
  EXPECT_TRUE(wrapper.isReachable());

  wrapper.setReachabilityStatusChangeBlock([&](NetworkWrapper::NetworkReachabilityStatus s) {
    EXPECT_TRUE(world().mainLoop().isMainThread());
    heard.push_back(static_cast<int>(s));
  });
  wrapper.startMonitoring();
  EXPECT_TRUE(heard.empty());  // never reported from inside startMonitoring
  world().runUntilIdle();
  Reachability::shared().setStatus(ReachabilityStatus::NotReachable);
  world().runUntilIdle();
  Reachability::shared().setStatus(ReachabilityStatus::WiFi);
  world().runUntilIdle();
  // The first entry is the state when monitoring started, cellular as 1, followed by the two
  // changes: not reachable as 0 and Wi-Fi as 2.
  EXPECT_EQ(heard, (std::vector<int>{1, 0, 2}));
  EXPECT_TRUE(static_cast<bool>(wrapper.networkListener()));
}

// The cookie rule of replies, without the network.
TEST(ReplyCookiesTest, EmptyAndExpiredCookiesAreDeletedOthersStored) {
  test::TestWorld tw;
  auto& shared = CookieStorage::shared();
  const std::string from = "https://www.melvo.com/api.php";
  // Fills both stores with the same three cookies, so that the rule for deleting can be seen to
  // act on one of them and not on the other.
  shared.setFromResponse({"gone=1; Path=/", "old=1; Path=/", "keep=1; Path=/"}, from);
  CookieStorage::appGroup().set(shared.all());

  platform::HttpResponse reply;
  reply.url = from;
  // The expiry times of "old" and "now" are one second apart, and just the earlier one counts as
  // past. "evil" names a domain that the replying host does not belong to, so it is not stored.
  reply.setCookies = {"gone=; Path=/",
                      "old=2; Path=/; Expires=Wed, 31 Dec 2025 23:59:59 GMT",
                      "now=1; Path=/; Expires=Thu, 01 Jan 2026 00:00:00 GMT",
                      "session=1; Path=/",
                      "evil=1; Domain=other.example; Path=/"};
  MelvoCookieHandler::setMelvoCookie(reply);
  EXPECT_EQ(names(shared.all()), (std::set<std::string>{"keep=1", "now=1", "session=1"}));
  auto group = names(CookieStorage::appGroup().all());
  // Mirroring adds and updates but does not remove: "gone" and "old" were deleted from the shared
  // store and are still here with their former values.
  EXPECT_EQ(group, (std::set<std::string>{"gone=1", "old=1", "keep=1", "now=1", "session=1"}));

  // A reply that sets nothing still mirrors the shared store.
  CookieStorage::appGroup().removeAll();
  MelvoCookieHandler::setMelvoCookie(platform::HttpResponse{});
  EXPECT_EQ(names(CookieStorage::appGroup().all()), names(shared.all()));
}

}  // namespace
}  // namespace melvo
