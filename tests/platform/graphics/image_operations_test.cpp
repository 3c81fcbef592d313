/*
 * Checks the image operations (resizing, blurring, saturation, pixellation, greyscale and dominant
 * colours) on small synthetic pictures whose results can be worked out by hand. Sources come from
 * a drawing context, a plain fill or raw pixels; each operation returns a new image, which is then
 * sampled at chosen pixels. Samples are mostly taken away from colour boundaries, where
 * interpolation would blur the answer, except where the boundary itself is under test.
 */
#include "platform/graphics/image_operations.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace melvo::platform {
namespace {

// Left half one colour, right half another.
ImagePtr halves(int w, int h, Color left, Color right, float scale = 1) {
  // The context has scale 1, so w and h count pixels; the requested scale is attached afterwards
  // and changes the size in points, not the pixels. Callers pass even widths, which keeps the seam
  // on a pixel boundary.
  DrawingContext ctx({static_cast<float>(w), static_cast<float>(h)}, false, 1);
  ctx.fillRect({0, 0, w / 2.0f, static_cast<float>(h)}, left);
  ctx.fillRect({w / 2.0f, 0, w / 2.0f, static_cast<float>(h)}, right);
  return ctx.image()->withScale(scale);
}

TEST(ImageOperationsTest, ResizableImagesKeepTheirPixelsAndCarryTheirCaps) {
  const ImagePtr plain = Image::filled(4, 30, Color::redColor(), 2)->withName("track");
  const EdgeInsets caps{10, 0, 10, 0};
  const ImagePtr resizable = plain->resizableWithCapInsets(caps);
  ASSERT_NE(resizable, nullptr);
  EXPECT_TRUE(resizable->samePixels(*plain));
  EXPECT_EQ(resizable->name(), "track");
  EXPECT_EQ(resizable->capInsets().top, 10);
  EXPECT_EQ(resizable->capInsets().bottom, 10);
  EXPECT_EQ(plain->capInsets().top, 0) << "the original stays as it was";
}

TEST(ImageOperationsTest, ResizeGivesTheAskedSizeAtTheScale) {
  auto src = halves(10, 10, Color::redColor(), Color::blueColor());
  // The size is in points: 30 x 20 at scale 3 gives 90 x 60 pixels. The seam falls at column 45,
  // so columns 5 and 85 are far from any mixing.
  auto out = ImageOperations::resize(*src, {30, 20}, 3);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixelWidth(), 90);
  EXPECT_EQ(out->pixelHeight(), 60);
  EXPECT_FLOAT_EQ(out->scale(), 3);
  EXPECT_EQ(out->pixelColor(5, 30).hexString(), "#FF0000");
  EXPECT_EQ(out->pixelColor(85, 30).hexString(), "#0000FF");
  EXPECT_EQ(ImageOperations::resize(*src, {0, 20}), nullptr);
  EXPECT_EQ(ImageOperations::resize(*Image::blank(0, 0), {10, 10}), nullptr);
}

TEST(ImageOperationsTest, BoxBlurSpreadsEdgesAndKeepsFlatAreas) {
  auto src = halves(40, 4, Color::blackColor(), Color::whiteColor());
  auto out = ImageOperations::boxBlur(*src, 3);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixelColor(2, 2).hexString(), "#000000") << "far from the edge nothing changes";
  EXPECT_EQ(out->pixelColor(37, 2).hexString(), "#FFFFFF");
  float a = out->pixelColor(19, 2).red(), b = out->pixelColor(20, 2).red();
  EXPECT_GT(a, 0.2f);
  EXPECT_LT(b, 0.8f);
  EXPECT_LT(a, b) << "a ramp across the edge";
  // Transparent pixels do not darken the colour they are blurred with.
  auto halfClear = halves(20, 2, Color::clearColor(), Color::fromInt(0xFF0000));
  auto blurred = ImageOperations::boxBlur(*halfClear, 2);
  // Column 10 is the first red one, and its blur reaches into the clear half. Colour has to be
  // weighted by alpha: a plain average with the clear pixels' black would darken the red, whereas
  // here only the alpha may drop.
  Color edge = blurred->pixelColor(10, 1);
  EXPECT_EQ(edge.hexString(), "#FF0000");
  EXPECT_GT(edge.alpha(), 0.2f);
  EXPECT_LT(edge.alpha(), 0.9f);
}

