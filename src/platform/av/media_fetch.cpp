#include "platform/av/media_fetch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/net/cookie_storage.h"
#include "platform/net/http_client.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"

namespace melvo::platform {

namespace {

constexpr const char* kFetchLogDomain = "av.fetch";

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// "bytes 0-99/1234" -> 1234
std::optional<std::int64_t> totalFromContentRange(const std::optional<std::string>& field) {
  if (!field) return std::nullopt;
  auto range = parseContentRange(*field);
  if (!range) logDebug(kFetchLogDomain, "unreadable Content-Range");
  return range ? range->total : std::nullopt;
}

// A reply that is not HTTP at all on an http(s) URL: what a connection gives that a server
// dropped while it still held bytes of an earlier reply (read back as the next "reply", which
// the client takes for HTTP/0.9 and refuses as an unsupported protocol). That is a lost
// connection, tried again as any other.
bool isGarbledConnection(const HttpError& error, const std::string& replyUrl) {
  if (error.code != HttpErrorCode::UnsupportedUrl) return false;
  auto lowered = replyUrl.substr(0, 8);
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return startsWith(lowered, "http://") || startsWith(lowered, "https://");
}

// Refused, no route or no such host, or no answer in time: the server was not reached.
bool isUnreachable(HttpErrorCode code) {
  return code == HttpErrorCode::CannotConnect || code == HttpErrorCode::CannotFindHost || code == HttpErrorCode::TimedOut;
}

// The reads waiting for a reply, by their stop flag, so that the flag's owner can wake them.
class StopWaiter {
 public:
  StopWaiter(const std::atomic<bool>& stop, std::mutex& mutex, std::condition_variable& cv)
      : stop_(&stop), mutex_(&mutex), cv_(&cv) {
    std::lock_guard lock(registryMutex());
    registry().push_back(this);
  }
  ~StopWaiter() {
    std::lock_guard lock(registryMutex());
    auto& all = registry();
    all.erase(std::find(all.begin(), all.end(), this));
  }
  StopWaiter(const StopWaiter&) = delete;
  StopWaiter& operator=(const StopWaiter&) = delete;

  static void wake(const std::atomic<bool>& stop) {
    std::lock_guard lock(registryMutex());
    for (StopWaiter* waiter : registry()) {
      if (waiter->stop_ != &stop) continue;
      // Under the waiter's lock: a waiter between its look at the flag and its sleep is not
      // missed.
      std::lock_guard held(*waiter->mutex_);
      waiter->cv_->notify_all();
    }
  }

