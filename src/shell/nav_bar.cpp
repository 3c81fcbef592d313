/*
 * Builds a navigation bar with its overlay views and keeps both in the colours of the current
 * mode. Creation leads through didCreate to initUI, which paints once, adds the overlays and
 * registers for mode switches. updateUIMode and forceDarkBar choose the colours, the look and
 * whether there is a back indicator, then hand them to `paint`. The mode's look comes through
 * appearanceForMode, which asks the looks kept in the World and has appearanceFor build one only
 * when none fits. Fade and shadow strength are set apart from the colours, as alphas of the
 * overlays.
 */
#include "shell/nav_bar.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "shell/framework_images.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/runtime/world.h"
#include "platform/text/font_registry.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {
constexpr double kNotchedStatusBarHeight = 44;
constexpr double kPlainStatusBarHeight = 20;
constexpr unsigned kFlexibleSize = platform::kAutoresizingFlexibleSize;

// The bar's look for each mode, kept by the World: every screen's opening asks for it, and its two
// fonts cost registry look-ups each time. A kept look stands while the colours it was made with
// and the registry's faces are the same; a mode switch finds the other mode's look, a face
// registered since builds it again. Taken from the World after its font registry, so it goes
// first at the World's end.
class KeptBarLooks {
 public:
  // Finds the slot by its colours first, then checks the faces. A slot with the right colours but
  // older faces is rebuilt in place, so the other mode's look survives; only unknown colours take
  // the slot at `next_`. The look is copied out while the lock is held.
  platform::NavigationBarAppearance lookFor(const platform::Color& background, const platform::Color& tint,
                                            const platform::FontRegistry& registry) {
    // Read before the look is built: a face registered meanwhile leaves the older number on the
    // slot, so the next call builds again.
    const std::uint64_t faces = registry.facesVersion();
    std::lock_guard<std::mutex> lock(mutex_);
    Kept* slot = nullptr;
    for (Kept& kept : kept_) {
      // An unused slot holds default colours that could equal the ones asked for, so it counts
      // only once it has a look.
      if (kept.look && kept.background == background && kept.tint == tint) slot = &kept;
    }
    if (slot == nullptr) {
      slot = &kept_[next_];
      // Moves only when a slot is replaced, going 0, 1, 0: a third pair of colours pushes out the
      // slot filled longest ago.
      next_ = (next_ + 1) % kept_.size();
    } else if (slot->faces == faces) {
      return *slot->look;
    }
    slot->background = background;
    slot->tint = tint;
    slot->faces = faces;
    slot->look = MelvoNavBar::appearanceFor(background, tint);
    return *slot->look;
  }

 private:
  struct Kept {
    platform::Color background;
    platform::Color tint;
    std::uint64_t faces = 0;
    std::optional<platform::NavigationBarAppearance> look;
  };
  // Guards `kept_` and `next_`, and stays locked during a build, so two callers don't build the
  // same look twice.
  std::mutex mutex_;
  std::array<Kept, 2> kept_;  // light and dark
  std::size_t next_ = 0;
};

}  // namespace

MelvoNavBar::MelvoNavBar(const platform::Rect& frame) : NavigationBar(frame) {}

std::shared_ptr<MelvoNavBar> MelvoNavBar::create(const platform::Rect& frame) {
  return View::make<MelvoNavBar>(frame);
}

void MelvoNavBar::didCreate() { initUI(); }

void MelvoNavBar::initUI() {
  translucent = true;
  // Runs before the overlays exist, which is why `paint` tests each for null and why they get
  // their colours again below.
  updateUIMode();
  shadowImage = platform::Image::blank(0, 0);
  const auto b = bounds();
  fadeMask_ = platform::View::create(b);
  fadeMask_->setAutoresizingMask(kFlexibleSize);
  fadeMask_->setBackgroundColor(Styles_n::bgColor());
  fadeMask_->setAlpha(0);
  fadeMask_->setUserInteractionEnabled(false);
  addSubview(fadeMask_);

  // The strip starts at the bar's bottom edge and the bevel half a point above the strip's top: on
  // a bar 44 high the strip covers 44 to 46 and the bevel 43.5 to 44. The flexible top margin
  // keeps the strip at that edge when the height changes. As the bevel is a subview, the strip's
  // alpha governs both.
  shadow_ = platform::View::create({0, b.height(), b.width(), kShadowStripHeight});
  shadow_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  shadow_->setUserInteractionEnabled(false);
  shadow_->setAlpha(0);
  bevel_ = platform::View::create({0, -kBevelHeight, b.width(), kBevelHeight});
  bevel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  bevel_->setBackgroundColor(Styles_n::bevelColor());
  bevel_->setUserInteractionEnabled(false);
  shadow_->addSubview(bevel_);
  addSubview(shadow_);
  registerForDarkMode();
}

