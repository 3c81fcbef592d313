#pragma once
// A multi-line text area (editable or read-only), with a delegate told of every change made
// by the typing helpers; text set in code calls no delegate.
//
// The text container's maximum line count and line-break mode are honoured by measuring and
// by the lines shown: lines wrap by words whatever the mode, at most maximumNumberOfLines are
// kept (0: no limit), and a view that does not scroll shows only the lines that fit its
// height; wasTruncated() tells whether text was left out. With link detection on a view that
// is not editable, URLs in the text (http://, https://, www.) are links: shown in the tint
// colour, and a tap on one of their characters opens the URL through the UrlOpener (the
// delegate may refuse).
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "platform/text/attributed_string.h"
#include "platform/text/font.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/text_input.h"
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
  virtual bool shouldInteractWithURL(TextView&, const std::string& url, TextRange range) {
    (void)url;
    (void)range;
    return true;
  }
};

// The platform's data detector bits.
enum DataDetectorTypes : unsigned {
  kDataDetectorPhoneNumber = 1u << 0,
  kDataDetectorLink = 1u << 1,
  kDataDetectorAddress = 1u << 2,
  kDataDetectorCalendarEvent = 1u << 3,
  kDataDetectorNone = 0,
  kDataDetectorAll = ~0u,
};

struct TextContainer {
  int maximumNumberOfLines = 0;
  LineBreakMode lineBreakMode = LineBreakMode::ByWordWrapping;
};

struct TextLink {
  TextRange range;  // UTF-16 units
  std::string url;
};

struct TextLayout;

class TextView : public View, public TextInput {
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
  // None: the style's label colour (as when made).
  void setTextColor(std::optional<Color> color);
  TextAlignment textAlignment = TextAlignment::Natural;
  bool isEditable = true;
  bool isSelectable = true;
  bool isScrollEnabled = true;
  EdgeInsets textContainerInset{8, 0, 8, 0};
  CGFloat lineFragmentPadding = 5;
  unsigned dataDetectorTypes = 0;
  TextRange selectedRange;
  TextContainer textContainer;

  // --- what is shown ---
  // The lines shown at the current bounds, and whether text was left out of them.
  std::vector<std::string> visibleLines() const;
  bool wasTruncated() const;
  // The links found (nothing while editable or without link detection).
  std::vector<TextLink> links() const;
  // The text as drawn: the attributed text with the links in the tint colour.
  AttributedString displayedText() const;
  // The lines shown at the bounds (lines past a height limit dropped), laid out in the width
  // less the insets and line padding, and whether any text was left out.
  TextLayout shownLayout(bool* truncated) const;

  // Test driver: a tap on the character at the UTF-16 index; opens the link there (the
  // delegate agreeing). Answers whether a URL was opened.
  bool tapCharacter(size_t index);

  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) { delegate_ = delegate; }
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override { return isEditable; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // --- typing from the window (text_input.h) ---
  TextInput* textInput() override { return this; }
  size_t insertText(std::string_view utf8) override;
  bool deleteBackward() override;
  // A new line.
  bool insertReturn() override { return type("\n"); }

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
  TextLayout layoutAt(float width) const;
  std::string text_;
  std::optional<AttributedString> attributed_;
  FontPtr font_;
  Color textColor_ = Color::blackColor();
  std::weak_ptr<TextViewDelegate> delegate_;
  bool editing_ = false;
};

}  // namespace melvo::platform
