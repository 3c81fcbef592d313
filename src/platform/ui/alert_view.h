#pragma once
// What an alert draws: a backdrop dimming the window over everything under it, and a card
// centred on it with the title (bold), the message and a button per action, laid out as the
// platform's alert: one button the card's width, two side by side (the cancel one on the
// left), more (or two whose titles do not fit half the card) stacked with the cancel one at
// the foot. A cancel button's title is bold, a destructive one's red, a disabled one's faint.
// A tap on a button chooses its action (the controller dismisses and runs it); the backdrop
// takes every other touch, so nothing under the alert can be reached while it shows.
//
// The colours are the light or dark style's in force when the alert is made (the card of a
// dark alert is lighter than the dimmed screen under it).
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace melvo::platform {

struct AlertAction;

// The colours of an alert in one style.
struct AlertColors {
  Color backdrop;     // over the window
  Color card;         // under the texts and buttons
  Color text;         // title and message
  Color separator;    // above and between the buttons
  Color tint;         // a default or cancel button's title
  Color destructive;  // a destructive button's title
  Color pressed;      // over a button while it is held
};
const AlertColors& alertColors(bool dark);

class AlertView : public View {
 public:
  static constexpr CGFloat kCardWidth = 270;
  static constexpr CGFloat kButtonHeight = 44;
  static constexpr CGFloat kTextInset = 16;       // the texts' side margins in the card
  static constexpr CGFloat kTextTop = 20;         // above the first text
  static constexpr CGFloat kTextBottom = 20;      // under the last text, above the buttons
  static constexpr CGFloat kTextGap = 4;          // between title and message
  static constexpr CGFloat kCornerRadius = 14;
  static constexpr CGFloat kWindowMargin = 20;    // the least room between card and window edges
  static constexpr CGFloat kButtonTitleInset = 8;  // a title's least room to its button's sides
  static constexpr float kTitleSize = 17;
  static constexpr float kMessageSize = 13;
  static constexpr float kButtonTitleSize = 17;

  // `choose` is called with the index (in `actions`) of the button tapped.
  AlertView(const std::string& title, const std::string& message, const std::vector<AlertAction>& actions,
            std::function<void(std::size_t)> choose);
  const char* className() const override { return "AlertView"; }

  const ViewPtr& card() const { return card_; }
  const std::shared_ptr<Label>& titleLabel() const { return title_; }
  const std::shared_ptr<Label>& messageLabel() const { return message_; }
  // The buttons in the order of the actions.
  const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
  // Whether the buttons stand side by side (else stacked).
  bool buttonsSideBySide() const { return sideBySide_; }

  void layoutSubviews() override;

 private:
  // The order the buttons are placed in: the cancel one first side by side, last stacked.
  std::vector<std::size_t> placementOrder() const;

  ViewPtr card_;
  std::shared_ptr<Label> title_;
  std::shared_ptr<Label> message_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<ViewPtr> separators_;
  std::vector<bool> cancel_;  // per button
  bool sideBySide_ = false;
};

}  // namespace melvo::platform
