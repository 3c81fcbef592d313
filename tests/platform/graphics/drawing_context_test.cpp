#include "platform/graphics/drawing_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace melvo::platform {
namespace {

Color at(const ImagePtr& img, int x, int y) { return img->pixelColor(x, y); }

TEST(DrawingContextTest, SizeScaleAndOpacity) {
  DrawingContext ctx({10, 4}, false, 3);
  ASSERT_TRUE(ctx.isValid());
  auto img = ctx.image();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixelWidth(), 30);
  EXPECT_EQ(img->pixelHeight(), 12);
  EXPECT_EQ(img->size(), Size(10, 4));
  EXPECT_FLOAT_EQ(at(img, 0, 0).alpha(), 0) << "a transparent context starts clear";

  DrawingContext opaque({2, 2}, true, 1);
  EXPECT_FLOAT_EQ(at(opaque.image(), 1, 1).alpha(), 1) << "an opaque context starts black";
  EXPECT_FLOAT_EQ(at(opaque.image(), 1, 1).red(), 0);
}

TEST(DrawingContextTest, InvalidSizesAreInert) {
  for (Size s : {Size{0, 10}, Size{-1, 5}, Size{100000, 10}, Size{std::numeric_limits<float>::infinity(), 1}}) {
    DrawingContext ctx(s, false, 2);
    EXPECT_FALSE(ctx.isValid());
    ctx.fillRect({0, 0, 1, 1}, Color::redColor());
    ctx.drawText("x", Point{0, 0}, "F", 10, Color::blackColor());
    EXPECT_EQ(ctx.image(), nullptr);
  }
}

TEST(DrawingContextTest, FillsClipsAndTransforms) {
  DrawingContext ctx({20, 20}, false, 1);
  ctx.fillRect({0, 0, 10, 20}, Color::fromInt(0xFF0000));
  ctx.saveState();
  ctx.clip(Rect{10, 0, 10, 10});
  ctx.fillRect({0, 0, 20, 20}, Color::fromInt(0x00FF00));
  ctx.restoreState();
  ctx.saveState();
  ctx.translate(10, 10);
  ctx.fillPath(Path::rect({0, 0, 10, 10}), Color::fromInt(0x0000FF).withAlpha(0.5f));
  ctx.restoreState();
  auto img = ctx.image();
  EXPECT_EQ(at(img, 2, 15).hexString(), "#FF0000");
  EXPECT_EQ(at(img, 15, 5).hexString(), "#00FF00");
  EXPECT_EQ(at(img, 5, 5).hexString(), "#FF0000") << "the clip kept green out";
  Color blue = at(img, 15, 15);
  EXPECT_EQ(blue.hexString(), "#0000FF");
  EXPECT_NEAR(blue.alpha(), 0.5, 0.01);
  EXPECT_TRUE(ctx.currentTransform().isIdentity()) << "restore undid the translation";
}

TEST(DrawingContextTest, ImagesAreDrawnUprightOrFlippedAsAsked) {
  // 1x2 image: red on top, blue below.
  Image::Pixels p;
  p.width = 1;
  p.height = 2;
  p.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  auto src = Image::make(p);

  DrawingContext upright({4, 4}, false, 1);
  upright.setInterpolationQuality(InterpolationQuality::None);
  upright.drawImage(*src, {0, 0, 4, 4});
  EXPECT_EQ(at(upright.image(), 1, 0).hexString(), "#FF0000");
  EXPECT_EQ(at(upright.image(), 1, 3).hexString(), "#0000FF");

  DrawingContext bitmap({4, 4}, false, 1);
  bitmap.setInterpolationQuality(InterpolationQuality::None);
  bitmap.drawBitmap(*src, {0, 0, 4, 4});
  EXPECT_EQ(at(bitmap.image(), 1, 0).hexString(), "#0000FF") << "bitmap drawing comes out upside down";

  // The resize recipe: flip the context, then draw the bitmap: upright again.
  DrawingContext flipped({4, 4}, false, 1);
  flipped.setInterpolationQuality(InterpolationQuality::None);
  flipped.flip(4);
  flipped.drawBitmap(*src, {0, 0, 4, 4});
  EXPECT_EQ(at(flipped.image(), 1, 0).hexString(), "#FF0000");
  EXPECT_EQ(at(flipped.image(), 1, 3).hexString(), "#0000FF");
}

