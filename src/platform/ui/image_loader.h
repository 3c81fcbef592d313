#pragma once
// The image loader and cache: sets an image view's picture from a URL. The placeholder shows at
// once; the picture is looked up in a bounded memory cache, then in a disk cache (Caches/images,
// file names hashed from the URL), then fetched, decoded off the main loop (one picture at a
// time, on the loader's own serial queue, with the codec's dimension cap) and handed to the
// completion on the main loop together with where it came from. A fetched or disk-read picture
// for a view in a window is set once scaled for the view on the picture worker
// (ImageView::scalePictureAhead), so the frame that first shows it copies it instead of scaling
// it (a page's artwork arriving while the page slides in); until then the request is still the
// view's (pending, superseded and cancelled as before).
//
// The disk cache is looked for once per address while the address is not on disk: asking again
// for an address found absent (a failed fetch asked anew, a tile scrolled back) goes straight to
// the fetch until this loader stores its file. A failed fetch ends on the main loop in one step
// (nothing to decode).
//
// Reuse: a view has one current request. Asking again for the same view supersedes the earlier
// request (its completion never runs, its fetch is cancelled when nobody else waits for the same
// URL), so a late picture can never land in a cell that was reused for another URL. Requests of
// several views for one URL share one fetch. Only views with a request pending are tracked.
//
// Threads: setImage() and cancel() are called on the main loop; completions run there.
// loadImageSynchronously() blocks the calling thread and uses no cache.
//
// Wiring: the loader itself only knows an `ImageFetch` function and a cache folder. The World's
// loader (shared()) fetches over the HttpClient and keeps its disk cache in the sandbox; that
// wiring is inline at the end of this header, so the view kit library needs no link to the
// network and storage layers and only code that asks for the shared loader pulls them in.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/graphics/image_codec.h"
#include "platform/ui/image_view.h"

namespace melvo::platform {

class World;

// Where a picture came from.
enum class ImageCacheType { None, Memory, Disk };

inline constexpr const char* kImageLoaderErrorDomain = "com.melvo.imageloader.error";

enum class ImageLoadErrorCode : int {
  BadUrl = 1,        // empty or not an http(s) URL
  Transport = 2,     // the fetch failed (see transportCode)
  BadStatus = 3,     // the reply's status is outside 200-299
  Undecodable = 4,   // not a complete PNG/JPEG, or larger than the dimension cap
  NoTransport = 5,   // the loader has no way to fetch
  TimedOut = 6,      // a synchronous load gave up waiting
};

struct ImageLoadError {
  std::string domain = kImageLoaderErrorDomain;
  ImageLoadErrorCode code = ImageLoadErrorCode::Transport;
  int transportCode = 0;  // the transport's own error code (Transport)
  int status = 0;         // the HTTP status (BadStatus)
  std::string message;    // never carries the URL
};

struct ImageLoadResult {
  ImagePtr image;                       // nullptr on failure
  std::optional<ImageLoadError> error;  // set on failure
  ImageCacheType cacheType = ImageCacheType::None;
  std::string url;
};
using ImageLoadCompletion = std::function<void(const ImageLoadResult&)>;

// What a fetch answers for one URL.
struct ImageFetchReply {
  int status = 0;                   // HTTP status (0: no reply)
  std::string body;                 // the bytes
  std::optional<int> errorCode;     // set when the transport failed
  std::string errorMessage;
};
using ImageFetchCallback = std::function<void(ImageFetchReply)>;
// Starts fetching the URL. The callback runs exactly once, on any thread but the caller's stack.
// Answers a function that cancels the fetch (may be empty); a cancelled fetch may still call back.
using ImageFetch = std::function<std::function<void()>(const std::string& url, ImageFetchCallback callback)>;

class ImageLoader {
 public:
  // The disk cache's folder inside the sandbox's Caches/.
  static constexpr const char* kDiskCacheFolder = "images";
  static constexpr std::size_t kDefaultMemoryCacheBytes = 64u * 1024u * 1024u;
  static constexpr std::size_t kDefaultMemoryCacheCount = 400;
  // Reply bodies larger than this are refused by the HTTP wiring.
  static constexpr std::size_t kMaxImageBodyBytes = 16u * 1024u * 1024u;
  static constexpr double kFetchTimeoutSeconds = 60;
  static constexpr std::size_t kDefaultMaxConcurrentFetches = 6;

