// The newer API models: the reply classification, and ApiManager runs against the local service.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "melvo/localservice/local_service.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "service/api_manager.h"
#include "service/api_url.h"
#include "service/base_api_model.h"
#include "service/response_status.h"
#include "support/refused_json.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using localservice::LocalService;
using localservice::ScriptedReply;
using namespace std::chrono_literals;

// Turns a JSON literal into the Value that replies and many expected results below are written in,
// so comparisons are between parsed values and the spacing of a literal plays no part.
Value json(const char* text) { return Value::parse(text); }

// ---------------------------------------------------------------------------------------------
// ResponseStatus

TEST(ResponseStatusTest, ClassifiesReplyDictionaries) {
  using C = ResponseStatus::Case;
  // The alias C above stands for the enum, because this local struct takes the name Case for a
  // row: a reply text and the kind expected from it.
  struct Case {
    const char* reply;
    C expected;
  };
  // With status "success", another status or none, a "data" member decides first and "results"
  // only in its absence: a non-empty array is success, any other value shown is contentOver. So
  // "data":[] beside "results":[1] gives contentOver. With neither member a non-empty dictionary
  // is success, and an empty one is contentOver. An "error" reply needs an error object whose
  // values are all strings and which has "msg", or it stays unknown.
  const std::vector<Case> cases = {
      // status "success": the payload decides
      {R"({"status":"success","data":[]})", C::contentOver},
      {R"({"status":"success","data":[{"id":"1"}]})", C::success},
      {R"({"status":"success","data":{}})", C::contentOver},
      {R"({"status":"success","data":{"id":"1"}})", C::contentOver},  // an object counts as empty
      {R"({"status":"success","data":null})", C::contentOver},
      {R"({"status":"success","data":"text"})", C::contentOver},
      {R"({"status":"success","data":[],"results":[1]})", C::contentOver},  // data wins when present
      {R"({"status":"success","results":[1]})", C::success},
      {R"({"status":"success","results":[]})", C::contentOver},
      {R"({"status":"success","modules":{"m":{}}})", C::success},
      {R"({"status":"success"})", C::success},
      // no status, or another one
      {R"({})", C::contentOver},
      {R"({"id":"1","title":"x"})", C::success},
      {R"({"data":[1]})", C::success},
      {R"({"data":[]})", C::contentOver},
      {R"({"status":"pending","data":[]})", C::contentOver},
      {R"({"status":5,"data":[1]})", C::success},
      // "failure"
      {R"({"status":"failure"})", C::unknown},
      {R"({"status":"failure","message":"Broken"})", C::error},
      {R"({"status":"failure","error":{"msg":"x"}})", C::unknown},
      // "error"
      {R"({"status":"error","error":{"msg":"content_over"}})", C::contentOver},
      {R"({"status":"error","error":{"msg":"Nope","code":"INPUT_INVALID"}})", C::error},
      {R"({"status":"error","error":{"code":5}})", C::unknown},
      {R"({"status":"error","error":{"msg":"x","code":5}})", C::unknown},  // not all strings
      {R"({"status":"error","error":{"code":"X"}})", C::unknown},
      {R"({"status":"error","error":{}})", C::unknown},
      {R"({"status":"error","error":"msg"})", C::unknown},
      {R"({"status":"error"})", C::unknown},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed reply
  // text tells which row it was.
  for (const auto& c : cases) {
    EXPECT_EQ(ResponseStatus(json(c.reply)).kind(), c.expected) << c.reply;
  }
}

// The two error forms store their text differently: "failure" turns the top-level message into an
// error with domain "Error" and code -1, while "error" keeps the whole error object as userInfo.
// ApiError::custom must find the text in both.
TEST(ResponseStatusTest, ErrorsCarryTheServiceText) {
  const ResponseStatus failure(json(R"({"status":"failure","message":"Broken"})"));
  // ASSERT, because the lines after it dereference the optional and would have nothing to read if
  // the reply had been classified without an error.
  ASSERT_TRUE(failure.errorValue());
  EXPECT_EQ(failure.errorValue()->domain, "Error");
  EXPECT_EQ(failure.errorValue()->code, -1);
  EXPECT_EQ(failure.errorValue()->localizedDescription(), "Broken");
  EXPECT_EQ(ApiError::custom(*failure.errorValue()).message(), "Broken");

  const ResponseStatus error(json(R"({"status":"error","error":{"msg":"Nope","code":"INPUT_INVALID"}})"));
  ASSERT_TRUE(error.errorValue());
  // The complete object is kept, "code" included, and not just the "msg" that is shown to the
  // user.
  EXPECT_EQ(error.errorValue()->userInfo, json(R"({"msg":"Nope","code":"INPUT_INVALID"})"));
  EXPECT_EQ(ApiError::custom(*error.errorValue()).message(), "Nope");
}

// Two error statuses are equal only if the errors they carry are equal too: "Nope" matches a
// separately parsed "Nope" but not "Other", though the kind is error in all three. A
// default-constructed status equals unknown().
TEST(ResponseStatusTest, Equality) {
  const ResponseStatus nope(json(R"({"status":"error","error":{"msg":"Nope"}})"));
  const ResponseStatus nopeAgain(json(R"({"status":"error","error":{"msg":"Nope"}})"));
  const ResponseStatus other(json(R"({"status":"error","error":{"msg":"Other"}})"));
  EXPECT_EQ(nope, nopeAgain);
  EXPECT_NE(nope, other);
  EXPECT_NE(nope, ResponseStatus::unknown());
  EXPECT_EQ(ResponseStatus::success(), ResponseStatus(json(R"({"status":"success"})")));
  EXPECT_NE(ResponseStatus::success(), ResponseStatus::contentOver());
  EXPECT_EQ(ResponseStatus(), ResponseStatus::unknown());
}

// ---------------------------------------------------------------------------------------------
// Models against the local service

constexpr const char* kFeedMethod = "test.feed";

// One call of the delegate. Message and title stay empty for a success. Both the main-loop flag
// and the thread id are kept, because outcomes of replies are checked against the loop and early
// failures against the calling thread.
struct Outcome {
  bool success = false;
  std::string message;
  std::string title;
  Value params;
  bool onMainLoop = false;
  std::thread::id thread;
};

// Both callbacks append to one vector, so its size is the number of reports and its order is their
// order of arrival. There is no lock: the one test that reports from a worker thread joins that
// thread before it reads the vector.
class RecordingDelegate : public ApiProtocol {
 public:
  explicit RecordingDelegate(platform::RunLoop& loop) : loop_(loop) {}
  void didFetchSuccessfully(const Value& params) override { add(true, "", "", params); }
  void didFail(const MelvoError& error, const Value& params) override {
    add(false, error.message(), error.title(), params);
  }
  std::vector<Outcome> outcomes;

 private:
  void add(bool success, std::string message, std::string title, const Value& params) {
    // The loop check and the thread id have to be taken inside the callback; read later, they
    // would describe the test's own thread.
    outcomes.push_back({success, std::move(message), std::move(title), params, loop_.isMainThread(),
                        std::this_thread::get_id()});
  }
  // Held by reference, so the loop must outlive the delegate. In the fixture the World is declared
  // earlier and therefore destroyed later.
  platform::RunLoop& loop_;
};

// A model whose inputs and failures are plain fields. A test sets them before makeGetRequest() to
// choose the method, the parameters, an error from getParams() or an error from parseData().
class PaginatedFeed : public BaseApiModel {
 public:
  std::string apiEndPoint() override { return method; }
  // The counter goes up before the error check, so a call that fails is counted as well. When
  // thrown is set it wins over params.
  ParamsResult getParams() override {
    ++paramsAsked;
    if (thrown) return *thrown;
    return params;
  }
  // The check compares addresses, not contents, so an equal copy of the text would leave
  // handedKeptText false. It also needs originalData to be filled before this call. The base parse
  // runs in either case, and dataError is what the caller gets back: empty by default, so replies
  // pass unless a test sets it.
  std::optional<ThrownError> parseData(const std::string& data, const Value& p) override {
    // The reply's text is held once: the bytes handed here are those the model keeps.
    handedKeptText = originalData && &*originalData == &data;
    BaseApiModel::parseData(data, p);
    return dataError;
  }
  bool handedKeptText = false;
  std::string method = kFeedMethod;
  Value params = {{"p", "1"}, {"n", "10"}};
  std::optional<ThrownError> thrown;
  std::optional<ThrownError> dataError;
  int paramsAsked = 0;
};

// Uses the same endpoint as PaginatedFeed, so one scripted reply serves both and the class name is
// what tells their outcomes apart.
class ModuleFeed : public BaseApiModel {
 public:
  std::string apiEndPoint() override { return kFeedMethod; }
};

// A user-facing error of some feature.
class QuotaError : public MelvoError {
 public:
  std::string title() const override { return "Slow down"; }
  // A text of its own shows whether this very error reached the delegate or was replaced by a
  // general one such as ApiError::invalidParams().
  std::string message() const override { return "Too many requests"; }
};

// Each test gets a new service, World, delegate and model. The order of the members matters both
// for building them and for taking them down.
class ApiModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test goes on without a service.
    ASSERT_TRUE(service.start()) << service.lastError();
    // The base URL is read only after start() has succeeded, and it must be set before a model
    // builds its request URL.
    ApiHosts::setApiServerHostName(service.baseUrl());
    model->delegate = delegate;
  }
  test::DrivenWorld& world() { return tw.world(); }
  // The count is the total in the vector, not the number of new outcomes: after one finished
  // request the next wait is finish(2), unless the vector was cleared. Because the condition is
  // >=, this does not notice a surplus report; tests that need exactly one also run the loop until
  // idle and check the size.
  bool finish(size_t count = 1) {
    return world().runUntil([&] { return delegate->outcomes.size() >= count; }, 10s);
  }

  LocalService service;  // outlives the World
  test::TestWorld tw;
  // Takes its loop from tw in the initialiser, so it must stay declared after tw.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(tw.world().mainLoop());
  std::shared_ptr<PaginatedFeed> model = std::make_shared<PaginatedFeed>();
};

