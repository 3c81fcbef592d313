#include "platform/graphics/image_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/graphics/scratch_memory.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// The decoder's buffers (its output included, copied into the picture) are scratch.
#define STBI_MALLOC(bytes) ::melvo::platform::scratch::allocate(bytes)
#define STBI_REALLOC(block, bytes) ::melvo::platform::scratch::reallocate(block, bytes)
#define STBI_FREE(block) ::melvo::platform::scratch::release(block)
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS (1 << 16)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace melvo::platform {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Any file larger than this is refused before decoding.
constexpr size_t kMaxEncodedBytes = 256u << 20;

// A PNG is complete only when its chunks run cleanly up to IEND.
bool pngComplete(std::span<const uint8_t> d) {
  size_t pos = 8;
  while (pos + 12 <= d.size()) {
    uint32_t len = (uint32_t(d[pos]) << 24) | (uint32_t(d[pos + 1]) << 16) | (uint32_t(d[pos + 2]) << 8) | d[pos + 3];
    if (len > d.size()) return false;
    if (std::memcmp(&d[pos + 4], "IEND", 4) == 0) return true;
    size_t next = pos + 12 + static_cast<size_t>(len);
    if (next > d.size() || next < pos) return false;
    pos = next;
  }
  return false;
}

// A JPEG is complete when an end-of-image marker follows the last start-of-scan marker (inside
// the entropy-coded data every 0xFF byte is stuffed, so the marker cannot appear by chance).
bool jpegComplete(std::span<const uint8_t> d) {
  size_t lastSos = std::string::npos;
  for (size_t i = 2; i + 1 < d.size(); ++i) {
    if (d[i] == 0xFF && d[i + 1] == 0xDA) lastSos = i;
  }
  if (lastSos == std::string::npos) return false;
  for (size_t i = lastSos + 2; i + 1 < d.size(); ++i) {
    if (d[i] == 0xFF && d[i + 1] == 0xD9) return true;
  }
  return false;
}

// Walks the JPEG's marker segments (and the entropy-coded data between them) and checks that
// every segment fits the file and every Huffman table is well formed: the decoder we use
// trusts the table counts, and a table claiming more than 256 codes would write past its
// arrays. Answers an error text, or "" when the structure is sound.
std::string jpegStructureError(std::span<const uint8_t> d) {
  auto be16 = [&](size_t at) { return (size_t(d[at]) << 8) | d[at + 1]; };
  size_t pos = 2;  // after SOI
  while (true) {
    // Fill bytes before a marker are allowed.
    while (pos < d.size() && d[pos] == 0xFF && pos + 1 < d.size() && d[pos + 1] == 0xFF) ++pos;
    if (pos + 2 > d.size() || d[pos] != 0xFF) return "malformed JPEG marker";
    uint8_t marker = d[pos + 1];
    pos += 2;
    if (marker == 0xD9) return "";                                  // EOI
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (pos + 2 > d.size()) return "truncated JPEG segment";
    size_t len = be16(pos);
    if (len < 2 || pos + len > d.size()) return "JPEG segment runs past the end";
    if (marker == 0xC4) {
      // DHT: one or more tables of (class/id, 16 counts, symbols).
      size_t p = pos + 2, end = pos + len;
      while (p < end) {
        if (p + 17 > end) return "bad JPEG Huffman table";
        size_t n = 0;
        for (size_t i = 0; i < 16; ++i) n += d[p + 1 + i];
        if (n > 256 || p + 17 + n > end) return "bad JPEG Huffman table";
        if ((d[p] >> 4) > 1 || (d[p] & 0x0F) > 3) return "bad JPEG Huffman table";
        p += 17 + n;
      }
    }
    pos += len;
    if (marker == 0xDA) {
      // Entropy-coded data up to the next marker that is not stuffing or a restart.
      while (pos + 1 < d.size()) {
        if (d[pos] == 0xFF && d[pos + 1] != 0x00 && d[pos + 1] != 0xFF && !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7))
          break;
        ++pos;
      }
      if (pos + 1 >= d.size()) return "truncated JPEG scan";
    }
  }
}

// Width and height from the header, read by us so the cap is checked before any decoder runs.
bool headerSize(std::span<const uint8_t> d, ImageFormat fmt, int64_t& w, int64_t& h) {
  auto be16 = [&](size_t at) { return (int64_t(d[at]) << 8) | d[at + 1]; };
  auto be32 = [&](size_t at) { return (be16(at) << 16) | be16(at + 2); };
  if (fmt == ImageFormat::PNG) {
    if (d.size() < 24 || std::memcmp(&d[12], "IHDR", 4) != 0) return false;
    w = be32(16);
    h = be32(20);
    return true;
  }
  // JPEG: walk the marker segments up to a start-of-frame.
  size_t pos = 2;
  while (pos + 4 <= d.size()) {
    if (d[pos] != 0xFF) return false;
    uint8_t marker = d[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    size_t len = static_cast<size_t>(be16(pos + 2));
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (pos + 9 > d.size()) return false;
      h = be16(pos + 5);
      w = be16(pos + 7);
      return true;
    }
    if (len < 2) return false;
    pos += 2 + len;
  }
  return false;
}

