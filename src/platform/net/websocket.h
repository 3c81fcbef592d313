#pragma once
// WebSocket client (RFC 6455) over Boost.Beast.
//
// Each socket runs its connection on an I/O thread of its own; a send starts writing on the
// calling thread, taking the connection's lock that the I/O thread holds while it works. Every
// report (open, message, failure, close) is handed to the main loop and reaches the delegate
// there, in the order it happened. The ready state that main-loop code reads moves with those
// reports, so code on the main loop never sees the socket open before it has been told so.
//
// Safety rules that hold for every socket:
// - wss: TLS with peer verification, host name verification and SNI, always. The Configuration
//   setting "caBundle" adds a trusted CA file (tests trust a local CA this way); it never turns
//   verification off.
// - Plain ws only for loopback hosts (localhost, 127.0.0.0/8, ::1), and only when the address
//   actually connected to is a loopback address.
// - Request cookies are sent only when RFC 6265 matching against the socket's own URL allows
//   (domain, path, Secure only over wss, not expired), whatever list the caller hands over.
// - A received message larger than the maximum (setting "webSocketMaxMessageBytes", default
//   16 MiB) fails the connection.
// - The opening handshake (connect, TLS, upgrade) has a time-out on the main loop's clock
//   (virtual in deterministic Worlds): a server that never answers is reported as a failure.
// - Nothing here logs request data (URLs, headers, cookies, messages); error messages never
//   carry them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/cookie_storage.h"
#include "platform/net/http_client.h"

namespace melvo::platform {

class World;

enum class WebSocketReadyState : int { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

inline constexpr const char* kWebSocketErrorDomain = "com.melvo.websocket.error";

enum class WebSocketErrorCode : int {
  Unknown = -1,
  BadUrl = 1,                  // not an absolute ws/wss URL with a host
  UnsupportedUrl = 2,          // another scheme, or plain ws to a host that is not loopback
  CannotConnect = 3,           // the host could not be resolved or connected to
  TimedOut = 4,                // the opening handshake did not finish in time
  SecureConnectionFailed = 5,  // TLS handshake or certificate failure
  HandshakeDeclined = 6,       // the server answered the upgrade with another status
  ConnectionLost = 7,          // the connection ended without a close handshake
  MessageTooBig = 8,           // a received message exceeded the maximum
  ProtocolError = 9,           // a frame broke the protocol (bad UTF-8 in a text message, ...)
  InvalidState = 10,           // send before open or after close
};

struct WebSocketError {
  std::string domain = kWebSocketErrorDomain;
  WebSocketErrorCode code = WebSocketErrorCode::Unknown;
  std::string message;  // never carries request data
  int httpStatus = 0;   // the status of a declined upgrade, else 0
  int codeValue() const { return static_cast<int>(code); }
};

struct WebSocketMessage {
  std::string data;     // the payload bytes (UTF-8 text for a text message)
  bool binary = false;  // a binary message (else text)
  // Sockets whose request asks for readMessagesAsJson: the payload read as outside JSON
  // (readJson) on the I/O thread, nothing when it is not one JSON value within the reader's
  // limits; `data` then stays empty.
  std::optional<Value> json;
};

class WebSocket;

// Reports of a socket, all on the main loop. Every socket makes exactly one final report:
// didFail or didClose (none once the delegate is cleared or the socket is destroyed). Pong frames
// that arrive while the socket is open are reported with their payload; the client sends no
// pings of its own.
class WebSocketDelegate {
 public:
  virtual ~WebSocketDelegate() = default;
  virtual void webSocketDidOpen(WebSocket& socket) {}
  virtual void webSocketDidReceiveMessage(WebSocket& socket, const WebSocketMessage& message) {}
  // Every received message arrives here, by default passed on to didReceiveMessage. A delegate
  // that keeps what it receives overrides this one and may move the message's contents out.
  virtual void webSocketTakeMessage(WebSocket& socket, WebSocketMessage& message) {
    webSocketDidReceiveMessage(socket, message);
  }
  virtual void webSocketDidReceivePong(WebSocket& socket, const std::string& payload) {}
  virtual void webSocketDidFail(WebSocket& socket, const WebSocketError& error) {}
  // `code` is the close code of the close frame received (1005 when it had none); `wasClean` is
  // false when the socket was closed before it opened.
  virtual void webSocketDidClose(WebSocket& socket, int code, const std::string& reason, bool wasClean) {}
};

struct WebSocketRequest {
  std::string url;  // ws://host[:port]/path?query or wss://...
  // Extra header fields of the opening request (User-Agent, ...). The fields the protocol
  // needs (Host, Upgrade, Connection, Sec-WebSocket-*) are the client's own and cannot be set.
  HttpHeaders headers;
  // Time-out of the opening handshake, on the main loop's clock.
  double timeoutSeconds = 60.0;
  // Largest message accepted (0: the setting "webSocketMaxMessageBytes", else 16 MiB).
  std::size_t maxMessageBytes = 0;
  // Read every received message as JSON on the I/O thread (WebSocketMessage::json), so the
  // main loop gets the value without parsing or copying the text.
  bool readMessagesAsJson = false;
};

class WebSocket : public std::enable_shared_from_this<WebSocket> {
 public:
  static constexpr const char* kMaxMessageBytesKey = "webSocketMaxMessageBytes";
  static constexpr std::size_t kDefaultMaxMessageBytes = 16u * 1024u * 1024u;
  static constexpr int kCloseNormal = 1000;
  static constexpr int kCloseNoStatus = 1005;

  // A socket of the current World, not yet open.
  static std::shared_ptr<WebSocket> create(WebSocketRequest request);
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // The delegate is not retained: clear it (nullptr) before it goes away. Main loop only.
  void setDelegate(WebSocketDelegate* delegate);
  WebSocketDelegate* delegate() const;

  // Cookies offered for the opening request; only those RFC 6265 matches for this socket's URL
  // are sent, in the order given. Call before open().
  void setRequestCookies(std::vector<Cookie> cookies);
  // The Cookie header value open() sends ("" for none).
  std::string cookieHeader() const;

  // Starts connecting (once; later calls do nothing). A bad URL is reported as a failure on
  // the main loop, like every other failure.
  void open();

  // Queues a message; its write starts before the call returns when nothing is being written.
  // Refused with InvalidState unless the socket is open.
  std::optional<WebSocketError> sendText(std::string text);
  std::optional<WebSocketError> sendData(std::string bytes);

  // Starts the closing handshake (codes outside the ones an endpoint may send become 1000; the
  // reason is cut to 123 bytes). A socket still connecting is abandoned and reports
  // didClose(code, reason, wasClean = false). Nothing happens once closing or closed.
  void close(int code = kCloseNormal, std::string reason = {});

  // Main loop: the state as reported so far. Other threads may read it too.
  WebSocketReadyState readyState() const;
  // The header fields of the server's answer to the opening request (also of a declined
  // upgrade); empty before. Main loop only.
  HttpHeaders handshakeResponseHeaders() const;
  const std::string& url() const;

  struct Impl;
  struct Event;
  struct Key;  // restricts construction to create()
  WebSocket(Key, WebSocketRequest request);

 private:
  void deliver(Event event);
  void handshakeTimedOut();
  std::optional<WebSocketError> send(std::string payload, bool binary);

  std::shared_ptr<Impl> impl_;
};

}  // namespace melvo::platform
