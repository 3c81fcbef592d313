#include "melvo/localservice/websocket_endpoint.h"

#include <strings.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "melvo/localservice/method_table.h"
#include "platform/runtime/json_reader.h"
#include "static_files.h"

namespace melvo::localservice {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr const char* kApiPathPrefix = "/api.php?";
constexpr const char* kCallParam = "__call";
constexpr const char* kQueryParam = "query";

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string textMember(const Value& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scripts and records

SocketScript SocketScript::answerAfter(std::chrono::milliseconds delay) {
  SocketScript s;
  s.delay = delay;
  return s;
}

SocketScript SocketScript::withhold() {
  SocketScript s;
  s.mode = SocketReplyMode::kWithhold;
  return s;
}

SocketScript SocketScript::dropConnection(std::chrono::milliseconds delay) {
  SocketScript s;
  s.mode = SocketReplyMode::kDropConnection;
  s.delay = delay;
  return s;
}

SocketScript SocketScript::closeConnection(int code, std::string reason) {
  SocketScript s;
  s.mode = SocketReplyMode::kCloseConnection;
  s.closeCode = code;
  s.closeReason = std::move(reason);
  return s;
}

SocketScript SocketScript::raw(std::string bytes, bool binary) {
  SocketScript s;
  s.rawReply = std::move(bytes);
  s.binary = binary;
  return s;
}

std::optional<std::string> RecordedSocketHandshake::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

namespace {

class ConnectionBase : public std::enable_shared_from_this<ConnectionBase> {
 public:
  virtual ~ConnectionBase() = default;
  virtual void start() = 0;
  virtual void close(int code, std::string reason) = 0;
  virtual void drop() = 0;
};

}  // namespace

// Handlers and connections refer to the endpoint by plain pointer: stop() joins the I/O thread
// before the endpoint goes, and what is still queued is destroyed with the I/O context.
struct WebSocketEndpoint::Impl {
  std::unique_ptr<asio::ssl::context> ssl;  // outlives the I/O context and what it holds
  asio::io_context ioc{1};
  std::optional<tcp::acceptor> acceptor;
  std::thread thread;
  const Catalogue* catalogue = nullptr;
  WebSocketEndpointOptions options;
  std::atomic<bool> running{false};
  int port = 0;

  // I/O thread only.
  std::map<std::size_t, std::shared_ptr<ConnectionBase>> connections;

  mutable std::mutex mutex;  // scripts, records, counters
  mutable std::condition_variable changed;
  std::deque<SocketScript> scripts;
  std::deque<HandshakeScript> handshakeScripts;
  std::vector<std::pair<std::string, std::string>> handshakeHeaders;
  std::vector<RecordedSocketHandshake> handshakes;
  std::vector<RecordedSocketMessage> messages;
  std::size_t accepted = 0;
  std::size_t open = 0;
  std::size_t sequence = 0;
  std::string lastError;

  std::optional<SocketScript> takeScript() {
    std::lock_guard<std::mutex> lock(mutex);
    if (scripts.empty()) return std::nullopt;
    SocketScript s = scripts.front();
    if (scripts.front().times != SocketScript::kAlways && --scripts.front().times <= 0) scripts.pop_front();
    return s;
  }

  HandshakeScript takeHandshakeScript() {
    std::lock_guard<std::mutex> lock(mutex);
    if (handshakeScripts.empty()) return {};
    HandshakeScript s = handshakeScripts.front();
    if (handshakeScripts.front().times != SocketScript::kAlways && --handshakeScripts.front().times <= 0) {
      handshakeScripts.pop_front();
    }
    return s;
  }

  std::vector<std::pair<std::string, std::string>> extraHeaders() const {
    std::lock_guard<std::mutex> lock(mutex);
    return handshakeHeaders;
  }

  void recordHandshake(RecordedSocketHandshake h) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      handshakes.push_back(std::move(h));
    }
    changed.notify_all();
  }

