// The search websocket client against the local service's websocket endpoint: real loopback
// I/O, timers on the virtual clock.
#include "service/search_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "melvo/localservice/websocket_endpoint.h"
#include "platform/net/cookie_storage.h"
#include "platform/net/reachability.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_ports.h"
#include "service/event_tracking_port.h"
#include "service/service_install.h"
#include "support/refused_json.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using localservice::HandshakeMode;
using localservice::LocalService;
using localservice::SocketScript;
using platform::WebSocketReadyState;
using namespace std::chrono_literals;

class RecordingSearchScreen : public WebSocketMelvoDelegate {
 public:
  // The return value steers the client's request timer: true stops it, false leaves it running so
  // that the request can still time out. The reply is copied into the list because it arrives as a
  // mutable reference.
  bool handleResponse(Value& response) override {
    responses.push_back(response);
    return endsRequests;
  }
  bool endsRequests = true;  // what the screen says of every reply: it ended the request
  void handleFailure(const OptionalError& error) override { failures.push_back(error); }
  std::vector<Value> responses;
  std::vector<OptionalError> failures;
};

class RecordingEvents : public EventTrackingPort {
 public:
  // A missing detail is stored as an empty string, so the two cannot be told apart in events.
  void trackPageView(const std::string& event, const std::optional<std::string>& detail) override {
    events.emplace_back(event, detail.value_or(""));
  }
  std::vector<std::pair<std::string, std::string>> events;
};

class FakeSearchScreenPort : public SearchScreenPort {
 public:
  bool isSearchScreenOnTop() override { return onTop; }
  bool onTop = true;
};

// Each test drives the shared WebSocketMelvo by hand: it scripts the endpoint, starts a request,
// then runs the world until the screen or the endpoint has recorded the effect. The service must
// be started before its URL is taken as the socket host, and both must be done before a test opens
// a connection.
class SearchSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // server.
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setSocketServerHostName(service.socketUrl());
    installService(world());
    world().setService<EventTrackingPort>(events);
    world().setService<SearchScreenPort>(screenPort);
  }
  test::DrivenWorld& world() { return tw.world(); }
  WebSocketMelvo& socket() { return WebSocketMelvo::sharedManager(); }
  localservice::WebSocketEndpoint& endpoint() { return service.webSocket(); }
  // Returns false when the wait ran out, so a caller that depends on the condition has to assert
  // the result.
  bool until(const std::function<bool()>& pred, std::chrono::seconds timeout = 10s) {
    return world().runUntil(pred, timeout);
  }
  // readyState() is a plain number, following the WebSocket convention: 0 connecting, 1 open, 2
  // closing, 3 closed. Some tests compare with those numbers directly.
  bool untilState(WebSocketReadyState state) {
    return until([&] { return socket().readyState() == static_cast<int>(state); });
  }
  // The ASSERT leaves only this helper, not the calling test, which carries on after a failed
  // open.
  void openAndWait() {
    socket().openConnection();
    ASSERT_TRUE(untilState(WebSocketReadyState::Open));
  }
  // The time becomes the front of the token, so giving each request of a test its own time makes
  // its reply recognisable: "harbour" at 5.0 is answered with "5.000000:harbour".
  std::string request(const std::string& query, double time) {
    return search_socket::autocompleteRequest(query, time).toBytes();
  }
  static std::string tokenOf(const Value& reply) { return reply.value("token", ""); }

  LocalService service;  // outlives the World
  test::TestWorld tw;
  std::shared_ptr<RecordingSearchScreen> screen = std::make_shared<RecordingSearchScreen>();
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  std::shared_ptr<FakeSearchScreenPort> screenPort = std::make_shared<FakeSearchScreenPort>();
};

