#include "feed_layout/vek_tune_buttons.h"

#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {
constexpr platform::CGFloat kVekTuneButtonWidth = 44;
constexpr platform::CGFloat kRemoveButtonWidth = 70;
constexpr platform::CGFloat kRemoveButtonHeight = 30;
constexpr float kRemoveButtonGrey = 18.0f / 255.0f;
}  // namespace

VekTuneButton::VekTuneButton()
    : platform::Button(platform::Rect(0, 0, kVekTuneButtonWidth, static_cast<platform::CGFloat>(Layout::rowHeight()))) {}

std::shared_ptr<VekTuneButton> VekTuneButton::create() {
  auto button = std::make_shared<VekTuneButton>();
  button->initUI();
  return button;
}

void VekTuneButton::initUI() {
  setFrame(platform::Rect(0, 0, kVekTuneButtonWidth, static_cast<platform::CGFloat>(Layout::rowHeight())));
  imageView()->setTintColor(Styles_n::itemMetaColor());
  imageView()->setContentMode(platform::ContentMode::Center);
  setImage(shell_images::templateImage(kAvailableImage));

  const platform::Point center = imageView()->center();
  const auto hiddenAt = [&center] {
    auto view = platform::View::create(platform::Rect::zero());
    view->setCenter(center);
    view->setAlpha(0);
    view->layer().cornerRadius = view->bounds().width() / 2;
    view->setUserInteractionEnabled(false);
    return view;
  };
  disc_ = hiddenAt();
  disc_->setBackgroundColor(Styles_n::highlightColor());
  disc_->layer().borderColor = platform::Color::whiteColor();
  disc_->layer().borderWidth = 2.0f;
  ring_ = hiddenAt();
  ring_->setBackgroundColor(platform::Color::clearColor());
  ring_->layer().borderColor = Styles_n::highlightColor();
  ring_->layer().borderWidth = 2.5f;
  addSubview(disc_);
  addSubview(ring_);
  bringSubviewToFront(imageView());
}

void VekTuneButton::isVekTuneAvailable(bool available) {
  isAvailable_ = available;
  setImage(shell_images::templateImage(available ? kAvailableImage : kUnavailableImage));
  applyTint();
}

void VekTuneButton::setSelected(bool selected) {
  platform::Button::setSelected(selected);
  applyTint();
}

void VekTuneButton::applyTint() {
  imageView()->setTintColor(isAvailable_ ? Styles_n::highlightColor() : Styles_n::itemMetaColor());
}

CurrentVekTuneButton::CurrentVekTuneButton()
    : platform::Button(platform::Rect(0, 0, kRemoveButtonWidth, kRemoveButtonHeight)) {}

std::shared_ptr<CurrentVekTuneButton> CurrentVekTuneButton::create() {
  auto button = std::make_shared<CurrentVekTuneButton>();
  button->initUI();
  return button;
}

void CurrentVekTuneButton::initUI() {
  setFrame(platform::Rect(0, 0, kRemoveButtonWidth, kRemoveButtonHeight));
  setBackgroundColor(platform::Color::rgb(kRemoveButtonGrey, kRemoveButtonGrey, kRemoveButtonGrey, 1));
  setTitle(std::string(kRemoveTitle));
  setTitleColor(platform::Color::whiteColor());
  titleLabel()->setFont(Font_n::size(12, static_cast<int>(FontWeight::Semibold)));
  titleLabel()->setTextAlignment(platform::TextAlignment::Center);
}

}  // namespace melvo
