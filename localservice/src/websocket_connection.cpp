// A connection of the endpoint over a websocket stream, plain or TLS (the endpoint's kind).
#include <strings.h>

#include <algorithm>
#include <boost/asio/steady_timer.hpp>

#include "platform/net/websocket_stream.h"
#include "static_files.h"
#include "websocket_endpoint_impl.h"

namespace melvo::localservice::ws_detail {

namespace {

using platform::WebSocketStream;
using ErrorCode = WebSocketStream::ErrorCode;

// Serves one accepted client: an optional TLS handshake, the upgrade request, then a loop that
// reads a message, records it and carries out the scripted reaction or the endpoint's own answer.
// Each asynchronous step captures self(), which keeps the object alive until its handler has run,
// and most handlers first check ended_, because end() may have run in between. Replies pass
// through queue_, so one write is in flight at a time. The state has no lock of its own, so the
// methods belong on the thread that runs the endpoint's io_context.
class Connection final : public ConnectionBase {
 public:
  // The endpoint's ssl context decides the kind of stream. Only the chosen branch runs, so the
  // socket is moved once.
  Connection(WebSocketEndpoint::Impl* endpoint, boost::asio::ip::tcp::socket socket, std::size_t id)
      : endpoint_(endpoint), id_(id),
        ws_(endpoint->ssl ? WebSocketStream::tlsServer(std::move(socket), *endpoint->ssl)
                          : WebSocketStream::plainServer(std::move(socket))) {}

  void start() override {
    if (ws_->tls()) {
      ws_->asyncTlsHandshakeAsServer([self = self()](ErrorCode ec) {
        if (ec) return self->end();
        self->readRequest();
      });
    } else {
      readRequest();
    }
  }

  void close(int code, std::string reason) override {
    if (ended_) return;
    // Before the upgrade is accepted there is no websocket to close, so the socket is dropped
    // instead.
    if (!open_) return drop();
    closeRequested_ = true;
    closeCode_ = code;
    closeReason_ = std::move(reason);
    // With a write in flight the close waits: writeNext() first drains the replies already queued,
    // then sees closeRequested_ and starts it.
    if (!writing_) startClose();
  }

  void pong(std::string payload) override {
    if (ended_ || !open_ || closeRequested_) return;
    ws_->asyncPong(std::move(payload), [self = self()](ErrorCode) {});
  }

  void drop() override {
    ws_->shutdownSocket();
    end();
  }

 private:
  std::shared_ptr<Connection> self() { return std::static_pointer_cast<Connection>(shared_from_this()); }

  void end() {
    // Several paths can arrive here for one connection, such as drop() followed by the failing
    // read, so only the first has an effect.
    if (ended_) return;
    ended_ = true;
    // Only a connection that got through onAccept() was counted, so one that failed earlier must
    // not lower the count.
    if (open_) {
      open_ = false;
      endpoint_->countOpen(-1);
    }
    // Cancelling does not call the handlers here. They run later and remove their timers from the
    // list, so the loop's iterators stay valid.
    for (auto& timer : timers_) timer->cancel();
    endpoint_->connections.erase(id_);  // the last reference may be a pending handler's
  }

  void readRequest() {
    // Taken after any TLS handshake, so a client that fails TLS uses up no handshake script.
    HandshakeScript script = endpoint_->takeHandshakeScript();
    if (script.mode == HandshakeMode::kNeverAnswer) return;  // held open by the endpoint's list
    handshakeMode_ = script;
    ws_->asyncReadRequest([self = self()](ErrorCode ec) { self->onRequest(ec); });
  }

  void onRequest(ErrorCode ec) {
    if (ended_) return;
    if (ec) return end();
    RecordedSocketHandshake h;
    h.connection = id_;
    h.target = ws_->requestTarget();
    for (auto& [name, value] : ws_->requestFields()) {
      // Cookies are parsed before the value is moved into the headers below. A cookie name that
      // occurs twice keeps its last value.
      if (strcasecmp(name.c_str(), "Cookie") == 0) {
        for (auto& [cookie, text] : detail::parseCookieHeader(value)) h.cookies[cookie] = text;
      }
      h.headers.emplace_back(std::move(name), std::move(value));
    }
    endpoint_->recordHandshake(std::move(h));
    auto extra = endpoint_->extraHeaders();

    // The handshake is already recorded, so a declined one is visible too. A scripted decline
    // sends its own status, while a plain GET without an upgrade gets 426.
    if (handshakeMode_.mode == HandshakeMode::kDecline || !ws_->requestIsUpgrade()) {
      ws_->asyncDecline(handshakeMode_.mode == HandshakeMode::kDecline ? handshakeMode_.status : 426, extra,
                        "websocket upgrade declined", [self = self()](ErrorCode) { self->drop(); });
      return;
    }

    ws_->setHandshakeTimeout(std::chrono::seconds(30));
    ws_->setReadMessageMax(endpoint_->options.maxMessageBytes);
    // Each reply in one frame and one write: a reply cut into frames reaches the client in
    // pieces, each a wake-up of its reader.
    ws_->setAutoFragment(false);
    ws_->asyncAccept(std::move(extra), [self = self()](ErrorCode ec) { self->onAccept(ec); });
  }

