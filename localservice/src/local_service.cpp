#include "melvo/localservice/local_service.h"

#include "platform/runtime/resources.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <httplib.h>
#include <openssl/ssl.h>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/connection_registry.h"
#include "melvo/localservice/media_library.h"
#include "melvo/localservice/worker_pool.h"
#include "platform/runtime/json_reader.h"
#include "saved_state.h"
#include "start_up_checks.h"
#include "static_files.h"
#include "tracking_server.h"


namespace melvo::localservice {

namespace {

constexpr const char* kApiPath = "/api.php";
constexpr std::size_t kWorkerThreads = 64;
constexpr const char* kStatsPath = "/stats.php";
constexpr const char* kStatsPathPattern = "/stats\\.php";
constexpr const char* kCallParam = "__call";
constexpr const char* kBatchParamsField = "batch_params";
constexpr const char* kJsonContentType = "application/json";
constexpr const char* kArtworkPrefix = "/artwork/";
// Rendered pictures kept; past that many the cache starts again.
constexpr std::size_t kArtworkCacheEntries = 1024;
constexpr const char* kMediaPrefix = "/media/";
constexpr const char* kFontsPrefix = "/fonts/";
// Where the SDK's start-up fetches its font files from the static file host.
constexpr const char* kSdkStaticPrefix = "/iossdk/";
constexpr const char* kLanguagesBannerName = "languages_banner.jpg";
constexpr const char* kLyricsPrefix = "/lyrics/";
// The one caller-tune preview the catalogue names that the service does not have, so clients
// meet a preview that fails.
constexpr const char* kMissingPreviewPath = "/media/vt-7301002.mp3";
constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The reply of a route before scripts are applied.
struct Reply {
  int status = 200;
  std::string contentType = kJsonContentType;
  std::string body;
  std::vector<std::string> setCookies;
  std::vector<std::pair<std::string, std::string>> headers;
};

Reply jsonReply(const Value& body, int status = 200) {
  Reply reply;
  reply.status = status;
  reply.body = body.dump();
  return reply;
}

// The bytes [first, last] of a body of `size` bytes that one requested range names (httplib
// keeps -1 for a bound left out: "bytes=100-", "bytes=-500"); nothing when none of them exist.
std::optional<std::pair<std::size_t, std::size_t>> servedRange(const httplib::Range& range, std::size_t size) {
  if (size == 0) return std::nullopt;
  std::size_t first = 0;
  std::size_t last = size - 1;
  if (range.first < 0) {
    if (range.second <= 0) return std::nullopt;
    first = static_cast<std::size_t>(range.second) >= size ? 0 : size - static_cast<std::size_t>(range.second);
  } else {
    first = static_cast<std::size_t>(range.first);
    if (range.second >= 0) last = std::min(last, static_cast<std::size_t>(range.second));
  }
  if (first >= size || last < first) return std::nullopt;
  return std::make_pair(first, last);
}

Reply notFound() {
  Reply reply;
  reply.status = 404;
  reply.contentType = "text/plain; charset=utf-8";
  reply.body = "Not Found";
  return reply;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ScriptedReply presets

ScriptedReply ScriptedReply::json(const Value& body, int status) {
  ScriptedReply reply;
  reply.status = status;
  reply.contentType = kJsonContentType;
  reply.body = body.dump();
  return reply;
}

ScriptedReply ScriptedReply::malformedJson() {
  ScriptedReply reply;
  reply.contentType = kJsonContentType;
  reply.body = R"({"status":"success","data":{"title":"Harbour of Sm)";
  return reply;
}

ScriptedReply ScriptedReply::hugeBody(std::size_t bytes) {
  ScriptedReply reply;
  reply.contentType = kJsonContentType;
  const std::string head = R"({"status":"success","data":")";
  const std::string tail = R"("})";
  std::size_t fill = bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0;
  std::string body;
  body.reserve(head.size() + fill + tail.size());
  body += head;
  body.append(fill, 'x');
  body += tail;
  reply.body = std::move(body);
  return reply;
}

