#include "foundation_ui/image_loading.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>
#include <unordered_map>

#include "foundation_ui/image_urls.h"
#include "foundation/value_guards.h"
#include "platform/device/device_info.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

namespace melvo {

namespace {

using platform::ImageView;
using ImageViewPtr = std::shared_ptr<ImageView>;

// Sizes are pixels; a negative or unreadable size counts as 0 when truncated.
unsigned long truncated(double size) {
  if (!(size > 0)) return 0;
  if (size >= 4294967295.0) return 4294967295ul;
  return static_cast<unsigned long>(size);
}

std::string artworkURL(const std::string& url, double size) {
  return size != 0 ? Util_n::getImageSize(truncated(size), std::string_view(url)) : url;
}

// A video size whose height is 0 is not rewritten.
std::string videoURL(const std::string& url, const platform::Size& size) {
  if (size.height == 0) return url;
  return Util_n::getImageFromSize(size, std::string_view(url));
}

// What happens when the loader is done (main loop).
void show(const std::weak_ptr<ImageView>& weakView, const platform::ImageLoadResult& result,
          const Util_n::LoadCompletion& completion, const Util_n::LoadCompletion& failure) {
  if (result.error || !result.image) {
    if (failure) failure();
    return;
  }
  ImageViewPtr view = weakView.lock();
  if (!view) return;
  const platform::ImagePtr image = result.image;
  if (result.cacheType != platform::ImageCacheType::None && view->image() == image) {
    // Already on show (a reused cell): no fade, no flicker.
    view->setImage(image);
    if (completion) completion();
    return;
  }
  platform::View::transition(
      view, ImageLoading::kFadeInDuration, platform::kAnimationTransitionCrossDissolve,
      [weakView, image] {
        if (auto v = weakView.lock()) v->setImage(image);
      },
      [completion](bool) {
        if (completion) completion();
      });
}

// Asks the image loader for the view's picture, the current one as the placeholder.
void askLoader(const std::string& url, const ImageViewPtr& view, Util_n::LoadCompletion completion,
               Util_n::LoadCompletion failure) {
  std::weak_ptr<ImageView> weakView = view;
  platform::ImageLoader::shared().setImage(
      view, url, view->image(),
      [weakView, completion = std::move(completion), failure = std::move(failure)](
          const platform::ImageLoadResult& result) { show(weakView, result, completion, failure); },
      /*autoSet=*/false);
}

// The asks of the background-hop loaders not yet handed to the image loader. They go to the
// main loop together: the first ask of a turn queues one main-loop task, which hands over every
// ask made until it runs, in the order made. An ask overtaken by a later one for the same view
// is dropped there, as the loader would drop its request at once (a scrolled list refills a
// reused cell's artwork before the first ask is handed over; asking for the old picture would
// only start a fetch to cancel it). One set per World; asks may come from any thread.
class PendingArtworkAsks {
 public:
  struct Ask {
    std::string url;
    std::weak_ptr<ImageView> view;
    Util_n::LoadCompletion completion;
    Util_n::LoadCompletion failure;
  };

  // Queues the ask in place of an earlier one for the view; true when no task is queued yet.
  bool add(const ImageView* key, Ask ask) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = latest_.find(key); it != latest_.end()) asks_[it->second].reset();
    latest_[key] = asks_.size();
    asks_.emplace_back(std::move(ask));
    const bool first = !queued_;
    queued_ = true;
    return first;
  }
  // Drops the view's ask, if one is queued.
  void drop(const ImageView* key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = latest_.find(key);
    if (it == latest_.end()) return;
    asks_[it->second].reset();
    latest_.erase(it);
  }
  // Every ask still standing, in order; the next ask queues a task again.
  std::vector<std::optional<Ask>> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::optional<Ask>> asks;
    asks.swap(asks_);
    latest_.clear();
    queued_ = false;
    return asks;
  }

 private:
  std::mutex mutex_;
  std::vector<std::optional<Ask>> asks_;  // an overtaken ask is emptied
  std::unordered_map<const ImageView*, std::size_t> latest_;
  bool queued_ = false;
};

PendingArtworkAsks& pendingAsks() { return platform::World::current().service<PendingArtworkAsks>(); }

// The background hop: the ask reaches the image loader on the main loop, on a later turn.
void hop(std::string url, const ImageViewPtr& view, Util_n::LoadCompletion completion,
         Util_n::LoadCompletion failure) {
  if (!platform::World::exists()) return;
  const bool queueTask =
      pendingAsks().add(view.get(), {std::move(url), view, std::move(completion), std::move(failure)});
  if (!queueTask) return;
  platform::DispatchQueue::main().async([] {
    if (!platform::World::exists()) return;
    for (std::optional<PendingArtworkAsks::Ask>& ask : pendingAsks().take()) {
      if (!ask) continue;  // a later ask for the view was made
      if (ImageViewPtr view = ask->view.lock()) {
        askLoader(ask->url, view, std::move(ask->completion), std::move(ask->failure));
      }
    }
  });
}