// The token is the time with six decimals, a colon and the raw query, while the URL carries the
// query percent-encoded and the time in milliseconds: 1767225600.25 becomes 1767225600250.
TEST_F(SearchSocketTest, MessagesFollowTheServiceFormat) {
  const auto message = search_socket::autocompleteRequest("a:b c", 1767225600.25);
  EXPECT_EQ(message.token, "1767225600.250000:a:b c");
  // The expected prefix really begins with a backslash followed by a slash, and rfind with
  // position 0 makes this a starts-with check.
  EXPECT_EQ(message.url.rfind("\\/api.php?__call=autocomplete.get&", 0), 0u) << message.url;
  EXPECT_NE(message.url.find("query=a%3Ab%20c"), std::string::npos);
  EXPECT_NE(message.url.find("search_client_ts=1767225600250"), std::string::npos);
  EXPECT_NE(message.url.find("&api_version=4"), std::string::npos);
  EXPECT_EQ(message.url.find("mediatype"), std::string::npos);
  // The third argument is what adds the songs filter; without it the URL has no mediatype at all,
  // as the line above checks.
  EXPECT_NE(search_socket::autocompleteRequest("x", 1, true).url.find("mediatype=songs"), std::string::npos);
  // Parsing the bytes back shows that the message holds just these two members and that the
  // leading backslash survives JSON escaping.
  const Value sent = Value::parse(message.toBytes());
  EXPECT_EQ(sent, (Value{{"url", message.url}, {"token", message.token}}));
  EXPECT_NE(message.toBytes().find('\n'), std::string::npos);  // pretty-printed
}

// A client that is still connecting keeps one waiting request, and a newer one overwrites it.
// Unlike openConnection, startRequest leaves the connecting socket in place, hence the single
// connection at the end.
TEST_F(SearchSocketTest, TwoRequestsWhileConnectingOnlyTheSecondIsSent) {
  socket().startRequest(request("tav", 100.0), screen);
  EXPECT_EQ(socket().readyState(), 0);
  socket().startRequest(request("tavi", 101.0), screen);
  ASSERT_TRUE(until([&] { return !screen->responses.empty(); }));
  // Running until idle gives a wrongly kept first request the chance to go out before the messages
  // are counted.
  world().runUntilIdle();

  auto sent = endpoint().messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].binary);
  EXPECT_EQ(sent[0].apiMethod, "autocomplete.get");
  EXPECT_EQ(sent[0].query.at("query"), "tavi");
  EXPECT_EQ(endpoint().connectionCount(), 1u);

  // The reply reaches the delegate with its token, "resp" still as text.
  ASSERT_EQ(screen->responses.size(), 1u);
  const Value& reply = screen->responses[0];
  EXPECT_EQ(reply.size(), 3u);
  EXPECT_EQ(reply.value("action", ""), "search");
  EXPECT_EQ(tokenOf(reply), "101.000000:tavi");
  ASSERT_TRUE(reply["resp"].is_string());
  const Value answer = Value::parse(reply["resp"].get<std::string>());
  ASSERT_TRUE(answer["modules"].is_array());
  ASSERT_FALSE(answer["modules"].empty());
  EXPECT_TRUE(answer.contains("artists"));
  const auto read = search_socket::readAutocompleteReply(reply);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->query, "tavi");
  EXPECT_EQ(read->answer, answer);
  // Current because 101 is not older than 100 and "tavi" is a prefix of the box text, here equal
  // to it.
  EXPECT_TRUE(search_socket::isCurrentAutocompleteReply(*read, 100.0, "tavi"));
  // The waiting slot is emptied once its request has been sent, or the same text would go out
  // again on a later connection.
  EXPECT_FALSE(socket().requestedData().has_value());
  EXPECT_EQ(socket().socketTimeOutTimer(), nullptr);  // stopped by the reply
}

