/*
 * Keeps a text area's text, puts typed edits to its delegate, and works out which lines and links
 * show. Typing, deleting and the return key all go through replace(), while setText and
 * setAttributedText store directly and ask nobody. text_ is the UTF-8 source for editing and link
 * search; attributed_ is an optional styled form of the same string, dropped as soon as plain text
 * replaces it. Ranges count UTF-16 units while link scanning counts bytes, so positions are
 * converted between the two. Layout is measured afresh on each query.
 */
#include "platform/ui/text_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/interface_style.h"
#include "platform/ui/label.h"
#include "platform/ui/text_editing.h"
#include "platform/ui/url_opener.h"

namespace melvo::platform {

namespace {
constexpr float kDefaultFontSize = 12.0f;
}

TextView::TextView(const Rect& frame)
    : View(frame), font_(Font::systemFont(kDefaultFontSize)), textColor_(kitColors().label) {}

void TextView::setTextColor(std::optional<Color> color) { textColor_ = color.value_or(kitColors().label); }

void TextView::setText(const std::string& text) {
  text_ = text;
  attributed_.reset();
  setNeedsDisplay();
}

// Styled text, when set, is returned whole; font_ and textColor_ only dress plain text, so
// changing them leaves a set attributed text as it was.
AttributedString TextView::attributedText() const {
  if (attributed_) return *attributed_;
  TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  return AttributedString(text_, attributes);
}

void TextView::setAttributedText(const AttributedString& text) {
  attributed_ = text;
  text_ = text.string();
  setNeedsDisplay();
}

// Null becomes the default font because sizeThatFits calls through font_ without a check.
void TextView::setFont(FontPtr font) { font_ = font ? std::move(font) : Font::systemFont(kDefaultFontSize); }

bool TextView::becomeFirstResponder() {
  // Answering before the delegate is reached means shouldBeginEditing is not asked again while
  // editing is under way.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Holds the view for the rest of the call, since the delegate may let go of its last other
  // owner.
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
  return View::becomeFirstResponder();
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldEndEditing(*this)) return false;
  return View::resignFirstResponder();
}

void TextView::didBecomeFirstResponder() {
  // Set before the delegate hears of it, so isEditing() is already true there and an edit made
  // from didBeginEditing does not try to begin again.
  editing_ = true;
  if (auto d = delegate()) d->didBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
  if (!editing_) return;
  editing_ = false;
  if (auto d = delegate()) d->didEndEditing(*this);
}

// Makes one edit, or refuses it and leaves the text alone. The range must lie inside the current
// text; an empty range at its very end is allowed and appends.
bool TextView::replace(TextRange range, const std::string& text) {
  if (!isEditable) return false;
  if (!editing_ && !becomeFirstResponder()) return false;
  auto keep = shared();
  std::u16string current = AttributedString::toUTF16(text_);
  // Subtracting avoids the overflow that location + length could have. With 5 units, location 3
  // and length 4, the test is 4 > 2 and the edit is refused.
  if (range.location > current.size() || range.length > current.size() - range.location) return false;
  if (auto d = delegate(); d && !d->shouldChangeText(*this, range, text)) return false;
  // The delegate may have set other text while being asked, so the text is read again and the
  // range checked against what is there now.
  current = AttributedString::toUTF16(text_);
  if (range.location > current.size() || range.length > current.size() - range.location) return false;
  std::u16string inserted = AttributedString::toUTF16(text);
  current.replace(range.location, range.length, inserted);
  text_ = AttributedString::toUTF8(current);
  attributed_.reset();
  // The insertion point lands just after the new text: 2 units put in at location 3 leave it at 5
  // with length 0.
  selectedRange = {range.location + inserted.size(), 0};
  setNeedsDisplay();
  if (auto d = delegate()) d->didChange(*this);
  return true;
}

bool TextView::type(const std::string& text) {
  return replace({AttributedString::utf16Length(text_), 0}, text);
}

size_t TextView::insertText(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const std::string text(utf8);
  // Counts code points, not UTF-16 units: an emoji outside the basic plane adds 1 here but moves
  // selectedRange by 2.
  return type(text) ? text_input::characterCount(text) : 0;
}

bool TextView::deleteBackward() {
  if (text_.empty()) return false;
  return replace(text_editing::lastCharacterRange(text_), "");
}

TextLayout TextView::layoutAt(float width) const {
  if (!World::exists() || text_.empty()) return {};
  // Padding is taken from both sides: width 100 with padding 5 and no horizontal insets leaves 90.
  // A view narrower than its margins gets 0 rather than a negative width.
  float inner = width - textContainerInset.horizontal() - 2 * lineFragmentPadding;
  return TextMeasurer::current()->layout(wrappingEveryLine(attributedText()), {inner > 0 ? inner : 0, 0},
                                         kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading,
                                         textContainer.maximumNumberOfLines);
}

