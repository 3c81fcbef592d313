/*
 * Carries out HTTP and HTTPS requests with libcurl's multi interface on one network thread and
 * hands each outcome back asynchronously. HttpClient::start() checks a request, records it as
 * pending and queues a command; the thread's run() takes commands in order, drives the transfers,
 * and passes finished or cancelled ones to complete(). From there a response goes through the
 * serial replies queue, then to the request's own queue or the main loop, where the completion
 * runs. The command list, pending table, overrides and sleep flag are shared under one mutex,
 * while live transfers belong to the network thread. shutdown() must join that thread before it
 * touches the transfers or the curl multi handle.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include <pthread.h>

#include "platform/net/url_parts.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/percent_encoding.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"

namespace melvo::platform {

using net_detail::iequals;
using net_detail::parseUrl;
using net_detail::toLower;
using net_detail::trim;

// ---------------------------------------------------------------------------------------------
// HttpHeaders

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) : fields_(fields) {}

// Every field whose name matches without regard to case is dropped first, so one value is left,
// and it moves to the end of the list.
void HttpHeaders::set(const std::string& name, const std::string& value) {
  remove(name);
  fields_.emplace_back(name, value);
}

// Keeps earlier fields of the same name, which repeated reply fields such as Set-Cookie depend on.
void HttpHeaders::add(const std::string& name, const std::string& value) { fields_.emplace_back(name, value); }

void HttpHeaders::remove(const std::string& name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const Field& f) { return iequals(f.first, name); }),
                fields_.end());
}

// With repeated fields the first one added wins; getAll() gives the rest.
std::optional<std::string> HttpHeaders::get(const std::string& name) const {
  for (const auto& f : fields_) {
    if (iequals(f.first, name)) return f.second;
  }
  return std::nullopt;
}

std::vector<std::string> HttpHeaders::getAll(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& f : fields_) {
    if (iequals(f.first, name)) out.push_back(f.second);
  }
  return out;
}

const char* httpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Head: return "HEAD";
    case HttpMethod::Delete: return "DELETE";
    case HttpMethod::Put: return "PUT";
  }
  return "GET";
}

// "Text/HTML; charset=utf-8" gives "text/html". Without a ';' find() returns npos and the whole
// value is taken; a missing field gives an empty string.
std::string HttpResponse::mediaType() const {
  auto type = headers.get("Content-Type");
  if (!type) return {};
  return toLower(trim(type->substr(0, type->find(';'))));
}

namespace {

// The value of one parameter of a header field ("attachment; filename=\"a b.txt\""), quotes
// and backslash escapes removed; nullopt when absent.
std::optional<std::string> dispositionParameter(const std::string& field, const std::string& name) {
  // Whatever stands before the first ';' is the disposition type, not a parameter, so the scan
  // starts there.
  std::size_t at = field.find(';');
  while (at != std::string::npos) {
    std::size_t start = at + 1;
    while (start < field.size() && (field[start] == ' ' || field[start] == '\t')) ++start;
    // A piece with no '=' after it ends the search, as no further parameter can follow.
    const std::size_t eq = field.find('=', start);
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = toLower(trim(field.substr(start, eq - start)));
    std::size_t pos = eq + 1;
    while (pos < field.size() && (field[pos] == ' ' || field[pos] == '\t')) ++pos;
    std::string value;
    if (pos < field.size() && field[pos] == '"') {
      for (++pos; pos < field.size() && field[pos] != '"'; ++pos) {
        // A backslash makes the next character literal, so \" does not close the string. The
        // bounds check keeps a trailing backslash as itself.
        if (field[pos] == '\\' && pos + 1 < field.size()) ++pos;
        value.push_back(field[pos]);
      }
      // The search resumes at the closing quote, so a ';' inside the quotes is not taken for a
      // separator.
      at = field.find(';', pos);
    } else {
      at = field.find(';', pos);
      value = trim(field.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
    }
    // The key was lower-cased but `name` is compared as given, so callers must pass it in lower
    // case. The first match wins.
    if (key == name) return value;
  }
  return std::nullopt;
}

}  // namespace

std::string HttpResponse::suggestedFilename() const {
  if (auto disposition = headers.get("Content-Disposition")) {
    // RFC 6266: filename* (charset'language'percent-encoded) wins over filename.
    if (auto extended = dispositionParameter(*disposition, "filename*")) {
      // Finds the second apostrophe. In "UTF-8'en'a%20b.txt" they stand at 5 and 8, so the text
      // from 9 on is decoded to "a b.txt". With no apostrophe, npos + 1 wraps to 0 and the second
      // search finds nothing either.
      const std::size_t quote = extended->find('\'', extended->find('\'') + 1);
      if (quote != std::string::npos && iequals(extended->substr(0, extended->find('\'')), "utf-8")) {
        if (auto decoded = platform::percentDecode(extended->substr(quote + 1)); decoded && !decoded->empty()) {
          return *decoded;
        }
      }
    }
    // Reached when filename* is absent, in another charset, not decodable or empty.
    if (auto plain = dispositionParameter(*disposition, "filename"); plain && !plain->empty()) return *plain;
  }
  // With no usable name in the header, the last path segment of the reply's URL serves:
  // "/files/a%20b.txt" gives "a b.txt". A path that ends in '/' has an empty last segment and
  // falls through to "Unknown".
  if (auto parts = parseUrl(url)) {
    const std::string& path = parts->path;
    const std::size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!last.empty()) {
      auto decoded = platform::percentDecode(last);
      if (decoded && !decoded->empty()) return *decoded;
    }
  }
  return "Unknown";
}

// ---------------------------------------------------------------------------------------------
// Form helpers

std::string HttpClient::percentEncode(const std::string& text) {
  return *platform::percentEncode(text, kUnreservedCharacters);
}

std::string HttpClient::formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    // Each pair adds at least '=', so `out` is empty only before the first pair and the separators
    // come out right: "a=1&b=2".
    if (!out.empty()) out.push_back('&');
    out += percentEncode(k);
    out.push_back('=');
    out += percentEncode(v);
  }
  return out;
}

namespace {

// Nested values are spelled out in the key by recursion: {"a":{"b":[2,true]}} gives a[b][]=2 and
// a[b][]=1. An empty object or array adds no pair at all, while null adds the key with an empty
// value.
void flatten(const std::string& key, const Value& v, std::vector<std::pair<std::string, std::string>>& out) {
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) flatten(key + "[" + it.key() + "]", it.value(), out);
  } else if (v.is_array()) {
    for (const auto& item : v) flatten(key + "[]", item, out);
  } else if (v.is_string()) {
    out.emplace_back(key, v.get<std::string>());
  } else if (v.is_boolean()) {
    out.emplace_back(key, v.get<bool>() ? "1" : "0");
  } else if (v.is_null()) {
    out.emplace_back(key, "");
  } else {
    // What is left is numbers, written as their JSON text.
    out.emplace_back(key, v.dump());
  }
}

}  // namespace

// Parameters that are not an object have no keys to send, so they give an empty list. Keys are
// still unencoded here; formEncode() does that.
std::vector<std::pair<std::string, std::string>> HttpClient::formFields(const Value& parameters) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!parameters.is_object()) return out;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) flatten(it.key(), it.value(), out);
  return out;
}

// Used on the host of the URL in start() and on the connected peer's address in onPrereq(), so it
// must take names as well as numeric addresses.
bool HttpClient::isLoopbackHost(const std::string& hostIn) {
  std::string host = toLower(hostIn);
  // An IPv6 literal in a URL stands in brackets: "[::1]" is compared as "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost" || host == "::1" || host == "0:0:0:0:0:0:0:1") return true;
  // 127.0.0.0/8, dotted quad only.
  unsigned a, b, c, d;
  char extra;
  if (std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &extra) == 4) {
    return a == 127 && b < 256 && c < 256 && d < 256;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The engine

namespace {

HttpError makeError(HttpErrorCode code, std::string message) {
  HttpError e;
  e.code = code;
  e.message = std::move(message);
  return e;
}

// curl's global set-up belongs to the process, not to a client, so several clients share this
// flag.
std::once_flag gCurlInit;
// The most a reply's body is given room for up front from its Content-Length (it grows past it as
// any body does): a peer's claim never sets aside more than this.
constexpr size_t kMostReservedBodyBytes = 64u * 1024u * 1024u;
constexpr const char* kSystemCaDirectory = "/etc/ssl/certs";

}  // namespace

// Held by a shared_ptr so that queued work can keep a weak_ptr and find out whether the client
// still exists when it runs.
struct HttpClient::Impl : std::enable_shared_from_this<HttpClient::Impl> {
  // Shared by the network thread, which writes the counts, and the queued report that reads them.
  // It is held by shared_ptr because a report may run after its Transfer is gone.
  struct ProgressState {
    std::atomic<int64_t> latest{0};
    // -1 means the length of the reply is not known.
    std::atomic<int64_t> expected{-1};
    // True while a report is queued and has not started, so that a fast download does not pile up
    // reports.
    std::atomic<bool> posted{false};
    int64_t delivered = 0;  // touched only where reports are delivered
  };

  // Everything one request needs from start() until complete() takes it apart. It lives behind a
  // unique_ptr and its address stays the same while ownership moves, which the raw pointers given
  // to curl rely on.
  struct Transfer {
    HttpRequestId id = 0;
    HttpRequest request;
    HttpCompletion completion;
    std::string url;  // with the query of a GET/HEAD/DELETE form
    CURL* easy = nullptr;
    // curl does not copy this list, so it must outlive the easy handle; release() frees them in
    // that order.
    curl_slist* headerList = nullptr;
    HttpResponse response;
    size_t maxBody = 0;
    // Body bytes accepted so far, whether they went to memory or to the file.
    size_t received = 0;
    // onBody() and onPrereq() can only tell curl to stop; this flag and insecureRefused let
    // errorFor() tell the caller why.
    bool tooLarge = false;
    bool writeFailed = false;
    bool insecureRefused = false;
    FILE* file = nullptr;
    // Not empty while a temporary file may exist on disk; release() uses it to remove the file.
    std::filesystem::path tempPath;
    std::shared_ptr<ProgressState> progress;
    std::string caBundle;
    Impl* owner = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
  };

  struct StartCmd {
    std::unique_ptr<Transfer> transfer;
  };
  // Comes from cancel() with Cancelled, or from the virtual time-out with TimedOut.
  struct CancelCmd {
    HttpRequestId id;
    HttpErrorCode reason;
  };
  struct CancelOwnerCmd {
    HttpOwner owner;
  };
  struct CancelAllCmd {};
  using Command = std::variant<StartCmd, CancelCmd, CancelOwnerCmd, CancelAllCmd>;

  explicit Impl(World& w) : world(w), loop(w.mainLoop()), clock(w.clock()), deterministic(w.deterministic()) {}

  World& world;
  RunLoop& loop;
  Clock& clock;
  const bool deterministic;

  // Guards commands, pending, both overrides, nextId and asleep. It is not recursive, so nothing
  // that locks it again may be called while it is held.
  mutable std::mutex mutex;
  std::deque<Command> commands;
  std::unordered_map<HttpRequestId, HttpOwner> pending;  // started, completion not yet run
  // Values set in code win over the Configuration's.
  std::optional<std::filesystem::path> caBundleOverride;
  std::optional<size_t> maxBodyOverride;
  // Ids start at 1, which keeps 0 as the value of a Transfer that has no id yet. They grow with
  // each start, so sorting by id gives starting order.
  uint64_t nextId = 1;

  CURLM* multi = nullptr;
  std::thread thread;
  // Every completion passes here on its way to its caller (in order); bodies asked for as JSON
  // are read here. Made in launch(), finished in shutdown() after the network thread.
  std::shared_ptr<DispatchQueue> replies;
  std::atomic<bool> stopping{false};
  // Owned by the network thread.
  std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> transfers;

  // Kept out of the constructor: it runs once the shared_ptr exists, so weak_from_this() works for
  // the thread's work. The multi handle and the replies queue are made before the thread because
  // run() uses both without checking.
  void launch() {
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
    replies = DispatchQueue::serial("net.http.replies");
    thread = std::thread([self = this] { self->run(); });
  }

  // Ends the client in a fixed order: stop and join the thread, free what it owned, then the multi
  // handle, then the replies queue. Requests still in flight or still queued as commands are
  // dropped here without their completion being run.
  void shutdown() {
    // Set before the wake-up, so that the thread sees it when its wait ends.
    stopping = true;
    if (multi) curl_multi_wakeup(multi);
    if (thread.joinable()) thread.join();
    // Easy handles must leave the multi handle before that is cleaned up below. The join above is
    // what lets this thread touch the map.
    for (auto& [id, t] : transfers) release(*t, /*keepFile=*/false);
    transfers.clear();
    // Requests nobody will run are dropped outside the lock: dropping one lets go of what its
    // caller gave it (its queue, its completion's captures), and that may wait for another
    // thread that calls this client, or call it right here. Dropping may start new requests,
    // so this repeats until none is left.
    for (;;) {
      std::deque<Command> left;
      {
        std::lock_guard<std::mutex> lock(mutex);
        left.swap(commands);
      }
      if (left.empty()) break;
      for (auto& cmd : left) {
        if (auto* s = std::get_if<StartCmd>(&cmd)) release(*s->transfer, false);
      }
    }
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
    // Completions already on their way are delivered (destroying the queue finishes its work).
    replies.reset();
  }

  // Whether the network thread waits (or is about to) in curl_multi_poll with every command
  // taken; under `mutex`.
  bool asleep = false;

  // A command given while the network thread is awake goes out in that same wake: the thread
  // looks for commands once more before it waits. Only one given while it waits (the first of
  // several) wakes it, which saves a system call per request of a burst.
  void push(Command cmd) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      commands.push_back(std::move(cmd));
      // Reads and clears the flag in one step under the lock, so of several commands given during
      // one wait only the first sees true.
      wake = std::exchange(asleep, false);
    }
    // The thread may have set `asleep` but not yet entered the poll. curl remembers a wake-up
    // given then and lets the next poll return at once, so it is not lost.
    if (wake && multi) curl_multi_wakeup(multi);
  }

  // Runs `task` where the request's completion belongs.
  void deliver(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> task) {
    // A request without a queue of its own gets its calls on the main loop.
    if (queue) queue->async(std::move(task));
    else loop.post(std::move(task));
  }

  void finishPending(HttpRequestId id) {
    std::lock_guard<std::mutex> lock(mutex);
    pending.erase(id);
  }

  // Hands the response to the completion, after the last progress report.
  void complete(std::unique_ptr<Transfer> t) {
    // Posted before the completion sets out through the replies queue, since that path has one
    // more hop.
    if (t->progress && t->request.progress) postProgress(*t, /*final=*/true);
    std::weak_ptr<Impl> weak = weak_from_this();
    auto completion = std::move(t->completion);
    auto response = std::move(t->response);
    const HttpRequestId id = t->id;
    // A download's bytes went to the file, so there is no body to read.
    const bool readJsonBody = t->request.readBodyAsJson && !t->request.downloadTo;
    JsonReadOptions readOptions = std::move(t->request.jsonReadOptions);
    // The replies queue never holds the client itself: the client may end while work is
    // queued there, and it finishes that work as it ends.
    replies->async([weak, id, loop = &loop, queue = t->request.queue, readJsonBody, readOptions = std::move(readOptions),
                    completion = std::move(completion),
                    response = std::move(response)]() mutable {
      // Read on the replies queue so that a large body does not hold up the other transfers on the
      // network thread. An empty body is not read, and so sets neither json nor jsonError here.
      if (readJsonBody && !response.body.empty()) response.json = readJson(response.body, readOptions, &response.jsonError);
      auto handOn = [weak, id, completion = std::move(completion), response = std::move(response)]() mutable {
        // Done just before the completion, so activeCount() called from inside it no longer counts
        // this request. If the client is gone this is skipped, yet the completion still runs.
        if (auto self = weak.lock()) self->finishPending(id);
        if (completion) completion(std::move(response));
      };
      if (queue) queue->async(std::move(handOn));
      else loop->post(std::move(handOn));
    });
  }

  // Queues at most one report at a time. If 100 and then 250 bytes arrive before it runs, the
  // callback is called once, with 250.
  void postProgress(Transfer& t, bool final) {
    auto state = t.progress;
    // The count of bytes really accepted replaces curl's for the last report.
    if (final) state->latest = static_cast<int64_t>(t.received);
    if (state->posted.exchange(true)) return;
    // Copied, because the Transfer may be destroyed before the report runs.
    auto callback = t.request.progress;
    deliver(t.request.queue, [state, callback] {
      // Cleared before `latest` is read: a count stored after the read then queues a new report.
      // Cleared afterwards, such an update could be lost.
      state->posted = false;
      const int64_t now = state->latest;
      // The callback sees strictly growing counts. A final report that adds nothing stays silent,
      // so an empty body gives no call at all.
      if (now > state->delivered) {
        state->delivered = now;
        callback(now, state->expected);
      }
    });
  }

  // --- curl callbacks (network thread) ---

  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // curl expects this count back; any other value ends the transfer with an error.
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
      // A new reply (a redirect or an interim 1xx before it): only the final one counts.
      t->response.headers.clear();
      t->response.setCookies.clear();
      return n;
    }
    size_t colon = line.find(':');
    // The blank line that ends the header section has no colon and is passed over here.
    if (colon == std::string::npos || colon == 0) return n;
    std::string name = trim(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
    t->response.headers.add(name, value);
    // Cookies are kept in both places, in headers and in their own list.
    if (iequals(name, "Set-Cookie")) t->response.setCookies.push_back(value);
    return n;
  }

  // Room for the whole body at once when the reply says its length: growing by doubling would
  // hold up to twice a long reply's bytes at its peak. Never more than the body may hold nor
  // kMostReservedBodyBytes; a length that is wrong only costs growth as without one.
  static void reserveBody(Transfer& t) {
    curl_off_t length = -1;
    // curl gives -1 when the reply did not state a length; the body then grows as it comes.
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0) return;
    // A stated 200 MiB under a 500 MiB limit reserves 64 MiB, and append() grows the body from
    // there.
    const size_t bound = std::min(t.maxBody, kMostReservedBodyBytes);
    t.response.body.reserve(std::min(static_cast<size_t>(length), bound));
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Counts the bytes that really arrive, which covers replies with no stated length. A body of
    // exactly maxBody passes: with a limit of 10 and 8 received, 2 more are taken and 3 are
    // refused. Returning 0 makes curl end with CURLE_WRITE_ERROR.
    if (t->received + n > t->maxBody) {
      t->tooLarge = true;
      return 0;
    }
    if (t->file) {
      if (std::fwrite(data, 1, n, t->file) != n) {
        t->writeFailed = true;
        return 0;
      }
    } else {
      // By the first body bytes the header fields are in, so the length can be asked for.
      if (t->received == 0) reserveBody(*t);
      t->response.body.append(data, n);
    }
    t->received += n;
    return n;
  }

  static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->progress) return 0;
    // curl passes 0 as the total when it does not know it.
    t->progress->expected = dltotal > 0 ? static_cast<int64_t>(dltotal) : -1;
    // curl also calls this when nothing has moved, so only a higher count leads to a report.
    // Returning 0 lets the transfer go on.
    if (dlnow > t->progress->latest) {
      t->progress->latest = static_cast<int64_t>(dlnow);
      t->owner->postProgress(*t, false);
    }
    return 0;
  }

  // Before each request goes out, redirects included: plain http only to a loopback peer,
  // unless the request allows it.
  static int onPrereq(void* user, char* primaryIp, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    if (t->request.allowInsecureHttp) return CURL_PREREQFUNC_OK;
    char* scheme = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_SCHEME, &scheme);
    if (!scheme || !iequals(scheme, "https")) {
      // Checks the address curl really connected to, whereas start() can only check the name in
      // the first URL. A redirect to plain http elsewhere, or a local name that resolves to
      // another machine, is stopped here.
      if (!primaryIp || !isLoopbackHost(primaryIp)) {
        t->insecureRefused = true;
        return CURL_PREREQFUNC_ABORT;
      }
    }
    return CURL_PREREQFUNC_OK;
  }

  // --- transfers (network thread) ---

  void release(Transfer& t, bool keepFile) {
    // Each resource is cleared once freed, so a second call does no harm. The easy handle goes
    // first, because it still points at the header list and at this Transfer.
    if (t.easy) {
      if (multi) curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headerList) {
      curl_slist_free_all(t.headerList);
      t.headerList = nullptr;
    }
    if (t.file) {
      std::fclose(t.file);
      t.file = nullptr;
    }
    // After a finished download done() has cleared tempPath, so what is removed here is a partial
    // file. A failure to remove it is ignored.
    if (!keepFile && !t.tempPath.empty()) {
      std::error_code ec;
      std::filesystem::remove(t.tempPath, ec);
      t.tempPath.clear();
    }
  }

  // Resources are freed before the completion is on its way, so a partial download is gone by the
  // time the caller hears of the error. Status, header fields and body received so far stay in the
  // response.
  void fail(std::unique_ptr<Transfer> t, HttpError error) {
    release(*t, false);
    t->response.error = std::move(error);
    complete(std::move(t));
  }

  std::optional<HttpError> openDownload(Transfer& t) {
    namespace fs = std::filesystem;
    const fs::path dest = *t.request.downloadTo;
    // A path ending in '/' has no file name.
    if (dest.filename().empty()) return makeError(HttpErrorCode::CannotWriteFile, "The download destination is not a file.");
    // The folder the user's only, as every folder the system makes (the file is made 0600 below).
    if (!dest.parent_path().empty() && !storage::ensureDirectory(dest.parent_path())) {
      return makeError(HttpErrorCode::CannotWriteFile, "The download folder could not be created.");
    }
    // The temporary file sits in the destination's own folder, so the final rename stays within
    // one file system and can replace the target in one step. For "/d/a.zip" it is "/d/.a.zip."
    // plus six characters chosen by mkstemp.
    std::string pattern = (dest.parent_path() / ("." + dest.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the chosen name into its argument, so it needs a writable buffer with a
    // terminating zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return makeError(HttpErrorCode::CannotWriteFile, "The download file could not be created.");
    // Recorded before fdopen, so that release() removes the file if the next step fails.
    t.tempPath = fs::path(buf.data());
    // On success the FILE owns the descriptor and fclose() closes both; on failure it must be
    // closed by hand.
    t.file = fdopen(fd, "wb");
    if (!t.file) {
      ::close(fd);
      return makeError(HttpErrorCode::CannotWriteFile, "The download file could not be opened.");
    }
    return std::nullopt;
  }

  // Turns a start command into a running transfer. Each failure on the way goes through fail(),
  // which frees whatever was already set up and still runs the completion.
  void begin(std::unique_ptr<Transfer> t) {
    t->progress = t->request.progress ? std::make_shared<ProgressState>() : nullptr;
    if (t->request.downloadTo) {
      if (auto err = openDownload(*t)) return fail(std::move(t), *err);
    }
    CURL* e = curl_easy_init();
    if (!e) return fail(std::move(t), makeError(HttpErrorCode::Unknown, "The request could not be created."));
    t->easy = e;
    const HttpRequest& r = t->request;

    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    // Lets done() get from the easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // Without it curl may use signals for time-outs, which is not sound in a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes as the first URL.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Impl::onPrereq);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // One redirect more ends the transfer, and errorFor() reports it as BadServerResponse.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Loopback hosts are reached directly even when the environment names a proxy, so the peer
    // address seen in onPrereq() is the real one.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
    // TLS verification is never switched off.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes curl check that the certificate is for this host, besides being issued by a trusted
    // authority.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t->caBundle.empty()) {
      // The extra CA file joins the system's trusted folder. Connections and cached trust
      // stores are kept apart from those of requests without it.
      curl_easy_setopt(e, CURLOPT_CAINFO, t->caBundle.c_str());
      std::error_code ec;
      if (std::filesystem::is_directory(kSystemCaDirectory, ec)) curl_easy_setopt(e, CURLOPT_CAPATH, kSystemCaDirectory);
      curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }
    // Refuses a reply by its stated length before any of the body is read; onBody() covers replies
    // that state none.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBody));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (t->progress) {
      // curl calls the progress function only once this is switched off.
      curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
      curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    }
    if (!deterministic) {
      // Seconds to milliseconds: 2.5 becomes 2500. Deterministic Worlds skip this because start()
      // puts the time-out on the virtual clock instead.
      curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(effectiveTimeout(r) * 1000.0));
    }

    // A pooled keep-alive connection that turns out dead before any reply byte makes libcurl
    // send the request again on a fresh one. That is allowed for idempotent methods (RFC 9110
    // 9.2.2) but would deliver a body, or a change the service makes for a GET, twice: requests
    // that carry a body or change state never reuse a connection.
    if (r.method == HttpMethod::Post || r.method == HttpMethod::Put || r.changesState) {
      curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    }

    // Method and body.
    const bool queryMethod = r.method == HttpMethod::Get || r.method == HttpMethod::Head ||
                             r.method == HttpMethod::Delete;
    bool formBody = false;
    switch (r.method) {
      case HttpMethod::Get: curl_easy_setopt(e, CURLOPT_HTTPGET, 1L); break;
      case HttpMethod::Head: curl_easy_setopt(e, CURLOPT_NOBODY, 1L); break;
      case HttpMethod::Delete: curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
      case HttpMethod::Post:
      case HttpMethod::Put: {
        std::string payload;
        // An explicit body wins over the form; start() has then already put the form's fields into
        // the URL.
        if (r.body) {
          payload = *r.body;
        } else {
          payload = formEncode(r.form);
          formBody = true;
        }
        // Must come before COPYPOSTFIELDS, which copies this many bytes; without it curl would
        // stop at the first zero byte. The copy is needed because `payload` ends with this block.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, payload.c_str());
        // The body options make the request a POST; this changes the method's name and leaves the
        // body as it is.
        if (r.method == HttpMethod::Put) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
      }
    }
    (void)queryMethod;

    // Header fields: exactly the caller's, plus what HTTP needs.
    for (const auto& [name, value] : r.headers.fields()) {
      std::string line = name + ": " + value;
      if (value.empty()) line = name + ";";  // curl's way of sending an empty field
      t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    // A name with nothing after the colon tells curl to leave out a field it would add itself:
    // here its default Accept, and next the Expect that can hold back a larger body while it waits
    // for a 100 reply.
    if (!r.headers.has("Accept")) t->headerList = curl_slist_append(t->headerList, "Accept:");
    if (!r.headers.has("Expect")) t->headerList = curl_slist_append(t->headerList, "Expect:");
    // For a body without a type, the bare "Content-Type:" stops curl from labelling it as a form.
    if ((formBody || r.body) && !r.headers.has("Content-Type")) {
      t->headerList = curl_slist_append(
          t->headerList, formBody ? "Content-Type: application/x-www-form-urlencoded" : "Content-Type:");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      return fail(std::move(t), makeError(HttpErrorCode::Unknown, "The request could not be started."));
    }
    // Read before `t` is moved into the map, which owns the transfer from here on.
    const HttpRequestId id = t->id;
    transfers.emplace(id, std::move(t));
  }

  static HttpError errorFor(CURLcode code, const Transfer& t) {
    switch (code) {
      case CURLE_OPERATION_TIMEDOUT: return makeError(HttpErrorCode::TimedOut, "The request timed out.");
      case CURLE_COULDNT_RESOLVE_HOST:
        return makeError(HttpErrorCode::CannotFindHost, "A server with the specified hostname could not be found.");
      case CURLE_COULDNT_CONNECT: return makeError(HttpErrorCode::CannotConnect, "Could not connect to the server.");
      case CURLE_URL_MALFORMAT: return makeError(HttpErrorCode::BadUrl, "The URL is not valid.");
      case CURLE_UNSUPPORTED_PROTOCOL:
        return makeError(HttpErrorCode::UnsupportedUrl, "The URL's scheme is not accepted.");
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
      case CURLE_SSL_CRL_BADFILE:
        return makeError(HttpErrorCode::SecureConnectionFailed,
                         "A TLS error occurred and a secure connection to the server cannot be made.");
      case CURLE_GOT_NOTHING:
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
      case CURLE_PARTIAL_FILE:
        return makeError(HttpErrorCode::ConnectionLost, "The network connection was lost.");
      case CURLE_FILESIZE_EXCEEDED:
        return makeError(HttpErrorCode::TooLarge, "The reply is larger than the maximum allowed.");
      // Follows from onBody() returning a short count, either at the size limit or on a failed
      // file write.
      case CURLE_WRITE_ERROR:
        if (t.tooLarge) return makeError(HttpErrorCode::TooLarge, "The reply is larger than the maximum allowed.");
        return makeError(HttpErrorCode::CannotWriteFile, "The download file could not be written.");
      case CURLE_WEIRD_SERVER_REPLY:
      case CURLE_TOO_MANY_REDIRECTS:
        return makeError(HttpErrorCode::BadServerResponse, "The server's reply is not valid.");
      case CURLE_ABORTED_BY_CALLBACK:
        if (t.insecureRefused) {
          return makeError(HttpErrorCode::UnsupportedUrl, "Plain http is accepted only for loopback hosts.");
        }
        return makeError(HttpErrorCode::Unknown, curl_easy_strerror(code));
      default: return makeError(HttpErrorCode::Unknown, curl_easy_strerror(code));
    }
  }

  void done(CURL* easy, CURLcode code) {
    Transfer* raw = nullptr;
    // The pointer is used only to read the id; ownership comes out of the map, so the transfer is
    // finished once.
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    if (!raw) return;
    auto it = transfers.find(raw->id);
    if (it == transfers.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers.erase(it);

    // Status and effective URL must be read before release() destroys the handle. Status stays 0
    // when no reply came.
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    t->response.status = static_cast<int>(status);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
      // The address after redirects, which suggestedFilename() falls back on. It is copied because
      // curl's string goes with the handle.
      t->response.url = effective;
    }

    std::optional<HttpError> error;
    if (code != CURLE_OK) {
      error = errorFor(code, *t);
    } else if ((t->request.requireSuccessStatus || t->request.downloadTo) && !t->response.isSuccessStatus()) {
      // A download always needs a success status, even if the request did not ask for one, so that
      // an error page is not stored as the file.
      error = makeError(HttpErrorCode::BadServerResponse,
                        "Request failed: status " + std::to_string(t->response.status) + ".");
    } else if (!t->request.acceptableContentTypes.empty() && t->received > 0) {
      const std::string type = t->response.mediaType();
      bool accepted = false;
      for (const auto& a : t->request.acceptableContentTypes) {
        // Only the media type counts, without its parameters or case. A reply with a body but no
        // Content-Type matches nothing and is refused, while one without a body skips the check.
        if (!a.empty() && !type.empty() && toLower(a) == type) accepted = true;
      }
      if (!accepted) {
        error = makeError(HttpErrorCode::UnacceptableContentType,
                          "Request failed: unacceptable content type" + (type.empty() ? std::string() : ": " + type) + ".");
      }
    }

    if (t->request.downloadTo && !error) {
      // Flush, fsync, close and rename run in this order so that the destination name appears only
      // once the whole content is on disk. If a step before the rename fails, an existing file
      // there stays as it was.
      bool ok = t->file && std::fflush(t->file) == 0 && fsync(fileno(t->file)) == 0;
      if (t->file) {
        // fclose stands first in the expression so that the file is closed even when an earlier
        // step failed.
        ok = std::fclose(t->file) == 0 && ok;
        t->file = nullptr;
      }
      std::error_code ec;
      if (ok) std::filesystem::rename(t->tempPath, *t->request.downloadTo, ec);
      if (!ok || ec) {
        error = makeError(HttpErrorCode::CannotWriteFile, "The download could not be moved into place.");
      } else {
        // Tells release() below that there is no temporary file left to remove.
        t->tempPath.clear();
        t->response.file = *t->request.downloadTo;
      }
    }
    release(*t, false);
    t->response.error = std::move(error);
    complete(std::move(t));
  }

  // Ids are collected first because the second loop erases from the map. An id that has already
  // finished matches nothing, so a late cancel or time-out has no effect.
  void cancelWhere(const std::function<bool(const Transfer&)>& match, HttpErrorCode reason) {
    std::vector<HttpRequestId> ids;
    for (auto& [id, t] : transfers) {
      if (match(*t)) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());  // completions in starting order
    for (HttpRequestId id : ids) {
      auto it = transfers.find(id);
      std::unique_ptr<Transfer> t = std::move(it->second);
      transfers.erase(it);
      if (t->easy) {
        long status = 0;
        // Keeps the status if the reply had already begun; otherwise it is 0.
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        t->response.status = static_cast<int>(status);
      }
      fail(std::move(t), reason == HttpErrorCode::TimedOut
                             ? makeError(HttpErrorCode::TimedOut, "The request timed out.")
                             : makeError(HttpErrorCode::Cancelled, "cancelled"));
    }
  }

  // The longest wait with transfers in flight; the idle one is an hour. Both are upper limits that
  // socket activity or a wake-up cuts short.
  static constexpr int kBusyWaitMs = 1000;
  static constexpr int kIdleWaitMs = 3'600'000;

  void run() {
    pthread_setname_np(pthread_self(), "melvo.http");
    while (!stopping) {
      std::deque<Command> batch;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // The whole batch is taken at once, so callers can push while it is worked through without
        // the lock.
        batch.swap(commands);
      }
      // Order matters: a cancel finds its request because the start before it has already put it
      // in the map. If both are in one batch, the request is ended before curl_multi_perform runs
      // for it.
      for (auto& cmd : batch) {
        if (auto* s = std::get_if<StartCmd>(&cmd)) {
          begin(std::move(s->transfer));
        } else if (auto* c = std::get_if<CancelCmd>(&cmd)) {
          const HttpRequestId id = c->id;
          cancelWhere([id](const Transfer& t) { return t.id == id; }, c->reason);
        } else if (auto* o = std::get_if<CancelOwnerCmd>(&cmd)) {
          const HttpOwner owner = o->owner;
          cancelWhere([owner](const Transfer& t) { return t.request.owner == owner; }, HttpErrorCode::Cancelled);
        } else {
          cancelWhere([](const Transfer&) { return true; }, HttpErrorCode::Cancelled);
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        // The handle and result are copied out of `msg` by the call; the message itself does not
        // outlive the handle's removal in done().
        if (msg->msg == CURLMSG_DONE) done(msg->easy_handle, msg->data.result);
      }
      // A command given meanwhile is taken without a wait (its giver did not wake the thread).
      {
        // The check and the flag share one hold of the lock with push(). A command is therefore
        // either seen here, or its giver finds `asleep` set and wakes the thread.
        std::lock_guard<std::mutex> lock(mutex);
        if (!commands.empty()) continue;
        asleep = true;
      }
      // curl shortens the wait to its own next time-out; with nothing in flight there is none,
      // and a command (curl_multi_wakeup) ends the wait: an idle client sleeps.
      curl_multi_poll(multi, nullptr, 0, transfers.empty() ? kIdleWaitMs : kBusyWaitMs, nullptr);
      std::lock_guard<std::mutex> lock(mutex);
      // Also needed when the wait ran out by itself; a command given from now on is found without
      // a wake-up.
      asleep = false;
    }
  }

  static double effectiveTimeout(const HttpRequest& r) { return r.timeoutSeconds > 0 ? r.timeoutSeconds : 60.0; }

  // Deterministic Worlds: the time-out runs on the virtual clock of the main loop.
  void scheduleVirtualTimeout(HttpRequestId id, double seconds) {
    std::weak_ptr<Impl> weak = weak_from_this();
    // When the delay is over, a cancel command with TimedOut takes the same path as any other
    // cancel. The weak pointers let a time-out outlive the client without effect.
    auto arm = [weak, id](double delay) {
      auto self = weak.lock();
      if (!self) return;
      self->loop.postAfter(Duration::seconds(delay), [weak, id] {
        if (auto s = weak.lock()) s->push(CancelCmd{id, HttpErrorCode::TimedOut});
      });
    };
    if (loop.isMainThread()) {
      arm(seconds);
    } else {
      // Fixes the deadline before the hop to the main loop, so time spent waiting there counts: of
      // 5 seconds, 2 gone before the task runs leave a delay of 3.
      const MonotonicTime deadline = clock.monotonicTime() + Duration::seconds(seconds);
      loop.post([weak, arm, deadline] {
        auto self = weak.lock();
        if (!self) return;
        // A deadline already past gives 0 rather than a negative delay.
        arm(std::max(0.0, (deadline - self->clock.monotonicTime()).inSeconds()));
      });
    }
  }
};