void MelvoNavBar::paint(const platform::Color& barTint, const platform::Color& background,
                        const platform::Color& bevel, const platform::Color& tint,
                        const platform::NavigationBarAppearance& appearance, bool backIndicator) {
  setBarTintColor(barTint);
  if (fadeMask_) fadeMask_->setBackgroundColor(background);
  if (bevel_) bevel_->setBackgroundColor(bevel);
  setTintColor(tint);
  setTitleTextAttributes(appearance.titleTextAttributes);
  if (statusBarFill_) statusBarFill_->setBackgroundColor(background);
  // Passing nullptr removes an indicator that an earlier mode paint has set; the next updateUIMode
  // puts it back.
  setBackIndicatorImage(backIndicator ? shell_images::templateImage(kBackIndicatorImage) : nullptr);
  setStandardAppearance(appearance);
  compactAppearance = appearance;
  setScrollEdgeAppearance(appearance);
}

platform::NavigationBarAppearance MelvoNavBar::appearanceFor(const platform::Color& background,
                                                             const platform::Color& tint) {
  platform::NavigationBarAppearance appearance;
  // Has to come first, as it fills in the default background that the lines below replace.
  appearance.configureWithDefaultBackground();
  appearance.backgroundColor = background;
  appearance.shadowImage = nullptr;
  appearance.shadowColor = std::nullopt;
  appearance.titleTextAttributes.font = Font_n::navBarTitle();
  appearance.titleTextAttributes.foregroundColor = tint;
  appearance.buttonTitleTextAttributes.font = Font_n::navBarButton();
  return appearance;
}

platform::NavigationBarAppearance MelvoNavBar::appearanceForMode() {
  const platform::Color background = Styles_n::bgColor();
  const platform::Color tint = Styles_n::fillColor();
  if (!platform::World::exists()) return appearanceFor(background, tint);
  platform::World& world = platform::World::current();
  // Fetched in its own statement: written as an argument of the call below, it would be fetched
  // after KeptBarLooks and reverse the order the two need.
  const platform::FontRegistry& registry = world.service<platform::FontRegistry>();
  return world.service<KeptBarLooks>().lookFor(background, tint, registry);
}

void MelvoNavBar::updateUIMode() {
  paint(Styles_n::navColor(), Styles_n::bgColor(), Styles_n::bevelColor(), Styles_n::fillColor(), appearanceForMode(),
        true);
}

// Builds its look directly, since passing these colours to lookFor would push a mode's look out of
// its slot. Nothing records that the bar was forced dark, so the next updateUIMode paints over it.
void MelvoNavBar::forceDarkBar() {
  const platform::Color background = platform::Color::fromInt(0x121212);
  const platform::Color tint = platform::Color::whiteColor();
  paint(platform::Color::rgb(24 / 255.0f, 27 / 255.0f, 37 / 255.0f), background, platform::Color::grey(1, 0.12f), tint,
        appearanceFor(background, tint), false);
}

void MelvoNavBar::setShadowAlpha(double alpha) {
  if (shadow_) shadow_->setAlpha(static_cast<platform::CGFloat>(alpha));
}

double MelvoNavBar::getShadowAlpha() const { return shadow_ ? shadow_->alpha() : 0; }

// The fill is made once, in the view of the first screen passed; later calls only unhide it there,
// whatever `vc` they bring.
void MelvoNavBar::showStatusBarFill(platform::ViewController& vc) {
  if (!statusBarFill_) {
    const auto width = static_cast<platform::CGFloat>(platform::Screen::main().bounds().width());
    statusBarFill_ = platform::View::create({0, 0, width, static_cast<platform::CGFloat>(getStatusBarHeight())});
    statusBarFill_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
    statusBarFill_->setBackgroundColor(Styles_n::bgColor());
    vc.view()->addSubview(statusBarFill_);
  }
  statusBarFill_->setHidden(false);
}

void MelvoNavBar::setFade(double fade) {
  if (!fadeMask_) return;
  fadeMask_->setAlpha(static_cast<platform::CGFloat>(fade));
  // The comparison is strict: a fade of 0.21 still lets touches through to the bar, 0.22 stops
  // them.
  fadeMask_->setUserInteractionEnabled(fade > kFadeTouchThreshold);
}

double MelvoNavBar::getStatusBarHeight() { return platform::Application::shared().statusBarHeight(); }

double MelvoNavBar::getDefaultStatusBarHeight() {
  // A desktop window has no status bar to leave room for.
  if (!platform::Application::shared().keyWindowShowsStatusBar()) return 0;
  const auto& window = MelvoSDKDelegate::doorway().window;
  const double top = window ? window->windowSafeAreaInsets().top : platform::Screen::main().safeAreaInsets().top;
  // Gives a fixed height, not the measured inset: a top of 47 answers 44, and a top of exactly 20
  // answers 20.
  return top > 20 ? kNotchedStatusBarHeight : kPlainStatusBarHeight;
}

}  // namespace melvo
