#pragma once
// The endpoint's state shared by its connections, and its connections
// (websocket_connection.cpp, over the platform's websocket stream).
#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "melvo/localservice/websocket_endpoint.h"

namespace melvo::localservice {

namespace ws_detail {

class ConnectionBase : public std::enable_shared_from_this<ConnectionBase> {
 public:
  virtual ~ConnectionBase() = default;
  virtual void start() = 0;
  virtual void close(int code, std::string reason) = 0;
  virtual void drop() = 0;
  virtual void pong(std::string payload) = 0;
};

}  // namespace ws_detail

// Handlers and connections refer to the endpoint by plain pointer: stop() joins the I/O thread
// before the endpoint goes, and what is still queued is destroyed with the I/O context.
struct WebSocketEndpoint::Impl {
  // A message script as kept and taken: its raw reply shared, not copied for every message a
  // script answers.
  struct StoredScript {
    SocketScript script;  // without its raw reply
    std::shared_ptr<const std::string> rawReply;
  };

  std::unique_ptr<boost::asio::ssl::context> ssl;  // outlives the I/O context and what it holds
  boost::asio::io_context ioc{1};
  std::optional<boost::asio::ip::tcp::acceptor> acceptor;
  std::thread thread;
  std::optional<AutocompleteIndex> autocomplete;  // of the catalogue, built at start
  std::optional<VekTuneSocketAnswers> vekTune;    // the same
  WebSocketEndpointOptions options;
  std::atomic<bool> running{false};
  int port = 0;

  // I/O thread only.
  std::map<std::size_t, std::shared_ptr<ws_detail::ConnectionBase>> connections;

  mutable std::mutex mutex;  // scripts, records, counters
  mutable std::condition_variable changed;
  std::deque<StoredScript> scripts;
  std::deque<HandshakeScript> handshakeScripts;
  std::vector<std::pair<std::string, std::string>> handshakeHeaders;
  // The most recent records (options.recordsKept of each kind), and how many were recorded
  // since the start or the last clearRecords().
  std::deque<RecordedSocketHandshake> handshakes;
  std::deque<RecordedSocketMessage> messages;
  std::size_t handshakesRecorded = 0;
  std::size_t messagesRecorded = 0;
  std::size_t accepted = 0;
  std::size_t open = 0;
  std::size_t sequence = 0;
  std::string lastError;

  std::optional<StoredScript> takeScript() {
    std::lock_guard<std::mutex> lock(mutex);
    if (scripts.empty()) return std::nullopt;
    StoredScript taken = scripts.front();
    if (taken.script.times != SocketScript::kAlways && --scripts.front().script.times <= 0) scripts.pop_front();
    return taken;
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

  // Appends to a window of recent records, dropping the oldest beyond the limit. Under the mutex.
  template <class Record>
  void keepRecent(std::deque<Record>& records, Record record) {
    records.push_back(std::move(record));
    while (records.size() > std::max<std::size_t>(options.recordsKept, 1)) records.pop_front();
  }

  void recordHandshake(RecordedSocketHandshake h) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++handshakesRecorded;
      keepRecent(handshakes, std::move(h));
    }
    changed.notify_all();
  }

  // Messages are recorded as received, and read (JSON, url, parameters, token) when a reply or
  // a reader of the records needs it, not on the way to the reply.
  static void readRecord(RecordedSocketMessage& m);
  void recordMessage(RecordedSocketMessage m);

  void countOpen(int delta) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = static_cast<std::size_t>(static_cast<long long>(open) + delta);
    }
    changed.notify_all();
  }

  // The reply to a recorded request, or nothing when it is not a request.
  std::optional<std::string> answerFor(const RecordedSocketMessage& m, const SocketScript& script) const;

  void accept();
  void forEachConnection(const std::function<void(ws_detail::ConnectionBase&)>& op) {
    boost::asio::post(ioc, [self = this, op] {
      auto copy = self->connections;
      for (auto& [id, c] : copy) op(*c);
    });
  }
};

namespace ws_detail {

// Plain or TLS as the endpoint is.
std::shared_ptr<ConnectionBase> makeConnection(WebSocketEndpoint::Impl* endpoint, boost::asio::ip::tcp::socket socket,
                                               std::size_t id);

}  // namespace ws_detail

}  // namespace melvo::localservice
