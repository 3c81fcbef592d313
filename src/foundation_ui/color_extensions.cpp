/*
 * Reads an opaque colour from "#" text and blends two colours component by component. The parser
 * gathers hex digits into a 64-bit accumulator, caps the result at 32 bits and splits the low 24
 * into channels. The two functions share no state.
 */
#include "foundation_ui/color_extensions.h"

#include <cstdint>

namespace melvo::ColorExtension {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::optional<platform::Color> rgbHex(const std::optional<std::string_view>& text) {
  if (!text || text->empty() || text->front() != '#') return std::nullopt;
  std::string_view s = text->substr(1);
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  // "0x" counts as a prefix only when a hex digit follows it.
  if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && hexDigit(s[i + 2]) >= 0) i += 2;
  std::uint64_t v = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    const int d = hexDigit(s[i]);
    if (d < 0) break;
    any = true;
    v = v * 16 + static_cast<std::uint64_t>(d);
    // Pinning v just above 32 bits keeps v * 16 from overflowing 64 bits however long the text is;
    // a further digit gives at least 0x10'0000'0000, which is pinned again.
    if (v > 0xFFFFFFFFull) v = 0x1'0000'0000ull;  // saturates below
  }
  if (!any) return std::nullopt;
  const std::uint32_t n = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
  // Short forms are not expanded: "#F00" is read as 0x000F00, so red is 0, green 15/255 and blue
  // 0.
  return platform::Color::rgb(static_cast<float>((n >> 16) & 255) / 255.0f, static_cast<float>((n >> 8) & 255) / 255.0f,
                              static_cast<float>(n & 255) / 255.0f, 1.0f);
}

platform::Color toColor(const platform::Color& from, const platform::Color& other, double t) {
  // The end points are returned as given, without the toRGB conversion or any rounding from the
  // mix.
  if (t == 0) return from;
  if (t == 1) return other;
  const platform::Color a = from.toRGB();
  const platform::Color b = other.toRGB();
  auto mix = [t](float c1, float c2) { return static_cast<float>(c1 + (c2 - c1) * t); };
  return platform::Color::rgb(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                              mix(a.alpha(), b.alpha()));
}

}  // namespace melvo::ColorExtension
