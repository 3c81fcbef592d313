#pragma once
// A colour in one of two spaces: RGB (red, green, blue, alpha) or grey (white, alpha), as the
// platform keeps them. Equality compares the space and the components exactly, so the grey
// white (Color::whiteColor()) and the RGB colour #FFFFFF are different colours, which the palette
// code relies on. All components are in 0..1; constructors clamp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace melvo::platform {

enum class ColorSpace { Grey, RGB };

class Color {
 public:
  // Opaque black in the grey space, like the platform's default colour.
  Color() = default;

  static Color rgb(float red, float green, float blue, float alpha = 1.0f);
  static Color grey(float white, float alpha = 1.0f);
  // 0xRRGGBB (higher bits ignored) with the given alpha.
  static Color fromInt(uint32_t rgb, float alpha = 1.0f);
  // "#RRGGBB" or "RRGGBB" (either case, surrounding blanks ignored); "#RRGGBBAA" is not
  // accepted. Anything else gives nothing: callers choose their own neutral colour.
  static std::optional<Color> fromHex(std::string_view text, float alpha = 1.0f);

  // The platform's named colours: black, white, clear and grey are in the grey space.
  static Color blackColor() { return grey(0, 1); }
  static Color whiteColor() { return grey(1, 1); }
  static Color clearColor() { return grey(0, 0); }
  static Color lightGrayColor() { return grey(2.0f / 3.0f, 1); }
  static Color grayColor() { return grey(0.5f, 1); }
  static Color darkGrayColor() { return grey(1.0f / 3.0f, 1); }
  static Color redColor() { return rgb(1, 0, 0, 1); }
  static Color greenColor() { return rgb(0, 1, 0, 1); }
  static Color blueColor() { return rgb(0, 0, 1, 1); }

  ColorSpace space() const { return space_; }
  // RGB view of the colour (a grey colour's white stands for all three).
  float red() const { return c_[0]; }
  float green() const { return c_[1]; }
  float blue() const { return c_[2]; }
  float alpha() const { return a_; }
  // Grey view: the white of a grey colour, or the luma (0.299 R + 0.587 G + 0.114 B) of an
  // RGB colour.
  float white() const;

  // The same colour at another alpha (space kept).
  Color withAlpha(float alpha) const;
  // Same components in the RGB space.
  Color toRGB() const;

  // Lighter: each RGB component moved 25 % of the way to 1 (c + (1 - c) * 0.25); darker:
  // each component scaled by 0.75. Alpha and the space (a grey stays grey) are kept.
  static constexpr float kLighterAmount = 0.25f;
  static constexpr float kDarkerFactor = 0.75f;
  Color lighter() const;
  Color darker() const;
  // Source-over blend of `other` painted at `alpha` (0..1, clamped) over this colour:
  // c = this * (1 - alpha) + other * alpha, for each RGB component; the result is RGB with
  // this colour's alpha.
  Color blend(const Color& other, float alpha) const;

  // 0xRRGGBB with each component times 255 rounded to nearest, alpha ignored.
  uint32_t rgbInt() const;
  // "#RRGGBB" upper case (rounded like rgbInt), alpha ignored.
  std::string hexString() const;
  // 8-bit straight RGBA, rounded.
  void toRGBA8(uint8_t out[4]) const;

  bool operator==(const Color& o) const;
  bool operator!=(const Color& o) const { return !(*this == o); }
  // Component-wise comparison within a tolerance, ignoring the space.
  bool isClose(const Color& o, float tolerance = 1.0f / 512) const;

  std::string description() const;

 private:
  ColorSpace space_ = ColorSpace::Grey;
  float c_[3] = {0, 0, 0};
  float a_ = 1;
};

}  // namespace melvo::platform
