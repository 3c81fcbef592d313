/*
 * Keeps the bar's text in text_ and pushes it into an inner field that only draws it, through
 * textChanged. Edits made as a user would go through applyChange, which asks the delegate first,
 * changes text_, refreshes the field and then reports. Those paths begin editing when it has not
 * begun, and the delegate can refuse that. The editing_ flag is set in becomeFirstResponder and
 * cleared in didResignFirstResponder, and the caret and the cancel button follow it. Sizes,
 * placeholder and icon offsets are applied in layoutSubviews.
 */
#include "platform/ui/search_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/drawing_context.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_editing.h"

namespace melvo::platform {

namespace {

// The rounded field's corners.
constexpr CGFloat kSearchFieldCornerRadius = 5;

// The magnifier glyph, drawn at the screen's scale as a template image: a ring and its handle towards
// the lower right, the way the platform's field shows it.
ImagePtr searchMagnifierImage() {
  constexpr CGFloat kSide = 15;
  constexpr CGFloat kRing = 1.6f;
  DrawingContext ctx({kSide, kSide}, false, static_cast<float>(Screen::main().scale()));
  // Inset by half the stroke width, so the ring's outer edge touches the canvas edge instead of
  // being cut off by it.
  const Rect ring{kRing / 2, kRing / 2, 10.5f, 10.5f};
  ctx.strokePath(Path::ellipse(ring), Color::blackColor(), kRing);
  Path handle;
  // The ring's rim on the 45 degree diagonal: centre 6.05 plus radius 5.25 * 0.7071 gives about
  // 9.76 for both x and y. The handle starts there, 0.6 to either side, and runs to the lower
  // right corner.
  const CGFloat reach = ring.midX() + ring.width() / 2 * 0.7071f;
  handle.moveTo({reach - 0.6f, reach + 0.6f});
  handle.lineTo({reach + 0.6f, reach - 0.6f});
  handle.lineTo({kSide, kSide - 1.2f});
  handle.lineTo({kSide - 1.2f, kSide});
  handle.close();
  ctx.fillPath(handle, Color::blackColor());
  ImagePtr image = ctx.takeImage();
  // A context that yields no image is replaced by a blank one of the same size, because the next
  // line dereferences the result.
  if (!image) image = Image::blank(static_cast<int>(kSide), static_cast<int>(kSide));
  return image->withName(SearchBar::kMagnifierImageName)->withRenderingMode(RenderingMode::AlwaysTemplate);
}

}  // namespace

SearchBar::SearchBar(const Rect& frame) : View(frame) {}

// The field and the magnifier are null until this has run, which is why other methods test them
// before use.
void SearchBar::didCreate() {
  field_ = TextField::create();
  field_->borderStyle = TextBorderStyle::RoundedRect;
  // The field's own background colour fills its rounded shape, as the platform's search field
  // does: square corners would show round it on a coloured backdrop.
  field_->layer().setCornerRadius(kSearchFieldCornerRadius);
  field_->setUserInteractionEnabled(false);  // typing goes through the bar's helpers
  field_->clearButtonMode = TextFieldViewMode::Always;
  magnifier_ = ImageView::create();
  magnifier_->setImage(searchMagnifierImage());
  magnifier_->setContentMode(ContentMode::Left);
  field_->leftView = magnifier_;
  field_->leftViewMode = TextFieldViewMode::Always;
  // Besides being the field's left view, the magnifier is a subview of it, so layoutSubviews
  // places it in the field's coordinates.
  field_->addSubview(magnifier_);
  addSubview(field_);
}

void SearchBar::setText(const std::string& text) {
  text_ = maximumLength_ > 0 ? std::string(text_editing::firstCharacters(text, maximumLength_)) : text;
  textChanged();
}

void SearchBar::setMaximumLength(size_t characters) {
  maximumLength_ = characters;
  // Setting the text again does the cutting: with "hello" held, a limit of 3 leaves "hel". A limit
  // of 0 or one above the present length leaves the text alone.
  if (characters > 0 && text_input::characterCount(text_) > characters) setText(text_);
}

void SearchBar::textChanged() {
  if (field_) field_->setText(text_);
}

void SearchBar::setShowsCancelButton(bool shows, bool animated) {
  (void)animated;
  // Asking for the present state changes nothing, so a button already shown is kept, with whatever
  // a screen has set on it.
  if (shows == showsCancelButton_) return;
  showsCancelButton_ = shows;
  if (shows) {
    cancelButton_ = Button::create(Rect::zero(), ButtonType::System);
    cancelButton_->setTitle(std::string(kCancelTitle));
    cancelButton_->sizeToFit();
    // The bar owns the button and the button owns its action, so a strong reference to the bar in
    // the action would keep both alive for good.
    std::weak_ptr<View> weak = shared();
    cancelButton_->addAction(
        [weak](Control&) {
          if (auto bar = std::dynamic_pointer_cast<SearchBar>(weak.lock())) {
            if (auto d = bar->delegate()) d->cancelButtonClicked(*bar);
          }
        },
        kControlEventTouchUpInside);
    addSubview(cancelButton_);
  } else if (cancelButton_) {
    cancelButton_->removeFromSuperview();
    cancelButton_.reset();
  }
  setNeedsLayout();
}

void SearchBar::setImage(ImagePtr image, SearchBarIcon icon, unsigned state) {
  // A null image is stored as well, and imageForIcon then answers null for that icon and state
  // rather than falling back to the magnifier's image.
  iconImages_[{static_cast<int>(icon), state}] = image;
  if (icon == SearchBarIcon::Search && state == kControlStateNormal && magnifier_) {
    magnifier_->setImage(image);
    setNeedsLayout();
  }
}

ImagePtr SearchBar::imageForIcon(SearchBarIcon icon, unsigned state) const {
  auto it = iconImages_.find({static_cast<int>(icon), state});
  if (it != iconImages_.end()) return it->second;
  // Until an image has been set for the normal Search icon, the answer is what the magnifier
  // shows, at first the drawn glyph.
  if (icon == SearchBarIcon::Search && state == kControlStateNormal && magnifier_) return magnifier_->image();
  return nullptr;
}

void SearchBar::setPositionAdjustment(Point offset, SearchBarIcon icon) {
  iconAdjustments_[static_cast<int>(icon)] = offset;
  setNeedsLayout();
}

Point SearchBar::positionAdjustment(SearchBarIcon icon) const {
  auto it = iconAdjustments_.find(static_cast<int>(icon));
  return it == iconAdjustments_.end() ? Point{0, 0} : it->second;
}

void SearchBar::setSearchFieldBackgroundImage(ImagePtr image, unsigned state) {
  fieldBackgrounds_[state] = image;
  if (!field_) return;
  if (state == kControlStateNormal) {
    // A background picture is the field's whole look: the rounded field's own edge goes.
    field_->background = image;
    // Setting a null image brings the rounded border back.
    field_->borderStyle = image ? TextBorderStyle::None : TextBorderStyle::RoundedRect;
  }
  if (state == kControlStateDisabled) field_->disabledBackground = image;
}

ImagePtr SearchBar::searchFieldBackgroundImage(unsigned state) const {
  // Exact state only: unlike a slider's images, a missing state does not fall back to the normal
  // one.
  auto it = fieldBackgrounds_.find(state);
  return it == fieldBackgrounds_.end() ? nullptr : it->second;
}

void SearchBar::layoutSubviews() {
  Rect b = bounds();
  // The right edge still free. The cancel button takes its width and gap from it and the field
  // gets the rest: in a bar 320 wide with a button 50 wide, the button starts at 262 and the field
  // runs from 8 to 254.
  CGFloat right = b.width() - kFieldInset;
  if (cancelButton_) {
    Size s = cancelButton_->frame().size;
    cancelButton_->setFrame({right - s.width, std::floor((std::min(b.height(), kHeight) - s.height) / 2), s.width,
                             s.height});
    right -= s.width + kCancelGap;
  }
  if (field_) {
    // The bar's placeholder is a plain value a screen sets at any time: the field that draws it
    // takes it at the next layout, which comes before every drawing. A placeholder a screen gave
    // the field itself stays until the bar's own changes.
    if (placeholder != passedPlaceholder_) {
      passedPlaceholder_ = placeholder;
      field_->setPlaceholder(placeholder);
    }
    Point adjust = searchFieldBackgroundPositionAdjustment;
    // Centred within the first kHeight points at most, so a taller bar, such as one with a scope
    // bar, keeps the field in its upper row. At the full 56 the top is 10.
    CGFloat top = std::floor((std::min(b.height(), kHeight) - kFieldHeight) / 2);
    // The adjustment moves the field without resizing it. The lower bound keeps the width from
    // going negative in a very narrow bar.
    field_->setFrame({kFieldInset + adjust.x, top + adjust.y, std::max(0.0f, right - kFieldInset), kFieldHeight});
  }
  if (auto left = field_ ? field_->leftView : nullptr) {
    Size s = left->intrinsicContentSize();
    if (auto image = magnifier_ && left == magnifier_ && magnifier_->image() ? magnifier_->image() : nullptr) {
      s = image->size();
    }
    // A view with no natural size in either direction keeps the size of its present frame.
    if (s.width < 0 || s.height < 0) s = left->frame().size;
    Point adjust = positionAdjustment(SearchBarIcon::Search);
    CGFloat slot = s.width;
    if (left == magnifier_) {
      // The field's text begins where its left view ends: the magnifier's slot holds the gap to
      // the text, moved by the text's position adjustment, with the glyph at its left.
      slot += std::max<CGFloat>(0, kMagnifierGap + searchTextPositionAdjustment.x);
    }
    left->setFrame({kFieldInset + adjust.x, std::floor((kFieldHeight - s.height) / 2) + adjust.y, slot, s.height});
    // A left view that a screen has swapped in may not be in the field yet, so it is added here.
    if (left->superviewPtr() != field_.get()) field_->addSubview(left);
  }
}

bool SearchBar::becomeFirstResponder() {
  if (editing_) return true;
  // Holds the bar for the length of the call, since a delegate may drop the last other reference
  // to it from inside a callback.
  auto keep = shared();
  if (auto d = delegate(); d && !d->shouldBeginEditing(*this)) return false;
  if (!View::becomeFirstResponder()) return false;
  // Set before the delegate is told, so isEditing() already answers true inside
  // textDidBeginEditing.
  editing_ = true;
  if (field_) field_->setShowsCaret(true);
  if (cancelButton_) cancelButton_->setEnabled(true);
  if (auto d = delegate()) d->textDidBeginEditing(*this);
  return true;
}

void SearchBar::touchesEnded(const TouchSet& touches, const Event* event) {
  // The clear button is tested first because it lies within the field, where the next test would
  // take the tap as a plain one. The negative inset widens its target by 6 points on each side.
  if (field_ && !field_->isHidden() && field_->isClearButtonVisible() && touches.size() == 1 && touches.front() &&
      field_->clearButtonRect().insetBy(-6, -6).contains(touches.front()->locationIn(field_.get()))) {
    // If the delegate refuses editing, the text stays.
    if (editing_ || becomeFirstResponder()) clear();
    return;
  }
  if (!editing_ && field_ && !field_->isHidden() && touches.size() == 1 && touches.front() &&
      field_->frame().contains(touches.front()->locationIn(this))) {
    becomeFirstResponder();
    return;
  }
  View::touchesEnded(touches, event);
}

bool SearchBar::resignFirstResponder() {
  if (!editing_) return View::resignFirstResponder();
  auto keep = shared();
  // The delegate is asked only when editing is under way. Its refusal leaves the bar editing.
  if (auto d = delegate(); d && !d->shouldEndEditing(*this)) return false;
  return View::resignFirstResponder();
}

void SearchBar::didResignFirstResponder() {
  // Makes textDidEndEditing come once for each time editing began, however often the role is given
  // up.
  if (!editing_) return;
  editing_ = false;
  if (field_) field_->setShowsCaret(false);
  if (cancelButton_) cancelButton_->setEnabled(false);
  if (auto d = delegate()) d->textDidEndEditing(*this);
}

std::optional<size_t> SearchBar::applyChange(TextRange range, std::string_view replacement) {
  auto keep = shared();
  // The text is changed only if the lambda agrees, and having no delegate counts as agreement. An
  // empty result means the change was refused, so neither the field nor the delegate hears of it.
  const auto went =
      text_editing::applyChange(text_, range, replacement, maximumLength_, [this](TextRange r, const std::string& in) {
        auto d = delegate();
        return !d || d->shouldChangeText(*this, r, in);
      });
  if (!went) return std::nullopt;
  // The field is brought up to date first, so a delegate reading it in textDidChange finds the new
  // text.
  textChanged();
  if (auto d = delegate()) d->textDidChange(*this, text_);
  return went;
}

size_t SearchBar::insertText(std::string_view utf8) {
  if (utf8.empty()) return 0;
  if (!editing_ && !becomeFirstResponder()) return 0;
  // An empty range at the end makes this an append. The position counts UTF-16 units, so after one
  // emoji outside the basic plane it is 2, not 1.
  return applyChange({AttributedString::utf16Length(text_), 0}, utf8).value_or(0);
}

bool SearchBar::insertReturn() {
  tapSearchButton();
  return true;
}

size_t SearchBar::typeText(const std::string& text) {
  if (!editing_ && !becomeFirstResponder()) return 0;
  return text_editing::typeEachCharacter(text, [this](const std::string& ch) {
    // The end is worked out anew for each character, since the delegate may have replaced the text
    // after the previous one.
    return applyChange({AttributedString::utf16Length(text_), 0}, ch).has_value();
  });
}

bool SearchBar::replace(TextRange range, const std::string& replacement) {
  if (!editing_ && !becomeFirstResponder()) return false;
  return applyChange(range, replacement).has_value();
}

bool SearchBar::deleteBackward() {
  // With nothing to delete, editing does not begin either.
  if (text_.empty()) return false;
  if (!editing_ && !becomeFirstResponder()) return false;
  return applyChange(text_editing::lastCharacterRange(text_), "").has_value();
}

bool SearchBar::clear() {
  if (text_.empty()) return false;
  auto keep = shared();
  // Bypasses applyChange: the delegate is not asked shouldChangeText, only told of the empty text
  // afterwards.
  text_.clear();
  textChanged();
  if (auto d = delegate()) d->textDidChange(*this, text_);
  return true;
}

void SearchBar::tapSearchButton() {
  auto keep = shared();
  if (auto d = delegate()) d->searchButtonClicked(*this);
}

bool SearchBar::tapCancelButton() {
  if (!cancelButton_ || !cancelButton_->isEnabled()) return false;
  auto keep = shared();
  return cancelButton_->tap();
}

void SearchBar::tapBookmarkButton() {
  auto keep = shared();
  if (auto d = delegate()) d->bookmarkButtonClicked(*this);
}

void SearchBar::selectScope(long index) {
  // With three titles only 0 to 2 are accepted, and choosing the selected one again is not
  // reported.
  if (index < 0 || index >= static_cast<long>(scopeButtonTitles.size()) || index == selectedScopeButtonIndex) return;
  selectedScopeButtonIndex = index;
  auto keep = shared();
  if (auto d = delegate()) d->selectedScopeButtonIndexDidChange(*this, index);
}

Size SearchBar::sizeThatFits(const Size& size) const {
  // 56 high, or 100 when a scope bar with at least one title is shown. The offered height is
  // ignored.
  CGFloat height = kHeight + (showsScopeBar && !scopeButtonTitles.empty() ? 44 : 0);
  return {size.width, height};
}

std::string SearchBar::descriptionDetails() const {
  if (!text_.empty()) return "text=\"" + text_ + "\"";
  if (!placeholder.empty()) return "placeholder=\"" + placeholder + "\"";
  return "";
}

}  // namespace melvo::platform
