/*
 * Computes interface colours from fixed RGB numbers and converts between colours and hex text or
 * integers. The palette functions with two looks choose one through mode() or dark(), which ask
 * the settings port afresh, so two calls can differ once the setting changes. Some entries build
 * on others, such as fillColor, and follow them when those are edited. Both colorFromHex versions
 * share one parser and differ only in the colour given on failure. In the other direction,
 * component255 turns float components back into whole numbers for the integer and text forms.
 */
#include "foundation/colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/styles_preferences_port.h"

namespace melvo {

namespace {

// Used by Util::colorFromHex alone; the Util_n version falls back to a palette colour, so a change
// here does not reach it.
constexpr std::uint32_t kMalformedHexFallback = 0x3E3E3E;

bool dark() { return styles_preferences::isDarkMode(); }
Color hex(std::uint32_t rgb, float alpha = 1.0f) { return Color::fromInt(rgb, alpha); }
// Both arguments are built before the choice is made, so they should stay cheap and free of side
// effects.
Color mode(const Color& darkColor, const Color& lightColor) { return dark() ? darkColor : lightColor; }

// A component times 255, truncated toward zero. The components are single-precision, so an
// exact n/255 may read back a hair below n; the tolerance keeps it n without rounding up
// anything that is really below.
long component255(float c) { return static_cast<long>(std::floor(static_cast<double>(c) * 255.0 + 1e-4)); }

// The parsed components of "#RRGGBB"-style text, nothing when malformed.
std::optional<Color> parseHex(std::string_view text, double alpha) {
  auto isSpace = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  std::size_t b = 0, e = text.size();
  while (b < e && isSpace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(text[e - 1]))) --e;
  // Drops '#' wherever it stands, not just in front, and upper-cases the rest, so the prefix and
  // digit tests below need one case only: "#2bc5b4" becomes "2BC5B4".
  std::string s;
  for (std::size_t i = b; i < e; ++i) {
    char c = text[i];
    if (c == '#') continue;
    s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // Lengths count characters: continuation bytes of UTF-8 do not.
  auto length = [](const std::string& t) {
    return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  };
  // Counted before the prefix goes, so "0xABCD" passes here with six characters and is refused
  // below with the four that are left.
  if (length(s) <= 5) return std::nullopt;
  if (s.rfind("0X", 0) == 0) s.erase(0, 2);
  // Six characters in six bytes means there are no continuation bytes, so the byte offsets 0, 2
  // and 4 used below stay in range and fall on whole characters.
  if (length(s) != 6 || s.size() != 6) return std::nullopt;
  // Reads two hex digits as a number from 0 to 255: "C5" gives 12 * 16 + 5 = 197. Another
  // character ends the pair with what was read so far, so "1G" gives 1.
  auto pair = [&s](std::size_t at) {
    int v = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
      const char c = s[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) break;
      v = v * 16 + d;
    }
    return v;
  };
  return Color::rgb(pair(0) / 255.0f, pair(2) / 255.0f, pair(4) / 255.0f, static_cast<float>(alpha));
}

// Packs red * 65536 + green * 256 + blue: #2BC5B4 gives 43 * 65536 + 197 * 256 + 180 = 2868660.
// Components from 0 to 1 never pack to a negative number, so -1 stays distinct. The alpha test is
// exact: 0.99 already gives -1.
std::int64_t hexInt(const OptColor& color) {
  if (!color || color->alpha() != 1.0f) return -1;
  return (static_cast<std::int64_t>(component255(color->red())) << 16) +
         (static_cast<std::int64_t>(component255(color->green())) << 8) + component255(color->blue());
}

}  // namespace

// The weights add up to 1000, so components from 0 to 1 give a result in that same range: white
// gives 1, black 0. Alpha plays no part.
double colors::luma(const Color& c) { return (299.0 * c.red() + 587.0 * c.green() + 114.0 * c.blue()) / 1000.0; }

