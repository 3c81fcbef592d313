// The renderer draws a player layer's picture on show by the layer's gravity, clipped to its
// bounds, and the size it is drawn at becomes the size the pictures are converted to; only the
// part of a video that shows is converted, at most at the screen's pixels.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/av/player.h"
#include "platform/av/player_layer.h"
#include "platform/av/video_decoder.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "platform/ui/window_frames.h"
#include "platform/ui/window_host.h"
#include "platform/ui/view_renderer.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

// A picture `width` x 100 of upright stripes `stripe` wide, red, green, blue, white in turn,
// starting `from` pixels into that pattern.
ImagePtr stripesOf(int width, int stripe, int from) {
  Image::Pixels p;
  p.width = width;
  p.height = 100;
  p.rgba.resize(std::size_t(width) * 100 * 4);
  const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = &p.rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
      const auto& c = colours[((x + from) / stripe) % 4];
      px[0] = c[0];
      px[1] = c[1];
      px[2] = c[2];
      px[3] = 255;
    }
  }
  return Image::make(std::move(p));
}

// A 200 x 100 picture of four upright stripes: red, green, blue, white.
ImagePtr stripes() { return stripesOf(200, 50, 0); }

enum class Seen { Nothing, Red, Green, Blue, White };

Seen seenAt(const Image& image, int x, int y) {
  const Color c = image.pixelColor(x, y);
  if (c.alpha() < 0.5f) return Seen::Nothing;
  const bool r = c.red() > 0.5f, g = c.green() > 0.5f, b = c.blue() > 0.5f;
  if (r && g && b) return Seen::White;
  if (r) return Seen::Red;
  if (g) return Seen::Green;
  if (b) return Seen::Blue;
  return Seen::Nothing;
}

class PlayerLayerDrawingTest : public test::WorldTest {};

TEST_F(PlayerLayerDrawingTest, ThePictureIsPlacedByTheGravity) {
  struct Probe {
    int x, y;
    Seen seen;
  };
  struct Case {
    const char* name;
    VideoGravity gravity;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // Fitted whole: 100 x 50 in the middle, nothing above or below.
      {"aspect", VideoGravity::ResizeAspect, {{10, 50, Seen::Red}, {90, 50, Seen::White}, {50, 10, Seen::Nothing}}},
      // Filling: 200 x 100 centred, the outer stripes cut off.
      {"aspect fill", VideoGravity::ResizeAspectFill, {{10, 50, Seen::Green}, {90, 50, Seen::Blue}, {20, 5, Seen::Green}}},
      // Stretched to the bounds.
      {"resize", VideoGravity::Resize, {{10, 50, Seen::Red}, {90, 50, Seen::White}, {10, 5, Seen::Red}}},
  };
  auto player = Player::create();
  player->videoOutput()->present(stripes(), 0, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = View::create({0, 0, 100, 100});
    auto layer = PlayerLayer::create(player);
    layer->videoGravity = c.gravity;
    layer->setFrame({0, 0, 100, 100});
    view->layer().addSublayer(layer);
    RenderOptions options;
    options.scale = 2;
    auto picture = renderView(*view, options);
    ASSERT_TRUE(picture);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(seenAt(*picture, p.x * 2, p.y * 2), p.seen) << "at " << p.x << ", " << p.y;
    }
    const auto box = player->videoOutput()->box();
    EXPECT_EQ(box.width, 200);
    EXPECT_EQ(box.height, 200);
    EXPECT_EQ(box.gravity, c.gravity);
  }
}

