// The server itself: lifecycle, dispatch, recording, scripting, stats and static files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "melvo/localservice/method_table.h"
#include "service_fixture.h"

namespace melvo::localservice::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// ---- lifecycle --------------------------------------------------------------------------------

TEST(LocalServiceLifecycle, StartsOnAnEphemeralLoopbackPortAndStopsCleanly) {
  LocalService service;
  // A failed start shows as false, with the reason in lastError(), so the assertion prints it. The
  // default options name no port; the one actually bound is read back through port().
  ASSERT_TRUE(service.start()) << service.lastError();
  EXPECT_TRUE(service.running());
  EXPECT_GT(service.port(), 0);
  EXPECT_EQ(service.baseUrl(), "http://127.0.0.1:" + std::to_string(service.port()));

  // The same client is used again after stop(), so the last check meets a service that did answer
  // at this address before.
  httplib::Client client(service.baseUrl());
  auto reply = client.Get("/api.php?__call=content.getBrowseModules");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);

  service.stop();
  EXPECT_FALSE(service.running());
  service.stop();  // a second stop is harmless
  // Bounds the last check to one second if the connection attempt hangs instead of being refused
  // at once.
  client.set_connection_timeout(1, 0);
  EXPECT_FALSE(client.Get("/api.php?__call=content.getBrowseModules"));
}

TEST(LocalServiceLifecycle, UsesTheGivenPortAndReportsABusyPort) {
  LocalService first;
  ASSERT_TRUE(first.start()) << first.lastError();

  LocalServiceOptions options;
  // Taking the port from a running service makes sure that it is busy; a fixed number could be
  // free on one machine and taken on another.
  options.port = first.port();
  LocalService second(options);
  EXPECT_FALSE(second.start());
  EXPECT_THAT(second.lastError(), HasSubstr(std::to_string(first.port())));

  // Read while the first service still runs, so the comparison below does not depend on what
  // port() answers after stop().
  int port = first.port();
  first.stop();
  // Same options as the second service, which failed: the start now succeeds because stop() has
  // given the port back.
  LocalService third(options);
  ASSERT_TRUE(third.start()) << third.lastError();
  EXPECT_EQ(third.port(), port);
}

TEST(LocalServiceLifecycle, ReportsAMissingCatalogue) {
  LocalServiceOptions options;
  // Nothing creates this folder under the temporary directory, so the start fails while looking
  // for its data, and the message has to say what was missing.
  options.resourcesDir = ::testing::TempDir() + "/no-such-resources";
  LocalService service(options);
  EXPECT_FALSE(service.start());
  EXPECT_THAT(service.lastError(), HasSubstr("catalogue"));
}

TEST(LocalServiceLifecycle, StopCutsAPendingDelayOrHoldShort) {
  // The two ways a reply can wait: for a time, and for a name that nobody releases. Each gets its
  // own service, since the test ends by stopping it.
  for (const ScriptedReply& pending : {ScriptedReply::delayed(std::chrono::hours(1)), ScriptedReply().holdUntil("never")}) {
    LocalService service;
    ASSERT_TRUE(service.start()) << service.lastError();
    service.script("content.getBrowseModules", pending);
    // Declared after the service, so the thread is joined before the service it refers to is
    // destroyed.
    std::jthread caller([&] {
      httplib::Client client(service.baseUrl());
      // With the library's short default read timeout the client would give up by itself, and the
      // expected failure would then prove nothing about stop().
      client.set_read_timeout(3600, 0);
      EXPECT_FALSE(client.Get("/api.php?__call=content.getBrowseModules"));
    });
    // The request is recorded before its reply goes out. Waiting for the record makes stop() meet
    // a reply that is really pending, not a connection still to come.
    ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
    service.stop();  // returns although the reply would wait for most of an hour, or for ever
    // The join returns only once the client's call has ended, so a reply still waiting after
    // stop() would show up here as a hang.
    caller.join();
  }
}

// ---- dispatch ---------------------------------------------------------------------------------

using Dispatch = ServiceTest;

TEST_F(Dispatch, UnknownMethodsAnswerWithTheFailureEnvelope) {
  // An unknown name, an empty name and no __call at all take the same path: HTTP 200, with the
  // failure told in the body.
  for (const std::string query : {"__call=no.suchMethod", "__call=", "x=1"}) {
    auto reply = client->Get(("/api.php?" + query).c_str());
    ASSERT_TRUE(reply) << query;
    EXPECT_EQ(reply->status, 200) << query;
    // With false as the last argument, text that is not JSON gives a discarded value instead of a
    // parse exception.
    Value body = Value::parse(reply->body, nullptr, false);
    EXPECT_EQ(body.value("status", ""), "failure") << query;
    // Indexing adds a null member when "error" is missing, so that case fails this assertion
    // rather than reading something absent.
    ASSERT_TRUE(body["error"].is_object()) << query;
    EXPECT_FALSE(body["error"].value("msg", "").empty()) << query;
  }
}

TEST_F(Dispatch, PostTakesTheMethodFromTheQueryAndParametersFromTheForm) {
  // The method name is only in the URL and the album id only in the body, so the right album comes
  // back only if both places are read.
  auto reply = client->Post("/api.php?__call=content.getAlbumDetails&_format=json", "albumid=2260002&modules=false",
                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);
  Value album = Value::parse(reply->body, nullptr, false);
  EXPECT_EQ(album.value("id", ""), "2260002");
  // Shows that the second form field arrived as well: modules=false leaves that key out of the
  // answer.
  EXPECT_FALSE(album.contains("modules"));
}

TEST_F(Dispatch, FormFieldsWinOverQueryParameters) {
  // Both places name an album, 2260001 in the query and 2260003 in the body, so the id in the
  // answer tells which one the handler was given.
  auto reply = client->Post("/api.php?__call=content.getAlbumDetails&albumid=2260001", "albumid=2260003",
                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);
  EXPECT_EQ(Value::parse(reply->body, nullptr, false).value("id", ""), "2260003");
}

