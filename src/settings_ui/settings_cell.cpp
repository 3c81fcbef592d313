/*
 * Draws one settings row, whose kind and look are written into its reuse id. reuseIdFor turns a
 * row model into the id; the new cell reads the id back once, in initCell, and builds the
 * accessory, colours and selection background to match. A recycled cell thus already has the right
 * parts, and setData fills in only texts and states. For this to hold, a cell must be given
 * options whose id equals its own. The disabled and highlighted looks are laid over the base
 * styles, both at creation and when the interface mode changes.
 */
#include "settings_ui/settings_cell.h"

#include <cmath>

#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "service/settings.h"

namespace melvo {

namespace {

constexpr float kSettingsMetaAlpha = 0.69f;
// Both disabled alphas are applied to the meta colour, for the title too, so a disabled title at
// 0.69 remains stronger than its meta text at 0.48.
constexpr float kSettingsDisabledTitleAlpha = 0.69f;
constexpr float kSettingsDisabledMetaAlpha = 0.48f;
// The chevron of a highlighted row is as white as its title: at 0.39 it read at 1.3:1 on the teal.
constexpr float kSettingsAccessoryAlpha = 1.0f;
constexpr float kSettingsPlaceholderAlpha = 0.21f;
constexpr double kChoiceHighlightIn = 0.21;
constexpr double kChoiceHighlightOut = 0.39;

bool idHas(const std::string& id, const char* part) { return id.find(part) != std::string::npos; }

platform::Color whiteAt(float alpha) { return platform::Color::whiteColor().withAlpha(alpha); }

}  // namespace

// An unavailable inline switch row without availableOffline gives
// "SettingsInline-Switch-Disabled-NoOffline". Each part added here that changes the look must be
// recognised by getTypeFromReuseId, isDisabledRow or initCell, which search the id for these
// words.
std::string SettingsCell::reuseIdFor(const SettingOption* option, platform::TableViewCellStyle style) {
  std::string id = std::string("Settings") + (style == platform::TableViewCellStyle::Value1 ? "Inline" : "Stacked");
  if (option == nullptr) return id;
  switch (option->type) {
    case SettingOptionType::Switch: id += "-Switch"; break;
    case SettingOptionType::Button: id += "-Button"; break;
    case SettingOptionType::Options: id += "-Options"; break;
    case SettingOptionType::OptionsSubtitle: id += "-Options-Subtitle"; break;
    case SettingOptionType::Choice: id += "-SubviewOption"; break;
    case SettingOptionType::Field: id += "-SubviewField"; break;
    // Kinds without a suffix share one pool and are read back as Plain.
    default: break;
  }
  if (!option->isAvailable) {
    id += "-Disabled";
    // Nothing in the cell reads this part back; it only keeps such rows in a pool of their own.
    if (!option->availableOffline) id += "-NoOffline";
  } else if (option->displayHighlighted) {
    id += "-Highlighted";
  }
  return id;
}

std::int32_t SettingsCell::getTypeFromReuseId(const std::string& reuseId) {
  if (idHas(reuseId, "Button")) return SettingOptionType::Button;
  // Must be tested before "Options", which is contained in "Options-Subtitle" and would claim
  // those rows first. "SubviewOption" has no final s, so the "Options" test does not catch it.
  if (idHas(reuseId, "Options-Subtitle")) return SettingOptionType::OptionsSubtitle;
  if (idHas(reuseId, "Options")) return SettingOptionType::Options;
  if (idHas(reuseId, "Switch")) return SettingOptionType::Switch;
  if (idHas(reuseId, "SubviewOption")) return SettingOptionType::Choice;
  if (idHas(reuseId, "SubviewField")) return SettingOptionType::Field;
  return SettingOptionType::Plain;
}

SettingsCell::SettingsCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

std::shared_ptr<SettingsCell> SettingsCell::create(platform::TableViewCellStyle style,
                                                   const std::string& reuseIdentifier) {
  return View::make<SettingsCell>(style, reuseIdentifier);
}

void SettingsCell::didCreate() {
  // Goes before the registration, because updateUIMode relies on the kind, the flags and the views
  // set up here.
  initCell();
  registerForDarkMode();
}

bool SettingsCell::isDisabledRow() const { return idHas(reuseIdentifier(), "Disabled"); }

void SettingsCell::initCell() {
  // These values are read once and hold for the life of the cell, as its reuse id and style do.
  type_ = getTypeFromReuseId(reuseIdentifier());
  isHighlighted_ = idHas(reuseIdentifier(), "Highlighted");
  showsValue_ = style() == platform::TableViewCellStyle::Value1;

  setBackgroundColor(Styles_n::menuBGColor());
  contentView()->setBackgroundColor(platform::Color::clearColor());
  selectionStyle = platform::TableViewCellSelectionStyle::Gray;
  textLabel()->setFont(Font_n::itemTitle());
  textLabel()->setTextColor(type_ == SettingOptionType::Button ? Styles_n::highlightColor()
                                                               : Styles_n::itemTitleColor());
  if (auto detail = detailTextLabel()) {
    detail->setFont(Font_n::itemMeta());
    detail->setTextColor(Styles_n::itemMetaColor());
    // An inline value stays on one line; 0 lifts the limit, so stacked meta text can wrap.
    detail->setNumberOfLines(showsValue_ ? 1 : 0);
  }

  switch (type_) {
    case SettingOptionType::Switch:
      toggleSwitch_ = platform::Switch::create();
      toggleSwitch_->setTintColor(Styles_n::switchBorders());
      toggleSwitch_->setOnTintColor(Styles_n::highlightColor());
      setAccessoryView(toggleSwitch_);
      selectionStyle = platform::TableViewCellSelectionStyle::None;
      break;
    case SettingOptionType::Options:
      setAccessoryView(Layout::disclosure());
      break;
    case SettingOptionType::OptionsSubtitle:
      // Made without a frame or text; setData sizes it once the action text is known.
      actionLabel_ = platform::Label::create();
      actionLabel_->setFont(Font_n::itemMeta());
      actionLabel_->setTextColor(Styles_n::itemMetaColor());
      setAccessoryView(actionLabel_);
      selectionStyle = platform::TableViewCellSelectionStyle::None;
      break;
    case SettingOptionType::Choice:
    case SettingOptionType::Field:
      textLabel()->setBackgroundColor(platform::Color::clearColor());
      if (auto detail = detailTextLabel()) detail->setBackgroundColor(platform::Color::clearColor());
      setAccessoryType(platform::TableViewCellAccessoryType::None);
      setTintColor(Styles_n::highlightColor());
      selectionStyle = platform::TableViewCellSelectionStyle::None;
      if (type_ == SettingOptionType::Field) initTextField();
      break;
    default:
      break;
  }
  // A tap on the accessory reaches the row, whose action flips the preference and redraws.
  if (const auto& accessory = accessoryView()) accessory->setUserInteractionEnabled(false);

  imageView()->setContentMode(platform::ContentMode::Center);
  imageView()->setClipsToBounds(false);

  // Switch and field rows get no selection background, so selectedBG_ stays null for them and
  // later uses have to test it.
  if (type_ != SettingOptionType::Switch && type_ != SettingOptionType::Field) {
    selectedBG_ = platform::View::create({0, 0, bounds().width(), bounds().height()});
    selectedBG_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    selectedBG_->setBackgroundColor(Styles_n::menuCellSelected());
    if (type_ == SettingOptionType::Choice) {
      // A choice row has selection style None, so it brings its own background: inserted at index
      // 0, behind the other subviews, and transparent until setHighlighted fades it in.
      selectedBG_->setAlpha(0);
      insertSubview(selectedBG_, 0);
    } else {
      setSelectedBackgroundView(selectedBG_);
    }
  }

  // The overlays come last: they recolour labels and accessories that must exist by now, and the
  // base colours set above would otherwise replace theirs.
  setDisabledStyles();
  if (isHighlighted_) applyHighlightStyles();
}

void SettingsCell::initTextField() {
  const platform::CGFloat inset = separatorInset().left;
  const platform::Rect content = contentView()->bounds();
  // The separator inset is taken off both sides: with an inset of 15 and a content width of 320
  // the field starts at 15 and is 290 wide.
  textField_ = platform::TextField::create({inset, 0, content.width() - 2 * inset, content.height()});
  textField_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  textField_->setFont(Font_n::itemTitle());
  textField_->setTextColor(Styles_n::itemTitleColor());
  textField_->setBackgroundColor(platform::Color::clearColor());
  textField_->setIsAccessibilityElement(true);
  textField_->autocorrectionType = platform::TextAutocorrectionType::No;
  textField_->autocapitalizationType = platform::TextAutocapitalizationType::None;
  contentView()->addSubview(textField_);
}

void SettingsCell::setDisabledStyles() {
  // Returning here for usable rows lets initCell call this without a test of its own.
  if (!isDisabledRow()) return;
  // The labels say they are disabled as well as look it: the dimmed inks mark a row that cannot be
  // used, not words to read at a text's contrast.
  textLabel()->setTextColor(Styles_n::itemMetaColor().withAlpha(kSettingsDisabledTitleAlpha));
  textLabel()->setEnabled(false);
  if (auto detail = existingDetailTextLabel()) {
    detail->setTextColor(Styles_n::itemMetaColor().withAlpha(kSettingsDisabledMetaAlpha));
    detail->setEnabled(false);
  }
  // Replaces the selection style that initCell chose for the kind, so a disabled row shows no
  // selection.
  selectionStyle = platform::TableViewCellSelectionStyle::None;
  if (toggleSwitch_) toggleSwitch_->setEnabled(false);
  if (actionLabel_) {
    actionLabel_->setTextColor(Styles_n::itemMetaColor().withAlpha(kSettingsDisabledMetaAlpha));
    actionLabel_->setEnabled(false);
  }
}

// Expects the accessory and the action label to be in place already; those that are absent are
// passed over. The teal of the row is the highlight colour, so texts and chevron turn white to
// stand out from it.
void SettingsCell::applyHighlightStyles() {
  setBackgroundColor(Styles_n::highlightColor());
  textLabel()->setTextColor(platform::Color::whiteColor());
  if (auto detail = existingDetailTextLabel()) detail->setTextColor(whiteAt(kSettingsMetaAlpha));
  if (const auto& accessory = accessoryView()) accessory->setTintColor(whiteAt(kSettingsAccessoryAlpha));
  if (actionLabel_) actionLabel_->setTextColor(whiteAt(kSettingsMetaAlpha));
}

// Fetches the colours again for the new mode, since those set earlier do not follow it. It repeats
// the choices of initCell without building views, so a colour added there for a kind or state
// needs its counterpart here.
void SettingsCell::updateUIMode() {
  setBackgroundColor(isHighlighted_ ? Styles_n::highlightColor() : Styles_n::menuBGColor());
  // A disabled row takes its inks from setDisabledStyles alone; the usual title and meta colours
  // would undo the dimming.
  if (isDisabledRow()) {
    setDisabledStyles();
  } else {
    if (isHighlighted_) {
      textLabel()->setTextColor(platform::Color::whiteColor());
      if (auto detail = existingDetailTextLabel()) detail->setTextColor(whiteAt(kSettingsMetaAlpha));
    } else {
      textLabel()->setTextColor(type_ == SettingOptionType::Button ? Styles_n::highlightColor()
                                                                   : Styles_n::itemTitleColor());
      if (auto detail = existingDetailTextLabel()) detail->setTextColor(Styles_n::itemMetaColor());
    }
    if (actionLabel_) actionLabel_->setTextColor(Styles_n::itemMetaColor());
    // On a switch row the accessory is the switch itself, which takes the border colour; the
    // chevron tint below is for other accessories.
    if (toggleSwitch_) {
      toggleSwitch_->setTintColor(Styles_n::switchBorders());
    } else if (const auto& accessory = accessoryView()) {
      accessory->setTintColor(isHighlighted_ ? whiteAt(kSettingsAccessoryAlpha) : Styles_n::bevelColor());
    }
  }
  if (selectedBG_) selectedBG_->setBackgroundColor(Styles_n::menuCellSelected());
}

// The cell's own kind, taken from its id, decides between text field and labels, while the
// option's type decides how the accessory is filled. The two agree when the cell was fetched with
// reuseIdFor of this option; a null option leaves the cell as it is.
void SettingsCell::setData(const SettingOptionPtr& option) {
  if (!option) return;
  if (type_ == SettingOptionType::Field) {
    // The field covers the row, so the standard labels are hidden and the title serves as the
    // placeholder instead.
    textLabel()->setHidden(true);
    if (auto detail = existingDetailTextLabel()) detail->setHidden(true);
    if (textField_) {
      textField_->setText(option->fieldValue);
      textField_->accessibilityLabel = kAccessibilityLabel;
      textField_->accessibilityValue = option->title;
      platform::TextAttributes placeholder;
      placeholder.font = Font_n::itemTitle();
      placeholder.foregroundColor = Styles_n::itemTitleColor().withAlpha(kSettingsPlaceholderAlpha);
      textField_->setAttributedPlaceholder(platform::AttributedString(option->title, placeholder));
      textField_->setEnabled(option->isEnabled);
      accessibilityValue = textField_->text();
    }
  } else {
    textLabel()->setText(option->title);
    if (auto detail = detailTextLabel()) detail->setText(option->meta);
    accessibilityLabel = kAccessibilityLabel;
    accessibilityValue = option->title;
  }
  switch (option->type) {
    case SettingOptionType::Choice:
      // Set in both cases, because a recycled cell may still show the checkmark of its former row.
      setAccessoryType(option->isSelected ? platform::TableViewCellAccessoryType::Checkmark
                                          : platform::TableViewCellAccessoryType::None);
      break;
    case SettingOptionType::OptionsSubtitle:
      if (actionLabel_) {
        actionLabel_->setText(option->actionText);
        const auto font = actionLabel_->font();
        // The label takes the size of its text, rounded up so that no fraction is cut off: a width
        // of 41.3 becomes 42. This has to be redone for each row, since action texts differ in
        // length.
        actionLabel_->setFrame({0, 0, std::ceil(Util::stringWidth(option->actionText, font)),
                                std::ceil(Util::stringHeight(option->actionText, font))});
        setAccessoryView(actionLabel_);
      }
      break;
    case SettingOptionType::Switch:
      // The second argument is true only for the row whose title equals currentSelectedText_;
      // other switches get false with their new state.
      if (toggleSwitch_) toggleSwitch_->setOn(option->isSelected, option->title == currentSelectedText_);
      break;
    default:
      break;
  }
}

// Can be called repeatedly with the same value: a spinner already there is kept and started again,
// and hiding without one does nothing.
void SettingsCell::showSpinner(bool show) {
  if (!show) {
    if (spinner_) {
      spinner_->stopAnimating();
      spinner_->removeFromSuperview();
      spinner_.reset();
    }
    return;
  }
  if (!spinner_) {
    // The white style is for the teal of a highlighted row and for dark mode. It is chosen when
    // the spinner is made, not on later calls.
    const bool white = isHighlighted_ || Settings::singleton().isDarkMode();
    spinner_ = platform::ActivityIndicator::create(white ? platform::ActivityIndicatorStyle::White
                                                         : platform::ActivityIndicatorStyle::Gray);
    // A row that already has an accessory keeps it, and the spinner is added to the cell, at the
    // accessory view's frame if there is one. A row without any gets the spinner as its accessory
    // view, which prepareForReuse has to tell apart.
    if (accessoryType() != platform::TableViewCellAccessoryType::None || accessoryView()) {
      if (auto shown = accessoryView()) spinner_->setFrame(shown->frame());
      addSubview(spinner_);
    } else {
      spinner_->setFrame({0, 0, kSpinnerSide, kSpinnerSide});
      setAccessoryView(spinner_);
    }
  }
  spinner_->startAnimating();
}

void SettingsCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  // Only choice rows fade their own background; for the others the base class call above is all
  // that happens.
  if (type_ != SettingOptionType::Choice || !selectedBG_) return;
  // The animation holds its own reference to the view, so the view outlives the cell if the cell
  // goes first.
  auto bg = selectedBG_;
  platform::View::animate(highlighted ? kChoiceHighlightIn : kChoiceHighlightOut,
                          [bg, highlighted] { bg->setAlpha(highlighted ? 1 : 0); });
}

// Takes away what a row added while it was shown. Kind, styles and accessory stay, since the next
// row has the same reuse id, and its texts and states come from setData.
void SettingsCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  if (const auto& accessory = accessoryView()) accessory->setHidden(false);
  if (spinner_) {
    spinner_->stopAnimating();
    spinner_->removeFromSuperview();
    // Must be compared before the reset below, after which spinner_ is null and no longer matches.
    // Otherwise the next row would inherit a stopped spinner as its accessory.
    if (accessoryView() == spinner_) setAccessoryView(nullptr);
    spinner_.reset();
  }
}

}  // namespace melvo