ScriptedReply ScriptedReply::wrongContentType() {
  ScriptedReply reply;
  reply.contentType = "text/plain; charset=utf-8";
  reply.body = R"({"status":"success"})";
  return reply;
}

ScriptedReply ScriptedReply::htmlErrorPage(int status) {
  ScriptedReply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = "<html><head><title>Service unavailable</title></head><body><h1>" + std::to_string(status) +
               "</h1><p>The service is not available right now.</p></body></html>";
  return reply;
}

ScriptedReply ScriptedReply::plainText(std::string text, int status) {
  ScriptedReply reply;
  reply.status = status;
  reply.contentType = "text/plain; charset=utf-8";
  reply.body = std::move(text);
  return reply;
}

ScriptedReply ScriptedReply::emptyBody(int status) {
  ScriptedReply reply;
  reply.status = status;
  reply.contentType = kJsonContentType;
  reply.body = std::string();
  return reply;
}

ScriptedReply ScriptedReply::dropConnection(DropMode mode) {
  ScriptedReply reply;
  reply.drop = mode;
  return reply;
}

ScriptedReply ScriptedReply::slow(std::size_t bytesPerSecond) {
  ScriptedReply reply;
  reply.bytesPerSecond = bytesPerSecond;
  return reply;
}

ScriptedReply ScriptedReply::cutShort(double share) {
  ScriptedReply reply;
  reply.bodyShare = share;
  return reply;
}

ScriptedReply ScriptedReply::delayed(std::chrono::milliseconds delay) {
  ScriptedReply reply;
  reply.delay = delay;
  return reply;
}

// ---------------------------------------------------------------------------------------------

std::filesystem::path defaultResourcesDir() { return platform::defaultResourcesDir(); }

struct LocalService::Impl {
  LocalService& owner;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::optional<Catalogue> catalogue;
  MethodTable methods;
  std::filesystem::path resources;
  std::set<std::string> mediaPaths;  // /media/... paths that catalogue records point at
  // Rendered artwork by file name: the same name always renders the same picture.
  std::mutex artworkMutex;
  std::map<std::string, std::shared_ptr<const detail::StaticFile>> artwork;
  MediaLibrary media;                 // real media for those paths and their variants
  WebSocketEndpoint socket;
  ConnectionRegistry connections;

  mutable std::mutex mutex;  // records, scripts, stats
  mutable std::condition_variable recorded;
  // The most recent requests (options.recordsKept, and kRecordBytesKept of their bodies and
  // targets), oldest first, and how many were recorded since the start or the last clear: a
  // service that runs for days keeps a window, not every request.
  std::deque<RecordedRequest> records;
  std::size_t recordBytes = 0;
  std::size_t recordCount = 0;
  std::size_t sequence = 0;
  std::map<std::string, std::deque<ScriptedReply>> scripts;
  std::vector<Value> statsBatches;

  mutable std::mutex stateMutex;  // the method table's server-side state
  Value state = Value::object();

  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;
  std::set<std::string> released;  // names of held replies let go (under stopMutex)

  std::atomic<bool> running{false};
  std::atomic<bool> listenDone{false};
  int port = 0;
  std::string baseUrl;
  mutable std::mutex errorMutex;
  std::string lastError;

  explicit Impl(LocalService& o) : owner(o) {}

  void setError(std::string text) {
    std::lock_guard lock(errorMutex);
    lastError = std::move(text);
  }