TEST_F(Dispatch, RegisteredMethodsJoinAndReplaceTheTable) {
  EXPECT_TRUE(service.hasMethod("content.getAlbumDetails"));
  EXPECT_FALSE(service.hasMethod("user.echo"));
  // The handler gets a const call, yet what it writes to call.state outlasts the call:
  // stateSnapshot() reads the counter back below. The count starts from 0 because value() supplies
  // that default while the key is missing.
  service.registerMethod("user.echo", [](const ApiCall& call) {
    ApiResponse response(Value{{"status", "success"}, {"data", {{"said", call.paramOr("say", "")}}}});
    response.setCookies.push_back("I=abc; Path=/");
    call.state["echoes"] = call.state.value("echoes", 0) + 1;
    return response;
  });
  // Checks that parameters are decoded exactly once: a%20b%2Bc becomes "a b+c", while a second
  // pass would turn the plus into another space.
  auto reply = call("user.echo", "&say=a%20b%2Bc");
  ASSERT_TRUE(reply);
  EXPECT_EQ(Value::parse(reply->body)["data"]["said"], "a b+c");
  EXPECT_EQ(reply->get_header_value("Set-Cookie"), "I=abc; Path=/");
  EXPECT_EQ(service.stateSnapshot().value("echoes", 0), 1);

  // A name already in the table gets the new handler in place of the old one. A handler may also
  // return a plain Value, which converts to a response. The empty array cannot be mistaken for the
  // album object of the built-in answer.
  service.registerMethod("content.getAlbumDetails", [](const ApiCall&) { return Value::array(); });
  EXPECT_EQ(callJson("content.getAlbumDetails", "&albumid=2260001"), Value::array());
}

TEST_F(Dispatch, AHandlerThatThrowsGivesA500FailureAndTheServiceGoesOn) {
  // The return type has to be written out: a lambda that only throws would be deduced to return
  // void, which does not fit a handler.
  service.registerMethod("test.throws", [](const ApiCall&) -> ApiResponse {
    throw std::runtime_error("broken handler");
  });
  auto reply = call("test.throws");
  ASSERT_TRUE(reply);
  // A throwing handler differs from an unknown method, which answers 200, although both carry the
  // failure status in the body.
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(Value::parse(reply->body).value("status", ""), "failure");
  EXPECT_EQ(callJson("content.getAlbumDetails", "&albumid=2260001").value("id", ""), "2260001");
}

// ---- recording --------------------------------------------------------------------------------

using Recording = ServiceTest;

