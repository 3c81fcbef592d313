#include "platform/ui/label.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/interface_style.h"
#include "platform/ui/label_shown.h"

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
  measureChanged();
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
}

void Label::textChanged() {
  paragraphEnds_.clear();
  paragraphScan_ = 0;
  contentChanged();
}

void Label::setText(const std::string& text) {
  if (!attributed_ && text_ == text) return;
  setText(SharedText(text));
}

void Label::setText(std::string&& text) {
  if (!attributed_ && text_ == text) return;
  setText(SharedText(std::move(text)));
}

void Label::setText(SharedText text) {
  if (!attributed_ && text_ == text) return;
  text_ = std::move(text);
  attributed_.reset();
  ownParagraphRanges_.clear();
  textChanged();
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
  return AttributedString(text_.str(), baseAttributes());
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
  text_ = SharedText(text.string());
  textChanged();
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
  // The colour is drawn, not measured; it is part of the text all the same.
  measureChanged();
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  // Part of the plain text's paragraph style.
  measureChanged();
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

size_t Label::textLength() const { return attributed_ ? attributed_->length() : text_.size(); }

namespace {

// The paragraph end (as the layout reads one: "\n", "\r", "\r\n", U+2029, U+0085) of the text
// starting at `at`, the number of units it takes, else 0.
size_t paragraphEndLength(std::string_view bytes, size_t at) {
  const auto c = static_cast<unsigned char>(bytes[at]);
  if (c == '\n') return 1;
  if (c == '\r') return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
  if (c == 0xE2 && bytes.substr(at, 3) == "\xE2\x80\xA9") return 3;
  if (c == 0xC2 && bytes.substr(at, 2) == "\xC2\x85") return 2;
  return 0;
}
size_t paragraphEndLength(std::u16string_view units, size_t at) {
  const char16_t c = units[at];
  if (c == u'\r') return at + 1 < units.size() && units[at + 1] == u'\n' ? 2 : 1;
  return c == u'\n' || c == 0x2029 || c == 0x0085 ? 1 : 0;
}

// The first paragraph end in [from, to), else `to`.
size_t findParagraphEnd(std::u16string_view text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (paragraphEndLength(text, i) != 0) return i;
  }
  return to;
}
// The same in UTF-8: the bytes that can begin a paragraph end are searched for with memchr, a
// piece of the text at a time (a title of megabytes, one paragraph, is passed over at the speed
// of memory, not tested byte by byte).
size_t findParagraphEnd(std::string_view text, size_t from, size_t to) {
  constexpr size_t kPiece = 4096;
  constexpr char kBeginnings[] = {'\n', '\r', '\xE2', '\xC2'};
  while (from < to) {
    const size_t end = std::min(to, from + kPiece);
    size_t first = end;
    for (char c : kBeginnings) {
      if (const void* at = std::memchr(text.data() + from, c, first - from)) {
        first = static_cast<size_t>(static_cast<const char*>(at) - text.data());
      }
    }
    if (first == end) {
      from = end;
    } else if (paragraphEndLength(text, first) != 0) {
      return first;
    } else {
      from = first + 1;
    }
  }
  return to;
}

// A cut of the text at `at` moved back to a character boundary (not inside a character's
// bytes, a surrogate pair or "\r\n").
size_t characterBoundary(std::string_view bytes, size_t at) {
  while (at > 0 && at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) --at;
  if (at > 0 && at < bytes.size() && bytes[at] == '\n' && bytes[at - 1] == '\r') --at;
  return at;
}
size_t characterBoundary(std::u16string_view units, size_t at) {
  if (at > 0 && at < units.size() &&
      ((units[at] >= 0xDC00 && units[at] <= 0xDFFF) || (units[at] == u'\n' && units[at - 1] == u'\r'))) {
    --at;
  }
  return at;
}

}  // namespace