// A picture's drawing surface is kept from one frame to the next (from its second drawing on; scaled
// to a rectangle's pixels, from its first); a buffer its maker rewrote once no image held it (as
// the video output reuses its pictures) shows its new pixels, at its size and scaled, and the
// images sharing a picture's pixels (rescaled) draw from the same surface.
TEST(DrawingContextTest, KeptPicturesShowWhatTheirPixelsHoldNow) {
  auto buffer = std::make_shared<Image::Pixels>();
  buffer->width = 2;
  buffer->height = 2;
  const auto fill = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    buffer->rgba.clear();
    for (int i = 0; i < 4; ++i) buffer->rgba.insert(buffer->rgba.end(), {r, g, b, 255});
  };
  // Drawn at its size, then scaled to 4 x 4 pixels: both the same colour, or the first answered.
  const auto drawn = [](const Image& image) {
    DrawingContext ctx({4, 4}, false, 1);
    ctx.drawImage(image, {0, 0, 2, 2});
    const std::string own = at(ctx.image(), 1, 1).hexString();
    DrawingContext scaled({4, 4}, false, 1);
    scaled.drawImage(image, {0, 0, 4, 4});
    const std::string big = at(scaled.image(), 3, 3).hexString();
    return own == big ? own : own + " but scaled " + big;
  };
  fill(255, 0, 0);
  ImagePtr picture = Image::makeSharing(buffer);
  EXPECT_EQ(drawn(*picture), "#FF0000");
  EXPECT_EQ(drawn(*picture), "#FF0000") << "kept, a frame later";
  EXPECT_EQ(drawn(*picture), "#FF0000") << "from the kept surface";
  EXPECT_EQ(drawn(*picture->withScale(2)), "#FF0000");
  picture.reset();
  for (const auto& [r, g, b, hex] : {std::tuple{0, 0, 255, "#0000FF"}, std::tuple{0, 255, 0, "#00FF00"}}) {
    SCOPED_TRACE(hex);
    fill(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
    picture = Image::makeSharing(buffer);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(drawn(*picture), hex) << "frame " << frame;
    picture.reset();
  }
}

// A picture scaled ahead on another thread and kept by the drawing thread is what that thread
// draws into a rectangle of its pixel size: the same pixels as a picture it scales itself.
TEST(DrawingContextTest, APictureScaledAheadOnAWorkerDrawsAsOneScaledInTheFrame) {
  // Stripes and a ramp, so that any other filter or size shows in the pixels.
  const auto stripes = [] {
    Image::Pixels p;
    p.width = 61;
    p.height = 37;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const auto v = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
        p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x % 2 ? 255 : 0), v, static_cast<std::uint8_t>(255 - v),
                                     static_cast<std::uint8_t>(x % 3 ? 255 : 128)});
      }
    }
    return Image::make(std::move(p));
  };
  const ImagePtr ahead = stripes(), inFrame = stripes();
  const auto drawn = [](const Image& image) {
    DrawingContext ctx({30, 20}, false, 2);
    ctx.drawImage(image, {1, 1, 23, 14});
    return ctx.image();
  };
  EXPECT_FALSE(ScaledPicture::isKept(*ahead, 46, 28));
  ScaledPicture made;
  std::thread worker([&] { made = ScaledPicture::make(ahead, 46, 28); });
  worker.join();
  ASSERT_FALSE(made.empty());
  EXPECT_FALSE(ScaledPicture::isKept(*ahead, 46, 28)) << "kept only once the drawing thread keeps it";
  made.keep();
  EXPECT_TRUE(ScaledPicture::isKept(*ahead, 46, 28));
  EXPECT_FALSE(ScaledPicture::isKept(*ahead, 45, 28));
  const ImagePtr fromAhead = drawn(*ahead), scaledHere = drawn(*inFrame);
  ASSERT_EQ(fromAhead->pixels().rgba.size(), scaledHere->pixels().rgba.size());
  EXPECT_TRUE(fromAhead->pixels().rgba == scaledHere->pixels().rgba);
  // At its own size, or past the sizes kept, nothing is made.
  EXPECT_TRUE(ScaledPicture::make(ahead, 61, 37).empty());
  EXPECT_TRUE(ScaledPicture::make(ahead, 5000, 37).empty());
  EXPECT_TRUE(ScaledPicture::make(ahead, 3000, 3000).empty()) << "more memory than the keeper would hold";
  EXPECT_TRUE(ScaledPicture::make(nullptr, 10, 10).empty());
}

