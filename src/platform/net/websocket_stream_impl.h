/*
 * Runs one WebSocket connection, as client or server, over plain TCP or TLS, and hands results to
 * callbacks. A client connects, does the TLS handshake, then the WebSocket handshake; a server
 * starts from a given socket, does the TLS handshake, reads the HTTP request, then accepts or
 * declines it. Plain streams have the TLS step too, where it just reports success, so callers can
 * follow one path. The HTTP request and the messages after it are read through one shared buffer.
 */
#pragma once
// The stream of websocket_stream.h over Beast, for one kind of transport. Included only by the
// two translation units that instantiate it, one kind each.
#include <openssl/ssl.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <optional>
#include <type_traits>

#include "platform/net/url_parts.h"
#include "platform/net/websocket_stream.h"

namespace melvo::platform::websocket_stream_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

// The transport's rate policy: no limit (as Beast's tcp_stream), and a word after each transfer,
// so that the owner looks at the stream only when something moved instead of on a timer.
class TransferPolicy {
 public:
  std::function<void()> moved;

 private:
  friend class beast::rate_policy_access;
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  // Beast asks this before a transfer to size it; the largest value means a transfer is never held
  // back to wait for the policy's timer.
  std::size_t available_read_bytes() const noexcept { return kAll; }
  std::size_t available_write_bytes() const noexcept { return kAll; }
  void transfer_read_bytes(std::size_t n) const { tell(n); }
  void transfer_write_bytes(std::size_t n) const { tell(n); }
  void on_timer() const noexcept {}
  void tell(std::size_t n) const {
    // A transfer of 0 bytes, such as a failed one, stays silent; calling an empty std::function
    // would throw.
    if (n > 0 && moved) moved();
  }
};

using Transport = beast::basic_stream<tcp, asio::any_io_executor, TransferPolicy>;

template <bool kTls>
class StreamOf final : public WebSocketStream {
  using Next = std::conditional_t<kTls, beast::ssl_stream<Transport>, Transport>;

 public:
  template <class... Args>
  explicit StreamOf(Args&&... args) {
    // The arguments pass through the WebSocket layer to the one below: an executor or a socket,
    // and for TLS the context as well.
    ws_.emplace(std::forward<Args>(args)...);
  }

  asio::any_io_executor executor() override { return ws_->get_executor(); }
  bool tls() const override { return kTls; }

  void asyncConnect(const tcp::resolver::results_type& endpoints,
                    std::function<void(ErrorCode, const tcp::endpoint&)> done) override {
    lowest().async_connect(endpoints, std::move(done));
  }

  bool isOpen() const override { return ws_->is_open(); }

  void setNoDelay() override {
    ErrorCode ignored;
    lowest().socket().set_option(tcp::no_delay(true), ignored);
  }

  void closeSocket() override {
    ErrorCode ignored;
    lowest().socket().close(ignored);
  }

  void shutdownSocket() override {
    ErrorCode ignored;
    lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest().socket().close(ignored);
  }

  void asyncTlsHandshakeAsClient(const std::string& host, Done done) override {
    if constexpr (kTls) {
      auto& tls = ws_->next_layer();
      // SNI names a host, never an address literal.
      if (!net_detail::isIpAddress(host)) SSL_set_tlsext_host_name(tls.native_handle(), host.c_str());
      tls.set_verify_mode(asio::ssl::verify_peer);
      // With verify_peer, a certificate that does not name the host fails the handshake. Both
      // settings must be in place before it starts.
      tls.set_verify_callback(asio::ssl::host_name_verification(host));
      tls.async_handshake(asio::ssl::stream_base::client, std::move(done));
    } else {
      // Posted rather than called here, so done never runs inside this call, as with TLS.
      asio::post(executor(), [done = std::move(done)] { done({}); });
    }
  }

  void asyncTlsHandshakeAsServer(Done done) override {
    if constexpr (kTls) {
      ws_->next_layer().async_handshake(asio::ssl::stream_base::server, std::move(done));
    } else {
      asio::post(executor(), [done = std::move(done)] { done({}); });
    }
  }

  // Replaces all three settings at once. Beast applies the handshake limit to the closing
  // handshake too; with no idle limit and no pings, silence alone never ends an open stream.
  void setHandshakeTimeout(std::chrono::milliseconds timeout) override {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = timeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_->set_option(timeouts);
  }
  void setReadMessageMax(std::size_t bytes) override { ws_->read_message_max(bytes); }
  void setAutoFragment(bool fragment) override { ws_->auto_fragment(fragment); }

