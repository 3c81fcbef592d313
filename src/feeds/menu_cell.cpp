/*
 * Builds, fills and lays out the two simple list rows. A MenuCell reads its place in the group
 * from its reuse id while it is created; that decides which edge lines run the full width and
 * whether it owns a shadow. setData then fills labels and icon and turns on the action and badge
 * looks through flags that later layout and colour passes read. Layout starts with the table
 * cell's own pass and shifts the frames it leaves. A TextCell keeps its margins on its label,
 * where both its height measurement and its layout read them.
 */
#include "feeds/menu_cell.h"

#include <algorithm>
#include <cmath>

#include "content/module_sections.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/runtime/world.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {

constexpr platform::CGFloat kMenuHairline = 0.5f;
constexpr platform::CGFloat kMenuShadowHeight = 1.5f;
constexpr platform::CGFloat kLibraryBadgeSide = 20;
// Half of kLibraryBadgeSide, so the square badge is drawn as a circle; change the two together.
constexpr float kLibraryBadgeRadius = 10;
constexpr float kBadgeRadius = 3;
constexpr platform::CGFloat kTextCellTop = 10;
constexpr platform::CGFloat kTextCellBottom = 10;
constexpr platform::CGFloat kTextCellRight = 20;

// Accepts a flag as a boolean or a number: true, 1 and 0.5 count as set, 0 does not. A missing key
// or a value of another type, such as the string "true", counts as not set.
bool flagIsTrue(const Value& item, const char* key) {
  const Value* v = Util::get(item, key);
  if (v == nullptr) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- MenuCell

std::string MenuCell::reuseIdFor(int position) {
  // initCell compares against these same literals to find the position again, so an id changed
  // here must be changed there too.
  switch (position) {
    case 1: return "MenuCell_First";
    case 2: return "MenuCell_Last";
    case 3: return "MenuCell_Single";
    default: return "MenuCell";
  }
}

// The style is remembered because layoutSubviews treats a Value1 title differently from the
// others.
MenuCell::MenuCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier), isValueStyle_(style == platform::TableViewCellStyle::Value1) {}

std::shared_ptr<MenuCell> MenuCell::create(const std::string& reuseIdentifier, platform::TableViewCellStyle style) {
  return View::make<MenuCell>(style, reuseIdentifier);
}

void MenuCell::didCreate() { initCell(); }

// Must run before showSeparator, updateUIMode or layoutSubviews, which use the separators without
// a null check. Frames are taken from the bounds at creation; the autoresizing masks adapt them
// when the row gets its final size.
void MenuCell::initCell() {
  const auto w = bounds().width();
  const auto h = bounds().height();
  const auto l = separatorInset().left;

  setBackgroundColor(Styles_n::menuBGColor());
  contentView()->setBackgroundColor(platform::Color::clearColor());
  selectionStyle = platform::TableViewCellSelectionStyle::Gray;
  textLabel()->setFont(Font_n::menuCellTitle());
  textLabel()->setTextColor(Styles_n::menuTitleColor());
  // Not each cell style has a detail label, hence the check.
  if (auto detail = detailTextLabel()) {
    detail->setFont(Font_n::condensedItemMeta());
    // A count at 11 points: the meta grey reads at 2.3:1 on the white row.
    detail->setTextColor(Styles_n::readableMetaColor());
  }
  imageView()->setContentMode(platform::ContentMode::Center);
  imageView()->setClipsToBounds(false);

  const std::string& id = reuseIdentifier();
  // A single row is first and last at once, so it gets full-width lines on both edges and the
  // shadow. The plain "MenuCell" id sets neither flag.
  isFirst_ = id == "MenuCell_First" || id == "MenuCell_Single";
  isLast_ = id == "MenuCell_Last" || id == "MenuCell_Single";

  setAccessoryView(Layout::disclosure());

  // Lies in the last half point inside the row: y 43.5 for a height of 44. With a width of 320 and
  // an inset of 15, a last row's line runs from 0 for 320 points, another row's from 15 for 305.
  bottomSeparator_ = platform::View::create(
      {isLast_ ? 0 : l, h - kMenuHairline, isLast_ ? w : w - l, kMenuHairline});
  bottomSeparator_->setAutoresizingMask(platform::kAutoresizingFlexibleTopMargin | platform::kAutoresizingFlexibleWidth);
  topSeparator_ = platform::View::create({0, 0, w, kMenuHairline});
  topSeparator_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  for (const auto& separator : {bottomSeparator_, topSeparator_}) {
    separator->setBackgroundColor(Styles_n::bevelColor());
    separator->setHidden(true);
    separator->setUserInteractionEnabled(false);
    addSubview(separator);
  }
  if (isLast_) {
    // Starts at y = h, wholly below the row's bounds, so clipping the cell to its bounds would
    // hide it.
    shadow_ = platform::View::create({0, h, w, kMenuShadowHeight});
    shadow_->setAutoresizingMask(platform::kAutoresizingFlexibleTopMargin | platform::kAutoresizingFlexibleWidth);
    shadow_->setUserInteractionEnabled(false);
    shadow_->setBackgroundColor(Styles_n::crispShadowColor());
    addSubview(shadow_);
  }

  selectedBG_ = platform::View::create(bounds());
  selectedBG_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  selectedBG_->setBackgroundColor(Styles_n::menuCellSelected());
  setSelectedBackgroundView(selectedBG_);

  // Comes last because updateUIMode uses the separators and selectedBG_ unchecked.
  registerForDarkMode();
}

