/*
 * Turns scroll and drag callbacks into a refresh cycle. addRefreshTo attaches the control;
 * scrollViewDidScroll then measures the pull, opens the band and arms `shouldRefresh_`, and
 * scrollViewDidEndDragging either starts the refresh or takes the ring away. startRefreshing
 * pushes the content down and runs the action, and the refresh lasts until endRefreshing is
 * called. That animates the inset back, and doneRefreshing then clears the flags for the next
 * pull.
 */
#include "shell/pull_to_refresh.h"

#include <cmath>
#include <numbers>

#include "foundation/colors.h"
#include "foundation_ui/view_factory.h"
#include "shell/framework_images.h"
#include "shell/base_view_controller.h"
#include "shell/faux_nav.h"

namespace melvo {

namespace {
constexpr double kRingPopDuration = 0.4875;
constexpr double kRingPopDamping = 0.42;
constexpr double kCancelDuration = 0.21;
constexpr double kBurstDuration = 0.1764;
constexpr platform::CGFloat kBurstScale = 2.1f;
constexpr platform::CGFloat kReadyStartScale = 0.48f;
constexpr double kEndDamping = 0.57;

std::shared_ptr<platform::ImageView> templateImageView(const char* name, const platform::Rect& frame) {
  auto view = platform::ImageView::create(frame);
  view->setImage(shell_images::templateImage(name));
  view->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  view->setTintColor(Styles_n::fillColor());
  return view;
}
}  // namespace

MelvoRefresh::MelvoRefresh() : View(platform::Rect::zero()) {}

void MelvoRefresh::addRefreshTo(const std::shared_ptr<MelvoVC_n>& screen, std::function<void()> block) {
  if (!screen || !screen->childScrollView || !block) return;
  // Puts the trigger back to 90, so setRefreshThreshold has an effect only when called after this.
  refreshTrigger_ = kDefaultTrigger;
  navBarH_ = screen->fauxNav ? screen->fauxNav->bounds().height() : 0;
  isRefreshing = false;
  isEnabled = true;
  // Screen and scroll view are held weakly: initUI makes this control a subview of the scroll
  // view, and a strong pointer back would keep both alive.
  targetVC_ = screen;
  container_ = screen->childScrollView;
  // Taken before any refresh pushes the content down, as endRefreshing restores exactly these
  // insets.
  originalInsets_ = screen->childScrollView->contentInset();
  action = std::move(block);
  initUI();
}

void MelvoRefresh::initUI() {
  auto container = container_.lock();
  if (!container) return;
  setFrame({0, 0, container->bounds().width(), 0});
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  setClipsToBounds(true);
  setBackgroundColor(Styles_n::subtleColor());
  setHidden(true);

  const platform::CGFloat width = bounds().width();
  // Centred on the band's top edge: with a side of 39 it starts at y -19.5. The band has no height
  // yet and clips, so nothing shows until a pull opens it.
  icon_ = platform::View::create({(width - kIconSide) / 2, (0 - kIconSide) / 2, kIconSide, kIconSide});
  icon_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin);
  icon_->setUserInteractionEnabled(false);
  const platform::Rect inner{0, 0, kIconSide, kIconSide};
  iconPull_ = templateImageView(kPullImage, inner);
  iconReady_ = templateImageView(kReadyImage, inner);
  iconReady_->setAlpha(0);
  iconBorder_ = platform::View::create(inner);
  iconBorder_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  iconBorder_->layer().setCornerRadius(kIconSide / 2);
  iconBorder_->layer().setBorderWidth(1);
  iconBorder_->layer().setBorderColor(Styles_n::headerSubtitleColor());
  iconBorder_->setAlpha(0);
  iconBorder_->setTransform(iconBorderHide_);
  icon_->addSubview(iconPull_);
  icon_->addSubview(iconReady_);
  icon_->addSubview(iconBorder_);
  addSubview(icon_);
  container->addSubview(shared());
}

