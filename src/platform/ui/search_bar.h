#pragma once
// The search bar: a text, a placeholder, an optional cancel button and a delegate. Setting the
// text in code does not call textDidChange; the typing helpers ask shouldChangeText, then
// change the text and call textDidChange, as a user's typing does.
//
// Its anatomy, as screens style it: the inner search text field (font, colour, attributed
// placeholder, border, background image per state) holds the text; its left view is the
// magnifier (an image view a screen may swap for a spinner); the icons' images and position
// adjustments are kept per icon; the cancel button is a Button that exists only while shown.
// As on the platform, the cancel button is enabled when shown and while the bar edits, and
// resigning first responder disables it; a tap on it does nothing while it is hidden or
// disabled. Once the field holds text it shows a clear button, as the platform's search field
// does: a click on it clears the text (textDidChange with "") and begins editing. While the bar
// edits, its field shows the insertion point.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_input.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class SearchBar;

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool shouldBeginEditing(SearchBar&) { return true; }
  virtual void textDidBeginEditing(SearchBar&) {}
  virtual bool shouldEndEditing(SearchBar&) { return true; }
  virtual void textDidEndEditing(SearchBar&) {}
  virtual void textDidChange(SearchBar&, const std::string& text) { (void)text; }
  virtual bool shouldChangeText(SearchBar&, TextRange range, const std::string& replacement) {
    (void)range;
    (void)replacement;
    return true;
  }
  virtual void searchButtonClicked(SearchBar&) {}
  virtual void cancelButtonClicked(SearchBar&) {}
  virtual void bookmarkButtonClicked(SearchBar&) {}
  virtual void selectedScopeButtonIndexDidChange(SearchBar&, long index) { (void)index; }
};

enum class SearchBarStyle { Default, Prominent, Minimal };
// The platform's raw values.
enum class SearchBarIcon { Search = 0, Clear = 1, Bookmark = 2, ResultsList = 3 };

class SearchBar : public View, public TextInput {
 public:
  explicit SearchBar(const Rect& frame = Rect::zero());
  static std::shared_ptr<SearchBar> create(const Rect& frame = Rect::zero()) {
    return View::make<SearchBar>(frame);
  }
  const char* className() const override { return "SearchBar"; }

  const std::string& text() const { return text_; }
  // In code: no delegate call. Cut to the maximum length.
  void setText(const std::string& text);
  // The most characters (code points) the text holds; 0 (the default, as the platform's bar):
  // no limit. Typing past it is refused, a paste is cut to the room left (the delegate is asked
  // with the part that goes in), a text set in code is cut. A smaller limit cuts the text now.
  size_t maximumLength() const { return maximumLength_; }
  void setMaximumLength(size_t characters);
  std::string placeholder;

  // --- anatomy ---
  const std::shared_ptr<TextField>& searchTextField() const { return field_; }
  // The magnifier: the field's left view as the bar made it.
  const std::shared_ptr<ImageView>& magnifierView() const { return magnifier_; }
  // Icon images per state (the Search icon's image goes to the magnifier).
  void setImage(ImagePtr image, SearchBarIcon icon, unsigned state = kControlStateNormal);
  ImagePtr imageForIcon(SearchBarIcon icon, unsigned state = kControlStateNormal) const;
  void setPositionAdjustment(Point offset, SearchBarIcon icon);
  Point positionAdjustment(SearchBarIcon icon) const;
  Point searchFieldBackgroundPositionAdjustment;
  Point searchTextPositionAdjustment;
  // The field's background image per control state (the normal one is the field's own
  // background, the disabled one its disabled background).
  void setSearchFieldBackgroundImage(ImagePtr image, unsigned state = kControlStateNormal);
  ImagePtr searchFieldBackgroundImage(unsigned state = kControlStateNormal) const;
  // The cancel button while shown, else nothing.
  std::shared_ptr<Button> cancelButton() const { return cancelButton_; }
  static constexpr const char* kCancelTitle = "Cancel";
  static constexpr const char* kMagnifierImageName = "search.magnifier";
  static constexpr CGFloat kFieldHeight = 36;
  static constexpr CGFloat kFieldInset = 8;
  static constexpr CGFloat kCancelGap = 8;
  // Between the magnifier and the text (before the text's position adjustment).
  static constexpr CGFloat kMagnifierGap = 6;
  void layoutSubviews() override;
  void didCreate() override;
  std::string prompt;
  bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool shows, bool animated = false);
  bool showsBookmarkButton = false;
  bool showsScopeBar = false;
  std::vector<std::string> scopeButtonTitles;
  long selectedScopeButtonIndex = 0;
  SearchBarStyle searchBarStyle = SearchBarStyle::Default;
  std::optional<Color> barTintColor;
  ImagePtr backgroundImage;
  bool isTranslucent = true;
  bool enablesReturnKeyAutomatically = true;

  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<SearchBarDelegate>& delegate) { delegate_ = delegate; }

  // --- editing ---
  bool isEditing() const { return editing_; }
  bool canBecomeFirstResponder() const override { return true; }
  // shouldBeginEditing, then the first-responder role and textDidBeginEditing.
  bool becomeFirstResponder() override;
  // shouldEndEditing, then textDidEndEditing.
  bool resignFirstResponder() override;

  // --- typing from the window (text_input.h): one change each, as a key or a paste ---
  TextInput* textInput() override { return this; }
  size_t insertText(std::string_view utf8) override;
  bool deleteBackward() override;
  // The keyboard's search key.
  bool insertReturn() override;

  // --- typing helpers (test drivers) ---
  // Types the text character by character at the end, as a user does: each character asks
  // shouldChangeText, then changes the text and calls textDidChange. Editing begins first
  // when needed. Answers the number of characters accepted.
  size_t typeText(const std::string& text);
  // Replaces the range (UTF-16 units, as the platform counts) — the same questions as typing.
  // A range outside the text is refused.
  bool replace(TextRange range, const std::string& replacement);
  // Clears the text through the clear button (textDidChange with "").
  bool clear();
  // The keyboard's search key and the bar's buttons.
  void tapSearchButton();
  // Refused (false) while the cancel button is hidden or disabled.
  bool tapCancelButton();
  void tapBookmarkButton();
  void selectScope(long index);

  Size sizeThatFits(const Size& size) const override;
  std::string descriptionDetails() const override;
  static constexpr CGFloat kHeight = 56;

 protected:
  void didResignFirstResponder() override;
  // A finger lifted on the field begins editing, as a tap on the platform's field does (the
  // field itself takes no touches: typing goes through the bar).
  void touchesEnded(const TouchSet& touches, const Event* event) override;

 private:
  void textChanged();
  // One change (text_editing::applyChange): the characters that went in, or nothing.
  std::optional<size_t> applyChange(TextRange range, std::string_view replacement);
  std::weak_ptr<SearchBarDelegate> delegate_;
  size_t maximumLength_ = 0;
  std::string text_;
  std::string passedPlaceholder_;  // the bar's placeholder as last given to the field
  bool showsCancelButton_ = false;
  bool editing_ = false;
  std::shared_ptr<TextField> field_;
  std::shared_ptr<ImageView> magnifier_;
  std::shared_ptr<Button> cancelButton_;
  std::map<std::pair<int, unsigned>, ImagePtr> iconImages_;
  std::map<int, Point> iconAdjustments_;
  std::map<unsigned, ImagePtr> fieldBackgrounds_;
};

}  // namespace melvo::platform
