/*
 * Exercises PNG and JPEG encoding and decoding, from faithful round trips to truncated, damaged
 * and oversized input. Most cases encode a small generated picture, alter the bytes if needed and
 * decode them again, so no picture files are needed on disk. A decode result is tested as a
 * boolean: success carries an image, failure a non-empty error text. The last test covers the
 * checks and copying variants of the image type itself.
 */
#include "platform/graphics/image_codec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace melvo::platform {
namespace {

// A small picture with distinct quadrants and a half-transparent corner.
ImagePtr sample(int w = 16, int h = 12) {
  // Red changes between left and right, green between top and bottom, and blue climbs by 8 per
  // column, so swapped axes or channels show up. Blue wraps past column 31, which is harmless
  // where only the size matters.
  Image::Pixels p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
      px[0] = x < w / 2 ? 240 : 10;
      px[1] = y < h / 2 ? 200 : 30;
      px[2] = static_cast<uint8_t>(x * 8);
      px[3] = (x == 0 && y == 0) ? 128 : 255;
    }
  }
  // At scale 2 the default 16 x 12 pixels measure 8 x 6 points, the size the PNG round trip
  // expects.
  return Image::make(std::move(p), 2.0f);
}

// The comparison is exact, so the half-transparent corner must keep both its colour and its alpha
// of 128. The scale is handed to decode again by the caller.
TEST(ImageCodecTest, PngRoundTripIsExact) {
  auto img = sample();
  auto png = ImageCodec::encodePNG(*img);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(ImageCodec::formatOf(png), ImageFormat::PNG);
  auto back = ImageCodec::decode(png, 2.0f);
  ASSERT_TRUE(back) << back.error;
  EXPECT_TRUE(back.image->samePixels(*img));
  EXPECT_EQ(back.image->size(), Size(8, 6));
}

TEST(ImageCodecTest, JpegRoundTripIsClose) {
  auto img = sample(32, 32);
  auto jpg = ImageCodec::encodeJPEG(*img, 95);
  ASSERT_FALSE(jpg.empty());
  EXPECT_EQ(ImageCodec::formatOf(jpg), ImageFormat::JPEG);
  auto back = ImageCodec::decode(jpg);
  ASSERT_TRUE(back) << back.error;
  ASSERT_EQ(back.image->pixelWidth(), 32);
  ASSERT_EQ(back.image->pixelHeight(), 32);
  // Away from edges the colours survive within JPEG's loss.
  Color c = back.image->pixelColor(4, 4);
  EXPECT_NEAR(c.red(), 240 / 255.0f, 0.06);
  EXPECT_NEAR(c.green(), 200 / 255.0f, 0.06);
  EXPECT_FLOAT_EQ(c.alpha(), 1.0f);
}