TEST_F(Recording, KeepsEveryPartOfARequest) {
  httplib::Headers headers = {{"User-Agent", "MelvoSDK/1.2.0 (iPhone; iOS 16.1; Scale/3.00)"},
                              {"Cookie", "I=token.1; P=abc"},
                              {"X-Extra", "one"}};
  // One request carries the cases that are easy to lose: an encoded space, a plus, a repeated key,
  // and a form value whose %26 must not be taken for the start of another field.
  auto reply = client->Post("/api.php?__call=content.getAlbumDetails&q=a%20b&v=1+2&dup=1&dup=2", headers,
                            "albumid=2260001&name=x%26y", "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);

  auto all = service.requests();
  ASSERT_EQ(all.size(), 1u);
  // Refers into the list fetched above, which therefore has to stay alive for the checks below.
  const RecordedRequest& r = all[0];
  EXPECT_EQ(r.httpMethod, "POST");
  EXPECT_EQ(r.path, "/api.php");
  EXPECT_EQ(r.apiMethod, "content.getAlbumDetails");
  // The raw query and the target stay as sent, still encoded. The maps and the list below hold
  // decoded text, where 1+2 has become "1 2".
  EXPECT_EQ(r.rawQuery, "__call=content.getAlbumDetails&q=a%20b&v=1+2&dup=1&dup=2");
  EXPECT_EQ(r.target, "/api.php?" + r.rawQuery);
  EXPECT_EQ(r.query.at("q"), "a b");
  EXPECT_EQ(r.query.at("v"), "1 2");
  // The map has room for one value per key and the last one wins. The list keeps both, in the
  // order sent, for tests that care about repeats.
  EXPECT_EQ(r.query.at("dup"), "2");
  EXPECT_THAT(r.queryList, ElementsAre(Pair("__call", "content.getAlbumDetails"), Pair("q", "a b"),
                                       Pair("v", "1 2"), Pair("dup", "1"), Pair("dup", "2")));
  EXPECT_EQ(r.form.at("albumid"), "2260001");
  EXPECT_EQ(r.form.at("name"), "x&y");
  EXPECT_EQ(r.body, "albumid=2260001&name=x%26y");
  EXPECT_EQ(r.cookies.at("I"), "token.1");
  EXPECT_EQ(r.cookies.at("P"), "abc");
  // Header names are looked up without regard to case: sent as User-Agent, found as user-agent. A
  // header that was not sent gives an empty optional.
  EXPECT_EQ(r.header("user-agent").value_or(""), "MelvoSDK/1.2.0 (iPhone; iOS 16.1; Scale/3.00)");
  EXPECT_EQ(r.header("x-extra").value_or(""), "one");
  EXPECT_FALSE(r.header("X-Missing"));
  EXPECT_FALSE(r.tls);
  // Numbering starts at 1, not 0.
  EXPECT_EQ(r.sequence, 1u);
}

TEST_F(Recording, NonFormBodiesAreKeptButNotReadAsFields) {
  // The JSON text contains an equals sign, so reading it as a form would produce a bogus field.
  // The content type decides whether fields are read at all.
  ASSERT_TRUE(client->Post("/api.php?__call=content.getBrowseModules", R"({"a":"b=c"})", "application/json"));
  auto r = service.requests().at(0);
  EXPECT_EQ(r.body, R"({"a":"b=c"})");
  EXPECT_TRUE(r.form.empty());
}

TEST_F(Recording, FiltersByMethodOrPathAndClears) {
  ASSERT_TRUE(call("content.getAlbumDetails", "&albumid=2260001"));
  ASSERT_TRUE(call("content.getBrowseModules"));
  ASSERT_TRUE(call("content.getAlbumDetails", "&albumid=2260002"));
  // Not an API call, but counted and recorded all the same, which makes the total four while the
  // path /api.php matches three.
  ASSERT_TRUE(client->Get("/artwork/x-50x50.jpg"));

  EXPECT_EQ(service.requestCount(), 4u);
  auto albums = service.requestsFor("content.getAlbumDetails");
  // Asserted because the next line indexes the second entry. The matches come in order of arrival,
  // so that entry is album 2260002.
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_EQ(albums[1].query.at("albumid"), "2260002");
  // The same filter accepts an API method name or a request path. All API calls share one path, so
  // filtering by it returns them whatever their method.
  EXPECT_EQ(service.requestsFor("/artwork/x-50x50.jpg").size(), 1u);
  EXPECT_EQ(service.requestsFor("/api.php").size(), 3u);

  service.clearRequests();
  // Clearing sets the count back to zero as well as emptying the list, so later waits count from
  // here.
  EXPECT_EQ(service.requestCount(), 0u);
  ASSERT_TRUE(call("content.getBrowseModules"));
  EXPECT_TRUE(service.waitForRequests(1, std::chrono::seconds(1)));
}

// A service that runs for a long time keeps its most recent requests, not all of them (each takes
// a kilobyte or two), and still counts them all; one that keeps none only counts. Its analytics
// batches are kept alike.
TEST(RecordingWindow, KeepsOnlyTheMostRecentRequestsAndCountsThemAll) {
  // One window smaller than the five requests sent, and one that keeps nothing at all.
  for (const std::size_t kept : {std::size_t{3}, std::size_t{0}}) {
    SCOPED_TRACE(kept);
    LocalServiceOptions options;
    options.webSocketEndpoint = false;
    options.recordsKept = kept;
    LocalService service(options);
    // A fatal assertion would leave the whole test; recording the failure and going on still tries
    // the other window size.
    if (!service.start()) {
      ADD_FAILURE() << service.lastError();
      continue;
    }
    httplib::Client client(service.baseUrl());
    for (int i = 1; i <= 5; ++i) {
      EXPECT_TRUE(client.Get(("/api.php?__call=content.getAlbumDetails&albumid=" + std::to_string(i)).c_str()));
    }
    // The wait works on the full count, not on the kept list, so five requests satisfy it even
    // when three or none of them are still held.
    EXPECT_TRUE(service.waitForRequests(5, std::chrono::seconds(1)));
    EXPECT_EQ(service.requestCount(), 5u);
    const auto requests = service.requests();
    EXPECT_EQ(requests.size(), kept);
    // Bounded by both sizes, so a list that came out too short fails the size check above without
    // being read past its end.
    for (std::size_t i = 0; i < kept && i < requests.size(); ++i) {
      // With three kept of five, the formula gives 5 - 3 + 1 + i, that is albums 3, 4 and 5.
      EXPECT_EQ(requests[i].param("albumid").value_or(""), std::to_string(5 - kept + 1 + i)) << "oldest first";
    }
    EXPECT_EQ(service.requestsFor("content.getAlbumDetails").size(), kept);
    // The analytics batches received keep as many, the newest.
    for (int i = 1; i <= 5; ++i) {
      // Each batch is an array of one row whose "ev" is the loop number, so the newest batch can
      // be told by its 5.
      httplib::Params form = {{"batch_params", Value::array({{{"ev", std::to_string(i)}}}).dump()}};
      EXPECT_TRUE(client.Post("/stats.php", form));
    }
    const auto batches = service.statsBatches();
    // Asserted because back() on an empty list is undefined. With nothing kept, the next line is
    // skipped for the same reason.
    ASSERT_EQ(batches.size(), kept);
    if (kept > 0) EXPECT_EQ(batches.back()[0]["ev"], "5");
    service.clearRequests();
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(client.Get("/api.php?__call=content.getBrowseModules"));
    EXPECT_TRUE(service.waitForRequests(1, std::chrono::seconds(1)));
    EXPECT_EQ(service.requestCount(), 1u);
    service.stop();
  }
}

// The plays the service records keep the newest hundred (one page of the largest size), so a
// long play does not grow the service with them.
TEST(ListeningHistory, KeepsTheNewestHundredPlays) {
  // The recording function is called directly on a state object, so no service has to run for 150
  // plays.
  Value state = Value::object();
  for (int i = 0; i < 150; ++i) {
    recordListeningHistoryPlay(state, Value{{"id", std::to_string(i)}}, 100.0 * i);
  }
  const Value& history = state[kListeningHistoryKey];
  ASSERT_EQ(history.size(), 100u);
  // Newest first: of the ids 0 to 149, the hundred that remain run from 149 at the front down to
  // 50 at the back. The fifty oldest, 0 to 49, have dropped out.
  EXPECT_EQ(history.front()["media"]["id"], "149");
  EXPECT_EQ(history.back()["media"]["id"], "50");
}

// ---- scripting --------------------------------------------------------------------------------

using Scripting = ServiceTest;

TEST_F(Scripting, StatusContentTypeBodyCookiesAndHeaders) {
  // The second argument is the HTTP status, which is set apart from the "status" text inside the
  // body.
  ScriptedReply reply = ScriptedReply::json({{"status", "error"}, {"error", {{"msg", "Invalid Name"}}}}, 500);
  reply.setCookies = {"I=one; Path=/; HttpOnly", "P=two; Path=/"};
  reply.headers = {{"X-Scripted", "yes"}};
  service.script("content.getAlbumDetails", reply);

  auto scripted = call("content.getAlbumDetails", "&albumid=2260001");
  ASSERT_TRUE(scripted);
  EXPECT_EQ(scripted->status, 500);
  EXPECT_EQ(scripted->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(Value::parse(scripted->body)["error"]["msg"], "Invalid Name");
  // Each cookie goes out in a header line of its own. Joined into one line, the count would be 1
  // and the client could not tell the cookies apart reliably.
  EXPECT_EQ(scripted->get_header_value_count("Set-Cookie"), 2u);
  EXPECT_EQ(scripted->get_header_value("Set-Cookie", 0), "I=one; Path=/; HttpOnly");
  EXPECT_EQ(scripted->get_header_value("X-Scripted"), "yes");

  // Once by default: the next call gets the catalogue again.
  EXPECT_EQ(callJson("content.getAlbumDetails", "&albumid=2260001").value("id", ""), "2260001");
}

TEST_F(Scripting, AStatusWithoutBodyKeepsTheNormalAnswer) {
  // A default reply sets no body, and that is what lets the usual answer through: only the status
  // is replaced, and the album still comes from the catalogue.
  ScriptedReply reply;
  reply.status = 503;
  service.script("content.getAlbumDetails", reply);
  auto scripted = call("content.getAlbumDetails", "&albumid=2260001");
  ASSERT_TRUE(scripted);
  EXPECT_EQ(scripted->status, 503);
  EXPECT_EQ(Value::parse(scripted->body).value("id", ""), "2260001");
}

TEST_F(Scripting, OnceRepeatAndAlwaysInTheOrderGiven) {
  // Scripts for one method queue up; a later one does not replace an earlier one. The first serves
  // two calls, the second serves one, and the fourth call finds the queue empty and gets the
  // normal JSON object.
  service.script("content.getBrowseModules", ScriptedReply::plainText("first", 201).repeat(2));
  service.script("content.getBrowseModules", ScriptedReply::plainText("then"));
  std::vector<std::string> bodies;
  for (int i = 0; i < 4; ++i) bodies.push_back(call("content.getBrowseModules")->body);
  EXPECT_EQ(bodies[0], "first");
  EXPECT_EQ(bodies[1], "first");
  EXPECT_EQ(bodies[2], "then");
  EXPECT_TRUE(Value::parse(bodies[3], nullptr, false).is_object());

  // A script marked always() is not used up by calls. It stays until it is cleared, here by method
  // name.
  service.script("content.getBrowseModules", ScriptedReply::plainText("always").always());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call("content.getBrowseModules")->body, "always");
  service.clearScripts("content.getBrowseModules");
  EXPECT_NE(call("content.getBrowseModules")->body, "always");
}

TEST_F(Scripting, ScriptsOfOneMethodLeaveOthersAlone) {
  // Set to last for every call, so the other method is answered normally while this script is
  // still in force, not after it has run out.
  service.script("content.getBrowseModules", ScriptedReply::emptyBody(204).always());
  EXPECT_EQ(callJson("content.getAlbumDetails", "&albumid=2260001").value("id", ""), "2260001");
  // Without an argument, the scripts of all methods are dropped.
  service.clearScripts();
  EXPECT_EQ(call("content.getBrowseModules")->status, 200);
}

TEST_F(Scripting, BadInputPresets) {
  // Each preset in this test serves a single call, so the next one can be scripted without
  // clearing first.
  service.script("content.getBrowseModules", ScriptedReply::malformedJson());
  auto malformed = call("content.getBrowseModules");
  ASSERT_TRUE(malformed);
  EXPECT_EQ(malformed->get_header_value("Content-Type"), "application/json");
  // The header promises JSON and the body does not parse, so a client cannot rely on the content
  // type alone.
  EXPECT_TRUE(Value::parse(malformed->body, nullptr, false).is_discarded());

  constexpr std::size_t kHuge = 8 * 1024 * 1024;
  service.script("content.getBrowseModules", ScriptedReply::hugeBody(kHuge));
  auto huge = call("content.getBrowseModules");
  ASSERT_TRUE(huge);
  // The size asked for is that of the whole body, JSON wrapping included, and the result is still
  // valid JSON: 8 * 1024 * 1024 gives exactly 8388608 bytes.
  EXPECT_EQ(huge->body.size(), kHuge);
  EXPECT_EQ(Value::parse(huge->body).value("status", ""), "success");

  service.script("content.getBrowseModules", ScriptedReply::wrongContentType());
  auto text = call("content.getBrowseModules");
  ASSERT_TRUE(text);
  EXPECT_THAT(text->get_header_value("Content-Type"), HasSubstr("text/plain"));
  // Only the label is wrong here. The body is still a JSON object, so a client that ignores the
  // content type could read it.
  EXPECT_TRUE(Value::parse(text->body, nullptr, false).is_object());

  service.script("content.getBrowseModules", ScriptedReply::htmlErrorPage(502));
  auto html = call("content.getBrowseModules");
  ASSERT_TRUE(html);
  EXPECT_EQ(html->status, 502);
  EXPECT_THAT(html->get_header_value("Content-Type"), HasSubstr("text/html"));

  service.script("content.getBrowseModules", ScriptedReply::emptyBody());
  auto empty = call("content.getBrowseModules");
  ASSERT_TRUE(empty);
  // Without an argument the empty reply has status 200, which sets it apart from the 204 passed
  // explicitly in the test above.
  EXPECT_EQ(empty->status, 200);
  EXPECT_TRUE(empty->body.empty());
}

TEST_F(Scripting, DroppedConnectionsBeforeAndDuringTheReply) {
  for (DropMode mode : {DropMode::kBeforeReply, DropMode::kMidBody}) {
    service.script("content.getAlbumDetails", ScriptedReply::dropConnection(mode));
    // A client of its own takes the broken connection, so the fixture's client is not the one that
    // has to recover.
    httplib::Client fresh(service.baseUrl());
    fresh.set_read_timeout(5, 0);
    auto reply = fresh.Get("/api.php?__call=content.getAlbumDetails&albumid=2260001");
    // A body cut off part-way counts as a failed call for the client too, even if the status line
    // had already arrived.
    EXPECT_FALSE(reply) << static_cast<int>(mode);
    // The service carries on.
    EXPECT_EQ(callJson("content.getAlbumDetails", "&albumid=2260001").value("id", ""), "2260001");
  }
  // Two modes, each with one dropped call and one normal call, make four: dropped requests are
  // recorded like the others.
  EXPECT_EQ(service.requestsFor("content.getAlbumDetails").size(), 4u);
}

TEST_F(Scripting, ByteRangesAreAnsweredAsAServerDoes) {
  // The whole file is fetched first, so the expected ranges follow from its real size and keep
  // holding if the clip changes.
  const std::string whole = client->Get("/media/Qk7Lm2Zx.mp3")->body;
  const std::string size = std::to_string(whole.size());
  // First byte of the last fifty. For a file of 1000 bytes, bytes=-50 would be answered as bytes
  // 950-999/1000.
  const std::string tail = std::to_string(whole.size() - 50);
  struct Case {
    // Empty means that the real media file answers; otherwise the script stands in for it.
    std::optional<ScriptedReply> script;
    std::string range;
    int status;
    std::string contentRange;
    std::string body;
  };
  // A scripted 206 that brings its own Content-Range, for a part other than the one asked for. The
  // request wants bytes 5-9 and must get 0-4 unchanged: the service may not cut the body a second
  // time.
  ScriptedReply lying = ScriptedReply::plainText("01234", 206);
  lying.headers = {{"Content-Range", "bytes 0-4/10"}};
  const std::vector<Case> cases = {
      {std::nullopt, "bytes=0-99", 206, "bytes 0-99/" + size, whole.substr(0, 100)},
      {std::nullopt, "bytes=100-", 206, "bytes 100-" + std::to_string(whole.size() - 1) + "/" + size, whole.substr(100)},
      {std::nullopt, "bytes=-50", 206, "bytes " + tail + "-" + std::to_string(whole.size() - 1) + "/" + size, whole.substr(whole.size() - 50)},
      {std::nullopt, "bytes=" + size + "-", 416, "bytes */" + size, ""},
      // A scripted body is a whole body too; a scripted part goes out as scripted.
      {ScriptedReply::plainText("0123456789"), "bytes=2-4", 206, "bytes 2-4/10", "234"},
      {lying, "bytes=5-9", 206, "bytes 0-4/10", "01234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    // Clears a script that the case before left unused, so each case starts from the real file.
    service.clearScripts();
    if (c.script) service.script("/media/Qk7Lm2Zx.mp3", *c.script);
    auto reply = client->Get("/media/Qk7Lm2Zx.mp3", {{"Range", c.range}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_THAT(reply->get_header_value("Content-Range"), ::testing::EndsWith(c.contentRange));
    // A scripted Content-Range has to take the place of a computed one; sending both would
    // contradict each other.
    EXPECT_EQ(reply->get_header_value_count("Content-Range"), 1u);
    EXPECT_EQ(reply->body, c.body);
  }

  // A drop in the middle of a part ends within the part.
  service.script("/media/Qk7Lm2Zx.mp3", ScriptedReply::dropConnection(DropMode::kMidBody));
  httplib::Client fresh(service.baseUrl());
  fresh.set_read_timeout(5, 0);
  std::string received;
  int status = 0;
  // A failed plain Get hands back no response. These two callbacks keep the status and the bytes
  // that arrived before the drop; returning true lets the transfer go on.
  auto reply = fresh.Get(
      "/media/Qk7Lm2Zx.mp3", {{"Range", "bytes=0-99"}},
      [&](const httplib::Response& r) {
        status = r.status;
        return true;
      },
      [&](const char* data, std::size_t length) {
        received.append(data, length);
        return true;
      });
  EXPECT_FALSE(reply);
  EXPECT_EQ(status, 206);
  // Half of the 100-byte part, not half of the file: the cut is measured on what is sent, after
  // the range was applied.
  EXPECT_EQ(received, whole.substr(0, 50));
}

TEST_F(Scripting, ADelayOutlastsAShortClientTimeOut) {
  service.script("content.getBrowseModules", ScriptedReply::delayed(std::chrono::seconds(30)));
  httplib::Client impatient(service.baseUrl());
  // Zero seconds and 200000 microseconds, so the client gives up after 0.2 s, far ahead of the 30
  // s delay.
  impatient.set_read_timeout(0, 200000);
  auto reply = impatient.Get("/api.php?__call=content.getBrowseModules");
  ASSERT_FALSE(reply);
  // A read error means that the connection was made and the request sent; only the reply stayed
  // away. A connection error would point to a service that is not there.
  EXPECT_EQ(reply.error(), httplib::Error::Read);
}

TEST_F(Scripting, AHeldReplyGoesOutWhenReleasedAndOthersAreNotHeldBack) {
  service.script("content.getAlbumDetails", ScriptedReply().holdUntil("album"));
  // Only the held call counts below: the fixture's own earlier requests are forgotten first.
  service.clearRequests();
  // Atomic because the caller's thread sets it while the test's thread reads it.
  std::atomic<bool> answered{false};
  std::jthread caller([&] {
    httplib::Client held(service.baseUrl());
    held.set_read_timeout(60, 0);
    auto reply = held.Get("/api.php?__call=content.getAlbumDetails&albumid=2260001");
    // Set before the assertions, which can leave the lambda early, so the flag tells that the call
    // ended, whatever its result.
    answered = true;
    ASSERT_TRUE(reply);
    EXPECT_EQ(Value::parse(reply->body).value("id", ""), "2260001");
  });
  // Makes sure that the held call arrives first. Otherwise the call below could reach the script
  // before it and be the one that waits.
  if (!service.waitForRequests(1, std::chrono::seconds(30))) {
    // Let the held call go and join its thread, so a slow machine fails the test, not the program.
    service.release("album");
    caller.join();
    FAIL() << "the held request never reached the service";
  }
  // A later request of the same method overtakes the held one.
  EXPECT_EQ(callJson("content.getAlbumDetails", "&albumid=2260001").value("id", ""), "2260001");
  // Still false after another call has come and gone, which shows that the hold blocks one reply
  // and not the service.
  EXPECT_FALSE(answered);
  service.release("album");
  // The flag may be expected to be true only after the join; right after release() the reply can
  // still be on its way.
  caller.join();
  EXPECT_TRUE(answered);
  // Released names stay released.
  service.script("content.getAlbumDetails", ScriptedReply().holdUntil("album"));
  // The name was released above, so this new hold lets its reply through at once. A test that
  // needs to hold again has to pick another name.
  EXPECT_EQ(callJson("content.getAlbumDetails", "&albumid=2260001").value("id", ""), "2260001");
}

TEST_F(Scripting, PathsOfOtherRoutesCanBeScripted) {
  // Routes other than the API are scripted by their path, where API calls are scripted by method
  // name. The script serves one call, so the second Get below finds the file again.
  service.script("/media/Qk7Lm2Zx.mp3", ScriptedReply::plainText("gone", 404));
  auto reply = client->Get("/media/Qk7Lm2Zx.mp3");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 404);
  EXPECT_EQ(client->Get("/media/Qk7Lm2Zx.mp3")->status, 200);
}

// ---- stats --------------------------------------------------------------------------------------

using Stats = ServiceTest;

// Sends a batch as the upload does: the rows as JSON text in one form field, which the library
// encodes, and the context in the query. The result is returned unchecked, because some tests
// expect the call to fail.
httplib::Result postBatch(httplib::Client& client, const Value& batch) {
  httplib::Params form = {{"batch_params", batch.dump()}};
  return client.Post("/stats.php?ctx=iphoneappsdk&app_version=8.6", form);
}

TEST_F(Stats, RecordsTheRowsOfEachBatch) {
  // Two rows here, none in the second upload and one in the third: three batches and three rows in
  // all.
  Value first = Value::array({{{"ev", "iphone:click;"}, {"ts", "1700000000000"}},
                              {{"ev", "iphone:get_launch_data:requested;"}, {"ts", "1700000000001"}}});
  Value second = Value::array({{{"ev", "iphone:events:dispatch_error"}, {"ts", "1700000000002"}}});
  auto reply = postBatch(*client, first);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  ASSERT_TRUE(postBatch(*client, Value::array()));
  ASSERT_TRUE(postBatch(*client, second));

  auto batches = service.statsBatches();
  ASSERT_EQ(batches.size(), 3u);
  // An empty batch is still a batch and keeps its place in the list, though it adds no rows.
  EXPECT_EQ(batches[1], Value::array());
  auto rows = service.statsRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["ev"], "iphone:click;");
  // Rows of all batches are strung together in order of arrival, so index 2 is the single row of
  // the last batch.
  EXPECT_EQ(rows[2]["ev"], "iphone:events:dispatch_error");
  auto recorded = service.requestsFor("/stats.php");
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].query.at("ctx"), "iphoneappsdk");

  service.clearStats();
  EXPECT_TRUE(service.statsRows().empty());
}