// One pass of radius 1 over a single white pixel on black: every pixel is the mean of its
// 3 x 3 neighbourhood, edge pixels repeated. Rows and columns are blurred in place, so a pixel
// read after its neighbour was written would show here.
TEST(ImageOperationsTest, BoxBlurPassAveragesTheNeighbourhoodWithEdgesRepeated) {
  struct Case {
    const char* name;
    int x, y;  // the white pixel in a 9 x 5 picture
    std::vector<std::tuple<int, int, int>> expected;  // x, y, red; every other pixel stays 0
  };
  // Each value is a share of 255 over nine samples, rounded to nearest: 255 / 9 gives 28, two
  // shares give 57 and four give 113. At the corner the white pixel counts twice across and twice
  // down, hence four.
  const std::vector<Case> cases = {
      {"inside", 4, 2, {{3, 1, 28}, {4, 1, 28}, {5, 1, 28}, {3, 2, 28}, {4, 2, 28}, {5, 2, 28},
                        {3, 3, 28}, {4, 3, 28}, {5, 3, 28}}},
      // The corner pixel counts twice in each direction at the edge.
      {"corner", 0, 0, {{0, 0, 113}, {1, 0, 57}, {0, 1, 57}, {1, 1, 28}}},
      {"far corner", 8, 4, {{8, 4, 113}, {7, 4, 57}, {8, 3, 57}, {7, 3, 28}}},
  };
  for (const Case& c : cases) {
    Image::Pixels p;
    p.width = 9;
    p.height = 5;
    p.rgba.assign(9 * 5 * 4, 0);
    // Every pixel is made opaque, so alpha weighting cannot disturb the plain averages expected.
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    const size_t at = (static_cast<size_t>(c.y) * 9 + c.x) * 4;
    p.rgba[at] = p.rgba[at + 1] = p.rgba[at + 2] = 255;
    const auto out = ImageOperations::boxBlur(*Image::make(std::move(p)), 1, 1);
    ASSERT_TRUE(out);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 9; ++x) {
        int want = 0;
        for (const auto& [ex, ey, red] : c.expected) {
          // Pixels missing from the list keep 0, so a blur that spreads too far fails as well.
          if (ex == x && ey == y) want = red;
        }
        const size_t i = (static_cast<size_t>(y) * 9 + x) * 4;
        EXPECT_EQ(out->pixels().rgba[i], want) << c.name << " at " << x << "," << y;
        EXPECT_EQ(out->pixels().rgba[i + 3], 255) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(ImageOperationsTest, BackdropBlurTintsAndDesaturates) {
  // A uniform picture looks the same after blurring, which leaves just the saturation and the tint
  // to measure.
  auto src = Image::filled(8, 8, Color::fromInt(0xFF0000), 2);
  auto out = ImageOperations::applyBlur(*src, 21, Color::blackColor().withAlpha(0.21f), 0.84f);
  ASSERT_TRUE(out);
  EXPECT_FLOAT_EQ(out->scale(), 2);
  Color c = out->pixelColor(4, 4);
  // Saturation 0.84: R = 255 (0.2126 + 0.7874 x 0.84), G = B = 255 x 0.2126 x 0.16; then 21 % black.
  EXPECT_NEAR(c.red(), (0.2126f + 0.7874f * 0.84f) * 0.79f, 0.01f);
  // Red adds 0.2126 x 0.16 = 0.034 to green, and the 21 % black tint leaves 0.79 of that, about
  // 0.027.
  EXPECT_NEAR(c.green(), 0.2126f * 0.16f * 0.79f, 0.01f);
  EXPECT_FLOAT_EQ(c.alpha(), 1);
  auto grey = ImageOperations::saturate(*src, 0);
  Color g = grey->pixelColor(0, 0);
  EXPECT_NEAR(g.red(), 0.2126f, 0.005f);
  EXPECT_NEAR(g.green(), 0.2126f, 0.005f);
  EXPECT_TRUE(ImageOperations::saturate(*src, 1)->samePixels(*src));
}

TEST(ImageOperationsTest, PixellateMakesUniformBlocks) {
  DrawingContext ctx({20, 20}, false, 1);
  ctx.drawLinearGradient({Color::blackColor(), Color::whiteColor()}, {}, {0, 0}, {20, 0});
  auto src = ctx.image();
  auto out = ImageOperations::pixellate(*src, {10, 10}, 10);
  ASSERT_TRUE(out);
  // Blocks are [5, 15) around the centre, so columns 5..14 share one colour.
  EXPECT_EQ(out->pixelColor(5, 3), out->pixelColor(14, 17));
  EXPECT_NE(out->pixelColor(4, 3), out->pixelColor(5, 3));
  EXPECT_NEAR(out->pixelColor(10, 10).red(), 0.5f, 0.03f) << "the block is the average";
  EXPECT_TRUE(ImageOperations::pixellate(*src, {10, 10}, 0)->samePixels(*src));
}

TEST(ImageOperationsTest, GreyscaleDropsAlphaOverBlack) {
  auto src = halves(4, 1, Color::fromInt(0xFF0000), Color::fromInt(0x00FF00).withAlpha(0.5f), 2);
  auto out = ImageOperations::greyscale(*src);
  EXPECT_FLOAT_EQ(out->scale(), 1);
  Color l = out->pixelColor(0, 0), r = out->pixelColor(3, 0);
  // These weights, 0.299 for red and 0.587 for green, differ from the 0.2126 for red that saturate
  // uses, so the two conversions are not interchangeable. Half-transparent green over black gives
  // 0.587 x 0.5, about 0.29.
  EXPECT_NEAR(l.red(), 0.299f, 0.005f);
  EXPECT_EQ(l.red(), l.blue());
  EXPECT_NEAR(r.green(), 0.587f * 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(r.alpha(), 1);
}

TEST(ImageOperationsTest, DominantColorsMostCommonFirst) {
  DrawingContext ctx({10, 10}, false, 1);
  // Later fills cover earlier ones, so the order sets the counts: 100 - 30 - 10 leaves 60. One of
  // those is the near-copy, which must be merged into the blue, since exactly two colours are
  // expected.
  ctx.fillRect({0, 0, 10, 10}, Color::fromInt(0x2060C0));   // 60 pixels end up blue
  ctx.fillRect({0, 0, 10, 3}, Color::fromInt(0xC03020));    // 30 red
  ctx.fillRect({0, 9, 10, 1}, Color::fromInt(0xFFFFFF));    // 10 white: avoided
  ctx.fillRect({0, 3, 1, 1}, Color::fromInt(0x2162C1));     // a near-copy of the blue
  auto colors = ImageOperations::dominantColors(*ctx.image());
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_EQ(colors[0].hexString(), "#2060C0");
  EXPECT_EQ(colors[1].hexString(), "#C03020");
  // With white admitted there are three candidates, so a single result shows that maxColors caps
  // the list.
  ImageOperations::DominantColorOptions keepAll;
  keepAll.avoidNearWhite = false;
  keepAll.maxColors = 1;
  EXPECT_EQ(ImageOperations::dominantColors(*ctx.image(), keepAll).size(), 1u);
  EXPECT_TRUE(ImageOperations::dominantColors(*Image::blank(5, 5)).empty()) << "transparent pixels count for nothing";
}

}  // namespace
}  // namespace melvo::platform
