#include "platform/ui/image_loader.h"

#include "platform/runtime/liveness.h"
#include "platform/storage/file_io.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <span>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace melvo::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMessageBadUrl = "not a loadable image URL";
constexpr const char* kMessageNoTransport = "no image transport";
constexpr const char* kMessageBadStatus = "the image reply has a failure status";
constexpr const char* kMessageTimedOut = "the image did not arrive in time";

ImageLoadError makeError(ImageLoadErrorCode code, std::string message) {
  ImageLoadError error;
  error.code = code;
  error.message = std::move(message);
  return error;
}

std::size_t byteCost(const Image& image) {
  return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4u;
}

// A cache file name must be one plain component, whatever the naming function answered.
bool isPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  return std::none_of(name.begin(), name.end(),
                      [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7f; });
}

std::optional<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

// Written beside the destination, then renamed over it, so a reader never sees half a file; the
// file and its folders are the user's only, as everything the system writes. A cache file needs
// no flush to the device: one lost to a power cut is fetched again.
void writeWholeFile(const fs::path& path, const std::string& data) {
  storage::writeFileAtomically(path, data, storage::kPrivateFileMode, storage::WriteDurability::Visible);
}

// Decoding: the codec refuses truncated and foreign data and pictures over the dimension cap.
std::pair<ImagePtr, std::optional<ImageLoadError>> decodeBytes(const std::string& bytes, const DecodeLimits& limits) {
  auto span = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  DecodeResult decoded = ImageCodec::decode(span, 1.0f, limits);
  if (!decoded.image) return {nullptr, makeError(ImageLoadErrorCode::Undecodable, decoded.error)};
  return {decoded.image, std::nullopt};
}

// What a reply that brought no bytes to decode failed with (nothing for one that did).
std::optional<ImageLoadError> replyError(const ImageFetchReply& reply) {
  if (reply.errorCode) {
    ImageLoadError error = makeError(ImageLoadErrorCode::Transport, reply.errorMessage);
    error.transportCode = *reply.errorCode;
    return error;
  }
  if (reply.status < 200 || reply.status > 299) {
    ImageLoadError error = makeError(ImageLoadErrorCode::BadStatus, kMessageBadStatus);
    error.status = reply.status;
    return error;
  }
  return std::nullopt;
}

// Hands work to the main loop when the World is still there.
void toMain(std::function<void()> task) {
  if (!World::exists()) return;
  DispatchQueue::main().async(std::move(task));
}

// Pictures are decoded one at a time on the loader's own queue: a burst of artwork then needs
// one decoder's scratch memory at a time, on one worker thread, instead of a thread (and an
// allocator arena) per picture. Once the World has stopped its workers (`open` ended), a picture
// waiting its turn is dropped.
void toBackground(const std::shared_ptr<DispatchQueue>& decodeQueue, const Liveness::Watch& open,
                  std::function<void()> task) {
  if (!World::exists() || !open.alive()) return;
  decodeQueue->async([open, task = std::move(task)] {
    if (open.alive()) task();
  });
}

}  // namespace

struct ImageLoader::State : std::enable_shared_from_this<ImageLoader::State> {
  struct Waiter {
    std::uint64_t id = 0;
    std::weak_ptr<ImageView> view;
    const ImageView* viewKey = nullptr;
    std::uint64_t viewToken = 0;
    ImageLoadCompletion completion;
    bool autoSet = true;
  };
  struct Operation {
    std::uint64_t id = 0;
    std::string url;
    std::vector<Waiter> waiters;
    std::function<void()> cancelFetch;
    bool holdsFetchSlot = false;  // counted in runningFetches
  };
  // A view's pending request (removed when it is delivered, dropped or superseded).
  struct ViewSlot {
    std::uint64_t token = 0;
    std::string url;
    std::uint64_t waiterId = 0;  // 0: its fetch is over (the picture being scaled for the view)
  };