 private:
  static std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<StopWaiter*>& registry() {
    static std::vector<StopWaiter*> waiters;
    return waiters;
  }
  const std::atomic<bool>* stop_;
  std::mutex* mutex_;
  std::condition_variable* cv_;
};

}  // namespace

void MediaFetcher::wakeStopped(const std::atomic<bool>& stop) { StopWaiter::wake(stop); }

bool isMediaContentType(const std::string& type) {
  if (type.empty()) return true;
  if (startsWith(type, "audio/") || startsWith(type, "video/")) return true;
  return type == "application/octet-stream" || type == "binary/octet-stream" || type == "application/mp4" ||
         type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl";
}

MediaFetcher::MediaFetcher(HttpClient& http, CookieStorage* cookies, FetchPolicy policy, const std::atomic<bool>& stop,
                           std::function<void(bool)> stalled)
    : http_(http),
      cookies_(cookies),
      policy_(policy),
      stop_(stop),
      stalled_(std::move(stalled)),
      queue_(DispatchQueue::serial("melvo.av.fetch")) {}

MediaFetcher::~MediaFetcher() = default;

MediaFetcher::Result MediaFetcher::get(const std::string& url,
                                       std::optional<std::pair<std::int64_t, std::int64_t>> range) {
  Result result;
  for (int attempt = 0; attempt <= policy_.retries; ++attempt) {
    result = getOnce(url, range);
    bool dropped = result.error && result.status == 0 && !result.stopped &&
                   result.error->code == static_cast<int>(MediaErrorCode::ConnectionLost);
    if (!dropped) break;
    logDebug(kFetchLogDomain, "connection dropped; trying again");
  }
  return result;
}

MediaFetcher::Result MediaFetcher::getOnce(const std::string& url,
                                           std::optional<std::pair<std::int64_t, std::int64_t>> range) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    HttpResponse response;
  };
  auto shared = std::make_shared<Shared>();
  HttpRequest request;
  request.url = url;
  request.timeoutSeconds = policy_.readTimeoutSeconds;
  // Media URLs of the service's own data may be plain http; the client's TLS rules hold for https.
  request.allowInsecureHttp = true;
  request.queue = queue_;
  if (range) request.headers.set("Range", "bytes=" + std::to_string(range->first) + "-" + std::to_string(range->second));
  if (cookies_) {
    auto cookies = cookies_->cookiesFor(url);
    if (!cookies.empty()) request.headers.set("Cookie", CookieStorage::header(cookies));
  }
  HttpRequestId id = http_.start(std::move(request), [shared](HttpResponse response) {
    std::lock_guard lock(shared->mutex);
    shared->response = std::move(response);
    shared->done = true;
    shared->cv.notify_all();
  });

  Result result;
  const auto started = std::chrono::steady_clock::now();
  const auto after = [&](double seconds) {
    return started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(std::max(0.0, seconds)));
  };
  const auto stallAt = after(policy_.stallAfterSeconds);
  const auto giveUpAt = after(policy_.readTimeoutSeconds);
  bool reportedStall = false;
  // The wait sleeps until the reply, the stall time, the time-out or the stop (whose owner
  // wakes it, wakeStopped): no polling while a request is in flight. Declared before the lock,
  // so that it is let go after it (the waker takes the two locks the other way round).
  const StopWaiter waiter(stop_, shared->mutex, shared->cv);
  std::unique_lock lock(shared->mutex);
  for (;;) {
    const bool stallDue = !reportedStall && stalled_;
    shared->cv.wait_until(lock, stallDue ? std::min(stallAt, giveUpAt) : giveUpAt,
                          [&] { return shared->done || stop_.load(); });
    if (shared->done) break;
    if (stop_.load()) {
      lock.unlock();
      http_.cancel(id);
      result.stopped = true;
      result.error = MediaError::make(MediaErrorCode::Unknown, "Stopped");
      return result;
    }
    const auto now = std::chrono::steady_clock::now();
    if (stallDue && now >= stallAt && now < giveUpAt) {
      reportedStall = true;
      lock.unlock();
      stalled_(true);
      lock.lock();
      continue;
    }
    if (now >= giveUpAt) {
      lock.unlock();
      http_.cancel(id);
      if (reportedStall && stalled_) stalled_(false);
      result.error = MediaError::make(MediaErrorCode::Unreachable, "The request timed out.");
      return result;
    }
  }
  HttpResponse response = std::move(shared->response);
  lock.unlock();
  if (reportedStall && stalled_) stalled_(false);

  result.status = response.status;
  result.contentType = response.mediaType();
  if (response.error) {
    if (response.error->code == HttpErrorCode::ConnectionLost || isGarbledConnection(*response.error, response.url)) {
      result.error = MediaError::make(MediaErrorCode::ConnectionLost, "The network connection was lost.");
    } else if (isUnreachable(response.error->code)) {
      result.error = MediaError::make(MediaErrorCode::Unreachable, "The server could not be reached.",
                                      response.error->message);
    } else {
      result.error = MediaError::make(MediaErrorCode::NetworkFailed, "The media could not be fetched.",
                                      response.error->message);
    }
    result.status = 0;
    return result;
  }
  if (response.status == 404 || response.status == 410) {
    result.error = MediaError::make(MediaErrorCode::NotFound, "The requested URL was not found on this server.");
    return result;
  }
  if (response.status == 416) {
    result.totalSize = totalFromContentRange(response.headers.get("Content-Range")).value_or(0);
    return result;
  }
  if (!response.isSuccessStatus()) {
    result.error = MediaError::make(MediaErrorCode::NetworkFailed, "The server answered with status " +
                                                                       std::to_string(response.status) + ".");
    return result;
  }
  if (response.status == 206) {
    auto field = response.headers.get("Content-Range");
    result.range = field ? parseContentRange(*field) : std::nullopt;
    result.totalSize = result.range ? result.range->total : std::nullopt;
  } else {
    result.totalSize = static_cast<std::int64_t>(response.body.size());
  }
  result.body = std::move(response.body);
  return result;
}

// ---------------------------------------------------------------------------------------------

bool HttpByteSource::start() { return fetchAt(0); }

