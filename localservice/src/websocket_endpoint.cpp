/*
 * Runs a scriptable websocket server on the loopback address, with one thread that accepts
 * connections and runs their handlers. Callers on other threads queue scripts, read records and
 * wait for counts, and share that state with the server thread under the Impl's mutex and its
 * condition variable. An incoming message is parsed as a JSON envelope around an API URL, and the
 * answer is built from the catalogue unless a script replaces it. A successful start() makes a
 * fresh Impl, so scripts and headers are set after it. The Impl outlives stop(), which keeps
 * records and counts readable.
 */
#include "melvo/localservice/websocket_endpoint.h"

#include <strings.h>

#include <boost/asio/ip/address.hpp>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "melvo/localservice/method_table.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "static_files.h"
#include "websocket_endpoint_impl.h"

namespace melvo::localservice {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Only URLs with this prefix, after at most one leading backslash, have their parameters parsed.
constexpr const char* kApiPathPrefix = "/api.php?";
constexpr const char* kCallParam = "__call";
constexpr const char* kQueryParam = "query";

bool startsWith(const std::string& text, const std::string& prefix) {
  // A text shorter than the prefix compares unequal, so no length check is needed.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A missing member and one that is not a string both give an empty string, which is why
// answerFor() can test the url for emptiness alone.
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

// The bytes go out as given: with a raw reply the connection neither parses the message nor calls
// answerFor().
SocketScript SocketScript::raw(std::string bytes, bool binary) {
  SocketScript s;
  s.rawReply = std::move(bytes);
  s.binary = binary;
  return s;
}

// Replaces only the "resp" member of the reply. The action and the token are still worked out from
// the message.
SocketScript SocketScript::withResp(Value resp) {
  SocketScript s;
  s.resp = std::move(resp);
  return s;
}

std::optional<std::string> RecordedSocketHandshake::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    // Names match without regard to case, and of repeated headers the first value is returned.
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

void WebSocketEndpoint::Impl::readRecord(RecordedSocketMessage& m) {
  // Clearing first makes a second pass harmless: a record parsed before its answer is parsed again
  // by messages().
  m.url.clear();
  m.apiMethod.clear();
  m.query.clear();
  m.token.reset();
  // Text that is not JSON leaves a default Value, which is no object, so the other fields stay
  // empty and answerFor() gives no reply.
  m.json = platform::readJson(m.data).value_or(Value());
  if (m.json.is_object()) {
    m.url = textMember(m.json, "url");
    if (auto it = m.json.find("token"); it != m.json.end() && it->is_string()) m.token = it->get<std::string>();
    // Works on a copy, so m.url keeps the text as sent. For \/api.php?__call=x&query=ab the
    // backslash and the prefix go, leaving __call=x and query=ab, and apiMethod becomes x.
    std::string path = m.url;
    if (startsWith(path, "\\")) path = path.substr(1);
    if (startsWith(path, kApiPathPrefix)) {
      for (auto& [key, value] : detail::parseUrlEncoded(path.substr(std::string(kApiPathPrefix).size()))) {
        m.query[key] = value;
      }
      if (auto it = m.query.find(kCallParam); it != m.query.end()) m.apiMethod = it->second;
    }
  }
}

void WebSocketEndpoint::Impl::recordMessage(RecordedSocketMessage m) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    m.sequence = ++sequence;
    // Counted apart from the list, so waiting for a number of messages does not depend on how many
    // records are kept.
    ++messagesRecorded;
    keepRecent(messages, std::move(m));
  }
  // Notified after the lock is released, so a woken waiter does not run straight into a held
  // mutex.
  changed.notify_all();
}


std::optional<std::string> WebSocketEndpoint::Impl::answerFor(const RecordedSocketMessage& m,
                                                              const SocketScript& script) const {
  // A message without a url is no request and gets no reply at all, unlike an unknown method,
  // which gets an error reply.
  if (!m.json.is_object() || m.url.empty()) return std::nullopt;
  Value resp;
  std::string action;
  if (m.apiMethod == kAutocompleteMethod) {
    auto q = m.query.find(kQueryParam);
    // A missing query parameter is treated as an empty search text.
    resp = autocomplete->answer(q == m.query.end() ? std::string() : q->second);
    action = kSearchAction;
  } else if (auto answer = vekTune ? vekTune->answer(m.apiMethod, m.query) : std::nullopt) {
    resp = std::move(*answer);
    action = kSearchAction;
  } else {
    resp = unknownMethodReply(m.apiMethod);
    action = kErrorAction;
  }
  // The computed resp travels as JSON text inside a JSON string: {"a":1} is sent as "{\"a\":1}". A
  // scripted resp is inserted as the value it is. A missing token is sent back as an empty string.
  Value reply = {{"action", action}, {"resp", script.resp ? *script.resp : Value(resp.dump())},
                 {"token", m.token.value_or("")}};
  return reply.dump();
}