TEST_F(Stats, AFailingUploadKeepsNothing) {
  // Only the status is scripted, so the usual handling is not replaced by a body. Even so, the
  // rows must not be stored, since a client that sees 500 will send them again.
  ScriptedReply failing;
  failing.status = 500;
  service.script("/stats.php", failing);
  auto reply = postBatch(*client, Value::array({{{"ev", "iphone:click;"}}}));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 500);
  EXPECT_TRUE(service.statsBatches().empty());

  service.script("/stats.php", ScriptedReply::dropConnection());
  EXPECT_FALSE(postBatch(*client, Value::array({{{"ev", "iphone:click;"}}})));
  EXPECT_TRUE(service.statsBatches().empty());

  // Both scripts are used up, so the same batch is now accepted. The single row counted below
  // shows that neither failed attempt left a copy.
  ASSERT_EQ(postBatch(*client, Value::array({{{"ev", "iphone:click;"}}}))->status, 200);
  EXPECT_EQ(service.statsRows().size(), 1u);
}

TEST_F(Stats, RejectsAMissingOrMalformedBatch) {
  // Three ways to be wrong: the field is missing, its JSON breaks off, and its JSON is valid but
  // an object instead of an array of rows.
  httplib::Params noBatch = {{"other", "1"}};
  EXPECT_EQ(client->Post("/stats.php", noBatch)->status, 400);
  httplib::Params notJson = {{"batch_params", "[{\"ev\":"}};
  EXPECT_EQ(client->Post("/stats.php", notJson)->status, 400);
  httplib::Params notArray = {{"batch_params", "{\"ev\":\"x\"}"}};
  EXPECT_EQ(client->Post("/stats.php", notArray)->status, 400);
  EXPECT_TRUE(service.statsBatches().empty());
}