// Only the first row shows its top line. Between two rows the bottom line of the upper one is
// enough; showing both would double the hairline.
void MenuCell::showSeparator() {
  bottomSeparator_->setHidden(false);
  if (isFirst_) topSeparator_->setHidden(false);
}

// The flag lets updateUIMode choose the action colour again after a mode change. The chevron is
// hidden, not removed, so that prepareForReuse can bring it back.
void MenuCell::showAsAction() {
  isAction_ = true;
  textLabel()->setFont(Font_n::menuActionTitle());
  textLabel()->setTextColor(Styles_n::menuActionColor());
  if (accessoryView()) accessoryView()->setHidden(true);
}

void MenuCell::showAsBadge() {
  isBadge_ = true;
  auto detail = detailTextLabel();
  if (!detail) return;
  detail->setTextColor(platform::Color::whiteColor());
  detail->setTextAlignment(platform::TextAlignment::Center);
  detail->setBackgroundColor(platform::Color::redColor());
  // Reads isMyLibraryCell_, so that flag has to be set before this method runs.
  detail->layer().setCornerRadius(isMyLibraryCell_ ? kLibraryBadgeRadius : kBadgeRadius);
  // Without clipping, the red background could show outside the rounded corners.
  detail->setClipsToBounds(true);
}

void MenuCell::setData(const Value& item) {
  if (!Util::isNonEmptyDictionary(item)) return;
  textLabel()->setText(MediaUtil_n::titleFor(item));
  if (auto detail = detailTextLabel()) detail->setText(MediaUtil_n::metaFor(item, MetaStyle::Plain));
  const std::string icon = Util::checkAndReturnString(Util::get(item, "icon"));
  if (icon.empty()) {
    // Clears the icon a reused row may still hold; without an image, layoutSubviews leaves the
    // titles where the base layout put them.
    imageView()->setImage(nullptr);
  } else {
    imageView()->setImage(shell_images::templateImage(icon));
    imageView()->setTintColor(Styles_n::fillColor());
  }
  // Read before "isBadge", since showAsBadge picks its corner radius by this flag.
  if (flagIsTrue(item, "isMyLibraryCell")) isMyLibraryCell_ = true;
  if (flagIsTrue(item, "isButton")) showAsAction();
  if (flagIsTrue(item, "isBadge")) showAsBadge();
}

void MenuCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // The left edge for texts and separators: the inset at first, moved behind the icon below when
  // there is one.
  auto l = separatorInset().left;
  auto icon = existingImageView();
  auto detail = existingDetailTextLabel();
  if (icon && icon->image()) {
    // The icon has a square place of the row-icon width, centred in the row: the kit sizes the
    // image view from its image, which made a 22 x 1 sliver of an icon not yet drawn at its size.
    auto f = icon->frame();
    const auto side = static_cast<platform::CGFloat>(Layout::rowIconWidth());
    const auto rowHeight = icon->superview() ? icon->superview()->bounds().height() : bounds().height();
    f.size = {side, side};
    // A row of 45 with a side of 22 gives floor(11.5) = 11, so the icon starts on a whole point.
    f.origin.y = std::floor((rowHeight - side) / 2);
    icon->setFrame(f);
    // The separator starts where the text does, after the icon (the platform's own inset).
    if (!hasCustomSeparatorInset()) l = f.maxX() + kImageTextGap;
    // A value-style title is as wide as its text: it moves whole. Other titles keep their end.
    auto moveToMargin = [l, valueStyle = isValueStyle_](platform::View& label) {
      auto t = label.frame();
      // The width is corrected while t still holds the old origin. A title at 60, 200 wide, moved
      // to 50 becomes 210 wide and still ends at 260.
      if (!valueStyle) t.size.width += t.origin.x - l;
      t.origin.x = l;
      label.setFrame(t);
    };
    moveToMargin(*textLabel());
    if (!isValueStyle_ && detail) moveToMargin(*detail);
  }
  if (isValueStyle_) {
    auto t = textLabel()->frame();
    t.origin.y -= 0.5f;
    textLabel()->setFrame(t);
    // The detail (a count) stays on the row's centre line, where the kit puts it.
  }
  if (isBadge_ && detail) {
    auto d = detail->frame();
    if (isMyLibraryCell_) {
      d = {d.origin.x - 7.5f, d.origin.y - 2.5f, kLibraryBadgeSide, kLibraryBadgeSide};
    } else {
      // The badge grows by 5 both ways. A detail of height 14 at y 15 becomes 19 at 12.5, so its
      // centre stays at 22. Its right end moves 2.5 to the left: x 280 with width 10 becomes 272.5
      // with width 15.
      d = {d.origin.x - 7.5f, d.origin.y - 2.5f, d.width() + 5, d.height() + 5};
    }
    detail->setFrame(d);
    detail->setTextAlignment(platform::TextAlignment::Center);
  }
  // The outer edges of the group keep x = 0; inner lines start at the text edge found above.
  if (!isFirst_) {
    auto f = topSeparator_->frame();
    f.origin.x = l;
    topSeparator_->setFrame(f);
  }
  if (!isLast_) {
    auto f = bottomSeparator_->frame();
    f.origin.x = l;
    bottomSeparator_->setFrame(f);
  }
}

