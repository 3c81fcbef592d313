#pragma once
// A text that several views show at once without a copy for each: an immutable string held
// shared, so copying it copies a pointer. A page's title goes from its record to its header's
// label, its bar's title button and that button's label: made once (the string moved in), then
// handed on. The empty text holds nothing.
#include <memory>
#include <string>
#include <utility>

namespace melvo::platform {

class SharedText {
 public:
  SharedText() = default;
  // The string moved in (a copy only when given an lvalue).
  explicit SharedText(std::string text)
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}

  const std::string& str() const { return text_ ? *text_ : none(); }
  bool empty() const { return !text_; }
  std::size_t size() const { return text_ ? text_->size() : 0; }

  // The same text: one string shared, or equal strings.
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }

 private:
  static const std::string& none() {
    static const std::string kEmpty;
    return kEmpty;
  }

  std::shared_ptr<const std::string> text_;
};

}  // namespace melvo::platform
