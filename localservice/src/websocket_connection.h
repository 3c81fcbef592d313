/*
 * Runs one server-side connection on Beast, from the optional TLS handshake through the HTTP
 * upgrade to the message loop. The request is read as plain HTTP first, so it can be recorded and
 * perhaps declined before the websocket layer accepts it. After that each message is recorded,
 * matched with a script and answered at once or by a timer, and replies leave through a queue with
 * one write in flight. Handlers hold a shared reference to the connection, and the flags open_,
 * ended_ and closeRequested_ tell late ones what is still allowed. There is no locking, so calls
 * belong on the thread that runs the io_context.
 */
#pragma once
// A connection of the endpoint over a Beast websocket stream, plain or TLS. Included only by
// the two translation units that instantiate it.
#include <algorithm>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <type_traits>

#include "static_files.h"
#include "websocket_endpoint_impl.h"

namespace melvo::localservice::ws_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// kTls fixes the layer under the websocket at compile time. The if constexpr branches are needed
// because a bare tcp_stream has no TLS handshake and takes no ssl context.
template <bool kTls>
class Connection final : public ConnectionBase {
  using Next = std::conditional_t<kTls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

 public:
  Connection(WebSocketEndpoint::Impl* endpoint, tcp::socket socket, std::size_t id) : endpoint_(endpoint), id_(id) {
    if constexpr (kTls) {
      ws_.emplace(std::move(socket), *endpoint_->ssl);
    } else {
      ws_.emplace(std::move(socket));
    }
  }

  // Needs an owning shared_ptr, because self() relies on shared_from_this(). It therefore cannot
  // be called from the constructor.
  void start() override {
    if constexpr (kTls) {
      ws_->next_layer().async_handshake(asio::ssl::stream_base::server, [self = self()](beast::error_code ec) {
        if (ec) return self->end();
        self->readRequest();
      });
    } else {
      readRequest();
    }
  }

  void close(int code, std::string reason) override {
    if (ended_) return;
    // No websocket exists before the accept completes, so there is no close frame to send and the
    // socket is dropped.
    if (!open_) return drop();
    closeRequested_ = true;
    closeCode_ = code;
    closeReason_ = std::move(reason);
    // If a reply is being written, its completion handler starts the close once the queue is
    // empty, so replies queued before the request still go out.
    if (!writing_) startClose();
  }

  void pong(std::string payload) override {
    if (ended_ || !open_ || closeRequested_) return;
    // A ping_data has a fixed capacity of 125 bytes, the protocol's limit for control frames, so a
    // payload of 200 bytes is cut to its first 125.
    payload.resize(std::min<std::size_t>(payload.size(), websocket::ping_data{}.max_size()));
    auto held = std::make_shared<websocket::ping_data>(payload.data(), payload.size());
    ws_->async_pong(*held, [self = self(), held](beast::error_code) {});
  }

