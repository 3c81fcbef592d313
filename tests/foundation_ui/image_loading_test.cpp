// Loading artwork into image views: the sizes asked for, the fade-in rule, failures, and (when
// the local service is linked in) the whole road over HTTP with the real loader and its caches.
#include "foundation_ui/image_loading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation_ui/image_extensions.h"
#include "platform/device/device_info.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/animation.h"
#include "platform/ui/screen.h"
#include "support/fake_image_loader.h"
#include "support/test_world.h"

#include "melvo/localservice/local_service.h"
#include "platform/graphics/image_codec.h"
#include "platform/ui/image_loader.h"

namespace melvo {
namespace {

using platform::AnimationRecord;
using platform::AnimationRecorder;
using platform::Color;
using platform::Image;
using platform::ImagePtr;
using platform::ImageView;
using test::FakeImageLoader;

// Both URLs carry a size token before the extension. The loaders under test swap that token for
// the size they want, so the source token (500x500 or 1280x720) shows up in a request just when no
// size was applied.
const std::string kArt = "http://127.0.0.1:9/artwork/album-x-500x500.jpg";
const std::string kVideo = "http://127.0.0.1:9/video/clip-1280x720.jpg";

// Builds the URL expected after the swap: art("80x80") is kArt with 500x500 replaced by 80x80.
std::string art(const char* token) { return "http://127.0.0.1:9/artwork/album-x-" + std::string(token) + ".jpg"; }
std::string video(const char* token) { return "http://127.0.0.1:9/video/clip-" + std::string(token) + ".jpg"; }

// Counts the transitions recorded for one view. Records of other kinds are skipped, so the number
// tells how many times the picture faded in.
size_t transitionsOf(const ImageView& view) {
  size_t n = 0;
  for (const AnimationRecord* r : AnimationRecorder::current().recordsFor(view)) {
    n += r->kind == AnimationRecord::Kind::Transition ? 1 : 0;
  }
  return n;
}

// The fake loader notes requests and leaves them open until a test calls complete or fail. Asking,
// answering and fading in thus become separate steps: runUntilIdle brings an ask through its
// background hop to the loader, and advance moves the clock to the end of a fade.
class ImageLoadingTest : public melvo::test::WorldTest {
 protected:
  void SetUp() override { loader = FakeImageLoader::install(world()); }
  std::shared_ptr<ImageView> viewOf(float w, float h) { return ImageView::create({0, 0, w, h}); }
  std::shared_ptr<FakeImageLoader> loader;
  // Not brace-initialised: a braced Value would be a one-element array.
  const Value artUrl = kArt;
  const Value videoUrl = kVideo;
};

// Runs the overloads against the same 100 x 40 view and compares the one URL that reaches the
// loader. Requested sizes are matched to a fixed set of tokens, so the expected token is often
// larger than the number asked.
TEST_F(ImageLoadingTest, EachLoaderAsksForItsSize) {
  auto v40 = viewOf(100, 40);  // 100 wide, 40 high
  Util_n::loadImage(&artUrl, v40);
  // An empty completion picks the overloads that take blocks. It also stands in for the failure
  // block in one case; the requests here are left unanswered, so neither block comes due.
  Util_n::LoadCompletion none;
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<ImageView>&)> load;
    std::string expected;
  };
  // By default the height is doubled: 40 gives 80 and so 80x80. An explicit size is taken as it
  // is, so 96.7 goes up to 150x150 and 300 to 350x350. With a Size, the non-video case goes by the
  // width: 2 x 100 = 200 gives 250x250. Video goes by the height: 2 x 150 = 300 gives 640x360,
  // while loadImageFromSize leaves 200 undoubled and gets 426x240. A size of exactly 0 leaves the
  // URL untouched.
  const Case cases[] = {
      {"twice the height", [&](auto v) { Util_n::loadImage(&artUrl, v); }, art("80x80")},
      {"with completion", [&](auto v) { Util_n::loadImage(&artUrl, v, none); }, art("80x80")},
      {"resolution yes", [&](auto v) { Util_n::loadImageWithResolution(&artUrl, v, true); }, art("50x50")},
      {"resolution no", [&](auto v) { Util_n::loadImageWithResolution(&artUrl, v, false); }, art("80x80")},
      {"at size 96.7", [&](auto v) { Util_n::loadImage(&artUrl, v, 96.7, none); }, art("150x150")},
      {"at size 0: as it is", [&](auto v) { Util_n::loadImage(&artUrl, v, 0.0, none); }, kArt},
      {"at size 0.4: bucket of 0", [&](auto v) { Util_n::loadImage(&artUrl, v, 0.4, none); }, art("50x50")},
      {"with failure", [&](auto v) { Util_n::loadImage(&artUrl, v, 300.0, none, none); }, art("350x350")},
      {"size, not video", [&](auto v) { Util_n::loadImage(&artUrl, v, {100, 10}, false, none); }, art("250x250")},
      {"size, video", [&](auto v) { Util_n::loadImage(&videoUrl, v, {100, 150}, true, none); }, video("640x360")},
      {"video twice", [&](auto v) { Util_n::loadImage(&videoUrl, {100, 240}, v); }, video("854x480")},
      {"video from size", [&](auto v) { Util_n::loadImageFromSize(&videoUrl, v, {10, 200}, none); }, video("426x240")},
      {"video height 0", [&](auto v) { Util_n::loadImageFromSize(&videoUrl, v, {300, 0}, none); }, kVideo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new view for each case keeps urlsFor down to that case's request.
    auto view = viewOf(100, 40);
    c.load(view);
    EXPECT_TRUE(loader->urlsFor(*view).empty());  // the request goes through a background hop
    world().runUntilIdle();
    // Comparing the whole list also rules out a second request for the same view.
    EXPECT_EQ(loader->urlsFor(*view), std::vector<std::string>{c.expected});
  }
}

// This variant skips the hop, so the URL is checked without running the loop in between. The view
// is wider than it is high, which shows that the width counts here: 2 x 300 = 600, above 500x500,
// the token it ends up with.
TEST_F(ImageLoadingTest, WithoutThreadingAsksAtOnceForTwiceTheWidth) {
  auto view = viewOf(300, 200);
  Util_n::loadImageWithoutThreading(&artUrl, view, nullptr);
  EXPECT_EQ(loader->urlsFor(*view), std::vector<std::string>{art("500x500")});  // 600 asked
  auto small = viewOf(20, 200);
  // The explicit 96 takes the place of the view's own width. Twice 20 would be 40, which would not
  // need a token as large as 150x150.
  Util_n::loadImageWithoutThreading(&artUrl, small, 96, nullptr);
  EXPECT_EQ(loader->urlsFor(*small), std::vector<std::string>{art("150x150")});
}

TEST_F(ImageLoadingTest, EmptyUrlAsksNothingAndOnlyTheFailureVariantSaysSo) {
  auto view = viewOf(40, 40);
  int completions = 0, failures = 0;
  const Value empty = "";
  const Value number = 7;
  // A null pointer, an empty string and a value that is not a string all count as no URL.
  for (const Value* url : {static_cast<const Value*>(nullptr), &empty, &number}) {
    Util_n::loadImage(url, view);
    Util_n::loadImage(url, view, [&] { ++completions; });
    Util_n::loadImageWithoutThreading(url, view, [&] { ++completions; });
    // One failing call in each of three rounds gives the three failures expected below. They are
    // counted before the loop runs, so the failure block must be called inside loadImage itself.
    Util_n::loadImage(url, view, 80.0, [&] { ++completions; }, [&] { ++failures; });
  }
  EXPECT_EQ(failures, 3);  // at once, once per call
  // Draining the loop shows that nothing was queued either: no late request, no completion and no
  // second failure.
  world().runUntilIdle();
  EXPECT_TRUE(loader->urls().empty());
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(failures, 3);
}

// Follows one load through its stages: the picture is in the view as soon as the loader answers,
// but the completion waits for the cross-dissolve to end.
TEST_F(ImageLoadingTest, NewPictureFadesInAndCompletesAfterTheTransition) {
  auto view = viewOf(40, 40);
  int done = 0;
  Util_n::loadImage(&artUrl, view, [&] { ++done; });
  world().runUntilIdle();
  ImagePtr picture = Image::filled(80, 80, Color::redColor());
  ASSERT_TRUE(loader->complete(*view, picture));
  EXPECT_EQ(view->image(), picture);
  // This has to be a fatal check, because the next lines read the last record and there would be
  // none without a transition.
  ASSERT_EQ(transitionsOf(*view), 1u);
  const AnimationRecord* r = AnimationRecorder::current().last();
  EXPECT_DOUBLE_EQ(r->duration, 0.26);
  // The options can hold other bits besides the transition style, so the mask picks out that part
  // before comparing.
  EXPECT_EQ(r->options & platform::kAnimationTransitionMask, platform::kAnimationTransitionCrossDissolve);
  EXPECT_EQ(done, 0);
  // Advancing by exactly the fade's duration is enough to bring the completion.
  world().advance(0.26);
  EXPECT_EQ(done, 1);
}

// The fade is skipped when two things hold together: the picture came from a cache, and it is the
// one already in the view. The last two cases break one condition each and both fade.
TEST_F(ImageLoadingTest, CachedPictureAlreadyShownIsSetWithoutTransition) {
  ImagePtr picture = Image::filled(80, 80, Color::redColor());
  struct Case {
    const char* name;
    platform::ImageCacheType from;
    bool alreadyShown;
    size_t transitions;
  };
  const Case cases[] = {
      {"memory, shown", platform::ImageCacheType::Memory, true, 0},
      {"disk, shown", platform::ImageCacheType::Disk, true, 0},
      {"memory, not shown", platform::ImageCacheType::Memory, false, 1},
      {"fetched, shown", platform::ImageCacheType::None, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = viewOf(40, 40);
    // The very same image object is set, as happens when a reused cell gets its old picture back.
    if (c.alreadyShown) view->setImage(picture);
    int done = 0;
    Util_n::loadImage(&artUrl, view, [&] { ++done; });
    world().runUntilIdle();
    // The current picture is the placeholder.
    ASSERT_FALSE(loader->requests().empty());
    // An empty view hands over a null placeholder, so the loader has nothing to show in the
    // meantime.
    EXPECT_EQ(loader->requests().back().placeholder, c.alreadyShown ? picture : nullptr);
    loader->complete(*view, picture, c.from);
    EXPECT_EQ(transitionsOf(*view), c.transitions);
    EXPECT_EQ(view->image(), picture);
    // The clock moves in all four cases, so the count must be 1 whether the completion waited for
    // a fade or had none to wait for.
    world().advance(0.26);
    EXPECT_EQ(done, 1);
  }
}

TEST_F(ImageLoadingTest, FailedLoadLeavesThePlaceholder) {
  auto view = viewOf(40, 40);
  ImagePtr placeholder = Image::filled(2, 2, Color::grayColor());
  // The picture already in the view serves as the placeholder, so a failure must leave this same
  // object in place.
  view->setImage(placeholder);
  int done = 0, failed = 0;
  Util_n::loadImage(&artUrl, view, 80.0, [&] { ++done; }, [&] { ++failed; });
  world().runUntilIdle();
  loader->fail(*view);
  // One second is well past the 0.26 of a fade, so a completion or transition started by mistake
  // would have shown up by now.
  world().advance(1.0);
  EXPECT_EQ(view->image(), placeholder);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(transitionsOf(*view), 0u);
}

// The inner scope gives up the test's only reference while the ask is still in its hop. If the
// pending ask kept the view alive, its URL would turn up at the loader.
TEST_F(ImageLoadingTest, ViewGoneDuringTheHopIsNotLoaded) {
  {
    auto view = viewOf(40, 40);
    Util_n::loadImage(&artUrl, view);
  }
  world().runUntilIdle();
  EXPECT_TRUE(loader->urls().empty());
}

TEST_F(ImageLoadingTest, AHopOvertakenByALaterOneForTheSameViewAsksNothing) {
  // A reused cell refilled before its first hop is back asks only for its latest picture; other
  // views keep theirs.
  auto reused = viewOf(40, 40);
  auto other = viewOf(40, 40);
  const Value first = art("500x500");
  const Value second = "http://127.0.0.1:9/artwork/album-y-500x500.jpg";
  Util_n::loadImage(&first, reused);
  Util_n::loadImage(&first, other);
  // Replaces the ask still in its hop for the reused view. The album-x URL must then not reach the
  // loader for that view, although the other view asks for it at the same moment.
  Util_n::loadImage(&second, reused);
  world().runUntilIdle();
  // Two asks but one URL: the earlier ask is dropped before the loader sees it, not cancelled
  // there afterwards.
  EXPECT_EQ(loader->urlsFor(*reused), std::vector<std::string>{"http://127.0.0.1:9/artwork/album-y-80x80.jpg"});
  EXPECT_EQ(loader->urlsFor(*other), std::vector<std::string>{art("80x80")});
  // Once a hop is back, the next one for the view asks again.
  Util_n::loadImage(&first, reused);
  world().runUntilIdle();
  // The count goes from one to two, so having been overtaken once does not block later asks for
  // the view.
  EXPECT_EQ(loader->urlsFor(*reused).size(), 2u);
  EXPECT_EQ(loader->urlsFor(*reused).back(), art("80x80"));
}

TEST_F(ImageLoadingTest, AsksFromAnotherThreadReachTheLoaderOnTheMainLoopInOrder) {
  auto first = viewOf(40, 40);
  auto second = viewOf(40, 40);
  const Value other = "http://127.0.0.1:9/artwork/album-y-500x500.jpg";
  // The worker has finished before the loop runs, so both asks are made by then. An empty list
  // after the join shows that they were queued and did not reach the loader on the worker's
  // thread.
  std::thread worker([&] {
    Util_n::loadImage(&artUrl, first);
    Util_n::loadImage(&other, second);
  });
  worker.join();
  EXPECT_TRUE(loader->urls().empty());
  world().runUntilIdle();
  // Here the list covers both views, so it also checks that the order of asking survives the hop.
  EXPECT_EQ(loader->urls(),
            (std::vector<std::string>{art("80x80"), "http://127.0.0.1:9/artwork/album-y-80x80.jpg"}));
}

// A view cleared for something without artwork never gets the picture of a load still under way,
// whether its ask was on its way to the loader or already there.
TEST_F(ImageLoadingTest, ClearingAViewDropsItsLoadUnderWay) {
  struct Case {
    const char* name;
    std::function<void(const std::shared_ptr<ImageView>&)> clear;
  };
  // Both ways of clearing must act alike, since a cell may be emptied explicitly or by being given
  // no URL.
  const Case cases[] = {
      {"cancelled", [](const std::shared_ptr<ImageView>& v) { Util_n::cancelImageLoad(v); }},
      {"swift entry without a URL", [](const std::shared_ptr<ImageView>& v) { Util_n::loadImageSwift({}, v, {}); }},
  };
  for (const Case& c : cases) {
    // The two rounds clear at different stages. In the first the ask is still in its hop and must
    // be dropped there; in the second the loader already holds the request and must give it up.
    for (const bool handedOver : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (handedOver ? ", request at the loader" : ", ask on its way"));
      auto view = viewOf(40, 40);
      auto other = viewOf(40, 40);
      int done = 0;
      Util_n::loadImage(&artUrl, view, [&] { ++done; });
      // The second view asks for the same URL, so clearing has to go by the view and not by the
      // URL.
      Util_n::loadImage(&artUrl, other);
      if (handedOver) world().runUntilIdle();
      c.clear(view);
      world().runUntilIdle();
      // A false answer means that the loader has no open request for the cleared view, while the
      // other view's request can still be completed.
      EXPECT_FALSE(loader->complete(*view, Image::filled(80, 80, Color::redColor())));
      EXPECT_TRUE(loader->complete(*other, Image::filled(80, 80, Color::redColor())));
      world().advance(1.0);
      EXPECT_EQ(view->image(), nullptr);
      EXPECT_EQ(done, 0);
    }
  }
}

// Unlike loadImage, which leaves the view as it is when there is no URL, the swift entry takes the
// old picture away at once and does not call the completion.
TEST_F(ImageLoadingTest, SwiftEntryClearsTheViewForNoUrl) {
  auto view = viewOf(40, 40);
  int done = 0;
  for (const std::optional<std::string>& url : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // The picture is put back in each round, so the null check shows that this round's call
    // removed it.
    view->setImage(Image::filled(1, 1, Color::redColor()));
    Util_n::loadImageSwift(url, view, [&] { ++done; });
    EXPECT_EQ(view->image(), nullptr);
  }
  world().runUntilIdle();
  EXPECT_TRUE(loader->urls().empty());
  EXPECT_EQ(done, 0);

  // With a real URL this entry follows the usual rule: the view is 40 high, twice that is 80, so
  // 80x80 is asked.
  Util_n::loadImageSwiftFrom(kArt, view, [&] { ++done; });
  world().runUntilIdle();
  EXPECT_EQ(loader->urlsFor(*view), std::vector<std::string>{art("80x80")});
  loader->complete(*view, Image::filled(80, 80, Color::blueColor()));
  world().advance(0.26);
  EXPECT_EQ(done, 1);
}

TEST_F(ImageLoadingTest, LaunchImageByScreenHeightAndHiResScreens) {
  struct Case {
    float height;
    const char* name;
    bool hiRes;
  };
  // The name goes by ranges and the flag does not: 737 already takes the 2436h picture but is not
  // hi-res, while 736 and 812 on either side of it are.
  const Case cases[] = {{896, Util::kLaunchImage2436h, true}, {812, Util::kLaunchImage2436h, true},
                        {737, Util::kLaunchImage2436h, false}, {736, Util::kLaunchImage736h, true},
                        {667, Util::kLaunchImage667h, true},   {568, Util::kLaunchImage568h, false},
                        {480, Util::kLaunchImageDefault, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    // The name is worked out from the height passed in, but needsHiRes reads the screen, so the
    // bounds must be set before both checks.
    platform::Screen::main().setBounds(375, c.height);
    EXPECT_STREQ(Util::launchImageNameForHeight(c.height), c.name);
    EXPECT_EQ(Util::needsHiRes(), c.hiRes);
  }
  platform::Screen::main().setBounds(375, 667);
  EXPECT_FALSE(Util::defaultImage());  // no such resource
  ImagePtr launch = Image::filled(2, 2, Color::redColor());
  // The image is registered under the name for a height of 667, the bounds just set, so
  // defaultImage finds it only if it picks that name from the screen.
  platform::ImageRegistry::shared().registerImage(Util::kLaunchImage667h, launch);
  ASSERT_TRUE(Util::defaultImage());
  EXPECT_EQ(Util::defaultImage()->name(), Util::kLaunchImage667h);
  EXPECT_EQ(Util::defaultImageForOrientation(4), Util::defaultImage());

  // The screen is still 667 high, which counted as hi-res in the table, so the change of answer
  // comes from the idiom alone.
  world().service<platform::DeviceInfo>().setIdiom(platform::UserInterfaceIdiom::Pad);
  EXPECT_FALSE(Util::needsHiRes());
}

// The real loader over HTTP against the local service, which renders artwork at any size.
class LocalServiceImageTest : public melvo::test::WorldTest {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test runs against a
  // service that did not start.
  void SetUp() override { ASSERT_TRUE(service.start()) << service.lastError(); }
  void TearDown() override { service.stop(); }

  // Gives the full URL for the loader, with 500x500 as the token to be swapped.
  std::string artwork(const std::string& name, const char* token = "500x500", const char* ext = "jpg") {
    return service.baseUrl() + "/artwork/" + name + "-" + token + "." + ext;
  }
  // Gives the same address without the base, the form in which the service takes its scripts and
  // lists its requests. The token here must be the one the loader ends up asking for, not the one
  // in the source URL.
  std::string path(const std::string& name, const char* token, const char* ext = "jpg") {
    return "/artwork/" + name + "-" + token + "." + ext;
  }
  // Loads with the failure variant and waits for one of the two blocks.
  struct Outcome {
    int done = 0, failed = 0;
  };
  // Starts one load and returns the two counts. If the wait runs out both are zero, so checking
  // for a count of 1 also catches a load that was not answered.
  Outcome load(const std::shared_ptr<ImageView>& view, const std::string& url, double size) {
    Outcome out;
    const Value v(url);
    Util_n::loadImage(&v, view, size, [&] { ++out.done; }, [&] { ++out.failed; });
    waitFor([&] { return out.done + out.failed > 0; });
    return out;
  }
  // Real I/O posts back to the loop; fade-ins end on the virtual clock, which moves only while
  // no fetch is in flight (its time-out runs on that clock too).
  bool waitFor(const std::function<bool()>& pred) {
    // The limit is in real time because the replies come over a real connection, which the virtual
    // clock cannot hurry or time out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Short slices of 5 milliseconds let the loop come back often to look at the deadline and at
      // the number of open fetches.
      world().runUntil(pred, std::chrono::milliseconds(5));
      if (platform::ImageLoader::shared().activeFetchCount() == 0) world().advance(ImageLoading::kFadeInDuration);
    }
    return true;
  }

  localservice::LocalService service;
};

TEST_F(LocalServiceImageTest, FortyPointViewGetsAnEightyPixelPictureThenNoFlickerWhenReused) {
  auto view = ImageView::create({0, 0, 40, 40});
  // Twice the height of 40 is 80, so the source's 500x500 becomes 80x80 and the service draws 80
  // pixels.
  Outcome first = load(view, artwork("album-harbour"), 2 * view->bounds().size.height);
  ASSERT_EQ(first.done, 1);
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->pixelWidth(), 80);
  EXPECT_EQ(service.requestsFor(path("album-harbour", "80x80")).size(), 1u);
  EXPECT_EQ(transitionsOf(*view), 1u);

