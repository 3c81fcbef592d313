#pragma once
// The local content service: a small HTTP(S) server on the loopback interface that speaks the
// content service's protocol from the sample catalogue. Tests start one per fixture; the
// executable melvo-local-service runs one for the demo host.
//
// Routes:
//   GET/POST /api.php?__call=<method>&...   the method table (parameters from query and form)
//   POST     /stats.php?...                 event batches (form field batch_params; the body may be
//                                           as large as maxRequestBody)
//   GET      /artwork/<name>-<W>x<H>.jpg    artwork at any size bucket (rendered on demand)
//   GET      /media/<file>                  stream media: files under catalogue/media, else the
//                                           encoded pieces, variants and playlists of media_library.h
//   GET      /fonts/<file>, /lyrics/<file>  static files
// and, on a second loopback port, the websocket endpoint of the socket calls (ws, or wss with
// TLS; see websocket_endpoint.h).
//
// Every request is recorded (the most recent ones kept, see LocalServiceOptions::recordsKept);
// any route can be scripted (status, content type, body, Set-Cookie, delay, held until released,
// dropped connection, body cut short), once or always.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "melvo/localservice/method_table.h"
#include "melvo/localservice/recorded_request.h"
#include "melvo/localservice/websocket_endpoint.h"
#include "platform/runtime/value.h"

namespace melvo::localservice {

class Catalogue;

// The key of the stream URL cipher that the service shares with its clients.
inline constexpr const char* kDefaultStreamUrlKey = "70218453";
// The loopback address the service listens on.
inline constexpr const char* kLoopbackHost = "127.0.0.1";

// How a scripted reply ends the exchange.
enum class DropMode {
  kNone,         // a complete reply
  kBeforeReply,  // the connection is closed before anything is sent back
  kMidBody,      // the status line and headers go out, then the connection closes mid-body
};

// A reply given instead of (or on top of) the normal answer of a route.
struct ScriptedReply {
  static constexpr int kAlways = -1;

  int status = 200;
  // Content type of the reply; empty keeps the route's own content type.
  std::string contentType;
  // The body as sent. Without one the route's normal answer is sent with the status,
  // content type and cookies of this script.
  std::optional<std::string> body;
  // Set-Cookie header fields, one per cookie, sent as they stand.
  std::vector<std::string> setCookies;
  // Further header fields.
  std::vector<std::pair<std::string, std::string>> headers;
  // Wait this long before answering (interrupted when the service stops).
  std::chrono::milliseconds delay{0};
  // Send the body at about this many bytes per second (0: at once).
  std::size_t bytesPerSecond = 0;
  // When set, the reply is held until the test calls release() with this name (or the service
  // stops): it lets a test decide which of two replies in flight arrives first.
  std::string heldUntil;
  DropMode drop = DropMode::kNone;
  // Below 1: only this share of the body (the route's own answer, or the scripted one) is sent,
  // as a whole reply whose length says so: a body cut short without a dropped connection.
  double bodyShare = 1;
  // How many requests this script answers; kAlways for every request until cleared.
  int times = 1;

  // Ready-made bad replies for client tests.
  static ScriptedReply json(const Value& body, int status = 200);
  static ScriptedReply malformedJson();                     // truncated JSON text
  static ScriptedReply hugeBody(std::size_t bytes);         // a valid JSON object of that size
  static ScriptedReply wrongContentType();                  // a JSON body sent as text/plain
  static ScriptedReply htmlErrorPage(int status = 503);     // an HTML error page, text/html
  static ScriptedReply plainText(std::string text, int status = 200);
  static ScriptedReply emptyBody(int status = 200);
  static ScriptedReply dropConnection(DropMode mode = DropMode::kBeforeReply);
  static ScriptedReply delayed(std::chrono::milliseconds delay);
  static ScriptedReply slow(std::size_t bytesPerSecond);
  static ScriptedReply cutShort(double share = 0.5);       // the route's answer, its first part only

  ScriptedReply& holdUntil(std::string name) {
    heldUntil = std::move(name);
    return *this;
  }

