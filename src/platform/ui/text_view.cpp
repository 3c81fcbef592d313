#include "platform/ui/text_view.h"

#include <cmath>

#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"

namespace melvo::platform {

namespace {
constexpr float kDefaultFontSize = 12.0f;
}

TextView::TextView(const Rect& frame) : View(frame), font_(Font::systemFont(kDefaultFontSize)) {}

void TextView::setText(const std::string& text) {
  text_ = text;
  attributed_.reset();
  setNeedsDisplay();
}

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

void TextView::setFont(FontPtr font) { font_ = font ? std::move(font) : Font::systemFont(kDefaultFontSize); }

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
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
  editing_ = true;
  if (auto d = delegate()) d->didBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
  if (!editing_) return;
  editing_ = false;
  if (auto d = delegate()) d->didEndEditing(*this);
}

bool TextView::replace(TextRange range, const std::string& text) {
  if (!isEditable) return false;
  if (!editing_ && !becomeFirstResponder()) return false;
  auto keep = shared();
  std::u16string current = AttributedString::toUTF16(text_);
  if (range.location > current.size() || range.length > current.size() - range.location) return false;
  if (auto d = delegate(); d && !d->shouldChangeText(*this, range, text)) return false;
  current = AttributedString::toUTF16(text_);
  if (range.location > current.size() || range.length > current.size() - range.location) return false;
  std::u16string inserted = AttributedString::toUTF16(text);
  current.replace(range.location, range.length, inserted);
  text_ = AttributedString::toUTF8(current);
  attributed_.reset();
  selectedRange = {range.location + inserted.size(), 0};
  setNeedsDisplay();
  if (auto d = delegate()) d->didChange(*this);
  return true;
}

bool TextView::type(const std::string& text) {
  return replace({AttributedString::utf16Length(text_), 0}, text);
}

Size TextView::sizeThatFits(const Size& size) const {
  float inner = size.width - textContainerInset.horizontal() - 2 * lineFragmentPadding;
  float height = 0;
  float width = 0;
  if (World::exists() && !text_.empty()) {
    auto measurer = TextMeasurer::current();
    Rect r = measurer->boundingRect(attributedText(), {inner > 0 ? inner : 0, 0},
                                    kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading);
    height = r.size.height;
    width = r.size.width;
  } else {
    height = font_->lineHeight();
  }
  float w = size.width > 0 ? size.width : width + textContainerInset.horizontal() + 2 * lineFragmentPadding;
  return {std::ceil(w), std::ceil(height + textContainerInset.vertical())};
}

std::string TextView::descriptionDetails() const {
  std::string out = text_.empty() ? "" : "\"" + text_ + "\"";
  if (editing_) out += out.empty() ? "editing" : " editing";
  return out;
}

}  // namespace melvo::platform
