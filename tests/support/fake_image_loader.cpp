/*
 * Keeps each asynchronous request in a growing vector and lets the test settle it later. A request
 * starts out pending and stops being so through a completion, a failure, a cancel or a newer
 * request for the same view. Entries stay in the vector after that, so the URL lists show settled
 * requests too. Lookups compare the view's address, while a weak pointer decides at the end
 * whether there is still a view to deliver to.
 */
#include "support/fake_image_loader.h"

#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::test {

using platform::ImageCacheType;
using platform::ImageLoadResult;
using platform::ImagePtr;
using platform::ImageView;

FakeImageLoader::FakeImageLoader() : platform::ImageLoader(platform::ImageLoader::Options{}) {}

std::shared_ptr<FakeImageLoader> FakeImageLoader::install(platform::World& world) {
  auto fake = std::make_shared<FakeImageLoader>();
  melvo::test::setService<platform::ImageLoader>(world, fake);
  return fake;
}

void FakeImageLoader::setImage(const std::shared_ptr<ImageView>& view, const std::string& url, ImagePtr placeholder,
                               platform::ImageLoadCompletion completion, bool autoSet) {
  if (!view) return;
  // Retiring the old request before the new one is pushed keeps at most one pending per view. The
  // old completion is dropped without being called.
  if (Request* old = pendingFor(*view)) {
    old->pending = false;
    old->superseded = true;
  }
  // Has to run before placeholder is moved into the request below.
  view->setImage(placeholder);
  Request request;
  request.view = view;
  request.viewKey = view.get();
  request.url = url;
  request.placeholder = std::move(placeholder);
  request.autoSet = autoSet;
  request.completion = std::move(completion);
  requests_.push_back(std::move(request));
}

void FakeImageLoader::cancel(const ImageView& view) {
  if (Request* old = pendingFor(view)) {
    old->pending = false;
    old->superseded = true;
  }
}

std::string FakeImageLoader::pendingURL(const ImageView& view) const {
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
    if (it->viewKey == &view && it->pending) return it->url;
  }
  return "";
}

// The timeout is ignored, since the answer is immediate. The URL is recorded even when no picture
// is registered for it.
ImagePtr FakeImageLoader::loadImageSynchronously(const std::string& url, double) {
  syncRequests.push_back(url);
  auto it = syncImages.find(url);
  return it == syncImages.end() ? nullptr : it->second;
}

std::vector<std::string> FakeImageLoader::urlsFor(const ImageView& view) const {
  std::vector<std::string> out;
  for (const Request& r : requests_) {
    if (r.viewKey == &view) out.push_back(r.url);
  }
  return out;
}

std::vector<std::string> FakeImageLoader::urls() const {
  std::vector<std::string> out;
  for (const Request& r : requests_) out.push_back(r.url);
  return out;
}

std::size_t FakeImageLoader::pendingCount() const {
  std::size_t n = 0;
  for (const Request& r : requests_) n += r.pending ? 1 : 0;
  return n;
}

FakeImageLoader::Request* FakeImageLoader::pendingFor(const ImageView& view) {
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
    if (it->viewKey == &view && it->pending) return &*it;
  }
  return nullptr;
}

// Clearing pending first means a completion that asks again for the same view adds a new request
// without marking this one superseded. When the view is gone the request still counts as settled,
// but its completion is not called.
void FakeImageLoader::finish(Request& request, const ImageLoadResult& result) {
  request.pending = false;
  auto view = request.view.lock();
  if (!view) return;
  if (result.image && request.autoSet) view->setImage(result.image);
  // Copied: the completion may ask for more pictures, which grows requests_.
  platform::ImageLoadCompletion completion = request.completion;
  // The request reference may dangle once this call has grown the vector, so nothing may read it
  // afterwards.
  if (completion) completion(result);
}

bool FakeImageLoader::complete(const ImageView& view, ImagePtr image, ImageCacheType cacheType) {
  Request* request = pendingFor(view);
  if (!request) return false;
  ImageLoadResult result;
  result.image = std::move(image);
  result.cacheType = cacheType;
  result.url = request->url;
  // A null picture becomes an Undecodable error, so the completion sees a failure and the
  // placeholder stays.
  if (!result.image) {
    platform::ImageLoadError error;
    error.code = platform::ImageLoadErrorCode::Undecodable;
    error.message = "no picture";
    result.error = error;
  }
  finish(*request, result);
  return true;
}

int FakeImageLoader::completeURL(const std::string& url, ImagePtr image, ImageCacheType cacheType) {
  // The views are gathered first because a completion may add requests, which would invalidate an
  // iteration over requests_. Two views waiting for one URL give 2.
  std::vector<const ImageView*> views;
  for (const Request& r : requests_) {
    if (r.pending && r.url == url) views.push_back(r.viewKey);
  }
  int n = 0;
  for (const ImageView* view : views) n += complete(*view, image, cacheType) ? 1 : 0;
  return n;
}

bool FakeImageLoader::fail(const ImageView& view, const std::string& message) {
  Request* request = pendingFor(view);
  if (!request) return false;
  ImageLoadResult result;
  result.url = request->url;
  platform::ImageLoadError error;
  error.code = platform::ImageLoadErrorCode::Transport;
  error.message = message;
  result.error = error;
  finish(*request, result);
  return true;
}

}  // namespace melvo::test
