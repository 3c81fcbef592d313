/*
 * Builds the view that stands in for a screen's empty content and lays out its text and optional
 * button. `create` places the view in the screen and stores the texts and the action, then
 * `initUI` makes the subviews from them. The title and message share one attributed label as tall
 * as the view, and with a button both are shifted by transforms so that text, gap and button sit
 * centred as one block.
 */
#include "dialogs/empty_error_state.h"

#include <cmath>

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/screen.h"
#include "shell/base_view_controller.h"
#include "shell/faux_nav.h"
#include "shell/legacy_base_view_controller.h"
#include "shell/segment_tabs.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kEmptyStateSideMargin = 27;
constexpr pf::CGFloat kEmptyStateParagraphGap = 4;
// The bar above the sort tabs: 44 of bar under a 20- or 44-point status bar.
constexpr pf::CGFloat kEmptyStateBarHeight = 44;

}  // namespace

std::shared_ptr<EmptyErrorState> EmptyErrorState::create(MelvoVC_n* vc, const std::string& title,
                                                         const std::string& message) {
  return create(vc, title, message, "", nullptr);
}

std::shared_ptr<EmptyErrorState> EmptyErrorState::create(MelvoVC_n* vc, const std::string& title,
                                                         const std::string& message, const std::string& buttonLabel,
                                                         std::function<void()> action) {
  auto state = std::make_shared<EmptyErrorState>();
  if (vc == nullptr) return state;
  // Only the old view's place on screen is given up here; the screen's `errorState` still points
  // to it until the caller stores the new one.
  if (vc->errorState) vc->errorState->removeFromSuperview();
  pf::CGFloat top = 0;
  // With a 20-point status bar and 40-point tabs the top is 20 + 44 + 40 = 104, so a view 667
  // points high leaves 563 for this one.
  if (vc->sortTabs) top = static_cast<pf::CGFloat>(MelvoVC::statusBarHeight()) + kEmptyStateBarHeight + vc->sortTabs->frame().height();
  auto root = vc->view();
  const pf::Rect bounds = root->bounds();
  state->setFrame({bounds.minX(), top, bounds.width(), bounds.height() - top});
  state->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  state->setBackgroundColor(Styles_n::bgColor());
  root->addSubview(state);
  // The new view was added last and would otherwise lie over the navigation bar.
  if (vc->fauxNav) root->bringSubviewToFront(vc->fauxNav);
  state->title = title;
  state->message = message;
  state->buttonLabel = buttonLabel;
  state->buttonAction = std::move(action);
  // Has to come last: it reads the bounds, the texts and the action set above, and nothing lays
  // the view out again if they change later.
  state->initUI();
  return state;
}

void EmptyErrorState::initUI() {
  const pf::Rect box = bounds();
  label = pf::Label::create({kEmptyStateSideMargin, 0, box.width() - 2 * kEmptyStateSideMargin, box.height()});
  label->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  label->setTextAlignment(pf::TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setUserInteractionEnabled(false);

  auto paragraph = std::make_shared<pf::ParagraphStyle>();
  paragraph->alignment = pf::TextAlignment::Center;
  // The line break below makes the message a paragraph of its own, which is what lets this spacing
  // part it from the title.
  paragraph->paragraphSpacingBefore = kEmptyStateParagraphGap;
  pf::TextAttributes whole;
  whole.font = Font_n::itemTitle();
  whole.foregroundColor = Styles_n::itemTitleColor();
  whole.paragraphStyle = paragraph;
  const std::string text = message.empty() ? title : title + "\n" + message;
  pf::AttributedString styled(text, whole);
  if (!message.empty()) {
    pf::TextAttributes meta;
    meta.font = Font_n::condensedItemTitle();
    meta.foregroundColor = Styles_n::itemMetaColor();
    meta.paragraphStyle = paragraph;
    // Ranges count UTF-16 units, not the bytes of the `std::string`. For "No songs" and "Try
    // again" the start is 8 + 1 = 9, past the line break, and the length is 18 - 9 = 9.
    const std::size_t start = pf::AttributedString::utf16Length(title) + 1;
    styled.addAttributes(meta, {start, styled.length() - start});
  }
  label->setAttributedText(styled);
  addSubview(label);

  // A label without an action, or an action without a label, gives the text alone, centred and not
  // shifted.
  if (buttonLabel.empty() || !buttonAction) return;
  button = Styles_n::newStandardButton();
  button->setTitle(buttonLabel);
  button->addTarget(std::static_pointer_cast<EmptyErrorState>(shared()), &EmptyErrorState::actionTapped,
                    pf::kControlEventTouchUpInside);
  button->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                              pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
  const pf::CGFloat buttonHeight = button->frame().height();
  button->setFrame({std::ceil((box.width() - kButtonWidth) / 2), std::ceil(box.height() / 2), kButtonWidth, buttonHeight});
  // Half the height that the button and gap add. For a 44-point button k = floor(71 / 2) = 35;
  // with 60 points of text, the text runs from 65 to 5 points above the middle and the button
  // starts 30 + 27 - 35 = 22 below it, which leaves the 27-point gap.
  const pf::CGFloat k = std::floor((buttonHeight + kTextButtonGap) / 2);
  const pf::CGFloat textH = Util::multilineAttributedStringHeight(styled, label->frame().width());
  label->setTransform(pf::AffineTransform::translation(0, -k));
  button->setTransform(pf::AffineTransform::translation(0, textH / 2 + kTextButtonGap - k));
  addSubview(button);
}

void EmptyErrorState::actionTapped() {
  // The method and the field are both public, so the action may be empty here even though a button
  // is made only with one.
  if (buttonAction) buttonAction();
}

}  // namespace melvo
