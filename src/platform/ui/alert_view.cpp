/*
 * Builds the backdrop, card, labels, buttons and separators once, in the constructor, and places
 * them in layoutSubviews from the current bounds. buttons_ and cancel_ run parallel to the
 * actions, so an index means the same action there and in the choose callback; placementOrder()
 * decides only where a button stands. Whether two buttons share a row is settled at construction,
 * and the number of separators with it.
 */
#include "platform/ui/alert_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/world.h"
#include "platform/text/font.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/interface_style.h"
#include "platform/ui/screen.h"

namespace melvo::platform {

namespace {

// Takes channels of 0 to 255 and an alpha of 0 to 1: 242 becomes about 0.949.
Color alertRGB(int r, int g, int b, float alpha = 1.0f) {
  return Color::rgb(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                    alpha);
}

// A button of the card: held, it is shaded as the platform's are.
class AlertButton : public Button {
 public:
  explicit AlertButton(Color pressed) : pressed_(pressed) {}
  const char* className() const override { return "AlertButton"; }
  void setHighlighted(bool highlighted) override {
    Button::setHighlighted(highlighted);
    setBackgroundColor(highlighted ? std::optional<Color>(pressed_) : std::nullopt);
  }

 private:
  Color pressed_;
};

// One device pixel in layout units: a scale of 2 gives 0.5. A scale of zero gives 1 rather than a
// division by zero.
CGFloat hairline() {
  const CGFloat scale = World::exists() ? Screen::main().scale() : 1;
  return scale > 0 ? 1 / scale : 1;
}

}  // namespace

// Both sets are made once, on first use, and last as long as the program, so the reference
// returned stays valid.
const AlertColors& alertColors(bool dark) {
  static const AlertColors light{
      .backdrop = Color::grey(0, 0.2f),
      .card = alertRGB(242, 242, 242),
      .text = Color::blackColor(),
      .separator = alertRGB(60, 60, 67, 0.29f),
      .tint = alertRGB(0, 122, 255),
      .destructive = alertRGB(255, 59, 48),
      .pressed = Color::grey(0, 0.08f),
  };
  static const AlertColors darkColors{
      .backdrop = Color::grey(0, 0.48f),
      .card = alertRGB(44, 44, 46),
      .text = Color::whiteColor(),
      .separator = alertRGB(84, 84, 88, 0.65f),
      .tint = alertRGB(10, 132, 255),
      .destructive = alertRGB(255, 69, 58),
      .pressed = Color::grey(1, 0.1f),
  };
  return dark ? darkColors : light;
}

AlertView::AlertView(const std::string& title, const std::string& message, const std::vector<AlertAction>& actions,
                     std::function<void(std::size_t)> choose) {
  const AlertColors& colors = alertColors(userInterfaceStyle() == UserInterfaceStyle::Dark);
  setBackgroundColor(colors.backdrop);
  setAutoresizingMask(kAutoresizingFlexibleSize);

  card_ = View::create();
  card_->setBackgroundColor(colors.card);
  card_->layer().setCornerRadius(kCornerRadius);
  card_->setClipsToBounds(true);
  addSubview(card_);

  const auto textLabel = [&](const std::string& text, FontPtr font) {
    auto label = Label::create();
    label->setText(text);
    label->setFont(std::move(font));
    label->setTextColor(colors.text);
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setClipsToBounds(true);
    // The label of an empty text is still made, so title_ and message_ are never null;
    // layoutSubviews counts a hidden one as height 0.
    label->setHidden(text.empty());
    card_->addSubview(label);
    return label;
  };
  title_ = textLabel(title, Font::systemFont(kTitleSize, FontWeight::Semibold));
  message_ = textLabel(message, Font::systemFont(kMessageSize));

  // One callable shared by the buttons: each closure holds the pointer and its own index.
  auto chooser = std::make_shared<std::function<void(std::size_t)>>(std::move(choose));
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const AlertAction& action = actions[i];
    const bool cancel = action.style == AlertActionStyle::Cancel;
    const Color ink = action.style == AlertActionStyle::Destructive ? colors.destructive : colors.tint;
    auto button = std::make_shared<AlertButton>(colors.pressed);
    button->setTitle(action.title);
    button->titleLabel()->setFont(Font::systemFont(kButtonTitleSize, cancel ? FontWeight::Semibold : FontWeight::Regular));
    button->titleLabel()->setLineBreakMode(LineBreakMode::ByTruncatingMiddle);
    button->setTitleColor(ink);
    button->setTitleColor(ink.withAlpha(0.3f), kControlStateDisabled);
    button->setEnabled(action.enabled);
    button->addAction(
        [chooser, i](Control&) {
          if (*chooser) (*chooser)(i);
        },
        kControlEventTouchUpInside);
    card_->addSubview(button);
    buttons_.push_back(button);
    cancel_.push_back(cancel);
  }