  explicit State(Options o) : options(std::move(o)), decodeQueue(DispatchQueue::serial("melvo.imageloader.decode")) {
    // The decoding worker is stopped with the World's other workers, before its services go:
    // the picture on the way finishes, the waiting ones are dropped.
    if (World::exists()) {
      decodeWorker = World::current().addWorker([this] {
        decodeOpen.end();
        decodeQueue->sync([] {});
      });
    }
  }

  Options options;
  // Reading cached files, decoding and writing them; any thread.
  const std::shared_ptr<DispatchQueue> decodeQueue;
  // Ended once the World has stopped its workers; the work handed out watches it through
  // decodeOpenWatch, taken once here, so no thread copies the mark while it ends.
  Liveness decodeOpen;
  const Liveness::Watch decodeOpenWatch = decodeOpen.watch();
  WorkerRegistration decodeWorker;

  // Memory cache (least recently used first); any thread.
  mutable std::mutex cacheMutex;
  std::list<std::pair<std::string, ImagePtr>> lru;
  std::unordered_map<std::string, std::list<std::pair<std::string, ImagePtr>>::iterator> index;
  std::size_t cachedBytes = 0;

  // Addresses whose cache file was looked for and not found, so that asking again (a tile
  // scrolled back, a failed fetch asked for anew) does not look on disk again; an address leaves
  // it when this loader writes its file. Another writer's file is not seen until the address
  // leaves or the set is emptied at its bound: a miss costs a fetch, never a wrong picture.
  // Any thread (the decode worker holds it, not the state).
  struct NotOnDisk {
    static constexpr std::size_t kBound = 4096;
    std::mutex mutex;
    std::unordered_set<std::string> urls;

    bool contains(const std::string& url) {
      std::lock_guard lock(mutex);
      return urls.count(url) != 0;
    }
    void add(const std::string& url) {
      std::lock_guard lock(mutex);
      if (urls.size() >= kBound) urls.clear();
      urls.insert(url);
    }
    void remove(const std::string& url) {
      std::lock_guard lock(mutex);
      urls.erase(url);
    }
  };
  const std::shared_ptr<NotOnDisk> notOnDisk = std::make_shared<NotOnDisk>();

  // Requests: main loop only. A view has a slot only while it waits for a picture.
  std::unordered_map<std::string, std::shared_ptr<Operation>> operations;
  std::unordered_map<const ImageView*, ViewSlot> views;
  std::uint64_t nextId = 1;
  // Fetch slots: main loop only.
  std::size_t runningFetches = 0;
  std::deque<std::shared_ptr<Operation>> waitingFetches;

  // --- memory cache ---
  ImagePtr cacheGet(const std::string& url) {
    std::lock_guard lock(cacheMutex);
    auto it = index.find(url);
    if (it == index.end()) return nullptr;
    lru.splice(lru.end(), lru, it->second);
    return it->second->second;
  }
  void cachePut(const std::string& url, const ImagePtr& image) {
    if (!image) return;
    const std::size_t cost = byteCost(*image);
    std::lock_guard lock(cacheMutex);
    if (cost > options.memoryCacheMaxBytes || options.memoryCacheMaxCount == 0) return;
    if (auto it = index.find(url); it != index.end()) {
      cachedBytes -= byteCost(*it->second->second);
      lru.erase(it->second);
      index.erase(it);
    }
    lru.emplace_back(url, image);
    index[url] = std::prev(lru.end());
    cachedBytes += cost;
    while (!lru.empty() && (cachedBytes > options.memoryCacheMaxBytes || lru.size() > options.memoryCacheMaxCount)) {
      cachedBytes -= byteCost(*lru.front().second);
      index.erase(lru.front().first);
      lru.pop_front();
    }
  }

  // --- disk cache ---
  std::optional<fs::path> diskPath(const std::string& url) const {
    if (options.diskCacheDirectory.empty() || !options.cacheFileName) return std::nullopt;
    std::string name = options.cacheFileName(url);
    if (!isPlainName(name)) return std::nullopt;
    return options.diskCacheDirectory / name;
  }

  // The cache file of the URL when it may be on disk (looked for at most once while absent).
  std::optional<fs::path> diskFileToRead(const std::string& url) {
    if (notOnDisk->contains(url)) return std::nullopt;
    std::optional<fs::path> path = diskPath(url);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (fs::is_regular_file(*path, ec)) return path;
    notOnDisk->add(url);
    return std::nullopt;
  }