TEST_F(PlayerLayerDrawingTest, APictureOfThePartThatShowsIsDrawnAsTheWholeWouldBe) {
  // Filling a square layer, a 2:1 video shows its middle half: a picture of that half alone is
  // drawn where the half lies, the same pixels as the whole picture.
  auto view = View::create({0, 0, 100, 100});
  auto player = Player::create();
  auto layer = PlayerLayer::create(player);
  layer->videoGravity = VideoGravity::ResizeAspectFill;
  layer->setFrame({0, 0, 100, 100});
  view->layer().addSublayer(layer);
  const auto rendered = [&] {
    RenderOptions options;
    options.scale = 2;
    return renderView(*view, options);
  };
  player->videoOutput()->present(stripesOf(200, 25, 0), 0, 2.0);
  world().runUntilIdle();  // the layer takes it on the main thread
  const auto whole = rendered();
  player->videoOutput()->present(stripesOf(100, 25, 50), 0, 2.0, Rect{0.25, 0, 0.5, 1});
  world().runUntilIdle();
  const auto part = rendered();
  ASSERT_TRUE(whole && part);
  for (int x = 5; x < 100; x += 10) {
    EXPECT_EQ(seenAt(*part, x * 2, 100), seenAt(*whole, x * 2, 100)) << "at " << x;
  }
}

TEST_F(PlayerLayerDrawingTest, ALayerShowsItsPlayerOnlyWhileInALayerTree) {
  auto player = Player::create();
  auto layer = PlayerLayer::create(player);
  auto parent = Layer::create();
  EXPECT_FALSE(player->videoOutput()->isShown());
  parent->addSublayer(layer);
  EXPECT_TRUE(player->videoOutput()->isShown());
  // Moved to another player: the first is no longer shown.
  auto other = Player::create();
  layer->setPlayer(other);
  EXPECT_FALSE(player->videoOutput()->isShown());
  EXPECT_TRUE(other->videoOutput()->isShown());
  layer->removeFromSuperlayer();
  EXPECT_FALSE(other->videoOutput()->isShown());
  parent->addSublayer(layer);
  parent.reset();  // its superlayer gone
  EXPECT_FALSE(other->videoOutput()->isShown());
  parent = Layer::create();
  parent->addSublayer(layer);
  layer.reset();
  parent.reset();
  EXPECT_FALSE(other->videoOutput()->isShown()) << "a layer that goes stops showing";
}

TEST(VideoConversionTest, OnlyWhatShowsIsConvertedAtMostAtTheScreensPixels) {
  struct Case {
    const char* name;
    VideoOutput::Box box;
    Rect shows;  // the part of a 640 x 360 video converted
    int width, height;
  };
  const double fillWidth = 2532.0 * 16 / 9;  // the video filling a portrait screen's height
  const Case cases[] = {
      // A portrait screen filled: only its middle, at the screen's size (not 4502 x 2532).
      {"fill", {1170, 2532, VideoGravity::ResizeAspectFill, 1170, 2532},
       {CGFloat((1 - 1170 / fillWidth) / 2), 0, CGFloat(1170 / fillWidth), 1}, 1170, 2532},
      {"fit", {1170, 657, VideoGravity::ResizeAspect, 1170, 2532}, kWholeVideo, 1168, 658},
      {"resize", {300, 300, VideoGravity::Resize, 1170, 2532}, kWholeVideo, 300, 300},
      // Zoomed past the screen: the same part, no more pixels than the screen has.
      {"zoomed", {4000, 8000, VideoGravity::ResizeAspectFill, 1170, 2532},
       {CGFloat((1 - 4000 / (8000.0 * 16 / 9)) / 2), 0, CGFloat(4000 / (8000.0 * 16 / 9)), 1}, 1216, 2434},
      {"no box yet", {0, 0, VideoGravity::ResizeAspectFill, 1170, 2532}, kWholeVideo, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto conversion = VideoDecoder::conversionFor(c.box, 16.0 / 9, 640, 360);
    EXPECT_NEAR(conversion.shows.minX(), c.shows.minX(), 1e-3);
    EXPECT_NEAR(conversion.shows.width(), c.shows.width(), 1e-3);
    EXPECT_NEAR(conversion.shows.minY(), c.shows.minY(), 1e-3);
    EXPECT_NEAR(conversion.shows.height(), c.shows.height(), 1e-3);
    EXPECT_NEAR(conversion.width, c.width, 2);
    EXPECT_NEAR(conversion.height, c.height, 2);
    EXPECT_LE(double(conversion.width) * conversion.height, 1170.0 * 2532);
  }
}

}  // namespace
}  // namespace melvo::platform