TEST_F(SearchSocketTest, ARequestOnAnOpenSocketGoesOutAtOnceAndStartsTheRequestTimer) {
  openAndWait();
  socket().startRequest(request("harbour", 5.0), screen);
  // With the socket open the request skips the waiting slot altogether.
  EXPECT_FALSE(socket().requestedData().has_value());
  ASSERT_NE(socket().socketTimeOutTimer(), nullptr);
  EXPECT_TRUE(socket().socketTimeOutTimer()->isValid());
  ASSERT_TRUE(until([&] { return screen->responses.size() == 1; }));
  EXPECT_EQ(tokenOf(screen->responses[0]), "5.000000:harbour");
  EXPECT_EQ(socket().socketTimeOutTimer(), nullptr);

  // The client does not match replies: one with another token still reaches the delegate.
  endpoint().script(SocketScript::raw(R"({"action":"search","resp":"{}","token":"1.0:other"})"));
  // The scripted reply answers this request although its token is 1.0:other. Telling stale replies
  // apart is left to the screen, with readAutocompleteReply and isCurrentAutocompleteReply.
  socket().startRequest(request("harbour", 6.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 2; }));
  EXPECT_EQ(tokenOf(screen->responses[1]), "1.0:other");
  EXPECT_EQ(socket().socketTimeOutTimer(), nullptr);

  // A reply the screen says did not end its request (an earlier request's) leaves the timer
  // running: the request still ends, with a failure when nothing else comes.
  screen->endsRequests = false;
  endpoint().script(SocketScript::raw(R"({"action":"search","resp":"{}","token":"1.0:other"})"));
  socket().startRequest(request("harbour", 7.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 3; }));
  ASSERT_NE(socket().socketTimeOutTimer(), nullptr);
  EXPECT_TRUE(socket().socketTimeOutTimer()->isValid());
  world().advance(30.0);
  ASSERT_EQ(screen->failures.size(), 1u);
  // A request time-out is reported with an empty error; a failure with an error object comes from
  // the connection.
  EXPECT_FALSE(screen->failures[0].has_value());
}

TEST_F(SearchSocketTest, WithoutAReplyIn30SecondsTheRequestFailsAndTheSocketReconnects) {
  openAndWait();
  auto first = socket().melvoSocket();
  endpoint().script(SocketScript::withhold());
  socket().startRequest(request("harbour", 7.0), screen);
  // Network traffic does not follow the virtual clock, so the request has to have arrived before
  // time is moved on.
  ASSERT_TRUE(endpoint().waitForMessages(1, 10s));
  // The steps of 29 s and 1 s bracket the limit: nothing may fail before 30 s, and the failure
  // must be there at 30 s.
  world().advance(29.0);
  EXPECT_TRUE(screen->failures.empty());
  world().advance(1.0);
  ASSERT_EQ(screen->failures.size(), 1u);
  EXPECT_FALSE(screen->failures[0].has_value());
  // The replacement socket already exists when the failure has been reported, though its handshake
  // still has to finish, which the next line waits for.
  EXPECT_NE(socket().melvoSocket(), first);
  ASSERT_TRUE(untilState(WebSocketReadyState::Open));
  EXPECT_EQ(endpoint().connectionCount(), 2u);

  // The new connection serves the next request.
  socket().startRequest(request("harbour", 8.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 1; }));
  EXPECT_EQ(tokenOf(screen->responses[0]), "8.000000:harbour");
}

TEST_F(SearchSocketTest, TheIdleCloseComes120SecondsAfterTheSearchScreenLeaves) {
  openAndWait();
  auto first = socket().melvoSocket();

  // Back within 120 s: the same connection stays, and the pending close is stopped.
  socket().closeConnection();
  world().advance(60.0);
  socket().openConnection();
  EXPECT_EQ(socket().socketCloserTimer(), nullptr);
  // By now 180 s have passed since closeConnection, well beyond the 120 s, so a close that was
  // still pending would have shown.
  world().advance(120.0);
  EXPECT_EQ(socket().melvoSocket(), first);
  EXPECT_EQ(socket().readyState(), 1);

  // A request after leaving gets no time-out while the close is pending; the close still comes.
  socket().closeConnection();
  endpoint().script(SocketScript::withhold());
  socket().startRequest(request("harbour", 9.0), screen);
  // These 119 s are far past the 30 s request limit, so the empty failure list shows that no
  // request timer was started.
  world().advance(119.0);
  EXPECT_TRUE(screen->failures.empty());
  EXPECT_EQ(socket().readyState(), 1);
  world().advance(1.0);
  // Closing, or already closed when the I/O thread finished the close handshake within the advance.
  EXPECT_GE(socket().readyState(), 2);
  ASSERT_TRUE(untilState(WebSocketReadyState::Closed));
  // The client's state and the server's view are checked separately, since the server notices the
  // end of the connection on its own side.
  EXPECT_TRUE(endpoint().waitForOpenConnections(0, 10s));
  // An idle close drops the unanswered request silently: the screen has been left and hears of no
  // failure.
  EXPECT_TRUE(screen->failures.empty());
  EXPECT_EQ(endpoint().connectionCount(), 1u);
}

