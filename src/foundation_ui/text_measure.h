#pragma once
// Text measuring for layout: how wide and how tall a text is in a font, on one line or wrapped
// at a width. Measuring goes through the World's TextMeasurer (the FreeType one, or the
// fixed-metric fake in geometry tests). Results are single-precision points; a measuring
// error (no font, no World, a failing measurer) gives 0.
#include <string_view>

#include "platform/text/attributed_string.h"
#include "platform/text/font.h"

namespace melvo::Util {

// Width and height of the text on one line in the font (attributes: the font only). Not rounded.
float stringWidth(std::string_view text, const platform::FontPtr& font);
float stringHeight(std::string_view text, const platform::FontPtr& font);
// Height of the text wrapped at the width (unbounded height; line-fragment origin and the
// font's leading), rounded up to a whole point.
float multilineStringHeight(std::string_view text, const platform::FontPtr& font, float width);
// Width of the bounding rectangle of attributed text with unbounded width and height. Not rounded.
float attributedStringWidth(const platform::AttributedString& text);
// Height of attributed text wrapped at the width, rounded up to a whole point.
float multilineAttributedStringHeight(const platform::AttributedString& text, float width);

// Footer text: the text in the regular system font of size 14 and the grey #A9A9A9, opaque.
platform::AttributedString newFooterAttributedString(std::string_view text);

}  // namespace melvo::Util

namespace melvo::FontExtension {
// `UIFont.singleLineHeight()`: the height of one line of text in the font, as a one-line label
// of frame (0, 0, 50, the greatest float) holding "TestString" in that font measures after
// sizing it to fit (rounded up to whole points, as labels measure). 0 for no font.
float singleLineHeight(const platform::FontPtr& font);
}  // namespace melvo::FontExtension

namespace melvo::Util_n {

using Util::attributedStringWidth;
using Util::multilineAttributedStringHeight;
using Util::multilineStringHeight;
using Util::stringHeight;
using Util::stringWidth;

}  // namespace melvo::Util_n