TEST(ImageCodecTest, RejectsBadInputCleanly) {
  auto png = ImageCodec::encodePNG(*sample());
  auto jpg = ImageCodec::encodeJPEG(*sample(32, 32));
  const std::string text = "<html>not an image</html>";
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  // The cuts follow the file layouts: a PNG signature is 8 bytes and its closing IEND chunk 12,
  // while a JPEG ends in a 2-byte marker. A picture whose data is whole but whose ending is
  // missing must still be refused.
  std::vector<Case> cases = {
      {"empty", {}},
      {"text", std::vector<uint8_t>(text.begin(), text.end())},
      {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
      {"png cut in the header", std::vector<uint8_t>(png.begin(), png.begin() + 20)},
      {"png cut in the data", std::vector<uint8_t>(png.begin(), png.end() - 20)},
      {"png without its end", std::vector<uint8_t>(png.begin(), png.end() - 12)},
      {"jpeg cut in half", std::vector<uint8_t>(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size() / 2))},
      {"jpeg without its end marker", std::vector<uint8_t>(jpg.begin(), jpg.end() - 2)},
  };
  // A PNG whose compressed data is garbage but whose chunks are complete.
  auto corrupt = png;
  // The signature and IHDR chunk fill the first 33 bytes, so starting at 40 leaves the header
  // readable, and stopping 20 bytes early leaves the end chunk intact.
  for (size_t i = 40; i < corrupt.size() - 20; ++i) corrupt[i] ^= 0x5A;
  cases.push_back({"png with corrupt data", corrupt});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ImageCodec::decode(c.data);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(ImageCodecTest, EveryPrefixAndFlippedByteIsHandled) {
  const std::vector<uint8_t> files[] = {ImageCodec::encodePNG(*sample()), ImageCodec::encodeJPEG(*sample(24, 24))};
  for (const auto& file : files) {
    // Every proper prefix is a truncated file and must be refused.
    for (size_t n = 0; n < file.size(); ++n) {
      auto r = ImageCodec::decode(std::span<const uint8_t>(file.data(), n));
      EXPECT_FALSE(r) << "prefix of " << n << " bytes";
    }
    // Damaged bytes either fail cleanly or still give a picture of the declared size.
    uint32_t seed = 12345;
    // The fixed seed makes each run repeat the same damage, and unsigned overflow in the generator
    // is well defined. Each round flips one bit in a fresh copy, so damage does not build up.
    for (int round = 0; round < 300; ++round) {
      auto damaged = file;
      seed = seed * 1664525u + 1013904223u;
      damaged[seed % damaged.size()] ^= static_cast<uint8_t>(1u << ((seed >> 8) % 8));
      auto r = ImageCodec::decode(damaged);
      if (r) {
        EXPECT_GT(r.image->pixelWidth(), 0);
        EXPECT_LE(r.image->pixelWidth(), 8192);
      } else {
        EXPECT_FALSE(r.error.empty());
      }
    }
  }
}

// A PNG whose header claims a huge picture: only a few hundred bytes, a gigapixel if believed.
std::vector<uint8_t> bombHeader(uint32_t w, uint32_t h) {
  Image::Pixels p;
  p.width = 1;
  p.height = 1;
  p.rgba = {1, 2, 3, 255};
  auto png = ImageCodec::encodePNG(*Image::make(p));
  // IHDR data starts at byte 16: width, height (big endian). The CRC is left wrong on purpose:
  // the cap must hold before any checksum is looked at.
  auto put = [&](size_t at, uint32_t v) {
    // Most significant byte first: 40000 is 0x9C40 and is written as 00 00 9C 40.
    png[at] = static_cast<uint8_t>(v >> 24);
    png[at + 1] = static_cast<uint8_t>(v >> 16);
    png[at + 2] = static_cast<uint8_t>(v >> 8);
    png[at + 3] = static_cast<uint8_t>(v);
  };
  put(16, w);
  put(20, h);
  return png;
}

TEST(ImageCodecTest, DimensionCapStopsDecompressionBombs) {
  auto r = ImageCodec::decode(bombHeader(40000, 40000));
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("exceed"), std::string::npos) << r.error;

  // The same for a JPEG frame header claiming 60000 x 60000.
  auto jpg = ImageCodec::encodeJPEG(*sample(8, 8));
  bool patched = false;
  // FF C0 marks a baseline frame header: two length bytes and one precision byte follow, then
  // height at i + 5 and width at i + 7. 0xEA60 is 60000. The bound i + 9 keeps the writes inside
  // the buffer.
  for (size_t i = 2; i + 9 < jpg.size() && !patched; ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
      jpg[i + 5] = jpg[i + 7] = 0xEA;
      jpg[i + 6] = jpg[i + 8] = 0x60;
      patched = true;
    }
  }
  // Without a patched header the decode below would be reading an ordinary 8 x 8 picture.
  ASSERT_TRUE(patched);
  auto rj = ImageCodec::decode(jpg);
  EXPECT_FALSE(rj);
  EXPECT_NE(rj.error.find("exceed"), std::string::npos) << rj.error;

  // Within the side limit but over the pixel budget.
  DecodeLimits limits;
  limits.maxSide = 8192;
  // The picture has 40 x 40 = 1600 pixels, so a budget of 1000 refuses it and one of exactly 1600
  // lets it through: the limit is inclusive.
  limits.maxPixels = 1000;
  auto img = sample(40, 40);
  auto small = ImageCodec::decode(ImageCodec::encodePNG(*img), 1, limits);
  EXPECT_FALSE(small);
  limits.maxPixels = 1600;
  EXPECT_TRUE(ImageCodec::decode(ImageCodec::encodePNG(*img), 1, limits));
}

TEST(ImageCodecTest, EncodingNothingGivesNothing) {
  auto empty = Image::blank(0, 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(ImageCodec::encodePNG(*empty).empty());
  EXPECT_TRUE(ImageCodec::encodeJPEG(*empty).empty());
  EXPECT_FALSE(ImageCodec::decodeFile("/nonexistent/picture.png"));
}

TEST(ImageTest, MakeChecksItsInput) {
  Image::Pixels bad;
  bad.width = 2;
  bad.height = 2;
  // Two by two pixels at four bytes each need 16 bytes, so 15 is one short.
  bad.rgba.resize(15);
  EXPECT_EQ(Image::make(bad), nullptr);
  EXPECT_EQ(Image::blank(2, 2, 0), nullptr);
  auto img = Image::filled(6, 3, Color::fromInt(0x336699), 3);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->size(), Size(2, 1));
  EXPECT_EQ(img->pixelColor(5, 2).hexString(), "#336699");
  EXPECT_FLOAT_EQ(img->pixelColor(6, 0).alpha(), 0) << "outside the image";
  auto tinted = img->withTintColor(Color::redColor());
  EXPECT_EQ(tinted->renderingMode(), RenderingMode::AlwaysTemplate);
  EXPECT_TRUE(tinted->samePixels(*img));
  EXPECT_EQ(img->withRenderingMode(RenderingMode::AlwaysOriginal)->renderingMode(), RenderingMode::AlwaysOriginal);
  EXPECT_EQ(img->renderingMode(), RenderingMode::Automatic) << "the original is unchanged";
}

}  // namespace
}  // namespace melvo::platform
