// Sends start on the caller's thread while the socket's I/O thread reads, finishes earlier
// writes and answers pings: every message must leave whole and in order, and every echo come
// back whole and in order. The peer is a bare Beast server that pings before each echo.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/websocket.h"
#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// Echoes every message with its kind, sending a ping before each echo.
class PingingEchoServer {
 public:
  PingingEchoServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~PingingEchoServer() {
    if (!accepted_) {  // a client that never came: one that connects ends the wait
      asio::io_context io;
      tcp::socket nobody(io);
      beast::error_code ignored;
      nobody.connect(acceptor_.local_endpoint(), ignored);
    }
    thread_.join();
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/"; }
  int pongs() const { return pongs_.load(); }

 private:
  void serve() {
    try {
      tcp::socket peer(io_);
      acceptor_.accept(peer);
      accepted_ = true;
      websocket::stream<tcp::socket> ws(std::move(peer));
      ws.read_message_max(64u * 1024u * 1024u);
      ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::pong) ++pongs_;
      });
      ws.accept();
      beast::flat_buffer buffer;
      for (;;) {
        ws.read(buffer);
        ws.ping({});
        ws.text(ws.got_text());
        ws.write(buffer.data());
        buffer.consume(buffer.size());
      }
    } catch (...) {
      // the client went away
    }
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<bool> accepted_{false};
  std::atomic<int> pongs_{0};
};

struct Echoes : WebSocketDelegate {
  void webSocketDidOpen(WebSocket&) override { opened = true; }
  void webSocketDidReceiveMessage(WebSocket&, const WebSocketMessage& m) override { received.push_back(m); }
  void webSocketDidFail(WebSocket&, const WebSocketError& e) override { ended = "fail: " + e.message; }
  void webSocketDidClose(WebSocket&, int code, const std::string&, bool) override {
    ended = "close " + std::to_string(code);
  }
  bool opened = false;
  std::vector<WebSocketMessage> received;
  std::string ended;
};

// Message i: its number, then a filler that differs from message to message, large enough that
// a write is still going on when the next message is queued.
std::string messageNumber(int i, std::size_t size) {
  std::string text = std::to_string(i) + ":";
  text.reserve(size);
  while (text.size() < size) text.push_back(static_cast<char>('a' + (text.size() * 7 + i) % 26));
  return text;
}

TEST(WebSocketSendTest, MessagesSentWhileTheConnectionIsBusyLeaveWholeAndInOrder) {
  PingingEchoServer server;
  test::TestWorld tw;
  World& world = tw.world();
  Echoes echoes;
  WebSocketRequest request;
  request.url = server.url();
  auto socket = WebSocket::create(request);
  socket->setDelegate(&echoes);
  socket->open();
  ASSERT_TRUE(drivenLoop(world).runUntil([&] { return echoes.opened || !echoes.ended.empty(); }, 10s));
  ASSERT_TRUE(echoes.opened) << echoes.ended;

  // Rounds of messages sent back to back, small and large, text and binary, while the echoes
  // of the earlier rounds are still arriving.
  const std::vector<std::size_t> sizes = {10, 200 * 1024, 3, 64 * 1024, 1024 * 1024, 17};
  std::vector<std::string> sent;
  for (int round = 0; round < 4; ++round) {
    for (std::size_t size : sizes) {
      const int i = static_cast<int>(sent.size());
      sent.push_back(messageNumber(i, size));
      const auto refused = i % 2 == 0 ? socket->sendText(sent.back()) : socket->sendData(sent.back());
      ASSERT_FALSE(refused.has_value()) << refused->message;
    }
    drivenLoop(world).runUntil([&] { return echoes.received.size() > sent.size() / 2 || !echoes.ended.empty(); }, 10s);
  }
  ASSERT_TRUE(drivenLoop(world).runUntil([&] { return echoes.received.size() == sent.size() || !echoes.ended.empty(); }, 30s));
  ASSERT_EQ(echoes.ended, "");
  ASSERT_EQ(echoes.received.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(echoes.received[i].binary, i % 2 == 1);
    EXPECT_TRUE(echoes.received[i].data == sent[i]) << echoes.received[i].data.substr(0, 16);
  }
  // Every ping was answered by the client's I/O thread between the sends.
  EXPECT_TRUE(drivenLoop(world).runUntil([&] { return server.pongs() == static_cast<int>(sent.size()); }, 10s));

  socket->close();
  ASSERT_TRUE(drivenLoop(world).runUntil([&] { return !echoes.ended.empty(); }, 10s));
  socket->setDelegate(nullptr);
}

}  // namespace
}  // namespace melvo::platform
