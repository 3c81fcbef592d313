#pragma once
// How much of a long text a label can show: what a caller composing a label's text from longer
// ones (a title of megabytes in a tile) may cut away before the label ever sees it, so that what
// cannot show is neither copied nor converted.
#include <cstddef>
#include <string_view>

namespace melvo::platform {

class Label;

// No bound: the whole text.
inline constexpr size_t kWholeText = static_cast<size_t>(-1);

// The longest beginning of one paragraph that can decide what the label shows, in bytes of UTF-8
// (a character takes at most four): its lines' room at its width (a one-line label's line is
// measured to twice it) over the narrowest advance a character takes (a fifth of the font size,
// the label's font or a smaller one of the text's own down to 8 points), four times over (lines
// of narrower characters, a wider frame later). kWholeText where a paragraph's end can show (a
// label of unlimited lines, a one-line label truncating at its head or middle, one shrinking
// its font with no smallest scale) or without a width yet.
size_t shownParagraphBytes(const Label& label);
// The same for the label laid out at `width` (a label of a row not laid out yet, at its row's).
size_t shownParagraphBytesAt(const Label& label, float width);

// The text cut to at most `bytes` bytes, at a character boundary.
std::string_view shownBeginning(std::string_view text, size_t bytes);

}  // namespace melvo::platform