  ScriptedReply& always() {
    times = kAlways;
    return *this;
  }
  ScriptedReply& repeat(int count) {
    times = count;
    return *this;
  }
};

struct TlsFiles {
  std::filesystem::path certificate;  // PEM certificate chain of the server
  std::filesystem::path privateKey;   // PEM private key
};

struct LocalServiceOptions {
  // 0 picks an ephemeral port; port() reports the one bound.
  int port = 0;
  // The folder holding catalogue/ (and optionally fonts/). Empty: the same folder a World
  // uses by default (platform::defaultResourcesDir()).
  std::filesystem::path resourcesDir;
  // Folders searched for /fonts/<file> after <resources>/fonts.
  std::vector<std::filesystem::path> fontDirs = {"/usr/share/fonts/truetype/lato"};
  // Key of the stream URL cipher; the catalogue's clear stream URLs are enciphered with it.
  std::string streamUrlKey = kDefaultStreamUrlKey;
  // Serve https with these files instead of plain http.
  std::optional<TlsFiles> tls;
  // Largest request body accepted.
  std::size_t maxRequestBody = 32 * 1024 * 1024;
  // Also serve the websocket endpoint (on a port of its own; 0 picks an ephemeral one).
  bool webSocketEndpoint = true;
  int webSocketPort = 0;
  // The service's own data folder: the sign-in sessions and the users' libraries and playlists
  // are kept there, so a login, a song added to a library and a playlist made outlive a restart
  // of the service on the same folder. Empty: they live in memory only.
  std::filesystem::path dataDir;
  // Recorded requests kept, the most recent ones (also no more than kRecordBytesKept of their
  // bodies and targets, the newest always); 0 keeps none. They are all counted. The analytics
  // batches received (statsBatches) keep as many, the newest.
  std::size_t recordsKept = 4096;
};

inline constexpr std::size_t kRecordBytesKept = 64 * 1024 * 1024;

class LocalService {
 public:
  explicit LocalService(LocalServiceOptions options = {});
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // Binds the loopback port, loads the catalogue and starts serving on a thread of its own.
  // False (with lastError()) when the port cannot be bound, the TLS files cannot be used or
  // the catalogue cannot be read. Connections are accepted as soon as this returns true.
  bool start();
  // Stops serving and waits for the server thread; pending delays are cut short and open client
  // connections (kept alive or not) are ended at once. Idempotent.
  void stop();
  bool running() const;
  std::string lastError() const;

  int port() const;
  // "http://127.0.0.1:<port>" (https with TLS); the API host of clients that use this service.
  std::string baseUrl() const;
  const LocalServiceOptions& options() const { return options_; }

  // The websocket endpoint (scripting and recording of socket calls); its host
  // "127.0.0.1:<port>" is the socket host of clients, its url() "ws://..." (wss with TLS).
  WebSocketEndpoint& webSocket();
  std::string socketHost() const;
  std::string socketUrl() const;

  // The catalogue as loaded for this run (stream URLs enciphered, URLs pointing here).
  // Valid after start().
  const Catalogue& catalogue() const;

  // Method table: later features add their methods; a registered name replaces the old one.
  void registerMethod(const std::string& name, ApiHandler handler);
  bool hasMethod(const std::string& name) const;

  // Scripting. The key is the API method name for /api.php requests and the path for any
  // other route ("/stats.php", "/media/x.mp3"). Scripts of one key answer in the order given.
  void script(const std::string& key, ScriptedReply reply);
  void clearScripts(const std::string& key);
  void clearScripts();
  // Lets every reply held under `name` go, now and from now on (see ScriptedReply::heldUntil).
  void release(const std::string& name);

  // Recording: the requests kept (LocalServiceOptions::recordsKept), oldest first, and how many
  // were recorded since the start or the last clearRequests(); the wait counts them the same way.
  std::vector<RecordedRequest> requests() const;
  // Requests of one API method (or of one path, for keys starting with "/").
  std::vector<RecordedRequest> requestsFor(const std::string& key) const;
  std::size_t requestCount() const;
  void clearRequests();
  // Waits (in real time, for real I/O) until at least `count` requests were recorded.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  // Event uploads: every accepted batch of /stats.php and its rows in arrival order.
  std::vector<Value> statsBatches() const;
  std::vector<Value> statsRows() const;
  void clearStats();

  // Server-side state shared by the methods of later features (library, login, ...).
  // Read and written under the service's lock.
  Value stateSnapshot() const;
  void setState(const std::string& key, Value value);

 private:
  struct Impl;
  LocalServiceOptions options_;
  std::unique_ptr<Impl> impl_;
};

// platform::defaultResourcesDir() (see LocalServiceOptions::resourcesDir).
std::filesystem::path defaultResourcesDir();

}  // namespace melvo::localservice
