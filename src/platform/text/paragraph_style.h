#pragma once
// Paragraph style of attributed text: alignment, spacing and how lines break.
#include <memory>

namespace melvo::platform {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode {
  ByWordWrapping,      // wrap at word boundaries; a word longer than the line breaks by characters
  ByCharWrapping,      // wrap at any character
  ByClipping,          // one line per paragraph, cut at the edge
  ByTruncatingHead,    // one line per paragraph, "..." at the start
  ByTruncatingTail,    // one line per paragraph, "..." at the end
  ByTruncatingMiddle,  // one line per paragraph, "..." in the middle
};

// True for the modes that keep each paragraph on one line when measuring.
inline bool isSingleLineMode(LineBreakMode m) {
  return m != LineBreakMode::ByWordWrapping && m != LineBreakMode::ByCharWrapping;
}

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  LineBreakMode lineBreakMode = LineBreakMode::ByWordWrapping;
  float lineSpacing = 0;             // added between one line and the next (across paragraphs too)
  float paragraphSpacing = 0;        // added after a paragraph (not after the last one)
  float paragraphSpacingBefore = 0;  // added before a paragraph (not before the first one)
  float lineHeightMultiple = 0;      // 0: natural; else the natural line height times this
  float minimumLineHeight = 0;       // 0: no minimum
  float maximumLineHeight = 0;       // 0: no maximum
  float firstLineHeadIndent = 0;
  float headIndent = 0;
  float tailIndent = 0;              // > 0: from the leading margin; <= 0: from the trailing
  bool operator==(const ParagraphStyle&) const = default;

  static const ParagraphStyle& defaultStyle();
};

using ParagraphStylePtr = std::shared_ptr<const ParagraphStyle>;

}  // namespace melvo::platform