  // --- requests ---
  void detachView(const ImageView* key) {
    auto slot = views.find(key);
    if (slot == views.end()) return;
    const std::uint64_t waiterId = slot->second.waiterId;
    const std::string url = slot->second.url;
    views.erase(slot);
    if (waiterId == 0) return;
    auto op = operations.find(url);
    if (op == operations.end()) return;
    auto& waiters = op->second->waiters;
    waiters.erase(std::remove_if(waiters.begin(), waiters.end(), [&](const Waiter& w) { return w.id == waiterId; }),
                  waiters.end());
    if (waiters.empty()) {
      std::shared_ptr<Operation> gone = op->second;
      operations.erase(op);
      if (gone->cancelFetch) gone->cancelFetch();
      releaseFetchSlot(*gone);
    }
  }

  bool isCurrent(const std::shared_ptr<Operation>& op) const {
    auto it = operations.find(op->url);
    return it != operations.end() && it->second == op;
  }

  // A fetch ended (or its operation went away): the next waiting one may start.
  void releaseFetchSlot(Operation& op) {
    if (!op.holdsFetchSlot) return;
    op.holdsFetchSlot = false;
    --runningFetches;
    while (!waitingFetches.empty() &&
           (options.maxConcurrentFetches == 0 || runningFetches < options.maxConcurrentFetches)) {
      std::shared_ptr<Operation> next = std::move(waitingFetches.front());
      waitingFetches.pop_front();
      if (isCurrent(next)) beginFetch(next);  // else cancelled while waiting
    }
  }

  // Delivers the outcome of an operation to its current waiters (main loop).
  void finish(std::uint64_t opId, const std::string& url, ImageLoadResult result) {
    auto it = operations.find(url);
    if (it == operations.end() || it->second->id != opId) return;  // cancelled or superseded
    std::shared_ptr<Operation> op = it->second;
    operations.erase(it);
    releaseFetchSlot(*op);
    if (result.image && result.cacheType != ImageCacheType::Memory) cachePut(url, result.image);
    result.url = url;
    for (Waiter& waiter : op->waiters) {
      auto slot = views.find(waiter.viewKey);
      if (slot == views.end() || slot->second.token != waiter.viewToken) continue;  // reused for another URL
      std::shared_ptr<ImageView> view = waiter.view.lock();
      if (!view) {
        views.erase(slot);
        continue;
      }
      if (!result.image || !waiter.autoSet) {
        views.erase(slot);  // nothing pending for the view any more
        if (waiter.completion) waiter.completion(result);
        continue;
      }
      // The picture is set once scaled for the view on the worker, so the frame that first shows
      // it (a page's artwork coming in while it slides) copies it. Until then the request stays
      // the view's: asked again or cancelled meanwhile, nothing is set and the completion does
      // not run.
      slot->second.waiterId = 0;  // its fetch is over
      std::weak_ptr<State> weak = weak_from_this();
      view->scalePictureAhead(result.image, [weak, key = waiter.viewKey, token = waiter.viewToken,
                                             weakView = waiter.view, completion = waiter.completion, result] {
        auto self = weak.lock();
        if (!self) return;
        auto slot = self->views.find(key);
        if (slot == self->views.end() || slot->second.token != token) return;
        self->views.erase(slot);
        const std::shared_ptr<ImageView> view = weakView.lock();
        if (!view) return;
        view->setImage(result.image);
        if (completion) completion(result);
      });
    }
  }

  void startFetch(const std::shared_ptr<Operation>& op) {
    if (!options.fetch) {
      const std::uint64_t id = op->id;
      const std::string url = op->url;
      std::weak_ptr<State> weak = weak_from_this();
      toMain([weak, id, url] {
        if (auto self = weak.lock()) {
          ImageLoadResult result;
          result.error = makeError(ImageLoadErrorCode::NoTransport, kMessageNoTransport);
          self->finish(id, url, std::move(result));
        }
      });
      return;
    }
    if (options.maxConcurrentFetches != 0 && runningFetches >= options.maxConcurrentFetches) {
      waitingFetches.push_back(op);
      return;
    }
    beginFetch(op);
  }

