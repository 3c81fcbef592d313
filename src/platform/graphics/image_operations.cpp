/*
 * Filters images and picks out their main colours, working on 8-bit RGBA pixels whose colour is
 * not multiplied by alpha. Blurring and pixellating average neighbouring pixels, so they weight
 * colour by alpha first and divide it out at the end, while saturation acts on the stored colour
 * directly. The backdrop blur chains three steps: a three-pass box blur, then saturation, then a
 * tint drawn through a DrawingContext. The source's scale is carried to the result, except that
 * resizing takes its own and greyscale sets 1.
 */
#include "platform/graphics/image_operations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "platform/graphics/scratch_memory.h"

namespace melvo::platform {

namespace {

// Premultiplied float pixels for the filters.
struct Buffer {
  int w = 0, h = 0;
  std::vector<float> px;  // r, g, b, a premultiplied, 0..255
};

// Colour is weighted by alpha so that a pixel counts in an average by its opacity: 200 at alpha 51
// is stored as 200 x 0.2 = 40.
Buffer toBuffer(const Image& img) {
  const auto& p = img.pixels();
  Buffer b{p.width, p.height, std::vector<float>(p.rgba.size())};
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    float a = p.rgba[i + 3] / 255.0f;
    b.px[i] = p.rgba[i] * a;
    b.px[i + 1] = p.rgba[i + 1] * a;
    b.px[i + 2] = p.rgba[i + 2] * a;
    b.px[i + 3] = p.rgba[i + 3];
  }
  return b;
}

// Divides the alpha back out: 40 at alpha 51 becomes 40 x 255 / 51 = 200. At alpha 0 there is no
// colour to recover, so black avoids a division by zero.
ImagePtr fromBuffer(const Buffer& b, float scale) {
  Image::Pixels p;
  p.width = b.w;
  p.height = b.h;
  p.rgba.resize(b.px.size());
  for (size_t i = 0; i < b.px.size(); i += 4) {
    float a = std::clamp(b.px[i + 3], 0.0f, 255.0f);
    for (int k = 0; k < 3; ++k) {
      float v = a > 0 ? b.px[i + k] * 255.0f / a : 0.0f;
      p.rgba[i + k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
    }
    p.rgba[i + 3] = static_cast<uint8_t>(std::lround(a));
  }
  return Image::make(std::move(p), scale);
}

// One horizontal box pass of width 2r+1 over one plane of floats, edge pixels repeated, then
// the same vertically. Each row (then column) is copied to `line` and written back in place.
void boxPass(scratch::Array<float>& plane, int w, int h, int r, scratch::Array<float>& line) {
  const float inv = 1.0f / static_cast<float>(2 * r + 1);
  auto run = [&](int len, int lines, bool horizontal) {
    for (int at = 0; at < lines; ++at) {
      auto pixel = [&](int i) { return horizontal ? static_cast<size_t>(at) * w + i : static_cast<size_t>(i) * w + at; };
      // The plane is overwritten while the window still needs old values, so they are copied out
      // first; `line` must hold at least max(w, h) floats.
      for (int i = 0; i < len; ++i) line[static_cast<size_t>(i)] = plane[pixel(i)];
      auto src = [&](int i) { return static_cast<size_t>(std::clamp(i, 0, len - 1)); };
      float sum = 0;
      for (int i = -r; i <= r; ++i) sum += line[src(i)];
      for (int i = 0; i < len; ++i) {
        plane[pixel(i)] = sum * inv;
        sum += line[src(i + r + 1)] - line[src(i - r)];
      }
    }
  };
  run(w, h, true);
  run(h, w, false);
}

}  // namespace

ImagePtr ImageOperations::resize(const Image& image, Size size, float scale, InterpolationQuality quality) {
  if (image.isEmpty()) return nullptr;
  DrawingContext ctx(size, false, scale);
  if (!ctx.isValid()) return nullptr;
  ctx.setInterpolationQuality(quality);
  ctx.drawImage(*image.withRenderingMode(RenderingMode::AlwaysOriginal), {0, 0, size.width, size.height});
  return ctx.takeImage();
}

// The channels are blurred one at a time, premultiplied as floats (alpha first, as the colours
// need it to come back): two planes of scratch instead of a float copy of the whole picture.
ImagePtr ImageOperations::boxBlur(const Image& image, int radius, int passes) {
  if (image.isEmpty()) return Image::make(image.pixels(), image.scale());
  const Image::Pixels& in = image.pixels();
  const int w = in.width, h = in.height;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Cutting the radius to the longer side bounds the opening sum of 2 x radius + 1 reads per line.
  // `passes` is held to 1..8, so 0 still blurs once.
  radius = std::min(radius, std::max(w, h));
  passes = std::clamp(passes, 1, 8);
  scratch::Array<float> line(static_cast<size_t>(std::max(w, h)));
  auto blur = [&](scratch::Array<float>& plane) {
    if (radius < 1) return;
    for (int i = 0; i < passes; ++i) boxPass(plane, w, h, radius, line);
  };
  scratch::Array<float> alpha(count);
  for (size_t i = 0; i < count; ++i) alpha[i] = in.rgba[i * 4 + 3];
  blur(alpha);
  Image::Pixels out;
  out.width = w;
  out.height = h;
  out.rgba.resize(in.rgba.size());
  scratch::Array<float> colour(count);
  for (int k = 0; k < 3; ++k) {
    // The source's alpha weights the colour here, but the blurred alpha divides it below. After
    // one pass of radius 1 over an opaque 200 beside a transparent pixel, the first has alpha 510
    // / 3 = 170 and colour 400 / 3 = 133.3; 133.3 x 255 / 170 is 200 again, so the edge fades
    // without darkening.
    for (size_t i = 0; i < count; ++i) colour[i] = in.rgba[i * 4 + k] * (in.rgba[i * 4 + 3] / 255.0f);
    blur(colour);
    for (size_t i = 0; i < count; ++i) {
      const float a = std::clamp(alpha[i], 0.0f, 255.0f);
      const float v = a > 0 ? colour[i] * 255.0f / a : 0.0f;
      out.rgba[i * 4 + k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
    }
  }
  for (size_t i = 0; i < count; ++i) {
    out.rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(alpha[i], 0.0f, 255.0f)));
  }
  return Image::make(std::move(out), image.scale());
}

