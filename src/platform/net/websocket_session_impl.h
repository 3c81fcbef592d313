/*
 * Runs one client websocket connection from name lookup to its final report, as a chain of
 * asynchronous steps: resolve, connect, TLS handshake where there is TLS, upgrade, then a read
 * loop beside a write queue. Each completion handler owns a shared pointer to the session, which
 * keeps it alive while an operation is pending, and goes no further once finished_ is set. The I/O
 * objects share an executor that takes the session's lock, so a caller holding that lock may touch
 * the same flags and queue. Results leave through report(), outside the lock.
 */
#pragma once
// The connection over a Beast websocket stream, plain or TLS. Included only by the two
// translation units that instantiate it.
#include <openssl/ssl.h>

#include <algorithm>
#include <boost/asio/execution.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/net/url_parts.h"
#include "platform/net/websocket_session.h"

namespace melvo::platform::websocket_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using net_detail::iequals;
using net_detail::isIpAddress;

// Header fields the protocol owns, and the cookie field (cookies go through the cookie list).
inline bool isReservedField(const std::string& name) {
  // A caller's field with one of these names is left out by the decorator in upgrade(); the cookie
  // is set there from cookieHeader instead.
  for (const char* reserved : {"Host", "Upgrade", "Connection", "Sec-WebSocket-Key", "Sec-WebSocket-Version",
                               "Sec-WebSocket-Extensions", "Sec-WebSocket-Accept", "Content-Length",
                               "Transfer-Encoding", "Cookie"}) {
    if (iequals(name, reserved)) return true;
  }
  return false;
}