void MelvoRefresh::updateUIMode() {
  setBackgroundColor(Styles_n::subtleColor());
  if (iconPull_) iconPull_->setTintColor(Styles_n::fillColor());
  if (iconReady_) iconReady_->setTintColor(Styles_n::fillColor());
  if (iconBorder_) iconBorder_->layer().setBorderColor(Styles_n::headerSubtitleColor());
}

void MelvoRefresh::enableRefresh(bool enabled) {
  isEnabled = enabled;
  setHidden(!enabled);
}

void MelvoRefresh::scrollViewDidScroll(platform::ScrollView& s) {
  if (!isEnabled || !icon_) return;
  // The content's top edge rests below the bars: the kit's adjusted inset (the screen's own
  // inset plus the bars over the scroll view) is where a pull starts.
  const double pull = s.contentOffset().y + navBarH_ + s.adjustedContentInset().top;
  if (pull < 0) {
    setHidden(false);
    auto b = bounds();
    setFrame({frame().minX(), b.origin.y, b.size.width, static_cast<platform::CGFloat>(pull)});
    // Half the pull keeps the icon in the middle of the band: a pull of 80 moves its centre to 40.
    double t = std::fabs(pull) / 2;
    if (isRefreshing) {
      if (auto c = container_.lock()) t += c->contentInset().top / 2;
    }
    icon_->setTransform(platform::AffineTransform::translation(0, static_cast<platform::CGFloat>(t)));
    const double d = -pull;
    if (!isRefreshing) iconPull_->setAlpha(static_cast<platform::CGFloat>(d / refreshTrigger_));
    if (d > refreshTrigger_) {
      // Stays false during a refresh, so a second long pull can't start another. `prepped_`
      // outlasts a dip below the trigger, so the ring and the haptic tap come once per drag.
      shouldRefresh_ = !isRefreshing;
      if (!isRefreshing && !prepped_) prepareForRefresh();
    } else {
      shouldRefresh_ = false;
    }
  } else {
    // The content is no longer pulled: a release from here refreshes nothing. The content may
    // come back to rest in one step (no bounce in between to pass short of the trigger), and a
    // flag left set would start a refresh at the end of the next drag along the page, whose end
    // scrolls the page back to the top.
    shouldRefresh_ = false;
    // During a refresh the content rests at a pull of 0 under its larger inset, and the spinning
    // icon has to stay visible there.
    if (!isRefreshing) setHidden(true);
  }
}

void MelvoRefresh::prepareForRefresh() {
  if (prepped_) return;
  prepped_ = true;
  Util_n::haptic(ImpactFeedbackStyle::Heavy);
  auto ring = iconBorder_;
  View::animate(kRingPopDuration, 0, kRingPopDamping, 0, platform::kAnimationCurveLinear, [ring] {
    ring->setAlpha(1);
    ring->setTransform(platform::AffineTransform::identity());
  });
}

void MelvoRefresh::scrollViewWillBeginDragging(platform::ScrollView&) { isDragging_ = true; }

// Starts a refresh only if the drag's beginning was seen and the last scroll position was past the
// trigger; a release short of it undoes the ring.
void MelvoRefresh::scrollViewDidEndDragging(platform::ScrollView&) {
  const bool dragging = isDragging_;
  const bool should = shouldRefresh_;
  if (dragging && should) {
    isDragging_ = false;
    startRefreshing();
  } else if (!should) {
    cancelPreppedRefresh();
  }
}

void MelvoRefresh::cancelPreppedRefresh() {
  prepped_ = false;
  if (!iconBorder_) return;
  auto ring = iconBorder_;
  const auto hide = iconBorderHide_;
  // The ring shrinks only after it has faded, so it vanishes at its full size and the next pop
  // starts small again.
  View::animate(kCancelDuration, [ring] { ring->setAlpha(0); }, [ring, hide](bool) { ring->setTransform(hide); });
}