void MenuCell::repaintSeparators() {
  topSeparator_->setBackgroundColor(Styles_n::bevelColor());
  bottomSeparator_->setBackgroundColor(Styles_n::bevelColor());
  if (shadow_) shadow_->setBackgroundColor(Styles_n::crispShadowColor());
}

void MenuCell::updateUIMode() {
  setBackgroundColor(Styles_n::menuBGColor());
  textLabel()->setTextColor(isAction_ ? Styles_n::menuActionColor() : Styles_n::menuTitleColor());
  repaintSeparators();
  selectedBG_->setBackgroundColor(Styles_n::menuCellSelected());
  if (accessoryView()) accessoryView()->setTintColor(Styles_n::bevelColor());
}

// The base call comes first, so the lines end up in their own colours whatever the highlight did
// to the subviews' backgrounds. setSelected follows the same order.
void MenuCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  repaintSeparators();
}

void MenuCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  repaintSeparators();
}

// Undoes the font, colour and hidden chevron of showAsAction. isFirst_ and isLast_ stay, because
// they follow from the reuse id.
void MenuCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  textLabel()->setText("");
  textLabel()->setFont(Font_n::menuCellTitle());
  textLabel()->setTextColor(Styles_n::menuTitleColor());
  if (accessoryView()) accessoryView()->setHidden(false);
}

// ---------------------------------------------------------------- TextCell

TextCell::TextCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

std::shared_ptr<TextCell> TextCell::create(const std::string& reuseIdentifier, platform::TableViewCellStyle style) {
  return View::make<TextCell>(style, reuseIdentifier);
}

void TextCell::didCreate() { initCell(); }

void TextCell::initCell() {
  setBackgroundColor(Styles_n::bgColor());
  textLabel()->setFont(Font_n::itemMeta());
  textLabel()->setTextColor(Styles_n::itemTitleColor());
  textLabel()->setNumberOfLines(kMaxLines);
  // Top, left, bottom, right. getCellHeight and layoutSubviews read these back from the label.
  textLabel()->setLayoutMargins({kTextCellTop, 0, kTextCellBottom, kTextCellRight});
  selectedBG_ = platform::View::create(bounds());
  selectedBG_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  selectedBG_->setBackgroundColor(Styles_n::subtleColor());
  setSelectedBackgroundView(selectedBG_);
  registerForDarkMode();
}

void TextCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  textLabel()->setTextColor(Styles_n::itemTitleColor());
  selectedBG_->setBackgroundColor(Styles_n::subtleColor());
}

// Needs the text and the content view's final width, since the width decides the wrapping. With
// lines of 15 points, two lines give 10 + 10 + 30 + 1 = 51; six would give 111 and are cut to the
// maximum of 5 * 15 + 20 = 95.
double TextCell::getCellHeight() {
  auto label = textLabel();
  const std::string& text = label->text();
  if (text.empty()) return 0;
  const auto margins = label->ownLayoutMargins();
  const double maximum = kMaxLines * Util_n::stringHeight("Gg", label->font()) + margins.top + margins.bottom;
  const auto width = static_cast<float>(contentView()->bounds().width() - margins.left - margins.right);
  const double height = margins.top + margins.bottom +
                        std::ceil(Util_n::multilineStringHeight(text, label->font(), width)) + 1;
  return std::min(height, maximum);
}

void TextCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  auto label = textLabel();
  const auto margins = label->ownLayoutMargins();
  auto f = label->frame();
  // Takes off the same side margins as the measurement does, 20 points here, so the text wraps at
  // the width it was measured for.
  f.size.width -= margins.left + margins.right;
  label->setFrame(f);
}

void TextCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  textLabel()->setText("");
  if (auto detail = existingDetailTextLabel()) detail->setText("");
}

}  // namespace melvo
