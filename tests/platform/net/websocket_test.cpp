// The websocket client against the local service's websocket endpoint over real loopback I/O.
#include "platform/net/websocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "melvo/localservice/local_service.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/bytes.h"
#include "platform/crypto/digest.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

using localservice::HandshakeMode;
using localservice::HandshakeScript;
using localservice::LocalService;
using localservice::LocalServiceOptions;
using localservice::SocketScript;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every report in arrival order, with the thread check done at the time.
struct Recorder : WebSocketDelegate {
  // One flat record serves all five callbacks. Only the fields that belong to its kind are filled
  // and the rest keep their defaults, so look at kind before trusting code, clean or error.
  struct Report {
    std::string kind;  // "open", "message", "pong", "fail", "close"
    WebSocketMessage message;
    WebSocketError error;
    int code = 0;
    std::string reason;
    bool clean = false;
    bool onMainLoop = false;
    // Read inside the callback, so a test can tell what the delegate itself would have seen at
    // that moment, not the state once the loop has gone on.
    WebSocketReadyState stateSeen = WebSocketReadyState::Connecting;
  };
  explicit Recorder(RunLoop& l) : loop(l) {}
  RunLoop& loop;
  std::vector<Report> reports;

  // Stamps thread and state first, then lets the callback fill in its own fields. The returned
  // reference points into the vector, so it must be used before the next report is added.
  Report& add(WebSocket& s, std::string kind) {
    reports.push_back({});
    reports.back().kind = std::move(kind);
    reports.back().onMainLoop = loop.isMainThread();
    reports.back().stateSeen = s.readyState();
    return reports.back();
  }
  void webSocketDidOpen(WebSocket& s) override { add(s, "open"); }
  void webSocketDidReceiveMessage(WebSocket& s, const WebSocketMessage& m) override { add(s, "message").message = m; }
  // The payload goes into message.data, since a report has no field of its own for pongs.
  void webSocketDidReceivePong(WebSocket& s, const std::string& payload) override {
    add(s, "pong").message.data = payload;
  }
  void webSocketDidFail(WebSocket& s, const WebSocketError& e) override { add(s, "fail").error = e; }
  void webSocketDidClose(WebSocket& s, int code, const std::string& reason, bool clean) override {
    auto& r = add(s, "close");
    r.code = code;
    r.reason = reason;
    r.clean = clean;
  }
  size_t count(const std::string& kind) const {
    size_t n = 0;
    for (const auto& r : reports) n += r.kind == kind;
    return n;
  }
  // Searches from the newest report back and gives nullptr if there is none of that kind. The
  // pointer is into reports, so it does not survive a later report or a clear().
  const Report* last(const std::string& kind) const {
    for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
      if (it->kind == kind) return &*it;
    }
    return nullptr;
  }
  // True after either kind of ending. Tests wait for this and then check which one came, so a
  // wrong ending fails an expectation instead of running out the wait.
  bool ended() const { return count("fail") + count("close") > 0; }
};

// The query is pasted in without escaping, so callers pass plain words. The token comes back in
// the endpoint's own reply, which is how tests pair replies with requests. The url text holds a
// literal backslash before its first slash.
std::string autocompleteRequest(const std::string& query, const std::string& token) {
  Value request = {{"url", "\\/api.php?__call=autocomplete.get&query=" + query + "&_format=json"}, {"token", token}};
  return request.dump(2);
}

// Members are built in the order declared and destroyed in reverse: the recorder needs the World's
// main loop, and the World must go before the service its sockets talk to. Keep that order when
// adding members.
class WebSocketTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a service that did not start.
  void SetUp() override { ASSERT_TRUE(service.start()) << service.lastError(); }

  test::DrivenWorld& world() { return tw.world(); }
  localservice::WebSocketEndpoint& endpoint() { return service.webSocket(); }

  // An empty url stands for the endpoint's root, and request.url is overwritten either way. The
  // socket comes back unopened, so a test can still set cookies or swap the delegate first.
  std::shared_ptr<WebSocket> make(std::string url = {}, WebSocketRequest request = {}) {
    request.url = url.empty() ? endpoint().url() + "/" : std::move(url);
    auto socket = WebSocket::create(std::move(request));
    socket->setDelegate(&recorder);
    return socket;
  }
  // Waits for an ending as well as an open, so a refused connection ends the wait early. It counts
  // on the shared recorder: a test that calls this again must clear the reports first, or an older
  // "open" satisfies the wait at once.
  std::shared_ptr<WebSocket> openSocket(WebSocketRequest request = {}) {
    auto socket = make({}, std::move(request));
    socket->open();
    EXPECT_TRUE(world().runUntil([&] { return recorder.count("open") + recorder.ended() > 0; }, 10s));
    EXPECT_EQ(socket->readyState(), WebSocketReadyState::Open);
    return socket;
  }
  // Reports are delivered through the main loop, so waiting has to run it; a test thread that
  // merely blocked would see none.
  bool waitFor(const std::function<bool()>& pred) { return world().runUntil(pred, 10s); }

  LocalService service;  // outlives the World
  test::TestWorld tw;
  Recorder recorder{tw.world().mainLoop()};
};