TEST(DrawingContextTest, TemplateImagesPaintInTheirTint) {
  auto mask = Image::filled(2, 2, Color::fromInt(0x123456));
  DrawingContext ctx({2, 2}, false, 1);
  ctx.drawImage(*mask->withTintColor(Color::fromInt(0x00FF00)), {0, 0, 2, 2});
  EXPECT_EQ(at(ctx.image(), 0, 0).hexString(), "#00FF00");
  DrawingContext ctx2({2, 2}, false, 1);
  ctx2.drawImage(*mask->withRenderingMode(RenderingMode::AlwaysTemplate), {0, 0, 2, 2}, BlendMode::Normal, 1,
                 Color::fromInt(0xFF00FF));
  EXPECT_EQ(at(ctx2.image(), 1, 1).hexString(), "#FF00FF");
}

TEST(DrawingContextTest, BlendModes) {
  DrawingContext ctx({2, 1}, false, 1);
  ctx.fillRect({0, 0, 2, 1}, Color::fromInt(0x808080));
  auto red = Image::filled(1, 1, Color::fromInt(0xFF0000));
  ctx.drawImage(*red, {0, 0, 1, 1}, BlendMode::Multiply);
  ctx.drawImage(*red, {1, 0, 1, 1}, BlendMode::Copy, 0.5f);
  auto img = ctx.image();
  EXPECT_EQ(at(img, 0, 0).hexString(), "#800000");
  EXPECT_NEAR(at(img, 1, 0).alpha(), 0.5, 0.01) << "copy replaces, with the alpha given";
}

TEST(DrawingContextTest, LinearGradient) {
  DrawingContext ctx({100, 1}, false, 1);
  ctx.drawLinearGradient({Color::fromInt(0x000000), Color::fromInt(0xFFFFFF)}, {0, 1}, {0, 0}, {100, 0});
  auto img = ctx.image();
  EXPECT_LT(at(img, 0, 0).red(), 0.02);
  EXPECT_NEAR(at(img, 50, 0).red(), 0.5, 0.02);
  EXPECT_GT(at(img, 99, 0).red(), 0.98);
}

// A frame drawn again in parts must give each pixel as the whole did: a gradient filled into a
// rectangle on whole pixels comes out the same under any clip, and is not counted as sampled.
TEST(DrawingContextTest, AFilledGradientIsTheSameInAnyPartDrawn) {
  const std::vector<Color> colors = {Color::rgb(0.1f, 0.2f, 0.9f), Color::rgb(0.9f, 0.3f, 0.6f, 0.8f)};
  const Rect place{3, 2, 97, 31};
  const auto draw = [&](const std::vector<Rect>& parts) {
    DrawingContext ctx({110, 40}, true, 2);
    for (const Rect& part : parts) {
      ctx.saveState();
      ctx.clip(part);
      ctx.fillRect(part, Color::whiteColor());
      ctx.fillLinearGradient(place, colors, {}, {place.minX(), place.minY()}, {place.maxX(), place.maxY()});
      ctx.restoreState();
    }
    EXPECT_EQ(ctx.sampledDraws(), 0u) << "on whole pixels, copied";
    return ctx.image();
  };
  const ImagePtr whole = draw({{0, 0, 110, 40}});
  const ImagePtr parts = draw({{0, 0, 110, 40}, {41.5f, 7, 30.5f, 3}, {0, 20, 57, 20}, {17, 0, 5, 40}});
  ASSERT_TRUE(whole && parts);
  EXPECT_EQ(whole->pixels().rgba, parts->pixels().rgba);
  EXPECT_EQ(at(whole, 0, 0).hexString(), "#FFFFFF") << "nothing outside the rectangle";
  EXPECT_NE(at(whole, 10, 10).hexString(), "#FFFFFF");

  // Off whole pixels, painted in place: counted, so that a caller draws it whole.
  DrawingContext offPixels({110, 40}, true, 2);
  offPixels.fillLinearGradient({3.25f, 2, 97, 31}, colors, {}, {0, 0}, {100, 0});
  EXPECT_EQ(offPixels.sampledDraws(), 1u);
}