// A CR or LF in a name or value would end the field's line and begin another, so "a\r\nX: 1" would
// send a field of its own; upgrade() skips such fields.
inline bool isSafeFieldText(const std::string& text) {
  // The length 3 is needed: without it the string would end at the NUL, which would then not be
  // searched for.
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

inline HttpHeaders headersOf(const websocket::response_type& response) {
  HttpHeaders out;
  for (const auto& field : response) out.add(std::string(field.name_string()), std::string(field.value()));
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

  // The three property functions exist only where the inner executor supports the property, so
  // Asio sees the same abilities in the wrapper as in what it wraps.
  template <class Property>
  auto query(const Property& p) const noexcept(asio::is_nothrow_query<const Inner&, Property>::value)
      -> std::enable_if_t<asio::can_query<const Inner&, Property>::value,
                          typename asio::query_result<const Inner&, Property>::type> {
    return asio::query(inner_, p);
  }

  // The inner result may be an executor of another type. It is wrapped again with the same lock;
  // handed back bare, it would run handlers unlocked.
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

  // The function is stored together with the lock, which is taken when the function runs and not
  // when it is submitted.
  template <class Function>
  void execute(Function&& f) const {
    asio::execution::execute(inner_, Locked<std::decay_t<Function>>{lock_, std::forward<Function>(f)});
  }

  // Executors on one context with different locks do not exclude each other, so they must not
  // compare equal.
  friend bool operator==(const LockingExecutor& a, const LockingExecutor& b) noexcept {
    return a.inner_ == b.inner_ && a.lock_ == b.lock_;
  }
  friend bool operator!=(const LockingExecutor& a, const LockingExecutor& b) noexcept { return !(a == b); }

 private:
  template <class Function>
  struct Locked {
    // Shared ownership matters here: the function may release the last reference to the session,
    // and the mutex must still exist when the guard unlocks it.
    std::shared_ptr<std::recursive_mutex> lock;
    Function function;
    void operator()() {
      // The inner executor may run a function within execute() itself, on a thread that already
      // holds this lock, hence the recursive mutex.
      std::lock_guard<std::recursive_mutex> hold(*lock);
      function();
    }
  };

  Inner inner_;
  std::shared_ptr<std::recursive_mutex> lock_;
};

// kTls picks the layer under the websocket stream: TCP alone, or TLS over TCP. opened_,
// closeRequested_ and finished_ only ever go from false to true, so a session serves a single
// connection.
template <bool kTls>
class Session final : public SessionBase {
  using Next = std::conditional_t<kTls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;
  using Stream = websocket::stream<Next>;
  using Executor = LockingExecutor<asio::io_context::executor_type>;

 public:
  // lock_ belongs to the base class and so exists before resolver_ is built with it. ioc is kept
  // by reference and must outlive the session.
  Session(asio::io_context& ioc, asio::ssl::context* ssl, SessionSettings settings, Poster post)
      : ioc_(ioc), resolver_(Executor(ioc.get_executor(), lock_)), settings_(std::move(settings)),
        post_(std::move(post)) {
    const Executor executor(ioc.get_executor(), lock_);
    // ssl is dereferenced only in the TLS instantiation; the plain factory passes null.
    if constexpr (kTls) {
      ws_.emplace(executor, *ssl);
    } else {
      ws_.emplace(executor);
    }
  }

  // The session must already be owned by a shared_ptr, as self() relies on shared_from_this().
  void start() override {
    resolver_.async_resolve(settings_.target.host, settings_.target.port,
                            [self = self()](beast::error_code ec, tcp::resolver::results_type results) {
                              self->onResolve(ec, std::move(results));
                            });
  }

  void send(WebSocketMessage message) override {
    // A message sent before the upgrade is done, or after a close was asked for, is dropped
    // without a report.
    if (finished_ || !opened_ || closeRequested_) return;
    queue_.push_back(std::move(message));
    // Beast allows one async_write at a time; while one runs, the message waits for onWrite() to
    // reach it.
    if (!writing_) writeNext();
  }

  void close(int code, std::string reason) override {
    // The first close wins: the code and reason of a later call are ignored.
    if (finished_ || closeRequested_) return;
    closeRequested_ = true;
    closeCode_ = code;
    closeReason_ = std::move(reason);
    // Without a finished upgrade no close frame can be sent, so the close is reported at once, as
    // not clean, with the caller's own code.
    if (!opened_) {
      finish(closed(code, closeReason_, false));
      return;
    }
    if (!writing_) startClose();  // else once the queued messages are out
  }

  void abort() override {
    // Set before the socket closes, so that the handlers this cancels return without a report.
    finished_ = true;
    shutTransport();
  }

 private:
  std::shared_ptr<Session> self() { return std::static_pointer_cast<Session>(shared_from_this()); }
  beast::tcp_stream& lowest() { return beast::get_lowest_layer(*ws_); }

  // Cancels a lookup still running and closes the socket, which ends its pending operations with
  // operation_aborted. No close frame is sent.
  void shutTransport() {
    resolver_.cancel();
    beast::error_code ignored;
    lowest().socket().close(ignored);
  }

  // Hands a report over after the running handler, outside the connection's lock, on the I/O
  // thread: reports keep the order they were made in, and reading a message as JSON never keeps
  // a sender waiting for the lock.
  void report(Event event) {
    // Posting to ioc_ itself, not to the locking executor, is what keeps this function outside the
    // lock.
    asio::post(ioc_, [self = self(), event = std::move(event)]() mutable {
      if (event.kind == Event::Kind::Message && self->settings_.readJson) readPayloadAsJson(event);
      self->post_(std::move(event));
    });
  }

  // The one final report of the connection.
  void finish(Event event) {
    // A read that meets the peer's close frame and the completion of async_close may both arrive
    // here; only the first is reported.
    if (finished_) return;
    finished_ = true;
    report(std::move(event));
    shutTransport();
  }

  void onResolve(beast::error_code ec, tcp::resolver::results_type results) {
    if (finished_) return;
    if (ec) return finish(failure(WebSocketErrorCode::CannotConnect, "The host could not be found."));
    // The resolved addresses are tried in turn until one connects; endpoint is the one that did.
    lowest().async_connect(results, [self = self()](beast::error_code ec, const tcp::endpoint& endpoint) {
      self->onConnect(ec, endpoint);
    });
  }

  void onConnect(beast::error_code ec, const tcp::endpoint& endpoint) {
    if (finished_) return;
    if (ec) return finish(failure(WebSocketErrorCode::CannotConnect, "Could not connect to the server."));
    if (!kTls && !endpoint.address().is_loopback()) {
      return finish(failure(WebSocketErrorCode::UnsupportedUrl, "Plain ws is accepted only for loopback hosts."));
    }
    beast::error_code ignored;
    lowest().socket().set_option(tcp::no_delay(true), ignored);
    if constexpr (kTls) {
      auto& tls = ws_->next_layer();
      const std::string& host = settings_.target.host;
      // SNI names a host, never an address literal.
      if (!isIpAddress(host)) SSL_set_tlsext_host_name(tls.native_handle(), host.c_str());
      // Verification happens during the handshake, so the mode and the name check must be set
      // before it starts.
      tls.set_verify_mode(asio::ssl::verify_peer);
      tls.set_verify_callback(asio::ssl::host_name_verification(host));
      tls.async_handshake(asio::ssl::stream_base::client,
                          [self = self()](beast::error_code ec) { self->onTls(ec); });
    } else {
      upgrade();
    }
  }

  void onTls(beast::error_code ec) {
    if (finished_) return;
    if (ec) {
      return finish(failure(WebSocketErrorCode::SecureConnectionFailed,
                            "A TLS error occurred and a secure connection to the server cannot be made."));
    }
    upgrade();
  }

  void upgrade() {
    websocket::stream_base::timeout timeouts{};
    // Beast applies this limit to the closing handshake too. The minimum is one second: 0.25 gives
    // 1000 ms, 60.0 gives 60000 ms.
    timeouts.handshake_timeout =
        std::chrono::milliseconds(static_cast<long long>(std::max(1.0, settings_.closeTimeoutSeconds) * 1000.0));
    // A quiet connection stays open however long nothing arrives.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_->set_option(timeouts);
    ws_->read_message_max(settings_.maxMessageBytes);
    HttpHeaders headers = settings_.headers;
    std::string cookie = settings_.cookieHeader;
    ws_->set_option(websocket::stream_base::decorator([headers, cookie](websocket::request_type& request) {
      request.erase(http::field::user_agent);
      // Erasing takes a pass of its own so that repeated names survive: with X-A: 1 and X-A: 2,
      // erasing while inserting would remove the first again.
      for (const auto& [name, value] : headers.fields()) {
        if (name.empty() || isReservedField(name) || !isSafeFieldText(name) || !isSafeFieldText(value)) continue;
        request.erase(name);
      }
      for (const auto& [name, value] : headers.fields()) {
        if (name.empty() || isReservedField(name) || !isSafeFieldText(name) || !isSafeFieldText(value)) continue;
        request.insert(name, value);
      }
      if (!cookie.empty()) request.set(http::field::cookie, cookie);
    }));
    ws_->async_handshake(response_, settings_.target.hostHeader, settings_.target.resource,
                         [self = self()](beast::error_code ec) { self->onHandshake(ec); });
  }

  void onHandshake(beast::error_code ec) {
    if (finished_) return;
    // Read before the error is looked at, since a declined upgrade also leaves a response, whose
    // fields go into the failure.
    HttpHeaders headers = headersOf(response_);
    if (ec) {
      if (ec == websocket::error::upgrade_declined) {
        const int status = static_cast<int>(response_.result_int());
        return finish(failure(WebSocketErrorCode::HandshakeDeclined,
                              "The server declined the websocket upgrade (status " + std::to_string(status) + ").",
                              std::move(headers), status));
      }
      if (ec == beast::error::timeout) {
        return finish(failure(WebSocketErrorCode::TimedOut, "The websocket handshake timed out.", std::move(headers)));
      }
      return finish(failure(WebSocketErrorCode::ConnectionLost,
                            "The server did not complete the websocket handshake.", std::move(headers)));
    }
    // From here on send() accepts messages and close() goes through the closing handshake.
    opened_ = true;
    Event e;
    e.kind = Event::Kind::Opened;
    e.headers = std::move(headers);
    report(std::move(e));
    // Runs within the reads, which hold the session.
    ws_->control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      // Beast answers pings and close frames itself, so only pongs are passed on.
      if (kind != websocket::frame_type::pong || finished_) return;
      Event pong;
      pong.kind = Event::Kind::Pong;
      pong.message.data.assign(payload.data(), payload.size());
      report(std::move(pong));
    });
    readNext();
  }

  // A read is kept pending while the connection is open, because Beast handles incoming control
  // frames in the course of reads.
  void readNext() {
    ws_->async_read(buffer_, [self = self()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (finished_) return;
    if (ec) return onReadError(ec);
    const auto payload = buffer_.data();  // one contiguous block in a flat buffer
    report(received(std::string_view(static_cast<const char*>(payload.data()), payload.size()), !ws_->got_text()));
    // async_read appends to the buffer, so the finished message has to go before the next read.
    buffer_.consume(buffer_.size());
    readNext();
  }

  void onReadError(beast::error_code ec) {
    if (ec == websocket::error::closed) {
      // A close frame without a status leaves the code at none, which is reported as
      // kCloseNoStatus.
      const auto& reason = ws_->reason();
      const int code = reason.code != websocket::close_code::none ? static_cast<int>(reason.code)
                                                                   : WebSocket::kCloseNoStatus;
      return finish(closed(code, std::string(reason.reason.c_str()), true));
    }
    if (closeRequested_ && ec == asio::error::operation_aborted) return;  // the close reports
    // Must come before the category test below, which would match these two errors as well and
    // report a protocol error.
    if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow) {
      return finish(failure(WebSocketErrorCode::MessageTooBig, "A message was larger than the maximum accepted."));
    }
    if (ec.category() == websocket::make_error_code(websocket::error::closed).category() || ec == websocket::condition::protocol_violation) {
      return finish(failure(WebSocketErrorCode::ProtocolError, "The server broke the websocket protocol."));
    }
    if (ec == beast::error::timeout) {
      return finish(failure(WebSocketErrorCode::TimedOut, "The connection timed out."));
    }
    // What remains are transport errors, such as a reset or an end of stream without a close
    // frame.
    finish(failure(WebSocketErrorCode::ConnectionLost, "The connection was lost."));
  }

  void writeNext() {
    writing_ = true;
    ws_->binary(queue_.front().binary);
    // The buffer only refers to the message, so it stays at the front of the queue until
    // onWrite(); adding to the back of a deque does not move it.
    ws_->async_write(asio::buffer(queue_.front().data),
                     [self = self()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
  }

  void onWrite(beast::error_code ec) {
    writing_ = false;
    if (finished_) return;
    if (ec) return;  // the read side reports the broken connection
    queue_.pop_front();
    if (!queue_.empty()) return writeNext();
    // Carries out the close that close() put off while a write was running.
    if (closeRequested_) startClose();
  }

  void startClose() {
    queue_.clear();
    // Sends the close frame and waits for the peer's. Both callers come here with no write
    // running, so the frame follows the messages already written.
    ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_), closeReason_),
                     [self = self()](beast::error_code ec) { self->onClose(ec); });
  }

  void onClose(beast::error_code ec) {
    if (finished_) return;
    if (ec) return finish(closed(closeCode_, closeReason_, false));
    const auto& reason = ws_->reason();
    // The peer's status takes precedence: close(1000) answered with 1001 reports 1001. An answer
    // without a status reports our own code, still as clean.
    if (reason.code != websocket::close_code::none) {
      return finish(closed(static_cast<int>(reason.code), std::string(reason.reason.c_str()), true));
    }
    finish(closed(closeCode_, closeReason_, true));
  }

  asio::io_context& ioc_;
  tcp::resolver resolver_;
  std::optional<Stream> ws_;
  SessionSettings settings_;
  Poster post_;
  // A member because the handshake fills it asynchronously, after upgrade() has returned.
  websocket::response_type response_;
  beast::flat_buffer buffer_;
  // While writing_ is set, the front message is the one being written.
  std::deque<WebSocketMessage> queue_;
  bool opened_ = false;
  bool writing_ = false;
  bool closeRequested_ = false;
  bool finished_ = false;
  int closeCode_ = WebSocket::kCloseNormal;
  std::string closeReason_;
};

}  // namespace melvo::platform::websocket_detail