Color Styles_n::bgColor() { return mode(hex(0x121212), hex(0xFFFFFF)); }
Color Styles_n::transitionBGColor() { return mode(hex(0x121212), hex(0xFFFFFF)); }
Color Styles_n::navColor() { return mode(hex(0x121212), hex(0xFFFFFF)); }
Color Styles_n::navColorInvert() { return mode(hex(0xFFFFFF), hex(0x121212)); }
Color Styles_n::fillColor() { return mode(hex(0xFFFFFF), hex(0x121212)); }
// Built on fillColor, so a change there reaches both navigation button colours, the input text and
// the fallback of Util_n::colorFromHex.
Color Styles_n::navBtnColor() { return fillColor().withAlpha(0.93f); }
Color Styles_n::navBtnTapColor() { return fillColor().withAlpha(0.48f); }
Color Styles_n::subtleColor() { return mode(hex(0x353841), hex(0xE6E6E6)); }
Color Styles_n::highlightColor() { return hex(0x2BC5B4); }
Color Styles_n::extraHighlightColor() { return hex(0xADFAF1); }
Color Styles_n::highlightTextColor() { return dark() ? highlightColor() : hex(0x138577); }
Color Styles_n::disclosureColor() { return dark() ? hex(0xFFFFFF, 0.32f) : bevelColor(); }
Color Styles_n::surfaceEdgeColor() { return mode(hex(0xFFFFFF, 0.18f), Color::clearColor()); }
Color Styles_n::readableMetaColor() { return dark() ? itemMetaColor() : hex(0x6E6E6E); }
Color Styles_n::alertColor() { return hex(0xF3464A); }
Color Styles_n::bevelColor() { return mode(hex(0xFFFFFF, 0.12f), hex(0x000000, 0.17f)); }
Color Styles_n::artBevelColor() { return mode(hex(0xFFFFFF, 0.04f), hex(0x000000, 0.07f)); }
Color Styles_n::headerTitleColor() { return mode(Color::whiteColor(), hex(0x3E3E3E)); }
Color Styles_n::headerSubtitleColor() { return mode(hex(0x8B9DBF, 0.84f), hex(0x8B9DBF)); }
Color Styles_n::itemTitleColor() { return mode(Color::whiteColor(), hex(0x3E3E3E)); }
Color Styles_n::itemMetaColor() { return mode(hex(0xA9A9A9, 0.93f), hex(0xA9A9A9)); }
Color Styles_n::menuBGColor() { return mode(hex(0x30343D), Color::whiteColor()); }
Color Styles_n::menuGraphColor() { return mode(hex(0x30343D, 0.45f), hex(0xE7E7E7, 0.45f)); }
Color Styles_n::menuTitleColor() { return mode(Color::whiteColor(), hex(0x3E3E3E)); }
Color Styles_n::menuActionColor() { return dark() ? hex(0x8B9DBF) : highlightColor(); }
Color Styles_n::menuCellSelected() { return mode(hex(0x8B9DBF, 0.17f), hex(0x121212, 0.09f)); }
Color Styles_n::inputFieldTextColor() { return fillColor(); }
Color Styles_n::inputFieldPlaceholderColor() { return mode(hex(0xFFFFFF, 0.21f), hex(0x000000, 0.21f)); }
Color Styles_n::switchBorders() { return dark() ? getCustomColor(0x8B9DBF, 0.21) : subtleColor(); }
Color Styles_n::headerFillColor() { return hex(0x121212); }
Color Styles_n::unavailableColor() { return itemMetaColor().withAlpha(0.39f); }
Color Styles_n::newColor() { return mode(hex(0x26282C), hex(0xE6E6E6)); }
Color Styles_n::getTheAppColor() { return Color::rgb(0.16f, 0.20f, 0.22f); }

// Exact matches come first, since white and #E6E6E6 are bright and would otherwise reach darker().
// The rest goes by brightness: #2BC5B4 has a luma of about 0.58 and is darkened, while #121212 at
// about 0.07 is lightened.
OptColor Styles_n::tapColor(const OptColor& color) {
  if (!color) return std::nullopt;
  const Color& c = *color;
  if (c == Color::whiteColor()) return getCustomColor(0xFFFFFF);
  if (c == getCustomColor(0xFFFFFF)) return Color::whiteColor();
  if (c == getCustomColor(0xE6E6E6)) return c.blend(Color::blackColor(), kTapBlendAlpha);
  return isDarkColor(c) ? c.lighter() : c.darker();
}

OptColor Styles_n::disabledColor(const OptColor& color) {
  if (!color) return std::nullopt;
  return color->withAlpha(kDisabledAlpha);
}

// No colour counts as not dark. The comparison is strict, so a luma of exactly 0.5 counts as
// light.
bool Styles_n::isDarkColor(const OptColor& color) {
  if (!color) return false;
  return colors::luma(*color) < 0.5;
}

Color Styles_n::getCustomColor(std::uint32_t rgb) { return getCustomColor(rgb, 1.0); }

// Shifts and masks each byte, so bits above the lower 24 are ignored: 0x8B9DBF gives 139, 157 and
// 191, each divided by 255.
Color Styles_n::getCustomColor(std::uint32_t rgb, double alpha) {
  return Color::rgb(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
                    static_cast<float>(alpha));
}

Color Util::colorFromHex(std::string_view text, double alpha) {
  // The fallback is built even when parsing succeeds, and is opaque whatever alpha was asked for.
  return parseHex(text, alpha).value_or(Styles_n::getCustomColor(kMalformedHexFallback));
}

std::int64_t Util::hexIntFromColor(const OptColor& color) { return hexInt(color); }

Color Util_n::colorFromHex(std::string_view text, double alpha) {
  // Asks for fillColor only after parsing has failed; that fallback is white in dark mode and
  // #121212 in light mode.
  if (auto c = parseHex(text, alpha)) return *c;
  return Styles_n::fillColor();
}

std::int64_t Util_n::hexIntFromColor(const OptColor& color) { return hexInt(color); }

std::string Util_n::hexStringFromColor(const OptColor& color) {
  if (!color) return "";
  // Room for '#', six digits and the closing NUL. The masks hold each number to two digits; a
  // larger one would push later digits out of the buffer.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02lX%02lX%02lX", component255(color->red()) & 0xFF,
                component255(color->green()) & 0xFF, component255(color->blue()) & 0xFF);
  return buf;
}

std::vector<Color> Util_n::getColorsFor() {
  // Both stops are the same colour, so a gradient between them is an even tint in either mode.
  const Color c = Styles_n::getCustomColor(0xA9A9A9, 0.12);
  return {c, c};
}

}  // namespace melvo