  // Records the request and takes the script that answers it (by API method, else by path) in
  // one step under the lock: once a request is seen recorded (`waitForRequests`) it holds its
  // script, so a later request of the same key can never take that script first.
  RecordedRequest record(const httplib::Request& req, std::optional<ScriptedReply>& script) {
    RecordedRequest r;
    r.httpMethod = req.method;
    r.path = req.path;
    r.target = req.target;
    auto q = req.target.find('?');
    if (q != std::string::npos) r.rawQuery = req.target.substr(q + 1);
    r.queryList = detail::parseUrlEncoded(r.rawQuery);
    for (const auto& [key, value] : r.queryList) r.query[key] = value;
    for (const auto& [key, value] : req.headers) {
      r.headers.emplace_back(key, value);
      if (key.size() == 6 && strcasecmp(key.c_str(), "Cookie") == 0) {
        for (auto& [name, cookie] : detail::parseCookieHeader(value)) r.cookies[name] = cookie;
      }
    }
    r.body = req.body;
    auto contentType = req.get_header_value("Content-Type");
    if (startsWith(contentType, kFormContentType)) {
      for (const auto& [key, value] : detail::parseUrlEncoded(req.body)) r.form[key] = value;
    }
    r.tls = owner.options_.tls.has_value();
    if (r.path == kApiPath) r.apiMethod = r.param(kCallParam).value_or("");
    {
      std::lock_guard lock(mutex);
      r.sequence = ++sequence;
      keepRecordLocked(r);
      script = takeScriptLocked(r.path == kApiPath ? r.apiMethod : r.path);
    }
    recorded.notify_all();
    return r;
  }

  static std::size_t recordBytesOf(const RecordedRequest& r) { return r.body.size() + r.target.size(); }

  void keepRecordLocked(const RecordedRequest& r) {
    ++recordCount;
    if (owner.options_.recordsKept == 0) return;
    records.push_back(r);
    recordBytes += recordBytesOf(r);
    while (records.size() > 1 &&
           (records.size() > owner.options_.recordsKept || recordBytes > kRecordBytesKept)) {
      recordBytes -= recordBytesOf(records.front());
      records.pop_front();
    }
  }

  std::optional<ScriptedReply> takeScriptLocked(const std::string& key) {
    auto it = scripts.find(key);
    if (it == scripts.end() || it->second.empty()) return std::nullopt;
    ScriptedReply script = it->second.front();
    if (it->second.front().times != ScriptedReply::kAlways) {
      if (--it->second.front().times <= 0) it->second.pop_front();
    }
    return script;
  }

  // Waits for `delay` or until the service stops; false when it stops.
  bool waitFor(std::chrono::milliseconds delay) {
    std::unique_lock lock(stopMutex);
    return !stopSignal.wait_for(lock, delay, [&] { return stopping; });
  }
  // Waits until the replies held under `name` are released or the service stops; false when it
  // stops.
  bool waitForRelease(const std::string& name) {
    std::unique_lock lock(stopMutex);
    stopSignal.wait(lock, [&] { return stopping || released.count(name) > 0; });
    return !stopping;
  }

  // A method of /api.php, or a handler registered under a path of its own (the carrier
  // identity service's verification).
  Reply api(const RecordedRequest& request, const std::string& method) {
    ApiHandler handler = methods.find(method);
    if (!handler) return jsonReply(unknownMethodReply(method));
    try {
      std::lock_guard lock(stateMutex);
      const std::filesystem::path& dataDir = owner.options_.dataDir;
      const Value keptBefore = dataDir.empty() ? Value() : detail::keptStateOf(state);
      ApiCall call{method, request, *catalogue, state, baseUrl};
      ApiResponse response = handler(call);
      if (!detail::saveKeptStateIfChanged(dataDir, keptBefore, state)) {
        setError("the sessions or the libraries could not be saved in " + dataDir.string());
      }
      Reply reply = jsonReply(response.body, response.status);
      reply.setCookies = std::move(response.setCookies);
      reply.headers = std::move(response.headers);
      return reply;
    } catch (const std::exception& e) {
      return jsonReply(failureReply(std::string("internal error: ") + e.what(), "INTERNAL"), 500);
    }
  }