  void beginFetch(const std::shared_ptr<Operation>& op) {
    ++runningFetches;
    op->holdsFetchSlot = true;
    std::weak_ptr<State> weak = weak_from_this();
    std::weak_ptr<Operation> weakOp = op;
    const std::uint64_t id = op->id;
    const std::string url = op->url;
    const DecodeLimits limits = options.decodeLimits;
    const std::optional<fs::path> path = diskPath(url);
    op->cancelFetch = options.fetch(url, [weak, weakOp, id, url, limits, path, decode = decodeQueue,
                                          open = decodeOpenWatch, absent = notOnDisk](ImageFetchReply reply) {
      // A failed fetch has nothing to decode: its end goes to the loop in one step.
      if (std::optional<ImageLoadError> error = replyError(reply)) {
        toMain([weak, id, url, error = std::move(*error)]() mutable {
          auto self = weak.lock();
          if (!self) return;
          ImageLoadResult result;
          result.error = std::move(error);
          self->finish(id, url, std::move(result));  // releases the fetch slot
        });
        return;
      }
      // The transport is done with it: the slot goes to the next fetch while this one decodes.
      toMain([weak, weakOp] {
        auto self = weak.lock();
        auto op = weakOp.lock();
        if (self && op) self->releaseFetchSlot(*op);
      });
      // Decoding (and the disk write) happen on a worker, never on the loop.
      toBackground(decode, open, [weak, id, url, limits, path, absent, reply = std::move(reply)]() mutable {
        if (weak.expired()) return;
        ImageLoadResult result;
        auto [image, error] = decodeBytes(reply.body, limits);
        result.image = std::move(image);
        result.error = std::move(error);
        if (result.image && path) {
          writeWholeFile(*path, reply.body);
          absent->remove(url);
        }
        toMain([weak, id, url, result = std::move(result)]() mutable {
          if (auto self = weak.lock()) self->finish(id, url, std::move(result));
        });
      });
    });
  }

  void start(const std::shared_ptr<Operation>& op) {
    std::optional<fs::path> path = diskFileToRead(op->url);
    if (!path) {
      startFetch(op);
      return;
    }
    // On disk: read and decode on a worker; a damaged file is removed and the URL fetched.
    std::weak_ptr<State> weak = weak_from_this();
    const std::uint64_t id = op->id;
    const std::string url = op->url;
    const DecodeLimits limits = options.decodeLimits;
    toBackground(decodeQueue, decodeOpenWatch, [weak, id, url, limits, file = *path] {
      if (weak.expired()) return;
      ImagePtr image;
      if (auto bytes = readWholeFile(file)) image = decodeBytes(*bytes, limits).first;
      if (!image) {
        std::error_code removeError;
        fs::remove(file, removeError);
      }
      toMain([weak, id, url, image] {
        auto self = weak.lock();
        if (!self) return;
        if (!image) {
          auto it = self->operations.find(url);
          if (it != self->operations.end() && it->second->id == id) self->startFetch(it->second);
          return;
        }
        ImageLoadResult result;
        result.image = image;
        result.cacheType = ImageCacheType::Disk;
        self->finish(id, url, std::move(result));
      });
    });
  }
};

ImageLoader::ImageLoader(Options options) : state_(std::make_shared<State>(std::move(options))) {}

ImageLoader::~ImageLoader() {
  // Fetches nobody will see the end of.
  for (auto& [url, op] : state_->operations) {
    if (op->cancelFetch) op->cancelFetch();
  }
  state_->operations.clear();
  state_->waitingFetches.clear();
  state_->runningFetches = 0;
}