// ---------------------------------------------------------------------------------------------
// HttpClient

HttpClient::HttpClient(World& world) : impl_(std::make_shared<Impl>(world)) { impl_->launch(); }

HttpClient::~HttpClient() { impl_->shutdown(); }

HttpClient& HttpClient::shared() { return World::current().service<HttpClient>(); }

// Returns the id at once; success and failure both arrive through the completion, which is never
// called from inside this method.
HttpRequestId HttpClient::start(HttpRequest request, HttpCompletion completion) {
  auto t = std::make_unique<Impl::Transfer>();
  // A limit of 0 in the request means the client's. This and the CA file are read before the lock
  // below because both getters take the same mutex, and they are fixed for this request: later
  // changes apply to later ones.
  t->maxBody = request.maxBodyBytes ? request.maxBodyBytes : maxBodyBytes();
  t->caBundle = caBundle().string();
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    t->id = impl_->nextId++;
    // Registered before the command is pushed, so activeCount() includes it as soon as start()
    // returns, and while `request` still holds its owner.
    impl_->pending.emplace(t->id, request.owner);
  }
  t->request = std::move(request);
  t->completion = std::move(completion);
  t->owner = impl_.get();
  // `t` is moved away on both paths below, so the id is kept for the return.
  const HttpRequestId id = t->id;
  const HttpRequest& r = t->request;

  // Checks that need no network: a bad request fails at once (still through the queue).
  std::optional<HttpError> error;
  auto parts = parseUrl(r.url);
  if (!parts) {
    error = makeError(HttpErrorCode::BadUrl, "The URL is not valid.");
  } else if (parts->scheme != "https" && parts->scheme != "http") {
    error = makeError(HttpErrorCode::UnsupportedUrl, "The URL's scheme is not accepted.");
  } else if (parts->scheme == "http" && !r.allowInsecureHttp && !isLoopbackHost(parts->host)) {
    error = makeError(HttpErrorCode::UnsupportedUrl, "Plain http is accepted only for loopback hosts.");
  }
  if (!error) {
    // The length 3 is needed for the zero byte to be part of the set. A line break in a field
    // would start another header line, and a zero byte would cut the line short when it goes to
    // curl as a C string.
    auto unsafe = [](const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; };
    for (const auto& [name, value] : r.headers.fields()) {
      if (name.empty() || unsafe(name) || unsafe(value) || name.find(':') != std::string::npos) {
        error = makeError(HttpErrorCode::Unknown, "A header field is not valid.");
        break;
      }
    }
  }
  if (error) {
    t->response.error = std::move(error);
    // A refused request never becomes a command, so the network thread does not see it; complete()
    // sends it on its way directly.
    impl_->complete(std::move(t));
    return id;
  }

  t->url = r.url;
  const bool queryMethod = r.method == HttpMethod::Get || r.method == HttpMethod::Head || r.method == HttpMethod::Delete;
  // Methods sent without a body carry the form in the query, and so does a request whose body is
  // already given.
  if (!r.form.empty() && (queryMethod || r.body)) {
    std::string base = t->url, fragment;
    if (size_t hash = base.find('#'); hash != std::string::npos) {
      fragment = base.substr(hash);
      base.resize(hash);
    }
    base += (base.find('?') == std::string::npos ? '?' : '&');
    base += formEncode(r.form);
    t->url = base + fragment;
  }
  // Must come before the push: `r` refers into the Transfer, which the network thread may finish
  // and free as soon as it has the command.
  if (impl_->deterministic) impl_->scheduleVirtualTimeout(id, Impl::effectiveTimeout(r));
  impl_->push(Impl::StartCmd{std::move(t)});
  return id;
}

