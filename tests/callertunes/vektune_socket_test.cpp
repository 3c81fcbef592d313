// The caller-tune websocket clients against the local service's websocket endpoint: the
// request message of every kind, connecting and reconnecting, cookies, delegates.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callertunes/melvo_socket.h"
#include "callertunes/vektune_web_socket.h"
#include "platform/net/cookie_storage.h"
#include "vektune_socket_fixture.h"

namespace melvo {
namespace {

using localservice::RecordedSocketMessage;
using Params = std::map<std::string, std::string>;

// Runs the caller-tune socket clients over real loopback connections and compares what they sent
// with what the endpoint recorded. A test sets fields on a client, asks it to send, then pumps the
// World until the endpoint or a recording delegate shows the result; nothing arrives unless that
// loop runs. The recording delegates only collect their callbacks, so that wait predicates can
// poll them. VekTuneWebSocket objects are created per test and connect on demand, while
// MelvoSocket is one shared object that must be set up before it can send. Expected times come
// from the same clock functions as the message texts.
class RecordingSocketDelegate : public CallerTuneSocketDelegate {
 public:
  void webSocketDidConnect(CallerTuneConnection&) override { ++connects; }
  void webSocketDidDisconnect(CallerTuneConnection&, const OptionalError& error) override {
    // Stored even when the error is empty, so the vector's size counts every disconnect, with or
    // without an error.
    disconnects.push_back(error);
  }
  void webSocketDidReceiveMessage(CallerTuneConnection&, const std::string& text) override { texts.push_back(text); }
  int connects = 0;
  std::vector<OptionalError> disconnects;
  std::vector<std::string> texts;
};

class RecordingPongDelegate : public CallerTunePongDelegate {
 public:
  void webSocketDidReceivePong(CallerTuneConnection&, const std::string& data) override { pongs.push_back(data); }
  std::vector<std::string> pongs;
};

class VekTuneSocketTest : public test::VekTuneServiceTest {
 protected:
  // Sends one request of `client` and returns the message the endpoint received.
  RecordedSocketMessage sendAndRecord(VekTuneWebSocket& client) {
    // Counted before the request goes out, so that messages of earlier requests cannot satisfy the
    // wait below.
    const std::size_t before = endpoint().messageCount();
    client.makeGetRequest();
    if (!untilMessages(before + 1)) {
      // ADD_FAILURE and not ASSERT, because a fatal assertion can only be used in a function
      // returning void. The test therefore goes on with an empty message.
      ADD_FAILURE() << "no message reached the endpoint";
      return {};
    }
    // The newest message is this client's only as long as no other client in the test is sending
    // at the same time.
    return endpoint().messages().back();
  }
  // The client time text of the virtual clock now.
  static std::string now() { return callertune_socket::clientTimeText(); }
  static std::string order() { return callertune_socket::tokenTimeText(); }
};

TEST(VekTuneClientTime, MillisecondsSinceTheReferenceDateInShortestForm) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Seconds become milliseconds: 0.00025 gives "0.25" and 1.5 gives "1500.0". Whole results keep
  // ".0", negative times keep their sign, and 1e12 seconds is written out in full as
  // 1000000000000000.0 without an exponent.
  for (const Case& c : {Case{0.0, "0.0"}, Case{1.5, "1500.0"}, Case{0.00025, "0.25"}, Case{-2.0, "-2000.0"},
                        Case{788918400.0, "788918400000.0"}, Case{788918400.5, "788918400500.0"},
                        Case{1e12, "1000000000000000.0"}}) {
    EXPECT_EQ(callertune_socket::clientTimeText(c.seconds), c.text) << c.seconds;
  }
  // A time that is no whole millisecond reads back as the same double.
  const double odd = 788918400.1234567;
  const std::string text = callertune_socket::clientTimeText(odd);
  EXPECT_EQ(text.find('e'), std::string::npos) << text;
  // Compared exactly, not within a tolerance: the text must carry enough digits to give back the
  // very same double.
  EXPECT_EQ(std::stod(text), odd * 1000.0) << text;
}

TEST(VekTuneRequestKinds, MethodNamesMapBothWaysExactly) {
  const std::map<std::string, VekTuneSocketRequest> table = {
      {"vektunepage.get", VekTuneSocketRequest::VekTuneHomePageSearch},
      {"vektunepage.getNameCallerTuneFacet", VekTuneSocketRequest::GetNameCallerTune},
      {"vektunepage.getArtistCallerTuneFacet", VekTuneSocketRequest::GetArtistCallerTune},
      {"vektunepage.getArtistsWithTunesFacet", VekTuneSocketRequest::GetArtistWithCallerTune},
      {"vektunepage.getMoreTrendingSongs", VekTuneSocketRequest::VekTuneGetMoreTrendingSongs},
      {"vektunepage.getMoreSongs", VekTuneSocketRequest::VekTuneGetMoreSongs},
      {"vektunepage.getSongFacet", VekTuneSocketRequest::Search},
  };
  // One table serves both directions, so a name that parses to a kind but is written differently
  // when sent fails here.
  for (const auto& [name, kind] : table) {
    EXPECT_EQ(VekTuneSocketRequests::fromString(name), kind) << name;
    EXPECT_EQ(VekTuneSocketRequests::methodName(kind), name);
  }
  // Matching is exact: other capitals, a trailing space and the empty text all give none. So do
  // the home page data and autocomplete methods, which MelvoSocket sends but which are no kinds of
  // this enum.
  for (const char* other : {"vektunepage.getHomepageData", "VEKTUNEPAGE.GET", "vektunepage.get ", "", "autocomplete.get"}) {
    EXPECT_EQ(VekTuneSocketRequests::fromString(other), VekTuneSocketRequest::none) << other;
  }
  EXPECT_EQ(VekTuneSocketRequests::methodName(VekTuneSocketRequest::none), std::nullopt);
}

TEST_F(VekTuneSocketTest, EveryKindSendsItsMethodParametersAndToken) {
  struct Row {
    VekTuneSocketRequest kind;
    const char* method;
    Params params;  // without search_client_ts
    const char* tag;
    // False for the trending kind alone: its token stops at the colon although the client has a
    // query set.
    bool tokenEndsWithQuery;
  };
  // The n and p values are the client's defaults, as the loop sets nothing but the query. The
  // artist kind sends artist_id even while it is empty.
  const std::vector<Row> rows = {
      {VekTuneSocketRequest::VekTuneHomePageSearch, "vektunepage.get", {{"query", "ab c"}}, "-VekTunePageFragment:", true},
      {VekTuneSocketRequest::GetNameCallerTune, "vektunepage.getNameCallerTuneFacet",
       {{"query", "ab c"}, {"n", "10"}, {"p", "1"}}, "-VekTunePageFragment:", true},
      {VekTuneSocketRequest::GetArtistCallerTune, "vektunepage.getArtistCallerTuneFacet",
       {{"query", "ab c"}, {"n", "10"}, {"p", "1"}, {"artist_id", ""}}, "-VekTunePageFragment:", true},
      {VekTuneSocketRequest::GetArtistWithCallerTune, "vektunepage.getArtistsWithTunesFacet",
       {{"query", "ab c"}, {"n", "10"}, {"p", "1"}}, "-VekTunePageFragment:", true},
      {VekTuneSocketRequest::VekTuneGetMoreTrendingSongs, "vektunepage.getMoreTrendingSongs",
       {{"n", "10"}, {"p", "1"}}, "-TrendingVekTuneFragment:", false},
      {VekTuneSocketRequest::VekTuneGetMoreSongs, "vektunepage.getMoreSongs",
       {{"query", "ab c"}, {"n", "10"}, {"p", "1"}}, "-VekTuneMoreSongsFragment:", true},
      {VekTuneSocketRequest::Search, "vektunepage.getSongFacet", {{"query", "ab c"}, {"n", "10"}, {"p", "1"}}, ":", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    world().advance(0.0125);  // a new client time for every row
    VekTuneWebSocket client(row.kind);
    client.setupSocket();
    client.query = "ab c";
    // Both time texts are read just before the send, because the message has to carry the time of
    // the request and not that of its arrival.
    const std::string ts = now();
    const std::string ordered = order();
    const RecordedSocketMessage m = sendAndRecord(client);

    EXPECT_TRUE(m.binary);
    EXPECT_EQ(m.apiMethod, row.method);
    // rfind with position 0 can only match at the very start, so this is a prefix test. The
    // expected url begins with a literal backslash before the slash.
    EXPECT_EQ(m.url.rfind(std::string("\\/api.php?__call=") + row.method + "&", 0), 0u) << m.url;
    // The kind's parameters come before the common ones.
    EXPECT_LT(m.url.find("search_client_ts="), m.url.find("&app_version=")) << m.url;
    Params expected = row.params;
    expected["search_client_ts"] = ts;
    // The whole maps are compared, so a parameter too many fails just as a missing or wrong one
    // does.
    EXPECT_EQ(ownParams(m.query), expected);
    // The token starts with the monotonic time replies are ordered by.
    const std::string token = ordered + row.tag + (row.tokenEndsWithQuery ? "ab c" : "");
    // For the Search row the token is the time text followed by ":ab c"; for the trending row it
    // is the time text followed by "-TrendingVekTuneFragment:".
    EXPECT_EQ(m.token, token);
    EXPECT_EQ(client.lastToken(), token);
    EXPECT_EQ(m.json.size(), 2u);                       // url and token only
    EXPECT_NE(m.data.find("\n"), std::string::npos);  // pretty-printed
  }
}

TEST_F(VekTuneSocketTest, FieldsSetBetweenRequestsAreSent) {
  // The fields are read when the request is made, not when the client is built or set up. The page
  // is held as a number and goes out as the text "3".
  VekTuneWebSocket client(VekTuneSocketRequest::GetArtistCallerTune);
  client.setupSocket();
  client.query = "x";
  client.artistId = "4510002";
  client.currentPage = 3;
  client.n = "25";
  const Params params = ownParams(sendAndRecord(client).query);
  EXPECT_EQ(params.at("artist_id"), "4510002");
  EXPECT_EQ(params.at("p"), "3");
  EXPECT_EQ(params.at("n"), "25");
}

TEST_F(VekTuneSocketTest, NothingIsSentWithoutAQueryOrForKindNone) {
  VekTuneWebSocket trending(VekTuneSocketRequest::VekTuneGetMoreTrendingSongs);
  trending.setupSocket();
  trending.makeGetRequest();  // query absent: nothing, although this kind does not send it
  EXPECT_EQ(trending.lastToken(), std::nullopt);
  // This method name maps to none, so the client has a query and a connection but no method to
  // call.
  VekTuneWebSocket none(VekTuneSocketRequests::fromString("vektunepage.getHomepageData"));
  none.setupSocket();
  none.query = "abc";
  none.makeGetRequest();
  EXPECT_EQ(none.lastToken(), std::nullopt);

  // An empty query is a query: sent, without a "query" parameter for this kind.
  trending.query = "";
  const RecordedSocketMessage m = sendAndRecord(trending);
  // One message in total shows that neither of the two calls above sent anything, not even late.
  ASSERT_EQ(endpoint().messageCount(), 1u);
  EXPECT_EQ(trending.lastToken(), m.token);
  trending.query.reset();
  trending.makeGetRequest();  // sends nothing: no token of an earlier request is left
  EXPECT_EQ(trending.lastToken(), std::nullopt);
  EXPECT_EQ(m.query.count("query"), 0u);
  ASSERT_TRUE(m.token.has_value());
  // The tag is 25 characters long with its dash and colon, so the token ends right after the
  // colon. A token shorter than that would make substr throw.
  EXPECT_EQ(m.token->substr(m.token->size() - 25), "-TrendingVekTuneFragment:");
}

TEST_F(VekTuneSocketTest, ARequestWhileConnectingGoesOutOnceOpenAndAClosedConnectionIsReplaced) {
  auto delegate = std::make_shared<RecordingSocketDelegate>();
  auto pongs = std::make_shared<RecordingPongDelegate>();
  VekTuneWebSocket client(VekTuneSocketRequest::Search);
  client.setPongDelegate(pongs);  // handed to each new connection
  client.query = "lan";
  client.makeGetRequest();  // no connection yet: it connects first
  ASSERT_TRUE(client.socket());
  client.setDelegate(delegate);  // reaches the current connection
  EXPECT_TRUE(client.socket()->isConnecting());
  // The main loop has not run since the request, so the connection is still opening and the
  // message is held by it.
  EXPECT_EQ(client.socket()->waitingMessages(), 1u);
  ASSERT_TRUE(until([&] { return delegate->texts.size() == 1; }));
  EXPECT_EQ(delegate->connects, 1);
  EXPECT_EQ(endpoint().messageCount(), 1u);
  EXPECT_EQ(endpoint().connectionCount(), 1u);
  const Value reply = Value::parse(delegate->texts[0]);
  // The two fallbacks differ on purpose: if both tokens were missing, "" against "?" would still
  // fail instead of matching.
  EXPECT_EQ(reply.value("token", ""), client.lastToken().value_or("?"));

  // A second request on the open connection uses it.
  const auto first = client.socket();
  sendAndRecord(client);
  EXPECT_EQ(client.socket(), first);

  // The server closes: the drop reaches the delegate, and the next request reconnects first.
  endpoint().closeAll();
  // The drop has to be seen before the next request, since the client replaces its connection only
  // once it knows that it is closed.
  ASSERT_TRUE(until([&] { return delegate->disconnects.size() == 1; }));
  EXPECT_FALSE(client.socket()->isConnected());
  sendAndRecord(client);
  EXPECT_NE(client.socket(), first);
  EXPECT_EQ(endpoint().connectionCount(), 2u);
  // A pong goes to the connections the endpoint holds open, so the closed one must be gone and the
  // replacement in place first.
  ASSERT_TRUE(until([&] { return endpoint().openConnections() == 1; }));
  endpoint().pongAll("beat");
  // The pong arrives over the replacement connection, although the pong delegate was set only
  // once, before the first connection existed.
  ASSERT_TRUE(until([&] { return pongs->pongs.size() == 1; }));

  // Two requests while connecting: both wait and go out in order on the one connection.
  VekTuneWebSocket twice(VekTuneSocketRequest::Search);
  twice.setupSocket();
  twice.query = "a";
  twice.makeGetRequest();
  twice.query = "b";
  twice.makeGetRequest();
  // Five messages: three from the first client, one of them after the reconnect, and these two.
  // They are therefore found at indexes 3 and 4.
  ASSERT_TRUE(untilMessages(5));
  const auto messages = endpoint().messages();
  EXPECT_EQ(messages[3].query.at("query"), "a");
  EXPECT_EQ(messages[4].query.at("query"), "b");
  // The first connection, its replacement and the single one shared by both requests of the second
  // client.
  EXPECT_EQ(endpoint().connectionCount(), 3u);
}

TEST_F(VekTuneSocketTest, AConnectionThatCannotOpenReportsAndDropsItsWaitingMessages) {
  // Scripted before the set-up below, because that is where the client starts its handshake.
  endpoint().scriptHandshake({localservice::HandshakeMode::kDecline, 403, 1});
  auto delegate = std::make_shared<RecordingSocketDelegate>();
  VekTuneWebSocket client(VekTuneSocketRequest::Search);
  // Set before there is a connection, so it has to be handed on to the one that setupSocket makes;
  // otherwise the failure would go unheard.
  client.setDelegate(delegate);
  client.setupSocket();
  client.query = "x";
  client.makeGetRequest();
  ASSERT_TRUE(until([&] { return !delegate->disconnects.empty(); }));
  ASSERT_TRUE(delegate->disconnects[0].has_value());
  EXPECT_EQ(delegate->disconnects[0]->domain, platform::kWebSocketErrorDomain);
  // The waiting message is discarded with the failed connection and not kept for a later one.
  EXPECT_EQ(client.socket()->waitingMessages(), 0u);
  EXPECT_EQ(endpoint().messageCount(), 0u);
}

TEST_F(VekTuneSocketTest, TheOpeningRequestCarriesOnlyTheSocketUrlsCookies) {
  // The API host now differs from the socket host, so cookies picked by the API host would show up
  // in the handshake.
  ApiHosts::setApiServerHostName("https://www.melvo.com");
  auto cookie = [](std::string name, std::string domain, bool hostOnly, std::string path = "/", bool secure = false) {
    platform::Cookie c;
    c.name = std::move(name);
    c.value = "v";
    c.domain = std::move(domain);
    c.hostOnly = hostOnly;
    c.path = std::move(path);
    c.secure = secure;
    return c;
  };
  // Each cookie but the first is ruled out by one property: another host, another domain, a path
  // the socket url is not under, or the secure flag on a plain connection.
  platform::CookieStorage::shared().set({cookie("socketHost", "127.0.0.1", true), cookie("apiHost", "www.melvo.com", true),
                                        cookie("serviceDomain", "melvo.com", false),
                                        cookie("otherPath", "127.0.0.1", true, "/elsewhere"),
                                        cookie("secureOnly", "127.0.0.1", true, "/", true)});
  VekTuneWebSocket client(VekTuneSocketRequest::Search);
  client.setupSocket();
  EXPECT_EQ(client.socket()->url(), service.socketUrl());
  // Set-up alone opens the connection, so the handshake can be checked without sending a request.
  ASSERT_TRUE(until([&] { return endpoint().handshakeCount() >= 1; }));
  const auto handshake = endpoint().handshakes().at(0);
  EXPECT_EQ(handshake.cookies, (Params{{"socketHost", "v"}}));
  EXPECT_EQ(handshake.header("User-Agent"), std::nullopt);
}

TEST_F(VekTuneSocketTest, MelvoSocketSendsEveryKindWithItsOwnTexts) {
  using Request = MelvoSocket::SocketRequest;
  struct Row {
    Request request;
    const char* method;
    Params params;  // without search_client_ts
    std::string tokenTail;
  };
  // Page and count are passed in as texts here and have no defaults to fall back on. The home page
  // request has no parameters of its own and its token ends in "-:".
  const std::vector<Row> rows = {
      {Request::VekTuneSearch("ab"), "vektunepage.get", {{"query", "ab"}}, "-VekTunePageFragment:ab"},
      {Request::VekTuneGetMoreSongs("ab", "2", "7"), "vektunepage.getMoreSongs", {{"query", "ab"}, {"p", "2"}, {"n", "7"}},
       "-VekTuneMoreSongsFragment:ab"},
      {Request::VekTuneGetMoreTrendingSongs("3", "5"), "vektunepage.getMoreTrendingSongs", {{"p", "3"}, {"n", "5"}},
       "-TrendingVekTuneFragment:"},
      {Request::Search("abc"), "autocomplete.get", {{"query", "abc"}, {"mediatype", "songs"}}, ":abc"},
      {Request::VekTuneHomePage(), "vektunepage.getHomepageData", {}, "-:"},
      // Texts go out as they are, empty ones included.
      {Request::VekTuneSearch(""), "vektunepage.get", {{"query", ""}}, "-VekTunePageFragment:"},
  };
  MelvoSocket& socket = MelvoSocket::defaultMelvoSocket();
  EXPECT_EQ(&socket, &MelvoSocket::defaultMelvoSocket());
  EXPECT_EQ(socket.requestType.kind, Request::Kind::VekTuneHomePage);
  // Unlike VekTuneWebSocket, which connects on demand, this client drops a request made before
  // set-up. Were it kept, the message counts in the loop would be off by one.
  socket.fetchData();  // no connection: nothing
  socket.setupSocket();
  std::size_t sent = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    world().advance(0.5);
    socket.requestType = row.request;
    const std::string ts = now();
    socket.fetchData();
    // The running total is raised before the wait, so each row waits for its own message and
    // back() is that row's.
    ASSERT_TRUE(untilMessages(++sent));
    const RecordedSocketMessage m = endpoint().messages().back();
    EXPECT_TRUE(m.binary);
    EXPECT_EQ(m.apiMethod, row.method);
    Params expected = row.params;
    expected["search_client_ts"] = ts;
    EXPECT_EQ(ownParams(m.query), expected);
    // This client's token starts with the client time, the same text as search_client_ts, where
    // VekTuneWebSocket uses the token time.
    EXPECT_EQ(m.token, ts + row.tokenTail);
  }
  EXPECT_EQ(endpoint().connectionCount(), 1u);
}

TEST_F(VekTuneSocketTest, MelvoSocketDisconnectDropsItsDelegatesAndClosesNormally) {
  MelvoSocket& socket = MelvoSocket::defaultMelvoSocket();
  auto delegate = std::make_shared<RecordingSocketDelegate>();
  auto pongs = std::make_shared<RecordingPongDelegate>();
  socket.setupSocket();
  socket.setDelegate(delegate);  // after set-up: both reach the connection
  socket.setPongDelegate(pongs);
  // Both ends are awaited: the delegate's connect callback, and the endpoint counting the
  // connection as open so that the pong has somewhere to go.
  ASSERT_TRUE(until([&] { return delegate->connects == 1 && endpoint().openConnections() == 1; }));
  endpoint().pongAll("beat");
  ASSERT_TRUE(until([&] { return pongs->pongs.size() == 1; }));
  EXPECT_EQ(pongs->pongs[0], "beat");
  socket.requestType = MelvoSocket::SocketRequest::VekTuneSearch("tav");
  socket.fetchData();
  ASSERT_TRUE(until([&] { return delegate->texts.size() == 1; }));

  socket.disconnect();
  // The test still holds both delegates, so an expired pointer means that disconnect cleared it,
  // not that the object died. This is checked on the client and on its connection.
  EXPECT_TRUE(socket.delegate().expired());
  EXPECT_TRUE(socket.socket()->delegate().expired());
  EXPECT_TRUE(socket.pongDelegate().expired());
  EXPECT_TRUE(socket.socket()->pongDelegate().expired());
  ASSERT_TRUE(until([&] { return endpoint().openConnections() == 0; }));
  // Lets callbacks still pending run first; otherwise the empty list below would prove nothing.
  world().runUntilIdle();
  EXPECT_TRUE(delegate->disconnects.empty());  // the former delegate hears nothing more
  ASSERT_TRUE(socket.socket());                // the closed connection stays until the next set-up
  EXPECT_FALSE(socket.socket()->isConnected());
  socket.fetchData();  // over the closed connection: nothing
  world().runUntilIdle();
  // Only the search for "tav" ever arrived.
  EXPECT_EQ(endpoint().messageCount(), 1u);
}

}  // namespace
}  // namespace melvo
