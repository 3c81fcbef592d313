/*
 * Turns the pressure of a touch into a shrinking view and, past a threshold, into one action. The
 * constructors hand over to start, which reads the screen's capability, and the touch handlers act
 * on pressure only while enabled_ is set. touchStarted and forceTouched carry a touch's progress
 * from one handler to the next and out to the host.
 */
#include "feed_layout/force_touch.h"

#include "foundation_ui/current_vc.h"
#include "platform/ui/screen.h"

namespace melvo {

namespace {
bool forceReportedAvailable() {
  return platform::Screen::main().forceTouchCapability == platform::ForceTouchCapability::Available;
}
}  // namespace

ForceTouch::ForceTouch(const std::shared_ptr<platform::Responder>& target, const platform::ViewPtr& effectTarget) {
  if (!target || !effectTarget) return;
  effectTarget_ = effectTarget;
  start(target);
}

ForceTouch::ForceTouch(const std::shared_ptr<platform::Responder>& target, EffectFinder findEffect) {
  if (!target || !findEffect) return;
  findEffect_ = std::move(findEffect);
  start(target);
}

void ForceTouch::start(const std::shared_ptr<platform::Responder>& target) {
  target_ = target;
  enabled_ = false;
  // The screen on top answers the capability question (there is none before the first screen).
  if (Util_n::currentVC()) {
    supported_ = true;
    enabled_ = forceReportedAvailable();
  }
  notAvailable = !(supported_ && enabled_);
}

// Asks the screen again, but cannot switch on an object made while no screen was on top, since
// supported_ is set only in start.
void ForceTouch::enable() { enabled_ = supported_ && forceReportedAvailable(); }
void ForceTouch::disable() { enabled_ = false; }

void ForceTouch::touchesBegan(const platform::TouchSet&, const platform::Event*) {
  // A long press of the host may have marked the last touch as pressed; every touch starts anew.
  forceTouched = false;
  if (!enabled_) return;
  touchStarted = true;
}

void ForceTouch::touchesMoved(const platform::TouchSet& touches, const platform::Event* event) {
  if (!enabled_ || touches.empty() || !touches.front()) return;
  const platform::Touch& touch = *touches.front();
  // A touch that reports no force range would make the division below divide by zero.
  if (touch.maximumPossibleForce <= 0) return;
  const double pressure = touch.force / touch.maximumPossibleForce;
  if (auto effect = this->effect()) {
    // Half pressure scales the view to 1 - 0.093 * 0.5 = 0.9535, full pressure to 0.907.
    const auto scale = static_cast<platform::CGFloat>(1 - kScalePerPressure * pressure);
    effect->setTransform(platform::AffineTransform::scale(scale, scale));
  }
  if (pressure >= kFirePressure && !forceTouched) {
    // Set before the host is cancelled, so the host's handler already sees the press as fired, and
    // further moves of this touch cannot fire again. The action must leave this object alive,
    // because touchStarted is written after it.
    forceTouched = true;
    if (auto target = target_.lock()) target->touchesCancelled(touches, event);
    if (action) action();
    touchStarted = false;
  }
}

void ForceTouch::touchesEnded(const platform::TouchSet&, const platform::Event*) {
  if (!enabled_) return;
  release();
  touchStarted = false;
}

void ForceTouch::touchesCancelled(const platform::TouchSet&, const platform::Event*) {
  if (!enabled_) return;
  touchStarted = false;
  release();
}

void ForceTouch::release() {
  auto effect = this->effect();
  if (!effect) return;
  // The block holds the view itself, not this object, so the animation does not depend on the
  // ForceTouch.
  platform::View::animate(kReleaseDuration, [effect] { effect->setTransform(platform::AffineTransform::identity()); });
}

}  // namespace melvo
