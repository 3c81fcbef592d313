#pragma once
// Gesture recognisers: the platform's state machine (possible, began, changed, ended,
// cancelled, failed; "recognized" is ended), target-actions, a delegate (shouldBegin,
// shouldReceiveTouch with the touched view, shouldRecognizeSimultaneously), failure
// requirements, and attachment to a view. The touch delivery (touch_delivery.h) feeds them
// the touches of the views they are attached to and of those views' subviews.
//
// A view owns its recognisers (addGestureRecognizer keeps them alive while the view lives);
// a recogniser knows its view weakly. Actions are blocks (capture owners weakly) or member
// functions of targets held weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/runtime/clock.h"
#include "platform/ui/responder.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class GestureRecognizer;
using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr GestureRecognizerState kGestureRecognized = GestureRecognizerState::Ended;
const char* toString(GestureRecognizerState state);

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    (void)recognizer;
    return true;
  }
  // touch.view() is the touched (hit-tested) view.
  virtual bool shouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
    (void)recognizer, (void)touch;
    return true;
  }
  virtual bool shouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other) {
    (void)recognizer, (void)other;
    return false;
  }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer& recognizer)>;
  using ActionId = uint64_t;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action);
  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  virtual const char* className() const { return "GestureRecognizer"; }

  // --- target-action ---
  ActionId addTarget(Action action);
  template <class T>
  ActionId addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&)) {
    std::weak_ptr<T> weak = target;
    return addTarget([weak, method](GestureRecognizer& gr) {
      if (auto t = weak.lock()) ((*t).*method)(gr);
    });
  }
  void removeTarget(ActionId id);
  void removeAllTargets() { actions_.clear(); }
  size_t targetCount() const { return actions_.size(); }

  // --- state ---
  GestureRecognizerState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  // Disabling a recogniser that is recognising cancels it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView = true;
  bool delaysTouchesBegan = false;
  bool delaysTouchesEnded = true;
  std::string name;

  std::weak_ptr<GestureRecognizerDelegate> delegate;
  void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& d) { delegate = d; }

  // --- view ---
  ViewPtr view() const { return view_.lock(); }
  // The centroid of the tracked touches in the view's coordinates (nullptr: the window).
  virtual Point locationIn(const View* view) const;
  size_t numberOfTouches() const { return touches_.size(); }
  Point locationOfTouch(size_t index, const View* view) const;
  const TouchSet& touches() const { return touches_; }

  // This recogniser waits for other to fail before it recognises (and fails when other
  // recognises).
  void requireToFail(const GestureRecognizerPtr& other);

  // --- for subclasses and the touch delivery ---
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);
  // Back to Possible after a sequence (called by the delivery once all touches are up).
  virtual void reset();
  // Subclasses (and custom recognisers) move the state machine here. Began (and Ended
  // straight from Possible) first asks the delegate's shouldBegin and the recogniser's own
  // shouldBegin; a refusal fails it. A recognition that must wait for another recogniser to
  // fail is held until that one fails. Actions run for Began, Changed, Ended and Cancelled.
  void setState(GestureRecognizerState state);
  virtual bool shouldBegin() { return true; }
  // May these two recognise at the same time? Asks both delegates.
  bool canRecognizeSimultaneouslyWith(GestureRecognizer& other);
  // Continuous recognisers (pan, long press) begin, change and end; discrete ones (tap,
  // swipe) go straight to Ended.
  bool isActive() const {
    return state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed;
  }
  bool hasRecognized() const {
    return state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed ||
           state_ == GestureRecognizerState::Ended;
  }
  bool isWaitingForFailure() const { return pendingState_ != GestureRecognizerState::Possible; }
  // True while a multi-step gesture is between its steps (a double tap after its first tap).
  virtual bool hasSequenceInProgress() const;
  // Called by the delivery when another recogniser moved to Failed or recognised.
  void otherRecognizerChanged(GestureRecognizer& other);
  // Called by the delivery when another recogniser recognised and the two may not recognise
  // together: a recogniser still possible fails.
  void preventedBy(GestureRecognizer& other);

  // Attachment (see addGestureRecognizer).
  void attachTo(const ViewPtr& view) { view_ = view; }
  void detach() { view_.reset(); }

 protected:
  // The touches this recogniser tracks (added on began, removed on end/cancel).
  TouchSet touches_;
  // The centroid of the touches at the last call, in window coordinates (kept after they
  // lift, so a tap's location is where it ended).
  Point lastLocation_;
  // The time of the event being delivered (touch_delivery.h), else the World's clock.
  MonotonicTime now() const;
  Point centroidInWindow() const;
  // Schedules fn `delay` after the event being delivered (on the events' clock, see
  // touch_delivery.h), dropped when the recogniser is gone or was reset in between.
  void after(Duration delay, std::function<void(GestureRecognizer&)> fn);

 private:
  void applyState(GestureRecognizerState state);
  void sendActions();
  struct Entry {
    ActionId id;
    Action action;
  };
  std::vector<Entry> actions_;
  ActionId nextId_ = 1;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  GestureRecognizerState pendingState_ = GestureRecognizerState::Possible;
  bool enabled_ = true;
  std::weak_ptr<View> view_;
  std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
  uint64_t resetGeneration_ = 0;
};

// A view's recognisers (the view keeps them alive). Adding a recogniser to a second view
// moves it.
void addGestureRecognizer(const ViewPtr& view, const GestureRecognizerPtr& recognizer);
void removeGestureRecognizer(const ViewPtr& view, const GestureRecognizerPtr& recognizer);
std::vector<GestureRecognizerPtr> gestureRecognizers(const View* view);
// Every recogniser attached to a live view.
std::vector<GestureRecognizerPtr> allGestureRecognizers();

}  // namespace melvo::platform
