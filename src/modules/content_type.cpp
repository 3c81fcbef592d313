/*
 * Converts content types to and from their raw strings through one table indexed by enum value, so
 * the table and the enum must keep the same order.
 */
#include "modules/content_type.h"

#include <array>

namespace melvo {

namespace {

// In ContentType order.
constexpr std::array<std::string_view, 19> kContentTypeRawValues = {
    "playlist", "episode", "album", "song",  "artist", "channel", "radio_station", "show",          "menu", "category",
    "deeplink", "more",    "other", "app",   "mix",    "video",   "vektune",       "advertisement", "none",
};

}  // namespace

std::optional<ContentType> ContentTypes::fromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kContentTypeRawValues.size(); ++i) {
    if (kContentTypeRawValues[i] == raw) return static_cast<ContentType>(i);
  }
  return std::nullopt;
}

// The index is not range-checked, so the value must be one of the declared enumerators.
std::string_view ContentTypes::rawValue(ContentType type) {
  return kContentTypeRawValues[static_cast<std::size_t>(type)];
}

}  // namespace melvo
