#pragma once
// `MelvoNavBar`, the framework's navigation bar: the bar class of the root navigation
// controllers, and the measuring bar every base screen keeps off screen (its `navBar`). It paints
// itself for the light or dark mode and repaints on every mode switch, and carries a fade mask
// over the bar, a hairline bevel inside a shadow strip below its bottom edge, and an optional
// status-bar fill.
#include <memory>

#include "foundation_ui/mode_aware.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"

namespace melvo {

class MelvoNavBar : public platform::NavigationBar, public DarkModeProtocol {
 public:
  static constexpr const char* kBackIndicatorImage = "Icon Back Button";
  static constexpr const char* kBackIndicatorMaskImage = "Back Button Mask";
  // Above this fade the mask takes touches (below, they pass through to the bar).
  static constexpr double kFadeTouchThreshold = 0.21;
  static constexpr platform::CGFloat kShadowStripHeight = 2;
  static constexpr platform::CGFloat kBevelHeight = 0.5;

  explicit MelvoNavBar(const platform::Rect& frame = platform::Rect::zero());
  // make<MelvoNavBar>(frame): initWithFrame: (the bar is built in didCreate).
  static std::shared_ptr<MelvoNavBar> create(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "MelvoNavBar"; }
  void didCreate() override;

  void initUI();
  void updateUIMode() override;
  void setShadowAlpha(double alpha);
  double getShadowAlpha() const;
  void forceDarkBar();
  // The look the bar takes for its mode (its fill behind, its texts in `tint`), what a screen
  // reads of it without making a bar. The mode's look is built once per mode and kept until the
  // colours or the registered font faces change.
  static platform::NavigationBarAppearance appearanceFor(const platform::Color& background,
                                                         const platform::Color& tint);
  static platform::NavigationBarAppearance appearanceForMode();
  void showStatusBarFill(platform::ViewController& vc);
  void setFade(double fade);
  // The application's current status-bar height.
  static double getStatusBarHeight();
  // 44 when the application object's window has a top safe-area inset above 20, else 20.
  static double getDefaultStatusBarHeight();

  const platform::ViewPtr& fadeMask() const { return fadeMask_; }
  const platform::ViewPtr& shadow() const { return shadow_; }
  const platform::ViewPtr& bevel() const { return bevel_; }
  const platform::ViewPtr& statusBarFill() const { return statusBarFill_; }

 private:
  // Paints with the given colours and look; the back indicator only for the mode's paint.
  void paint(const platform::Color& barTint, const platform::Color& background, const platform::Color& bevel,
             const platform::Color& tint, const platform::NavigationBarAppearance& appearance, bool backIndicator);

  platform::ViewPtr fadeMask_;
  platform::ViewPtr shadow_;
  platform::ViewPtr bevel_;
  platform::ViewPtr statusBarFill_;
};

using MelvoNavBarPtr = std::shared_ptr<MelvoNavBar>;

}  // namespace melvo