// Every row sends one real request and then checks the number of reports, the loop they came on,
// the parameters, the model's status and the error text.
TEST_F(ApiModelTest, EachReplyEndsInOneOutcomeOnTheMainLoop) {
  const std::string invalidData = ApiError::invalidData().message();
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool success;
    ResponseStatus::Case status;  // after the reply (unknown when the model never parsed one)
    std::string message;          // of a failure ("*": any non-empty text)
  };
  // The status column shows how far a reply got. A service error is parsed and gives kind error,
  // while a 500 or a broken body leaves the new model at unknown. A contentOver reply is still a
  // success for the delegate. A top-level array is treated as the "data" of a success, so "[]"
  // ends as contentOver and an array of two dictionaries as success.
  std::vector<Case> cases = {
      {"items", ScriptedReply::json(json(R"({"status":"success","data":[{"id":"1"}]})")), true,
       ResponseStatus::Case::success, ""},
      // An error status fails whatever its body says (a gateway's answer during an outage).
      {"a 500 status with a success body", ScriptedReply::json(json(R"({"status":"success","data":[1]})"), 500),
       false, ResponseStatus::Case::unknown, invalidData},
      {"a 503 with a gateway's message", ScriptedReply::json(json(R"({"message":"Service Unavailable"})"), 503),
       false, ResponseStatus::Case::unknown, invalidData},
      {"no more content", ScriptedReply::json(json(R"({"status":"error","error":{"msg":"content_over"}})")), true,
       ResponseStatus::Case::contentOver, ""},
      {"array of dictionaries", ScriptedReply::json(json(R"([{"id":"1"},{"id":"2"}])")), true,
       ResponseStatus::Case::success, ""},
      {"empty array", ScriptedReply::json(json("[]")), true, ResponseStatus::Case::contentOver, ""},
      {"service error", ScriptedReply::json(json(R"({"status":"error","error":{"msg":"Nope"}})")), false,
       ResponseStatus::Case::error, "Nope"},
      {"failure with message", ScriptedReply::json(json(R"({"status":"failure","message":"Broken"})")), false,
       ResponseStatus::Case::error, "Broken"},
      {"unreadable error", ScriptedReply::json(json(R"({"status":"error","error":{"code":5}})")), false,
       ResponseStatus::Case::unknown, "No Response from Server"},
      {"array of strings", ScriptedReply::json(json(R"(["a","b"])")), false, ResponseStatus::Case::unknown,
       invalidData},
      {"top-level scalar", ScriptedReply::plainText("42"), false, ResponseStatus::Case::unknown, invalidData},
      {"broken JSON", ScriptedReply::malformedJson(), false, ResponseStatus::Case::unknown, invalidData},
      {"empty body", ScriptedReply::emptyBody(), false, ResponseStatus::Case::unknown, invalidData},
      {"HTML page", ScriptedReply::htmlErrorPage(503), false, ResponseStatus::Case::unknown, invalidData},
      {"dropped connection", ScriptedReply::dropConnection(), false, ResponseStatus::Case::unknown, "*"},
      {"nested 512 levels", ScriptedReply::plainText(test::withMember(test::nestedObject(512), R"("status":"success")")),
       true, ResponseStatus::Case::success, ""},
  };
  // What the reader of outside JSON refuses never reaches the model.
  for (const auto& refused : test::refusedJsonTexts()) {
    cases.push_back({refused.name, ScriptedReply::plainText(refused.text), false, ResponseStatus::Case::unknown,
                     invalidData});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->outcomes.clear();
    // A new model per row is needed because a failed request leaves the earlier status in place:
    // after the "items" row a reused model would still say success where a later row expects
    // unknown.
    model = std::make_shared<PaginatedFeed>();
    model->delegate = delegate;
    // Every attempt gets the same answer: the transport may send a GET once more when its
    // pooled connection dropped.
    service.clearScripts(kFeedMethod);
    ScriptedReply reply = c.reply;
    service.script(kFeedMethod, reply.always());
    model->makeGetRequest();
    // The request is already marked as running when makeGetRequest() returns, but nothing has been
    // reported: the outcome of a sent request waits for the loop to run.
    EXPECT_TRUE(model->apiInProgress);
    EXPECT_TRUE(delegate->outcomes.empty());
    ASSERT_TRUE(finish());
    // finish() stops at the first outcome. Draining the loop gives a second one the chance to
    // appear before the size is checked.
    world().runUntilIdle();
    ASSERT_EQ(delegate->outcomes.size(), 1u);
    const Outcome& o = delegate->outcomes[0];
    EXPECT_EQ(o.success, c.success);
    EXPECT_TRUE(o.onMainLoop);
    // The delegate gets the model's own parameters plus "ApiType", which here is the class name.
    EXPECT_EQ(o.params, json(R"({"p":"1","n":"10","ApiType":"PaginatedFeed"})"));
    EXPECT_FALSE(model->apiInProgress);
    EXPECT_EQ(model->status.kind(), c.status);
    // The text of a dropped connection comes from the transport, so the row asks only that there
    // is one.
    if (c.message == "*") {
      EXPECT_FALSE(o.message.empty());
    } else {
      EXPECT_EQ(o.message, c.message);
    }
    if (!c.success) {
      EXPECT_EQ(o.title, ApiError::kTitle);
    }
    EXPECT_EQ(model->paramsAsked, 2);  // once by the model, once by the manager
  }
}