// What openConnection does depends on the state it finds. A socket that is still connecting is
// thrown away for a new one, while an open one is kept and only the timers are stopped.
TEST_F(SearchSocketTest, OpenConnectionKeepsAnOpenSocketAndReplacesAConnectingOne) {
  socket().openConnection();
  auto connecting = socket().melvoSocket();
  socket().openConnection();
  EXPECT_NE(socket().melvoSocket(), connecting);
  // The discarded socket loses its delegate, so late events of its handshake cannot be taken for
  // those of its successor.
  EXPECT_EQ(connecting->delegate(), nullptr);
  ASSERT_TRUE(untilState(WebSocketReadyState::Open));

  auto open = socket().melvoSocket();
  socket().startRequest(request("harbour", 1.0), screen);
  socket().closeConnection();
  // The request was started before closeConnection, which leaves its timer running. A request
  // started after closeConnection would get none.
  ASSERT_NE(socket().socketTimeOutTimer(), nullptr);
  socket().openConnection();  // stops both timers, keeps the socket
  EXPECT_EQ(socket().melvoSocket(), open);
  EXPECT_EQ(socket().socketCloserTimer(), nullptr);
  EXPECT_EQ(socket().socketTimeOutTimer(), nullptr);
}

TEST_F(SearchSocketTest, TheNetworkReturningReopensOnlyOnTheSearchScreen) {
  // No connection at all: nothing happens.
  socket().processReachability(2);
  // Reopening needs an earlier socket to replace; the network coming back does not open a first
  // one.
  EXPECT_EQ(socket().melvoSocket(), nullptr);

  openAndWait();
  // The server ends the connection so that the client is left with a closed socket, the one state
  // in this test from which a reopen is expected.
  endpoint().closeAll(1001, "going away");
  ASSERT_TRUE(untilState(WebSocketReadyState::Closed));
  auto closed = socket().melvoSocket();

  struct Case {
    const char* name;
    bool onTop;
    std::int64_t appState;
    int status;
  };
  // Each row breaks one condition and satisfies the others, so a reopen in any row names the
  // condition that is no longer checked. Statuses 0 and -1 do not count as a connection.
  for (const Case& c : {Case{"another screen", false, 0, 2}, Case{"in the background", true, 2, 2},
                        Case{"no network", true, 0, 0}, Case{"undetermined", true, 0, -1}}) {
    screenPort->onTop = c.onTop;
    AppData::getSingleton().setMelvoAppState(c.appState);
    socket().processReachability(c.status);
    EXPECT_EQ(socket().melvoSocket(), closed) << c.name;
  }

  screenPort->onTop = true;
  AppData::getSingleton().setMelvoAppState(0);
  // All conditions hold now, and status 1 is enough: the reopen is not reserved for status 2.
  socket().processReachability(1);  // cellular
  EXPECT_NE(socket().melvoSocket(), closed);
  ASSERT_TRUE(untilState(WebSocketReadyState::Open));
  auto reopened = socket().melvoSocket();
  socket().processReachability(2);  // open: nothing to do
  EXPECT_EQ(socket().melvoSocket(), reopened);
  EXPECT_EQ(endpoint().connectionCount(), 2u);
}

TEST_F(SearchSocketTest, OnlyCookiesMatchingTheSocketHostAreSent) {
  ApiHosts::setApiServerHostName("https://www.melvo.com");
  auto cookie = [](std::string name, std::string domain, bool hostOnly) {
    platform::Cookie c;
    c.name = std::move(name);
    c.value = "v";
    c.domain = std::move(domain);
    c.hostOnly = hostOnly;
    return c;
  };
  // Cookies travel in the handshake, so they have to be stored before the connection is opened.
  platform::CookieStorage::shared().set({cookie("socketHost", "127.0.0.1", true),
                                        cookie("apiHost", "www.melvo.com", true),
                                        cookie("serviceDomain", "melvo.com", false)});
  openAndWait();
  auto handshakes = endpoint().handshakes();
  ASSERT_EQ(handshakes.size(), 1u);
  EXPECT_EQ(handshakes[0].cookies, (std::map<std::string, std::string>{{"socketHost", "v"}}));
  // The host application has no executable name or version here, so the agent falls back to the
  // bundle identifier and "1".
  EXPECT_EQ(handshakes[0].header("User-Agent").value_or(""), "com.melvo.sdkhost/1 (iPhone; iOS 14.2; Scale/3.00)");
}

