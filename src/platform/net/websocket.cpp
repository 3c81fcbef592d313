/*
 * Runs the caller's side of a websocket client: it checks the URL, picks the cookies and limits,
 * starts the connection on its own I/O thread, and turns the connection's reports into state
 * changes and delegate calls. Commands go from the handle through Impl to the session, either
 * directly under the session's lock or as a posted task. Reports come back through a Poster, hop
 * to the main loop and end in deliver(), which decides from the ready state whether a report still
 * counts. Two locks are in play: ioMutex guards the handles to the I/O side, and the session's own
 * lock guards the connection. shutdown() ends it all, whether the socket or its World goes first.
 */
#include "platform/net/websocket.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "platform/net/url_parts.h"
#include "platform/net/websocket_session.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"

namespace melvo::platform {

namespace asio = boost::asio;
using net_detail::toLower;
using websocket_detail::closed;
using websocket_detail::failure;
using websocket_detail::makeError;
using websocket_detail::Poster;
using websocket_detail::SessionBase;
using websocket_detail::SessionSettings;
using websocket_detail::Target;

WebSocketError websocket_detail::makeError(WebSocketErrorCode code, std::string message, int status) {
  WebSocketError e;
  e.code = code;
  e.message = std::move(message);
  e.httpStatus = status;
  return e;
}

websocket_detail::Event websocket_detail::failure(WebSocketErrorCode code, std::string message, HttpHeaders headers,
                                                  int status) {
  Event e;
  e.kind = Event::Kind::Failed;
  e.error = makeError(code, std::move(message), status);
  e.headers = std::move(headers);
  return e;
}

websocket_detail::Event websocket_detail::closed(int code, std::string reason, bool clean) {
  Event e;
  e.kind = Event::Kind::Closed;
  e.code = code;
  e.reason = std::move(reason);
  e.clean = clean;
  return e;
}

websocket_detail::Event websocket_detail::received(std::string payload, bool binary) {
  Event e;
  e.kind = Event::Kind::Message;
  e.message.binary = binary;
  e.message.data = std::move(payload);
  return e;
}

// Swapping with an empty string gives the text's memory back at once, where clear() could keep the
// capacity while the event waits for the main loop. The session calls this from a posted task,
// outside the connection's lock.
void websocket_detail::readPayloadAsJson(Event& event) {
  event.message.json = readJson(event.message.data);
  std::string().swap(event.message.data);
}

namespace {

// A control frame carries at most 125 payload bytes and the close code takes 2 of them, which
// leaves 123 for the reason.
constexpr std::size_t kMaxCloseReasonBytes = 123;

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Gives nothing when the part is absent, so a missing port can be told from a written one: flags
// of 0 ask curl not to fill in defaults. The text is copied because curl's buffer has to go back
// through curl_free.
std::optional<std::string> urlPart(CURLU* u, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

std::optional<Target> parseTarget(const std::string& url, WebSocketError& error) {
  error = makeError(WebSocketErrorCode::BadUrl, "The URL is not a valid websocket URL.");
  // The explicit length 4 keeps the leading NUL in the search set. A NUL must be refused here
  // because c_str() below would end the URL at it, and curl would then judge a shorter text than
  // the caller gave.
  if (url.empty() || url.find_first_of(std::string("\0\r\n ", 4)) != std::string::npos) return std::nullopt;
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  // The flag lets curl parse schemes it has no support for, so the scheme test below decides, and
  // a foreign scheme is reported as UnsupportedUrl rather than BadUrl.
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
    // The resolver, TLS and cookie matching take the bare IPv6 address; the brackets return only
    // in the host header, where they keep the address apart from the port.
    t.host = t.host.substr(1, t.host.size() - 2);
    bracketed = true;
  }
  auto port = urlPart(u.get(), CURLUPART_PORT);
  t.port = port ? *port : (t.tls ? "443" : "80");
  t.hostHeader = bracketed ? "[" + t.host + "]" : t.host;
  // The port is named only when it differs from the scheme's default: wss with 443 leaves it out,
  // while ws with 443 keeps ":443".
  if (port && *port != (t.tls ? "443" : "80")) t.hostHeader += ":" + *port;
  t.path = urlPart(u.get(), CURLUPART_PATH).value_or("/");
  if (t.path.empty()) t.path = "/";
  t.resource = t.path;
  if (auto query = urlPart(u.get(), CURLUPART_QUERY); query && !query->empty()) t.resource += "?" + *query;
  // This judges the host as written. The session checks the address again once connected, since a
  // name says nothing certain about where it resolves to.
  if (!t.tls && !HttpClient::isLoopbackHost(t.host)) {
    error = makeError(WebSocketErrorCode::UnsupportedUrl, "Plain ws is accepted only for loopback hosts.");
    return std::nullopt;
  }
  return t;
}

// Close codes an endpoint may send (RFC 6455 section 7.4).
bool isSendableCloseCode(int code) {
  // The gap from 1004 to 1006 matters: 1005 and 1006 describe a missing code or a lost connection
  // locally and must not be put in a frame.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The handle

struct WebSocket::Key {
  // WebSocket's constructor has to be public for make_shared, but other files see Key only as a
  // declaration and cannot make one. The explicit constructor also keeps a bare {} from standing
  // in for it.
  explicit Key() = default;
};

struct WebSocket::Impl {
  Impl(World& w, WebSocketRequest r) : world(w), loop(w.mainLoop()), clock(w.clock()), request(std::move(r)) {
    // Parsing happens at construction, but a bad URL stays silent until open() posts urlError.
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
  // Weak, so that reports waiting on the main loop do not keep a dropped socket alive. It is set
  // by create(), since no shared pointer to the socket exists yet during construction.
  std::weak_ptr<WebSocket> owner;

  // Main loop.
  WebSocketDelegate* delegate = nullptr;
  // Atomic because other threads may read it; it is changed by close() and deliver().
  std::atomic<int> state{static_cast<int>(WebSocketReadyState::Connecting)};
  HttpHeaders responseHeaders;
  bool started = false;

  // The I/O side; the mutex guards these handles, not the connection.
  std::mutex ioMutex;
  std::unique_ptr<asio::io_context> ioc;
  std::unique_ptr<asio::ssl::context> ssl;
  std::shared_ptr<SessionBase> session;
  std::thread thread;
  // Messages handed to the I/O thread and not yet queued on the connection.
  std::atomic<int> handedOver{0};
  // Guarded by ioMutex and never set back to false. Once it is true, open(), onIo() and send()
  // leave the I/O side alone.
  bool shutDown = false;

  WebSocketReadyState readyState() const { return static_cast<WebSocketReadyState>(state.load()); }
  void setState(WebSocketReadyState s) { state = static_cast<int>(s); }

  // Runs `op` on the connection, on the I/O thread.
  void onIo(std::function<void(SessionBase&)> op) {
    std::lock_guard<std::mutex> lock(ioMutex);
    if (shutDown || !ioc || !session) return;
    // The task holds its own reference to the session, so the session lives until the task has run
    // or is destroyed with the context.
    asio::post(*ioc, [s = session, op = std::move(op)] {
      std::lock_guard<std::recursive_mutex> hold(s->lock());
      op(*s);
    });
  }

  // Queues a message on the connection. While the I/O thread is idle and holds no message
  // handed over earlier, the calling thread takes the connection's lock and starts the write
  // itself; otherwise the message is handed to the I/O thread, behind the earlier ones.
  void send(WebSocketMessage message) {
    std::lock_guard<std::mutex> lock(ioMutex);
    if (shutDown || !ioc || !session) return;
    // Only tries the lock: a caller, often the main loop, must not wait while the I/O thread works
    // under it.
    std::unique_lock<std::recursive_mutex> hold(session->lock(), std::try_to_lock);
    // The count has to be read while holding the session's lock. The I/O thread lowers it under
    // that same lock just before queueing the message, so zero means the messages handed over
    // earlier are already in the session's queue. Without this test a direct send could overtake
    // them.
    if (hold.owns_lock() && handedOver == 0) {
      session->send(std::move(message));
      return;
    }
    if (hold.owns_lock()) hold.unlock();
    ++handedOver;
    asio::post(*ioc, [this, s = session, message = std::move(message)]() mutable {
      std::lock_guard<std::recursive_mutex> held(s->lock());
      --handedOver;
      s->send(std::move(message));
    });
  }

  // Posts a report to the main loop, for the handle if it still exists.
  void postEvent(websocket_detail::Event event) {
    loop.post([weak = owner, event = std::move(event)]() mutable {
      // The locked pointer keeps the socket alive through the delegate call, even if the delegate
      // drops the last other reference.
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
      // The thread is moved out and joined without ioMutex, so a send or a posted operation from
      // another thread sees shutDown and returns instead of waiting for the join.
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
    // The order matters: our session reference goes while its context still exists, the context
    // then destroys queued handlers and the session references they hold, and the TLS context goes
    // last because those connections were built on it.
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

  // The request's own limit wins, then the setting, then 16 MiB (16,777,216 bytes). The setting is
  // tested before the cast because a negative value would turn into a huge unsigned limit.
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
      // The list is taken out under the lock and the sockets are shut down after it is released,
      // since each shutdown may wait for a thread to end.
      sockets.swap(sockets_);
    }
    for (auto& weak : sockets) {
      if (auto impl = weak.lock()) impl->shutdown();
    }
  }
  void add(const std::shared_ptr<WebSocket::Impl>& impl) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Dropping expired entries on each add keeps the list from growing with sockets that are long
    // gone.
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

// Called explicitly rather than left to ~Impl, because the hub may be holding the Impl at that
// moment. It can wait for a handler that is still running.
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
    websocket_detail::Event e;
    e.kind = websocket_detail::Event::Kind::Failed;
    e.error = s.urlError;
    s.postEvent(std::move(e));
    return;
  }

  SessionSettings settings;
  settings.target = *s.target;
  settings.headers = s.request.headers;
  settings.cookieHeader = s.cookieHeader();
  settings.maxMessageBytes = s.maxMessageBytes();
  // One value serves both as the opening time-out and as the session's closeTimeoutSeconds; zero
  // or a negative number becomes 60 seconds.
  settings.closeTimeoutSeconds = s.request.timeoutSeconds > 0 ? s.request.timeoutSeconds : 60.0;
  settings.readJson = s.request.readMessagesAsJson;
  // Copied out because settings is moved into the session before the timer is armed.
  const double timeout = settings.closeTimeoutSeconds;

  {
    // Held until the thread is stored, so shutdown() finds either nothing or a complete set, never
    // a running context without its thread to join.
    std::lock_guard<std::mutex> lock(s.ioMutex);
    if (s.shutDown) return;
    s.ioc = std::make_unique<asio::io_context>(1);
    // Captures a plain pointer because the Impl owns the session and the session owns this
    // function; a shared pointer would form a cycle that only shutdown() breaks.
    Poster post = [impl = impl_.get()](websocket_detail::Event e) { impl->postEvent(std::move(e)); };
    if (settings.target.tls) {
      s.ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
      s.ssl->set_verify_mode(asio::ssl::verify_peer);
      boost::system::error_code ignored;
      // An error here just leaves fewer trusted roots. With verify_peer set, a missing root makes
      // the handshake fail rather than pass unverified.
      s.ssl->set_default_verify_paths(ignored);
      const std::string caBundle = s.world.service<Configuration>().string(HttpClient::kCaBundleKey);
      if (!caBundle.empty()) s.ssl->load_verify_file(caBundle, ignored);  // a bad file adds nothing
      s.session = websocket_detail::makeTlsSession(*s.ioc, *s.ssl, std::move(settings), std::move(post));
    } else {
      s.session = websocket_detail::makePlainSession(*s.ioc, std::move(settings), std::move(post));
    }
    // Posted before the thread starts because run() returns as soon as it has no work; this first
    // task gives it some, and the pending resolve, connect and reads then keep it going.
    asio::post(*s.ioc, [session = s.session] {
      std::lock_guard<std::recursive_mutex> hold(session->lock());
      session->start();
    });
    s.thread = std::thread([ioc = s.ioc.get()] {
      // Linux allows 15 characters plus the terminator, and this name uses exactly 15; a longer
      // one would be refused and the thread left unnamed.
      pthread_setname_np(pthread_self(), "melvo.websocket");
      for (;;) {
        try {
          // An exception leaves run() without stopping the context, so it can be called again with
          // no restart and carries on with the handlers still queued.
          ioc->run();
          return;
        } catch (...) {
          // A failing handler must not end the process; the connection reports through its
          // own handlers, and a stopped context ends the loop.
          logCaughtException("net.websocket", "a handler of the websocket thread");
          if (ioc->stopped()) return;
        }
      }
    });
  }

  // The opening handshake's time-out runs on the main loop's clock.
  auto arm = [weak = std::weak_ptr<WebSocket>(shared_from_this()), timeout, &loop = s.loop] {
    // The timer is not cancelled when the handshake succeeds; handshakeTimedOut() finds the state
    // has moved on and does nothing.
    loop.postAfter(Duration::seconds(timeout), [weak] {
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
  // abort() marks the session finished without a report, so the failure delivered next is the
  // final one. An Opened or Failed report already on its way is dropped by deliver(), which by
  // then sees Closed.
  impl_->onIo([](SessionBase& session) { session.abort(); });
  deliver(failure(WebSocketErrorCode::TimedOut, "The websocket handshake timed out."));
}

std::optional<WebSocketError> WebSocket::sendText(std::string text) { return send(std::move(text), false); }

std::optional<WebSocketError> WebSocket::sendData(std::string bytes) { return send(std::move(bytes), true); }

// An empty result means the message was accepted, not that it was sent. The session checks again
// and silently drops a message when the connection has ended or begun closing in the meantime.
std::optional<WebSocketError> WebSocket::send(std::string payload, bool binary) {
  if (impl_->readyState() != WebSocketReadyState::Open) {
    return makeError(WebSocketErrorCode::InvalidState, "The websocket is not open.");
  }
  WebSocketMessage message;
  message.data = std::move(payload);
  message.binary = binary;
  impl_->send(std::move(message));
  return std::nullopt;
}

void WebSocket::close(int code, std::string reason) {
  Impl& s = *impl_;
  const auto state = s.readyState();
  if (state == WebSocketReadyState::Closing || state == WebSocketReadyState::Closed) return;
  if (!isSendableCloseCode(code)) code = kCloseNormal;
  if (reason.size() > kMaxCloseReasonBytes) reason.resize(kMaxCloseReasonBytes);
  // Set before anything is posted, so later sends are refused at once and an Opened report still
  // on its way is ignored.
  s.setState(WebSocketReadyState::Closing);
  bool running = false;
  {
    std::lock_guard<std::mutex> lock(s.ioMutex);
    running = s.session != nullptr && !s.shutDown;
  }
  if (running) {
    // The session reports the outcome itself. If a write is in progress, its close frame waits
    // until the queued messages are out.
    s.onIo([code, reason](SessionBase& session) { session.close(code, reason); });
  } else {
    // With no session to report, as when close() comes before open(), the final report is made
    // here. It is still posted, so the delegate is not called from inside close().
    s.postEvent(closed(code, reason, false));
  }
}

// Runs on the main loop. Each case first checks that the report still fits the state and sets any
// new state before calling the delegate, so readyState() inside the callback already agrees with
// it. The first final report wins; a later Failed or Closed finds the state Closed and is dropped.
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
      // Messages are still passed on while Closing, since the server may have sent them before it
      // saw our close.
      if (state != WebSocketReadyState::Open && state != WebSocketReadyState::Closing) return;
      if (s.delegate) s.delegate->webSocketTakeMessage(*this, event.message);
      return;
    case Event::Kind::Pong:
      if (state != WebSocketReadyState::Open) return;
      if (s.delegate) s.delegate->webSocketDidReceivePong(*this, event.message.data);
      return;
    case Event::Kind::Failed:
      if (state == WebSocketReadyState::Closed) return;
      // A declined upgrade brings its own header fields; a failure without any leaves those from
      // the opening in place.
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