void MelvoRefresh::startRefreshing() {
  if (isRefreshing) return;
  // Set, like the inset, before the action runs: an action that finishes at once may call
  // endRefreshing, which does nothing while this is false.
  isRefreshing = true;
  if (auto c = container_.lock()) {
    auto insets = c->contentInset();
    // Adds the 75 points only to an untouched top inset, 10 becoming 85; a top changed by other
    // code since attaching is left alone.
    if (insets.top == originalInsets_.top) {
      insets.top = originalInsets_.top + kRefreshingInset;
      c->setContentInset(insets);
    }
  }
  if (action) action();
  if (!icon_) return;
  auto pull = iconPull_;
  auto ring = iconBorder_;
  View::animate(kBurstDuration, 0, platform::kAnimationCurveEaseOut, [pull, ring] {
    pull->setAlpha(0);
    ring->setAlpha(0);
    ring->setTransform(platform::AffineTransform::scale(kBurstScale, kBurstScale));
  });
  auto ready = iconReady_;
  // Replaces the whole transform, which also drops the rotation left by an earlier spin.
  ready->setTransform(platform::AffineTransform::scale(kReadyStartScale, kReadyStartScale));
  View::animate(kRingPopDuration, 0, kRingPopDamping, 0, platform::kAnimationCurveLinear, [ready] {
    ready->setAlpha(1);
    ready->setTransform(platform::AffineTransform::identity());
  });
  startSpinner();
}

void MelvoRefresh::endRefreshing() {
  // `isRefreshing` stays true until the closing animation is over, so the second flag is what
  // turns away a repeated call in between.
  if (!isRefreshing || isEndingRefresh_) return;
  isEndingRefresh_ = true;
  auto screen = targetVC_.lock();
  if (screen) screen->refreshComplete();
  // The completion holds the control weakly: if it is gone by then, there is no state left to
  // reset.
  std::weak_ptr<MelvoRefresh> weak = std::static_pointer_cast<MelvoRefresh>(shared());
  auto container = container_.lock();
  const auto insets = originalInsets_;
  View::animate(
      kRingPopDuration, 0, kEndDamping, 0, platform::kAnimationCurveLinear,
      [container, insets] {
        if (container) container->setContentInset(insets);
      },
      [weak](bool) {
        if (auto self = weak.lock()) self->doneRefreshing();
      });
  if (screen && !screen->isTableAtTop()) screen->scrollToTop();
}

// Brings back the idle state. The pull icon's alpha is left out because the next pull sets it from
// its distance.
void MelvoRefresh::doneRefreshing() {
  setHidden(true);
  prepped_ = false;
  isEndingRefresh_ = false;
  isRefreshing = false;
  if (iconReady_) iconReady_->setAlpha(0);
  if (iconBorder_) {
    iconBorder_->setAlpha(0);
    iconBorder_->setTransform(iconBorderHide_);
  }
  stopSpinner();
}

void MelvoRefresh::startSpinner() {
  if (isSpinning_) return;
  isSpinning_ = true;
  spin(platform::kAnimationCurveEaseIn);
}

void MelvoRefresh::stopSpinner() { isSpinning_ = false; }

// Makes one quarter turn and lets its completion start the next, so a full turn takes 4 x 0.1575 =
// 0.63 seconds. The first turn eases in and the following ones are linear.
void MelvoRefresh::spin(unsigned curve) {
  if (!iconReady_) return;
  auto ready = iconReady_;
  std::weak_ptr<MelvoRefresh> weak = std::static_pointer_cast<MelvoRefresh>(shared());
  View::animate(
      kSpinTurnDuration, 0, curve,
      [ready] { ready->setTransform(ready->transform().rotatedBy(static_cast<platform::CGFloat>(std::numbers::pi / 2))); },
      [weak, curve](bool finished) {
        auto self = weak.lock();
        if (!self || !finished) return;
        // stopSpinner only clears the flag: the turn under way finishes, one ease-out turn
        // follows, and the test on `curve` ends the chain there. Without that test ease-out turns
        // would follow one another forever.
        if (self->isSpinning_) {
          self->spin(platform::kAnimationCurveLinear);
        } else if (curve != platform::kAnimationCurveEaseOut) {
          self->spin(platform::kAnimationCurveEaseOut);
        }
      });
}

}  // namespace melvo
