/*
 * Sets up two buttons, one with an animated icon and one with a fixed text title. The first keeps
 * two circular views hidden at zero size behind its icon, and its animation grows them, rocks the
 * whole button and then returns them to that hidden state. Both factories run initUI after
 * construction, and the animation depends on the circles it creates. Outside the animation,
 * availability alone chooses between the two icon tints.
 */
#include "feed_layout/vek_tune_buttons.h"

#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/numeric.h"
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
// The animation has four steps of this length after the start delay, so a full run takes 0.5 + 4 *
// 0.5 = 2.5 seconds.
constexpr double kVekTuneStepDuration = 0.5;
constexpr double kVekTuneStartDelay = 0.5;
constexpr double kVekTuneWobbleDegrees = 20;
constexpr platform::CGFloat kVekTuneDiscSize = 45;
constexpr platform::CGFloat kVekTuneRingSize = 49;

// A square of the side centred on the point, with the matching corner radius.
void vekTuneCircleAt(platform::View& view, const platform::Point& center, platform::CGFloat side) {
  // For a centre at x = 22 and side 45 the left edge is 22 - 22.5 = -0.5, so a circle can reach
  // slightly outside its parent.
  view.setFrame(platform::Rect(center.x - side / 2, center.y - side / 2, side, side));
  view.layer().setCornerRadius(side / 2);
}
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

  // The circles start as zero-size views on the icon's centre, so that they later grow outwards
  // from it. They take no touches, which leaves those to the button.
  const platform::Point center = imageView()->center();
  const auto hiddenAt = [&center] {
    auto view = platform::View::create(platform::Rect::zero());
    view->setCenter(center);
    view->setAlpha(0);
    view->layer().setCornerRadius(view->bounds().width() / 2);
    view->setUserInteractionEnabled(false);
    return view;
  };
  disc_ = hiddenAt();
  disc_->setBackgroundColor(Styles_n::highlightColor());
  disc_->layer().setBorderColor(platform::Color::whiteColor());
  disc_->layer().setBorderWidth(2.0f);
  ring_ = hiddenAt();
  ring_->setBackgroundColor(platform::Color::clearColor());
  ring_->layer().setBorderColor(Styles_n::highlightColor());
  ring_->layer().setBorderWidth(2.5f);
  addSubview(disc_);
  addSubview(ring_);
  // The circles were added after the image view and would cover the icon once they grow.
  bringSubviewToFront(imageView());
}

void VekTuneButton::isVekTuneAvailable(bool available) {
  isAvailable_ = available;
  setImage(shell_images::templateImage(available ? kAvailableImage : kUnavailableImage));
  applyTint();
}

// The tint is applied again after the base class has handled the selection, so it keeps following
// availability and not the selected state.
void VekTuneButton::setSelected(bool selected) {
  platform::Button::setSelected(selected);
  applyTint();
}

void VekTuneButton::applyTint() {
  imageView()->setTintColor(isAvailable_ ? Styles_n::highlightColor() : Styles_n::itemMetaColor());
}

void VekTuneButton::animateVekTuneButton() {
  // The steps hold only a weak pointer, so a running animation does not keep the button alive. If
  // it is released midway, the remaining steps find nothing and do nothing.
  std::weak_ptr<VekTuneButton> weak = std::static_pointer_cast<VekTuneButton>(shared());
  const auto grow = [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The centre is read when the step runs, not when the animation is requested, so a layout
    // change during the delay is taken into account.
    const platform::Point center = self->imageView()->center();
    vekTuneCircleAt(*self->disc_, center, kVekTuneDiscSize);
    vekTuneCircleAt(*self->ring_, center, kVekTuneRingSize);
    self->disc_->setAlpha(1);
    self->ring_->setAlpha(1);
    self->imageView()->setTintColor(platform::Color::whiteColor());
  };
  const auto turn = [weak](double degrees) {
    return [weak, degrees] {
      if (auto self = weak.lock()) {
        // The rotation is added to the current transform: the first turn leads to -20 degrees and
        // the second, by +20, back to 0.
        self->setTransform(self->transform().rotatedBy(static_cast<platform::CGFloat>(Util_n::degreesToRadians(degrees))));
      }
    };
  };
  const auto settle = [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Resetting to identity clears what rounding may have left after the two opposite turns.
    self->setTransform(platform::AffineTransform::identity());
    const platform::Point center = self->imageView()->center();
    for (const auto& view : {self->disc_, self->ring_}) {
      // Collapsing the circles onto the icon's centre restores the state initUI set up, so the
      // next run can grow them again.
      view->setFrame(platform::Rect(center.x, center.y, 0, 0));
      view->setAlpha(0);
      view->layer().setCornerRadius(0);
    }
    self->imageView()->setTintColor(Styles_n::highlightColor());
  };
  // Each step starts when the one before completes, finished or not.
  View::animate(kVekTuneStepDuration, kVekTuneStartDelay, platform::kAnimationCurveLinear, grow,
                [turn, settle](bool) {
                  // The completion blocks are nested because each turn builds on the transform
                  // left by the one before. Started together, the steps would not play as a
                  // sequence.
                  View::animate(kVekTuneStepDuration, turn(-kVekTuneWobbleDegrees), [turn, settle](bool) {
                    View::animate(kVekTuneStepDuration, turn(kVekTuneWobbleDegrees), [settle](bool) {
                      View::animate(kVekTuneStepDuration, settle);
                    });
                  });
                });
}

CurrentVekTuneButton::CurrentVekTuneButton()
    : platform::Button(platform::Rect(0, 0, kRemoveButtonWidth, kRemoveButtonHeight)) {}

std::shared_ptr<CurrentVekTuneButton> CurrentVekTuneButton::create() {
  auto button = std::make_shared<CurrentVekTuneButton>();
  button->initUI();
  return button;
}

// Everything here has a fixed size and colour, so unlike the button above it does not depend on
// the layout's row height.
void CurrentVekTuneButton::initUI() {
  setFrame(platform::Rect(0, 0, kRemoveButtonWidth, kRemoveButtonHeight));
  // The same value for red, green and blue, 18/255 or about 0.07, gives an opaque near-black grey
  // behind the white title.
  setBackgroundColor(platform::Color::rgb(kRemoveButtonGrey, kRemoveButtonGrey, kRemoveButtonGrey, 1));
  setTitle(std::string(kRemoveTitle));
  setTitleColor(platform::Color::whiteColor());
  titleLabel()->setFont(Font_n::size(12, static_cast<int>(FontWeight::Semibold)));
  titleLabel()->setTextAlignment(platform::TextAlignment::Center);
}

}  // namespace melvo