  void onPong(std::function<void(std::string_view)> pong) override {
    // Beast calls this from within a read, so pongs are seen only while one is in progress. It
    // also reports pings and closes, hence the test. The payload view lasts only for the call.
    ws_->control_callback([pong = std::move(pong)](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::pong) pong(std::string_view(payload.data(), payload.size()));
    });
  }

  void onTransfer(std::function<void()> moved) override { lowest().rate_policy().moved = std::move(moved); }

  void asyncHandshake(const std::string& hostHeader, const std::string& resource, Fields fields,
                      Done done) override {
    ws_->set_option(websocket::stream_base::decorator([fields = std::move(fields)](websocket::request_type& request) {
      request.erase(http::field::user_agent);
      // Erased in a pass of its own: with two fields of one name, say two Cookie values, a single
      // loop would erase the first on reaching the second.
      for (const auto& [name, value] : fields) request.erase(name);
      for (const auto& [name, value] : fields) request.insert(name, value);
    }));
    // Beast stores the server's answer in response_, so responseStatus and responseFields describe
    // it once done runs, also when the upgrade was declined.
    ws_->async_handshake(response_, hostHeader, resource, std::move(done));
  }

  int responseStatus() const override { return static_cast<int>(response_.result_int()); }
  Fields responseFields() const override { return fieldsOf(response_); }

  void asyncReadRequest(Done done) override {
    http::async_read(ws_->next_layer(), buffer_, request_,
                     [done = std::move(done)](ErrorCode ec, std::size_t) { done(ec); });
  }
  std::string requestTarget() const override { return std::string(request_.target()); }
  Fields requestFields() const override { return fieldsOf(request_); }
  bool requestIsUpgrade() const override { return websocket::is_upgrade(request_); }

  void asyncDecline(int status, const Fields& fields, std::string body, Done done) override {
    // Shared with the handler below, because async_write keeps only a reference to the response.
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status),
                                                                  request_.version());
    for (const auto& [name, value] : fields) res->insert(name, value);
    res->set(http::field::content_type, "text/plain");
    res->keep_alive(false);
    res->body() = std::move(body);
    // Sets Content-Length from the body, so it must follow the body's assignment.
    res->prepare_payload();
    http::async_write(ws_->next_layer(), *res,
                      [res, done = std::move(done)](ErrorCode ec, std::size_t) { done(ec); });
  }

  void asyncAccept(Fields fields, Done done) override {
    ws_->set_option(websocket::stream_base::decorator([fields = std::move(fields)](websocket::response_type& res) {
      // Erased before the caller's fields go in, so a Server field among them is kept.
      res.erase(http::field::server);
      for (const auto& [name, value] : fields) res.insert(name, value);
    }));
    // Answers the request that asyncReadRequest stored, so that read must have completed first.
    ws_->async_accept(request_, std::move(done));
  }

  // The handler holds the stream's owner, so the stream outlives its operations.
  void asyncRead(Received done) override {
    ws_->async_read(buffer_, [this, done = std::move(done)](ErrorCode ec, std::size_t) {
      if (ec) return done(ec, std::string(), false);
      std::string data = beast::buffers_to_string(buffer_.data());
      // Emptied before done, which may start the next read: Beast appends to the buffer, so "b"
      // after "a" would otherwise arrive as "ab".
      buffer_.consume(buffer_.size());
      done(ec, std::move(data), !ws_->got_text());
    });
  }

  // The data is not copied: the caller keeps it alive until done runs, and starts no second write
  // before then.
  void asyncWrite(std::string_view data, bool binary, Done done) override {
    ws_->binary(binary);
    ws_->async_write(asio::buffer(data.data(), data.size()),
                     [done = std::move(done)](ErrorCode ec, std::size_t) { done(ec); });
  }

  void asyncPong(std::string payload, Done done) override {
    // A control frame carries at most 125 bytes, and ping_data throws on more: a payload of 200 is
    // cut to its first 125.
    payload.resize(std::min<std::size_t>(payload.size(), websocket::ping_data{}.max_size()));
    auto held = std::make_shared<websocket::ping_data>(payload.data(), payload.size());
    ws_->async_pong(*held, [held, done = std::move(done)](ErrorCode ec) { done(ec); });
  }

  void asyncClose(int code, std::string reason, Done done) override {
    ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason), std::move(done));
  }

  CloseReason closeReason() const override {
    const auto& reason = ws_->reason();
    return {reason.code != websocket::close_code::none ? static_cast<int>(reason.code) : 0,
            std::string(reason.reason.c_str())};
  }

 private:
  Transport& lowest() { return beast::get_lowest_layer(*ws_); }

  template <class Message>
  static Fields fieldsOf(const Message& message) {
    Fields out;
    for (const auto& field : message) out.emplace_back(std::string(field.name_string()), std::string(field.value()));
    return out;
  }

  std::optional<websocket::stream<Next>> ws_;
  beast::flat_buffer buffer_;
  websocket::response_type response_;
  http::request<http::string_body> request_;
};

}  // namespace melvo::platform::websocket_stream_detail