  // Two buttons stand side by side when both titles fit half the card.
  sideBySide_ = buttons_.size() == 2 && std::all_of(buttons_.begin(), buttons_.end(), [](const auto& button) {
                  // A title may be 270 / 2 - 2 * 8 = 119 wide; one wider than that stacks both
                  // buttons.
                  return button->titleLabel()->intrinsicContentSize().width <= kCardWidth / 2 - 2 * kButtonTitleInset;
                });
  // A line above the buttons and one between neighbours: 2 for a pair, 3 for a stack of three,
  // none without buttons.
  const std::size_t lines = buttons_.empty() ? 0 : (sideBySide_ ? 2 : buttons_.size());
  for (std::size_t i = 0; i < lines; ++i) {
    auto line = View::create();
    line->setBackgroundColor(colors.separator);
    card_->addSubview(line);
    separators_.push_back(line);
  }
}

// Stacked, the actions cancel, A, B give the order 1, 2, 0; side by side, A, cancel gives 1, 0.
// The partition is stable, so the other buttons keep the order of their actions.
std::vector<std::size_t> AlertView::placementOrder() const {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < buttons_.size(); ++i) order.push_back(i);
  // The platform's places for the cancel button: the left one of a pair, the foot of a stack.
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return cancel_[i] == sideBySide_; });
  return order;
}

void AlertView::layoutSubviews() {
  const Rect area = bounds();
  // An area 320 wide leaves 280, so the card keeps its 270; one 280 wide gives a card of 240;
  // below 40 the width stays at 0.
  const CGFloat width = std::max<CGFloat>(0, std::min(kCardWidth, area.width() - 2 * kWindowMargin));
  const CGFloat textWidth = std::max<CGFloat>(0, width - 2 * kTextInset);
  constexpr CGFloat kUnbounded = std::numeric_limits<CGFloat>::max();
  const auto textHeight = [&](const Label& label) {
    return label.isHidden() ? CGFloat(0) : std::ceil(label.sizeThatFits({textWidth, kUnbounded}).height);
  };
  CGFloat titleHeight = textHeight(*title_);
  CGFloat messageHeight = textHeight(*message_);
  const bool anyText = titleHeight > 0 || messageHeight > 0;
  // The gap and the framing come from the heights before any cut, so a message cut down to 0 still
  // keeps its gap.
  const CGFloat gap = titleHeight > 0 && messageHeight > 0 ? kTextGap : 0;
  const CGFloat framing = anyText ? kTextTop + gap + kTextBottom : 0;
  const CGFloat buttonsHeight =
      buttons_.empty() ? 0 : kButtonHeight * static_cast<CGFloat>(sideBySide_ ? 1 : buttons_.size());
  // A text taller than the window leaves room for the buttons: the message gives way first.
  const CGFloat room = std::max<CGFloat>(0, area.height() - 2 * kWindowMargin - buttonsHeight - framing);
  if (titleHeight + messageHeight > room) {
    // With room for 100, a title of 30 and a message of 90 become 30 and 70; a title of 120 takes
    // the message to 0 and is itself cut to 100.
    messageHeight = std::max<CGFloat>(0, std::min(messageHeight, room - titleHeight));
    titleHeight = std::min(titleHeight, room - messageHeight);
  }
  const CGFloat textArea = anyText ? framing + titleHeight + messageHeight : 0;
  const CGFloat height = textArea + buttonsHeight;
  card_->setFrame({std::round((area.width() - width) / 2), std::round((area.height() - height) / 2), width, height});

  title_->setFrame({kTextInset, kTextTop, textWidth, titleHeight});
  message_->setFrame({kTextInset, kTextTop + titleHeight + gap, textWidth, messageHeight});

  const CGFloat line = hairline();
  const auto order = placementOrder();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto& button = buttons_[order[k]];
    if (sideBySide_) {
      const CGFloat half = width / 2;
      button->setFrame({half * static_cast<CGFloat>(k), textArea, half, kButtonHeight});
    } else {
      button->setFrame({0, textArea + kButtonHeight * static_cast<CGFloat>(k), width, kButtonHeight});
    }
  }
  if (separators_.empty()) return;
  separators_[0]->setFrame({0, textArea, width, line});
  for (std::size_t k = 1; k < separators_.size(); ++k) {
    if (sideBySide_) {
      separators_[k]->setFrame({std::round(width / 2), textArea, line, kButtonHeight});
    } else {
      separators_[k]->setFrame({0, textArea + kButtonHeight * static_cast<CGFloat>(k), width, line});
    }
  }
}

}  // namespace melvo::platform
