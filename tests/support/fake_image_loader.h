#pragma once
// A recording image loader for screen tests: records every URL asked for per view, shows the
// placeholder, and completes only when the test says so (with a picture or an error, from a
// cache or not). Asking again for a view supersedes its earlier request, as the real loader
// does: a superseded request can no longer be completed.
//
//   auto loader = melvo::test::FakeImageLoader::install(world());
//   ... the screen loads its artwork ...
//   EXPECT_EQ(loader->urlsFor(*cell->imageView()), std::vector<std::string>{".../a-150x150.jpg"});
//   loader->complete(*cell->imageView(), someImage);
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/image_loader.h"

namespace melvo::platform {
class World;
}

namespace melvo::test {

class FakeImageLoader : public platform::ImageLoader {
 public:
  struct Request {
    std::weak_ptr<platform::ImageView> view;
    const platform::ImageView* viewKey = nullptr;
    std::string url;
    platform::ImagePtr placeholder;
    bool autoSet = true;
    platform::ImageLoadCompletion completion;
    bool pending = true;      // not completed, cancelled or superseded yet
    bool superseded = false;  // another request for the view, or cancel()
  };

  FakeImageLoader();
  // Puts a new fake in the World in place of the real loader.
  static std::shared_ptr<FakeImageLoader> install(platform::World& world);

  void setImage(const std::shared_ptr<platform::ImageView>& view, const std::string& url,
                platform::ImagePtr placeholder, platform::ImageLoadCompletion completion, bool autoSet = true) override;
  void cancel(const platform::ImageView& view) override;
  std::string pendingURL(const platform::ImageView& view) const override;
  // Answers the picture registered with syncImages (nullptr when none) and records the URL.
  platform::ImagePtr loadImageSynchronously(const std::string& url, double timeoutSeconds) override;

  // Every request in order; the URLs asked for one view in order; every URL in order.
  const std::vector<Request>& requests() const { return requests_; }
  std::vector<std::string> urlsFor(const platform::ImageView& view) const;
  std::vector<std::string> urls() const;
  std::size_t pendingCount() const;

  // Completes the view's pending request: sets the picture (when autoSet) and calls the
  // completion. False when the view has nothing pending.
  bool complete(const platform::ImageView& view, platform::ImagePtr image,
                platform::ImageCacheType cacheType = platform::ImageCacheType::None);
  // Completes every pending request of the URL the same way; answers how many.
  int completeURL(const std::string& url, platform::ImagePtr image,
                  platform::ImageCacheType cacheType = platform::ImageCacheType::None);
  // Fails the view's pending request (the placeholder stays).
  bool fail(const platform::ImageView& view, const std::string& message = "failed");

  // Pictures answered by loadImageSynchronously, and the URLs it was asked for.
  std::map<std::string, platform::ImagePtr> syncImages;
  std::vector<std::string> syncRequests;

 private:
  Request* pendingFor(const platform::ImageView& view);
  void finish(Request& request, const platform::ImageLoadResult& result);

  std::vector<Request> requests_;
};

}  // namespace melvo::test