TEST_F(WebSocketTest, OpensExchangesMessagesAndReportsOnTheMainLoop) {
  auto socket = openSocket();
  ASSERT_EQ(recorder.count("open"), 1u);
  EXPECT_EQ(recorder.reports[0].stateSeen, WebSocketReadyState::Open);
  const HttpHeaders headers = socket->handshakeResponseHeaders();
  EXPECT_EQ(headers.get("upgrade").value_or(""), "websocket");

  // A request as binary, then one as text: both answered, in order, with their tokens.
  ASSERT_FALSE(socket->sendData(autocompleteRequest("harbour", "1.5:harbour")).has_value());
  // Both send calls return an optional error, so an empty result is the success case.
  ASSERT_FALSE(socket->sendText(autocompleteRequest("tavi", "2.5:tavi")).has_value());
  ASSERT_TRUE(waitFor([&] { return recorder.count("message") == 2; }));
  std::vector<std::string> tokens;
  // The "open" report is in this list too, so the thread check covers it before the loop skips to
  // messages.
  for (const auto& r : recorder.reports) {
    EXPECT_TRUE(r.onMainLoop) << r.kind;
    if (r.kind != "message") continue;
    // The first request went out as binary, yet its reply is text: the endpoint does not mirror
    // the request's frame type.
    EXPECT_FALSE(r.message.binary);
    // Exceptions are off for this parse, so malformed text shows up as a failed is_object() check
    // and not as a throw.
    Value reply = Value::parse(r.message.data, nullptr, false);
    ASSERT_TRUE(reply.is_object());
    EXPECT_EQ(reply.value("action", ""), "search");
    tokens.push_back(reply.value("token", ""));
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"1.5:harbour", "2.5:tavi"}));
  auto sent = endpoint().messages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0].binary);
  EXPECT_FALSE(sent[1].binary);
}

TEST_F(WebSocketTest, PongFramesAreReportedWithTheirPayloadBetweenMessages) {
  auto socket = openSocket();
  // The client may report "open" before the server has listed the connection, and a pong sent to
  // all in that gap would reach nobody.
  ASSERT_TRUE(waitFor([&] { return endpoint().openConnections() == 1; }));  // the server's side too
  endpoint().pongAll("p1");
  ASSERT_TRUE(waitFor([&] { return recorder.count("pong") == 1; }));
  // Each step waits for its own report before the next begins. That is what makes the order
  // compared at the end certain.
  ASSERT_FALSE(socket->sendData(autocompleteRequest("harbour", "1:harbour")).has_value());
  ASSERT_TRUE(waitFor([&] { return recorder.count("message") == 1; }));
  // An empty payload must still produce a report; it shows up in the list as "pong:" with nothing
  // after the colon.
  endpoint().pongAll("");
  ASSERT_TRUE(waitFor([&] { return recorder.count("pong") == 2; }));
  std::vector<std::string> seen;
  for (const auto& r : recorder.reports) {
    EXPECT_TRUE(r.onMainLoop);
    seen.push_back(r.kind == "pong" ? "pong:" + r.message.data : r.kind);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "pong:p1", "message", "pong:"}));
}

TEST_F(WebSocketTest, StateMovesOnlyWhenTheMainLoopIsToldAndSendBeforeOpenIsRefused) {
  auto socket = make();
  socket->open();
  // The server has upgraded the connection, but the main loop has not heard of it yet.
  ASSERT_TRUE(endpoint().waitForOpenConnections(1, 10s));
  // The wait above blocks without running the main loop, so the upgrade is finished on the server
  // while the client's state still stands at Connecting.
  EXPECT_EQ(socket->readyState(), WebSocketReadyState::Connecting);
  // Refused means dropped, not queued for later: the endpoint must have no message at the end of
  // the test, after the socket has opened.
  auto refused = socket->sendText("early");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->code, WebSocketErrorCode::InvalidState);

  ASSERT_TRUE(waitFor([&] { return recorder.count("open") == 1; }));
  EXPECT_EQ(socket->readyState(), WebSocketReadyState::Open);
  socket->open();  // a second open does nothing
  // Lets anything the second open() might have started come through before the connections are
  // counted.
  world().runUntilIdle();
  EXPECT_EQ(endpoint().connectionCount(), 1u);
  EXPECT_TRUE(endpoint().messages().empty());
}

