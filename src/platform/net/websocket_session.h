#pragma once
// The connection of a WebSocket, as the handle (websocket.cpp) drives it on the I/O thread
// (websocket_session.cpp), over a websocket stream (websocket_stream.h).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/net/websocket.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}  // namespace ssl
}  // namespace boost::asio

namespace melvo::platform {

namespace websocket_detail {

// Where a socket connects: parsed from its URL.
struct Target {
  bool tls = false;
  std::string host;        // lower case, IPv6 without brackets
  std::string port;        // decimal
  std::string hostHeader;  // the Host field: host (bracketed for IPv6) and a non-default port
  std::string path;        // "/" when the URL has none
  std::string resource;    // path and query, as sent in the request line
};

// A report of the connection, handed from the I/O thread to the main loop.
struct Event {
  enum class Kind { Opened, Message, Pong, Failed, Closed };
  Kind kind = Kind::Failed;
  WebSocketMessage message;
  WebSocketError error;
  HttpHeaders headers;
  int code = 0;
  std::string reason;
  bool clean = false;
};

using Poster = std::function<void(Event)>;

WebSocketError makeError(WebSocketErrorCode code, std::string message, int status = 0);
Event failure(WebSocketErrorCode code, std::string message, HttpHeaders headers = {}, int status = 0);
Event closed(int code, std::string reason, bool clean);
// A received message.
Event received(std::string payload, bool binary);
// With `asJson`, replaces a message's payload by the value read from it (nothing when it is not
// JSON within the reader's limits).
void readPayloadAsJson(Event& event);

// The connection. Every handler of its I/O runs on the I/O thread holding lock(); any thread
// that holds lock() may call send() or close() itself, and the connection is touched nowhere
// else, so it is never used by two threads at once.
class SessionBase : public std::enable_shared_from_this<SessionBase> {
 public:
  SessionBase() : lock_(std::make_shared<std::recursive_mutex>()) {}
  virtual ~SessionBase() = default;
  std::recursive_mutex& lock() const { return *lock_; }
  virtual void start() = 0;
  virtual void send(WebSocketMessage message) = 0;
  virtual void close(int code, std::string reason) = 0;
  // Ends everything at once, reporting nothing more.
  virtual void abort() = 0;

 protected:
  const std::shared_ptr<std::recursive_mutex> lock_;
};

struct SessionSettings {
  Target target;
  HttpHeaders headers;
  std::string cookieHeader;
  std::size_t maxMessageBytes = WebSocket::kDefaultMaxMessageBytes;
  double closeTimeoutSeconds = 60.0;
  bool readJson = false;
};

std::shared_ptr<SessionBase> makePlainSession(boost::asio::io_context& ioc, SessionSettings settings, Poster post);
std::shared_ptr<SessionBase> makeTlsSession(boost::asio::io_context& ioc, boost::asio::ssl::context& ssl,
                                            SessionSettings settings, Poster post);

}  // namespace websocket_detail

struct WebSocket::Event : websocket_detail::Event {
  Event() = default;
  Event(websocket_detail::Event e) : websocket_detail::Event(std::move(e)) {}
};

}  // namespace melvo::platform