  RecordedSocketMessage recordMessage(std::size_t connection, std::string data, bool binary) {
    RecordedSocketMessage m;
    m.connection = connection;
    m.data = std::move(data);
    m.binary = binary;
    m.json = platform::readJson(m.data).value_or(Value());
    if (m.json.is_object()) {
      m.url = textMember(m.json, "url");
      if (auto it = m.json.find("token"); it != m.json.end() && it->is_string()) m.token = it->get<std::string>();
      std::string path = m.url;
      if (startsWith(path, "\\")) path = path.substr(1);
      if (startsWith(path, kApiPathPrefix)) {
        for (auto& [key, value] : detail::parseUrlEncoded(path.substr(std::string(kApiPathPrefix).size()))) {
          m.query[key] = value;
        }
        if (auto it = m.query.find(kCallParam); it != m.query.end()) m.apiMethod = it->second;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      m.sequence = ++sequence;
      messages.push_back(m);
    }
    changed.notify_all();
    return m;
  }

  void countOpen(int delta) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = static_cast<std::size_t>(static_cast<long long>(open) + delta);
    }
    changed.notify_all();
  }

  // The reply to a recorded request, or nothing when it is not a request.
  std::optional<std::string> answerFor(const RecordedSocketMessage& m) const {
    if (!m.json.is_object() || m.url.empty()) return std::nullopt;
    Value resp;
    std::string action;
    if (m.apiMethod == kAutocompleteMethod) {
      auto q = m.query.find(kQueryParam);
      resp = autocompleteAnswer(*catalogue, q == m.query.end() ? std::string() : q->second);
      action = kSearchAction;
    } else {
      resp = unknownMethodReply(m.apiMethod);
      action = kErrorAction;
    }
    Value reply = {{"action", action}, {"resp", resp.dump()}, {"token", m.token.value_or("")}};
    return reply.dump();
  }

  void accept();
  void forEachConnection(const std::function<void(ConnectionBase&)>& op) {
    asio::post(ioc, [self = this, op] {
      auto copy = self->connections;
      for (auto& [id, c] : copy) op(*c);
    });
  }
};

namespace {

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
    if (!open_) return drop();
    closeRequested_ = true;
    closeCode_ = code;
    closeReason_ = std::move(reason);
    if (!writing_) startClose();
  }

  void drop() override {
    beast::error_code ignored;
    beast::get_lowest_layer(*ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(*ws_).socket().close(ignored);
    end();
  }

 private:
  std::shared_ptr<Connection> self() { return std::static_pointer_cast<Connection>(shared_from_this()); }

  void end() {
    if (ended_) return;
    ended_ = true;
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
        for (auto& [name, value] : detail::parseCookieHeader(std::string(field.value()))) h.cookies[name] = value;
      }
    }
    endpoint_->recordHandshake(std::move(h));
    auto extra = endpoint_->extraHeaders();

    if (handshakeMode_.mode == HandshakeMode::kDecline || !websocket::is_upgrade(request_)) {
      auto res = std::make_shared<http::response<http::string_body>>(
          static_cast<http::status>(handshakeMode_.mode == HandshakeMode::kDecline ? handshakeMode_.status : 426),
          request_.version());
      for (const auto& [name, value] : extra) res->insert(name, value);
      res->set(http::field::content_type, "text/plain");
      res->keep_alive(false);
      res->body() = "websocket upgrade declined";
      res->prepare_payload();
      http::async_write(ws_->next_layer(), *res, [self = self(), res](beast::error_code, std::size_t) {
        self->drop();
      });
      return;
    }

    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(30);
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_->set_option(timeouts);
    ws_->read_message_max(endpoint_->options.maxMessageBytes);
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
    std::string data = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    const bool binary = !ws_->got_text();
    RecordedSocketMessage m = endpoint_->recordMessage(id_, std::move(data), binary);
    handle(m);
    readNext();
  }

  void handle(const RecordedSocketMessage& m) {
    std::optional<SocketScript> script = endpoint_->takeScript();
    SocketScript s = script.value_or(SocketScript{});
    std::function<void()> act;
    switch (s.mode) {
      case SocketReplyMode::kWithhold:
        return;
      case SocketReplyMode::kDropConnection:
        act = [self = self()] { self->drop(); };
        break;
      case SocketReplyMode::kCloseConnection:
        act = [self = self(), code = s.closeCode, reason = s.closeReason] { self->close(code, reason); };
        break;
      case SocketReplyMode::kAnswer: {
        std::optional<std::string> reply = s.rawReply ? s.rawReply : endpoint_->answerFor(m);
        if (!reply) return;
        act = [self = self(), reply = std::move(*reply), binary = s.binary]() mutable {
          self->enqueue(std::move(reply), binary);
        };
        break;
      }
    }
    if (s.delay.count() <= 0) return act();
    auto timer = std::make_shared<asio::steady_timer>(ws_->get_executor());
    timer->expires_after(s.delay);
    timers_.push_back(timer);
    timer->async_wait([self = self(), act = std::move(act), timer](beast::error_code ec) {
      auto& list = self->timers_;
      list.erase(std::remove(list.begin(), list.end(), timer), list.end());
      if (ec || self->ended_) return;
      act();
    });
  }

  void enqueue(std::string data, bool binary) {
    if (ended_ || !open_ || closeRequested_) return;
    queue_.emplace_back(std::move(data), binary);
    if (!writing_) writeNext();
  }

  void writeNext() {
    writing_ = true;
    ws_->binary(queue_.front().second);
    ws_->async_write(asio::buffer(queue_.front().first), [self = self()](beast::error_code ec, std::size_t) {
      self->writing_ = false;
      if (ec || self->ended_) return;
      self->queue_.pop_front();
      if (!self->queue_.empty()) return self->writeNext();
      if (self->closeRequested_) self->startClose();
    });
  }

  void startClose() {
    queue_.clear();
    ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_), closeReason_),
                     [self = self()](beast::error_code) { self->end(); });
  }

  WebSocketEndpoint::Impl* endpoint_;
  std::size_t id_;
  std::optional<websocket::stream<Next>> ws_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  HandshakeScript handshakeMode_;
  std::deque<std::pair<std::string, bool>> queue_;
  std::vector<std::shared_ptr<asio::steady_timer>> timers_;
  bool open_ = false;
  bool writing_ = false;
  bool ended_ = false;
  bool closeRequested_ = false;
  int closeCode_ = 1000;
  std::string closeReason_;
};

}  // namespace

