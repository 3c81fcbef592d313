#pragma once
// The responder: the base of views (and, later, view controllers). It carries the touch
// hooks, the first-responder state and the responder chain (nextResponder). Touches are
// delivered by the event driver of the gesture layer; by default a responder passes them on
// to its next responder, as the platform does.
#include <memory>
#include <vector>

#include "melvo/time.h"
#include "platform/graphics/geometry.h"

namespace melvo::platform {

class View;
class Window;
class Responder;
class TextInput;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen. The location is kept in window coordinates (or the coordinates
// of the root of the touched view's tree when it is not in a window).
class Touch {
 public:
  Touch() = default;
  Touch(std::shared_ptr<View> view, Point locationInWindow, TouchPhase phase = TouchPhase::Began,
        MonotonicTime timestamp = {}, int tapCount = 1);

  // The location in the view's coordinates (window coordinates when view is null).
  Point locationIn(const View* view) const;
  Point previousLocationIn(const View* view) const;

  std::shared_ptr<View> view() const { return view_.lock(); }
  void setView(const std::shared_ptr<View>& view) { view_ = view; }
  Point locationInWindow() const { return location_; }
  // Moves the touch, remembering the previous location.
  void moveTo(Point locationInWindow, MonotonicTime timestamp);

  TouchPhase phase = TouchPhase::Began;
  MonotonicTime timestamp;
  int tapCount = 1;
  // The pressure of the finger (1 is an average touch) and the most the screen reports; both
  // 0 on a screen without force sensing (see Screen::forceTouchCapability).
  double force = 0;
  double maximumPossibleForce = 0;

 private:
  std::weak_ptr<View> view_;
  Point location_;
  Point previous_;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

// A touch event: every touch that is on the screen at its time.
struct Event {
  TouchSet allTouches;
  MonotonicTime timestamp;
};

// Who holds the focus of one window (Window::focus), or of the responders in no window: the first
// responder, and the responder with a text input (a field) that took it last, while it lives,
// whether or not it still holds it.
struct FocusHolder {
  std::weak_ptr<Responder> current;
  std::weak_ptr<Responder> lastTextInput;
};

class Responder : public std::enable_shared_from_this<Responder> {
 public:
  virtual ~Responder();

  // The next link of the chain: a view's controller (when it is one's root view), else its
  // superview. nullptr at the end.
  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  virtual void touchesBegan(const TouchSet& touches, const Event* event);
  virtual void touchesMoved(const TouchSet& touches, const Event* event);
  virtual void touchesEnded(const TouchSet& touches, const Event* event);
  virtual void touchesCancelled(const TouchSet& touches, const Event* event);

  // First responder (keyboard focus). Each window keeps its own: one responder of a window holds
  // it at a time, and a responder taking it there leaves the other windows' focus alone. A
  // responder in no window (not shown yet) holds it in the World's one holder for those.
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Asks the current first responder to resign, then takes the role; false when this one
  // cannot become first responder or the current one refuses to resign.
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // The key window's first responder (with no key window, the holder of those in no window),
  // or nullptr.
  static std::shared_ptr<Responder> currentFirstResponder();
  // The first responder of this responder's window (or of the holder of those in no window).
  std::shared_ptr<Responder> firstResponderBeside() const;
  // The window whose focus this responder takes (a view's window, a controller's view's), or
  // nullptr.
  virtual Window* responderWindow() const { return nullptr; }
  // The holder of the focus the responder takes: its window's, else the one for responders in no
  // window (nullptr without a World).
  static FocusHolder* focusHolderOf(const Responder& responder);
  // Takes the holder's role from whoever holds it, without asking (a view leaving its window).
  static void clearFirstResponder(FocusHolder& holder);

  // The text input this responder is (a field takes typing), or nullptr: the window hands
  // typing to the first responder's, else to the nearest one's up the chain.
  virtual TextInput* textInput() { return nullptr; }
  // Escape reached this responder (the window walks the chain from the first responder, or
  // from the screen on top, up to the controller presented on top): true when it closed
  // something or went back, which ends the walk. By default nothing.
  virtual bool performEscape() { return false; }

 protected:
  // Called when the role is given or taken away (after the state changed).
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
};

}  // namespace melvo::platform