void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

ImageFormat ImageCodec::formatOf(std::span<const uint8_t> d) {
  if (d.size() >= 8 && std::memcmp(d.data(), kPngSignature, 8) == 0) return ImageFormat::PNG;
  if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::JPEG;
  return ImageFormat::Unknown;
}

DecodeResult ImageCodec::decode(std::span<const uint8_t> data, float scale, const DecodeLimits& limits) {
  DecodeResult r;
  if (!(scale > 0) || !std::isfinite(scale)) {
    r.error = "invalid scale";
    return r;
  }
  if (data.empty()) {
    r.error = "no data";
    return r;
  }
  if (data.size() > kMaxEncodedBytes) {
    r.error = "data too large";
    return r;
  }
  ImageFormat fmt = formatOf(data);
  if (fmt == ImageFormat::Unknown) {
    r.error = "not a PNG or JPEG image";
    return r;
  }
  bool complete = fmt == ImageFormat::PNG ? pngComplete(data) : jpegComplete(data);
  if (!complete) {
    r.error = "truncated image data";
    return r;
  }
  if (fmt == ImageFormat::JPEG) {
    r.error = jpegStructureError(data);
    if (!r.error.empty()) return r;
  }
  int64_t hw = 0, hh = 0;
  if (!headerSize(data, fmt, hw, hh)) {
    r.error = "unreadable image header";
    return r;
  }
  if (hw <= 0 || hh <= 0) {
    r.error = "image has no pixels";
    return r;
  }
  if (hw > limits.maxSide || hh > limits.maxSide || hw * hh > limits.maxPixels) {
    r.error = "image dimensions " + std::to_string(hw) + "x" + std::to_string(hh) + " exceed the limit";
    return r;
  }
  int w = 0, h = 0, comp = 0;
  const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
  int len = static_cast<int>(data.size());
  if (!stbi_info_from_memory(bytes, len, &w, &h, &comp)) {
    r.error = std::string("unreadable image header: ") + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return r;
  }
  if (w != hw || h != hh) {
    r.error = "inconsistent image header";
    return r;
  }
  int dw = 0, dh = 0, dc = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, len, &dw, &dh, &dc, 4);
  if (!pixels) {
    r.error = std::string("corrupt image data: ") + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return r;
  }
  if (dw != w || dh != h) {
    stbi_image_free(pixels);
    r.error = "image size changed while decoding";
    return r;
  }
  Image::Pixels px;
  px.width = dw;
  px.height = dh;
  px.rgba.assign(pixels, pixels + static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  stbi_image_free(pixels);
  r.image = Image::make(std::move(px), scale);
  if (!r.image) r.error = "could not make image";
  return r;
}

DecodeResult ImageCodec::decodeFile(const std::string& path, float scale, const DecodeLimits& limits) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {nullptr, "cannot open " + path};
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return {nullptr, "cannot read " + path};
  if (static_cast<uint64_t>(size) > kMaxEncodedBytes) return {nullptr, "file too large"};
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return {nullptr, "cannot read " + path};
  return decode(bytes, scale, limits);
}

std::vector<uint8_t> ImageCodec::encodePNG(const Image& image) {
  std::vector<uint8_t> out;
  if (image.isEmpty()) return out;
  const auto& p = image.pixels();
  if (!stbi_write_png_to_func(appendBytes, &out, p.width, p.height, 4, p.rgba.data(), p.width * 4)) out.clear();
  return out;
}

std::vector<uint8_t> ImageCodec::encodeJPEG(const Image& image, int quality) {
  std::vector<uint8_t> out;
  if (image.isEmpty()) return out;
  const auto& p = image.pixels();
  std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * p.height * 3);
  for (size_t i = 0, j = 0; i < p.rgba.size(); i += 4, j += 3) {
    unsigned a = p.rgba[i + 3];
    for (int k = 0; k < 3; ++k) rgb[j + k] = static_cast<uint8_t>((p.rgba[i + k] * a + 255 * (255 - a) + 127) / 255);
  }
  if (!stbi_write_jpg_to_func(appendBytes, &out, p.width, p.height, 3, rgb.data(), std::clamp(quality, 1, 100)))
    out.clear();
  return out;
}

}  // namespace melvo::platform
