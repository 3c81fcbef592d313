#pragma once
// Text measuring: how big text is in a font, on one line or wrapped at a width. The
// interface has two primitives (the advance of a piece of text in a font and a font's line
// metrics); line breaking and the attributed-string layout are shared, so the real measurer
// (FreeType + HarfBuzz) and the fixed-metric fake break lines the same way.
//
// Layout rules (the platform's string drawing, as far as the system relies on it):
// - UsesLineFragmentOrigin: text is laid out in lines: paragraphs end at "\n", "\r", "\r\n",
//   U+2029 and U+2028 (line separator: new line, same paragraph); lines wrap at the
//   constraint width by the paragraph's line-break mode. Word wrapping breaks after blanks
//   and after "-"; a word wider than the line breaks between characters. Blanks at the end of
//   a wrapped line do not count towards its width. Clipping and truncating modes keep each
//   paragraph on one line (its width capped at the constraint width).
//   Without the option, everything is measured as one line (line ends count as nothing).
// - A line's height is the largest (ascender - descender) of its runs, plus the font's
//   leading when UsesFontLeading is given; an attachment contributes its bounds (height +
//   origin.y above the baseline, -origin.y below). Then the paragraph style applies:
//   lineHeightMultiple scales it, minimum/maximumLineHeight clamp it, lineSpacing is added
//   between lines, paragraphSpacingBefore before every paragraph but the first,
//   paragraphSpacing after every paragraph but the last.
// - Text without a font is measured in the system font at 12 points (the platform's default
//   for attributed text).
// - The bounding rectangle's width is the widest line's used width, its height the sum of
//   the lines; its origin is (0, 0) (line-fragment origin) or (0, -ascender) (baseline).
//   An empty text measures (0, 0).
// - Results are not rounded; callers round up where they need whole points.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/text/font.h"
#include "platform/text/paragraph_style.h"

namespace melvo::platform {

class World;

enum StringDrawingOptions : unsigned {
  kStringDrawingUsesLineFragmentOrigin = 1u << 0,
  kStringDrawingUsesFontLeading = 1u << 1,
  kStringDrawingUsesDeviceMetrics = 1u << 3,
  kStringDrawingTruncatesLastVisibleLine = 1u << 5,
};

// Positive figures in points.
struct LineMetrics {
  float ascent = 0;
  float descent = 0;  // below the baseline, positive
  float leading = 0;
};

struct TextLine {
  TextRange range;     // UTF-16 range of the characters on the line (line end included)
  Rect rect;           // the line's used rectangle: x from the alignment, y from the top
  float baseline = 0;  // y of the baseline
  bool truncated = false;  // more text of the paragraph (or of the text) did not fit
};

struct TextLayout {
  std::vector<TextLine> lines;
  Size size;  // used size: widest line, total height
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // --- primitives ---
  // Advance width of the UTF-8 text in the font on one line, without kerning attributes.
  virtual float advance(std::string_view utf8, const Font& font) = 0;
  virtual LineMetrics lineMetrics(const Font& font) = 0;
  // The advances of UTF-16 text set on one line in the font, one entry per code unit: each
  // cluster's advance on its first unit, 0 on its other units. A range of it adds up to that
  // range's width within the whole, so a paragraph is shaped once however its lines fall.
  // `joinedBefore[i]` is set where the text cannot be cut before unit i without changing the
  // widths on either side (kerning or a ligature across the cut): a line cut there is measured
  // apart. Both get text.size() entries. By default each character is measured apart.
  virtual void unitAdvances(std::u16string_view text, const Font& font, std::vector<float>& out,
                            std::vector<std::uint8_t>& joinedBefore);