// The server sends secrets in its handshake headers and the store holds cookies, then the
// connection is cut. The resulting event may describe headers and cookies only in a form that
// reveals none of the values.
TEST_F(SearchSocketTest, TheFailureEventCarriesNoCredentials) {
  endpoint().setHandshakeHeaders({{"Set-Cookie", "session=SECRET-1; Path=/"},
                                  {"Authorization", "Bearer SECRET-2"},
                                  {"X-Served-By", "edge-1"}});
  platform::Cookie service;
  service.name = "L";
  service.value = "hindi";
  service.domain = "melvo.com";
  service.hostOnly = false;
  platform::Cookie local = service;
  local.name = "a";
  local.value = "b%20c";  // counted percent-decoded
  local.domain = "127.0.0.1";
  local.hostOnly = true;
  platform::CookieStorage::shared().set({service, local});
  // The status is set and delivered before the failure, since the event reports the network type
  // known at that moment.
  platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
  platform::Reachability::shared().startMonitoring();
  world().runUntilIdle();

  openAndWait();
  socket().startRequest(request("harbour", 3.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 1; }));
  // The reply has already ended the request, so this shows that a lost connection is reported to
  // the screen even when nothing is waiting. Unlike a regular server close, it also produces an
  // event.
  endpoint().dropAll();
  ASSERT_TRUE(until([&] { return !screen->failures.empty(); }));
  ASSERT_TRUE(screen->failures[0].has_value());
  EXPECT_EQ(screen->failures[0]->domain, platform::kWebSocketErrorDomain);
  EXPECT_EQ(socket().socketTimeOutTimer(), nullptr);

  ASSERT_EQ(events->events.size(), 1u);
  EXPECT_EQ(events->events[0].first, "iphone:search:socket::error;");
  const std::string& detail = events->events[0].second;
  EXPECT_EQ(detail.rfind("desc:The connection was lost.;", 0), 0u) << detail;
  EXPECT_NE(detail.find("network_type:WIFI;"), std::string::npos) << detail;
  EXPECT_NE(detail.find("os:"), std::string::npos);
  // Each cookie counts as name, colon and decoded value. "L:hindi" has 7 characters and "a:b c"
  // has 5, which makes 12 in total; only the melvo.com cookie enters the second figure.
  EXPECT_NE(detail.find("tCookies=12;sCookies=7;"), std::string::npos) << detail;  // "L:hindi" "a:b c"
  EXPECT_NE(detail.find("headerfields:{"), std::string::npos) << detail;
  EXPECT_NE(detail.find("X-Served-By: edge-1"), std::string::npos) << detail;
  // The header names are searched for as well as their values, and "hindi" stands for the service
  // cookie's value, of which only the length may appear.
  for (const char* secret : {"SECRET", "Set-Cookie", "Authorization", "hindi"}) {
    EXPECT_EQ(detail.find(secret), std::string::npos) << secret << " in " << detail;
  }

  // No event while the application is not active; the next request reconnects.
  AppData::getSingleton().setMelvoAppState(1);
  // The dropped socket is not reopened by itself; starting a request is what brings up the new
  // connection.
  socket().startRequest(request("harbour", 4.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 2; }));
  endpoint().dropAll();
  ASSERT_TRUE(until([&] { return screen->failures.size() == 2; }));
  // The second failure reached the screen, yet the event count has not moved: the application
  // state silences the event, not the delegate.
  EXPECT_EQ(events->events.size(), 1u);
}

