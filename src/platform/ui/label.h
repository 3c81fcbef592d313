#pragma once
// A label: text in a font and colour, plain or attributed, on up to numberOfLines lines.
// Its natural size is measured by the World's TextMeasurer (the fixed-metric fake in
// geometry tests) and rounded up to whole points.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/attributed_string.h"
#include "platform/text/font.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/shared_text.h"
#include "platform/ui/view.h"

namespace melvo::platform {

struct TextLayout;
class TextMeasurer;

// The text with every paragraph's truncating or clipping line-break mode turned into word
// wrapping (character wrapping stays): text views wrap their lines whatever the mode, which
// applies only to the last line they show. Labels do so for their own mode only.
AttributedString wrappingEveryLine(AttributedString text);

class Label : public View {
 public:
  explicit Label(const Rect& frame = Rect::zero());
  static std::shared_ptr<Label> create(const Rect& frame = Rect::zero()) { return std::make_shared<Label>(frame); }
  const char* className() const override { return "Label"; }

  // The plain text (the attributed text's string when attributed text was set).
  const std::string& text() const { return text_.str(); }
  // The same, shared: what another view showing this text can hold without a copy.
  const SharedText& sharedText() const { return text_; }
  // A text equal to the plain one shown (no attributed text) changes nothing: a title given
  // again on each layout pass is neither copied nor laid out again. A string handed over is
  // moved in, a shared text shared.
  void setText(const std::string& text);
  void setText(std::string&& text);
  void setText(SharedText text);
  // The attributed text: the one set, or the plain text with the label's font, colour and
  // alignment. Setting it also sets the plain text to its string.
  AttributedString attributedText() const;
  void setAttributedText(const AttributedString& text);
  bool hasAttributedText() const { return attributed_.has_value(); }
  // Drops both (text "" and no attributed text).
  void clearText();

