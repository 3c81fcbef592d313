#include "platform/net/websocket.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

#include "platform/net/url_parts.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"

namespace melvo::platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using net_detail::iequals;
using net_detail::isIpAddress;
using net_detail::toLower;

namespace {

constexpr std::size_t kMaxCloseReasonBytes = 123;

// Where a socket connects: parsed from its URL.
struct Target {
  bool tls = false;
  std::string host;        // lower case, IPv6 without brackets
  std::string port;        // decimal
  std::string hostHeader;  // the Host field: host (bracketed for IPv6) and a non-default port
  std::string path;        // "/" when the URL has none
  std::string resource;    // path and query, as sent in the request line
};

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> urlPart(CURLU* u, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

WebSocketError makeError(WebSocketErrorCode code, std::string message, int status = 0) {
  WebSocketError e;
  e.code = code;
  e.message = std::move(message);
  e.httpStatus = status;
  return e;
}

std::optional<Target> parseTarget(const std::string& url, WebSocketError& error) {
  error = makeError(WebSocketErrorCode::BadUrl, "The URL is not a valid websocket URL.");
  if (url.empty() || url.find_first_of(std::string("\0\r\n ", 4)) != std::string::npos) return std::nullopt;
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = urlPart(u.get(), CURLUPART_SCHEME);
  auto host = urlPart(u.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  Target t;
  const std::string s = toLower(*scheme);
  if (s != "ws" && s != "wss") {
    error = makeError(WebSocketErrorCode::UnsupportedUrl, "Only ws and wss URLs are accepted.");
    return std::nullopt;
  }
  t.tls = s == "wss";
  t.host = toLower(*host);
  bool bracketed = false;
  if (t.host.size() >= 2 && t.host.front() == '[' && t.host.back() == ']') {
    t.host = t.host.substr(1, t.host.size() - 2);
    bracketed = true;
  }
  auto port = urlPart(u.get(), CURLUPART_PORT);
  t.port = port ? *port : (t.tls ? "443" : "80");
  t.hostHeader = bracketed ? "[" + t.host + "]" : t.host;
  if (port && *port != (t.tls ? "443" : "80")) t.hostHeader += ":" + *port;
  t.path = urlPart(u.get(), CURLUPART_PATH).value_or("/");
  if (t.path.empty()) t.path = "/";
  t.resource = t.path;
  if (auto query = urlPart(u.get(), CURLUPART_QUERY); query && !query->empty()) t.resource += "?" + *query;
  if (!t.tls && !HttpClient::isLoopbackHost(t.host)) {
    error = makeError(WebSocketErrorCode::UnsupportedUrl, "Plain ws is accepted only for loopback hosts.");
    return std::nullopt;
  }
  return t;
}

// Close codes an endpoint may send (RFC 6455 section 7.4).
bool isSendableCloseCode(int code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

// Header fields the protocol owns, and the cookie field (cookies go through the cookie list).
bool isReservedField(const std::string& name) {
  for (const char* reserved : {"Host", "Upgrade", "Connection", "Sec-WebSocket-Key", "Sec-WebSocket-Version",
                               "Sec-WebSocket-Extensions", "Sec-WebSocket-Accept", "Content-Length",
                               "Transfer-Encoding", "Cookie"}) {
    if (iequals(name, reserved)) return true;
  }
  return false;
}

bool isSafeFieldText(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

HttpHeaders headersOf(const websocket::response_type& response) {
  HttpHeaders out;
  for (const auto& field : response) out.add(std::string(field.name_string()), std::string(field.value()));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reports from the I/O thread to the main loop

struct WebSocket::Event {
  enum class Kind { Opened, Message, Failed, Closed };
  Kind kind = Kind::Failed;
  WebSocketMessage message;
  WebSocketError error;
  HttpHeaders headers;
  int code = 0;
  std::string reason;
  bool clean = false;
};

namespace {

using Event = WebSocket::Event;
using Poster = std::function<void(Event)>;

Event failure(WebSocketErrorCode code, std::string message, HttpHeaders headers = {}, int status = 0) {
  Event e;
  e.kind = Event::Kind::Failed;
  e.error = makeError(code, std::move(message), status);
  e.headers = std::move(headers);
  return e;
}

Event closed(int code, std::string reason, bool clean) {
  Event e;
  e.kind = Event::Kind::Closed;
  e.code = code;
  e.reason = std::move(reason);
  e.clean = clean;
  return e;
}

// The connection, driven on the I/O thread only.
class SessionBase : public std::enable_shared_from_this<SessionBase> {
 public:
  virtual ~SessionBase() = default;
  virtual void start() = 0;
  virtual void send(WebSocketMessage message) = 0;
  virtual void close(int code, std::string reason) = 0;
  // Ends everything at once, reporting nothing more.
  virtual void abort() = 0;
};

struct SessionSettings {
  Target target;
  HttpHeaders headers;
  std::string cookieHeader;
  std::size_t maxMessageBytes = WebSocket::kDefaultMaxMessageBytes;
  double closeTimeoutSeconds = 60.0;
};

template <bool kTls>
class Session final : public SessionBase {
  using Next = std::conditional_t<kTls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;
  using Stream = websocket::stream<Next>;

 public:
  Session(asio::io_context& ioc, asio::ssl::context* ssl, SessionSettings settings, Poster post)
      : resolver_(ioc), settings_(std::move(settings)), post_(std::move(post)) {
    if constexpr (kTls) {
      ws_.emplace(ioc, *ssl);
    } else {
      ws_.emplace(ioc);
    }
  }

  void start() override {
    resolver_.async_resolve(settings_.target.host, settings_.target.port,
                            [self = self()](beast::error_code ec, tcp::resolver::results_type results) {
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
  beast::tcp_stream& lowest() { return beast::get_lowest_layer(*ws_); }

  void shutTransport() {
    resolver_.cancel();
    beast::error_code ignored;
    lowest().socket().close(ignored);
  }

  // The one final report of the connection.
  void finish(Event event) {
    if (finished_) return;
    finished_ = true;
    post_(std::move(event));
    shutTransport();
  }

  void onResolve(beast::error_code ec, tcp::resolver::results_type results) {
    if (finished_) return;
    if (ec) return finish(failure(WebSocketErrorCode::CannotConnect, "The host could not be found."));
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
    timeouts.handshake_timeout =
        std::chrono::milliseconds(static_cast<long long>(std::max(1.0, settings_.closeTimeoutSeconds) * 1000.0));
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_->set_option(timeouts);
    ws_->read_message_max(settings_.maxMessageBytes);
    HttpHeaders headers = settings_.headers;
    std::string cookie = settings_.cookieHeader;
    ws_->set_option(websocket::stream_base::decorator([headers, cookie](websocket::request_type& request) {
      request.erase(http::field::user_agent);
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
    opened_ = true;
    Event e;
    e.kind = Event::Kind::Opened;
    e.headers = std::move(headers);
    post_(std::move(e));
    readNext();
  }

  void readNext() {
    ws_->async_read(buffer_, [self = self()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (finished_) return;
    if (ec) return onReadError(ec);
    Event e;
    e.kind = Event::Kind::Message;
    e.message.data = beast::buffers_to_string(buffer_.data());
    e.message.binary = !ws_->got_text();
    buffer_.consume(buffer_.size());
    post_(std::move(e));
    readNext();
  }

  void onReadError(beast::error_code ec) {
    if (ec == websocket::error::closed) {
      const auto& reason = ws_->reason();
      const int code = reason.code != websocket::close_code::none ? static_cast<int>(reason.code)
                                                                   : WebSocket::kCloseNoStatus;
      return finish(closed(code, std::string(reason.reason.c_str()), true));
    }
    if (closeRequested_ && ec == asio::error::operation_aborted) return;  // the close reports
    if (ec == websocket::error::message_too_big || ec == websocket::error::buffer_overflow) {
      return finish(failure(WebSocketErrorCode::MessageTooBig, "A message was larger than the maximum accepted."));
    }
    if (ec.category() == websocket::make_error_code(websocket::error::closed).category() || ec == websocket::condition::protocol_violation) {
      return finish(failure(WebSocketErrorCode::ProtocolError, "The server broke the websocket protocol."));
    }
    if (ec == beast::error::timeout) {
      return finish(failure(WebSocketErrorCode::TimedOut, "The connection timed out."));
    }
    finish(failure(WebSocketErrorCode::ConnectionLost, "The connection was lost."));
  }

  void writeNext() {
    writing_ = true;
    ws_->binary(queue_.front().binary);
    ws_->async_write(asio::buffer(queue_.front().data),
                     [self = self()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
  }

  void onWrite(beast::error_code ec) {
    writing_ = false;
    if (finished_) return;
    if (ec) return;  // the read side reports the broken connection
    queue_.pop_front();
    if (!queue_.empty()) return writeNext();
    if (closeRequested_) startClose();
  }

  void startClose() {
    queue_.clear();
    ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_), closeReason_),
                     [self = self()](beast::error_code ec) { self->onClose(ec); });
  }

  void onClose(beast::error_code ec) {
    if (finished_) return;
    if (ec) return finish(closed(closeCode_, closeReason_, false));
    const auto& reason = ws_->reason();
    if (reason.code != websocket::close_code::none) {
      return finish(closed(static_cast<int>(reason.code), std::string(reason.reason.c_str()), true));
    }
    finish(closed(closeCode_, closeReason_, true));
  }

  tcp::resolver resolver_;
  std::optional<Stream> ws_;
  SessionSettings settings_;
  Poster post_;
  websocket::response_type response_;
  beast::flat_buffer buffer_;
  std::deque<WebSocketMessage> queue_;
  bool opened_ = false;
  bool writing_ = false;
  bool closeRequested_ = false;
  bool finished_ = false;
  int closeCode_ = WebSocket::kCloseNormal;
  std::string closeReason_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The handle

struct WebSocket::Key {
  explicit Key() = default;
};

struct WebSocket::Impl {
  Impl(World& w, WebSocketRequest r) : world(w), loop(w.mainLoop()), clock(w.clock()), request(std::move(r)) {
    target = parseTarget(request.url, urlError);
  }
  ~Impl() { shutdown(); }

  World& world;
  RunLoop& loop;
  Clock& clock;
  WebSocketRequest request;
  std::optional<Target> target;
  WebSocketError urlError;
  std::vector<Cookie> cookies;
  std::weak_ptr<WebSocket> owner;

  // Main loop.
  WebSocketDelegate* delegate = nullptr;
  std::atomic<int> state{static_cast<int>(WebSocketReadyState::Connecting)};
  HttpHeaders responseHeaders;
  bool started = false;

  // The I/O side; the mutex guards these handles, not the connection.
  std::mutex ioMutex;
  std::unique_ptr<asio::io_context> ioc;
  std::unique_ptr<asio::ssl::context> ssl;
  std::shared_ptr<SessionBase> session;
  std::thread thread;
  bool shutDown = false;

  WebSocketReadyState readyState() const { return static_cast<WebSocketReadyState>(state.load()); }
  void setState(WebSocketReadyState s) { state = static_cast<int>(s); }

  // Runs `op` on the connection, on the I/O thread.
  void onIo(std::function<void(SessionBase&)> op) {
    std::lock_guard<std::mutex> lock(ioMutex);
    if (shutDown || !ioc || !session) return;
    asio::post(*ioc, [s = session, op = std::move(op)] { op(*s); });
  }

  // Posts a report to the main loop, for the handle if it still exists.
  void postEvent(Event event) {
    loop.post([weak = owner, event = std::move(event)]() mutable {
      if (auto socket = weak.lock()) socket->deliver(std::move(event));
    });
  }

  // Stops the I/O thread and drops the connection. Idempotent.
  void shutdown() {
    std::thread io;
    {
      std::lock_guard<std::mutex> lock(ioMutex);
      if (shutDown) return;
      shutDown = true;
      if (ioc) ioc->stop();
      io = std::move(thread);
    }
    if (io.joinable()) {
      if (io.get_id() == std::this_thread::get_id()) {
        io.detach();
      } else {
        io.join();
      }
    }
    std::lock_guard<std::mutex> lock(ioMutex);
    session.reset();
    ioc.reset();  // destroys what is still queued, closing the sockets
    ssl.reset();
  }

  std::string cookieHeader() const {
    if (!target) return {};
    const double now = clock.now();
    std::vector<Cookie> sent;
    for (const auto& c : cookies) {
      if (c.name.empty() || c.domain.empty() || c.isExpired(now)) continue;
      if (c.hostOnly ? target->host != c.domain : !CookieStorage::domainMatches(target->host, c.domain)) continue;
      if (!CookieStorage::pathMatches(target->path, c.path)) continue;
      if (c.secure && !target->tls) continue;
      sent.push_back(c);
    }
    return CookieStorage::header(sent);
  }

  std::size_t maxMessageBytes() const {
    if (request.maxMessageBytes > 0) return request.maxMessageBytes;
    const std::int64_t configured = world.service<Configuration>().integer(WebSocket::kMaxMessageBytesKey, 0);
    return configured > 0 ? static_cast<std::size_t>(configured) : WebSocket::kDefaultMaxMessageBytes;
  }
};

namespace {

// Shuts every live socket of a World down when the World goes, before its main loop does.
class WebSocketHub {
 public:
  explicit WebSocketHub(World&) {}
  ~WebSocketHub() {
    std::vector<std::weak_ptr<WebSocket::Impl>> sockets;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      sockets.swap(sockets_);
    }
    for (auto& weak : sockets) {
      if (auto impl = weak.lock()) impl->shutdown();
    }
  }
  void add(const std::shared_ptr<WebSocket::Impl>& impl) {
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.erase(std::remove_if(sockets_.begin(), sockets_.end(), [](const auto& w) { return w.expired(); }),
                   sockets_.end());
    sockets_.push_back(impl);
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<WebSocket::Impl>> sockets_;
};

}  // namespace

WebSocket::WebSocket(Key, WebSocketRequest request)
    : impl_(std::make_shared<Impl>(World::current(), std::move(request))) {}

std::shared_ptr<WebSocket> WebSocket::create(WebSocketRequest request) {
  auto socket = std::make_shared<WebSocket>(Key{}, std::move(request));
  socket->impl_->owner = socket;
  socket->impl_->world.service<WebSocketHub>().add(socket->impl_);
  return socket;
}

WebSocket::~WebSocket() { impl_->shutdown(); }

void WebSocket::setDelegate(WebSocketDelegate* delegate) { impl_->delegate = delegate; }

WebSocketDelegate* WebSocket::delegate() const { return impl_->delegate; }

void WebSocket::setRequestCookies(std::vector<Cookie> cookies) { impl_->cookies = std::move(cookies); }

std::string WebSocket::cookieHeader() const { return impl_->cookieHeader(); }

const std::string& WebSocket::url() const { return impl_->request.url; }

WebSocketReadyState WebSocket::readyState() const { return impl_->readyState(); }

HttpHeaders WebSocket::handshakeResponseHeaders() const { return impl_->responseHeaders; }

void WebSocket::open() {
  Impl& s = *impl_;
  if (s.started) return;
  s.started = true;
  if (s.readyState() != WebSocketReadyState::Connecting) return;  // closed before it opened
  if (!s.target) {
    Event e;
    e.kind = Event::Kind::Failed;
    e.error = s.urlError;
    s.postEvent(std::move(e));
    return;
  }

  SessionSettings settings;
  settings.target = *s.target;
  settings.headers = s.request.headers;
  settings.cookieHeader = s.cookieHeader();
  settings.maxMessageBytes = s.maxMessageBytes();
  settings.closeTimeoutSeconds = s.request.timeoutSeconds > 0 ? s.request.timeoutSeconds : 60.0;
  const double timeout = settings.closeTimeoutSeconds;

  {
    std::lock_guard<std::mutex> lock(s.ioMutex);
    if (s.shutDown) return;
    s.ioc = std::make_unique<asio::io_context>(1);
    Poster post = [impl = impl_.get()](Event e) { impl->postEvent(std::move(e)); };
    if (settings.target.tls) {
      s.ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
      s.ssl->set_verify_mode(asio::ssl::verify_peer);
      beast::error_code ignored;
      s.ssl->set_default_verify_paths(ignored);
      const std::string caBundle = s.world.service<Configuration>().string(HttpClient::kCaBundleKey);
      if (!caBundle.empty()) s.ssl->load_verify_file(caBundle, ignored);  // a bad file adds nothing
      s.session = std::make_shared<Session<true>>(*s.ioc, s.ssl.get(), std::move(settings), std::move(post));
    } else {
      s.session = std::make_shared<Session<false>>(*s.ioc, nullptr, std::move(settings), std::move(post));
    }
    asio::post(*s.ioc, [session = s.session] { session->start(); });
    s.thread = std::thread([ioc = s.ioc.get()] {
      for (;;) {
        try {
          ioc->run();
          return;
        } catch (...) {
          // A failing handler must not end the process; the connection reports through its
          // own handlers, and a stopped context ends the loop.
          if (ioc->stopped()) return;
        }
      }
    });
  }

  // The opening handshake's time-out runs on the main loop's clock.
  auto arm = [weak = std::weak_ptr<WebSocket>(shared_from_this()), timeout, &loop = s.loop] {
    loop.postAfter(timeout, [weak] {
      if (auto socket = weak.lock()) socket->handshakeTimedOut();
    });
  };
  if (s.loop.isMainThread()) {
    arm();
  } else {
    s.loop.post(arm);
  }
}

void WebSocket::handshakeTimedOut() {
  if (impl_->readyState() != WebSocketReadyState::Connecting) return;
  impl_->onIo([](SessionBase& session) { session.abort(); });
  deliver(failure(WebSocketErrorCode::TimedOut, "The websocket handshake timed out."));
}

std::optional<WebSocketError> WebSocket::sendText(std::string text) { return send(std::move(text), false); }

std::optional<WebSocketError> WebSocket::sendData(std::string bytes) { return send(std::move(bytes), true); }

std::optional<WebSocketError> WebSocket::send(std::string payload, bool binary) {
  if (impl_->readyState() != WebSocketReadyState::Open) {
    return makeError(WebSocketErrorCode::InvalidState, "The websocket is not open.");
  }
  impl_->onIo([message = WebSocketMessage{std::move(payload), binary}](SessionBase& session) mutable {
    session.send(std::move(message));
  });
  return std::nullopt;
}

void WebSocket::close(int code, std::string reason) {
  Impl& s = *impl_;
  const auto state = s.readyState();
  if (state == WebSocketReadyState::Closing || state == WebSocketReadyState::Closed) return;
  if (!isSendableCloseCode(code)) code = kCloseNormal;
  if (reason.size() > kMaxCloseReasonBytes) reason.resize(kMaxCloseReasonBytes);
  s.setState(WebSocketReadyState::Closing);
  bool running = false;
  {
    std::lock_guard<std::mutex> lock(s.ioMutex);
    running = s.session != nullptr && !s.shutDown;
  }
  if (running) {
    s.onIo([code, reason](SessionBase& session) { session.close(code, reason); });
  } else {
    s.postEvent(closed(code, reason, false));
  }
}

void WebSocket::deliver(Event event) {
  Impl& s = *impl_;
  const auto state = s.readyState();
  switch (event.kind) {
    case Event::Kind::Opened:
      if (state != WebSocketReadyState::Connecting) return;
      s.responseHeaders = std::move(event.headers);
      s.setState(WebSocketReadyState::Open);
      if (s.delegate) s.delegate->webSocketDidOpen(*this);
      return;
    case Event::Kind::Message:
      if (state != WebSocketReadyState::Open && state != WebSocketReadyState::Closing) return;
      if (s.delegate) s.delegate->webSocketDidReceiveMessage(*this, event.message);
      return;
    case Event::Kind::Failed:
      if (state == WebSocketReadyState::Closed) return;
      if (!event.headers.empty()) s.responseHeaders = std::move(event.headers);
      s.setState(WebSocketReadyState::Closed);
      if (s.delegate) s.delegate->webSocketDidFail(*this, event.error);
      return;
    case Event::Kind::Closed:
      if (state == WebSocketReadyState::Closed) return;
      s.setState(WebSocketReadyState::Closed);
      if (s.delegate) s.delegate->webSocketDidClose(*this, event.code, event.reason, event.clean);
      return;
  }
}

}  // namespace melvo::platform
