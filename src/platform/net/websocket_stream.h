#pragma once
// A Beast websocket stream, plain or TLS, behind a face with no templates: the client
// (websocket_session.cpp) and the local service's endpoint both use it, so Beast's stream
// templates, the bulk of the websocket build cost, are compiled once per kind of stream
// (websocket_stream_plain.cpp, websocket_stream_tls.cpp) and nowhere else. Handlers are plain
// functions; each runs on the stream's executor, as Beast's own handlers would.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace melvo::platform {

class WebSocketStream {
 public:
  using ErrorCode = boost::system::error_code;
  using Done = std::function<void(ErrorCode)>;
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // A whole message, taken out of the stream's buffer before the handler runs.
  using Received = std::function<void(ErrorCode, std::string data, bool binary)>;

  // What an error of the stream means to its user.
  enum class Failure {
    None,
    Closed,           // the peer closed the websocket (closeReason() says how)
    UpgradeDeclined,  // the server answered the upgrade with another status
    TooBig,           // a message over the limit
    Protocol,         // any other breach of the websocket protocol
    TimedOut,         // a timeout of the stream (the handshake's)
    Aborted,          // the operation was cancelled (the socket was closed)
    Other,
  };
  static Failure failureOf(const ErrorCode& ec);

  struct CloseReason {
    int code = 0;  // 0: the close frame had no status
    std::string reason;
  };

  // A client stream that connects later, on `executor`.
  static std::unique_ptr<WebSocketStream> plainClient(boost::asio::any_io_executor executor);
  static std::unique_ptr<WebSocketStream> tlsClient(boost::asio::any_io_executor executor,
                                                    boost::asio::ssl::context& ssl);
  // A server stream over an accepted socket.
  static std::unique_ptr<WebSocketStream> plainServer(boost::asio::ip::tcp::socket socket);
  static std::unique_ptr<WebSocketStream> tlsServer(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& ssl);

  virtual ~WebSocketStream() = default;

  virtual boost::asio::any_io_executor executor() = 0;
  virtual bool tls() const = 0;

  // ---- the transport
  virtual void asyncConnect(const boost::asio::ip::tcp::resolver::results_type& endpoints,
                            std::function<void(ErrorCode, const boost::asio::ip::tcp::endpoint&)> done) = 0;
  virtual void setNoDelay() = 0;
  // Closes the socket: every pending operation ends with Aborted.
  virtual void closeSocket() = 0;
  // Shuts both directions down, then closes.
  virtual void shutdownSocket() = 0;
  // The TLS handshake of a client, verifying the peer's chain and its name `host` (and naming
  // the host in SNI unless it is an address literal); of a server, with the context's identity.
  // A plain stream has none: `done` runs at once, on the executor.
  virtual void asyncTlsHandshakeAsClient(const std::string& host, Done done) = 0;
  virtual void asyncTlsHandshakeAsServer(Done done) = 0;

  // ---- options
  // The opening handshake's timeout; no idle timeout and no pings of the stream's own.
  virtual void setHandshakeTimeout(std::chrono::milliseconds timeout) = 0;
  virtual void setReadMessageMax(std::size_t bytes) = 0;
  virtual void setAutoFragment(bool fragment) = 0;
  // Every pong frame's payload, as the reads meet it.
  virtual void onPong(std::function<void(std::string_view payload)> pong) = 0;
  // Runs, on the stream's executor, each time bytes came from the peer or went to it (a stream
  // begins to close without its owner's close only then: a frame read broke the protocol or was
  // the peer's close, and the stream's close frame goes out).
  virtual void onTransfer(std::function<void()> moved) = 0;

  // ---- the client's opening handshake
  // The request names no User-Agent; each field of `fields` replaces the request's fields of
  // its name (several of one name are all sent).
  virtual void asyncHandshake(const std::string& hostHeader, const std::string& resource, Fields fields,
                              Done done) = 0;
  // Of the response the handshake read.
  virtual int responseStatus() const = 0;
  virtual Fields responseFields() const = 0;

  // ---- the server's opening handshake
  // Reads the HTTP request on the transport.
  virtual void asyncReadRequest(Done done) = 0;
  virtual std::string requestTarget() const = 0;
  virtual Fields requestFields() const = 0;
  virtual bool requestIsUpgrade() const = 0;
  // Answers the request with a plain-text response and no keep-alive.
  virtual void asyncDecline(int status, const Fields& fields, std::string body, Done done) = 0;
  // Accepts the request read; the response names no Server and carries `fields` in addition.
  virtual void asyncAccept(Fields fields, Done done) = 0;

  // ---- messages
  virtual void asyncRead(Received done) = 0;
  // `data` must stay as it is until `done` runs.
  virtual void asyncWrite(std::string_view data, bool binary, Done done) = 0;
  // The payload is cut to what a control frame holds.
  virtual void asyncPong(std::string payload, Done done) = 0;
  virtual void asyncClose(int code, std::string reason, Done done) = 0;
  // The peer's close frame, once a read or a close has met it.
  virtual CloseReason closeReason() const = 0;
  // Open: not closing (a close sent or received, a frame that failed the connection), not closed.
  virtual bool isOpen() const = 0;
};

}  // namespace melvo::platform