// Each matrix row sums to 1, so greys keep their value; alpha is left alone. Factors above 1 can
// overshoot and need the clamp: (200, 100, 100) has luma 121.26, so at 1.8 red becomes 121.26 +
// 1.8 x 78.74 = 263, stored as 255.
ImagePtr ImageOperations::saturate(const Image& image, float s) {
  if (image.isEmpty()) return Image::make(image.pixels(), image.scale());
  // out = m x (R, G, B): s = 0 gives the luma in every component, s = 1 the colour itself.
  const float m[3][3] = {{0.2126f + 0.7874f * s, 0.7152f - 0.7152f * s, 0.0722f - 0.0722f * s},
                         {0.2126f - 0.2126f * s, 0.7152f + 0.2848f * s, 0.0722f - 0.0722f * s},
                         {0.2126f - 0.2126f * s, 0.7152f - 0.7152f * s, 0.0722f + 0.9278f * s}};
  Image::Pixels p = image.pixels();
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    float r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
    float out[3] = {m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
                    m[2][0] * r + m[2][1] * g + m[2][2] * b};
    for (int k = 0; k < 3; ++k) p.rgba[i + k] = static_cast<uint8_t>(std::lround(std::clamp(out[k], 0.0f, 255.0f)));
  }
  return Image::make(std::move(p), image.scale());
}

ImagePtr ImageOperations::applyBlur(const Image& image, float radius, const std::optional<Color>& tint,
                                    float saturationDeltaFactor) {
  if (image.isEmpty()) return nullptr;
  ImagePtr out;
  if (std::isfinite(radius) && radius >= 0.1f) {
    double r = static_cast<double>(radius) * image.scale();
    // A radius of 10 points at scale 2 is 20 pixels: floor(37.6 + 0.5) = 38, made 39 so the box
    // has a middle pixel. boxBlur gets 39 / 2 = 19, whose window is 39 again. A tiny radius can
    // end at a box of 1, which passes 0 and blurs nothing.
    int box = static_cast<int>(std::floor(r * 3.0 * std::sqrt(2 * std::numbers::pi) / 4.0 + 0.5));
    if (box % 2 == 0) ++box;
    out = boxBlur(image, box / 2, 3);
  } else {
    out = Image::make(image.pixels(), image.scale());
  }
  if (std::isfinite(saturationDeltaFactor) && std::fabs(saturationDeltaFactor - 1.0f) > 1e-4f) {
    out = saturate(*out, saturationDeltaFactor);
  }
  if (tint && tint->alpha() > 0) {
    DrawingContext ctx(out->size(), false, out->scale());
    // Without a context the tint is given up, and the blurred and saturated image is still
    // returned.
    if (!ctx.isValid()) return out;
    Rect all{0, 0, out->size().width, out->size().height};
    ctx.drawImage(*out, all, BlendMode::Copy);
    ctx.fillRect(all, *tint);
    out = ctx.takeImage();
  }
  return out;
}