bool usable(const Value* url, const ImageViewPtr& view) { return view && Util::isNonEmptyString(url); }
const std::string& text(const Value* url) { return url->get_ref<const std::string&>(); }

double height(const ImageViewPtr& view) { return view->bounds().size.height; }
double width(const ImageViewPtr& view) { return view->bounds().size.width; }

}  // namespace

void Util_n::loadImage(const Value* url, const ImageViewPtr& view) {
  if (!usable(url, view)) return;
  hop(artworkURL(text(url), 2 * height(view)), view, nullptr, nullptr);
}

void Util_n::loadImageWithResolution(const Value* url, const ImageViewPtr& view, bool withResolution) {
  if (!usable(url, view)) return;
  const double size = withResolution ? height(view) : 2 * height(view);
  hop(artworkURL(text(url), size), view, nullptr, nullptr);
}

void Util_n::loadImage(const Value* url, const ImageViewPtr& view, LoadCompletion completion) {
  if (!usable(url, view)) return;
  hop(artworkURL(text(url), 2 * height(view)), view, std::move(completion), nullptr);
}

void Util_n::loadImage(const Value* url, const ImageViewPtr& view, double atSize, LoadCompletion completion) {
  if (!usable(url, view)) return;
  hop(artworkURL(text(url), atSize), view, std::move(completion), nullptr);
}

void Util_n::loadImage(const Value* url, const ImageViewPtr& view, double atSize, LoadCompletion completion,
                       LoadCompletion failure) {
  if (!usable(url, view)) {
    if (failure) failure();
    return;
  }
  hop(artworkURL(text(url), atSize), view, std::move(completion), std::move(failure));
}

void Util_n::loadImage(const Value* url, const ImageViewPtr& view, const platform::Size& withSize, bool forVideo,
                       LoadCompletion completion) {
  if (!usable(url, view)) return;
  const std::string rewritten = forVideo ? videoURL(text(url), {withSize.width * 2, withSize.height * 2})
                                         : artworkURL(text(url), withSize.width * 2);
  hop(rewritten, view, std::move(completion), nullptr);
}

void Util_n::loadImage(const Value* url, const platform::Size& withSize, const ImageViewPtr& view) {
  if (!usable(url, view)) return;
  hop(videoURL(text(url), {withSize.width * 2, withSize.height * 2}), view, nullptr, nullptr);
}

void Util_n::loadImageFromSize(const Value* url, const ImageViewPtr& view, const platform::Size& fromSize,
                               LoadCompletion completion) {
  if (!usable(url, view)) return;
  hop(videoURL(text(url), fromSize), view, std::move(completion), nullptr);
}

void Util_n::cancelImageLoad(const ImageViewPtr& view) {
  if (!view || !platform::World::exists()) return;
  pendingAsks().drop(view.get());
  platform::ImageLoader::shared().cancel(*view);
}

void Util_n::loadImageWithoutThreading(const Value* url, const ImageViewPtr& view, LoadCompletion completion) {
  if (!usable(url, view)) return;
  askLoader(artworkURL(text(url), 2 * width(view)), view, std::move(completion), nullptr);
}

void Util_n::loadImageWithoutThreading(const Value* url, const ImageViewPtr& view, double atSize,
                                       LoadCompletion completion) {
  if (!usable(url, view)) return;
  askLoader(artworkURL(text(url), atSize), view, std::move(completion), nullptr);
}

// ---- launch images and screen classes ----

const char* Util::launchImageNameForHeight(double height) {
  if (height > 736) return kLaunchImage2436h;
  if (height > 667) return kLaunchImage736h;
  if (height > 568) return kLaunchImage667h;
  if (height > 480) return kLaunchImage568h;
  return kLaunchImageDefault;
}

platform::ImagePtr Util::defaultImage() { return defaultImageForOrientation(/*portrait=*/1); }

platform::ImagePtr Util::defaultImageForOrientation(int /*orientation*/) {
  if (!platform::World::exists()) return nullptr;
  const double height = platform::Screen::main().bounds().size.height;
  return platform::ImageRegistry::shared().find(launchImageNameForHeight(height));
}

bool Util::needsHiRes() {
  if (!platform::World::exists()) return false;
  auto& world = platform::World::current();
  if (world.service<platform::DeviceInfo>().idiom() != platform::UserInterfaceIdiom::Phone) return false;
  const double height = platform::Screen::main().bounds().size.height;
  return height == 667 || height == 736 || height == 812 || height == 896;
}

}  // namespace melvo
