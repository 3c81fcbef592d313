/*
 * Shows playback position over buffered progress, and a turning ring while playback waits.
 * `registerNib` has to run before a `BufferSlider` can load its content; it supplies the two
 * sliders, which `setupUI` then fits and configures. Position and buffer values are passed on
 * unscaled, so they must be in the unit of the maximum set through `setmaxvalueWithMaxvalue`.
 * `BufferingView` works apart from the scrubber: `animate` and `stop` queue their work on the main
 * queue and share `isAnimating_` and the view's opacity as state.
 */
#include "player_ui/buffer_slider.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/colors.h"
#include "platform/runtime/dispatch.h"
#include "platform/ui/nib_registry.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {
constexpr const char* kBufferGutterImage = "Player Buffer Gutter";
constexpr const char* kBufferSpinnerImage = "Player Buffer Spinner";
// How strongly the spinner's track shows the teal.
constexpr float kTrackAlpha = 0.35f;
}  // namespace

// ---------------------------------------------------------------- BufferSlider

void BufferSlider::registerNib() {
  platform::NibRegistry::shared().registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    // The size is only a starting value; `setupUI` fits both sliders to the content view's real
    // bounds.
    auto content = platform::View::create({0, 0, 100, 18});
    auto buffer = platform::Slider::create(content->bounds());
    auto position = platform::Slider::create(content->bounds());
    for (const auto& slider : {buffer, position}) {
      slider->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
      content->addSubview(slider);
    }
    // The owner is the view that loads the nib (a View handed over as an untyped pointer).
    if (auto view = std::static_pointer_cast<platform::View>(owner)) {
      // An owner of another class still gets the content view, but no outlets are set on it. This
      // is also why the other methods test the slider pointers before use.
      if (auto* self = dynamic_cast<BufferSlider*>(view.get())) {
        self->bufferslider = buffer;
        self->playerslider = position;
      }
    }
    return std::vector<platform::ViewPtr>{content};
  });
}

void BufferSlider::setupUI() {
  BaseView::setupUI();
  if (contentView()) {
    for (const auto& slider : {bufferslider, playerslider}) {
      if (slider) slider->setFrame(contentView()->bounds());
    }
  }
  // Only the buffer slider's track shows: it takes no touches and has no visible thumb.
  if (bufferslider) {
    bufferslider->setEnabled(false);
    bufferslider->setUserInteractionEnabled(false);
    bufferslider->setThumbTintColor(platform::Color::clearColor());
    bufferslider->setTintColor(platform::Color::clearColor());
    // Both sliders run from 0 to 1 until a real maximum is set.
    bufferslider->setMaximumValue(1.0f);
  }
  if (playerslider) playerslider->setMaximumValue(1.0f);
  if (contentView()) contentView()->setBackgroundColor(platform::Color::clearColor());
}

void BufferSlider::updateUIMode() {
  if (contentView()) contentView()->setBackgroundColor(platform::Color::clearColor());
}

void BufferSlider::setColorWithSliderColor(const std::optional<platform::Color>& slider,
                                           const std::optional<platform::Color>& buffer,
                                           const std::optional<platform::Color>& track) {
  if (playerslider) {
    playerslider->setMinimumTrackTintColor(slider);
    playerslider->setTintColor(slider);
    // The clear part right of the thumb lets the buffer slider underneath show through.
    playerslider->setMaximumTrackTintColor(platform::Color::clearColor());
  }
  if (bufferslider) {
    bufferslider->setMinimumTrackTintColor(buffer);
    bufferslider->setMaximumTrackTintColor(track);
  }
  // Missing colours reach the sliders as they are, while the stored copies fall back to grey and
  // light grey. `setBufferProgressWithBufferValue` paints from the copies.
  bufferingColor = buffer.value_or(platform::Color::grayColor());
  trackcolor = track.value_or(platform::Color::lightGrayColor());
}

void BufferSlider::setPlayerProgressWithCurrentProgress(double seconds) {
  if (playerslider) playerslider->setValue(static_cast<float>(seconds));
}

void BufferSlider::setBufferProgressWithBufferValue(double buffered, double duration) {
  if (!bufferslider) return;
  bufferslider->setValue(static_cast<float>(buffered));
  // With a duration of 200, 199 buffered gives 0.995 and the rest of the track takes the buffer
  // colour, so no sliver stays at the end; 190 gives 0.95 and keeps the track colour. A zero
  // duration is never divided by and counts as not full.
  const bool full = duration > 0 && buffered / duration >= kFullyBuffered;
  bufferslider->setMaximumTrackTintColor(full ? bufferingColor : trackcolor);
  bufferslider->setNeedsDisplay();
}