ImagePtr ImageOperations::pixellate(const Image& image, Point center, float blockSize) {
  if (image.isEmpty()) return Image::make(image.pixels(), image.scale());
  if (!std::isfinite(blockSize) || blockSize < 1 || !std::isfinite(center.x) || !std::isfinite(center.y))
    return Image::make(image.pixels(), image.scale());
  Buffer b = toBuffer(image);
  // Block k covers [origin + k s, origin + (k + 1) s) with the centre in the middle of a block.
  auto blockOf = [&](float v, float c) { return static_cast<long>(std::floor((v - c) / blockSize + 0.5f)); };
  std::map<std::pair<long, long>, std::array<double, 5>> sums;  // r, g, b, a, count
  for (int y = 0; y < b.h; ++y) {
    for (int x = 0; x < b.w; ++x) {
      // Positions are pixel centres, hence + 0.5. With the centre at 10 and blocks of 4, pixel 8
      // gives floor(0.125) = 0 and pixel 7 gives floor(-0.125) = -1, so pixels 8 to 11 share block
      // 0. Truncating instead of flooring would merge blocks around zero.
      auto& s = sums[{blockOf(x + 0.5f, center.x), blockOf(y + 0.5f, center.y)}];
      size_t i = (static_cast<size_t>(y) * b.w + x) * 4;
      for (int k = 0; k < 4; ++k) s[k] += b.px[i + k];
      s[4] += 1;
    }
  }
  for (int y = 0; y < b.h; ++y) {
    for (int x = 0; x < b.w; ++x) {
      // The keys repeat those of the first pass, so the count is at least 1, and a block cut by
      // the image edge divides by the pixels it really has.
      const auto& s = sums[{blockOf(x + 0.5f, center.x), blockOf(y + 0.5f, center.y)}];
      size_t i = (static_cast<size_t>(y) * b.w + x) * 4;
      for (int k = 0; k < 4; ++k) b.px[i + k] = static_cast<float>(s[k] / s[4]);
    }
  }
  return fromBuffer(b, image.scale());
}

ImagePtr ImageOperations::greyscale(const Image& image) {
  const auto& src = image.pixels();
  Image::Pixels p;
  p.width = src.width;
  p.height = src.height;
  p.rgba.resize(src.rgba.size());
  for (size_t i = 0; i < src.rgba.size(); i += 4) {
    float a = src.rgba[i + 3] / 255.0f;
    // Multiplying by alpha is compositing over black: (200, 100, 50) at alpha 128 has luma 124.2
    // and is stored as 62.
    float l = (0.299f * src.rgba[i] + 0.587f * src.rgba[i + 1] + 0.114f * src.rgba[i + 2]) * a;
    auto v = static_cast<uint8_t>(std::lround(std::clamp(l, 0.0f, 255.0f)));
    p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = v;
    p.rgba[i + 3] = 255;
  }
  return Image::make(std::move(p), 1.0f);
}

std::vector<Color> ImageOperations::dominantColors(const Image& image, const DominantColorOptions& o) {
  std::vector<Color> out;
  if (image.isEmpty() || o.maxColors <= 0) return out;
  const auto& p = image.pixels();
  struct Bucket {
    double r = 0, g = 0, b = 0;
    long count = 0;
  };
  std::vector<Bucket> buckets(4096);
  // Sample at most about 40000 pixels of large images.
  const long total = static_cast<long>(p.width) * p.height;
  const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(total) / 40000.0)));
  for (int y = 0; y < p.height; y += step) {
    for (int x = 0; x < p.width; x += step) {
      const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
      if (px[3] < 128) continue;
      // (200, 100, 50) has high nibbles 12, 6 and 3, giving bucket 3171. Full values are summed,
      // so the average is finer than the bucket.
      auto& bk = buckets[((px[0] >> 4) << 8) | ((px[1] >> 4) << 4) | (px[2] >> 4)];
      bk.r += px[0];
      bk.g += px[1];
      bk.b += px[2];
      ++bk.count;
    }
  }
  std::vector<size_t> order;
  for (size_t i = 0; i < buckets.size(); ++i) {
    if (buckets[i].count > 0) order.push_back(i);
  }
  // Most common first; ties by bucket index so the answer is stable.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return buckets[a].count > buckets[b].count; });
  for (size_t i : order) {
    const auto& bk = buckets[i];
    auto n = static_cast<double>(bk.count);
    Color c = Color::rgb(static_cast<float>(bk.r / n / 255.0), static_cast<float>(bk.g / n / 255.0),
                         static_cast<float>(bk.b / n / 255.0));
    if (o.avoidNearWhite && c.red() > 0.9f && c.green() > 0.9f && c.blue() > 0.9f) continue;
    if (o.avoidNearBlack && c.red() < 0.1f && c.green() < 0.1f && c.blue() < 0.1f) continue;
    // Compared only with colours already taken, so the commoner of two close colours stays and the
    // other is dropped without adding its count.
    bool distinct = std::none_of(out.begin(), out.end(), [&](const Color& d) {
      float dr = d.red() - c.red(), dg = d.green() - c.green(), db = d.blue() - c.blue();
      return std::sqrt(dr * dr + dg * dg + db * db) < o.minDistance;
    });
    if (!distinct) continue;
    out.push_back(c);
    if (static_cast<int>(out.size()) >= o.maxColors) break;
  }
  return out;
}

}  // namespace melvo::platform
