// The connection of a WebSocket over a websocket stream, plain or TLS, on the I/O thread.
#include <algorithm>
#include <boost/asio/execution.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <mutex>
#include <type_traits>

#include "platform/net/url_parts.h"
#include "platform/net/websocket_session.h"
#include "platform/net/websocket_stream.h"

namespace melvo::platform::websocket_detail {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using ErrorCode = WebSocketStream::ErrorCode;
using StreamFailure = WebSocketStream::Failure;

// Header fields the protocol owns, and the cookie field (cookies go through the cookie list).
bool isReservedField(const std::string& name) {
  for (const char* reserved : {"Host", "Upgrade", "Connection", "Sec-WebSocket-Key", "Sec-WebSocket-Version",
                               "Sec-WebSocket-Extensions", "Sec-WebSocket-Accept", "Content-Length",
                               "Transfer-Encoding", "Cookie"}) {
    if (net_detail::iequals(name, reserved)) return true;
  }
  return false;
}

bool isSafeFieldText(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The caller's header fields the request may carry, and the cookie field last.
WebSocketStream::Fields requestFieldsOf(const HttpHeaders& headers, const std::string& cookie) {
  WebSocketStream::Fields out;
  for (const auto& [name, value] : headers.fields()) {
    if (name.empty() || isReservedField(name) || !isSafeFieldText(name) || !isSafeFieldText(value)) continue;
    out.emplace_back(name, value);
  }
  if (!cookie.empty()) out.emplace_back("Cookie", cookie);
  return out;
}

HttpHeaders responseHeadersOf(const WebSocketStream& stream) {
  HttpHeaders out;
  for (const auto& [name, value] : stream.responseFields()) out.add(name, value);
  return out;
}

// An executor that runs each function it is given while holding a lock, on the executor it
// wraps. The connection's I/O objects use it, so every completion handler of the connection,
// Beast's intermediate steps and timers included, runs under the connection's lock.
template <class Inner>
class LockingExecutor {
 public:
  LockingExecutor(Inner inner, std::shared_ptr<std::recursive_mutex> lock) noexcept
      : inner_(std::move(inner)), lock_(std::move(lock)) {}

  template <class Property>
  auto query(const Property& p) const noexcept(asio::is_nothrow_query<const Inner&, Property>::value)
      -> std::enable_if_t<asio::can_query<const Inner&, Property>::value,
                          typename asio::query_result<const Inner&, Property>::type> {
    return asio::query(inner_, p);
  }

  template <class Property>
  auto require(const Property& p) const
      -> std::enable_if_t<asio::can_require<const Inner&, Property>::value,
                          LockingExecutor<std::decay_t<typename asio::require_result<const Inner&, Property>::type>>> {
    return {asio::require(inner_, p), lock_};
  }

  template <class Property>
  auto prefer(const Property& p) const
      -> std::enable_if_t<asio::can_prefer<const Inner&, Property>::value,
                          LockingExecutor<std::decay_t<typename asio::prefer_result<const Inner&, Property>::type>>> {
    return {asio::prefer(inner_, p), lock_};
  }

  template <class Function>
  void execute(Function&& f) const {
    asio::execution::execute(inner_, Locked<std::decay_t<Function>>{lock_, std::forward<Function>(f)});
  }

  friend bool operator==(const LockingExecutor& a, const LockingExecutor& b) noexcept {
    return a.inner_ == b.inner_ && a.lock_ == b.lock_;
  }
  friend bool operator!=(const LockingExecutor& a, const LockingExecutor& b) noexcept { return !(a == b); }

 private:
  template <class Function>
  struct Locked {
    std::shared_ptr<std::recursive_mutex> lock;
    Function function;
    void operator()() {
      std::lock_guard<std::recursive_mutex> hold(*lock);
      function();
    }
  };

  Inner inner_;
  std::shared_ptr<std::recursive_mutex> lock_;
};

// An open connection that the stream has begun to close without our close (a frame broke the
// protocol, or the server sent its close) waits for the server to close its end of the
// connection; it is looked at this often after bytes moved (that begins only when a frame is
// read, and its close frame goes out), and ended this long after: the failure (or the close)
// is reported at once, however the server behaves afterwards. A quiet connection is not looked
// at: an idle socket wakes nothing.
constexpr std::chrono::milliseconds kPeerEndCheck{250};
constexpr std::chrono::milliseconds kPeerEndWait{1000};

class Session final : public SessionBase {
  using Executor = LockingExecutor<asio::io_context::executor_type>;

 public:
  Session(asio::io_context& ioc, asio::ssl::context* ssl, SessionSettings settings, Poster post)
      : ioc_(ioc), resolver_(Executor(ioc.get_executor(), lock_)), peerEndTimer_(Executor(ioc.get_executor(), lock_)),
        settings_(std::move(settings)), post_(std::move(post)) {
    const asio::any_io_executor executor = Executor(ioc.get_executor(), lock_);
    ws_ = ssl != nullptr ? WebSocketStream::tlsClient(executor, *ssl) : WebSocketStream::plainClient(executor);
  }

  void start() override {
    resolver_.async_resolve(settings_.target.host, settings_.target.port,
                            [self = self()](ErrorCode ec, tcp::resolver::results_type results) {
                              self->onResolve(ec, std::move(results));
                            });
  }

  void send(WebSocketMessage message) override {
    if (finished_ || !opened_ || closeRequested_) return;
    queue_.push_back(std::move(message));
    if (!writing_) writeNext();
  }

  void close(int code, std::string reason) override {
    if (finished_ || closeRequested_) return;
    closeRequested_ = true;
    closeCode_ = code;
    closeReason_ = std::move(reason);
    if (!opened_) {
      finish(closed(code, closeReason_, false));
      return;
    }
    if (!writing_) startClose();  // else once the queued messages are out
  }

  void abort() override {
    finished_ = true;
    shutTransport();
  }

 private:
  std::shared_ptr<Session> self() { return std::static_pointer_cast<Session>(shared_from_this()); }

  void shutTransport() {
    resolver_.cancel();
    peerEndTimer_.cancel();
    ws_->closeSocket();
  }

  // Hands a report over after the running handler, outside the connection's lock, on the I/O
  // thread: reports keep the order they were made in, and reading a message as JSON never keeps
  // a sender waiting for the lock.
  void report(Event event) {
    asio::post(ioc_, [self = self(), event = std::move(event)]() mutable {
      if (event.kind == Event::Kind::Message && self->settings_.readJson) readPayloadAsJson(event);
      self->post_(std::move(event));
    });
  }

  // The one final report of the connection.
  void finish(Event event) {
    if (finished_) return;
    finished_ = true;
    report(std::move(event));
    shutTransport();
  }

  void onResolve(ErrorCode ec, tcp::resolver::results_type results) {
    if (finished_) return;
    if (ec) return finish(failure(WebSocketErrorCode::CannotConnect, "The host could not be found."));
    ws_->asyncConnect(results, [self = self()](ErrorCode ec, const tcp::endpoint& endpoint) {
      self->onConnect(ec, endpoint);
    });
  }

  void onConnect(ErrorCode ec, const tcp::endpoint& endpoint) {
    if (finished_) return;
    if (ec) return finish(failure(WebSocketErrorCode::CannotConnect, "Could not connect to the server."));
    if (!ws_->tls() && !endpoint.address().is_loopback()) {
      return finish(failure(WebSocketErrorCode::UnsupportedUrl, "Plain ws is accepted only for loopback hosts."));
    }
    ws_->setNoDelay();
    if (ws_->tls()) {
      ws_->asyncTlsHandshakeAsClient(settings_.target.host, [self = self()](ErrorCode ec) { self->onTls(ec); });
    } else {
      upgrade();
    }
  }

  void onTls(ErrorCode ec) {
    if (finished_) return;
    if (ec) {
      return finish(failure(WebSocketErrorCode::SecureConnectionFailed,
                            "A TLS error occurred and a secure connection to the server cannot be made."));
    }
    upgrade();
  }

  void upgrade() {
    ws_->setHandshakeTimeout(
        std::chrono::milliseconds(static_cast<long long>(std::max(1.0, settings_.closeTimeoutSeconds) * 1000.0)));
    ws_->setReadMessageMax(settings_.maxMessageBytes);
    ws_->asyncHandshake(settings_.target.hostHeader, settings_.target.resource,
                        requestFieldsOf(settings_.headers, settings_.cookieHeader),
                        [self = self()](ErrorCode ec) { self->onHandshake(ec); });
  }

  void onHandshake(ErrorCode ec) {
    if (finished_) return;
    HttpHeaders headers = responseHeadersOf(*ws_);
    if (ec) {
      switch (WebSocketStream::failureOf(ec)) {
        case StreamFailure::UpgradeDeclined: {
          const int status = ws_->responseStatus();
          return finish(failure(WebSocketErrorCode::HandshakeDeclined,
                                "The server declined the websocket upgrade (status " + std::to_string(status) + ").",
                                std::move(headers), status));
        }
        case StreamFailure::TimedOut:
          return finish(
              failure(WebSocketErrorCode::TimedOut, "The websocket handshake timed out.", std::move(headers)));
        default:
          return finish(failure(WebSocketErrorCode::ConnectionLost,
                                "The server did not complete the websocket handshake.", std::move(headers)));
      }
    }
    opened_ = true;
    // Runs within the transfers, which hold the session.
    ws_->onTransfer([this] {
      if (!peerEndWatched_ && !finished_ && !closeRequested_) watchForPeerEnd();
    });
    Event e;
    e.kind = Event::Kind::Opened;
    e.headers = std::move(headers);
    report(std::move(e));
    // Runs within the reads, which hold the session.
    ws_->onPong([this](std::string_view payload) {
      if (finished_) return;
      Event pong;
      pong.kind = Event::Kind::Pong;
      pong.message.data.assign(payload.data(), payload.size());
      report(std::move(pong));
    });
    readNext();
  }

  // Beast fails a connection from within its read (a text frame that is not UTF-8, say) by
  // sending its close and then waiting, with no time limit, for the server to close its end, and
  // only then ends the read; a server that does neither would leave the connection (and the
  // request waiting for its answer) hanging. The stream no longer open without our close means
  // that wait has begun: past kPeerEndWait the socket is closed, which ends the read.
  void watchForPeerEnd() {
    peerEndWatched_ = true;
    peerEndTimer_.expires_after(kPeerEndCheck);
    peerEndTimer_.async_wait([self = self()](ErrorCode ec) {
      // Still open: nothing began to close; the next transfer looks again.
      if (ec || self->finished_ || self->closeRequested_ || self->ws_->isOpen()) {
        self->peerEndWatched_ = false;
        return;
      }
      self->peerEndWaited_ += kPeerEndCheck;
      if (self->peerEndWaited_ >= kPeerEndWait) {
        self->peerEndWatched_ = false;
        return self->ws_->closeSocket();
      }
      self->watchForPeerEnd();
    });
  }

  void readNext() {
    ws_->asyncRead([self = self()](ErrorCode ec, std::string data, bool binary) {
      self->onRead(ec, std::move(data), binary);
    });
  }

  void onRead(ErrorCode ec, std::string data, bool binary) {
    if (finished_) return;
    if (ec) return onReadError(ec);
    report(received(std::move(data), binary));
    readNext();
  }

  void onReadError(ErrorCode ec) {
    switch (WebSocketStream::failureOf(ec)) {
      case StreamFailure::Closed: {
        const WebSocketStream::CloseReason reason = ws_->closeReason();
        return finish(closed(reason.code != 0 ? reason.code : WebSocket::kCloseNoStatus, reason.reason, true));
      }
      case StreamFailure::Aborted:
        if (closeRequested_) return;  // the close reports
        break;
      case StreamFailure::TooBig:
        return finish(failure(WebSocketErrorCode::MessageTooBig, "A message was larger than the maximum accepted."));
      case StreamFailure::UpgradeDeclined:
      case StreamFailure::Protocol:
        return finish(failure(WebSocketErrorCode::ProtocolError, "The server broke the websocket protocol."));
      case StreamFailure::TimedOut:
        return finish(failure(WebSocketErrorCode::TimedOut, "The connection timed out."));
      default:
        break;
    }
    finish(failure(WebSocketErrorCode::ConnectionLost, "The connection was lost."));
  }

  void writeNext() {
    writing_ = true;
    const WebSocketMessage& next = queue_.front();
    ws_->asyncWrite(next.data, next.binary, [self = self()](ErrorCode ec) { self->onWrite(ec); });
  }

  void onWrite(ErrorCode ec) {
    writing_ = false;
    if (finished_) return;
    if (ec) return;  // the read side reports the broken connection
    queue_.pop_front();
    if (!queue_.empty()) return writeNext();
    if (closeRequested_) startClose();
  }

  void startClose() {
    queue_.clear();
    ws_->asyncClose(closeCode_, closeReason_, [self = self()](ErrorCode ec) { self->onClose(ec); });
  }

  void onClose(ErrorCode ec) {
    if (finished_) return;
    if (ec) return finish(closed(closeCode_, closeReason_, false));
    const WebSocketStream::CloseReason reason = ws_->closeReason();
    if (reason.code != 0) return finish(closed(reason.code, reason.reason, true));
    finish(closed(closeCode_, closeReason_, true));
  }

  asio::io_context& ioc_;
  tcp::resolver resolver_;
  asio::steady_timer peerEndTimer_;
  bool peerEndWatched_ = false;
  std::chrono::milliseconds peerEndWaited_{0};
  std::unique_ptr<WebSocketStream> ws_;
  SessionSettings settings_;
  Poster post_;
  std::deque<WebSocketMessage> queue_;
  bool opened_ = false;
  bool writing_ = false;
  bool closeRequested_ = false;
  bool finished_ = false;
  int closeCode_ = WebSocket::kCloseNormal;
  std::string closeReason_;
};

}  // namespace

std::shared_ptr<SessionBase> makePlainSession(asio::io_context& ioc, SessionSettings settings, Poster post) {
  return std::make_shared<Session>(ioc, nullptr, std::move(settings), std::move(post));
}

std::shared_ptr<SessionBase> makeTlsSession(asio::io_context& ioc, asio::ssl::context& ssl, SessionSettings settings,
                                            Poster post) {
  return std::make_shared<Session>(ioc, &ssl, std::move(settings), std::move(post));
}

}  // namespace melvo::platform::websocket_detail
