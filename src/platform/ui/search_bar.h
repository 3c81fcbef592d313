#pragma once
// The search bar: a text, a placeholder, an optional cancel button and a delegate. Setting the
// text in code does not call textDidChange; the typing helpers ask shouldChangeText, then
// change the text and call textDidChange, as a user's typing does.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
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

class SearchBar : public View {
 public:
  explicit SearchBar(const Rect& frame = Rect::zero());
  static std::shared_ptr<SearchBar> create(const Rect& frame = Rect::zero()) {
    return View::make<SearchBar>(frame);
  }
  const char* className() const override { return "SearchBar"; }

  const std::string& text() const { return text_; }
  // In code: no delegate call.
  void setText(const std::string& text) { text_ = text; }
  std::string placeholder;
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

  // --- typing helpers (test drivers) ---
  // Types the text character by character at the end, as a user does: each character asks
  // shouldChangeText, then changes the text and calls textDidChange. Editing begins first
  // when needed. Answers the number of characters accepted.
  size_t typeText(const std::string& text);
  // Replaces the range (UTF-16 units, as the platform counts) — the same questions as typing.
  // A range outside the text is refused.
  bool replace(TextRange range, const std::string& replacement);
  // Deletes the last character (UTF-8 aware).
  bool deleteBackward();
  // Clears the text through the clear button (textDidChange with "").
  bool clear();
  // The keyboard's search key and the bar's buttons.
  void tapSearchButton();
  void tapCancelButton();
  void tapBookmarkButton();
  void selectScope(long index);

  Size sizeThatFits(const Size& size) const override;
  std::string descriptionDetails() const override;
  static constexpr CGFloat kHeight = 56;

 protected:
  void didResignFirstResponder() override;

 private:
  bool applyChange(TextRange range, const std::string& replacement);
  std::weak_ptr<SearchBarDelegate> delegate_;
  std::string text_;
  bool showsCancelButton_ = false;
  bool editing_ = false;
};

}  // namespace melvo::platform
