#pragma once
// The HTTP client: one network thread drives every transfer (libcurl's multi interface);
// completions and progress reports are handed to the main loop (or a given queue) and never
// run on the network thread. Completions pass through one serial replies queue on their way,
// where a body the request asks to read as JSON is read (a reply of megabytes would otherwise
// hold the main loop for seconds); every completion takes that road, so they keep their order.
//
// Safety rules that hold for every request:
// - TLS verification of the peer and the host name is always on. The "caBundle" setting adds
//   a trusted CA file (tests trust a local CA this way); it never turns verification off.
// - Plain http is accepted only for loopback hosts (localhost, 127.0.0.0/8, ::1), unless the
//   request explicitly allows it (media URLs that the service's own data gives as http).
// - A reply body larger than the maximum (setting, default 64 MiB) is refused.
// - Redirects are followed (at most 10), each hop under the rules above; the reply's headers and
//   Set-Cookie fields are those of the final hop.
// - Nothing here logs request data (URLs, headers, cookies, bodies).
// - The client keeps no cookies of its own: callers put the Cookie header they chose (from a
//   CookieStorage, for the URL requested) and store the reply's Set-Cookie fields themselves.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/json_reader.h"
#include "platform/runtime/value.h"

namespace melvo::platform {

class World;
class RunLoop;
class DispatchQueue;

enum class HttpMethod { Get, Post, Head, Delete, Put };

// "GET", "POST", "HEAD", "DELETE", "PUT".
const char* httpMethodName(HttpMethod method);

// Header fields in order, with case-insensitive names. Used for requests and replies.
class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;
  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Field> fields);

  // Replaces every field of that name (any case) by one field.
  void set(const std::string& name, const std::string& value);
  // Appends a field, keeping earlier fields of the same name (Set-Cookie).
  void add(const std::string& name, const std::string& value);
  void remove(const std::string& name);
  // The first field of that name, or nothing.
  std::optional<std::string> get(const std::string& name) const;
  std::vector<std::string> getAll(const std::string& name) const;
  bool has(const std::string& name) const { return get(name).has_value(); }

  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  size_t size() const { return fields_.size(); }
  void clear() { fields_.clear(); }

 private:
  std::vector<Field> fields_;
};

// Error domain of every transport error.
inline constexpr const char* kHttpErrorDomain = "com.melvo.http.error";

// Error codes in the platform's URL-loading numbering.
enum class HttpErrorCode : int {
  Unknown = -1,
  Cancelled = -999,
  BadUrl = -1000,
  TimedOut = -1001,
  UnsupportedUrl = -1002,         // not http(s), or plain http to a host that is not loopback
  CannotFindHost = -1003,
  CannotConnect = -1004,
  ConnectionLost = -1005,         // the peer dropped the connection mid-reply
  BadServerResponse = -1011,      // garbled reply, or a status outside 200-299 where 2xx was required
  UnacceptableContentType = -1016,
  TooLarge = -1103,               // the reply body exceeds the maximum
  SecureConnectionFailed = -1200, // TLS handshake or certificate failure
  CannotWriteFile = -3003,        // a download could not be written or moved into place
};

struct HttpError {
  std::string domain = kHttpErrorDomain;
  HttpErrorCode code = HttpErrorCode::Unknown;
  std::string message;  // never carries request data
  int codeValue() const { return static_cast<int>(code); }
};