  const FontPtr& font() const { return font_; }
  void setFont(FontPtr font);  // nullptr restores the default (system font, 17)
  Color textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color);  // none: the style's label colour (as when made)
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // 0: as many lines as needed.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  bool adjustsFontSizeToFitWidth = false;
  CGFloat minimumScaleFactor = 0;
  // The text's colour while highlighted (a selected row's), the highlight, whether the label
  // is enabled (a disabled one is dimmed on purpose: the contrast check leaves it out), and the
  // text's shadow; each setter marks the label when the value changes.
  const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> color) { setDrawn(highlightedTextColor_, std::move(color)); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { setDrawn(highlighted_, highlighted); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { setDrawn(enabled_, enabled); }
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color) { setDrawn(shadowColor_, std::move(color)); }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset) { setDrawn(shadowOffset_, offset); }
  // Width at which multi-line text wraps for intrinsicContentSize (0: none).
  CGFloat preferredMaxLayoutWidth = 0;

  // The label's size for the space: the text laid out within size.width (unbounded when 0 or
  // less, and for one-line labels) on at most numberOfLines lines; width and height rounded up.
  // An empty label measures (0, 0). Given a width, a label of limited lines lays out only the
  // beginning of its text that those lines take (see layoutText); a one-line label measures its
  // line up to twice the width, and a longer one measures more than that, not its whole width.
  Size sizeThatFits(const Size& size) const override;
  // A one-line label takes its whole line's size, whatever its width (as intrinsicContentSize).
  void sizeToFit() override;
  Size intrinsicContentSize() const override;
  // With adjustsFontSizeToFitWidth on a one-line label: the font scaled down (no further than
  // minimumScaleFactor) so the text fits the bounds width; otherwise the font itself.
  FontPtr fittedFont() const;
  // The rectangle the text occupies in the bounds (vertically centred, as the platform draws it).
  Rect textRect() const;
  // The baselines of the first and last lines shown in a label of the size (the text
  // vertically centred); an empty label answers its bottom edge.
  CGFloat firstBaselineFromTop(const Size& size) const override;
  CGFloat lastBaselineFromTop(const Size& size) const override;

  // What the label draws: `text` (the fitted font, lines wrapping) laid out in the bounds on at
  // most numberOfLines lines, keeping only the lines that fit the bounds' height (the last one
  // kept is marked truncated when text was left out), with `origin` the top left of the text
  // block (vertically centred; for one-line labels also placed by the alignment; the lines of
  // wrapping labels carry their alignment themselves).
  TextLayout shownLayout(AttributedString& text, Point& origin) const;

  std::string descriptionDetails() const override;

  static constexpr float kDefaultFontSize = 17.0f;

 private:
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
  // Widths at or above this are no limit.
  static constexpr float kUnboundedWidth = 1.0e7f;
  // The first guess at the beginning of a long text that fills a label: its lines' room over
  // the narrowest advance a character takes, as a share of the font size (blanks and "i" take
  // about a quarter of it), plus some characters; four times as long again until enough.
  static constexpr float kNarrowestAdvance = 0.2f;
  static constexpr size_t kBeginningSlack = 32;

  TextAttributes baseAttributes() const;
  // The length of the text: UTF-16 units of the attributed text, else bytes of the plain text.
  size_t textLength() const;
  // Where the paragraph of that index ends in the text (textLength() past the last one); the
  // ends are found once for the text.
  size_t paragraphEnd(size_t index) const;
  // What the label's lines can show of a long text (see TextMeasurer::layoutBeginning): the
  // beginnings of its first paragraphs (one a line), each `length` long at most and cut at a
  // character boundary, with its attributes, and where text was left out (no cuts: the whole
  // text).
  struct Beginning {
    AttributedString text;
    std::vector<size_t> cuts;
    std::vector<TextRange> ownParagraphs;  // ownParagraphRanges_ in `text`
  };
  Beginning textBeginning(size_t length) const;
  // The label's size for the width in the font; the last answer is kept (see MeasureCache).
  Size measure(Size constraint, const FontPtr& font) const;
  TextLayout layoutText(Size constraint, const FontPtr& font, AttributedString* laidOut = nullptr) const;
  // shownLayout without the kept lines.
  TextLayout layoutShown(const Rect& bounds, const FontPtr& font, AttributedString& text, Point& origin) const;
  CGFloat baselineFromTop(const Size& size, bool first) const;
  void contentChanged();
  void textChanged();
  // Drops the kept measure and the kept lines; every setter calls it (through contentChanged or
  // itself).
  void measureChanged() {
    measured_.reset();
    shown_.reset();
  }

  SharedText text_;
  std::optional<AttributedString> attributed_;
  FontPtr font_;
  Color textColor_ = Color::blackColor();
  TextAlignment alignment_ = TextAlignment::Natural;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::ByTruncatingTail;
  // The ranges of the attributed text that came with a paragraph style of their own: their
  // line-break mode holds (a truncating paragraph stays on one line), where the label's own
  // mode only truncates the last line shown.
  std::vector<TextRange> ownParagraphRanges_;
  // The paragraph ends found so far (see paragraphEnd) and where the search goes on.
  mutable std::vector<size_t> paragraphEnds_;
  mutable size_t paragraphScan_ = 0;
  // The last measure: a layout pass asks a label its size more than once (a stack sums its
  // lines, then places them), and the same answer is laid out only once. What the label holds
  // (text, attributed text, font, lines, modes, alignment, colour) drops it when it changes;
  // what the caller gives is its key: the width (as the layout reads it), the font (the
  // label's or a fitted one) and the World's measurer.
  struct MeasureCache {
    CGFloat width = 0;
    FontPtr font;
    std::weak_ptr<TextMeasurer> measurer;
    Size size;
  };
  mutable std::optional<MeasureCache> measured_;
  // The lines drawn last (shownLayout), so a frame that draws the label again lays nothing out:
  // what the label holds drops them when it changes (as the measure); what the drawing gives is
  // their key: the bounds, the fitted font and the World's measurer. They keep the text only up
  // to the end of the last line shown (and a little more), so a label of a megabyte keeps what
  // it shows. Main thread only, as the label itself (see label.cpp).
  struct ShownLines;
  mutable std::shared_ptr<const ShownLines> shown_;
};

}  // namespace melvo::platform