size_t Label::paragraphEnd(size_t index) const {
  const size_t length = textLength();
  while (paragraphEnds_.size() <= index && paragraphScan_ < length) {
    const size_t end = attributed_ ? findParagraphEnd(std::u16string_view(attributed_->utf16()), paragraphScan_, length)
                                   : findParagraphEnd(std::string_view(text_.str()), paragraphScan_, length);
    if (end == length) {
      paragraphScan_ = length;
      break;
    }
    paragraphEnds_.push_back(end);
    paragraphScan_ = end + (attributed_ ? paragraphEndLength(std::u16string_view(attributed_->utf16()), end)
                                        : paragraphEndLength(std::string_view(text_.str()), end));
  }
  return index < paragraphEnds_.size() ? paragraphEnds_[index] : length;
}

Label::Beginning Label::textBeginning(size_t length) const {
  Beginning out;
  const size_t total = textLength();
  // Appends a piece of the text, its own attributes kept (the label's for plain text), and the
  // parts of it that came with a paragraph style of their own.
  auto append = [&](size_t from, size_t to) {
    if (!attributed_) return out.text.append(std::string_view(text_.str()).substr(from, to - from), baseAttributes());
    const size_t offset = out.text.length();
    for (const TextRange& own : ownParagraphRanges_) {
      const size_t first = std::max(own.location, from), end = std::min(own.end(), to);
      if (first < end) out.ownParagraphs.push_back({first - from + offset, end - first});
    }
    out.text.append(attributed_->substring({from, to - from}));
  };
  auto boundary = [&](size_t at) {
    return attributed_ ? characterBoundary(std::u16string_view(attributed_->utf16()), at)
                       : characterBoundary(std::string_view(text_.str()), at);
  };
  auto endLength = [&](size_t at) {
    return attributed_ ? paragraphEndLength(std::u16string_view(attributed_->utf16()), at)
                       : paragraphEndLength(std::string_view(text_.str()), at);
  };
  // One paragraph a line at most: the lines show no more paragraphs than that.
  size_t at = 0;
  for (int paragraph = 0; paragraph < numberOfLines_ && at < total; ++paragraph) {
    const bool last = paragraph + 1 == numberOfLines_;
    // The last paragraph shown needs no end past its beginning: nothing after it shows.
    const size_t end = last ? (attributed_ ? findParagraphEnd(std::u16string_view(attributed_->utf16()), at,
                                                              std::min(total, at + length + 1))
                                           : findParagraphEnd(std::string_view(text_.str()), at, std::min(total, at + length + 1)))
                            : paragraphEnd(static_cast<size_t>(paragraph));
    const bool whole = end - at <= length;
    const size_t kept = whole ? end : std::max(boundary(at + length), at);
    append(at, kept);
    if (!whole) out.cuts.push_back(out.text.length());
    if (end >= total || (!whole && last)) {
      at = whole ? total : kept;
      break;
    }
    const size_t next = end + endLength(end);
    append(end, next);
    at = next;
  }
  if (at < total && (out.cuts.empty() || out.cuts.back() != out.text.length())) out.cuts.push_back(out.text.length());
  return out;
}