void WebSocketEndpoint::Impl::accept() {
  acceptor->async_accept([self = this](beast::error_code ec, tcp::socket socket) {
    if (!self->running) return;
    if (!ec) {
      // Replies larger than one frame go out in several writes: without this each later write
      // would wait for the client's delayed acknowledgement.
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      std::size_t id = 0;
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        id = ++self->accepted;
      }
      std::shared_ptr<ConnectionBase> c;
      if (self->ssl) {
        c = std::make_shared<Connection<true>>(self, std::move(socket), id);
      } else {
        c = std::make_shared<Connection<false>>(self, std::move(socket), id);
      }
      self->connections[id] = c;
      self->changed.notify_all();
      c->start();
    }
    self->accept();
  });
}

WebSocketEndpoint::WebSocketEndpoint() = default;

WebSocketEndpoint::~WebSocketEndpoint() { stop(); }

bool WebSocketEndpoint::start(const Catalogue& catalogue, WebSocketEndpointOptions options) {
  if (impl_ && impl_->running) return true;
  auto impl = std::make_shared<Impl>();
  impl->catalogue = &catalogue;
  impl->options = std::move(options);
  auto fail = [&](std::string text) {
    impl->lastError = std::move(text);
    impl_ = impl;
    return false;
  };
  beast::error_code ec;
  if (!impl->options.certificate.empty()) {
    impl->ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl->ssl->use_certificate_chain_file(impl->options.certificate.string(), ec);
    if (!ec) impl->ssl->use_private_key_file(impl->options.privateKey.string(), asio::ssl::context::pem, ec);
    if (ec) return fail("the TLS certificate or key cannot be used");
  }
  impl->acceptor.emplace(impl->ioc);
  const tcp::endpoint where(asio::ip::make_address(kLoopbackHost), 0);
  impl->acceptor->open(where.protocol(), ec);
  if (!ec) impl->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor->bind(where, ec);
  if (!ec) impl->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot bind an ephemeral loopback port for the websocket endpoint");
  impl->port = impl->acceptor->local_endpoint().port();
  impl->running = true;
  impl->accept();
  impl->thread = std::thread([raw = impl.get()] {
    for (;;) {
      try {
        raw->ioc.run();
        return;
      } catch (...) {
        if (raw->ioc.stopped()) return;
      }
    }
  });
  impl_ = impl;
  return true;
}

