/*
 * Builds the slider's two track images by hand in an off-screen context and installs them on each
 * layout pass. initUI sets the shared thumb images and the default marks, then layoutSubviews
 * passes the bounds to drawRect. The mark fields are plain data that drawRect reads, so a changed
 * position, colour or length shows only once the slider is laid out or drawn again.
 */
#include "callertunes/progress_slider.h"

#include "foundation/colors.h"
#include "shell/framework_images.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/appearance_registry.h"
#include "platform/ui/screen.h"

namespace melvo {

namespace {
namespace pf = platform;

}  // namespace

ProgressSlider::ProgressSlider(const pf::Rect& frame) : Slider(frame) {}

// The constructor alone leaves markPositions empty and the thumbs unset, so sliders are made here,
// where initUI also runs.
std::shared_ptr<ProgressSlider> ProgressSlider::create(const pf::Rect& frame) {
  auto slider = std::make_shared<ProgressSlider>(frame);
  slider->initUI();
  return slider;
}

void ProgressSlider::initUI() {
  // On the appearance: every slider made from now on takes these thumbs.
  auto& appearance = pf::AppearanceRegistry::shared();
  appearance.set(pf::Slider::kAppearanceClass, pf::Slider::kThumbImageProperty, shell_images::templateImage(kThumbImage),
                 pf::kControlStateNormal);
  appearance.set(pf::Slider::kAppearanceClass, pf::Slider::kThumbImageProperty, shell_images::templateImage(kThumbTapImage),
                 pf::kControlStateHighlighted);
  setTintColor(Styles_n::highlightColor());
  markColor = pf::Color::clearColor();
  markWidth = 3;
  markPositions = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  durationLength = 100;
  setIsAccessibilityElement(true);
  accessibilityLabel = kAccessibilityLabel;
}

void ProgressSlider::layoutSubviews() {
  Slider::layoutSubviews();
  drawRect(bounds());
}

void ProgressSlider::drawRect(const pf::Rect& rect) {
  const pf::Rect track = rect.insetBy(0, kTrackInset);
  const pf::CGFloat w = track.width();
  const pf::CGFloat h = track.height();
  // The inset takes 9.5 from the top and the bottom, so bounds 31 high leave a track of 12, and
  // bounds of 19 or less draw nothing and keep the earlier images.
  if (w <= 0 || h <= 0) return;
  pf::DrawingContext ctx({w, h}, false, pf::Screen::main().scale());
  if (!ctx.isValid()) return;
  const pf::Rect lower{0, h / 2, w, h / 2};
  ctx.fillRect(lower, pf::Color::clearColor());
  // A zero or negative length would divide by zero or mirror the marks, so 1 stands in.
  const double length = durationLength > 0 ? durationLength : 1;
  for (double p : markPositions) {
    // With a width of 300 and a length of 100, position 30 lands at x = 90.
    const auto x = static_cast<pf::CGFloat>(w * p / length);
    pf::Path mark;
    mark.moveTo({x, h / 2 - 0.5f});
    mark.lineTo({x, h / 2 + 0.5f});
    ctx.strokePath(mark, markColor, static_cast<pf::CGFloat>(markWidth));
  }
  const pf::EdgeInsets caps{kCapInset, 0, kCapInset, 0};
  if (auto marked = ctx.image()) setMaximumTrackImage(marked->resizableWithCapInsets(caps), pf::kControlStateNormal);
  // The unfilled side's image is taken before this fill; filling earlier would put the highlight
  // on both sides of the thumb.
  ctx.fillRect(lower, Styles_n::highlightColor());
  if (auto filled = ctx.image()) setMinimumTrackImage(filled->resizableWithCapInsets(caps), pf::kControlStateNormal);
}

}  // namespace melvo