TextLayout Label::layoutText(Size constraint, const FontPtr& font, AttributedString* laidOut) const {
  if (text_.empty() && (!attributed_ || attributed_->empty())) return {};
  if (!World::exists()) return {};
  const bool oneLine = numberOfLines_ == 1;
  const bool bounded = constraint.width > 0 && constraint.width < kUnboundedWidth;
  float width = (oneLine || !bounded) ? 0 : constraint.width;
  auto measurer = TextMeasurer::current();
  constexpr unsigned kOptions = kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading;
  // The text as laid out: the label's own mode truncates only its last line shown.
  auto prepared = [&](AttributedString text, const std::vector<TextRange>& ownParagraphs) {
    if (!sameFont(font, font_)) {
      TextAttributes change;
      change.font = font;
      text.addAttributes(change, text.fullRange());
    }
    if (!oneLine) text = wrappingLinesOutside(std::move(text), ownParagraphs);
    return text;
  };
  // A label given a width shows what fits there on its lines: only the beginning of a long text
  // is laid out, longer as long as it is not enough, so a title of megabytes costs what its
  // shown part costs. Not so for a label of unlimited lines: all of them are asked for.
  if (bounded && numberOfLines_ > 0) {
    // Lines without a width to wrap at (a one-line label's, a paragraph's own truncating mode
    // in a label of more lines: its line takes the room) are measured to twice the width.
    const float reach = 2 * constraint.width;
    const float room = oneLine ? reach : constraint.width * static_cast<float>(numberOfLines_);
    const float narrowest = kNarrowestAdvance * (font ? font->pointSize() : kDefaultFontSize);
    // A one-line label that truncates at its head or middle shows its line's end as well.
    const bool showsEnd = oneLine && (lineBreakMode_ == LineBreakMode::ByTruncatingHead ||
                                      lineBreakMode_ == LineBreakMode::ByTruncatingMiddle);
    size_t length = static_cast<size_t>(room / std::max(narrowest, 0.1f)) + kBeginningSlack;
    while (length < textLength()) {
      Beginning beginning = textBeginning(length);
      if (beginning.cuts.empty()) break;  // the whole text
      AttributedString text = prepared(std::move(beginning.text), beginning.ownParagraphs);
      auto layout = measurer->layoutBeginning(text, beginning.cuts, {width, 0}, kOptions, numberOfLines_, reach);
      if (layout && showsEnd && layout->lines.front().range.end() >= beginning.cuts.front()) {
        // Its line was cut: the end of its paragraph goes after its beginning, when as wide.
        const size_t end = paragraphEnd(0);
        size_t from = end - length;
        while (from < end && (attributed_ ? attributed_->utf16()[from] >= 0xDC00 && attributed_->utf16()[from] <= 0xDFFF
                                          : (static_cast<unsigned char>(text_.str()[from]) & 0xC0) == 0x80)) {
          ++from;
        }
        AttributedString lineEnd = prepared(
            attributed_ ? attributed_->substring({from, end - from})
                        : AttributedString(std::string_view(text_.str()).substr(from, end - from), baseAttributes()),
            {});
        if (!(measurer->layout(lineEnd, {0, 0}, kOptions, 1).size.width > reach)) layout.reset();
        if (layout) {
          text = text.substring({0, beginning.cuts.front()});
          text.append(lineEnd);
          layout->lines.front().range = text.fullRange();
        }
      }
      if (layout) {
        if (laidOut) *laidOut = std::move(text);
        return std::move(*layout);
      }
      length *= 4;
    }
  }
  AttributedString text = prepared(attributedText(), ownParagraphRanges_);
  TextLayout layout = measurer->layout(text, {width, 0}, kOptions, numberOfLines_);
  if (laidOut) *laidOut = std::move(text);
  return layout;
}

// What shownLayout answered, with its key. A label is used on the main thread only (its measure
// and paragraph ends are kept the same way), so nothing here is locked.
struct Label::ShownLines {
  Rect bounds;
  FontPtr font;
  std::weak_ptr<TextMeasurer> measurer;
  TextLayout layout;
  AttributedString text;
  Point origin;
};

namespace {
// Text past the last line shown that the kept lines may keep: a label's usual text is kept
// whole (so what is drawn reads the same), a long one only up to its lines' end.
constexpr size_t kKeptTextPastLines = 1024;
}  // namespace

TextLayout Label::shownLayout(AttributedString& text, Point& origin) const {
  const Rect b = bounds();
  FontPtr font = fittedFont();
  if (!World::exists()) return layoutShown(b, font, text, origin);
  std::shared_ptr<TextMeasurer> measurer = TextMeasurer::current();
  if (shown_ && shown_->bounds == b && sameFont(shown_->font, font) && shown_->measurer.lock() == measurer) {
    text = shown_->text;
    origin = shown_->origin;
    return shown_->layout;
  }
  auto kept = std::make_shared<ShownLines>();
  kept->layout = layoutShown(b, font, text, origin);
  size_t end = 0;
  for (const TextLine& line : kept->layout.lines) end = std::max(end, line.range.end());
  if (text.length() > end + kKeptTextPastLines) text = text.substring({0, end});
  kept->text = text;
  kept->bounds = b;
  kept->font = std::move(font);
  kept->measurer = measurer;
  kept->origin = origin;
  shown_ = kept;
  return kept->layout;
}