bool HttpByteSource::fetchAt(std::int64_t offset) {
  std::int64_t last = offset + static_cast<std::int64_t>(fetcher_.policy().chunkBytes) - 1;
  MediaFetcher::Result r = fetcher_.get(url_, std::make_pair(offset, last));
  if (r.error) {
    error_ = r.error;
    return false;
  }
  if (offset == 0 && !isMediaContentType(r.contentType)) {
    error_ = MediaError::make(MediaErrorCode::ContentTypeRefused, "The server did not answer with media.",
                              "Content type " + r.contentType);
    return false;
  }
  if (r.status == 200) {
    // The server sent the whole body: no ranges needed any more. A whole body of another size
    // than the one the server gave before is not the same media (or was cut short).
    const auto size = static_cast<std::int64_t>(r.body.size());
    if (total_ && *total_ != size) {
      error_ = MediaError::make(MediaErrorCode::NetworkFailed, "The media's length does not match.",
                                "expected " + std::to_string(*total_) + " bytes, got " + std::to_string(size));
      return false;
    }
    chunkStart_ = 0;
    chunk_ = std::move(r.body);
    total_ = static_cast<std::int64_t>(chunk_.size());
  } else if (r.status == 206) {
    // A part must be the bytes asked for: a server that answers another range (or none it
    // names) would have the decoder read the wrong bytes at this offset.
    const auto& range = r.range;
    const auto size = static_cast<std::int64_t>(r.body.size());
    if (!range || !range->first || *range->first != offset || *range->last > last ||
        *range->last - *range->first + 1 != size) {
      error_ = MediaError::make(MediaErrorCode::NetworkFailed, "The server answered with the wrong part of the media.",
                                "asked for bytes from " + std::to_string(offset) + ", got " +
                                    (range && range->first ? std::to_string(*range->first) + "-" +
                                                                  std::to_string(*range->last)
                                                            : std::string("no readable range")));
      return false;
    }
    chunkStart_ = offset;
    chunk_ = std::move(r.body);
    if (range->total) total_ = range->total;
  } else {
    // Nothing at that offset: a 416 past the end (its Content-Range gives the size), or another
    // success without a body part.
    chunkStart_ = offset;
    chunk_.clear();
    if (r.status == 416 && r.totalSize) total_ = r.totalSize;
  }
  fetchedEnd_ = std::max(fetchedEnd_, chunkStart_ + static_cast<std::int64_t>(chunk_.size()));
  return true;
}

std::optional<std::string> HttpByteSource::wholeBody(std::size_t limit) {
  if (!total_ || *total_ > static_cast<std::int64_t>(limit)) return std::nullopt;
  std::string body;
  std::int64_t at = 0;
  while (at < *total_) {
    if (!(at >= chunkStart_ && at < chunkStart_ + static_cast<std::int64_t>(chunk_.size())) && !fetchAt(at)) {
      return std::nullopt;
    }
    std::int64_t from = at - chunkStart_;
    if (from < 0 || from >= static_cast<std::int64_t>(chunk_.size())) return std::nullopt;
    body.append(chunk_, static_cast<std::size_t>(from), std::string::npos);
    at = chunkStart_ + static_cast<std::int64_t>(chunk_.size());
  }
  return body;
}

int HttpByteSource::read(std::uint8_t* buffer, int size) {
  if (error_) return -1;
  if (total_ && position_ >= *total_) return 0;
  bool inside = position_ >= chunkStart_ && position_ < chunkStart_ + static_cast<std::int64_t>(chunk_.size());
  if (!inside) {
    if (!fetchAt(position_)) return -1;
    inside = position_ >= chunkStart_ && position_ < chunkStart_ + static_cast<std::int64_t>(chunk_.size());
    if (!inside) return 0;  // nothing more at that offset
  }
  std::size_t from = static_cast<std::size_t>(position_ - chunkStart_);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), chunk_.size() - from);
  std::memcpy(buffer, chunk_.data() + from, n);
  position_ += static_cast<std::int64_t>(n);
  return static_cast<int>(n);
}

std::optional<std::int64_t> HttpByteSource::seek(std::int64_t offset) {
  if (offset < 0) return std::nullopt;
  position_ = offset;
  return position_;
}

double HttpByteSource::fetchedFraction() const {
  if (!total_ || *total_ <= 0) return 0;
  return std::min(1.0, double(fetchedEnd_) / double(*total_));
}

int HlsByteSource::read(std::uint8_t* buffer, int size) {
  if (error_) return -1;
  while (offset_ >= current_.size()) {
    if (next_ >= playlist_.segments.size()) return 0;
    MediaFetcher::Result r = fetcher_.get(playlist_.segments[next_].url);
    if (r.error) {
      error_ = r.error;
      return -1;
    }
    if (!isMediaContentType(r.contentType)) {
      error_ = MediaError::make(MediaErrorCode::ContentTypeRefused, "The server did not answer with media.",
                                "Content type " + r.contentType);
      return -1;
    }
    current_ = std::move(r.body);
    offset_ = 0;
    ++next_;
  }
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), current_.size() - offset_);
  std::memcpy(buffer, current_.data() + offset_, n);
  offset_ += n;
  return static_cast<int>(n);
}

double HlsByteSource::fetchedFraction() const {
  double total = playlist_.totalDuration();
  if (total <= 0) return 0;
  double fetched = 0;
  for (std::size_t i = 0; i < next_ && i < playlist_.segments.size(); ++i) fetched += playlist_.segments[i].duration;
  return std::min(1.0, fetched / total);
}

}  // namespace melvo::platform
