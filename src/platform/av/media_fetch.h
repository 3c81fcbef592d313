#pragma once
// Reading media through the project's HTTP client, for the decoding backend: blocking range
// reads for the decoding thread (every wait has a time-out and a stop flag; a long wait while
// playing is reported as a stall), random access over range requests, and the segments of HLS
// playlists (parsed by media_parsing.h) fetched one after the other.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/av/media_parsing.h"
#include "platform/av/media_types.h"

namespace melvo::platform {

class HttpClient;
class CookieStorage;
class DispatchQueue;

struct FetchPolicy {
  double readTimeoutSeconds = 15;  // one request may take this long before it fails
  double stallAfterSeconds = 1.0;  // a request still waiting after this long is a stall
  std::size_t chunkBytes = 256 * 1024;
  int retries = 1;                 // a dropped connection is tried again this often
};

class MediaFetcher {
 public:
  struct Result {
    int status = 0;
    std::string body;
    std::string contentType;  // media type without parameters, lower case
    std::optional<std::int64_t> totalSize;  // from Content-Range, or the body of a 200
    std::optional<ContentRange> range;      // of a 206
    std::optional<MediaError> error;
    bool stopped = false;
  };
  // `stalled(true)` when a request waits longer than the stall time, `stalled(false)` when it
  // then completes. Both run on the calling (decoding) thread.
  MediaFetcher(HttpClient& http, CookieStorage* cookies, FetchPolicy policy, const std::atomic<bool>& stop,
               std::function<void(bool stalled)> stalled = nullptr);
  ~MediaFetcher();
  // GET of the URL, of bytes [first, last] when a range is given.
  Result get(const std::string& url, std::optional<std::pair<std::int64_t, std::int64_t>> range = std::nullopt);
  const FetchPolicy& policy() const { return policy_; }
  bool stopRequested() const { return stop_.load(); }
  // Wakes every read waiting for a reply with this stop flag: its owner calls it after setting
  // the flag (a wait sleeps until the reply, its time-out or this, without polling).
  static void wakeStopped(const std::atomic<bool>& stop);

 private:
  Result getOnce(const std::string& url, std::optional<std::pair<std::int64_t, std::int64_t>> range);
  HttpClient& http_;
  CookieStorage* cookies_;
  FetchPolicy policy_;
  const std::atomic<bool>& stop_;
  std::function<void(bool)> stalled_;
  std::shared_ptr<DispatchQueue> queue_;
};

// True for the media types a stream may come as (audio, video, octet streams, playlists, or
// none given).
bool isMediaContentType(const std::string& mediaType);

// A byte stream for the demuxer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes read (>0), 0 at the end, -1 on failure (see error()).
  virtual int read(std::uint8_t* buffer, int size) = 0;
  // Absolute position; nothing when the source cannot seek.
  virtual std::optional<std::int64_t> seek(std::int64_t offset) = 0;
  virtual std::optional<std::int64_t> size() const = 0;
  virtual bool seekable() const = 0;
  virtual const std::optional<MediaError>& error() const = 0;
  // Fraction of the stream fetched from its start, 0..1 (for loaded ranges and "buffer full").
  virtual double fetchedFraction() const = 0;
};

// Random access over range requests, one chunk at a time.
class HttpByteSource : public ByteSource {
 public:
  HttpByteSource(MediaFetcher& fetcher, std::string url) : fetcher_(fetcher), url_(std::move(url)) {}
  // Fetches the first chunk; false (with error()) when the server refused or failed.
  bool start();
  // The first bytes (after start()).
  const std::string& head() const { return chunk_; }
  // The whole body, when it is at most `limit` bytes.
  std::optional<std::string> wholeBody(std::size_t limit);

  int read(std::uint8_t* buffer, int size) override;
  std::optional<std::int64_t> seek(std::int64_t offset) override;
  std::optional<std::int64_t> size() const override { return total_; }
  bool seekable() const override { return true; }
  const std::optional<MediaError>& error() const override { return error_; }
  double fetchedFraction() const override;

 private:
  bool fetchAt(std::int64_t offset);
  MediaFetcher& fetcher_;
  std::string url_;
  std::string chunk_;
  std::int64_t chunkStart_ = 0;
  std::int64_t position_ = 0;
  std::optional<std::int64_t> total_;
  std::int64_t fetchedEnd_ = 0;
  std::optional<MediaError> error_;
};

// The segments one after the other, from a starting segment. Not seekable.
class HlsByteSource : public ByteSource {
 public:
  HlsByteSource(MediaFetcher& fetcher, HlsPlaylist playlist, std::size_t firstSegment)
      : fetcher_(fetcher), playlist_(std::move(playlist)), next_(firstSegment), first_(firstSegment) {}
  int read(std::uint8_t* buffer, int size) override;
  std::optional<std::int64_t> seek(std::int64_t) override { return std::nullopt; }
  std::optional<std::int64_t> size() const override { return std::nullopt; }
  bool seekable() const override { return false; }
  const std::optional<MediaError>& error() const override { return error_; }
  double fetchedFraction() const override;

 private:
  MediaFetcher& fetcher_;
  HlsPlaylist playlist_;
  std::size_t next_;
  std::size_t first_;
  std::string current_;
  std::size_t offset_ = 0;
  std::optional<MediaError> error_;
};

}  // namespace melvo::platform