// A real upload step sends up to 500 rows, each with its tracking dictionary: a form of several
// MiB, far above the small form limit of the HTTP library.
TEST_F(Stats, TakesABatchOfSeveralMebibytes) {
  Value batch = Value::array();
  // 8 KiB in each of 500 rows makes 4096000 bytes before the other fields, safely above the 3 MiB
  // asserted below.
  const std::string detail(8 * 1024, 'd');
  for (int i = 0; i < 500; ++i) {
    // The screen name contains an ampersand, an equals sign and a semicolon, which would split the
    // form field if encoding or decoding went wrong anywhere.
    batch.push_back({{"ev", "iphone:click;"}, {"ts", std::to_string(1700000000000 + i)}, {"blob", detail},
                     {"top_src", {{"screen_name", "home & more=1;"}}}});
  }
  // Guards the test itself: if the rows were made smaller, the upload might no longer reach the
  // size this test is about.
  ASSERT_GT(batch.dump().size(), 3u * 1024 * 1024);
  auto reply = postBatch(*client, batch);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  ASSERT_EQ(service.statsBatches().size(), 1u);
  EXPECT_EQ(service.statsBatches()[0], batch);
  auto recorded = service.requestsFor("/stats.php");
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].query.at("app_version"), "8.6");
  // The request record holds the complete field too, not a shortened copy.
  EXPECT_EQ(recorded[0].form.at("batch_params"), batch.dump());

  // Failing on demand works for large batches as well, and keeps nothing.
  service.script("/stats.php", ScriptedReply::htmlErrorPage(503));
  reply = postBatch(*client, batch);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 503);
  // Still the one batch from the successful upload; neither the 503 here nor the dropped
  // connection below adds another.
  EXPECT_EQ(service.statsBatches().size(), 1u);
  service.script("/stats.php", ScriptedReply::dropConnection());
  EXPECT_FALSE(postBatch(*client, batch));
  EXPECT_EQ(service.statsBatches().size(), 1u);
}