TEST_F(SearchSocketTest, BadRepliesFailTheRequestAndTheClientRecovers) {
  openAndWait();
  // Not a non-empty dictionary: the request it answered fails (no spinner waits for it), and the
  // request timer is stopped.
  std::vector<std::string> bad = {"not json", "[1,2]", "{}", "\"text\""};
  // Each refused text is built into a reply whose action, resp and token are in order, so the
  // refused part is the reason for the failure and not a missing member.
  for (const auto& refused : test::refusedJsonTexts()) {
    bad.push_back(test::withMember(refused.text, R"("action":"search","resp":"{}","token":"1:h")"));
  }
  for (const auto& text : bad) {
    endpoint().script(SocketScript::raw(text));
    // The endpoint keeps its messages across rounds, so each round waits for one more than were
    // there before.
    const size_t before = endpoint().messages().size();
    socket().startRequest(request("harbour", 1.0), screen);
    ASSERT_NE(socket().socketTimeOutTimer(), nullptr);
    ASSERT_TRUE(endpoint().waitForMessages(before + 1, 10s));
    // A bad reply never reaches handleResponse, so the cleared timer is the sign that the client
    // has dealt with it.
    ASSERT_TRUE(until([&] { return socket().socketTimeOutTimer() == nullptr; })) << text.size();
  }
  // Moves past the 30 s limit, so that a timer left behind by one of the rounds would add a
  // failure and upset the count below.
  world().advance(31.0);
  EXPECT_TRUE(screen->responses.empty());
  ASSERT_EQ(screen->failures.size(), bad.size()) << "one failure each, none from a timer";
  for (const auto& failure : screen->failures) EXPECT_FALSE(failure.has_value());
  // Cleared so that the oversized frame further down can be awaited as the first failure.
  screen->failures.clear();

  // A binary reply is read like a text one.
  endpoint().script(SocketScript::raw(R"({"action":"search","resp":"{}","token":"2:h"})", true));
  socket().startRequest(request("harbour", 2.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 1; }));

  // An oversized frame fails the connection; the next request reconnects. The failure is heard
  // once the closing handshake has read the rest of the frame away, which may take a while on a
  // loaded machine: the wait is as long as the socket's own closing time-out.
  endpoint().script(SocketScript::raw(std::string(17u * 1024u * 1024u, 'x')));
  socket().startRequest(request("harbour", 3.0), screen);
  ASSERT_TRUE(until([&] { return screen->failures.size() == 1; }, 60s));
  // Unlike the unreadable texts above, which fail with an empty error on a connection that stays
  // up, the 17 MiB frame ends the connection and its failure says why.
  ASSERT_TRUE(screen->failures[0].has_value());
  EXPECT_EQ(screen->failures[0]->code, static_cast<int>(platform::WebSocketErrorCode::MessageTooBig));
  socket().startRequest(request("harbour", 4.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 2; }));
  EXPECT_EQ(tokenOf(screen->responses[1]), "4.000000:harbour");
}

TEST_F(SearchSocketTest, TheLocalEndpointAnswersWithGroupsWhateverTheUrlsLeadingBackslash) {
  const auto artists = service.catalogue().ofType("artist");
  ASSERT_FALSE(artists.empty());
  const std::string name = artists.front()->value("title", "");
  ASSERT_FALSE(name.empty());
  // The expected answer is computed straight from the catalogue, so the loop below compares what
  // came over the socket with the plain function's result.
  const Value expected = localservice::autocompleteAnswer(service.catalogue(), name);
  ASSERT_FALSE(expected["modules"].empty());

  const std::string backslashed = search_socket::autocompleteRequest(name, 1.0).url;
  ASSERT_EQ(backslashed.rfind("\\/", 0), 0u);
  openAndWait();
  // Dropping the first character leaves "/api.php..." with an ordinary leading slash; both forms
  // must get the same answer.
  for (const std::string& url : {backslashed, backslashed.substr(1)}) {
    SCOPED_TRACE(url);
    // The screen's list grows over both rounds, so each one waits for a single reply more than it
    // found.
    const size_t before = screen->responses.size();
    socket().startRequest(Value{{"url", url}, {"token", "2:" + name}}.dump(), screen);
    ASSERT_TRUE(until([&] { return screen->responses.size() == before + 1; }));
    const auto read = search_socket::readAutocompleteReply(screen->responses.back());
    ASSERT_TRUE(read.has_value());
    // The query is read from the token, here "2:" plus the name, and not from the URL.
    EXPECT_EQ(read->query, name);
    EXPECT_EQ(read->answer, expected);
  }
  // Every module names a group that the answer carries; the artist itself is among the artists.
  for (const auto& module : expected["modules"]) {
    const std::string source = module.value("source", "");
    ASSERT_TRUE(expected.contains(source)) << source;
    EXPECT_FALSE(expected[source].empty()) << source;
  }
  ASSERT_TRUE(expected.contains("artists"));
  bool found = false;
  for (const auto& tile : expected["artists"]) found = found || tile.value("title", "") == name;
  EXPECT_TRUE(found) << expected.dump();
}