  // The cell is reused for the same artwork: the memory cache answers with the picture on show.
  ImagePtr shown = view->image();
  // The view still shows the first picture and the cache returns that same object, so the count of
  // transitions stays at one and the service sees no second request.
  Outcome again = load(view, artwork("album-harbour"), 80);
  EXPECT_EQ(again.done, 1);
  EXPECT_EQ(view->image(), shown);
  EXPECT_EQ(transitionsOf(*view), 1u);
  EXPECT_EQ(service.requestsFor(path("album-harbour", "80x80")).size(), 1u);

  // After a restart the disk cache answers: a new picture object, so it fades in.
  tw.restart();
  // The new view starts without a picture, so there is nothing on show that could match the one
  // from the disk.
  auto fresh = ImageView::create({0, 0, 40, 40});
  Outcome disk = load(fresh, artwork("album-harbour"), 80);
  EXPECT_EQ(disk.done, 1);
  // Still one request in total, so the picture survived the restart on disk and was not fetched
  // again.
  EXPECT_EQ(service.requestsFor(path("album-harbour", "80x80")).size(), 1u);
  ASSERT_TRUE(fresh->image());
  EXPECT_EQ(fresh->image()->pixelWidth(), 80);
}

TEST_F(LocalServiceImageTest, LateReplyForAReusedViewIsDropped) {
  const std::string slow = artwork("slow-one", "150x150");
  const std::string quick = artwork("quick-one", "150x150");
  // The delay leaves time to give the view a new URL while the first reply is still outstanding.
  service.script(path("slow-one", "150x150"), localservice::ScriptedReply::delayed(std::chrono::milliseconds(300)));
  auto reused = ImageView::create({0, 0, 75, 75});
  auto other = ImageView::create({0, 0, 75, 75});  // keeps the slow fetch alive
  const Value slowUrl(slow), quickUrl(quick);
  int reusedDone = 0, otherDone = 0;
  Util_n::loadImage(&slowUrl, reused, [&] { ++reusedDone; });
  Util_n::loadImage(&slowUrl, other, [&] { ++otherDone; });
  // Asks reach the loader in order, so once the second view is pending the reused view's slow
  // request has been handed over too. Without this wait the next ask would overtake the first in
  // its hop, which is a different case.
  ASSERT_TRUE(waitFor([&] { return !platform::ImageLoader::shared().pendingURL(*other).empty(); }));
  Util_n::loadImage(&quickUrl, reused, [&] { ++reusedDone; });
  // Waiting for the other view makes sure that the slow reply has really come in before the reused
  // view is checked.
  ASSERT_TRUE(waitFor([&] { return otherDone == 1 && reusedDone >= 1; }));
  // The extra second would bring out a second completion if the late reply had started a fade on
  // the reused view.
  world().advance(1.0);
  EXPECT_EQ(reusedDone, 1);
  ASSERT_TRUE(reused->image() && other->image());
  EXPECT_FALSE(reused->image()->samePixels(*other->image()));
  // The reused view shows the quick artwork, drawn from its own name's colours.
  EXPECT_TRUE(platform::ImageLoader::shared().memoryCachedImage(quick) == reused->image());
}