// Who owns a request, for cancelling all requests of one owner (pass `this`). nullptr: no owner.
using HttpOwner = const void*;

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  // Sent as given: the caller's fields replace the client's defaults wholesale. The client adds
  // only what HTTP itself needs (Host, Content-Length, and Content-Type for a form body when
  // the caller gave none).
  HttpHeaders headers;
  // Form parameters, percent-encoded with the unreserved set: appended to the query for GET,
  // HEAD and DELETE; the application/x-www-form-urlencoded body otherwise (unless `body` is
  // given, in which case they go to the query).
  std::vector<std::pair<std::string, std::string>> form;
  // A raw body (POST, PUT); the caller sets its Content-Type.
  std::optional<std::string> body;
  // Limits the whole transfer. In a deterministic World it runs on the virtual clock.
  double timeoutSeconds = 60.0;
  // Acceptable reply media types (compared without parameters, any case). Empty list: no
  // check. An empty entry matches nothing. A reply without body passes the check.
  std::vector<std::string> acceptableContentTypes;
  // Fail with BadServerResponse when the status is outside 200-299.
  bool requireSuccessStatus = false;
  // Download: the body goes to a temporary file beside this path, which replaces the
  // destination (missing directories are created) only when the transfer succeeded with a
  // 2xx status; downloads always require 2xx.
  std::optional<std::filesystem::path> downloadTo;
  // Progress: bytes received so far and the expected total (-1 when unknown). Delivered where
  // the completion is; the last report comes before the completion.
  std::function<void(int64_t completed, int64_t expected)> progress;
  HttpOwner owner = nullptr;
  // Where progress and completion run; nullptr: the main loop.
  std::shared_ptr<DispatchQueue> queue;
  // Accept plain http to a host that is not loopback (media URLs from the service's data).
  bool allowInsecureHttp = false;
  // The request changes state at the server (a GET that adds or deletes): it is never sent
  // twice on its own, so it never goes out on a pooled connection that could turn out dead.
  bool changesState = false;
  // Overrides the client's maximum body size for this request (0: the client's).
  size_t maxBodyBytes = 0;
  // Read a non-empty reply body as JSON (readJson, with its limits) off the main loop: the
  // value, or the reason it was refused, arrives in the response's `json` / `jsonError`.
  bool readBodyAsJson = false;
  // The reader's options for that (its limits as they are; a road whose readers take long lists
  // packed asks for them so).
  JsonReadOptions jsonReadOptions;
};

struct HttpResponse {
  int status = 0;          // 0 when no reply arrived
  std::string url;         // the URL the reply came from (after redirects)
  HttpHeaders headers;     // of the final reply
  std::vector<std::string> setCookies;  // every Set-Cookie field of the final reply, in order
  std::string body;        // bytes (empty for downloads and HEAD)
  std::optional<std::filesystem::path> file;  // the destination of a successful download
  std::optional<HttpError> error;
  // The body read as JSON when the request asked for it (nothing for an empty body, a
  // download, or a body that is not one JSON value within the reader's limits: then
  // `jsonError` says why).
  std::optional<Value> json;
  std::string jsonError;

  bool ok() const { return !error.has_value(); }
  bool isSuccessStatus() const { return status >= 200 && status <= 299; }
  // The media type without parameters, lower case ("application/json"); empty when none.
  std::string mediaType() const;
  // The file name the reply suggests for a download: the Content-Disposition's filename*
  // (UTF-8, percent-decoded) or filename, else the last component of the final URL's path
  // (percent-decoded), else "Unknown". It comes from outside: confine it before it names a file.
  std::string suggestedFilename() const;
};

using HttpCompletion = std::function<void(HttpResponse)>;
using HttpRequestId = uint64_t;

class HttpClient {
 public:
  // Setting keys read from the Configuration.
  static constexpr const char* kCaBundleKey = "caBundle";
  static constexpr const char* kMaxBodyBytesKey = "httpMaxBodyBytes";
  static constexpr size_t kDefaultMaxBodyBytes = 64u * 1024u * 1024u;

  explicit HttpClient(World& world);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The current World's client.
  static HttpClient& shared();

  // Starts a request from any thread. The completion runs exactly once, on the main loop or
  // the request's queue, also for a request that fails at once (bad URL) or is cancelled.
  HttpRequestId start(HttpRequest request, HttpCompletion completion);

  // Cancelled requests complete with HttpErrorCode::Cancelled.
  void cancel(HttpRequestId id);
  void cancelAll(HttpOwner owner);
  void cancelAll();
  // Requests started and not yet handed to their completion.
  size_t activeCount() const;

  // Settings, read from the Configuration for each request; a value set here wins.
  void setCaBundle(std::filesystem::path file);  // empty: system trust only
  std::filesystem::path caBundle() const;
  void setMaxBodyBytes(size_t bytes);
  size_t maxBodyBytes() const;

  // Form helpers.
  // Percent-encodes with the unreserved set (letters, digits, "-._~").
  static std::string percentEncode(const std::string& text);
  // "a=1&b=x%20y", in the given order.
  static std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);
  // Flattens a dictionary into form fields: keys in sorted order, strings as they are, numbers
  // as decimal text, true/false as "1"/"0", null as "", nested dictionaries as "key[sub]",
  // arrays as "key[]". Anything that is not a dictionary gives no fields.
  static std::vector<std::pair<std::string, std::string>> formFields(const Value& parameters);
  // True for localhost, 127.0.0.0/8 and ::1.
  static bool isLoopbackHost(const std::string& host);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace melvo::platform
