#pragma once
// PNG and JPEG decoding and encoding. Decoding refuses data that is not a complete image
// (truncated, corrupt, another format) and images larger than the dimension cap, which is
// checked from the header before any pixel memory is allocated (a small file must not be
// able to claim a huge picture).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/image.h"

namespace melvo::platform {

enum class ImageFormat { Unknown, PNG, JPEG };

struct DecodeLimits {
  int maxSide = 8192;                    // neither width nor height may exceed this
  int64_t maxPixels = 8192LL * 8192LL;   // nor their product this
};

struct DecodeResult {
  ImagePtr image;      // nullptr on failure
  std::string error;   // why it failed ("" on success)
  explicit operator bool() const { return image != nullptr; }
};

class ImageCodec {
 public:
  // Sniffs the signature bytes.
  static ImageFormat formatOf(std::span<const uint8_t> data);
  // Decodes PNG or JPEG to RGBA at the given scale.
  static DecodeResult decode(std::span<const uint8_t> data, float scale = 1.0f,
                             const DecodeLimits& limits = {});
  static DecodeResult decodeFile(const std::string& path, float scale = 1.0f,
                                 const DecodeLimits& limits = {});
  // Encoded bytes; empty on failure (null or empty image).
  static std::vector<uint8_t> encodePNG(const Image& image);
  // quality 1..100 (clamped); JPEG has no alpha: the image is flattened over white.
  static std::vector<uint8_t> encodeJPEG(const Image& image, int quality = 90);
};

}  // namespace melvo::platform
