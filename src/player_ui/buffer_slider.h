#pragma once
// The two small views of the transport controls: `BufferSlider`, the scrubber (a position
// slider over a passive slider that shows how much of the stream is buffered), and
// `BufferingView`, the ring spinner that fades in over the play button while the stream waits.
// Main thread only; the spinner queues its visual work on the main queue in call order.
#include <memory>
#include <optional>

#include "foundation_ui/mode_aware.h"
#include "platform/graphics/color.h"
#include "platform/ui/image_view.h"
#include "platform/ui/slider.h"

namespace melvo {

class BufferSlider : public BaseView {
 public:
  static constexpr const char* kNibName = "BufferSlider";
  // At or above this buffered fraction the rest of the track shows the buffer colour.
  static constexpr double kFullyBuffered = 0.99;

  explicit BufferSlider(const platform::Rect& frame = platform::Rect::zero()) : BaseView(frame) {}
  static std::shared_ptr<BufferSlider> create(const platform::Rect& frame) { return View::make<BufferSlider>(frame); }
  const char* className() const override { return "BufferSlider"; }
  std::string nibName() const override { return kNibName; }
  // The nib: a content view holding the buffer slider under the position slider, wired to the
  // owner's outlets when the owner is a BufferSlider. Registered by installPlayerUi.
  static void registerNib();

  void setupUI() override;
  // Keeps the content clear (the base view would paint the page background).
  void updateUIMode() override;

  void setColorWithSliderColor(const std::optional<platform::Color>& slider,
                               const std::optional<platform::Color>& buffer,
                               const std::optional<platform::Color>& track);
  void setPlayerProgressWithCurrentProgress(double seconds);
  void setBufferProgressWithBufferValue(double buffered, double duration);
  void setThumbImageWithNormalstate(platform::ImagePtr normal, platform::ImagePtr highlighted);
  // Forwarded to the position slider.
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events) {
    if (playerslider) playerslider->addTarget(target, method, events);
  }
  float getvalue() const { return playerslider ? playerslider->value() : 0; }
  float getmaxvalue() const { return playerslider ? playerslider->maximumValue() : 0; }
  // The maximum of both sliders; 0 also puts the track colour back on the unbuffered part.
  void setmaxvalueWithMaxvalue(float maximum);

  std::shared_ptr<platform::Slider> bufferslider;
  std::shared_ptr<platform::Slider> playerslider;
  platform::Color bufferingColor = platform::Color::grayColor();
  platform::Color trackcolor = platform::Color::lightGrayColor();
};

class BufferingView : public platform::View {
 public:
  static constexpr const char* kSpinKey = "bufferSpin";
  static constexpr double kFadeInDuration = 0.26;
  static constexpr double kFadeOutDuration = 0.21;
  static constexpr double kTurnDuration = 0.52;

  explicit BufferingView(const platform::Rect& frame);
  static std::shared_ptr<BufferingView> create(const platform::Rect& frame);
  const char* className() const override { return "BufferingView"; }

  void animate();
  void stop();
  void rebuildSpinAnimation();
  bool isAnimating() const { return isAnimating_; }
  const std::shared_ptr<platform::ImageView>& gutter() const { return gutter_; }
  const std::shared_ptr<platform::ImageView>& spinner() const { return spinner_; }

 private:
  void initUI();
  std::weak_ptr<BufferingView> weakSelf();
  std::shared_ptr<platform::ImageView> gutter_;
  std::shared_ptr<platform::ImageView> spinner_;
  platform::LayerAnimationPtr spin_;
  bool isAnimating_ = false;
};

}  // namespace melvo
