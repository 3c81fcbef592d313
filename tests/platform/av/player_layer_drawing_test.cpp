// The renderer draws a player layer's picture on show by the layer's gravity, clipped to its
// bounds, and the size it is drawn at becomes the size the pictures are converted to.
#include <gtest/gtest.h>

#include "platform/av/player.h"
#include "platform/av/player_layer.h"
#include "platform/ui/view.h"
#include "platform/ui/view_renderer.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

// A 200 x 100 picture of four upright stripes: red, green, blue, white.
ImagePtr stripes() {
  Image::Pixels p;
  p.width = 200;
  p.height = 100;
  p.rgba.resize(200 * 100 * 4);
  const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      std::uint8_t* px = &p.rgba[(std::size_t(y) * 200 + std::size_t(x)) * 4];
      const auto& c = colours[x / 50];
      px[0] = c[0];
      px[1] = c[1];
      px[2] = c[2];
      px[3] = 255;
    }
  }
  return Image::make(std::move(p));
}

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

}  // namespace
}  // namespace melvo::platform