TEST_F(SearchSocketTest, AServerCloseFailsTheWaitingRequestOnceAndTheNextRequestReconnects) {
  openAndWait();
  // Codes from 4000 to 4999 are left to applications by the WebSocket standard, so this is a
  // regular close and not a protocol error.
  endpoint().script(SocketScript::closeConnection(4000, "maintenance"));
  socket().startRequest(request("harbour", 1.0), screen);
  ASSERT_NE(socket().socketTimeOutTimer(), nullptr);
  ASSERT_TRUE(untilState(WebSocketReadyState::Closed));
  EXPECT_EQ(socket().socketTimeOutTimer(), nullptr);
  // The waiting request fails at once (its answer cannot come), and only once: no time-out
  // follows, and the socket does not reconnect of its own.
  EXPECT_EQ(screen->failures.size(), 1u);
  // Twice the 30 s limit, enough to expose a request timer that the close had failed to stop.
  world().advance(60.0);
  EXPECT_EQ(screen->failures.size(), 1u);
  // A close announced by the server produces no error event, in contrast to a connection that is
  // simply dropped.
  EXPECT_TRUE(events->events.empty());
  EXPECT_EQ(endpoint().connectionCount(), 1u);

  socket().startRequest(request("harbour", 2.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 1; }));
  EXPECT_EQ(tokenOf(screen->responses[0]), "2.000000:harbour");
  EXPECT_EQ(endpoint().connectionCount(), 2u);
}

TEST_F(SearchSocketTest, AServerThatNeverAnswersTheHandshakeIsReportedAndLeftBehind) {
  endpoint().scriptHandshake({HandshakeMode::kNeverAnswer});
  socket().startRequest(request("harbour", 1.0), screen);
  // The server must have seen the connection before the clock moves, or the 60 s would pass
  // without a handshake being under way there.
  ASSERT_TRUE(endpoint().waitForConnections(1, 10s));
  world().advance(60.0);
  // One failure in 60 s, carrying the socket's own TimedOut error. The 30 s request timer would
  // have added one with an empty error, but the request was never sent.
  ASSERT_EQ(screen->failures.size(), 1u);
  ASSERT_TRUE(screen->failures[0].has_value());
  EXPECT_EQ(screen->failures[0]->code, static_cast<int>(platform::WebSocketErrorCode::TimedOut));
  EXPECT_EQ(events->events.size(), 1u);

  // The waiting request stays waiting and goes out on the next connection.
  EXPECT_TRUE(socket().requestedData().has_value());
  // The new request takes the place of the waiting one, as it does while connecting, so the first
  // reply carries the token of 2.0.
  socket().startRequest(request("harbour", 2.0), screen);
  ASSERT_TRUE(until([&] { return screen->responses.size() == 1; }));
  EXPECT_EQ(tokenOf(screen->responses[0]), "2.000000:harbour");
}