bool ImageLoader::isLoadableURL(const std::string& url) {
  auto startsWith = [&](const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    if (url.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

void ImageLoader::setImage(const std::shared_ptr<ImageView>& view, const std::string& url, ImagePtr placeholder,
                           ImageLoadCompletion completion, bool autoSet) {
  State& s = *state_;
  if (!view) return;
  s.detachView(view.get());

  view->setImage(std::move(placeholder));

  ImageLoadResult result;
  result.url = url;
  if (!isLoadableURL(url)) {
    result.error = makeError(ImageLoadErrorCode::BadUrl, kMessageBadUrl);
    if (completion) completion(result);
    return;
  }
  if (ImagePtr cached = s.cacheGet(url)) {
    result.image = cached;
    result.cacheType = ImageCacheType::Memory;
    if (autoSet) view->setImage(cached);
    if (completion) completion(result);
    return;
  }

  State::ViewSlot& slot = s.views[view.get()];
  slot.token = s.nextId++;
  slot.url = url;
  State::Waiter waiter;
  waiter.id = s.nextId++;
  waiter.view = view;
  waiter.viewKey = view.get();
  waiter.viewToken = slot.token;
  waiter.completion = std::move(completion);
  waiter.autoSet = autoSet;
  slot.waiterId = waiter.id;

  auto existing = s.operations.find(url);
  if (existing != s.operations.end()) {
    existing->second->waiters.push_back(std::move(waiter));
    return;
  }
  auto op = std::make_shared<State::Operation>();
  op->id = s.nextId++;
  op->url = url;
  op->waiters.push_back(std::move(waiter));
  s.operations[url] = op;
  s.start(op);
}

void ImageLoader::cancel(const ImageView& view) { state_->detachView(&view); }

std::string ImageLoader::pendingURL(const ImageView& view) const {
  auto it = state_->views.find(&view);
  if (it == state_->views.end()) return "";  // a picture being scaled for the view is still pending
  return it->second.url;
}

ImagePtr ImageLoader::loadImageSynchronously(const std::string& url, double timeoutSeconds) {
  if (!isLoadableURL(url) || !state_->options.fetch) return nullptr;
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<ImageFetchReply> reply;
  };
  auto shared = std::make_shared<Shared>();
  std::function<void()> cancel = state_->options.fetch(url, [shared](ImageFetchReply reply) {
    std::lock_guard lock(shared->mutex);
    shared->reply = std::move(reply);
    shared->cv.notify_all();
  });
  std::optional<ImageFetchReply> reply;
  {
    std::unique_lock lock(shared->mutex);
    const auto limit = std::chrono::duration<double>(timeoutSeconds < 0 ? 0 : timeoutSeconds);
    shared->cv.wait_for(lock, limit, [&] { return shared->reply.has_value(); });
    reply = std::move(shared->reply);
  }
  if (!reply) {
    if (cancel) cancel();
    return nullptr;
  }
  if (reply->errorCode || reply->status < 200 || reply->status > 299) return nullptr;
  return decodeBytes(reply->body, state_->options.decodeLimits).first;
}

ImagePtr ImageLoader::memoryCachedImage(const std::string& url) const {
  std::lock_guard lock(state_->cacheMutex);
  auto it = state_->index.find(url);
  return it == state_->index.end() ? nullptr : it->second->second;
}

bool ImageLoader::diskCacheContains(const std::string& url) const {
  auto path = state_->diskPath(url);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

std::size_t ImageLoader::memoryCacheCount() const {
  std::lock_guard lock(state_->cacheMutex);
  return state_->lru.size();
}

std::size_t ImageLoader::memoryCacheBytes() const {
  std::lock_guard lock(state_->cacheMutex);
  return state_->cachedBytes;
}

void ImageLoader::clearMemoryCache() {
  std::lock_guard lock(state_->cacheMutex);
  state_->lru.clear();
  state_->index.clear();
  state_->cachedBytes = 0;
}

void ImageLoader::clearDiskCache() {
  const fs::path& dir = state_->options.diskCacheDirectory;
  if (dir.empty()) return;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code removeError;
    if (it->is_regular_file(removeError)) fs::remove(it->path(), removeError);
  }
}

std::size_t ImageLoader::activeFetchCount() const { return state_->operations.size(); }

std::size_t ImageLoader::runningFetchCount() const { return state_->runningFetches; }

}  // namespace melvo::platform