TextLayout Label::layoutShown(const Rect& b, const FontPtr& font, AttributedString& text, Point& origin) const {
  TextLayout layout = layoutText(b.size, font, &text);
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

std::string_view shownBeginning(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text;
  return text.substr(0, characterBoundary(text, bytes));
}

size_t shownParagraphBytes(const Label& label) { return shownParagraphBytesAt(label, label.bounds().size.width); }

size_t shownParagraphBytesAt(const Label& label, float width) {
  // As the label's first beginning of a long text (layoutText), four times over.
  constexpr float kNarrowestAdvance = 0.2f;  // of the font size
  constexpr float kSmallestFont = 8;
  constexpr size_t kSlack = 32;
  const int lines = label.numberOfLines();
  if (lines == 0 || !(width > 0) || width >= 1.0e7f) return kWholeText;
  const bool oneLine = lines == 1;
  const LineBreakMode mode = label.lineBreakMode();
  if (oneLine && (mode == LineBreakMode::ByTruncatingHead || mode == LineBreakMode::ByTruncatingMiddle)) {
    return kWholeText;
  }
  float scale = 1;
  if (oneLine && label.adjustsFontSizeToFitWidth) {
    if (!(label.minimumScaleFactor > 0)) return kWholeText;
    scale = std::min<float>(1, label.minimumScaleFactor);
  }
  const float room = oneLine ? 2 * width : width * static_cast<float>(lines);
  const float size = std::min(label.font() ? label.font()->pointSize() : Label::kDefaultFontSize, kSmallestFont);
  const float narrowest = std::max(kNarrowestAdvance * size * scale, 0.1f);
  return 4 * 4 * (static_cast<size_t>(room / narrowest) + kSlack);
}

Size Label::measure(Size constraint, const FontPtr& font) const {
  if (!World::exists()) return Size::zero();  // nothing to measure with (layoutText lays out nothing)
  // layoutText reads the width only when it bounds the text; the height never.
  const bool bounded = constraint.width > 0 && constraint.width < kUnboundedWidth;
  const CGFloat width = bounded ? constraint.width : 0;
  std::shared_ptr<TextMeasurer> measurer = TextMeasurer::current();
  if (measured_ && measured_->width == width && sameFont(measured_->font, font) &&
      measured_->measurer.lock() == measurer) {
    return measured_->size;
  }
  TextLayout layout = layoutText({width, 0}, font);
  const Size size{std::ceil(layout.size.width), std::ceil(layout.size.height)};
  measured_ = MeasureCache{width, font, measurer, size};
  return size;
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

void Label::sizeToFit() {
  // A one-line label fits its whole line, whatever width it has now.
  if (numberOfLines_ != 1) return View::sizeToFit();
  const Rect f = frame();
  setFrame({f.origin, measure({0, 0}, font_)});
}

Size Label::intrinsicContentSize() const {
  float width = numberOfLines_ != 1 && preferredMaxLayoutWidth > 0 ? preferredMaxLayoutWidth : 0;
  return measure({width, 0}, font_);
}

FontPtr Label::fittedFont() const {
  if (!adjustsFontSizeToFitWidth || numberOfLines_ != 1) return font_;
  float available = bounds().size.width;
  if (!(available > 0)) return font_;
  // A text wider than the smallest font can fit needs that font whatever its whole width.
  const float widest = minimumScaleFactor > 0 ? available / minimumScaleFactor : 0;
  Size natural = measure({widest, 0}, font_);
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

std::string Label::descriptionDetails() const { return text_.empty() ? "" : quoted(text_.str()); }

}  // namespace melvo::platform