TEST(StatsLimits, ABodyAboveTheLargestRequestIsRefusedAndTheServiceGoesOn) {
  LocalServiceOptions options;
  // A limit of 256 KiB lies between the two batches below, whose blobs are 200 KiB and 300 KiB, so
  // no huge upload is needed to cross it.
  options.maxRequestBody = 256 * 1024;
  LocalService service(options);
  ASSERT_TRUE(service.start()) << service.lastError();
  httplib::Client client(service.baseUrl());
  client.set_read_timeout(10, 0);

  Value small = Value::array({{{"ev", "iphone:click;"}, {"blob", std::string(200 * 1024, 's')}}});
  Value large = Value::array({{{"ev", "iphone:click;"}, {"blob", std::string(300 * 1024, 'l')}}});
  auto reply = postBatch(client, large);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 413);
  // Sent in chunks, without a length up front, the limit holds all the same.
  std::string form = "batch_params=" + large.dump();
  // A content provider given no length makes the client send in chunks, so the service cannot
  // refuse by a Content-Length header and has to count what arrives.
  reply = client.Post(
      "/stats.php", [&](std::size_t offset, httplib::DataSink& sink) {
        // Sends 64 KiB at a time, or what is left. The form is a little over 300 KiB, so four full
        // pieces go out and then a shorter last one, after which done() ends the body.
        std::size_t n = std::min<std::size_t>(64 * 1024, form.size() - offset);
        sink.write(form.data() + offset, n);
        if (offset + n == form.size()) sink.done();
        return true;
      },
      "application/x-www-form-urlencoded");
  // A client still sending when it is refused may see a broken connection instead of the 413, so
  // either outcome passes. What has to hold is that no batch was kept.
  if (reply) {
    EXPECT_EQ(reply->status, 413);
  }
  EXPECT_TRUE(service.statsBatches().empty());

  // Sent last, with the same client, to show that the refusals left the service able to take a
  // batch within the limit.
  reply = postBatch(client, small);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  ASSERT_EQ(service.statsRows().size(), 1u);
  EXPECT_EQ(service.statsRows()[0], small[0]);
}