  Reply stats(const RecordedRequest& request, bool accept) {
    auto field = request.form.find(kBatchParamsField);
    if (field == request.form.end()) {
      return jsonReply(failureReply("batch_params missing", "INPUT_INVALID"), 400);
    }
    auto read = platform::readJson(field->second);
    if (!read || !read->is_array()) {
      return jsonReply(failureReply("batch_params is not a JSON array", "INPUT_INVALID"), 400);
    }
    if (accept) {
      // Kept as the requests are: the newest recordsKept.
      std::lock_guard lock(mutex);
      statsBatches.push_back(std::move(*read));
      if (statsBatches.size() > owner.options_.recordsKept) {
        statsBatches.erase(statsBatches.begin(), statsBatches.end() - static_cast<std::ptrdiff_t>(owner.options_.recordsKept));
      }
    }
    return jsonReply({{"status", "success"}});
  }

  std::shared_ptr<const detail::StaticFile> renderedArtwork(const std::string& name) {
    {
      std::lock_guard lock(artworkMutex);
      if (auto it = artwork.find(name); it != artwork.end()) return it->second;
    }
    auto file = detail::renderArtwork(name);
    if (!file) return nullptr;
    auto shared = std::make_shared<const detail::StaticFile>(std::move(*file));
    std::lock_guard lock(artworkMutex);
    if (artwork.size() >= kArtworkCacheEntries) artwork.clear();
    artwork.emplace(name, shared);
    return shared;
  }

  // A song's stream being served is a play of the song for the listening history: the name's
  // stem ("<id>", "<id>_96", "<id>-seg0", "<id>.m3u8") names the catalogue song.
  void recordPlay(const std::string& name) {
    const std::string stem = name.substr(0, name.find_first_of("._-"));
    const Value* song = catalogue ? catalogue->find(stem, "song") : nullptr;
    if (!song) return;
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::lock_guard lock(stateMutex);
    recordListeningHistoryPlay(state, *song, now);
  }

  Reply staticFile(const std::string& path) {
    auto serve = [](std::optional<detail::StaticFile> file) {
      if (!file) return notFound();
      Reply reply;
      reply.contentType = std::move(file->contentType);
      reply.body = std::move(file->body);
      return reply;
    };
    if (startsWith(path, kArtworkPrefix)) {
      auto picture = renderedArtwork(path.substr(std::string(kArtworkPrefix).size()));
      return picture ? serve(*picture) : notFound();
    }
    if (startsWith(path, kMediaPrefix)) {
      std::string name = path.substr(std::string(kMediaPrefix).size());
      recordPlay(name);
      if (auto file = detail::readFileInside(resources / "catalogue" / "media", name)) return serve(file);
      if (!detail::isPlainFileName(name)) return notFound();
      auto file = media.file(name, baseUrl);
      if (!file) return notFound();
      return serve(detail::StaticFile{std::move(file->contentType), std::move(file->body)});
    }
    if (startsWith(path, kFontsPrefix) || startsWith(path, kSdkStaticPrefix)) {
      const std::size_t prefix = std::string(startsWith(path, kFontsPrefix) ? kFontsPrefix : kSdkStaticPrefix).size();
      std::string name = path.substr(prefix);
      // The home page's language banner: the catalogue's picture of the banner's shape with its
      // own text, else (a resources folder without it) one drawn like the artwork.
      if (prefix == std::string(kSdkStaticPrefix).size() && name == kLanguagesBannerName) {
        if (auto file = detail::readFileInside(resources / "catalogue" / "banners", name)) return serve(file);
        auto picture = renderedArtwork(name);
        return picture ? serve(*picture) : notFound();
      }
      if (auto file = detail::readFileInside(resources / "fonts", name)) return serve(file);
      for (const auto& dir : owner.options_.fontDirs) {
        if (auto file = detail::readFileInside(dir, name)) return serve(file);
      }
      return notFound();
    }
    if (startsWith(path, kLyricsPrefix)) {
      return serve(detail::readFileInside(resources / "catalogue" / "lyrics",
                                          path.substr(std::string(kLyricsPrefix).size())));
    }
    return notFound();
  }

