#include "platform/ui/label.h"

#include <cmath>

#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/interface_style.h"

namespace melvo::platform {

namespace {

// Labels wrap their lines whatever their own truncation mode: it only applies to the last line
// they show (a paragraph style of the text's own keeps its mode).
LineBreakMode wrappingMode(LineBreakMode mode) {
  return mode == LineBreakMode::ByCharWrapping ? LineBreakMode::ByCharWrapping : LineBreakMode::ByWordWrapping;
}

}  // namespace

namespace {

bool overlapsAny(const TextRange& range, const std::vector<TextRange>& ranges) {
  for (const TextRange& r : ranges) {
    if (range.location < r.end() && r.location < range.end()) return true;
  }
  return false;
}

// The text with the paragraph styles of the runs outside `kept` wrapping every line.
AttributedString wrappingLinesOutside(AttributedString text, const std::vector<TextRange>& kept) {
  for (const auto& run : text.runs()) {
    if (!run.attributes.paragraphStyle || overlapsAny(run.range, kept)) continue;
    const ParagraphStyle& style = *run.attributes.paragraphStyle;
    LineBreakMode wrap = wrappingMode(style.lineBreakMode);
    if (style.lineBreakMode == wrap) continue;
    auto copy = std::make_shared<ParagraphStyle>(style);
    copy->lineBreakMode = wrap;
    TextAttributes change;
    change.paragraphStyle = copy;
    text.addAttributes(change, run.range);
  }
  return text;
}

}  // namespace

AttributedString wrappingEveryLine(AttributedString text) { return wrappingLinesOutside(std::move(text), {}); }

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

Label::Label(const Rect& frame)
    : View(frame), font_(Font::systemFont(kDefaultFontSize)), textColor_(kitColors().label) {
  setUserInteractionEnabled(false);
  setContentHuggingPriority(kLayoutPriorityDefaultLow + 1, LayoutAxis::Horizontal);
  setContentHuggingPriority(kLayoutPriorityDefaultLow + 1, LayoutAxis::Vertical);
}

void Label::contentChanged() {
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void Label::setText(const std::string& text) {
  text_ = text;
  attributed_.reset();
  ownParagraphRanges_.clear();
  contentChanged();
}

void Label::clearText() { setText(""); }

TextAttributes Label::baseAttributes() const {
  TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  auto style = std::make_shared<ParagraphStyle>();
  style->alignment = alignment_;
  style->lineBreakMode = lineBreakMode_;
  attributes.paragraphStyle = style;
  return attributes;
}

AttributedString Label::attributedText() const {
  if (attributed_) return *attributed_;
  return AttributedString(text_, baseAttributes());
}

void Label::setAttributedText(const AttributedString& text) {
  // Parts without attributes of their own take the label's.
  AttributedString filled = text;
  ownParagraphRanges_.clear();
  for (const auto& run : text.runs()) {
    if (run.attributes.paragraphStyle) ownParagraphRanges_.push_back(run.range);
    TextAttributes merged = baseAttributes();
    merged.merge(run.attributes);
    filled.setAttributes(merged, run.range);
  }
  attributed_ = std::move(filled);
  text_ = text.string();
  contentChanged();
}

void Label::setFont(FontPtr font) {
  font_ = font ? std::move(font) : Font::systemFont(kDefaultFontSize);
  if (attributed_) {
    TextAttributes change;
    change.font = font_;
    attributed_->addAttributes(change, attributed_->fullRange());
  }
  contentChanged();
}

void Label::setTextColor(std::optional<Color> color) {
  textColor_ = color.value_or(kitColors().label);
  if (attributed_) {
    TextAttributes change;
    change.foregroundColor = textColor_;
    attributed_->addAttributes(change, attributed_->fullRange());
  }
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  numberOfLines_ = lines < 0 ? 0 : lines;
  contentChanged();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  contentChanged();
}

TextLayout Label::layoutText(Size constraint, const FontPtr& font, AttributedString* laidOut) const {
  if (text_.empty() && (!attributed_ || attributed_->empty())) return {};
  if (!World::exists()) return {};
  AttributedString text = attributedText();
  if (!sameFont(font, font_)) {
    TextAttributes change;
    change.font = font;
    text.addAttributes(change, text.fullRange());
  }
  bool oneLine = numberOfLines_ == 1;
  float width = (oneLine || !(constraint.width > 0) || std::isinf(constraint.width)) ? 0 : constraint.width;
  auto measurer = TextMeasurer::current();
  if (!oneLine) text = wrappingLinesOutside(std::move(text), ownParagraphRanges_);
  TextLayout layout = measurer->layout(text, {width, 0}, kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading,
                                       numberOfLines_);
  if (laidOut) *laidOut = std::move(text);
  return layout;
}

TextLayout Label::shownLayout(AttributedString& text, Point& origin) const {
  const Rect b = bounds();
  TextLayout layout = layoutText(b.size, fittedFont(), &text);
  if (layout.lines.empty()) return layout;
  const CGFloat height = std::min<CGFloat>(std::ceil(layout.size.height), b.size.height);
  size_t keep = 1;
  while (keep < layout.lines.size() && layout.lines[keep].rect.maxY() <= height + 0.01f) ++keep;
  if (keep < layout.lines.size()) {
    layout.lines.resize(keep);
    layout.lines.back().truncated = true;
  }
  CGFloat x = b.origin.x;
  if (numberOfLines_ == 1) {
    const CGFloat width = std::min<CGFloat>(std::ceil(layout.size.width), b.size.width);
    if (alignment_ == TextAlignment::Center) {
      x += (b.size.width - width) / 2;
    } else if (alignment_ == TextAlignment::Right) {
      x += b.size.width - width;
    }
  }
  origin = {x, b.origin.y + (b.size.height - height) / 2};
  return layout;
}

Size Label::measure(Size constraint, const FontPtr& font) const {
  TextLayout layout = layoutText(constraint, font);
  return {std::ceil(layout.size.width), std::ceil(layout.size.height)};
}

CGFloat Label::baselineFromTop(const Size& size, bool first) const {
  TextLayout layout = layoutText(size, fittedFont());
  if (layout.lines.empty()) return size.height;
  CGFloat textHeight = std::min<CGFloat>(std::ceil(layout.size.height), size.height);
  CGFloat top = (size.height - textHeight) / 2;
  return top + (first ? layout.lines.front().baseline : layout.lines.back().baseline);
}

CGFloat Label::firstBaselineFromTop(const Size& size) const { return baselineFromTop(size, true); }
CGFloat Label::lastBaselineFromTop(const Size& size) const { return baselineFromTop(size, false); }

Size Label::sizeThatFits(const Size& size) const { return measure(size, font_); }

Size Label::intrinsicContentSize() const {
  float width = numberOfLines_ != 1 && preferredMaxLayoutWidth > 0 ? preferredMaxLayoutWidth : 0;
  return measure({width, 0}, font_);
}

FontPtr Label::fittedFont() const {
  if (!adjustsFontSizeToFitWidth || numberOfLines_ != 1) return font_;
  float available = bounds().size.width;
  if (!(available > 0)) return font_;
  Size natural = measure({0, 0}, font_);
  if (natural.width <= available || natural.width <= 0) return font_;
  float scale = available / natural.width;
  if (minimumScaleFactor > 0 && scale < minimumScaleFactor) scale = minimumScaleFactor;
  return font_->withSize(font_->pointSize() * scale);
}

Rect Label::textRect() const {
  Rect b = bounds();
  Size s = measure(b.size, fittedFont());
  s.width = std::min(s.width, b.size.width);
  s.height = std::min(s.height, b.size.height);
  float x = b.origin.x;
  if (alignment_ == TextAlignment::Center) {
    x += (b.size.width - s.width) / 2;
  } else if (alignment_ == TextAlignment::Right) {
    x += b.size.width - s.width;
  }
  return {x, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height};
}

std::string Label::descriptionDetails() const { return text_.empty() ? "" : quoted(text_); }

}  // namespace melvo::platform