  void onAccept(ErrorCode ec) {
    if (ended_) return;
    if (ec) return end();
    open_ = true;
    endpoint_->countOpen(1);
    readNext();
  }

  void readNext() {
    ws_->asyncRead([self = self()](ErrorCode ec, std::string data, bool binary) {
      self->onRead(ec, std::move(data), binary);
    });
  }

  void onRead(ErrorCode ec, std::string data, bool binary) {
    if (ended_) return;
    if (ec) {
      // A close from the client is answered by the stream itself; any other error ends it.
      return end();
    }
    RecordedSocketMessage m;
    m.connection = id_;
    m.data = std::move(data);
    m.binary = binary;
    // Each message takes a script, even one that turns out to be no request. Without a script a
    // default-built one applies.
    std::optional<WebSocketEndpoint::Impl::StoredScript> script = endpoint_->takeScript();
    const SocketScript s = script ? script->script : SocketScript{};
    // Must come before the record is moved away, since reaction() may fill in its parsed fields.
    std::function<void()> act = reaction(m, s, script ? std::move(script->rawReply) : nullptr);
    // Recorded before any reply leaves, so a client that has the reply finds the record.
    endpoint_->recordMessage(std::move(m));
    if (act) schedule(std::move(act), s.delay);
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
    // A raw reply needs no parsing, so the stored record keeps its parsed fields unset.
    // WebSocketEndpoint::messages() parses the copies it returns.
    if (!raw) {
      WebSocketEndpoint::Impl::readRecord(m);
      std::optional<std::string> reply = endpoint_->answerFor(m, s);
      if (!reply) return nullptr;
      raw = std::make_shared<const std::string>(std::move(*reply));
    }
    return [self = self(), reply = std::move(raw), binary = s.binary]() mutable {
      self->enqueue(std::move(reply), binary);
    };
  }

  void schedule(std::function<void()> act, std::chrono::milliseconds delay) {
    // Reading goes on while a timer runs, so replies can overtake each other: with delays of 200
    // ms and then 0, the second message is answered first.
    if (delay.count() <= 0) return act();
    auto timer = std::make_shared<boost::asio::steady_timer>(ws_->executor());
    timer->expires_after(delay);
    timers_.push_back(timer);
    timer->async_wait([self = self(), act = std::move(act), timer](ErrorCode ec) {
      auto& list = self->timers_;
      list.erase(std::remove(list.begin(), list.end(), timer), list.end());
      // A timer may have expired just before end() cancelled it, and then ec is clear, so ended_
      // is checked as well.
      if (ec || self->ended_) return;
      act();
    });
  }

  void enqueue(std::shared_ptr<const std::string> data, bool binary) {
    // A delayed reply can come due after a close was requested. It is discarded, so nothing new is
    // queued ahead of the close.
    if (ended_ || !open_ || closeRequested_) return;
    queue_.emplace_back(std::move(data), binary);
    if (!writing_) writeNext();
  }

  void writeNext() {
    writing_ = true;
    // The front entry stays queued until its write completes, which keeps the bytes alive
    // meanwhile. Replies added during the write are sent from this handler.
    ws_->asyncWrite(*queue_.front().first, queue_.front().second, [self = self()](ErrorCode ec) {
      self->writing_ = false;
      if (ec || self->ended_) return;
      self->queue_.pop_front();
      if (!self->queue_.empty()) return self->writeNext();
      if (self->closeRequested_) self->startClose();
    });
  }

  void startClose() {
    queue_.clear();
    ws_->asyncClose(closeCode_, closeReason_, [self = self()](ErrorCode) { self->end(); });
  }

  WebSocketEndpoint::Impl* endpoint_;
  std::size_t id_;
  std::unique_ptr<WebSocketStream> ws_;
  HandshakeScript handshakeMode_;
  std::deque<std::pair<std::shared_ptr<const std::string>, bool>> queue_;
  std::vector<std::shared_ptr<boost::asio::steady_timer>> timers_;
  bool open_ = false;
  bool writing_ = false;
  bool ended_ = false;
  bool closeRequested_ = false;
  int closeCode_ = 1000;
  std::string closeReason_;
};

}  // namespace

std::shared_ptr<ConnectionBase> makeConnection(WebSocketEndpoint::Impl* endpoint, boost::asio::ip::tcp::socket socket,
                                               std::size_t id) {
  return std::make_shared<Connection>(endpoint, std::move(socket), id);
}

}  // namespace melvo::localservice::ws_detail