TEST(DrawingContextTest, SnappingMovesTheOriginOntoAWholePixel) {
  struct Case {
    float scale;
    Point translate;
    Rect rect;
    Rect snapped;
  };
  const std::vector<Case> cases = {
      {2, {0, 0}, {10.3f, 4.1f, 7, 5}, {10.5f, 4, 7, 5}},
      {2, {0.25f, 0}, {10, 4, 7, 5}, {10.25f, 4, 7, 5}},
      {3, {0, 0}, {1.2f, 0.5f, 4, 4}, {1 + 1.0f / 3, 2.0f / 3, 4, 4}},
      {1, {0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    DrawingContext ctx({40, 40}, false, c.scale);
    ctx.translate(c.translate.x, c.translate.y);
    const Rect got = ctx.snappedToPixels(c.rect);
    EXPECT_NEAR(got.minX(), c.snapped.minX(), 1e-4) << c.scale;
    EXPECT_NEAR(got.minY(), c.snapped.minY(), 1e-4) << c.scale;
    EXPECT_EQ(got.size, c.rect.size);
  }
  // Turned, a rectangle has no pixel grid to stand on: left as it is.
  DrawingContext turned({40, 40}, false, 2);
  turned.concat(AffineTransform::rotation(0.3f));
  EXPECT_EQ(turned.snappedToPixels({1.3f, 2.7f, 3, 3}), Rect(1.3f, 2.7f, 3, 3));
}

TEST(DrawingContextTest, TextDrawsAreRecordedWithTheirPosition) {
  DrawingContext ctx({50, 50}, false, 2);
  int rendered = 0;
  ctx.setTextRenderer([&](DrawingContext&, const TextDrawCommand& c) { rendered += c.text == "Hi" ? 1 : 0; });
  ctx.translate(5, 7);
  ctx.drawText("Hi", Point{1, 2}, "Lato-Regular", 12, Color::whiteColor());
  ctx.drawText("There", Rect{0, 10, 40, 20}, "Lato-Bold", 14, Color::blackColor());
  ASSERT_EQ(ctx.textDraws().size(), 2u);
  const auto& first = ctx.textDraws()[0];
  EXPECT_EQ(first.fontName, "Lato-Regular");
  EXPECT_EQ(first.origin, Point(1, 2));
  EXPECT_EQ(first.deviceOrigin, Point(6, 9));
  EXPECT_EQ(ctx.textDraws()[1].rect, Rect(0, 10, 40, 20));
  EXPECT_EQ(rendered, 1);
}

// The bitmap handed over whole (its pixels converted where they lie) reads as a copy taken just
// before it: opaque and transparent, half-transparent colours unpremultiplied, small and larger
// than a large page of memory (the far corner drawn, the rest still clear or black). The
// context draws nothing afterwards.
TEST(DrawingContextTest, TakenImagesHoldWhatWasDrawn) {
  struct Case {
    bool opaque;
    Size size;
    float scale;
  };
  const std::vector<Case> cases = {{false, {7, 5}, 1}, {true, {7, 5}, 2}, {false, {400, 700}, 3}, {true, {400, 700}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.opaque ? "opaque " : "transparent ") << c.size.width << "x" << c.size.height);
    DrawingContext ctx(c.size, c.opaque, c.scale);
    ASSERT_TRUE(ctx.isValid());
    const Rect corner{c.size.width - 2, c.size.height - 2, 2, 2};
    ctx.fillRect({0, 0, 2, 2}, Color::fromInt(0x336699).withAlpha(0.4f));
    ctx.fillRect(corner, Color::fromInt(0xFF8000));
    const ImagePtr copy = ctx.image();
    const ImagePtr taken = ctx.takeImage();
    ASSERT_TRUE(copy && taken);
    EXPECT_TRUE(taken->samePixels(*copy));
    EXPECT_EQ(taken->scale(), c.scale);
    const int w = taken->pixelWidth(), h = taken->pixelHeight();
    EXPECT_EQ(at(taken, w - 1, h - 1).hexString(), "#FF8000");
    EXPECT_FLOAT_EQ(at(taken, w / 2, h / 2).alpha(), c.opaque ? 1 : 0) << "untouched pixels start clear or black";
    EXPECT_FLOAT_EQ(at(taken, w / 2, h / 2).red(), 0);
    const auto nearColor = [](Color a, Color b) {
      return std::fabs(a.red() - b.red()) < 0.01f && std::fabs(a.green() - b.green()) < 0.01f &&
             std::fabs(a.blue() - b.blue()) < 0.01f && std::fabs(a.alpha() - b.alpha()) < 0.01f;
    };
    // Blended on black, or kept with its alpha (unpremultiplied).
    const Color first = c.opaque ? Color::fromInt(0x14293D) : Color::fromInt(0x336699).withAlpha(0.4f);
    EXPECT_TRUE(nearColor(at(taken, 0, 0), first)) << at(taken, 0, 0).hexString() << " " << at(taken, 0, 0).alpha();

    EXPECT_FALSE(ctx.isValid());
    ctx.fillRect({0, 0, 1, 1}, Color::redColor());
    EXPECT_EQ(ctx.image(), nullptr);
    EXPECT_EQ(ctx.takeImage(), nullptr);
    EXPECT_TRUE(nearColor(at(taken, 0, 0), first)) << "the image is the caller's alone";
  }
}

}  // namespace
}  // namespace melvo::platform
