#include "foundation_ui/string_extensions.h"

#include <unicode/uchar.h>

#include <cctype>
#include <cstdint>

#include "foundation/html_entities.h"
#include "platform/graphics/drawing_context.h"
#include "platform/runtime/percent_encoding.h"
#include "platform/runtime/world.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/font.h"
#include "platform/text/text_measurer.h"

namespace melvo {

namespace {

// Letters, marks and digits of every script.
bool isAlphanumericOfAnyScript(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

constexpr platform::PercentEncodeSet kRfc3986Kept{"/?", isAlphanumericOfAnyScript};

}  // namespace

std::optional<std::string> StringExtension::stringByAddingPercentEncodingForRFC3986(std::string_view text) {
  return platform::percentEncode(text, kRfc3986Kept);
}

platform::ImagePtr StringExtension::imageWithString(std::string_view text, const platform::Color& textColor,
                                                    const platform::Color& backgroundColor,
                                                    const platform::Rect& imageFrame) {
  const platform::Size size = imageFrame.size;
  if (!(size.width > 0) || !(size.height > 0)) return nullptr;
  platform::DrawingContext context(size, false, 1.0f);
  if (!context.isValid()) return nullptr;
  context.fillRect({0, 0, size.width, size.height}, backgroundColor);
  if (!text.empty() && platform::World::exists()) {
    const platform::FontPtr font = platform::Font::boldSystemFont(size.height / 2);
    const auto measurer = platform::TextMeasurer::current();
    const platform::Size textSize = measurer->sizeOf(text, font);
    // One line, centred in the frame (a label of that frame with centred text).
    const platform::Point origin{(size.width - textSize.width) / 2, (size.height - textSize.height) / 2};
    // Through the text layer, so the draw carries its font and baseline and its glyphs are painted.
    platform::TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = textColor;
    platform::drawAttributedString(context, platform::AttributedString(text, attributes),
                                   {origin, textSize}, platform::kStringDrawingUsesLineFragmentOrigin, measurer.get());
  }
  return context.image();
}

namespace {

// A JSON string body: a quote, a backslash or a control character in a typed value must not end
// the string and add members of its own, so those are escaped; everything else is kept as is.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

std::string DictionaryExtension::urlString(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : pairs) {
    if (!first) out += ",";
    first = false;
    appendJsonString(out, key);
    out += ':';
    appendJsonString(out, value);
  }
  return out + "}";
}

std::string DictionaryExtension::urlString(const std::map<std::string, std::string>& dictionary) {
  return urlString(std::vector<std::pair<std::string, std::string>>(dictionary.begin(), dictionary.end()));
}

}  // namespace melvo