  // A request whose body the route reads itself, at most the service's largest request body.
  void handleWithBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    const std::size_t limit = owner.options_.maxRequestBody;
    if (req.is_multipart_form_data()) {
      // Not a batch form: the parts are read and dropped, the route answers that the batch is missing.
      bool read = reader([](const httplib::MultipartFormData&) { return true; },
                         [](const char*, std::size_t) { return true; });
      if (!read) {
        if (res.status < 400) res.status = 400;
        return;
      }
      handle(req, res);
      return;
    }
    std::string body;
    bool tooLarge = false;
    bool read = reader([&](const char* data, std::size_t length) {
      if (length > limit - body.size()) {
        tooLarge = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (tooLarge || res.status == 413) {
      res.status = 413;
      res.set_content(failureReply("request body too large", "INPUT_INVALID").dump(), kJsonContentType);
      return;
    }
    if (!read) {
      if (res.status < 400) res.status = 400;
      return;
    }
    httplib::Request withBody = req;
    withBody.body = std::move(body);
    handle(withBody, res);
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    std::optional<ScriptedReply> script;
    RecordedRequest request = record(req, script);

    // Ended from under the server: the client sees the connection close with no reply.
    if (script && script->delay.count() > 0 && !waitFor(script->delay)) {
      connections.shutdown(req.local_port, req.remote_port);
      return;
    }
    if (script && !script->heldUntil.empty() && !waitForRelease(script->heldUntil)) {
      connections.shutdown(req.local_port, req.remote_port);
      return;
    }
    if (script && script->drop == DropMode::kBeforeReply) {
      connections.shutdown(req.local_port, req.remote_port);
      res.status = 500;
      return;
    }

    Reply reply;
    if (!script || !script->body) {
      if (request.path == kApiPath) {
        reply = api(request, request.apiMethod);
      } else if (methods.has(request.path)) {  // paths begin with "/", method names never do
        reply = api(request, request.path);
      } else if (request.path == kStatsPath) {
        bool accept = !script || (script->status >= 200 && script->status < 300 && script->drop == DropMode::kNone);
        reply = stats(request, accept);
      } else if (req.method == "GET" || req.method == "HEAD") {
        reply = staticFile(request.path);
      } else {
        reply = notFound();
      }
    }
    if (script) {
      reply.status = script->status;
      if (!script->contentType.empty()) reply.contentType = script->contentType;
      if (script->body) reply.body = *script->body;
      for (const auto& cookie : script->setCookies) reply.setCookies.push_back(cookie);
      for (const auto& header : script->headers) reply.headers.push_back(header);
      if (script->bodyShare < 1) {
        reply.body.resize(static_cast<std::size_t>(double(reply.body.size()) * std::max(0.0, script->bodyShare)));
      }
    }

    // A single byte range of a whole reply is answered here, as a server does: 206 with the
    // bytes asked for and their Content-Range, or 416 when the body has none of them. The HTTP
    // library's own cutting is turned off (it keeps the 200 and would cut a scripted part
    // again), so scripted replies of other statuses go out exactly as scripted.
    const httplib::Ranges ranges = std::exchange(const_cast<httplib::Request&>(req).ranges, {});
    if (ranges.size() == 1 && reply.status == 200 && (req.method == "GET" || req.method == "HEAD")) {
      const std::size_t size = reply.body.size();
      if (auto part = servedRange(ranges.front(), size)) {
        reply.status = 206;
        reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(part->first) + "-" +
                                                        std::to_string(part->second) + "/" + std::to_string(size));
        reply.body = reply.body.substr(part->first, part->second - part->first + 1);
      } else {
        reply.status = 416;
        reply.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        reply.body.clear();
      }
    }
    res.status = reply.status;
    for (const auto& cookie : reply.setCookies) res.headers.emplace("Set-Cookie", cookie);
    for (const auto& [name, value] : reply.headers) res.headers.emplace(name, value);
    if (script && script->drop == DropMode::kMidBody) {
      // Announce the whole body (the part asked for), send its first half, then end the connection.
      auto body = std::make_shared<std::string>(reply.body.size() < 16 ? std::string(16, ' ') : reply.body);
      res.set_content_provider(body->size(), reply.contentType,
                               [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 std::size_t half = body->size() / 2;
                                 if (offset < half) sink.write(body->data() + offset, half - offset);
                                 return false;
                               });
      return;
    }
    if (script && script->bytesPerSecond > 0) {
      // A tenth of a second's worth at a time.
      auto body = std::make_shared<std::string>(std::move(reply.body));
      std::size_t piece = std::max<std::size_t>(1, script->bytesPerSecond / 10);
      res.set_content_provider(body->size(), reply.contentType,
                               [this, body, piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 if (!waitFor(std::chrono::milliseconds(100))) return false;
                                 std::size_t n = std::min({piece, length, body->size() - offset});
                                 return sink.write(body->data() + offset, n);
                               });
      return;
    }
    res.set_content(reply.body, reply.contentType);
  }
};

LocalService::LocalService(LocalServiceOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>(*this)) {
  registerBuiltinMethods(impl_->methods);
}

LocalService::~LocalService() { stop(); }

bool LocalService::start() {
  if (impl_->running) return true;
  Impl& s = *impl_;
  // A client that goes away while a TLS reply is written must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  s.resources = options_.resourcesDir.empty() ? defaultResourcesDir() : options_.resourcesDir;
  // What cannot work is found before anything is bound, and named with its reason.
  if (!options_.dataDir.empty()) {
    if (auto problem = detail::dataFolderProblem(options_.dataDir)) {
      s.setError(*problem);
      return false;
    }
  }
  if (options_.tls) {
    if (auto problem = detail::tlsFilesProblem(*options_.tls)) {
      s.setError(*problem);
      return false;
    }
    s.server = std::make_unique<detail::TrackingTlsServer>(options_.tls->certificate.c_str(),
                                                           options_.tls->privateKey.c_str(), s.connections);
  } else {
    s.server = std::make_unique<detail::TrackingServer>(s.connections);
  }
  if (!s.server->is_valid()) {
    s.setError("the TLS certificate " + options_.tls->certificate.string() + " or key " +
               options_.tls->privateKey.string() + " cannot be used");
    s.server.reset();
    return false;
  }
  s.server->set_payload_max_length(options_.maxRequestBody);
  // The library writes a reply's header and body apart: without this the body of a reply on a
  // kept-alive connection waits for the acknowledgement of the header, which the client delays.
  s.server->set_tcp_nodelay(true);
  // Each connection holds a worker for as long as it is open, and a delayed or withheld reply
  // holds one for its whole delay: a pool the size of the CPU count would leave later clients
  // unserved while earlier delayed replies wait. The workers are made as connections need them
  // and the last one idle serves next, so a quiet client is served by few (worker_pool.h).
  s.server->new_task_queue = [] { return new WorkerPool(kWorkerThreads); };
  // Address reuse only: a port shared with another server (SO_REUSEPORT) would split the
  // connections between the two, so a busy port must fail to bind.
  s.server->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Every connection is noted, from accept to close, by the server that accepted it
  // (tracking_server.h), so that a stop can end those a client keeps alive and a script can end one.
  auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.handle(req, res); };
  // Event batches are read by the route itself: the HTTP library refuses url-encoded bodies
  // above a small limit fixed when it was compiled, and a batch of 500 rows is far larger.
  s.server->Post(kStatsPathPattern, [&s](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
    s.handleWithBody(req, res, reader);
  });
  s.server->Get(".*", handler);
  s.server->Post(".*", handler);
  s.server->Put(".*", handler);
  s.server->Delete(".*", handler);
  s.server->Patch(".*", handler);
  s.server->Options(".*", handler);

