#pragma once
// Text extensions of the newer views: HTML to plain text, percent encoding of URL parts, a text
// drawn into an image, and a small JSON-object writer for dictionaries of texts.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/html_entities.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace melvo {

namespace StringExtension {
// htmlDecoded(text) lives with the other HTML readers (foundation/html_entities.h), so the
// data layers decode titles the same way; the same, for older callers:
inline std::string nsHtmlDecoded(std::string_view text) { return htmlDecoded(text); }

// Every character percent-encoded (UTF-8 bytes as %XX, upper case) except letters, marks and
// digits of any script and the six characters "-._~/?". Nothing for text that is not valid
// UTF-8.
std::optional<std::string> stringByAddingPercentEncodingForRFC3986(std::string_view text);

// An image of the frame's size at scale 1 showing the text centred on one line in the bold
// system font at half the frame's height, in the text colour on the background colour.
// nullptr when no drawing context can be made (an empty or huge frame).
platform::ImagePtr imageWithString(std::string_view text, const platform::Color& textColor,
                                   const platform::Color& backgroundColor, const platform::Rect& imageFrame);
}  // namespace StringExtension

namespace DictionaryExtension {
// {"key":"value",...} in the dictionary's order, no spaces; "{}" when empty. Passes one small
// object as a single query parameter. Keys and values are written as they are except for a
// double quote, a backslash and control characters, which are escaped as JSON escapes them (a
// typed value cannot end its string and add members).
std::string urlString(const std::map<std::string, std::string>& dictionary);
std::string urlString(const std::vector<std::pair<std::string, std::string>>& pairs);
}  // namespace DictionaryExtension

}  // namespace melvo