TEST_F(WebSocketTest, OnlyCookiesThatMatchTheSocketUrlAreSent) {
  // Expiry is set relative to the World's clock, not the machine's, because the test runs on
  // virtual time.
  const double now = world().clock().now();
  // Each value is "v-" plus the name, so every pair in the resulting header can be traced to the
  // cookie it came from.
  auto cookie = [](std::string name, std::string domain, std::string path, bool hostOnly, bool secure) {
    Cookie c;
    c.name = std::move(name);
    c.value = "v-" + c.name;
    c.domain = std::move(domain);
    c.path = std::move(path);
    c.hostOnly = hostOnly;
    c.secure = secure;
    return c;
  };
  std::vector<Cookie> offered = {
      cookie("host", "127.0.0.1", "/", true, false),
      cookie("sock", "127.0.0.1", "/sock", true, false),
      cookie("api", "melvo.com", "/", false, false),         // another domain (the API host's)
      cookie("secure", "127.0.0.1", "/", true, true),        // Secure, and this is plain ws
      cookie("deeper", "127.0.0.1", "/sock/deep", true, false),  // path does not match
      cookie("otherhost", "127.0.0.2", "/", true, false),
  };
  Cookie expired = cookie("expired", "127.0.0.1", "/", true, false);
  // Ten seconds in the past on that clock. In domain, path and flags it equals the "host" cookie,
  // so expiry alone can keep it out.
  expired.expires = now - 10;
  offered.push_back(expired);

  WebSocketRequest request;
  request.headers.set("User-Agent", "Tester/1.0");
  request.headers.set("Cookie", "smuggled=1");            // cookies go only through the list
  request.headers.set("X-Broken", "a\r\nInjected: yes");  // never sent
  // The path matters here: "/sock" matches cookies for "/" and "/sock", but not one for
  // "/sock/deep", which lies below it.
  auto socket = make(endpoint().url() + "/sock", request);
  socket->setRequestCookies(offered);
  // Seven cookies were offered and two remain, in the order offered. The header can be read before
  // open(), so the choice does not depend on a connection.
  EXPECT_EQ(socket->cookieHeader(), "host=v-host; sock=v-sock");
  socket->open();
  ASSERT_TRUE(waitFor([&] { return recorder.count("open") == 1; }));

  auto handshakes = endpoint().handshakes();
  ASSERT_EQ(handshakes.size(), 1u);
  EXPECT_EQ(handshakes[0].target, "/sock");
  // The whole map is compared, so this also proves that the Cookie header set by hand on the
  // request did not get through.
  EXPECT_EQ(handshakes[0].cookies, (std::map<std::string, std::string>{{"host", "v-host"}, {"sock", "v-sock"}}));
  EXPECT_EQ(handshakes[0].header("User-Agent").value_or(""), "Tester/1.0");
  EXPECT_FALSE(handshakes[0].header("X-Broken").has_value());
  // Had the value with the line break been written out as it is, its second half would have
  // arrived as a header of its own.
  EXPECT_FALSE(handshakes[0].header("Injected").has_value());
}

TEST_F(WebSocketTest, UnacceptableUrlsFailOnTheMainLoopWithoutConnecting) {
  struct Case {
    std::string url;
    WebSocketErrorCode code;
  };
  const std::vector<Case> cases = {
      {"", WebSocketErrorCode::BadUrl},
      {"not a url", WebSocketErrorCode::BadUrl},
      {"https://127.0.0.1/", WebSocketErrorCode::UnsupportedUrl},
      {"ws://example.com/", WebSocketErrorCode::UnsupportedUrl},  // plain ws beyond loopback
  };
  for (const auto& c : cases) {
    // A recorder for each case, so that exactly one report can be demanded without counting those
    // of earlier cases.
    Recorder local(world().mainLoop());
    WebSocketRequest request;
    request.url = c.url;
    // Created directly, because make() would replace the empty URL with the endpoint's and the
    // first case would connect.
    auto socket = WebSocket::create(request);
    socket->setDelegate(&local);
    socket->open();
    // open() must return before the delegate hears of the failure, even when the URL can be
    // rejected at once. Callers may rely on not being re-entered.
    EXPECT_TRUE(local.reports.empty()) << "reported from inside open(): " << c.url;
    world().runUntilIdle();
    ASSERT_EQ(local.reports.size(), 1u) << c.url;
    EXPECT_EQ(local.reports[0].kind, "fail");
    EXPECT_EQ(local.reports[0].error.code, c.code) << c.url;
    EXPECT_EQ(socket->readyState(), WebSocketReadyState::Closed);
  }
  EXPECT_EQ(endpoint().connectionCount(), 0u);
}