// Two forms of the reply are kept: originalData holds the bytes as received, here a bare array,
// and originalJSON holds that array wrapped as the "data" of a success. latestParams holds the
// parameters without the added "ApiType".
TEST_F(ApiModelTest, TheModelKeepsTheReplyItWasGiven) {
  service.script(kFeedMethod, ScriptedReply::json(json(R"([{"id":"1"}])")));
  model->makeGetRequest();
  ASSERT_TRUE(finish());
  EXPECT_EQ(model->originalJSON, json(R"({"status":"success","data":[{"id":"1"}]})"));
  EXPECT_EQ(model->originalData, std::optional<std::string>(R"([{"id":"1"}])"));
  EXPECT_TRUE(model->handedKeptText) << "the reply's text was copied into the model";
  EXPECT_EQ(model->latestParams, json(R"({"p":"1","n":"10"})"));

  // A failure later leaves the last reply and its classification in place (every attempt drops:
  // the transport may send a GET once more when its pooled connection dropped).
  service.script(kFeedMethod, ScriptedReply::dropConnection().always());
  model->makeGetRequest();
  // The first outcome is still in the vector, so the second request is finished when there are
  // two.
  ASSERT_TRUE(finish(2));
  EXPECT_FALSE(delegate->outcomes[1].success);
  // A dropped connection brings no reply to classify, so the status still describes the first one.
  EXPECT_EQ(model->status, ResponseStatus::success());
  EXPECT_EQ(model->originalJSON, json(R"({"status":"success","data":[{"id":"1"}]})"));
}

