#pragma once
// Colour extensions of the newer views: a colour from "#RRGGBB" text and the blend of two
// colours.
#include <optional>
#include <string_view>

#include "platform/graphics/color.h"

namespace melvo::ColorExtension {

// A colour from text of the form #RRGGBB: nothing when the text is missing or does not start
// with "#". The rest is read as a hexadecimal number (blanks skipped, an optional "0x" prefix,
// reading stops at the first character that is not a hex digit; nothing when no digit is
// read; a number beyond 32 bits reads as 0xFFFFFFFF). Of the number v, red is (v >> 16) & 255,
// green (v >> 8) & 255 and blue v & 255, each over 255; alpha 1. "#80FF0000" is pure red.
std::optional<platform::Color> rgbHex(const std::optional<std::string_view>& text);

// The blend of `from` and `other` at t: exactly `from` at 0, exactly `other` at 1, otherwise
// each RGBA component c1 + (c2 - c1) * t (t not clamped, so 2 extrapolates).
platform::Color toColor(const platform::Color& from, const platform::Color& other, double t);

}  // namespace melvo::ColorExtension
