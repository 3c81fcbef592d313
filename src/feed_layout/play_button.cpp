/*
 * Builds a circular button from a platform button with two image views stacked inside it. The
 * factories construct the view and then run initUI, which creates those three members, so a
 * directly constructed object has none of them until initUI is called. The colour setters do
 * nothing before that point. An optional shadow belongs to the outer view, while clipping to the
 * circle happens on the inner button.
 */
#include "feed_layout/play_button.h"

#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation_ui/image_processing.h"
#include "shell/framework_images.h"

namespace melvo {

MelvoPlayButton::MelvoPlayButton() : platform::View(platform::Rect(0, 0, kSide, kSide)) {}

std::shared_ptr<MelvoPlayButton> MelvoPlayButton::create() {
  auto view = std::make_shared<MelvoPlayButton>();
  view->initUI();
  return view;
}

std::shared_ptr<MelvoPlayButton> MelvoPlayButton::createFlat() {
  auto view = std::make_shared<MelvoPlayButton>();
  view->initUI(false);
  return view;
}

std::shared_ptr<MelvoPlayButton> MelvoPlayButton::createFlatSmall() {
  auto view = std::make_shared<MelvoPlayButton>();
  view->initUI(false, kSmallSide);
  return view;
}

void MelvoPlayButton::initUI() { initUI(true); }

void MelvoPlayButton::initUI(bool shadowed) { initUI(shadowed, kSide); }

void MelvoPlayButton::initUI(bool shadowed, platform::CGFloat side) {
  setFrame(platform::Rect(0, 0, side, side));
  // Half the side turns the square into a circle: 49 gives 24.5, 41 gives 20.5.
  layer().setCornerRadius(side / 2);
  if (shadowed) {
    Layout::addSoftShadowTo(this);
    layer().setShadowOpacity(kShadowOpacity);
  }

  // The flexible mask makes the button follow later frame changes of this view, which useSmallSize
  // relies on.
  button_ = platform::Button::create(bounds());
  button_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  button_->layer().setCornerRadius(side / 2);
  // The state backgrounds are square images, so without clipping their corners would show outside
  // the circle.
  button_->setClipsToBounds(true);
  setBtnColor(Styles_n::highlightColor());
  setBtnTapColor(Styles_n::tapColor(Styles_n::highlightColor()).value_or(Styles_n::highlightColor()));

  const platform::Rect frame = this->frame();
  wave_ = std::make_shared<platform::ImageView>(frame);
  wave_->setImage(shell_images::templateImage(kWaveImage));
  // With a clear tint the template image stays invisible until a caller tints it through
  // waveView().
  wave_->setTintColor(platform::Color::clearColor());
  wave_->setUserInteractionEnabled(false);

  const platform::CGFloat h = frame.height();
  const platform::CGFloat w = frame.width();
  // At side 49 this is x 7.84, y 7.35 and 34.3 square, so its centre lies near (25, 24.5), half a
  // point right of the middle.
  icon_ = std::make_shared<platform::ImageView>(platform::Rect(h * 0.16f, h * 0.15f, h * 0.7f, w * 0.7f));
  icon_->setImage(shell_images::templateImage(kPlayImage));
  icon_->setContentMode(platform::ContentMode::Center);
  icon_->setTintColor(platform::Color::whiteColor());
  icon_->setUserInteractionEnabled(false);

  button_->addSubview(wave_);
  button_->addSubview(icon_);
  addSubview(button_);
}

void MelvoPlayButton::useSmallSize() {
  const platform::Point origin = frame().origin;
  setFrame(platform::Rect(origin.x, origin.y, kSmallSide, kSmallSide));
  layer().setCornerRadius(kSmallSide / 2);
  // Autoresizing changes the button's size but not its corner radius, so the radius is set by
  // hand.
  if (button_) button_->layer().setCornerRadius(kSmallSide / 2);
}

void MelvoPlayButton::setBtnColor(const platform::Color& color) {
  if (button_) button_->setBackgroundImage(Util_n::imageFromColor(color), platform::kControlStateNormal);
}

void MelvoPlayButton::setBtnTapColor(const platform::Color& color) {
  if (button_) button_->setBackgroundImage(Util_n::imageFromColor(color), platform::kControlStateHighlighted);
}

void MelvoPlayButton::setIconColor(const platform::Color& color) {
  if (icon_) icon_->setTintColor(color);
}

}  // namespace melvo