TEST_F(Stats, AFormThatIsNotUrlEncodedCarriesNoBatch) {
  // The field has the right name and an empty array is a valid batch, so the multipart encoding is
  // the only reason for the 400.
  httplib::MultipartFormDataItems parts = {{"batch_params", "[]", "", ""}};
  auto reply = client->Post("/stats.php", parts);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
  auto noBody = client->Post("/stats.php");
  ASSERT_TRUE(noBody);
  EXPECT_EQ(noBody->status, 400);
  EXPECT_TRUE(service.statsBatches().empty());
  // The connection is still usable.
  EXPECT_EQ(postBatch(*client, Value::array())->status, 200);
}

// ---- static files ---------------------------------------------------------------------------------

using StaticFiles = ServiceTest;

TEST_F(StaticFiles, ArtworkAtEverySizeBucket) {
  // The size expected of the decoded picture, which the service takes from the WxH ending of the
  // name. A name without that ending gives 500x500, and the extension may be jpg or png.
  struct Case {
    std::string name;
    int width;
    int height;
  };
  const Case cases[] = {{"album-glass-meridian-50x50.jpg", 50, 50},   {"album-glass-meridian-80x80.jpg", 80, 80},
                        {"album-glass-meridian-150x150.jpg", 150, 150}, {"album-glass-meridian-250x250.jpg", 250, 250},
                        {"album-glass-meridian-350x350.jpg", 350, 350}, {"album-glass-meridian-500x500.jpg", 500, 500},
                        {"video-live-256x144.jpg", 256, 144},          {"video-live-1920x1080.jpg", 1920, 1080},
                        {"plain-name.jpg", 500, 500},                  {"icon-80x80.png", 80, 80}};
  for (const auto& c : cases) {
    auto reply = client->Get(("/artwork/" + c.name).c_str());
    ASSERT_TRUE(reply) << c.name;
    ASSERT_EQ(reply->status, 200) << c.name;
    int w = 0, h = 0, channels = 0;
    // Decoding the picture checks its real size, where the name would only say what was asked for.
    // The last argument asks for three channels per pixel whatever the file holds.
    auto* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(reply->body.data()),
                                         static_cast<int>(reply->body.size()), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << c.name;
    // Only the dimensions are compared, so the pixels can go at once; the decoder allocated them
    // and the caller has to free them.
    stbi_image_free(pixels);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
  EXPECT_EQ(client->Get("/artwork/not-a-picture.txt")->status, 404);
}

TEST_F(StaticFiles, TheSameArtworkLooksTheSameAtEverySize) {
  auto colourOf = [&](const std::string& name) {
    auto reply = client->Get(("/artwork/" + name).c_str());
    int w = 0, h = 0, channels = 0;
    auto* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(reply->body.data()),
                                         static_cast<int>(reply->body.size()), &w, &h, &channels, 3);
    // Copied before the free below, because the decoded pixels are gone after it.
    std::vector<int> corner(pixels, pixels + 3);
    stbi_image_free(pixels);
    return corner;
  };
  // PNG keeps colours exactly, so the two sizes can be compared for equality; JPEG compression
  // could shift them slightly.
  auto small = colourOf("album-copper-weather-50x50.png");
  auto large = colourOf("album-copper-weather-500x500.png");
  EXPECT_EQ(small, large);
  // Another artwork must differ, or the equality above would also hold if everything were painted
  // in one colour.
  EXPECT_NE(small, colourOf("album-glass-meridian-50x50.png"));
}