  void drop() override {
    // The error_code overloads keep a socket that the peer has already closed from throwing here.
    // Closing makes pending operations complete with an error, and their handlers find ended_ set.
    beast::error_code ignored;
    beast::get_lowest_layer(*ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(*ws_).socket().close(ignored);
    end();
  }

 private:
  std::shared_ptr<Connection> self() { return std::static_pointer_cast<Connection>(shared_from_this()); }

  void end() {
    // drop() ends the connection at once and the aborted read then reports its error too, so
    // repeated calls must do nothing.
    if (ended_) return;
    ended_ = true;
    // Balances the countOpen(1) of onAccept(). A connection that never got that far was not
    // counted.
    if (open_) {
      open_ = false;
      endpoint_->countOpen(-1);
    }
    for (auto& timer : timers_) timer->cancel();
    endpoint_->connections.erase(id_);  // the last reference may be a pending handler's
  }

  void readRequest() {
    HandshakeScript script = endpoint_->takeHandshakeScript();
    if (script.mode == HandshakeMode::kNeverAnswer) return;  // held open by the endpoint's list
    handshakeMode_ = script;
    // Reads from the layer below the websocket, so the request is in hand before async_accept() is
    // called with it.
    http::async_read(ws_->next_layer(), buffer_, request_,
                     [self = self()](beast::error_code ec, std::size_t) { self->onRequest(ec); });
  }

  void onRequest(beast::error_code ec) {
    if (ended_) return;
    if (ec) return end();
    RecordedSocketHandshake h;
    h.connection = id_;
    h.target = std::string(request_.target());
    for (const auto& field : request_) {
      h.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      if (field.name() == http::field::cookie) {
        // With several cookies of one name, in one header or in several, the last value wins.
        for (auto& [name, value] : detail::parseCookieHeader(std::string(field.value()))) h.cookies[name] = value;
      }
    }
    endpoint_->recordHandshake(std::move(h));
    auto extra = endpoint_->extraHeaders();

    // A scripted decline uses its own status. A request that asks for no upgrade gets 426 whatever
    // the script's status holds.
    if (handshakeMode_.mode == HandshakeMode::kDecline || !websocket::is_upgrade(request_)) {
      // Shared with the completion handler, because async_write() refers to the response until it
      // has finished.
      auto res = std::make_shared<http::response<http::string_body>>(
          static_cast<http::status>(handshakeMode_.mode == HandshakeMode::kDecline ? handshakeMode_.status : 426),
          request_.version());
      for (const auto& [name, value] : extra) res->insert(name, value);
      // set() replaces, so a Content-Type among the extra headers gives way to this one, while the
      // other extra headers stay as inserted.
      res->set(http::field::content_type, "text/plain");
      res->keep_alive(false);
      res->body() = "websocket upgrade declined";
      // Derives Content-Length from the body, so it has to follow the assignment of the body.
      res->prepare_payload();
      http::async_write(ws_->next_layer(), *res, [self = self(), res](beast::error_code, std::size_t) {
        self->drop();
      });
      return;
    }

    // Set before the accept so that its limit covers it. With no idle timeout and no keep-alive
    // pings, a silent client stays connected and sees no pings from this side.
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(30);
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_->set_option(timeouts);
    ws_->read_message_max(endpoint_->options.maxMessageBytes);
    // Each reply in one frame and one write: a reply cut into frames reaches the client in
    // pieces, each a wake-up of its reader.
    ws_->auto_fragment(false);
    // The stream keeps the decorator beyond this call, so it holds its own copy of the extra
    // headers.
    ws_->set_option(websocket::stream_base::decorator([extra](websocket::response_type& res) {
      res.erase(http::field::server);
      for (const auto& [name, value] : extra) res.insert(name, value);
    }));
    ws_->async_accept(request_, [self = self()](beast::error_code ec) { self->onAccept(ec); });
  }

  void onAccept(beast::error_code ec) {
    if (ended_) return;
    if (ec) return end();
    open_ = true;
    endpoint_->countOpen(1);
    readNext();
  }

  void readNext() {
    ws_->async_read(buffer_, [self = self()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (ended_) return;
    if (ec) {
      // A close from the client is answered by the stream itself; any other error ends it.
      return end();
    }
    RecordedSocketMessage m;
    m.connection = id_;
    m.data = beast::buffers_to_string(buffer_.data());
    // got_text() describes the message just read, so it is asked before the next read starts.
    m.binary = !ws_->got_text();
    // async_read() appends to the buffer. Without this, "ab" followed by "cd" would be recorded as
    // "ab" and "abcd".
    buffer_.consume(buffer_.size());
    std::optional<WebSocketEndpoint::Impl::StoredScript> script = endpoint_->takeScript();
    const SocketScript s = script ? script->script : SocketScript{};
    // Runs while the record is still here, because reaction() may write the parsed fields into it
    // before it is moved to the endpoint.
    std::function<void()> act = reaction(m, s, script ? std::move(script->rawReply) : nullptr);
    // Recorded before any reply leaves, so a client that has the reply finds the record.
    endpoint_->recordMessage(std::move(m));
    if (act) schedule(std::move(act), s.delay);
    // The next read does not wait for the reply. If the reaction has just dropped the connection,
    // this read fails and onRead() returns at ended_.
    readNext();
  }

  // What the script (or the endpoint's own answer) does about a message; nothing to do when
  // the reply is withheld or the message is no request.
  std::function<void()> reaction(RecordedSocketMessage& m, const SocketScript& s,
                                 std::shared_ptr<const std::string> raw) {
    switch (s.mode) {
      case SocketReplyMode::kWithhold:
        return nullptr;
      case SocketReplyMode::kDropConnection:
        return [self = self()] { self->drop(); };
      case SocketReplyMode::kCloseConnection:
        return [self = self(), code = s.closeCode, reason = s.closeReason] { self->close(code, reason); };
      case SocketReplyMode::kAnswer:
        break;
    }
    if (!raw) {
      WebSocketEndpoint::Impl::readRecord(m);
      std::optional<std::string> reply = endpoint_->answerFor(m, s);
      if (!reply) return nullptr;
      raw = std::make_shared<const std::string>(std::move(*reply));
    }
    // Moves its reply out when called, so the function is good for one run. The shared string also
    // keeps it copyable, as std::function demands.
    return [self = self(), reply = std::move(raw), binary = s.binary]() mutable {
      self->enqueue(std::move(reply), binary);
    };
  }

  void schedule(std::function<void()> act, std::chrono::milliseconds delay) {
    // An undelayed reaction runs inside this call, before the next read is started.
    if (delay.count() <= 0) return act();
    auto timer = std::make_shared<asio::steady_timer>(ws_->get_executor());
    timer->expires_after(delay);
    timers_.push_back(timer);
    // The handler holds the timer, so removing it from the list does not destroy it while the
    // handler is still using it.
    timer->async_wait([self = self(), act = std::move(act), timer](beast::error_code ec) {
      auto& list = self->timers_;
      list.erase(std::remove(list.begin(), list.end(), timer), list.end());
      if (ec || self->ended_) return;
      act();
    });
  }

  void enqueue(std::shared_ptr<const std::string> data, bool binary) {
    // A delayed reply may arrive here after the connection has ended or begun to close, and is
    // then discarded.
    if (ended_ || !open_ || closeRequested_) return;
    queue_.emplace_back(std::move(data), binary);
    if (!writing_) writeNext();
  }

  void writeNext() {
    writing_ = true;
    // The frame type is a setting of the stream, not of the write, so it is set anew for each
    // reply.
    ws_->binary(queue_.front().second);
    // asio::buffer() only points at the string, so the entry is popped after the write has
    // completed.
    ws_->async_write(asio::buffer(*queue_.front().first), [self = self()](beast::error_code ec, std::size_t) {
      self->writing_ = false;
      if (ec || self->ended_) return;
      self->queue_.pop_front();
      if (!self->queue_.empty()) return self->writeNext();
      if (self->closeRequested_) self->startClose();
    });
  }

  void startClose() {
    // Reached only with no write in flight, so no bytes that the stream still refers to are
    // released.
    queue_.clear();
    ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_), closeReason_),
                     [self = self()](beast::error_code) { self->end(); });
  }

  WebSocketEndpoint::Impl* endpoint_;
  std::size_t id_;
  // Optional so that the constructor body can build it in place with the arguments that kTls calls
  // for.
  std::optional<websocket::stream<Next>> ws_;
  // Holds input for the HTTP request first and for the websocket messages afterwards.
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  HandshakeScript handshakeMode_;
  std::deque<std::pair<std::shared_ptr<const std::string>, bool>> queue_;
  std::vector<std::shared_ptr<asio::steady_timer>> timers_;
  bool open_ = false;
  // True from the start of an asynchronous write until its handler runs. enqueue() and close()
  // leave the next step to that handler meanwhile.
  bool writing_ = false;
  bool ended_ = false;
  bool closeRequested_ = false;
  int closeCode_ = 1000;
  std::string closeReason_;
};

}  // namespace melvo::localservice::ws_detail
