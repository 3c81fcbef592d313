/*
 * Holds a one-line text with its editing state, and runs user edits through the delegate before
 * they take effect. Typing, pasting, replacing and backspace first make sure the field is editing,
 * then meet in the private applyChange, which changes text_ and sends editingChanged; the clear
 * button takes its own path with its own question. Becoming first responder is what turns editing_
 * on, in didBecomeFirstResponder. text_ is the plain text throughout, and attributed_, when set,
 * is a styled version of it, so plain changes drop it.
 */
#include "platform/ui/text_field.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/world.h"
#include "platform/ui/interface_style.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/text_editing.h"

namespace melvo::platform {

namespace {

constexpr float kDefaultFontSize = 17.0f;

}  // namespace

TextField::TextField(const Rect& frame)
    : Control(frame), font_(Font::systemFont(kDefaultFontSize)), textColor_(kitColors().label) {}

void TextField::setTextColor(std::optional<Color> color) {
  textColor_ = color.value_or(kitColors().label);
  setNeedsDisplay();
}

void TextField::setText(const std::string& text) {
  text_ = text;
  // attributedText() prefers attributed_, so a leftover one would go on answering with the old
  // text.
  attributed_.reset();
  setNeedsDisplay();
}

AttributedString TextField::attributedText() const {
  if (attributed_) return *attributed_;
  TextAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  return AttributedString(text_, attributes);
}

void TextField::setAttributedText(const AttributedString& text) {
  attributed_ = text;
  // The plain copy is kept in step because editing, measuring and the clear button read text_.
  text_ = text.string();
  setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& placeholder) {
  placeholder_ = placeholder;
  attributedPlaceholder_.reset();
}

void TextField::setAttributedPlaceholder(const std::optional<AttributedString>& placeholder) {
  attributedPlaceholder_ = placeholder;
  placeholder_ = placeholder ? placeholder->string() : std::string();
}

// Null becomes the default font, since sizeThatFits dereferences font_ without a check.
void TextField::setFont(FontPtr font) { font_ = font ? std::move(font) : Font::systemFont(kDefaultFontSize); }

bool TextField::isClearButtonVisible() const {
  if (text_.empty()) return false;
  switch (clearButtonMode) {
    case TextFieldViewMode::Always: return true;
    case TextFieldViewMode::WhileEditing: return editing_;
    case TextFieldViewMode::UnlessEditing: return !editing_;
    default: return false;
  }
}

// In bounds 200 by 30 at the origin with a border, the right edge is 200 - 7 = 193, so the square
// starts at x 177 and y 7.
Rect TextField::clearButtonRect() const {
  const Rect b = bounds();
  const CGFloat pad = borderStyle == TextBorderStyle::None ? 0 : 7;
  CGFloat right = b.maxX() - pad;
  // The right view pushes the button left only while it is a visible child of this field; merely
  // assigning rightView does not.
  if (rightView && rightView->superviewPtr() == this && !rightView->isHidden()) {
    right = std::min(right, rightView->frame().minX());
  }
  return {right - kClearButtonSide, b.minY() + (b.height() - kClearButtonSide) / 2, kClearButtonSide, kClearButtonSide};
}

void TextField::setShowsCaret(bool shows) {
  if (caretShown_ == shows) return;
  caretShown_ = shows;
  setNeedsDisplay();
}

void TextField::touchesEnded(const TouchSet& touches, const Event* event) {
  // The negative insets widen the 16-point square by 6 on each side, a 28-point target. This path
  // skips Control::touchesEnded, so it has to take the highlight off itself.
  if (isEnabled() && isClearButtonVisible() && touches.size() == 1 && touches.front() &&
      clearButtonRect().insetBy(-6, -6).contains(touches.front()->locationIn(this))) {
    setHighlighted(false);
    tapClearButton();
    return;
  }
  Control::touchesEnded(touches, event);
}

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Holds on to the field while the delegate runs, as its code may drop other references to it.
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
  return Control::becomeFirstResponder();
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldEndEditing(*this)) return false;
  return Control::resignFirstResponder();
}

void TextField::didBecomeFirstResponder() {
  // Set before the callbacks so that the delegate and the actions already see the field as
  // editing.
  editing_ = true;
  setNeedsDisplay();  // the caret
  // Clearing goes through setText, so it asks no shouldClear and sends no editingChanged;
  // didBeginEditing then sees the empty text.
  if (clearsOnBeginEditing) setText("");
  if (auto d = delegate()) d->didBeginEditing(*this);
  sendActions(kControlEventEditingDidBegin);
}

void TextField::didResignFirstResponder() {
  // Without this check, a call while not editing would report the end of editing again.
  if (!editing_) return;
  editing_ = false;
  setNeedsDisplay();  // the caret
  if (auto d = delegate()) d->didEndEditing(*this);
  sendActions(kControlEventEditingDidEnd);
}

void TextField::tapAction() { becomeFirstResponder(); }

