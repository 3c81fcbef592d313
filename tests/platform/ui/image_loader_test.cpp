// The image loader on a scripted transport: caches, reuse of views, cancellation and bad bytes.
// (Loading over HTTP from the local service is covered by the foundation loader tests.)
#include "platform/ui/image_loader.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <fstream>
#include <thread>
#include <filesystem>
#include <mutex>

#include "platform/crypto/digest.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image_codec.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;

// A transport that holds every fetch until the test answers it.
class ScriptedFetch {
 public:
  struct Pending {
    std::string url;
    ImageFetchCallback callback;
    bool cancelled = false;
  };

  ImageFetch fetch() {
    return [this](const std::string& url, ImageFetchCallback callback) -> std::function<void()> {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::make_shared<Pending>(Pending{url, std::move(callback)}));
      urls_.push_back(url);
      std::weak_ptr<Pending> weak = pending_.back();
      return [this, weak] {
        std::lock_guard lock(mutex_);
        if (auto p = weak.lock()) p->cancelled = true;
        ++cancels_;
      };
    };
  }

  // Answers the oldest fetch of the URL (cancelled or not: a reply can cross a cancel).
  bool answer(const std::string& url, ImageFetchReply reply) {
    std::shared_ptr<Pending> p;
    {
      std::lock_guard lock(mutex_);
      for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it)->url == url) {
          p = *it;
          pending_.erase(it);
          break;
        }
      }
    }
    if (!p) return false;
    p->callback(std::move(reply));
    return true;
  }
  bool answerBytes(const std::string& url, const std::string& body, int status = 200) {
    ImageFetchReply reply;
    reply.status = status;
    reply.body = body;
    return answer(url, std::move(reply));
  }

  std::vector<std::string> urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  int cancels() const {
    std::lock_guard lock(mutex_);
    return cancels_;
  }
  bool cancelledPending(const std::string& url) const {
    std::lock_guard lock(mutex_);
    for (const auto& p : pending_) {
      if (p->url == url) return p->cancelled;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<Pending>> pending_;
  std::vector<std::string> urls_;
  int cancels_ = 0;
};

std::string pngOf(int w, int h, const Color& color) {
  auto bytes = ImageCodec::encodePNG(*Image::filled(w, h, color));
  return std::string(bytes.begin(), bytes.end());
}

// A PNG header that claims a huge picture (the decompression bomb's trick).
std::string claimedHugePng() {
  std::string png = pngOf(4, 4, Color::redColor());
  // IHDR width and height live at bytes 16..23, big-endian.
  auto put = [&](size_t at, uint32_t v) {
    png[at] = static_cast<char>(v >> 24);
    png[at + 1] = static_cast<char>(v >> 16);
    png[at + 2] = static_cast<char>(v >> 8);
    png[at + 3] = static_cast<char>(v);
  };
  put(16, 100000);
  put(20, 100000);
  return png;
}

struct Outcome {
  int calls = 0;
  ImageLoadResult last;
};

class ImageLoaderTest : public melvo::test::WorldTest {
 protected:
  void SetUp() override { makeLoader(); }

  void makeLoader(std::size_t maxBytes = ImageLoader::kDefaultMemoryCacheBytes,
                  std::size_t maxCount = ImageLoader::kDefaultMemoryCacheCount) {
    ImageLoader::Options options;
    options.fetch = transport.fetch();
    options.diskCacheDirectory = cacheDir();
    options.cacheFileName = [](const std::string& url) { return crypto::sha1Hex(url); };
    options.memoryCacheMaxBytes = maxBytes;
    options.memoryCacheMaxCount = maxCount;
    loader = std::make_unique<ImageLoader>(std::move(options));
  }
  fs::path cacheDir() const { return tw.root() / "Caches" / ImageLoader::kDiskCacheFolder; }

  ImageLoadCompletion record(Outcome& out) {
    return [&out](const ImageLoadResult& r) {
      ++out.calls;
      out.last = r;
    };
  }
  // Waits for the worker's decode to post back.
  void settle() { world().runUntilIdle(); }

  ScriptedFetch transport;
  std::unique_ptr<ImageLoader> loader;
  ImagePtr placeholder = Image::filled(2, 2, Color::grayColor());
};

const char* kUrlA = "http://127.0.0.1:9/artwork/a-150x150.png";
const char* kUrlB = "http://127.0.0.1:9/artwork/b-150x150.png";

TEST_F(ImageLoaderTest, FetchedPictureIsSetAndCachedInMemoryAndOnDisk) {
  auto view = ImageView::create({0, 0, 40, 40});
  Outcome out;
  loader->setImage(view, kUrlA, placeholder, record(out));
  EXPECT_EQ(view->image(), placeholder);
  EXPECT_EQ(loader->pendingURL(*view), kUrlA);
  ASSERT_TRUE(transport.answerBytes(kUrlA, pngOf(150, 150, Color::redColor())));
  settle();

  ASSERT_EQ(out.calls, 1);
  ASSERT_TRUE(out.last.image);
  EXPECT_FALSE(out.last.error);
  EXPECT_EQ(out.last.cacheType, ImageCacheType::None);
  EXPECT_EQ(out.last.url, kUrlA);
  EXPECT_EQ(view->image(), out.last.image);
  EXPECT_EQ(out.last.image->pixelWidth(), 150);
  EXPECT_EQ(loader->pendingURL(*view), "");
  EXPECT_EQ(loader->memoryCachedImage(kUrlA), out.last.image);
  EXPECT_TRUE(loader->diskCacheContains(kUrlA));
  // The file is named by the URL's hash, never by the URL.
  EXPECT_TRUE(fs::exists(cacheDir() / crypto::sha1Hex(kUrlA)));
}

// A fetched picture for a view in a window is set once it is scaled for the view on the worker:
// the first frame that shows it (a page's artwork coming in while the page slides) copies it.
TEST_F(ImageLoaderTest, APictureForAViewInAWindowIsSetOnceScaledForIt) {
  Screen::main().setScale(2);
  auto window = Window::createForScreen();
  auto view = ImageView::create({10, 10, 100, 60});
  window->addSubview(view);
  Outcome out;
  bool keptWhenSet = false;
  loader->setImage(view, kUrlA, placeholder, [&](const ImageLoadResult& r) {
    record(out)(r);
    keptWhenSet = r.image && view->image() == r.image && ScaledPicture::isKept(*r.image, 200, 120);
  });
  ASSERT_TRUE(transport.answerBytes(kUrlA, pngOf(300, 180, Color::redColor())));
  settle();
  ASSERT_EQ(out.calls, 1);
  EXPECT_EQ(view->image(), out.last.image);
  EXPECT_TRUE(keptWhenSet) << "set before it was scaled for the view";
}

// While a fetched picture is scaled for its view, the request is still the view's: asked for
// another picture or cancelled meanwhile, the first is never set and its completion never runs.
TEST_F(ImageLoaderTest, AViewAskedAgainWhileItsPictureIsScaledNeverGetsIt) {
  Screen::main().setScale(2);
  const struct {
    const char* what;
    std::function<void(ImageLoader&, const std::shared_ptr<ImageView>&, Outcome&)> meanwhile;
  } cases[] = {
      {"asked for another", [this](ImageLoader& l, const std::shared_ptr<ImageView>& v,
                                   Outcome& o) { l.setImage(v, kUrlB, placeholder, record(o)); }},
      {"cancelled", [](ImageLoader& l, const std::shared_ptr<ImageView>& v, Outcome&) { l.cancel(*v); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    makeLoader();
    loader->clearDiskCache();  // the case before stored the picture
    auto window = Window::createForScreen();
    auto view = ImageView::create({10, 10, 100, 60});
    window->addSubview(view);
    Outcome outA, outB;
    loader->setImage(view, kUrlA, placeholder, record(outA));
    ASSERT_TRUE(transport.answerBytes(kUrlA, pngOf(300, 180, Color::redColor())));
    // The decoded picture is back on the loop (cached), its scaling for the view under way.
    ASSERT_TRUE(world().runUntil([&] { return loader->memoryCachedImage(kUrlA) != nullptr; }));
    ASSERT_EQ(loader->pendingURL(*view), kUrlA);
    c.meanwhile(*loader, view, outB);
    settle();
    EXPECT_EQ(outA.calls, 0);
    EXPECT_NE(view->image(), loader->memoryCachedImage(kUrlA));
  }
}

TEST_F(ImageLoaderTest, MemoryHitCompletesAtOnceWithTheSamePicture) {
  auto view = ImageView::create();
  Outcome first, second;
  loader->setImage(view, kUrlA, placeholder, record(first));
  transport.answerBytes(kUrlA, pngOf(8, 8, Color::blueColor()));
  settle();
  ASSERT_TRUE(first.last.image);

  auto reused = ImageView::create();
  loader->setImage(reused, kUrlA, placeholder, record(second));
  ASSERT_EQ(second.calls, 1);  // before any loop turn
  EXPECT_EQ(second.last.cacheType, ImageCacheType::Memory);
  EXPECT_EQ(second.last.image, first.last.image);
  EXPECT_EQ(transport.urls().size(), 1u);
}

TEST_F(ImageLoaderTest, DiskHitAfterMemoryIsClearedOrAfterARestart) {
  auto view = ImageView::create();
  Outcome out;
  loader->setImage(view, kUrlA, placeholder, record(out));
  transport.answerBytes(kUrlA, pngOf(8, 8, Color::greenColor()));
  settle();

  loader->clearMemoryCache();
  makeLoader();  // a new loader on the same folder, as after a restart
  Outcome again;
  loader->setImage(view, kUrlA, placeholder, record(again));
  settle();
  ASSERT_EQ(again.calls, 1);
  EXPECT_EQ(again.last.cacheType, ImageCacheType::Disk);
  ASSERT_TRUE(again.last.image);
  EXPECT_TRUE(again.last.image->samePixels(*out.last.image));
  EXPECT_EQ(transport.urls().size(), 1u);

  loader->clearDiskCache();
  loader->clearMemoryCache();
  EXPECT_FALSE(loader->diskCacheContains(kUrlA));
}

TEST_F(ImageLoaderTest, DamagedDiskFileIsDroppedAndTheUrlFetchedAgain) {
  fs::create_directories(cacheDir());
  { std::ofstream(cacheDir() / crypto::sha1Hex(kUrlA)) << "not a picture"; }
  auto view = ImageView::create();
  Outcome out;
  loader->setImage(view, kUrlA, placeholder, record(out));
  settle();
  EXPECT_EQ(out.calls, 0);
  ASSERT_EQ(transport.urls().size(), 1u);
  transport.answerBytes(kUrlA, pngOf(4, 4, Color::redColor()));
  settle();
  ASSERT_EQ(out.calls, 1);
  EXPECT_EQ(out.last.cacheType, ImageCacheType::None);
  EXPECT_TRUE(out.last.image);
}

// A view reused for another URL must never get the first URL's picture, whichever reply comes
// first.
TEST_F(ImageLoaderTest, LateReplyForAReusedViewIsDropped) {
  auto view = ImageView::create();
  Outcome outA, outB;
  loader->setImage(view, kUrlA, placeholder, record(outA));
  loader->setImage(view, kUrlB, placeholder, record(outB));
  EXPECT_TRUE(transport.cancelledPending(kUrlA));  // nobody else waits for A

  transport.answerBytes(kUrlB, pngOf(4, 4, Color::blueColor()));
  settle();
  transport.answerBytes(kUrlA, pngOf(4, 4, Color::redColor()));  // crosses the cancel
  settle();

  EXPECT_EQ(outA.calls, 0);
  ASSERT_EQ(outB.calls, 1);
  EXPECT_EQ(view->image(), outB.last.image);
  EXPECT_TRUE(view->image()->pixelColor(0, 0).isClose(Color::blueColor()));
}

TEST_F(ImageLoaderTest, SharedFetchKeepsServingTheOtherViewWhenOneIsReused) {
  auto v1 = ImageView::create();
  auto v2 = ImageView::create();
  Outcome o1, o2, o1b;
  loader->setImage(v1, kUrlA, placeholder, record(o1));
  loader->setImage(v2, kUrlA, placeholder, record(o2));
  EXPECT_EQ(transport.urls().size(), 1u);  // one fetch for both
  loader->setImage(v1, kUrlB, placeholder, record(o1b));
  EXPECT_FALSE(transport.cancelledPending(kUrlA));  // v2 still waits

  transport.answerBytes(kUrlA, pngOf(4, 4, Color::redColor()));
  settle();
  EXPECT_EQ(o1.calls, 0);
  EXPECT_EQ(o2.calls, 1);
  EXPECT_EQ(v1->image(), placeholder);  // still waiting for B
  EXPECT_EQ(v2->image(), o2.last.image);
}

// However a view is given another picture while its first one is on the way (and another view
// keeps that fetch going), the first picture never lands on it.
TEST_F(ImageLoaderTest, ViewGivenAnotherPictureNeverGetsTheFirstOne) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<ImageView>&, Outcome&)> reuse;
    std::string pendingAfter;  // the view's pending address once given the other picture
    bool showsPlaceholder;     // else the picture cached for kUrlB
  };
  ImagePtr cachedB;
  const Case cases[] = {
      {"another address, fetched",
       [&](const std::shared_ptr<ImageView>& v, Outcome& o) { loader->setImage(v, kUrlB, placeholder, record(o)); },
       kUrlB, true},
      {"a picture in the memory cache",
       [&](const std::shared_ptr<ImageView>& v, Outcome& o) { loader->setImage(v, kUrlB, placeholder, record(o)); },
       "", false},
      {"an address that cannot load",
       [&](const std::shared_ptr<ImageView>& v, Outcome& o) { loader->setImage(v, "", placeholder, record(o)); },
       "", true},
      {"cancelled", [&](const std::shared_ptr<ImageView>& v, Outcome&) { loader->cancel(*v); }, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeLoader();
    if (!c.showsPlaceholder) {
      auto warm = ImageView::create();
      Outcome o;
      loader->setImage(warm, kUrlB, placeholder, record(o));
      transport.answerBytes(kUrlB, pngOf(4, 4, Color::blueColor()));
      settle();
      ASSERT_TRUE(o.last.image);
      cachedB = o.last.image;
    }
    auto reused = ImageView::create();
    auto other = ImageView::create();
    Outcome first, second, kept;
    loader->setImage(reused, kUrlA, placeholder, record(first));
    loader->setImage(other, kUrlA, placeholder, record(kept));
    c.reuse(reused, second);
    EXPECT_EQ(loader->pendingURL(*reused), c.pendingAfter);
    ASSERT_TRUE(transport.answerBytes(kUrlA, pngOf(4, 4, Color::redColor())));
    settle();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(kept.calls, 1);
    ASSERT_TRUE(other->image());
    EXPECT_TRUE(other->image()->pixelColor(0, 0).isClose(Color::redColor()));
    EXPECT_EQ(reused->image(), c.showsPlaceholder ? placeholder : cachedB);
    transport.answerBytes(kUrlB, pngOf(4, 4, Color::blueColor()));
    settle();
    loader->clearDiskCache();
  }
}

// An address looked for on disk in vain is fetched again each time it is asked for while it is
// not stored, and read from disk once this loader has stored it.
TEST_F(ImageLoaderTest, AddressNotOnDiskIsFetchedAgainAndReadFromDiskOnceStored) {
  auto view = ImageView::create();
  Outcome failed, fetched, fromDisk;
  loader->setImage(view, kUrlA, placeholder, record(failed));
  ASSERT_TRUE(transport.answerBytes(kUrlA, "", 503));
  settle();
  ASSERT_EQ(failed.calls, 1);
  EXPECT_TRUE(failed.last.error);

  loader->setImage(view, kUrlA, placeholder, record(fetched));
  ASSERT_EQ(transport.urls().size(), 2u);
  ASSERT_TRUE(transport.answerBytes(kUrlA, pngOf(4, 4, Color::redColor())));
  settle();
  ASSERT_EQ(fetched.calls, 1);
  EXPECT_EQ(fetched.last.cacheType, ImageCacheType::None);

  loader->clearMemoryCache();
  loader->setImage(view, kUrlA, placeholder, record(fromDisk));
  settle();
  ASSERT_EQ(fromDisk.calls, 1);
  EXPECT_EQ(fromDisk.last.cacheType, ImageCacheType::Disk);
  EXPECT_EQ(transport.urls().size(), 2u);
}

TEST_F(ImageLoaderTest, CancelDropsTheCompletionAndTheFetch) {
  auto view = ImageView::create();
  Outcome out;
  loader->setImage(view, kUrlA, placeholder, record(out));
  loader->cancel(*view);
  EXPECT_EQ(transport.cancels(), 1);
  EXPECT_EQ(loader->activeFetchCount(), 0u);
  transport.answerBytes(kUrlA, pngOf(4, 4, Color::redColor()));
  settle();
  EXPECT_EQ(out.calls, 0);
  EXPECT_EQ(view->image(), placeholder);
}

// A screenful of artwork must not open a connection per picture: the fetches beyond the limit
// wait, start in order as slots free up (a failed fetch frees one too), and one cancelled
// while waiting never goes out.
TEST_F(ImageLoaderTest, FetchesBeyondTheLimitWaitTheirTurn) {
  const std::size_t limit = ImageLoader::kDefaultMaxConcurrentFetches;
  std::vector<std::string> urls;
  std::vector<std::shared_ptr<ImageView>> views;
  std::vector<Outcome> outs(limit + 3);
  for (std::size_t i = 0; i < limit + 3; ++i) {
    urls.push_back("http://127.0.0.1:9/artwork/n" + std::to_string(i) + "-150x150.png");
    views.push_back(ImageView::create());
    loader->setImage(views[i], urls[i], placeholder, record(outs[i]));
  }
  EXPECT_EQ(transport.urls(), std::vector<std::string>(urls.begin(), urls.begin() + limit));
  EXPECT_EQ(loader->runningFetchCount(), limit);
  EXPECT_EQ(loader->activeFetchCount(), limit + 3);

  loader->cancel(*views[limit]);  // the first waiting one
  transport.answerBytes(urls[0], pngOf(4, 4, Color::redColor()));
  settle();
  EXPECT_EQ(outs[0].calls, 1);
  ASSERT_EQ(transport.urls().size(), limit + 1);
  EXPECT_EQ(transport.urls().back(), urls[limit + 1]);  // the cancelled one was skipped

  transport.answerBytes(urls[1], "", 500);
  settle();
  EXPECT_EQ(outs[1].calls, 1);
  ASSERT_EQ(transport.urls().size(), limit + 2);
  EXPECT_EQ(transport.urls().back(), urls[limit + 2]);

  // Cancelling a running fetch frees its slot at once.
  loader->cancel(*views[2]);
  EXPECT_EQ(loader->runningFetchCount(), limit - 1);
  for (std::size_t i = 3; i < urls.size(); ++i) {
    if (i != limit) transport.answerBytes(urls[i], pngOf(4, 4, Color::blueColor()));
  }
  settle();
  EXPECT_EQ(loader->runningFetchCount(), 0u);
  EXPECT_EQ(loader->activeFetchCount(), 0u);
  EXPECT_EQ(outs[limit].calls, 0);
  EXPECT_EQ(outs[limit + 2].calls, 1);
  EXPECT_EQ(transport.urls().size(), limit + 2);
}

TEST_F(ImageLoaderTest, ViewGoneBeforeTheReplyIsHarmless) {
  Outcome out;
  {
    auto view = ImageView::create();
    loader->setImage(view, kUrlA, placeholder, record(out));
  }
  transport.answerBytes(kUrlA, pngOf(4, 4, Color::redColor()));
  settle();
  EXPECT_EQ(out.calls, 0);
  EXPECT_TRUE(loader->memoryCachedImage(kUrlA));  // the picture still serves the next view
}

TEST_F(ImageLoaderTest, AutoSetOffLeavesThePictureToTheCaller) {
  auto view = ImageView::create();
  Outcome out;
  loader->setImage(view, kUrlA, placeholder, record(out), /*autoSet=*/false);
  transport.answerBytes(kUrlA, pngOf(4, 4, Color::redColor()));
  settle();
  ASSERT_TRUE(out.last.image);
  EXPECT_EQ(view->image(), placeholder);
}

// Every bad reply: the completion reports an error, the placeholder stays, nothing is cached.
TEST_F(ImageLoaderTest, BadRepliesLeaveThePlaceholder) {
  const std::string png = pngOf(64, 64, Color::redColor());
  struct Case {
    const char* name;
    ImageFetchReply reply;
    ImageLoadErrorCode code;
  };
  ImageFetchReply truncated{200, png.substr(0, png.size() / 2), std::nullopt, ""};
  ImageFetchReply html{200, "<html><body>Not here</body></html>", std::nullopt, ""};
  ImageFetchReply empty{200, "", std::nullopt, ""};
  ImageFetchReply bomb{200, claimedHugePng(), std::nullopt, ""};
  ImageFetchReply notFound{404, png, std::nullopt, ""};
  ImageFetchReply dropped{0, "", -1005, "connection lost"};
  const Case cases[] = {
      {"truncated", truncated, ImageLoadErrorCode::Undecodable},
      {"non-image body", html, ImageLoadErrorCode::Undecodable},
      {"empty body", empty, ImageLoadErrorCode::Undecodable},
      {"dimension cap", bomb, ImageLoadErrorCode::Undecodable},
      {"status 404", notFound, ImageLoadErrorCode::BadStatus},
      {"transport failure", dropped, ImageLoadErrorCode::Transport},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = std::string(kUrlA) + "?case=" + std::to_string(n++);
    auto view = ImageView::create();
    Outcome out;
    loader->setImage(view, url, placeholder, record(out));
    transport.answer(url, c.reply);
    settle();
    ASSERT_EQ(out.calls, 1);
    EXPECT_FALSE(out.last.image);
    ASSERT_TRUE(out.last.error);
    EXPECT_EQ(out.last.error->code, c.code);
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_FALSE(loader->memoryCachedImage(url));
    EXPECT_FALSE(loader->diskCacheContains(url));
  }
}

TEST_F(ImageLoaderTest, UnloadableUrlsFailAtOnceWithoutAFetch) {
  for (const char* url : {"", "artwork/a.png", "file:///etc/passwd", "ftp://host/a.png", "http://"}) {
    SCOPED_TRACE(url);
    auto view = ImageView::create();
    Outcome out;
    loader->setImage(view, url, placeholder, record(out));
    ASSERT_EQ(out.calls, 1);
    ASSERT_TRUE(out.last.error);
    EXPECT_EQ(out.last.error->code, ImageLoadErrorCode::BadUrl);
    EXPECT_EQ(view->image(), placeholder);
  }
  EXPECT_TRUE(transport.urls().empty());
}

TEST_F(ImageLoaderTest, MemoryCacheIsBoundedLeastRecentlyUsedFirst) {
  const std::size_t oneImage = 10 * 10 * 4;
  makeLoader(/*maxBytes=*/oneImage * 2, /*maxCount=*/100);
  auto view = ImageView::create();
  auto load = [&](const std::string& url) {
    Outcome out;
    loader->setImage(view, url, placeholder, record(out));
    transport.answerBytes(url, pngOf(10, 10, Color::redColor()));
    settle();
  };
  load("http://h/1.png");
  load("http://h/2.png");
  Outcome hit;
  loader->setImage(view, "http://h/1.png", placeholder, record(hit));  // 1 is now the most recent
  EXPECT_EQ(hit.last.cacheType, ImageCacheType::Memory);
  load("http://h/3.png");
  EXPECT_TRUE(loader->memoryCachedImage("http://h/1.png"));
  EXPECT_FALSE(loader->memoryCachedImage("http://h/2.png"));
  EXPECT_TRUE(loader->memoryCachedImage("http://h/3.png"));
  EXPECT_EQ(loader->memoryCacheBytes(), oneImage * 2);

  makeLoader(ImageLoader::kDefaultMemoryCacheBytes, /*maxCount=*/1);
  load("http://h/4.png");
  load("http://h/5.png");
  EXPECT_EQ(loader->memoryCacheCount(), 1u);
}

TEST_F(ImageLoaderTest, SynchronousLoadBypassesTheCaches) {
  std::thread responder([&] {
    while (!transport.answerBytes(kUrlA, pngOf(6, 3, Color::redColor()))) std::this_thread::yield();
  });
  ImagePtr image = loader->loadImageSynchronously(kUrlA, 10);
  responder.join();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 6);
  EXPECT_FALSE(loader->memoryCachedImage(kUrlA));
  EXPECT_FALSE(loader->diskCacheContains(kUrlA));

  EXPECT_FALSE(loader->loadImageSynchronously(kUrlB, 0.01));  // nobody answers: gives up
  EXPECT_FALSE(loader->loadImageSynchronously("", 1));
}

TEST_F(ImageLoaderTest, LoaderWithoutTransportReportsIt) {
  loader = std::make_unique<ImageLoader>(ImageLoader::Options{});
  auto view = ImageView::create();
  Outcome out;
  loader->setImage(view, kUrlA, placeholder, record(out));
  settle();
  ASSERT_EQ(out.calls, 1);
  ASSERT_TRUE(out.last.error);
  EXPECT_EQ(out.last.error->code, ImageLoadErrorCode::NoTransport);
}

}  // namespace
}  // namespace melvo::platform