void WebSocketEndpoint::Impl::accept() {
  // Takes one connection and then arms itself again, also after a failed accept. The raw pointer
  // holds because stop() joins the thread before the Impl can go away.
  acceptor->async_accept([self = this](boost::system::error_code ec, tcp::socket socket) {
    if (!self->running) return;
    if (!ec) {
      // Replies larger than one frame go out in several writes: without this each later write
      // would wait for the client's delayed acknowledgement.
      boost::system::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      std::size_t id = 0;
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        // The running total doubles as the id, so the first connection is number 1.
        id = ++self->accepted;
      }
      std::shared_ptr<ws_detail::ConnectionBase> c = ws_detail::makeConnection(self, std::move(socket), id);
      // Stored before start(), because a connection that is never to answer has no pending handler
      // and lives by this entry alone.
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
  // A running endpoint is left as it is, and the new catalogue and options are ignored.
  if (impl_ && impl_->running) return true;
  auto impl = std::make_shared<Impl>();
  impl->autocomplete.emplace(catalogue);
  impl->vekTune.emplace(catalogue);
  impl->options = std::move(options);
  // Keeps the failed Impl, so lastError() can report the reason while running() stays false. No
  // lock is needed, as the thread does not exist yet.
  auto fail = [&](std::string text) {
    impl->lastError = std::move(text);
    impl_ = impl;
    return false;
  };
  boost::system::error_code ec;
  if (!impl->options.certificate.empty()) {
    impl->ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl->ssl->use_certificate_chain_file(impl->options.certificate.string(), ec);
    if (!ec) impl->ssl->use_private_key_file(impl->options.privateKey.string(), asio::ssl::context::pem, ec);
    if (ec) return fail("the TLS certificate or key cannot be used");
  }
  impl->acceptor.emplace(impl->ioc);
  const tcp::endpoint where(asio::ip::make_address(kLoopbackHost), static_cast<unsigned short>(impl->options.port));
  impl->acceptor->open(where.protocol(), ec);
  // Each step runs only if the ones before it succeeded, so ec keeps the first error for the
  // message below.
  if (!ec) impl->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor->bind(where, ec);
  if (!ec) impl->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    return fail(impl->options.port == 0
                    ? "cannot bind an ephemeral loopback port for the websocket endpoint: " + ec.message()
                    : "cannot bind loopback port " + std::to_string(impl->options.port) +
                          " for the websocket endpoint: " + ec.message());
  }
  // With port 0 the system picks a free port, so the real number has to be read back after the
  // bind.
  impl->port = impl->acceptor->local_endpoint().port();
  // Set before the first accept, whose handler gives up without arming itself again when running
  // is false.
  impl->running = true;
  // Has to come before the thread starts, because run() returns at once when the io_context has no
  // work.
  impl->accept();
  impl->thread = std::thread([raw = impl.get()] {
    // An exception leaves run() without stopping the io_context, so calling it again carries on
    // with the remaining handlers.
    for (;;) {
      try {
        raw->ioc.run();
        return;
      } catch (...) {
        // A failing handler must not end the endpoint's thread: the connection it served is
        // dropped, the others go on.
        platform::logCaughtException("localservice.websocket", "a handler of the websocket endpoint");
        if (raw->ioc.stopped()) return;
      }
    }
  });
  impl_ = impl;
  return true;
}

void WebSocketEndpoint::stop() {
  // The exchange lets a single caller through. Calls after a failed start, or a second stop,
  // return here.
  if (!impl_ || !impl_->running.exchange(false)) return;
  Impl* impl = impl_.get();
  // Done on the endpoint's thread, because the handlers there use the acceptor and the connection
  // map without a lock.
  asio::post(impl->ioc, [impl] {
    boost::system::error_code ignored;
    impl->acceptor->close(ignored);
    // drop() leads to end(), which erases the connection from the map, so the loop walks a copy.
    // The copy also keeps each connection alive during its drop.
    auto copy = impl->connections;
    for (auto& [id, c] : copy) c->drop();
    impl->connections.clear();
  });
  // Let the drops run, then end the loop.
  asio::post(impl->ioc, [impl] { impl->ioc.stop(); });
  // Once the thread has been joined no handler can run, so the map and the acceptor may be touched
  // from here.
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

// Gives 0 before the first start, and after stop() still the port last used.
int WebSocketEndpoint::port() const { return impl_ ? impl_->port : 0; }

std::string WebSocketEndpoint::host() const { return std::string(kLoopbackHost) + ":" + std::to_string(port()); }

std::string WebSocketEndpoint::url() const {
  return std::string(impl_ && impl_->ssl ? "wss://" : "ws://") + host();
}

void WebSocketEndpoint::script(SocketScript script) {
  // Before the first start() there is no Impl to hold a script, so the call has no effect.
  if (!impl_) return;
  Impl::StoredScript stored;
  // Moved into a shared string, so the connection can queue the reply and keep it through the
  // write without copying its bytes.
  if (script.rawReply) stored.rawReply = std::make_shared<const std::string>(std::move(*script.rawReply));
  // Moving the text out leaves the optional engaged, so it is emptied explicitly.
  script.rawReply.reset();
  stored.script = std::move(script);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->scripts.push_back(std::move(stored));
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
  // The extra handshake headers go as well, not only the two script queues.
  impl_->handshakeHeaders.clear();
}

void WebSocketEndpoint::closeAll(int code, std::string reason) {
  if (!running()) return;
  // A connection still in its handshake is dropped by this, since close() has no websocket to
  // close yet.
  impl_->forEachConnection([code, reason](ws_detail::ConnectionBase& c) { c.close(code, reason); });
}

void WebSocketEndpoint::pongAll(std::string payload) {
  if (!running()) return;
  impl_->forEachConnection([payload](ws_detail::ConnectionBase& c) { c.pong(payload); });
}

void WebSocketEndpoint::dropAll() {
  if (!running()) return;
  impl_->forEachConnection([](ws_detail::ConnectionBase& c) { c.drop(); });
}

std::vector<RecordedSocketHandshake> WebSocketEndpoint::handshakes() const {
  if (!impl_) return {};
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return {impl_->handshakes.begin(), impl_->handshakes.end()};
}

std::vector<RecordedSocketMessage> WebSocketEndpoint::messages() const {
  if (!impl_) return {};
  std::vector<RecordedSocketMessage> records;
  {
    // Only the copying is done under the lock. Parsing follows outside it, so the endpoint's
    // thread is not held up by long messages.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    records.assign(impl_->messages.begin(), impl_->messages.end());
  }
  for (auto& m : records) Impl::readRecord(m);
  return records;
}

std::size_t WebSocketEndpoint::handshakeCount() const {
  if (!impl_) return 0;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->handshakesRecorded;
}

std::size_t WebSocketEndpoint::messageCount() const {
  if (!impl_) return 0;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->messagesRecorded;
}

void WebSocketEndpoint::clearRecords() {
  if (!impl_) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->handshakes.clear();
  impl_->messages.clear();
  // The counts restart with the lists, so a later waitForMessages(1) waits for a new message. The
  // number of accepted connections is not reset.
  impl_->handshakesRecorded = 0;
  impl_->messagesRecorded = 0;
}

std::size_t WebSocketEndpoint::connectionCount() const {
  if (!impl_) return 0;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Counts accepted sockets, including those that have since ended or never completed a handshake.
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
  // The predicate is tested under the mutex, before waiting and after each wake-up. On a timeout
  // its last result is returned, so a condition met at the last moment still counts.
  return impl->changed.wait_for(lock, timeout, [&] { return pred(*impl); });
}
}  // namespace

bool WebSocketEndpoint::waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitOn(impl_.get(), timeout, [count](const Impl& s) { return s.messagesRecorded >= count; });
}

bool WebSocketEndpoint::waitForHandshakes(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitOn(impl_.get(), timeout, [count](const Impl& s) { return s.handshakesRecorded >= count; });
}

bool WebSocketEndpoint::waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitOn(impl_.get(), timeout, [count](const Impl& s) { return s.accepted >= count; });
}

bool WebSocketEndpoint::waitForOpenConnections(std::size_t count, std::chrono::milliseconds timeout) const {
  // Compares for equality, unlike the other waits, because this number also falls: waiting for 0
  // waits until the open connections are gone.
  return waitOn(impl_.get(), timeout, [count](const Impl& s) { return s.open == count; });
}

}  // namespace melvo::localservice