// The home page's language banner is the catalogue's picture of the banner slot's shape (0.45 of
// the screen's width high, the width less 27 points each side wide), not a square artwork.
TEST_F(StaticFiles, TheLanguageBannerHasTheBannerSlotsShape) {
  auto reply = client->Get("/iossdk/languages_banner.jpg");
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "image/jpeg");
  int w = 0, h = 0, channels = 0;
  auto* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(reply->body.data()),
                                       static_cast<int>(reply->body.size()), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  stbi_image_free(pixels);
  // The height is a divisor below.
  ASSERT_GT(h, 0);
  // For a screen 390 points wide: 336 / 175.5, about 1.91. The divisor is a double, so the
  // division does not drop the fraction.
  const double slot = (390 - 2 * 27) / (0.45 * 390);
  EXPECT_NEAR(static_cast<double>(w) / h, slot, 0.01);
}

TEST_F(StaticFiles, MediaOfCatalogueRecordsOnly) {
  auto mp3 = client->Get("/media/Qk7Lm2Zx.mp3");
  ASSERT_TRUE(mp3);
  EXPECT_EQ(mp3->status, 200);
  EXPECT_EQ(mp3->get_header_value("Content-Type"), "audio/mpeg");
  // Makes sure that there is a first byte to look at below.
  ASSERT_GE(mp3->body.size(), 4u);
  // An MPEG audio frame starts with 0xFF. The cast matters: where char is signed, that byte would
  // read as -1 and never equal 255.
  EXPECT_EQ(static_cast<unsigned char>(mp3->body[0]), 0xFF);

  // The service makes a clip on its first request, which takes seconds in a slow build.
  client->set_read_timeout(std::chrono::minutes(2));
  auto video = client->Get("/media/Vd8Nq3Rt.mp4");
  ASSERT_TRUE(video);
  EXPECT_EQ(video->get_header_value("Content-Type"), "video/mp4");

  // A well-formed name without a catalogue record is not found; the service does not make a clip
  // for it.
  EXPECT_EQ(client->Get("/media/unknown.mp3")->status, 404);

  // Byte ranges, as players ask for them.
  auto part = client->Get("/media/Qk7Lm2Zx.mp3", {{"Range", "bytes=0-99"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  // Both ends of a range count, so 0-99 is 100 bytes.
  EXPECT_EQ(part->body.size(), 100u);
}

TEST_F(StaticFiles, LyricsAndFontsFromTheirFolders) {
  auto lyrics = client->Get("/lyrics/Hb4Wn8Ry.txt");
  ASSERT_TRUE(lyrics);
  EXPECT_EQ(lyrics->status, 200);
  // A phrase from the text shows that the file for this id was served, not just some file.
  EXPECT_THAT(lyrics->body, HasSubstr("little light on by the water"));
  EXPECT_EQ(client->Get("/lyrics/missing.txt")->status, 404);
  EXPECT_EQ(client->Get("/fonts/NoSuchFont.ttf")->status, 404);
}

TEST_F(StaticFiles, FontsFromAConfiguredFolder) {
  auto dir = std::filesystem::path(::testing::TempDir()) / "h8-fonts";
  // Succeeds as well if an earlier run left the folder behind.
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "Lato-Regular.ttf") << "font bytes"; }
  // The braces around the stream end its life there, so the file is written and closed before a
  // service reads it.
  LocalServiceOptions options;
  options.fontDirs = {dir};
  // Font folders are part of the options given at construction, so this needs a service of its own
  // beside the fixture's.
  LocalService withFonts(options);
  ASSERT_TRUE(withFonts.start()) << withFonts.lastError();
  httplib::Client fontClient(withFonts.baseUrl());
  auto font = fontClient.Get("/fonts/Lato-Regular.ttf");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->status, 200);
  EXPECT_EQ(font->body, "font bytes");
  EXPECT_EQ(font->get_header_value("Content-Type"), "font/ttf");
}

TEST_F(StaticFiles, NamesThatLeaveTheirFolderAreRefused) {
  // The slashes and dots are percent-encoded so that they reach the service as part of the name
  // instead of as path steps: ..%2Flaunch.json decodes to ../launch.json. The last target hides a
  // NUL byte, written as %00 so that it does not end the C string passed to Get.
  for (const std::string target :
       {"/lyrics/..%2Flaunch.json", "/lyrics/..%2F..%2Fcatalogue%2Flaunch.json", "/lyrics/%2E%2E",
        "/fonts/..%2F..%2F..%2F..%2Fetc%2Fpasswd", "/media/..%2Fsongs.json", "/lyrics/a%00b.txt"}) {
    auto reply = client->Get(target.c_str());
    ASSERT_TRUE(reply) << target;
    // Any refusal will do, since the exact status is not the point; the body checks below also
    // catch file contents sent along with an error status.
    EXPECT_NE(reply->status, 200) << target;
    EXPECT_THAT(reply->body, ::testing::Not(HasSubstr("global_config"))) << target;
    EXPECT_THAT(reply->body, ::testing::Not(HasSubstr("root:"))) << target;
  }
}

TEST_F(StaticFiles, UnknownPathsAre404) {
  EXPECT_EQ(client->Get("/nothing/here")->status, 404);
  // The path exists for Get, but a Post to it is answered like an unknown path, with 404.
  EXPECT_EQ(client->Post("/media/Qk7Lm2Zx.mp3", "", "text/plain")->status, 404);
}

}  // namespace
}  // namespace melvo::localservice::testing
