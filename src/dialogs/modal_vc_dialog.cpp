// The contents of the dialog types of ModalVC (0, 1 and 16): the text label, the name field of
// the input dialog and one full-width pill button per action, built once while the view loads.
#include <algorithm>
#include <cmath>

#include "dialogs/modal_vc.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/inline_tags.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/animation.h"

namespace melvo {

namespace {

namespace pf = platform;

// Insets label, field and buttons at both sides, sets the space above the label and closes the
// card below the last button.
constexpr float kDialogMargin = 27;
// Used below the label, below the name field and as the extra height inside the field, so a change
// moves all three.
constexpr float kDialogTextGap = 20;
constexpr float kDialogButtonHeight = 48;
constexpr float kDialogButtonGap = 6;
// Added both in getDialogHeight() and to the label's frame in initDialogContents(); the two must
// stay in step or the buttons no longer fit the card.
constexpr float kDolbyExtraHeight = 5;
constexpr int kDolbyTag = 6;
constexpr std::uint32_t kDialogFieldTextColor = 0x3E3E3E;
constexpr const char* kDialogLabelAccess = "dialogLabel";

// The name field's height: one line of "Gg" in the search-field font, rounded up, plus 20.
float dialogFieldHeight() { return std::ceil(Util::stringHeight("Gg", Font_n::searchField())) + kDialogTextGap; }

// A tint on the action wins over its style. The tint is drawn as a background image, so the button
// has to clip to its layer for the corners to show; the radius 24 is half of kDialogButtonHeight,
// which gives the pill. Styles without a case of their own get the standard button.
std::shared_ptr<pf::Button> dialogButtonFor(const ModalActionData& action) {
  if (action.tintColor) {
    auto button = pf::Button::create();
    button->layer().setCornerRadius(24);
    button->setClipsToBounds(true);
    button->titleLabel()->setFont(Font_n::itemTitle());
    button->setTitleColor(pf::Color::whiteColor());
    button->setBackgroundImage(Util::imageFromColor(*action.tintColor));
    return button;
  }
  switch (action.style) {
    case ModalActionStyle::Subtle:
      return Styles_n::newSubtleButton();
    case ModalActionStyle::Alert:
      return Styles_n::newAlertButton();
    case ModalActionStyle::Highlight:
      return Styles_n::newHighlightButton();
    default:
      return Styles_n::newStandardButton();
  }
}

}  // namespace

// getDialogAttributedString() reads both attribute sets, so this has to run before the text is
// measured or shown. It depends on type already being set and leaves sheets untouched.
void ModalVC::setLabelStyles() {
  if (!isDialog(type)) return;
  titleAttributes_ = Styles_n::getLabelTitleStylesAsCondensed(false, false);
  messageAttributes_ = Styles_n::getLabelMetaStylesAsCondensed(false);
}

// The title's attributes cover the whole text first and the message's are then laid over its own
// range. The last match is taken because the message's words can also occur in the title: with
// "Offline" as both title and message, the first match would restyle the title.
pf::AttributedString ModalVC::getDialogAttributedString() const {
  if (dialogTitle_.empty() && dialogMessage_.empty()) return {};
  const std::string text = dialogMessage_.empty() ? dialogTitle_ : dialogTitle_ + "\n" + dialogMessage_;
  pf::AttributedString out(text, titleAttributes_);
  if (!dialogMessage_.empty()) out.addAttributes(messageAttributes_, out.findLast(dialogMessage_));
  if (type == ModalType::DolbyDialog) Tags::showTag(out, kDolbyTag, titleAttributes_.font);
  return out;
}

// Adds up the same stack that initDialogContents() lays out, so a change to one needs the same
// change in the other. With a 40-point label and two buttons: 40 + 27 + 20 = 87 down to the first
// button, then 2 * 48 + 6 + 27 = 129, together 216. A dialog with neither title nor message
// measures 0, whatever its actions.
float ModalVC::getDialogHeight(float width) const {
  if (dialogTitle_.empty() && dialogMessage_.empty()) return 0;
  const float t = Util::multilineAttributedStringHeight(getDialogAttributedString(), width - 2 * kDialogMargin);
  float height = std::ceil(t) + kDialogMargin + kDialogTextGap;
  if (type == ModalType::DolbyDialog) height += kDolbyExtraHeight;
  const float n = static_cast<float>(actions_.size());
  // Gaps lie between buttons, hence n - 1 of them. Without the test, a dialog with no actions
  // would still gain 0 - 6 + 27 = 21 points.
  if (n > 0) height += n * kDialogButtonHeight + (n - 1) * kDialogButtonGap + kDialogMargin;
  if (type == ModalType::InputDialog) height += dialogFieldHeight() + kDialogTextGap;
  return height;
}

// Lays the views out from top to bottom, with y as the top of the next one. The width comes from
// contentScroller, which therefore needs its final bounds before this runs; nothing here lays the
// views out again when that width changes.
void ModalVC::initDialogContents() {
  const float w = contentScroller->bounds().width() - 2 * kDialogMargin;
  const pf::AttributedString text = getDialogAttributedString();
  float labelHeight = std::ceil(Util::multilineAttributedStringHeight(text, w));
  if (type == ModalType::DolbyDialog) labelHeight += kDolbyExtraHeight;
  dialogLabel_ = pf::Label::create({kDialogMargin, kDialogMargin, w, labelHeight});
  dialogLabel_->setTextAlignment(pf::TextAlignment::Center);
  dialogLabel_->setNumberOfLines(0);
  dialogLabel_->setAttributedText(text);
  dialogLabel_->accessibilityLabel = kDialogLabelAccess;
  dialogLabel_->accessibilityValue = dialogMessage_;
  contentScroller->addSubview(dialogLabel_);
  float y = labelHeight + kDialogMargin + kDialogTextGap;

  // The field pushes the buttons down by its height plus one text gap, the same amount
  // getDialogHeight() adds for this type.
  if (type == ModalType::InputDialog) {
    const float f = dialogFieldHeight();
    dialogInput = pf::TextField::create({kDialogMargin, y, w, f});
    dialogInput->layer().setCornerRadius(3);
    dialogInput->layer().setBorderWidth(0.5f);
    dialogInput->layer().setBorderColor(Styles_n::bevelColor());
    // White with dark text in light mode; in dark mode the card's raised grey with white text
    // (a white field would be the one bright surface on the dark card).
    const bool dark = Styles_n::isDarkColor(Styles_n::bgColor());
    dialogInput->setBackgroundColor(dark ? Styles_n::subtleColor() : pf::Color::whiteColor());
    dialogInput->setFont(Font_n::searchField());
    dialogInput->setTextColor(dark ? Styles_n::itemTitleColor() : Styles_n::getCustomColor(kDialogFieldTextColor));
    dialogInput->textAlignment = pf::TextAlignment::Center;
    dialogInput->autocorrectionType = pf::TextAutocorrectionType::No;
    contentScroller->addSubview(dialogInput);
    y += f + kDialogTextGap;
  }

  dialogButtons_.clear();
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const ModalActionData& action = actions_[i];
    auto button = dialogButtonFor(action);
    button->setFrame({kDialogMargin, y, w, kDialogButtonHeight});
    button->setTitle(action.label);
    // The tag is the action's index in actions_, which dialogButtonTapped() hands on. Reordering
    // or removing actions after this point would make a button run another action.
    button->setTag(static_cast<long>(i));
    button->addTarget(std::static_pointer_cast<ModalVC>(shared()), &ModalVC::dialogButtonTapped,
                      pf::kControlEventTouchUpInside);
    contentScroller->addSubview(button);
    dialogButtons_.push_back(button);
    y += kDialogButtonHeight + kDialogButtonGap;
  }
}