  // --- derived ---
  // Size of the text in the font (NSString sizeWithAttributes:): no wrapping; line breaks
  // start new lines; height is the number of lines times the font's line height (leading
  // included).
  Size sizeOf(std::string_view utf8, const FontPtr& font);
  float widthOf(std::string_view utf8, const FontPtr& font) { return sizeOf(utf8, font).width; }
  float heightOf(std::string_view utf8, const FontPtr& font) { return sizeOf(utf8, font).height; }
  // Height of the text wrapped at the width (unbounded height), measured from the line-
  // fragment origin with the font's leading by default. Not rounded.
  float heightWrapped(std::string_view utf8, const FontPtr& font, float width,
                      LineBreakMode mode = LineBreakMode::ByWordWrapping,
                      unsigned options = kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading);
  // boundingRectWithSize:options:context: of attributed text. A constraint of 0 or less (or
  // not finite) in a dimension means unbounded.
  Rect boundingRect(const AttributedString& text, Size constraint, unsigned options);
  // The lines themselves. maxLines > 0 keeps that many lines and marks the last one truncated
  // when text was left over; the height limit of the constraint is not applied.
  TextLayout layout(const AttributedString& text, Size constraint, unsigned options, int maxLines = 0);
  // The first maxLines lines of a long text from its beginning alone, for a caller that shows no
  // more of it (a one-line title of megabytes costs what its shown part costs). `beginning` is
  // the text with pieces left out at `cuts` (UTF-16 positions in it, in order): at a cut its
  // paragraph goes on, and the beginning goes on with that paragraph's end (or ends: more text
  // follows). The lines are those layout() gives the whole text, the last marked truncated when
  // more follows, with one exception: a line that takes the rest of its paragraph without a
  // width to wrap at is measured only until it is wider than `reach`; it is then marked
  // truncated, its range stops at the cut and its width is that of its part before it (more
  // than the reach). Nothing when the beginning cannot tell those lines (a piece too short
  // before a cut, maxLines of 0, no reach for such a line): the caller gives a longer one. Lines
  // broken between the characters of one word cut short can differ from the whole text's where
  // kerning makes a longer piece of it narrower than a shorter one.
  std::optional<TextLayout> layoutBeginning(const AttributedString& beginning, const std::vector<size_t>& cuts,
                                            Size constraint, unsigned options, int maxLines, float reach);

  // The World's measurer (the real one unless a test set another).
  static std::shared_ptr<TextMeasurer> current();
  static void setCurrent(std::shared_ptr<TextMeasurer> measurer);

  // The system font at this size stands in for text without a font.
  static constexpr float kDefaultFontSize = 12.0f;

 protected:
  // heightWrapped of plain text (one font, the default paragraph style, word wrapping, the
  // line-fragment origin with leading) when the measurer can tell it without laying the lines
  // out: the same figure as the layout's, or nothing to have the text laid out.
  virtual std::optional<float> plainWrappedHeight(std::string_view utf8, const Font& font, float width);
};

// Fixed metrics for exact geometry tests, independent of any font file:
//   every character (Unicode code point, line ends excluded) advances advanceRatio x size
//   (default 0.5), plus the kern attribute;
//   ascent = 0.9 x size, descent = 0.3 x size, leading 0, so a line is 1.2 x size.
class FakeTextMeasurer : public TextMeasurer {
 public:
  static constexpr float kAdvanceRatio = 0.5f;
  static constexpr float kAscentRatio = 0.9f;
  static constexpr float kDescentRatio = 0.3f;
  explicit FakeTextMeasurer(float advanceRatio = kAdvanceRatio, float ascentRatio = kAscentRatio,
                            float descentRatio = kDescentRatio);
  float advance(std::string_view utf8, const Font& font) override;
  LineMetrics lineMetrics(const Font& font) override;

 private:
  float advanceRatio_, ascentRatio_, descentRatio_;
};

// FreeType + HarfBuzz: shapes with the face's kerning and ligatures (unhinted advances, as
// the platform lays out text); characters the face has no glyph for are measured in the
// system font when it has them. Line metrics are the font's own (see Font).
class RealTextMeasurer : public TextMeasurer {
 public:
  RealTextMeasurer() = default;
  float advance(std::string_view utf8, const Font& font) override;
  LineMetrics lineMetrics(const Font& font) override;
  void unitAdvances(std::u16string_view text, const Font& font, std::vector<float>& out,
                    std::vector<std::uint8_t>& joinedBefore) override;

 protected:
  // From the words as shaped alone (the cache of unitAdvances) and the layout's greedy breaking;
  // nothing where the layout could break or measure otherwise: line ends, tabs, hyphens and
  // dashes, a leading blank, kerning or a ligature across a word's ends, a word about as wide as
  // the line or wider.
  std::optional<float> plainWrappedHeight(std::string_view utf8, const Font& font, float width) override;
};

// The World service holding the measurer in force. Tests swap in the fake with set().
class TextMeasurerService {
 public:
  TextMeasurerService();
  explicit TextMeasurerService(World& world);
  std::shared_ptr<TextMeasurer> measurer() const;
  void set(std::shared_ptr<TextMeasurer> measurer);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<TextMeasurer> measurer_;
};

}  // namespace melvo::platform