void BufferSlider::setThumbImageWithNormalstate(platform::ImagePtr normal, platform::ImagePtr highlighted) {
  if (!playerslider) return;
  playerslider->setThumbImage(std::move(normal), platform::kControlStateNormal);
  playerslider->setThumbImage(std::move(highlighted), platform::kControlStateHighlighted);
}

void BufferSlider::setmaxvalueWithMaxvalue(float maximum) {
  for (const auto& slider : {playerslider, bufferslider}) {
    if (slider) slider->setMaximumValue(maximum);
  }
  // Clears a fully buffered look left by the previous item.
  if (maximum == 0 && bufferslider) bufferslider->setMaximumTrackTintColor(trackcolor);
}

// ---------------------------------------------------------------- BufferingView

BufferingView::BufferingView(const platform::Rect& frame) : View(frame) {}

std::shared_ptr<BufferingView> BufferingView::create(const platform::Rect& frame) {
  auto view = std::make_shared<BufferingView>(frame);
  view->initUI();
  return view;
}

std::weak_ptr<BufferingView> BufferingView::weakSelf() { return std::static_pointer_cast<BufferingView>(shared()); }

void BufferingView::initUI() {
  gutter_ = platform::ImageView::create(bounds());
  gutter_->setImage(shell_images::templateImage(kBufferGutterImage));
  spinner_ = platform::ImageView::create(bounds());
  spinner_->setImage(shell_images::templateImage(kBufferSpinnerImage));
  for (const auto& view : {gutter_, spinner_}) {
    view->setTintColor(Styles_n::highlightColor());
    view->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    // Round rings stay round over a button that is not quite square.
    view->setContentMode(platform::ContentMode::ScaleAspectFit);
  }
  // The track in a faint teal, so the turning ring stands out on it.
  gutter_->setTintColor(Styles_n::highlightColor().withAlpha(kTrackAlpha));
  // The spinner sits inside the gutter, so the gutter is made faint through its tint; lowering its
  // opacity would dim the spinner as well.
  gutter_->addSubview(spinner_);
  addSubview(gutter_);
  // Touches go through to the button underneath.
  setUserInteractionEnabled(false);
  setAlpha(0);
}

void BufferingView::animate() {
  if (isAnimating_) return;
  // Set at once, not in the queued block, so repeated calls before the block runs queue a single
  // fade-in.
  isAnimating_ = true;
  platform::DispatchQueue::main().async([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    self->rebuildSpinAnimation();
    View::animate(kFadeInDuration, [self] { self->setAlpha(1); });
  });
}

void BufferingView::rebuildSpinAnimation() {
  // The animation object is built once and reused. It ends at a full circle, which looks the same
  // as its start, so the repeats join without a jump. A turn takes 0.52 s, and the repeat count is
  // in effect endless: `stop` has to remove the animation.
  if (!spin_) {
    spin_ = std::make_shared<platform::LayerAnimation>("transform.rotation");
    spin_->fromValue = 0.0;
    spin_->toValue = 2 * std::numbers::pi;
    spin_->duration = kTurnDuration;
    spin_->repeatCount = std::numeric_limits<float>::max();
  }
  spinner_->layer().addAnimation(spin_, kSpinKey);
}

void BufferingView::stop() {
  platform::DispatchQueue::main().async([weak = weakSelf()] {
    auto self = weak.lock();
    // Zero opacity means the ring is already hidden or fading out, so a second `stop` does
    // nothing. In `animate` followed by `stop`, the fade-in block runs first and has set the
    // opacity to 1 by the time this is read.
    if (!self || self->alpha() == 0) return;
    self->isAnimating_ = false;
    View::animate(
        kFadeOutDuration, 0, platform::kAnimationCurveLinear, [self] { self->setAlpha(0); },
        [weak = std::weak_ptr<BufferingView>(self)](bool) {
          auto view = weak.lock();
          if (!view) return;
          // Removed only after the fade-out, or the ring would stand still while it can still be
          // seen.
          view->spinner_->layer().removeAnimation(kSpinKey);
          view->isAnimating_ = false;
        });
  });
}

}  // namespace melvo
