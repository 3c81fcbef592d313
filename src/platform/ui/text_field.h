#pragma once
// A one-line text input. Setting text in code calls no delegate and sends no event; the
// typing helpers drive it as a user would: begin editing (asking the delegate), ask
// shouldChangeCharacters for each change, apply it and send editingChanged.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
#include "platform/text/font.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/control.h"
#include "platform/ui/text_input.h"

namespace melvo::platform {

class TextField;

// Every method is optional: the defaults answer as if there were no delegate.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool shouldBeginEditing(TextField&) { return true; }
  virtual void didBeginEditing(TextField&) {}
  virtual bool shouldEndEditing(TextField&) { return true; }
  virtual void didEndEditing(TextField&) {}
  // range: UTF-16 units of the current text to be replaced by the replacement (UTF-8).
  virtual bool shouldChangeCharacters(TextField&, TextRange range, const std::string& replacement) {
    (void)range;
    (void)replacement;
    return true;
  }
  virtual bool shouldClear(TextField&) { return true; }
  virtual bool shouldReturn(TextField&) { return true; }
  virtual void didChangeSelection(TextField&) {}
};

enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class KeyboardType {
  Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress, DecimalPad,
  Twitter, WebSearch, ASCIICapableNumberPad,
};
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall, Continue };
enum class TextAutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class TextAutocorrectionType { Default, No, Yes };
enum class KeyboardAppearance { Default, Dark, Light };

class TextField : public Control, public TextInput {
 public:
  explicit TextField(const Rect& frame = Rect::zero());
  static std::shared_ptr<TextField> create(const Rect& frame = Rect::zero()) {
    return std::make_shared<TextField>(frame);
  }
  const char* className() const override { return "TextField"; }

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  // The text in the field's font and colour (or the attributed text set).
  AttributedString attributedText() const;
  void setAttributedText(const AttributedString& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder);
  const std::optional<AttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
  void setAttributedPlaceholder(const std::optional<AttributedString>& placeholder);

  const FontPtr& font() const { return font_; }
  void setFont(FontPtr font);  // nullptr: the system font at 17
  Color textColor() const { return textColor_; }
  // None: the style's label colour (as when made).
  void setTextColor(std::optional<Color> color);
  TextAlignment textAlignment = TextAlignment::Natural;
  TextBorderStyle borderStyle = TextBorderStyle::None;
  TextFieldViewMode clearButtonMode = TextFieldViewMode::Never;
  bool clearsOnBeginEditing = false;
  bool isSecureTextEntry = false;
  KeyboardType keyboardType = KeyboardType::Default;
  ReturnKeyType returnKeyType = ReturnKeyType::Default;
  KeyboardAppearance keyboardAppearance = KeyboardAppearance::Default;
  TextAutocapitalizationType autocapitalizationType = TextAutocapitalizationType::Sentences;
  TextAutocorrectionType autocorrectionType = TextAutocorrectionType::Default;
  bool enablesReturnKeyAutomatically = false;
  std::string textContentType;
  bool adjustsFontSizeToFitWidth = false;
  CGFloat minimumFontSize = 0;
  // Drawn behind the text (the disabled one while the field is disabled).
  ImagePtr background;
  ImagePtr disabledBackground;
  std::shared_ptr<View> leftView;
  TextFieldViewMode leftViewMode = TextFieldViewMode::Never;
  std::shared_ptr<View> rightView;
  TextFieldViewMode rightViewMode = TextFieldViewMode::Never;
  std::shared_ptr<View> inputAccessoryView;
  std::shared_ptr<View> inputView;

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }

  bool isEditing() const { return editing_; }
  // True when the clear button shows now (by mode, editing state and a non-empty text).
  bool isClearButtonVisible() const;
  // Where the clear button shows (at the right, inside the border), in the field's bounds.
  Rect clearButtonRect() const;
  static constexpr CGFloat kClearButtonSide = 16;
  // Whether the insertion point (a caret at the end of the text) shows: while the field edits,
  // or while a view it belongs to edits through it (a search bar's field).
  bool showsCaret() const { return editing_ || caretShown_; }
  void setShowsCaret(bool shows);

  // Editing begins when the field is enabled and the delegate agrees; ends when the delegate
  // agrees (or the role is taken by force).
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // --- typing from the window (text_input.h) ---
  TextInput* textInput() override { return this; }
  size_t insertText(std::string_view utf8) override;
  bool deleteBackward() override;
  bool insertReturn() override { return pressReturn(); }

  // --- test drivers (as a user at the keyboard) ---
  // Begins editing when needed, then inserts the text character by character at the end;
  // answers how many characters went in.
  size_t type(const std::string& text);
  // One change of the range (a paste, an autocorrection): false when refused.
  bool replace(TextRange range, const std::string& replacement);
  // The return key: asks shouldReturn; when it agrees, sends editingDidEndOnExit (and, when
  // some action listens for it, editing ends).
  bool pressReturn();
  // The clear button: asks shouldClear, then empties the text and sends editingChanged.
  bool tapClearButton();

  Size sizeThatFits(const Size& size) const override;
  Size intrinsicContentSize() const override;
  std::string descriptionDetails() const override;

  // The part of the one-line text a field `room` points wide shows: all of it when it fits;
  // else, `fromEnd` (the field edits: the caret at the end and what is typed stay in view), an
  // end of it at least as wide as the room, drawn ending at the room's right edge; else its
  // beginning, a part wider than the room, which the drawing cuts with "...". `widthOf` measures
  // a part. Parts grow by doubling from the end they start at, so a text of megabytes costs what
  // its shown part costs; a part never splits a character.
  static AttributedString shownPart(const AttributedString& text, CGFloat room, bool fromEnd,
                                    const std::function<CGFloat(const AttributedString&)>& widthOf);
  // The caret's width, which an editing field keeps free after its text.
  static constexpr CGFloat kCaretWidth = 2;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;
  void tapAction() override;
  // A lift on the clear button clears the text (it is drawn, not a view of its own).
  void touchesEnded(const TouchSet& touches, const Event* event) override;

 private:
  // One change (text_editing::applyChange): the characters that went in, or nothing.
  std::optional<size_t> applyChange(TextRange range, std::string_view replacement);

  std::string text_;
  std::optional<AttributedString> attributed_;
  std::string placeholder_;
  std::optional<AttributedString> attributedPlaceholder_;
  FontPtr font_;
  Color textColor_ = Color::blackColor();
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  bool caretShown_ = false;
};

}  // namespace melvo::platform