void WebSocketEndpoint::stop() {
  if (!impl_ || !impl_->running.exchange(false)) return;
  Impl* impl = impl_.get();
  asio::post(impl->ioc, [impl] {
    beast::error_code ignored;
    impl->acceptor->close(ignored);
    auto copy = impl->connections;
    for (auto& [id, c] : copy) c->drop();
    impl->connections.clear();
  });
  // Let the drops run, then end the loop.
  asio::post(impl->ioc, [impl] { impl->ioc.stop(); });
  if (impl->thread.joinable()) impl->thread.join();
  impl->connections.clear();
  impl->acceptor.reset();
  {
    std::lock_guard<std::mutex> lock(impl->mutex);
    impl->open = 0;
  }
}

bool WebSocketEndpoint::running() const { return impl_ && impl_->running; }

std::string WebSocketEndpoint::lastError() const {
  if (!impl_) return {};
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->lastError;
}

int WebSocketEndpoint::port() const { return impl_ ? impl_->port : 0; }

std::string WebSocketEndpoint::host() const { return std::string(kLoopbackHost) + ":" + std::to_string(port()); }

std::string WebSocketEndpoint::url() const {
  return std::string(impl_ && impl_->ssl ? "wss://" : "ws://") + host();
}

void WebSocketEndpoint::script(SocketScript script) {
  if (!impl_) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->scripts.push_back(std::move(script));
}

void WebSocketEndpoint::scriptHandshake(HandshakeScript script) {
  if (!impl_) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->handshakeScripts.push_back(script);
}

void WebSocketEndpoint::setHandshakeHeaders(std::vector<std::pair<std::string, std::string>> headers) {
  if (!impl_) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->handshakeHeaders = std::move(headers);
}

void WebSocketEndpoint::clearScripts() {
  if (!impl_) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->scripts.clear();
  impl_->handshakeScripts.clear();
  impl_->handshakeHeaders.clear();
}

void WebSocketEndpoint::closeAll(int code, std::string reason) {
  if (!running()) return;
  impl_->forEachConnection([code, reason](ConnectionBase& c) { c.close(code, reason); });
}

void WebSocketEndpoint::dropAll() {
  if (!running()) return;
  impl_->forEachConnection([](ConnectionBase& c) { c.drop(); });
}

std::vector<RecordedSocketHandshake> WebSocketEndpoint::handshakes() const {
  if (!impl_) return {};
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->handshakes;
}

std::vector<RecordedSocketMessage> WebSocketEndpoint::messages() const {
  if (!impl_) return {};
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->messages;
}

void WebSocketEndpoint::clearRecords() {
  if (!impl_) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->handshakes.clear();
  impl_->messages.clear();
}

std::size_t WebSocketEndpoint::connectionCount() const {
  if (!impl_) return 0;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->accepted;
}

std::size_t WebSocketEndpoint::openConnections() const {
  if (!impl_) return 0;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->open;
}

namespace {
template <class Pred>
bool waitOn(const WebSocketEndpoint::Impl* impl, std::chrono::milliseconds timeout, Pred pred) {
  if (!impl) return false;
  std::unique_lock<std::mutex> lock(impl->mutex);
  return impl->changed.wait_for(lock, timeout, [&] { return pred(*impl); });
}
}  // namespace

bool WebSocketEndpoint::waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitOn(impl_.get(), timeout, [count](const Impl& s) { return s.messages.size() >= count; });
}

bool WebSocketEndpoint::waitForHandshakes(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitOn(impl_.get(), timeout, [count](const Impl& s) { return s.handshakes.size() >= count; });
}

bool WebSocketEndpoint::waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitOn(impl_.get(), timeout, [count](const Impl& s) { return s.accepted >= count; });
}

bool WebSocketEndpoint::waitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitOn(impl_.get(), timeout, [count](const Impl& s) { return s.open == count; });
}

}  // namespace melvo::localservice