// Errors found while a request is being prepared are reported inside makeGetRequest() itself, on
// whichever thread called it, unlike the outcome of a request that was sent.
TEST_F(ApiModelTest, FailuresBeforeTheRequestRunAtOnceOnTheCallingThread) {
  struct Case {
    const char* name;
    std::function<void(PaginatedFeed&)> setUp;
    std::string message;
    Value params;
  };
  // The first two rows fail in getParams(), so there are no parameters to hand back and just
  // "ApiType" is reported. The third gets its parameters and fails at the URL, so they are all
  // reported. A MelvoError keeps its own message; another error is replaced by the invalidParams
  // text.
  const std::vector<Case> cases = {
      {"a user-facing error", [](PaginatedFeed& m) { m.thrown = ThrownError{std::make_shared<QuotaError>(), Error()}; },
       "Too many requests", json(R"({"ApiType":"PaginatedFeed"})")},
      {"another error", [](PaginatedFeed& m) { m.thrown = ThrownError::of(Error("Parse", 3)); },
       ApiError::invalidParams().message(), json(R"({"ApiType":"PaginatedFeed"})")},
      {"no URL for this method", [](PaginatedFeed& m) { m.method = "content.get&evil=1"; },
       ApiError::invalidURL().message(), json(R"({"p":"1","n":"10","ApiType":"PaginatedFeed"})")},
  };
  // On the test's own thread alone, "calling thread" and "main loop" would be the same. The worker
  // run tells them apart.
  for (const bool fromWorker : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fromWorker ? " (worker thread)" : ""));
      delegate->outcomes.clear();
      model = std::make_shared<PaginatedFeed>();
      model->delegate = delegate;
      c.setUp(*model);
      std::thread::id caller;
      if (fromWorker) {
        std::thread worker([&] {
          caller = std::this_thread::get_id();
          model->makeGetRequest();
        });
        // The join must come before caller and the outcomes are read: it orders the worker's
        // writes before the reads below.
        worker.join();
      } else {
        caller = std::this_thread::get_id();
        model->makeGetRequest();
      }
      ASSERT_EQ(delegate->outcomes.size(), 1u);  // before the loop ran
      EXPECT_EQ(delegate->outcomes[0].thread, caller);
      EXPECT_EQ(delegate->outcomes[0].message, c.message);
      EXPECT_EQ(delegate->outcomes[0].params, c.params);
      EXPECT_FALSE(model->apiInProgress);
      // Nothing may have been queued besides the report already made, so the size is checked again
      // after the loop has run.
      world().runUntilIdle();
      EXPECT_EQ(delegate->outcomes.size(), 1u);
    }
  }
  // Covers all six runs, three rows on two threads, since the service's record is not cleared in
  // between.
  EXPECT_EQ(service.requestsFor(kFeedMethod).size(), 0u);
}