TEST_F(WebSocketTest, AServerThatNeverAnswersTheHandshakeTimesOutOnTheVirtualClock) {
  endpoint().scriptHandshake({HandshakeMode::kNeverAnswer});
  WebSocketRequest request;
  request.timeoutSeconds = 20;
  auto socket = make({}, request);
  socket->open();
  // Makes sure the connection has reached the server, so what times out below is the unanswered
  // handshake and not the connecting.
  ASSERT_TRUE(endpoint().waitForConnections(1, 10s));
  // Of the 20 seconds allowed 19 pass without a report, and one more brings the failure at exactly
  // 20. The clock is virtual, so the test does not really wait that long.
  world().advance(19.0);
  EXPECT_TRUE(recorder.reports.empty());
  world().advance(1.0);
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0].error.code, WebSocketErrorCode::TimedOut);
  EXPECT_EQ(socket->readyState(), WebSocketReadyState::Closed);

  // A new socket to the same server works once the server answers again.
  Recorder again(world().mainLoop());
  auto second = make();
  // make() attached the shared recorder, so it is replaced before open(); otherwise this socket's
  // "open" would be counted with the first one's reports.
  second->setDelegate(&again);
  second->open();
  ASSERT_TRUE(waitFor([&] { return again.count("open") == 1; }));
  // Goes far past the first socket's limit to show that its time-out does not fire a second time.
  world().advance(60.0);
  EXPECT_EQ(recorder.reports.size(), 1u);
}

TEST_F(WebSocketTest, ADeclinedUpgradeReportsItsStatusAndHeaders) {
  endpoint().setHandshakeHeaders({{"X-Reason", "maintenance"}});
  endpoint().scriptHandshake({HandshakeMode::kDecline, 503});
  auto socket = make();
  socket->open();
  ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
  ASSERT_EQ(recorder.count("fail"), 1u);
  EXPECT_EQ(recorder.reports[0].error.code, WebSocketErrorCode::HandshakeDeclined);
  EXPECT_EQ(recorder.reports[0].error.httpStatus, 503);
  // The declined response's headers stay readable after the failure, when the socket is already
  // closed.
  EXPECT_EQ(socket->handshakeResponseHeaders().get("X-Reason").value_or(""), "maintenance");
}

