/*
 * Builds colours from floats, packed integers or hex text and turns them back into 8-bit forms. A
 * grey stores its white in all three component slots, so the arithmetic needs no case for it.
 * Derived colours are copies: lighter, darker and withAlpha keep the space, while blend and toRGB
 * go through rgb and lose it.
 */
#include "platform/graphics/color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace melvo::platform {

namespace {
// NaN and both infinities give 0, so positive infinity does not become 1.
float clamp01(float v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0f, 1.0f);
}
// Halves round up: 0.5 gives 127.5 and so 128.
uint8_t to8(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Color Color::rgb(float r, float g, float b, float a) {
  Color c;
  c.space_ = ColorSpace::RGB;
  c.c_[0] = clamp01(r);
  c.c_[1] = clamp01(g);
  c.c_[2] = clamp01(b);
  c.a_ = clamp01(a);
  return c;
}

Color Color::grey(float w, float a) {
  Color c;
  c.space_ = ColorSpace::Grey;
  c.c_[0] = c.c_[1] = c.c_[2] = clamp01(w);
  c.a_ = clamp01(a);
  return c;
}

Color Color::fromInt(uint32_t v, float alpha) {
  return rgb(static_cast<float>((v >> 16) & 0xFF) / 255.0f, static_cast<float>((v >> 8) & 0xFF) / 255.0f,
             static_cast<float>(v & 0xFF) / 255.0f, alpha);
}

std::optional<Color> Color::fromHex(std::string_view text, float alpha) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Counted after blanks and one leading # are gone, so short forms such as #FFF are refused.
  if (text.size() != 6) return std::nullopt;
  uint32_t v = 0;
  for (char ch : text) {
    int d = hexDigit(ch);
    if (d < 0) return std::nullopt;
    // Each digit shifts the earlier ones up four bits: FF8000 ends as 0xFF8000, red 255, green
    // 128, blue 0.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return fromInt(v, alpha);
}

float Color::white() const {
  if (space_ == ColorSpace::Grey) return c_[0];
  return 0.299f * c_[0] + 0.587f * c_[1] + 0.114f * c_[2];
}

Color Color::withAlpha(float alpha) const {
  Color c = *this;
  c.a_ = clamp01(alpha);
  return c;
}

Color Color::toRGB() const { return rgb(c_[0], c_[1], c_[2], a_); }

Color Color::lighter() const {
  Color c = *this;
  // For example, 0.2 becomes 0.2 + 0.8 * 0.25 = 0.4, while 1 stays 1.
  for (float& v : c.c_) v = clamp01(v + (1.0f - v) * kLighterAmount);
  return c;
}

Color Color::darker() const {
  Color c = *this;
  for (float& v : c.c_) v = clamp01(v * kDarkerFactor);
  return c;
}

// At alpha 0.25, a component of 0.8 under 0.4 gives 0.8 * 0.75 + 0.4 * 0.25 = 0.7. The other
// colour's own alpha is not used.
Color Color::blend(const Color& other, float alpha) const {
  float t = clamp01(alpha);
  return rgb(c_[0] * (1 - t) + other.c_[0] * t, c_[1] * (1 - t) + other.c_[1] * t, c_[2] * (1 - t) + other.c_[2] * t,
             a_);
}

uint32_t Color::rgbInt() const {
  return (static_cast<uint32_t>(to8(c_[0])) << 16) | (static_cast<uint32_t>(to8(c_[1])) << 8) | to8(c_[2]);
}

std::string Color::hexString() const {
  // Exactly enough for #, six digits and the terminator; rgbInt never exceeds 24 bits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgbInt()));
  return buf;
}

void Color::toRGBA8(uint8_t out[4]) const {
  out[0] = to8(c_[0]);
  out[1] = to8(c_[1]);
  out[2] = to8(c_[2]);
  out[3] = to8(a_);
}

bool Color::operator==(const Color& o) const {
  return space_ == o.space_ && c_[0] == o.c_[0] && c_[1] == o.c_[1] && c_[2] == o.c_[2] && a_ == o.a_;
}

// The default tolerance, 1/512, is just under half an 8-bit step, so neighbouring levels count as
// different.
bool Color::isClose(const Color& o, float tol) const {
  return std::fabs(c_[0] - o.c_[0]) <= tol && std::fabs(c_[1] - o.c_[1]) <= tol &&
         std::fabs(c_[2] - o.c_[2]) <= tol && std::fabs(a_ - o.a_) <= tol;
}

// Four significant digits, so slightly different colours can print alike.
std::string Color::description() const {
  char buf[96];
  if (space_ == ColorSpace::Grey) {
    std::snprintf(buf, sizeof buf, "grey(%.4g, a %.4g)", static_cast<double>(c_[0]), static_cast<double>(a_));
  } else {
    std::snprintf(buf, sizeof buf, "rgb(%.4g, %.4g, %.4g, a %.4g)", static_cast<double>(c_[0]),
                  static_cast<double>(c_[1]), static_cast<double>(c_[2]), static_cast<double>(a_));
  }
  return buf;
}

}  // namespace melvo::platform
