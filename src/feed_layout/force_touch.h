#pragma once
// `ForceTouch`: a firm press on a row or tile turned into an action. The host view owns one and
// forwards its four touch events; while the finger presses, the effect view shrinks with the
// pressure, and at three quarters of the maximum the action runs once per touch and the host's
// own touch handling is cancelled. Nothing happens on a screen without force sensing.
//
// Host contract: when `notAvailable()` is false, the host runs its own tap on touch end only
// while `touchStarted` is true and `forceTouched` false. A host that marks `forceTouched` on a
// long press sees it cleared at the next touch, with or without force sensing.
#include <functional>
#include <memory>

#include "platform/ui/responder.h"
#include "platform/ui/view.h"

namespace melvo {

class ForceTouch {
 public:
  static constexpr double kScalePerPressure = 0.093;
  static constexpr double kFirePressure = 0.75;
  static constexpr double kReleaseDuration = 0.21;

  // Keeps both only when both are given; with force sensing on the screen on top, enabled.
  ForceTouch(const std::shared_ptr<platform::Responder>& target, const platform::ViewPtr& effectTarget);
  // The effect view found when a press needs it (a host that makes its artwork only when it
  // shows one); a press while it finds none shrinks nothing.
  using EffectFinder = std::function<platform::ViewPtr()>;
  ForceTouch(const std::shared_ptr<platform::Responder>& target, EffectFinder findEffect);

  void enable();
  void disable();
  // Always false: hosts take it to pick their long-press duration (0.5 s).
  static bool isSupported() { return false; }
  // The long-press duration hosts use: 0.69 s with force press supported, else 0.5 s.
  static platform::Duration longPressDuration() { return std::chrono::milliseconds(isSupported() ? 690 : 500); }

  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event);
  void touchesMoved(const platform::TouchSet& touches, const platform::Event* event);
  void touchesEnded(const platform::TouchSet& touches, const platform::Event* event);
  void touchesCancelled(const platform::TouchSet& touches, const platform::Event* event);

  bool touchStarted = false;
  bool forceTouched = false;
  bool notAvailable = false;
  std::function<void()> action;

  bool isEnabled() const { return enabled_; }

 private:
  void release();
  void start(const std::shared_ptr<platform::Responder>& target);
  platform::ViewPtr effect() const { return findEffect_ ? findEffect_() : effectTarget_.lock(); }

  std::weak_ptr<platform::Responder> target_;
  // Weak: a host may be its own effect view (it owns this object).
  std::weak_ptr<platform::View> effectTarget_;
  EffectFinder findEffect_;
  bool supported_ = false;
  bool enabled_ = false;
};

}  // namespace melvo