// Only queues the wish. The completion still runs, with Cancelled if the transfer was live when
// the command was taken, or with its real outcome if that came first.
void HttpClient::cancel(HttpRequestId id) { impl_->push(Impl::CancelCmd{id, HttpErrorCode::Cancelled}); }

void HttpClient::cancelAll(HttpOwner owner) { impl_->push(Impl::CancelOwnerCmd{owner}); }

void HttpClient::cancelAll() { impl_->push(Impl::CancelAllCmd{}); }

// Counts requests until their completion is about to run, including those whose reply is still
// being read or waits in a queue.
size_t HttpClient::activeCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->pending.size();
}

// An empty path counts as set: it hides the Configuration's value and requests then go without an
// extra CA file.
void HttpClient::setCaBundle(std::filesystem::path file) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->caBundleOverride = std::move(file);
}

std::filesystem::path HttpClient::caBundle() const {
  {
    // The block ends the lock before the Configuration is asked, so no other code runs under the
    // mutex.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->caBundleOverride) return *impl_->caBundleOverride;
  }
  return impl_->world.service<Configuration>().string(kCaBundleKey);
}

void HttpClient::setMaxBodyBytes(size_t bytes) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // 0 selects the built-in default, and as an override it also hides the Configuration's limit.
  impl_->maxBodyOverride = bytes ? bytes : kDefaultMaxBodyBytes;
}

size_t HttpClient::maxBodyBytes() const {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->maxBodyOverride) return *impl_->maxBodyOverride;
  }
  const int64_t configured = impl_->world.service<Configuration>().integer(kMaxBodyBytesKey, 0);
  // A missing, zero or negative setting falls back to the default, which also keeps a negative
  // number from turning into a huge size_t.
  return configured > 0 ? static_cast<size_t>(configured) : kDefaultMaxBodyBytes;
}

}  // namespace melvo::platform