TextLayout TextView::shownLayout(bool* truncated) const {
  TextLayout layout = layoutAt(bounds().width());
  // Read before lines are dropped below, because the measurer's mark sits on the last line and
  // would go with it.
  bool cut = !layout.lines.empty() && layout.lines.back().truncated;
  if (!isScrollEnabled) {
    float room = bounds().height() - textContainerInset.vertical();
    // Counts whole lines that fit; the small tolerance absorbs float rounding. With height 50 and
    // vertical insets of 16 there is room for 34, so lines ending at 14, 28 and 42 keep two and
    // count as cut.
    size_t keep = 0;
    while (keep < layout.lines.size() && layout.lines[keep].rect.maxY() <= room + 0.01f) ++keep;
    if (keep < layout.lines.size()) {
      cut = true;
      layout.lines.resize(keep);
    }
  }
  if (truncated) *truncated = cut;
  return layout;
}

std::vector<std::string> TextView::visibleLines() const {
  std::vector<std::string> out;
  std::u16string all = AttributedString::toUTF16(text_);
  for (const TextLine& line : shownLayout(nullptr).lines) {
    // substr throws when its start is past the end, so the start is clamped; it shortens an
    // overlong length itself. Line breaks at the end of the piece are then removed.
    std::u16string piece = all.substr(std::min<size_t>(line.range.location, all.size()), line.range.length);
    while (!piece.empty() && (piece.back() == u'\n' || piece.back() == u'\r')) piece.pop_back();
    out.push_back(AttributedString::toUTF8(piece));
  }
  return out;
}

bool TextView::wasTruncated() const {
  bool truncated = false;
  shownLayout(&truncated);
  return truncated;
}

namespace {

// Only the text is lowered, so the prefix must be given in lower case. The unsigned char cast
// matters because tolower is undefined for the negative values non-ASCII bytes can have.
bool startsWithNoCase(const std::string& text, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (at + i >= text.size() || std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  }
  return true;
}

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<TextLink> TextView::links() const {
  std::vector<TextLink> out;
  if (isEditable || !(dataDetectorTypes & kDataDetectorLink)) return out;
  const std::string& t = text_;
  size_t i = 0;
  while (i < t.size()) {
    // A scheme in the middle of a word does not start a link; it needs the start of the text, a
    // blank, or an opening bracket or quote before it.
    bool atWordStart = i == 0 || isBlank(t[i - 1]) || t[i - 1] == '(' || t[i - 1] == '<' || t[i - 1] == '"';
    const char* scheme = nullptr;
    if (atWordStart) {
      if (startsWithNoCase(t, i, "https://")) scheme = "https://";
      else if (startsWithNoCase(t, i, "http://")) scheme = "http://";
      else if (startsWithNoCase(t, i, "www.")) scheme = "www.";
    }
    if (!scheme) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < t.size() && !isBlank(t[end]) && t[end] != '<' && t[end] != '>' && t[end] != '"') ++end;
    // Punctuation that ends a sentence is not part of the link.
    while (end > i && std::string(".,;:!?)'").find(t[end - 1]) != std::string::npos) --end;
    size_t minimum = std::string(scheme).size() + 1;
    if (end - i >= minimum) {
      std::string found = t.substr(i, end - i);
      std::string url = std::string(scheme) == "www." ? "http://" + found : found;
      size_t from = AttributedString::utf16Length(t.substr(0, i));
      out.push_back({{from, AttributedString::utf16Length(found)}, url});
    }
    i = std::max(end, i + 1);
  }
  return out;
}

AttributedString TextView::displayedText() const {
  AttributedString text = attributedText();
  TextAttributes tint;
  tint.foregroundColor = tintColor();
  for (const TextLink& link : links()) text.addAttributes(tint, link.range);
  return text;
}

bool TextView::tapCharacter(size_t index) {
  auto keep = shared();
  for (const TextLink& link : links()) {
    // The range is half open: a link at 5 with length 9 takes taps on 5 to 13.
    if (index < link.range.location || index >= link.range.location + link.range.length) continue;
    if (auto d = delegate(); d && !d->shouldInteractWithURL(*this, link.url, link.range)) return false;
    return World::exists() && UrlOpener::current().open(link.url);
  }
  return false;
}

Size TextView::sizeThatFits(const Size& size) const {
  float height = 0;
  float width = 0;
  if (World::exists() && !text_.empty()) {
    TextLayout layout = layoutAt(size.width > 0 ? size.width : 0);
    height = layout.size.height;
    width = layout.size.width;
  } else {
    // Empty text still takes one line's height, so an empty area does not shrink to its insets.
    height = font_->lineHeight();
  }
  float w = size.width > 0 ? size.width : width + textContainerInset.horizontal() + 2 * lineFragmentPadding;
  // Rounded up so that a fraction does not cut the last line: 14.3 plus insets of 16 gives 31.
  return {std::ceil(w), std::ceil(height + textContainerInset.vertical())};
}

std::string TextView::descriptionDetails() const {
  std::string out = text_.empty() ? "" : "\"" + text_ + "\"";
  if (editing_) out += out.empty() ? "editing" : " editing";
  return out;
}

}  // namespace melvo::platform