  struct Options {
    ImageFetch fetch;  // empty: every load fails with NoTransport
    // Empty: no disk cache.
    std::filesystem::path diskCacheDirectory;
    // The cache file name of a URL (a hash: one plain path component). Empty: no disk cache.
    std::function<std::string(const std::string& url)> cacheFileName;
    std::size_t memoryCacheMaxBytes = kDefaultMemoryCacheBytes;  // decoded RGBA bytes
    std::size_t memoryCacheMaxCount = kDefaultMemoryCacheCount;
    // Fetches running at once; more wait in order. 0: no limit.
    std::size_t maxConcurrentFetches = kDefaultMaxConcurrentFetches;
    DecodeLimits decodeLimits;
  };

  explicit ImageLoader(Options options);
  // The World's loader: HTTP client, Caches/images, SHA-1 file names (inline below).
  explicit ImageLoader(World& world);
  virtual ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // The current World's loader (a fake when a test put one in place with setService).
  static ImageLoader& shared();

  // Shows the placeholder at once, then loads the URL for the view. On success the picture is
  // set on the view (unless autoSet is false) and the completion runs; on failure the placeholder
  // stays and the completion gets the error. A memory-cache hit completes before this returns.
  virtual void setImage(const std::shared_ptr<ImageView>& view, const std::string& url, ImagePtr placeholder,
                        ImageLoadCompletion completion, bool autoSet = true);
  // Drops the view's current request: its completion never runs.
  virtual void cancel(const ImageView& view);
  // The URL of the view's current request ("" when none is pending).
  virtual std::string pendingURL(const ImageView& view) const;

  // Fetches and decodes on the calling thread, bypassing the caches (the collage's "fetch
  // synchronously"). nullptr on any failure or after timeoutSeconds of real time. Never call it
  // from a thread the fetch calls back on.
  virtual ImagePtr loadImageSynchronously(const std::string& url, double timeoutSeconds = kFetchTimeoutSeconds);

  // Cache inspection and control.
  ImagePtr memoryCachedImage(const std::string& url) const;
  bool diskCacheContains(const std::string& url) const;
  std::size_t memoryCacheCount() const;
  std::size_t memoryCacheBytes() const;
  void clearMemoryCache();
  void clearDiskCache();
  // Fetches asked for and not finished, running or waiting their turn (shared ones count once).
  std::size_t activeFetchCount() const;
  // Of those, the ones handed to the transport.
  std::size_t runningFetchCount() const;

  // True for http:// and https:// URLs with something after the scheme.
  static bool isLoadableURL(const std::string& url);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace melvo::platform

// ---- The World's wiring (inline: see the note at the top) ----
#include "platform/crypto/digest.h"
#include "platform/net/http_client.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"

namespace melvo::platform {

// Fetches over the World's HTTP client; replies arrive on a serial queue of their own, never
// on the main loop.
inline ImageFetch httpImageFetch(World& world) {
  HttpClient* client = &world.service<HttpClient>();
  std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial("melvo.imageloader.replies");
  return [client, queue](const std::string& url, ImageFetchCallback callback) -> std::function<void()> {
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = ImageLoader::kFetchTimeoutSeconds;
    request.maxBodyBytes = ImageLoader::kMaxImageBodyBytes;
    request.queue = queue;
    const HttpRequestId id = client->start(std::move(request), [callback](HttpResponse response) {
      ImageFetchReply reply;
      reply.status = response.status;
      if (response.error) {
        reply.errorCode = response.error->codeValue();
        reply.errorMessage = response.error->message;
      } else {
        reply.body = std::move(response.body);
      }
      callback(std::move(reply));
    });
    return [client, id] { client->cancel(id); };
  };
}

inline ImageLoader::Options standardImageLoaderOptions(World& world) {
  ImageLoader::Options options;
  options.fetch = httpImageFetch(world);
  options.diskCacheDirectory = world.service<Sandbox>().caches() / ImageLoader::kDiskCacheFolder;
  options.cacheFileName = [](const std::string& url) { return crypto::sha1Hex(url); };
  return options;
}

inline ImageLoader::ImageLoader(World& world) : ImageLoader(standardImageLoaderOptions(world)) {}

inline ImageLoader& ImageLoader::shared() { return World::current().service<ImageLoader>(); }

}  // namespace melvo::platform