// How the connection ends, as the server ends it after the first request.
TEST_F(WebSocketTest, EndingsAreReportedOnceWithTheirKind) {
  // The last two fields are alternatives: code is compared for a "fail" ending and closeCode for a
  // "close" one, so the unused one holds a filler.
  struct Case {
    const char* name;
    SocketScript script;
    WebSocketRequest request;
    std::string kind;
    WebSocketErrorCode code;
    int closeCode;
  };
  WebSocketRequest small;
  // The scripted reply is 4096 bytes, four times this limit. Only the "oversized" case uses this
  // request.
  small.maxMessageBytes = 1024;
  const std::vector<Case> cases = {
      {"close frame", SocketScript::closeConnection(4001, "bye"), {}, "close", {}, 4001},
      {"dropped", SocketScript::dropConnection(), {}, "fail", WebSocketErrorCode::ConnectionLost, 0},
      {"oversized", SocketScript::raw(std::string(4096, 'x')), small, "fail", WebSocketErrorCode::MessageTooBig, 0},
      {"bad utf-8 text", SocketScript::raw("\xff\xfe bad"), {}, "fail", WebSocketErrorCode::ProtocolError, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed on each round: openSocket() waits on this recorder, and the check for a single ending
    // counts everything in it.
    recorder.reports.clear();
    endpoint().script(c.script);
    auto socket = openSocket(c.request);
    ASSERT_FALSE(socket->sendText(autocompleteRequest("x", "1:x")).has_value());
    ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
    // Gives a second ending, such as a close after the fail, the chance to arrive before the count
    // is checked.
    world().runUntilIdle();
    ASSERT_EQ(recorder.count("fail") + recorder.count("close"), 1u);
    const auto& end = recorder.reports.back();
    EXPECT_EQ(end.kind, c.kind);
    if (c.kind == "fail") {
      EXPECT_EQ(end.error.code, c.code);
    } else {
      EXPECT_EQ(end.code, c.closeCode);
      EXPECT_EQ(end.reason, "bye");
      EXPECT_TRUE(end.clean);
    }
    EXPECT_EQ(socket->readyState(), WebSocketReadyState::Closed);
    // On a closed socket the send returns an error instead of quietly losing the text.
    EXPECT_TRUE(socket->sendText("late").has_value());
  }
}

// A server that upgrades the connection, answers the first message with these bytes as a text
// frame and then neither reads nor closes its end (as a broken server may).
class SilentPeer {
 public:
  // The address starts zeroed, so bind gets port 0 and the system picks a free one, which
  // getsockname then reads back. If any of these calls fails, no thread starts and the port in
  // url() stays 0.
  explicit SilentPeer(std::string payload) : payload_(std::move(payload)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // Started only once the socket is listening, so a client that connects right after
    // construction is queued until accept is reached.
    thread_ = std::thread([this] { serve(); });
  }
  // The flag ends the sleeping loop, and shutting down the sockets wakes a thread blocked in
  // accept or recv. The join comes before the closes, so the thread is never left working on a
  // closed descriptor.
  ~SilentPeer() {
    done_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (connection_ >= 0) ::close(connection_);
    ::close(listener_);
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void serve() {
    connection_ = ::accept(listener_, nullptr, nullptr);
    if (connection_ < 0) return;
    std::string request;
    char buffer[4096];
    // The request may arrive in several pieces, so it is gathered until the blank line that ends
    // the HTTP headers.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(connection_, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string keyField = "Sec-WebSocket-Key: ";
    const std::size_t at = request.find(keyField);
    if (at == std::string::npos) return;
    // The key runs from just after the field name to the end of its line. The field name is
    // matched with this exact spelling and case.
    const std::string key = request.substr(at + keyField.size(), request.find("\r\n", at) - at - keyField.size());
    // RFC 6455 has the server prove it understood the upgrade by hashing the client's key together
    // with this fixed string. The client checks the result, so a wrong digest would end the test
    // before any frame is sent.
    const auto digest = crypto::sha1(crypto::asBytes(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
    const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Accept: " +
                               crypto::base64Encode(crypto::ByteView(digest.data(), digest.size())) + "\r\n\r\n";
    ::send(connection_, answer.data(), answer.size(), MSG_NOSIGNAL);
    // The message is not decoded; any bytes after the handshake set off the reply.
    if (::recv(connection_, buffer, sizeof buffer, 0) <= 0) return;  // the client's message
    // 0x81 is a final text frame, and the second byte is the length with no mask bit, as servers
    // send it. That short form holds at most 125 bytes. The payload used below has 6, giving a
    // header of 0x81 0x06.
    std::string frame = {'\x81', static_cast<char>(payload_.size())};
    frame += payload_;
    ::send(connection_, frame.data(), frame.size(), MSG_NOSIGNAL);
    while (!done_) std::this_thread::sleep_for(10ms);
  }

  std::string payload_;
  // -1 means no socket. connection_ keeps it until a client is accepted, and the destructor tests
  // for it.
  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A text frame that is not UTF-8 fails the connection at once, even when the server then neither
// answers the close nor closes its end: the client does not wait for it (its request's time-out
// is a minute here).
TEST_F(WebSocketTest, ABrokenFrameFailsAtOnceWhateverTheServerDoesAfter) {
  // Neither 0xff nor 0xfe can occur in UTF-8. The space also ends the second escape: without it
  // the letters of "bad" would be read as further hex digits.
  SilentPeer peer("\xff\xfe bad");
  auto socket = make(peer.url());
  socket->open();
  ASSERT_TRUE(waitFor([&] { return recorder.count("open") + recorder.ended() > 0; }));
  ASSERT_FALSE(socket->sendText(autocompleteRequest("x", "1:x")).has_value());
  // waitFor() gives up after 10 seconds, well short of the request's time-out, so a client that
  // waited for the server would fail here.
  ASSERT_TRUE(waitFor([&] { return recorder.ended(); })) << "still waiting for the server";
  EXPECT_EQ(recorder.count("fail"), 1u);
  EXPECT_EQ(socket->readyState(), WebSocketReadyState::Closed);
}

TEST_F(WebSocketTest, ClosingFromTheClient) {
  // An open socket: the closing handshake, then a clean close report.
  auto socket = openSocket();
  socket->close(4002, "done");
  // The state changes inside close() itself, while the report follows only after the server has
  // answered.
  EXPECT_EQ(socket->readyState(), WebSocketReadyState::Closing);
  socket->close();  // ignored while closing
  ASSERT_TRUE(waitFor([&] { return recorder.ended(); }));
  const auto& end = recorder.reports.back();
  EXPECT_EQ(end.kind, "close");
  // Still the code of the first close(), so the second call did not replace it.
  EXPECT_EQ(end.code, 4002);
  EXPECT_TRUE(end.clean);
  EXPECT_TRUE(endpoint().waitForOpenConnections(0, 10s));

  // A connecting socket is abandoned: closed, not clean, never opened.
  Recorder early(world().mainLoop());
  auto connecting = make();
  connecting->setDelegate(&early);
  connecting->open();
  // The loop has not run since open(), so the delegate has heard nothing yet. RFC 6455 reserves
  // 1005 and forbids sending it, and the report carries 1000 in its place.
  connecting->close(1005, "reserved codes become 1000");
  ASSERT_TRUE(waitFor([&] { return early.ended(); }));
  world().runUntilIdle();
  // One report in all rules out an "open" that arrives late, after the socket was abandoned.
  ASSERT_EQ(early.reports.size(), 1u);
  EXPECT_EQ(early.reports[0].kind, "close");
  EXPECT_EQ(early.reports[0].code, 1000);
  EXPECT_FALSE(early.reports[0].clean);
}

TEST_F(WebSocketTest, ADestroyedOrSilencedSocketReportsNothing) {
  {
    auto socket = openSocket();
    ASSERT_FALSE(socket->sendText(autocompleteRequest("harbour", "1:h")).has_value());
    // Blocks without running the main loop, so a reply cannot be delivered before the block ends
    // and the last reference to the socket goes.
    ASSERT_TRUE(endpoint().waitForMessages(1, 10s));
  }  // the reply may be on its way
  auto silenced = make();
  silenced->open();
  // Waits on the state, because the recorder already holds an "open" from the first socket and its
  // count would not tell them apart.
  ASSERT_TRUE(waitFor([&] { return silenced->readyState() == WebSocketReadyState::Open; }));
  silenced->setDelegate(nullptr);
  ASSERT_FALSE(silenced->sendText(autocompleteRequest("harbour", "2:h")).has_value());
  endpoint().closeAll(1000, "");
  ASSERT_TRUE(waitFor([&] { return silenced->readyState() == WebSocketReadyState::Closed; }));
  world().runUntilIdle();
  // Both opens were reported before their sockets were destroyed or silenced; nothing that
  // happened afterwards may appear.
  EXPECT_EQ(recorder.count("open"), 2u);
  EXPECT_EQ(recorder.count("message") + recorder.count("close") + recorder.count("fail"), 0u);
}

TEST_F(WebSocketTest, MessagesReadAsJsonArriveAsValuesWithoutTheirText) {
  WebSocketRequest request;
  request.readMessagesAsJson = true;
  auto socket = openSocket(request);
  struct Case {
    std::string reply;  // "" for the endpoint's own answer
    bool binary;
    bool json;  // a value expected
  };
  const std::vector<Case> cases = {
      {"", false, true},
      {R"({"action":"search","resp":"{}","token":"t"})", true, true},
      {"[1, 2]", false, true},
      {"not json", false, false},
      {R"({"a":1} {"b":2})", false, false},  // something after the value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    if (!c.reply.empty()) endpoint().script(SocketScript::raw(c.reply, c.binary));
    // One socket serves all cases and the recorder is not cleared, so each round waits for one
    // message more than before.
    const size_t before = recorder.count("message");
    ASSERT_FALSE(socket->sendText(autocompleteRequest("harbour", "1.5:harbour")).has_value());
    ASSERT_TRUE(waitFor([&] { return recorder.count("message") == before + 1; }));
    const WebSocketMessage& m = recorder.last("message")->message;
    // Holds for the replies that are not JSON as well: they arrive with neither text nor value,
    // and only the frame type is left.
    EXPECT_TRUE(m.data.empty());
    EXPECT_EQ(m.binary, c.binary);
    ASSERT_EQ(m.json.has_value(), c.json);
    if (!c.json) continue;
    if (c.reply.empty()) {
      EXPECT_EQ(m.json->value("token", ""), "1.5:harbour");
      // The inner document stays a string; only the outer message is turned into a value.
      EXPECT_TRUE((*m.json)["resp"].is_string());
    } else {
      EXPECT_EQ(*m.json, Value::parse(c.reply));
    }
  }
  // Messages that could not be read as JSON did not end the connection.
  EXPECT_EQ(socket->readyState(), WebSocketReadyState::Open);
}

TEST_F(WebSocketTest, ARawReplyAnswersAsManyMessagesAsScriptedAndEveryMessageIsRecordedInFull) {
  auto socket = openSocket();
  auto twice = SocketScript::raw("scripted");
  // The script covers the first two messages; the third falls through to the endpoint's own
  // answer, which carries its token.
  twice.times = 2;
  endpoint().script(twice);
  for (const char* token : {"1:a", "2:b", "3:c"}) {
    ASSERT_FALSE(socket->sendText(autocompleteRequest("tavi", token)).has_value());
  }
  ASSERT_TRUE(waitFor([&] { return recorder.count("message") == 3; }));
  std::vector<std::string> replies;
  for (const auto& r : recorder.reports) {
    if (r.kind == "message") replies.push_back(r.message.data);
  }
  EXPECT_EQ(replies[0], "scripted");
  EXPECT_EQ(replies[1], "scripted");
  EXPECT_EQ(Value::parse(replies[2], nullptr, false).value("token", ""), "3:c");  // the endpoint's own answer

  const auto records = endpoint().messages();
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    // Sequence numbers start at 1, so record 0 has sequence 1.
    EXPECT_EQ(records[i].sequence, i + 1);
    EXPECT_EQ(records[i].apiMethod, "autocomplete.get");
    EXPECT_EQ(records[i].query.at("query"), "tavi");
    EXPECT_TRUE(records[i].json.is_object());
  }
  EXPECT_EQ(records[0].token, "1:a");
  EXPECT_EQ(records[2].token, "3:c");
}

TEST_F(WebSocketTest, TheEndpointKeepsOnlyItsMostRecentRecordsAndCountsThemAll) {
  // An endpoint of its own, since the number of records kept is given at start and the fixture's
  // is already running.
  localservice::WebSocketEndpoint small;
  localservice::WebSocketEndpointOptions options;
  options.recordsKept = 2;
  ASSERT_TRUE(small.start(service.catalogue(), options)) << small.lastError();
  // Three connections with two messages each.
  for (int i = 0; i < 3; ++i) {
    Recorder local(world().mainLoop());
    auto socket = WebSocket::create({small.url() + "/c" + std::to_string(i)});
    socket->setDelegate(&local);
    socket->open();
    ASSERT_TRUE(waitFor([&] { return socket->readyState() == WebSocketReadyState::Open; }));
    for (int j = 0; j < 2; ++j) {
      ASSERT_FALSE(socket->sendText(autocompleteRequest("tavi", std::to_string(i) + ":" + std::to_string(j))).has_value());
    }
    // Both replies are in before the next connection starts, so the order of the records is fixed
    // across connections.
    ASSERT_TRUE(waitFor([&] { return local.count("message") == 2; }));
    socket->setDelegate(nullptr);
  }
  EXPECT_EQ(small.handshakeCount(), 3u);
  EXPECT_EQ(small.messageCount(), 6u);
  // Six messages were counted though only two records are left, so the wait goes by the total and
  // succeeds without waiting.
  EXPECT_TRUE(small.waitForMessages(6, 0ms));
  const auto handshakes = small.handshakes();
  ASSERT_EQ(handshakes.size(), 2u);
  EXPECT_EQ(handshakes[0].target, "/c1");
  EXPECT_EQ(handshakes[1].target, "/c2");
  const auto messages = small.messages();
  ASSERT_EQ(messages.size(), 2u);
  // With six messages and two kept, numbers 5 and 6 remain: both from the last connection, hence
  // tokens "2:0" and "2:1". Handshakes are trimmed separately, which leaves "/c1" and "/c2".
  EXPECT_EQ(messages[0].sequence, 5u);
  EXPECT_EQ(messages[0].token, "2:0");
  EXPECT_EQ(messages[1].token, "2:1");

  small.clearRecords();
  // Clearing resets the running total too, not just the kept records.
  EXPECT_EQ(small.messageCount(), 0u);
  EXPECT_TRUE(small.messages().empty());
  EXPECT_TRUE(small.handshakes().empty());
  small.stop();
}

// ---------------------------------------------------------------------------------------------
// wss

struct Pki {
  fs::path ca, cert, key;
};

// A test CA and a server certificate with the given names, made with the openssl command.
std::optional<Pki> makePki(const fs::path& dir, const std::string& altNames) {
  fs::create_directories(dir);
  const std::string d = dir.string();
  const std::string curve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The steps are chained, so the first failure makes the whole command fail. The alternative
  // names go into the extension file used for signing, and all output lands in openssl.log in the
  // same folder.
  const std::string script =
      "cd '" + d + "' && ( printf 'subjectAltName=" + altNames + "\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
      "openssl req -x509" + curve + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Melvo Test CA' && "
      "openssl req" + curve + " -keyout server.key -out server.csr -subj '/CN=server' && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
      "-extfile ext.cnf ) > openssl.log 2>&1";
  if (std::system(script.c_str()) != 0) return std::nullopt;
  return Pki{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
}

// The parameter is the list of alternative names to put in the server's certificate, in openssl's
// notation.
class SecureWebSocketTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The certificate has to exist before the service is built, because its paths go in with the
  // options. That is why the service is held by pointer and made here.
  void SetUp() override {
    pki = makePki(tw.root() / "pki", GetParam());
    ASSERT_TRUE(pki) << "openssl failed";
    LocalServiceOptions options;
    options.tls = localservice::TlsFiles{pki->cert, pki->key};
    service = std::make_unique<LocalService>(options);
    ASSERT_TRUE(service->start()) << service->lastError();
  }
  // Makes one connection and returns copies of its reports, as recorder and socket end with the
  // call. After an "open" it sends one request and waits for a second report; a failure comes back
  // alone. The checks are EXPECTs because ASSERT needs a void function.
  std::vector<Recorder::Report> connect(const std::string& host) {
    Recorder recorder(tw.world().mainLoop());
    WebSocketRequest request;
    request.url = "wss://" + host + ":" + std::to_string(service->webSocket().port()) + "/";
    auto socket = WebSocket::create(request);
    socket->setDelegate(&recorder);
    socket->open();
    EXPECT_TRUE(tw.world().runUntil([&] { return !recorder.reports.empty(); }, 20s));
    if (!recorder.reports.empty() && recorder.reports[0].kind == "open") {
      EXPECT_FALSE(socket->sendData(autocompleteRequest("harbour", "9:harbour")).has_value());
      EXPECT_TRUE(tw.world().runUntil([&] { return recorder.reports.size() > 1; }, 20s));
    }
    return recorder.reports;
  }

  std::unique_ptr<LocalService> service;
  test::TestWorld tw;
  std::optional<Pki> pki;
};

TEST_P(SecureWebSocketTest, PeerAndHostAreVerified) {
  // The client connects to the address, so the certificate fits only if the address itself is
  // among its names.
  const bool namesMatch = GetParam().find("127.0.0.1") != std::string::npos;
  // Without the CA the server is never trusted.
  auto untrusted = connect("127.0.0.1");
  ASSERT_FALSE(untrusted.empty());
  EXPECT_EQ(untrusted[0].error.code, WebSocketErrorCode::SecureConnectionFailed);

  // Set between two connections of the same World, so the new CA has to take effect without a
  // restart.
  tw.world().service<Configuration>().set(HttpClient::kCaBundleKey, pki->ca.string());
  auto trusted = connect("127.0.0.1");
  ASSERT_FALSE(trusted.empty());
  if (namesMatch) {
    ASSERT_EQ(trusted[0].kind, "open");
    ASSERT_EQ(trusted.size(), 2u);
    EXPECT_EQ(Value::parse(trusted[1].message.data).value("token", ""), "9:harbour");
  } else {
    // A trusted CA does not make a certificate for another name acceptable.
    EXPECT_EQ(trusted[0].error.code, WebSocketErrorCode::SecureConnectionFailed);
  }
}

// The first certificate names the address and must be accepted once the CA is known. The second
// names only another host and must be refused even then.
INSTANTIATE_TEST_SUITE_P(Names, SecureWebSocketTest,
                         ::testing::Values("IP:127.0.0.1,DNS:localhost", "DNS:other.example"));

}  // namespace
}  // namespace melvo::platform
