#include "platform/ui/search_bar.h"

#include <algorithm>

#include "platform/ui/text_editing.h"

namespace melvo::platform {

SearchBar::SearchBar(const Rect& frame) : View(frame) {}

void SearchBar::setShowsCancelButton(bool shows, bool animated) {
  (void)animated;
  showsCancelButton_ = shows;
  setNeedsLayout();
}

bool SearchBar::becomeFirstResponder() {
  if (editing_) return true;
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
  if (!View::becomeFirstResponder()) return false;
  editing_ = true;
  if (auto d = delegate()) d->textDidBeginEditing(*this);
  return true;
}

bool SearchBar::resignFirstResponder() {
  if (!editing_) return View::resignFirstResponder();
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldEndEditing(*this)) return false;
  return View::resignFirstResponder();
}

void SearchBar::didResignFirstResponder() {
  if (!editing_) return;
  editing_ = false;
  if (auto d = delegate()) d->textDidEndEditing(*this);
}

bool SearchBar::applyChange(TextRange range, const std::string& replacement) {
  std::u16string current = AttributedString::toUTF16(text_);
  if (range.location > current.size() || range.length > current.size() - range.location) return false;
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldChangeText(*this, range, replacement)) return false;
  current = AttributedString::toUTF16(text_);  // the delegate may have set the text itself
  if (range.location > current.size() || range.length > current.size() - range.location) return false;
  current.replace(range.location, range.length, AttributedString::toUTF16(replacement));
  text_ = AttributedString::toUTF8(current);
  if (auto d = delegate()) d->textDidChange(*this, text_);
  return true;
}

size_t SearchBar::typeText(const std::string& text) {
  if (!editing_ && !becomeFirstResponder()) return 0;
  return text_editing::typeEachCharacter(text, [this](const std::string& ch) {
    return applyChange({AttributedString::utf16Length(text_), 0}, ch);
  });
}

bool SearchBar::replace(TextRange range, const std::string& replacement) {
  if (!editing_ && !becomeFirstResponder()) return false;
  return applyChange(range, replacement);
}

bool SearchBar::deleteBackward() {
  if (text_.empty()) return false;
  if (!editing_ && !becomeFirstResponder()) return false;
  return applyChange(text_editing::lastCharacterRange(text_), "");
}

bool SearchBar::clear() {
  if (text_.empty()) return false;
  auto keep = shared();
  text_.clear();
  if (auto d = delegate()) d->textDidChange(*this, text_);
  return true;
}

void SearchBar::tapSearchButton() {
  auto keep = shared();
  if (auto d = delegate()) d->searchButtonClicked(*this);
}

void SearchBar::tapCancelButton() {
  auto keep = shared();
  if (auto d = delegate()) d->cancelButtonClicked(*this);
}

void SearchBar::tapBookmarkButton() {
  auto keep = shared();
  if (auto d = delegate()) d->bookmarkButtonClicked(*this);
}

void SearchBar::selectScope(long index) {
  if (index < 0 || index >= static_cast<long>(scopeButtonTitles.size()) || index == selectedScopeButtonIndex) return;
  selectedScopeButtonIndex = index;
  auto keep = shared();
  if (auto d = delegate()) d->selectedScopeButtonIndexDidChange(*this, index);
}

Size SearchBar::sizeThatFits(const Size& size) const {
  CGFloat height = kHeight + (showsScopeBar && !scopeButtonTitles.empty() ? 44 : 0);
  return {size.width, height};
}

std::string SearchBar::descriptionDetails() const {
  if (!text_.empty()) return "text=\"" + text_ + "\"";
  if (!placeholder.empty()) return "placeholder=\"" + placeholder + "\"";
  return "";
}

}  // namespace melvo::platform
