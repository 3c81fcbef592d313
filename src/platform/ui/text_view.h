#pragma once
// A multi-line text area (editable or read-only), with a delegate told of every change made
// by the typing helpers; text set in code calls no delegate.
#include <memory>
#include <optional>
#include <string>

#include "platform/text/attributed_string.h"
#include "platform/text/font.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class TextView;

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  virtual bool shouldBeginEditing(TextView&) { return true; }
  virtual void didBeginEditing(TextView&) {}
  virtual bool shouldEndEditing(TextView&) { return true; }
  virtual void didEndEditing(TextView&) {}
  // range: UTF-16 units of the current text to be replaced by the text (UTF-8).
  virtual bool shouldChangeText(TextView&, TextRange range, const std::string& text) {
    (void)range;
    (void)text;
    return true;
  }
  virtual void didChange(TextView&) {}
  virtual void didChangeSelection(TextView&) {}
};

class TextView : public View {
 public:
  explicit TextView(const Rect& frame = Rect::zero());
  static std::shared_ptr<TextView> create(const Rect& frame = Rect::zero()) {
    return std::make_shared<TextView>(frame);
  }
  const char* className() const override { return "TextView"; }

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  AttributedString attributedText() const;
  void setAttributedText(const AttributedString& text);
  const FontPtr& font() const { return font_; }
  void setFont(FontPtr font);  // nullptr: the system font at 12
  Color textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color) { textColor_ = color.value_or(Color::blackColor()); }
  TextAlignment textAlignment = TextAlignment::Natural;
  bool isEditable = true;
  bool isSelectable = true;
  bool isScrollEnabled = true;
  EdgeInsets textContainerInset{8, 0, 8, 0};
  CGFloat lineFragmentPadding = 5;
  unsigned dataDetectorTypes = 0;
  TextRange selectedRange;

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) { delegate_ = delegate; }
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override { return isEditable; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // --- test drivers ---
  // Begins editing when needed; inserts the text at the end in one change.
  bool type(const std::string& text);
  bool replace(TextRange range, const std::string& text);

  // The text wrapped at the width less the insets and line padding, plus the insets.
  Size sizeThatFits(const Size& size) const override;
  std::string descriptionDetails() const override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  std::string text_;
  std::optional<AttributedString> attributed_;
  FontPtr font_;
  Color textColor_ = Color::blackColor();
  std::weak_ptr<TextViewDelegate> delegate_;
  bool editing_ = false;
};

}  // namespace melvo::platform