// The reply itself would count as a success, so this shows that an error from parseData() replaces
// that success instead of following it. The delegate's text is the "msg" in the error's user info.
TEST_F(ApiModelTest, AFailingByteParserEndsTheRequestOnceAsAFailure) {
  model->dataError = ThrownError::of(Error("Parse", 7, Value{{"msg", "bad bytes"}}));
  service.script(kFeedMethod, ScriptedReply::json(json(R"({"status":"success","data":[1]})")));
  model->makeGetRequest();
  ASSERT_TRUE(finish());
  world().runUntilIdle();
  ASSERT_EQ(delegate->outcomes.size(), 1u);
  EXPECT_FALSE(delegate->outcomes[0].success);
  EXPECT_EQ(delegate->outcomes[0].message, "bad bytes");
  EXPECT_FALSE(model->apiInProgress);
}

TEST_F(ApiModelTest, ApiTypeIsTheModelsOwnNameUnlessSet) {
  auto modules = std::make_shared<ModuleFeed>();
  modules->delegate = delegate;
  service.script(kFeedMethod, ScriptedReply::json(json(R"({"status":"success"})")).always());
  model->makeGetRequest();
  modules->makeGetRequest();
  ASSERT_TRUE(finish(2));
  // A set, because the two replies may arrive in either order.
  std::set<std::string> types;
  for (const auto& o : delegate->outcomes) types.insert(o.params.value("ApiType", ""));
  EXPECT_EQ(types, (std::set<std::string>{"PaginatedFeed", "ModuleFeed"}));
  EXPECT_EQ(modules->status, ResponseStatus::success());

  // siriApiType takes precedence over the class name, and also over an "ApiType" that the
  // parameters already contain: "from the caller" is reported as "x".
  model->siriApiType = "x";
  model->params["ApiType"] = "from the caller";  // replaced
  model->makeGetRequest();
  ASSERT_TRUE(finish(3));
  EXPECT_EQ(delegate->outcomes[2].params.value("ApiType", ""), "x");
  // Just the leading namespace is cut off: std::vector becomes "vector", while std::allocator in
  // its argument keeps its prefix.
  EXPECT_EQ(BaseApiModel::shortClassName(typeid(std::vector<int>)), "vector<int, std::allocator<int> >");
}