namespace melvo::platform {
namespace {

// A picture the decoding thread posts changes what the window shows: the window asks its host
// for a frame, on the main thread, once for pictures that come faster than frames are drawn;
// with no picture coming it stays at rest.
TEST_F(PlayerLayerDrawingTest, ANewPictureAsksTheWindowForAFrame) {
  auto window = Window::create({0, 0, 100, 100});
  auto view = View::create({0, 0, 100, 100});
  window->addSubview(view);
  auto player = Player::create();
  auto layer = PlayerLayer::create(player);
  layer->setFrame({0, 0, 100, 100});
  view->layer().addSublayer(layer);
  WindowHost host(window);
  int requests = 0;
  host.setFrameRequestHandler([&] { ++requests; });
  const auto draw = [&] {
    std::vector<uint8_t> pixels(100 * 100 * 4);
    ASSERT_TRUE(host.drawFrame({pixels.data(), 100, 100, 400}, 1));
    requests = 0;
  };
  world().runUntilIdle();
  draw();

  std::thread decoder([&] {
    for (int i = 0; i < 3; ++i) player->videoOutput()->present(stripesOf(200, 50, i * 10), i / 30.0, 2.0);
  });
  decoder.join();
  EXPECT_FALSE(host.needsFrame()) << "marked on the main thread, not the decoder's";
  world().runUntilIdle();
  EXPECT_TRUE(host.needsFrame());
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(host.secondsUntilNextFrame(), std::nullopt) << "no animation: the next picture asks again";

  draw();
  world().advance(5);
  world().runUntilIdle();
  EXPECT_FALSE(host.needsFrame()) << "no picture comes: at rest";
  EXPECT_EQ(requests, 0);

  // A picture shown while the window is at rest, before the main thread hears of it: the window's
  // frame and its snapshot still show the picture the layer took, so the frame is not stale.
  std::vector<uint8_t> kept(100 * 100 * 4);
  ASSERT_TRUE(host.drawFrame({kept.data(), 100, 100, 400, HostPixels::Format::Native}, 1));
  std::thread([&] { player->videoOutput()->present(stripesOf(200, 50, 25), 0.5, 2.0); }).join();
  EXPECT_FALSE(host.needsFrame());
  ASSERT_TRUE(host.drawFrame({kept.data(), 100, 100, 400, HostPixels::Format::Native}, 1));
  const auto snapshot = window->snapshot(1);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(framePixelsDiffering({kept.data(), 100, 100, 400, 1}, *snapshot), 0u)
      << "the snapshot drew a picture the window was not asked to draw";
  world().runUntilIdle();
  EXPECT_TRUE(host.needsFrame()) << "the new picture taken, marked";
  ASSERT_TRUE(host.drawFrame({kept.data(), 100, 100, 400, HostPixels::Format::Native}, 1));
  EXPECT_EQ(framePixelsDiffering({kept.data(), 100, 100, 400, 1}, *window->snapshot(1)), 0u);

  // The layer's player let go (a new item without video): the picture goes with a mark.
  layer->setPlayer(nullptr);
  world().runUntilIdle();
  EXPECT_TRUE(host.needsFrame()) << "the picture left without a mark";
  ASSERT_TRUE(host.drawFrame({kept.data(), 100, 100, 400, HostPixels::Format::Native}, 1));
  EXPECT_EQ(framePixelsDiffering({kept.data(), 100, 100, 400, 1}, *window->snapshot(1)), 0u);
  EXPECT_FALSE(layer->currentFrame().has_value());
  layer->setPlayer(player);
  world().runUntilIdle();
  draw();

  // A layer taken out of the tree no longer listens.
  layer->removeFromSuperlayer();
  world().runUntilIdle();
  draw();
  player->videoOutput()->present(stripes(), 1, 2.0);
  world().runUntilIdle();
  EXPECT_FALSE(host.needsFrame());
}

}  // namespace
}  // namespace melvo::platform