  int port = options_.port;
  if (port == 0) {
    port = s.server->bind_to_any_port(kLoopbackHost);
    if (port <= 0) {
      const std::string why = detail::loopbackBindProblem(0);
      s.setError("cannot bind an ephemeral loopback port" + (why.empty() ? "" : ": " + why));
      s.server.reset();
      return false;
    }
  } else if (!s.server->bind_to_port(kLoopbackHost, port)) {
    const std::string why = detail::loopbackBindProblem(port);
    s.setError("cannot bind 127.0.0.1:" + std::to_string(port) + (why.empty() ? "" : ": " + why));
    s.server.reset();
    return false;
  }
  s.port = port;
  s.baseUrl = std::string(options_.tls ? "https" : "http") + "://" + kLoopbackHost + ":" + std::to_string(port);

  std::string error;
  s.catalogue = Catalogue::load({s.resources / "catalogue", s.baseUrl, options_.streamUrlKey}, &error);
  if (!s.catalogue) {
    s.setError("catalogue: " + error);
    s.server.reset();
    return false;
  }
  s.mediaPaths.clear();
  std::set<std::string> videoPaths;
  for (const char* type : {"song", "episode", "video"}) {
    for (const Value* record : s.catalogue->ofType(type)) {
      auto id = record->value("id", std::string());
      if (auto clear = s.catalogue->clearStreamUrl(id); clear && startsWith(*clear, s.baseUrl + kMediaPrefix)) {
        std::string path = clear->substr(s.baseUrl.size());
        s.mediaPaths.insert(path.substr(0, path.find_first_of("?#")));
        if (std::string_view(type) == "video") videoPaths.insert(path.substr(0, path.find_first_of("?#")));
      }
    }
  }
  // The songs' looping clips are video too.
  for (const Value* record : s.catalogue->ofType("song")) {
    const auto info = record->find("more_info");
    if (info == record->end() || !info->is_object()) continue;
    const auto shortie = info->find("shortie");
    if (shortie == info->end() || !shortie->is_object()) continue;
    const std::string url = shortie->value("media_url", std::string());
    if (!startsWith(url, s.baseUrl + kMediaPrefix)) continue;
    std::string path = url.substr(s.baseUrl.size());
    path = path.substr(0, path.find_first_of("?#"));
    s.mediaPaths.insert(path);
    videoPaths.insert(path);
  }
  // The songs' caller-tune previews (the song's own link and those of its tunes).
  auto addPreview = [&](const Value* link) {
    if (link == nullptr || !link->is_string()) return;
    const std::string url = link->get<std::string>();
    if (!startsWith(url, s.baseUrl + kMediaPrefix)) return;
    std::string path = url.substr(s.baseUrl.size());
    path = path.substr(0, path.find_first_of("?#"));
    if (path != kMissingPreviewPath) s.mediaPaths.insert(path);
  };
  for (const Value* record : s.catalogue->ofType("song")) {
    const auto info = record->find("more_info");
    if (info == record->end() || !info->is_object()) continue;
    if (auto link = info->find("vlink"); link != info->end()) addPreview(&*link);
    const auto tunes = info->find("multiple_tunes");
    if (tunes == info->end() || !tunes->is_array()) continue;
    for (const auto& tune : *tunes) {
      if (!tune.is_object()) continue;
      if (auto link = tune.find("vlink"); link != tune.end()) addPreview(&*link);
    }
  }
  std::set<std::string> stems;
  std::set<std::string> videoStems;
  for (const auto& path : s.mediaPaths) {
    std::string name = path.substr(std::string(kMediaPrefix).size());
    stems.insert(name.substr(0, name.rfind('.')));
    if (videoPaths.count(path)) videoStems.insert(name.substr(0, name.rfind('.')));
  }
  s.media.setStems(std::move(stems), std::move(videoStems));
  {
    std::lock_guard lock(s.stateMutex);
    detail::loadKeptState(options_.dataDir, s.state);
  }