// One model has three requests running while its params change. Each report must use the values
// from the moment its own request started; reading the field on arrival would give "3" three
// times.
TEST_F(ApiModelTest, SeveralRequestsReportWithTheirOwnParameters) {
  service.script(kFeedMethod, ScriptedReply::json(json(R"({"status":"success","data":[1]})")).always());
  for (const char* page : {"1", "2", "3"}) {
    model->params["p"] = page;
    model->makeGetRequest();
  }
  ASSERT_TRUE(finish(3));
  // A multiset leaves the order of arrival open but still shows duplicates, which a set would
  // hide.
  std::multiset<std::string> pages;
  for (const auto& o : delegate->outcomes) pages.insert(o.params.value("p", ""));
  EXPECT_EQ(pages, (std::multiset<std::string>{"1", "2", "3"}));
}

// The store is empty for the first request and filled for the second, so the two show what the
// model itself sends and what the cookies add.
TEST_F(ApiModelTest, CookiesFollowTheRequestedUrlAndNoOtherHeaderIsAdded) {
  service.script(kFeedMethod, ScriptedReply::json(json(R"({"status":"success"})")).always());
  model->makeGetRequest();
  ASSERT_TRUE(finish());
  auto first = service.requestsFor(kFeedMethod);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(first[0].header("Cookie").has_value());
  EXPECT_FALSE(first[0].header("User-Agent").has_value());

  auto& store = platform::CookieStorage::shared();
  platform::Cookie here;
  here.name = "L";
  here.value = "english";
  here.domain = "127.0.0.1";
  // This cookie differs in name, value and domain but lies in the same store, so only matching
  // against the requested URL can keep it out of the request.
  platform::Cookie elsewhere = here;
  elsewhere.name = "I";
  elsewhere.value = "secret";
  elsewhere.domain = "melvo.com";
  elsewhere.hostOnly = false;
  store.set({here, elsewhere});
  model->makeGetRequest();
  ASSERT_TRUE(finish(2));
  auto second = service.requestsFor(kFeedMethod);
  ASSERT_EQ(second.size(), 2u);
  // Comparing the whole map also proves that "I" was not sent.
  EXPECT_EQ(second[1].cookies, (std::map<std::string, std::string>{{"L", "english"}}));
}

// An array among the values makes latestParams an empty object rather than a copy of the
// parameters. If getParams() fails, it has no value at all. Both are checked before the loop runs,
// so latestParams is settled within makeGetRequest().
TEST_F(ApiModelTest, ParametersThatAreNotHashableLeaveEmptyLatestParams) {
  service.script(kFeedMethod, ScriptedReply::json(json(R"({"status":"success"})")).always());
  model->params = {{"ids", Value::array({"1", "2"})}, {"p", "1"}};
  model->makeGetRequest();
  EXPECT_EQ(model->latestParams, Value::object());
  model->thrown = ThrownError::of(Error("Parse", 1));
  model->makeGetRequest();
  EXPECT_FALSE(model->latestParams.has_value());
  // One of the two outcomes was the immediate failure; the other is the reply to the first
  // request.
  ASSERT_TRUE(finish(2));
}

TEST_F(ApiModelTest, AVanishedDelegateGetsNothing) {
  service.script(kFeedMethod, ScriptedReply::json(json(R"({"status":"success","data":[1]})")));
  model->makeGetRequest();
  std::weak_ptr<RecordingDelegate> watch = delegate;
  delegate.reset();
  // The test held the only owning pointer: the model does not keep its delegate alive.
  EXPECT_TRUE(watch.expired());
  // finish() would read through the delegate that was just released, so the wait looks at the
  // model's own flag.
  ASSERT_TRUE(world().runUntil([&] { return !model->apiInProgress; }, 10s));
  // The reply is still parsed and classified when nobody is there to hear of it.
  EXPECT_EQ(model->status, ResponseStatus::success());
}

// The model lives on the stack, so no shared_ptr owns it. The call reports ApiError::unknown()
// before it returns, without a turn of the loop, and leaves apiInProgress false.
TEST_F(ApiModelTest, AModelThatIsNotSharedFailsAtOnce) {
  PaginatedFeed local;
  local.delegate = delegate;
  local.makeGetRequest();
  ASSERT_EQ(delegate->outcomes.size(), 1u);
  EXPECT_EQ(delegate->outcomes[0].message, ApiError::unknown().message());
  EXPECT_FALSE(local.apiInProgress);
}

}  // namespace
}  // namespace melvo