std::optional<size_t> TextField::applyChange(TextRange range, std::string_view replacement) {
  auto keep = shared();
  // The 0 means no maximum length. The delegate is locked inside the callback, and a field without
  // one accepts the change.
  const auto went = text_editing::applyChange(text_, range, replacement, 0, [this](TextRange r, const std::string& in) {
    auto d = delegate();
    return !d || d->shouldChangeCharacters(*this, r, in);
  });
  if (!went) return std::nullopt;
  // Reached only after an accepted change: the styled text no longer matches text_, and a refusal
  // must leave it in place.
  attributed_.reset();
  setNeedsDisplay();
  sendActions(kControlEventEditingChanged);
  return went;
}

size_t TextField::type(const std::string& text) {
  if (!editing_ && !becomeFirstResponder()) return 0;
  auto keep = shared();
  return text_editing::typeEachCharacter(text, [this](const std::string& ch) {
    // The end is measured afresh for each character, since the previous insertion or the delegate
    // may have changed the text. A refused character does not stop those after it.
    return applyChange({AttributedString::utf16Length(text_), 0}, ch).has_value();
  });
}

size_t TextField::insertText(std::string_view utf8) {
  if (utf8.empty()) return 0;
  if (!editing_ && !becomeFirstResponder()) return 0;
  // The whole string is one change with one question to the delegate, unlike type(), which asks
  // per character.
  return applyChange({AttributedString::utf16Length(text_), 0}, utf8).value_or(0);
}

bool TextField::replace(TextRange range, const std::string& replacement) {
  if (!editing_ && !becomeFirstResponder()) return false;
  return applyChange(range, replacement).has_value();
}

bool TextField::deleteBackward() {
  // Checked before editing begins, so a backspace in an empty field does not make it first
  // responder.
  if (text_.empty()) return false;
  if (!editing_ && !becomeFirstResponder()) return false;
  return applyChange(text_editing::lastCharacterRange(text_), "").has_value();
}

bool TextField::pressReturn() {
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldReturn(*this)) return false;
  // Counted before sending, because an action may add or remove listeners while it runs.
  bool listened = actionCount(kControlEventEditingDidEndOnExit) > 0;
  sendActions(kControlEventEditingDidEndOnExit);
  if (listened) resignFirstResponder();
  return true;
}

bool TextField::tapClearButton() {
  auto keep = shared();
  // A field not yet editing begins first, so shouldBeginEditing can stop the clearing before
  // shouldClear is asked.
  if (!editing_ && !becomeFirstResponder()) return false;
  if (auto d = delegate(); d && !d->shouldClear(*this)) return false;
  text_.clear();
  attributed_.reset();
  setNeedsDisplay();
  sendActions(kControlEventEditingChanged);
  return true;
}

Size TextField::sizeThatFits(const Size&) const {
  if (!World::exists()) return {0, 0};
  auto measurer = TextMeasurer::current();
  const std::string& shown = text_.empty() ? placeholder_ : text_;
  Size s = measurer->sizeOf(shown, font_);
  // At least one line high, whatever the measured text gives; rounding up keeps a width of 41.2
  // from being cut to 41.
  float height = std::max(s.height, font_->lineHeight());
  return {std::ceil(s.width), std::ceil(height)};
}

AttributedString TextField::shownPart(const AttributedString& text, CGFloat room, bool fromEnd,
                                     const std::function<CGFloat(const AttributedString&)>& widthOf) {
  const std::u16string& units = text.utf16();
  const size_t length = units.size();
  const auto isLow = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  // Parts of 64, 128, 256 units and so on are measured until one fills the room. A text of 64
  // units or fewer returns whole without measuring, and a 1000-unit one does so once take reaches
  // 1024.
  for (size_t take = 64;; take *= 2) {
    if (take >= length) return text;
    size_t begin = fromEnd ? length - take : 0, end = fromEnd ? length : take;
    // Never half a surrogate pair.
    if (fromEnd && begin > 0 && isLow(units[begin])) --begin;
    // end is exclusive: a low surrogate there means its high half is the part's last unit, so the
    // part grows by one.
    if (!fromEnd && end < length && isLow(units[end])) ++end;
    AttributedString part = text.substring({begin, end - begin});
    const CGFloat width = widthOf(part);
    // From the end, a part exactly as wide as the room fills it. From the beginning it must be
    // wider, or the drawing would have nothing to cut and the text would look complete.
    if (fromEnd ? width >= room : width > room) return part;
  }
}

Size TextField::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

std::string TextField::descriptionDetails() const {
  std::string out;
  if (!text_.empty()) {
    // Secure text shows one asterisk per UTF-16 unit, so an emoji outside the basic plane counts
    // as two.
    out = isSecureTextEntry ? "\"" + std::string(AttributedString::utf16Length(text_), '*') + "\""
                            : "\"" + text_ + "\"";
  } else if (!placeholder_.empty()) {
    out = "placeholder=\"" + placeholder_ + "\"";
  }
  if (editing_) out += out.empty() ? "editing" : " editing";
  return out;
}

}  // namespace melvo::platform