// Whatever is wrong with the reply, the outcome must be the same: one failure, no completion, the
// old picture left in the view and nothing kept on disk.
TEST_F(LocalServiceImageTest, BadRepliesLeaveThePlaceholder) {
  // A real JPEG cut in half.
  auto fullJpeg = [&] {
    auto encoded = platform::ImageCodec::encodeJPEG(*Image::filled(150, 150, Color::redColor()));
    return std::string(encoded.begin(), encoded.end());
  }();
  // A PNG whose header claims 100000 x 100000 pixels.
  std::string bomb = [&] {
    auto encoded = platform::ImageCodec::encodePNG(*Image::filled(4, 4, Color::redColor()));
    std::string png(encoded.begin(), encoded.end());
    // In a PNG the 8-byte signature and the header chunk's length and type take 16 bytes, so the
    // width starts at byte 16 and the height at byte 20.
    for (size_t at : {16u, 20u}) {
      const uint32_t v = 100000;
      // The numbers are stored with the highest byte first: 100000 becomes 00 01 86 A0.
      png[at] = char(v >> 24), png[at + 1] = char(v >> 16), png[at + 2] = char(v >> 8), png[at + 3] = char(v);
    }
    return png;
  }();
  using localservice::ScriptedReply;
  struct Case {
    const char* name;
    ScriptedReply reply;
  };
  ScriptedReply truncated = ScriptedReply::plainText(fullJpeg.substr(0, fullJpeg.size() / 2));
  // The content type is set to match a JPEG, so the load has to fail on the body and not on its
  // label.
  truncated.contentType = "image/jpeg";
  ScriptedReply bombReply = ScriptedReply::plainText(bomb);
  bombReply.contentType = "image/png";
  // The HTML page comes with status 200, so the status alone cannot give it away. The oversized
  // body is 1024 bytes above the loader's own limit.
  const Case cases[] = {
      {"truncated image", truncated},
      {"non-image body", ScriptedReply::htmlErrorPage(200)},
      {"decompression bomb", bombReply},
      {"oversized body", ScriptedReply::plainText(std::string(platform::ImageLoader::kMaxImageBodyBytes + 1024, 'x'))},
      {"missing", ScriptedReply::plainText("no such artwork", 404)},
      {"dropped connection", ScriptedReply::dropConnection(localservice::DropMode::kMidBody)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own artwork name, so no script or cached reply carries over to the next
    // one.
    const std::string name = "bad-" + std::to_string(n++);
    service.script(path(name, "150x150"), c.reply);
    auto view = ImageView::create({0, 0, 75, 75});
    ImagePtr placeholder = Image::filled(2, 2, Color::grayColor());
    view->setImage(placeholder);
    // A size of 150 turns the default token into 150x150, which is the path scripted above.
    Outcome out = load(view, artwork(name), 150);
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(out.done, 0);
    EXPECT_EQ(view->image(), placeholder);
    // The disk cache is looked up by the URL with the swapped token. A bad body kept there could
    // be served again after a restart.
    EXPECT_FALSE(platform::ImageLoader::shared().diskCacheContains(artwork(name, "150x150")));
  }
}

}  // namespace
}  // namespace melvo