// A reply passes two gates. Readable means that the action is "search", the token splits into a
// finite time and a query, and resp is text holding a JSON object. Current means that the time is
// not older than the last one applied and the query is a prefix of the box text.
TEST(AutocompleteReplyTest, OnlyCurrentSearchRepliesAreApplied) {
  const std::string answer = R"({"modules":[{"source":"songs","title":"Songs"}],"songs":[{"title":"Harbour"}]})";
  // Takes Values rather than strings so that rows can put a number or an object where text is
  // expected.
  auto reply = [&](Value action, Value token, Value resp) {
    return Value{{"action", std::move(action)}, {"token", std::move(token)}, {"resp", std::move(resp)}};
  };
  struct Case {
    const char* name;
    Value reply;
    bool readable;
    bool current;  // against the last applied time 100.5 and the search box text "a:b cd"
  };
  // The token is cut at its first colon, so "100.500000:a:b c" gives the time 100.5 and the query
  // "a:b c". An equal time is still current, 100.499999 is not. An empty query is a prefix of any
  // text, while "a:b cde" is longer than the box. The part before the colon must be a number as a
  // whole, which rules out "101x".
  std::vector<Case> cases = {
      {"a query with colons", reply("search", "100.500000:a:b c", answer), true, true},
      {"the whole box text", reply("search", "101:a:b cd", answer), true, true},
      {"an empty query", reply("search", "100.5:", answer), true, true},
      {"older than the last applied", reply("search", "100.499999:a", answer), true, false},
      {"not a prefix of the box", reply("search", "102:b", answer), true, false},
      {"longer than the box", reply("search", "102:a:b cde", answer), true, false},
      {"another action", reply("lyrics", "101:a", answer), false, false},
      {"no action", Value{{"token", "101:a"}, {"resp", answer}}, false, false},
      {"token without a colon", reply("search", "101", answer), false, false},
      {"token without a time", reply("search", ":a", answer), false, false},
      {"time that is not a number", reply("search", "soon:a", answer), false, false},
      {"time followed by text", reply("search", "101x:a", answer), false, false},
      {"time that is not finite", reply("search", "nan:a", answer), false, false},
      {"token that is not text", reply("search", 101, answer), false, false},
      {"resp that is not JSON", reply("search", "101:a", "{modules"), false, false},
      {"resp that is a list", reply("search", "101:a", "[1]"), false, false},
      {"resp already an object", reply("search", "101:a", Value::parse(answer)), false, false},
  };
  for (const auto& refused : test::refusedJsonTexts()) {
    // Here the refused text is the inner document in resp, so the outer reply is sound and the
    // second parse has to turn it away.
    cases.push_back({refused.name, reply("search", "101:a", refused.text), false, false});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = search_socket::readAutocompleteReply(c.reply);
    ASSERT_EQ(read.has_value(), c.readable);
    // An unreadable reply leaves nothing to compare, so its "current" column is not looked at.
    if (!read) continue;
    EXPECT_EQ(search_socket::isCurrentAutocompleteReply(*read, 100.5, "a:b cd"), c.current);
    EXPECT_EQ(read->answer, Value::parse(answer));
  }
  const auto read = search_socket::readAutocompleteReply(reply("search", "100.500000:a:b c", answer));
  ASSERT_TRUE(read);
  EXPECT_DOUBLE_EQ(read->clientTime, 100.5);
  EXPECT_EQ(read->query, "a:b c");
}

// The name is the executable's, or the bundle identifier without one, and the version falls back
// to 1. Letters outside ASCII are transliterated, which can lengthen the name: "Ærø" becomes
// "AEro". The scale is written with two decimals.
TEST(SearchSocketUserAgentTest, NamesTheHostApplicationInAscii) {
  WebSocketMelvo::HostApplication host;
  host.bundleIdentifier = "com.example.host";
  EXPECT_EQ(WebSocketMelvo::userAgent(host, "iPhone", "14.2", 2.0), "com.example.host/1 (iPhone; iOS 14.2; Scale/2.00)");
  host.executableName = "Mélodie Ærø";
  host.shortVersion = "3.1";
  EXPECT_EQ(WebSocketMelvo::userAgent(host, "iPhone", "14.2", 3.0), "Melodie AEro/3.1 (iPhone; iOS 14.2; Scale/3.00)");
  host.executableName = "音乐";
  const std::string agent = WebSocketMelvo::userAgent(host, "iPhone", "14.2", 3.0);
  // The loop variable is unsigned because a plain char may be signed; bytes from 0x80 up would
  // then be negative and pass the comparison.
  for (unsigned char c : agent) EXPECT_LT(c, 0x80) << agent;
}

TEST(SearchSocketUrlTest, SchemeIsWssUnlessTheHostNamesOne) {
  EXPECT_EQ(WebSocketMelvo::socketUrl("ws.melvo.com"), "wss://ws.melvo.com");
  EXPECT_EQ(WebSocketMelvo::socketUrl("ws://127.0.0.1:9000"), "ws://127.0.0.1:9000");
  EXPECT_EQ(WebSocketMelvo::socketUrl("wss://other.example"), "wss://other.example");
}

}  // namespace
}  // namespace melvo