// A negative tag is dropped before the cast, which would turn it into a huge index.
void ModalVC::dialogButtonTapped(pf::Control& sender) {
  if (actions_.empty() || sender.tag() < 0) return;
  handleActionAt(static_cast<std::size_t>(sender.tag()));
}

// Moves and resizes the card when the keyboard changes. With the keyboard gone (k is 0), the card
// goes back to contentH_ and loses its translation.
void ModalVC::updateKeyboard() {
  if (!contentsWrap || !isDialog(type)) return;
  const Layout& layout = Layout::singleton();
  const double k = layout.kbHeight;
  // The dialog's natural height, capped at what fits beside the keyboard.
  const float h = std::min(getDialogHeight(contentsWrap->frame().width()), static_cast<float>(Layout::keyboardSafeMaxHeight()));
  float height = contentH_;
  float translation = 0;
  if (k > 0) {
    float offset = 0;
    if (contentsWrap->bounds().height() != h) {
      height = h;
      // The frame keeps its top edge, so shrinking moves the card's centre up by half of the lost
      // height. This half is added back below: from 400 to 360 it is 20.
      offset = (contentH_ - h) / 2;
    } else {
      height = contentsWrap->bounds().height();
    }
    // Half the keyboard's height centres the card in the space that is left. With a status bar of
    // 20, a keyboard of 300 and no offset, the result is 20 - 150 = -130, so the card moves up by
    // 130.
    translation = statusBarH_ + std::ceil(offset) - static_cast<float>(std::ceil(k / 2));
  }
  // The copied pointer keeps the card alive for the animation block, which does not hold the modal
  // itself.
  auto card = contentsWrap;
  // The card's own origin, without the translation it may carry.
  const float width = card->bounds().width();
  const pf::Point origin{card->center().x - width / 2, card->center().y - card->bounds().height() / 2};
  pf::View::animate(layout.kbAnimationDuration, 0, layout.kbAnimationCurve, [card, origin, width, height, translation] {
    // The frame is set under the identity transform, so a translation from an earlier keyboard
    // change is not mixed into the new origin; the new translation comes last.
    card->setTransform(pf::AffineTransform::identity());
    card->setFrame({origin.x, origin.y, width, height});
    card->setTransform(pf::AffineTransform::translation(0, translation));
  });
}

}  // namespace melvo