  if (options_.webSocketEndpoint) {
    WebSocketEndpointOptions socketOptions;
    socketOptions.port = options_.webSocketPort;
    if (options_.tls) {
      socketOptions.certificate = options_.tls->certificate;
      socketOptions.privateKey = options_.tls->privateKey;
    }
    if (!s.socket.start(*s.catalogue, socketOptions)) {
      s.setError("websocket endpoint: " + s.socket.lastError());
      s.server.reset();
      return false;
    }
  }

  {
    std::lock_guard lock(s.stopMutex);
    s.stopping = false;
  }
  s.running = true;
  s.listenDone = false;
  s.thread = std::thread([&s] {
    s.server->listen_after_bind();
    s.listenDone = true;
  });
  // The server can only be stopped once its accept loop runs; wait for that here so that a
  // stop right after start never misses it.
  while (!s.server->is_running() && !s.listenDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (s.listenDone) {
    s.socket.stop();
    s.thread.join();
    s.running = false;
    s.server.reset();
    s.setError("the server could not start listening");
    return false;
  }
  return true;
}

void LocalService::stop() {
  Impl& s = *impl_;
  if (!s.running.exchange(false)) return;
  {
    std::lock_guard lock(s.stopMutex);
    s.stopping = true;
  }
  s.stopSignal.notify_all();
  s.socket.stop();
  if (auto* kept = dynamic_cast<detail::ConnectionKeeping*>(s.server.get())) kept->endKeptAliveWaits();
  s.server->stop();
  // Connections still open (a client keeping them alive, or one accepted just before the stop)
  // are ended until the accept thread has finished with all of them.
  while (!s.listenDone) {
    s.connections.shutdownAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (s.thread.joinable()) s.thread.join();
  s.server.reset();
  s.connections.clear();
}

bool LocalService::running() const { return impl_->running; }

std::string LocalService::lastError() const {
  std::lock_guard lock(impl_->errorMutex);
  return impl_->lastError;
}

int LocalService::port() const { return impl_->port; }

WebSocketEndpoint& LocalService::webSocket() { return impl_->socket; }

std::string LocalService::socketHost() const { return impl_->socket.host(); }

std::string LocalService::socketUrl() const { return impl_->socket.url(); }

std::string LocalService::baseUrl() const { return impl_->baseUrl; }

const Catalogue& LocalService::catalogue() const {
  static const Catalogue empty;
  return impl_->catalogue ? *impl_->catalogue : empty;
}

void LocalService::registerMethod(const std::string& name, ApiHandler handler) {
  impl_->methods.add(name, std::move(handler));
}

bool LocalService::hasMethod(const std::string& name) const { return impl_->methods.has(name); }

void LocalService::script(const std::string& key, ScriptedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripts[key].push_back(std::move(reply));
}

void LocalService::clearScripts(const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripts.erase(key);
}

void LocalService::clearScripts() {
  std::lock_guard lock(impl_->mutex);
  impl_->scripts.clear();
}

void LocalService::release(const std::string& name) {
  {
    std::lock_guard lock(impl_->stopMutex);
    impl_->released.insert(name);
  }
  impl_->stopSignal.notify_all();
}

std::vector<RecordedRequest> LocalService::requests() const {
  std::lock_guard lock(impl_->mutex);
  return {impl_->records.begin(), impl_->records.end()};
}

std::vector<RecordedRequest> LocalService::requestsFor(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<RecordedRequest> out;
  bool byPath = startsWith(key, "/");
  for (const auto& r : impl_->records) {
    if (byPath ? r.path == key : (r.path == kApiPath && r.apiMethod == key)) out.push_back(r);
  }
  return out;
}

std::size_t LocalService::requestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recordCount;
}

void LocalService::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->records.clear();
  impl_->recordBytes = 0;
  impl_->recordCount = 0;
}

bool LocalService::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->recorded.wait_for(lock, timeout, [&] { return impl_->recordCount >= count; });
}

std::vector<Value> LocalService::statsBatches() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->statsBatches;
}

std::vector<Value> LocalService::statsRows() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<Value> rows;
  for (const auto& batch : impl_->statsBatches) {
    for (const auto& row : batch) rows.push_back(row);
  }
  return rows;
}

void LocalService::clearStats() {
  std::lock_guard lock(impl_->mutex);
  impl_->statsBatches.clear();
}

Value LocalService::stateSnapshot() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->state;
}

void LocalService::setState(const std::string& key, Value value) {
  std::lock_guard lock(impl_->stateMutex);
  impl_->state[key] = std::move(value);
}

}  // namespace melvo::localservice
