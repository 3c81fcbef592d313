#pragma once
// The window: the root of a tree of views on screen. Views find their window by walking up
// to the root; the window's own safe-area insets (the screen's notch and home indicator) are
// what its views' safeAreaInsets derive from, and a window runs the layout pass of its views
// on the main loop after they ask for layout.
//
// A window shows its root view controller's view, filling its bounds; the root controller
// appears when the window is visible (makeKeyAndVisible) and disappears when it is replaced
// or the window is hidden.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/graphics/image.h"
#include "melvo/window_host.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class ViewController;
class WindowFrames;
class TextInput;

// The root of a tree of views on screen. The window's own safe-area insets (the screen's
// notch and home indicator) are what its views' safeAreaInsets derive from.
class Window : public View {
 public:
  explicit Window(const Rect& frame = Rect::zero());
  ~Window() override;
  static std::shared_ptr<Window> create(const Rect& frame = Rect::zero()) { return std::make_shared<Window>(frame); }
  // A window the size of the main screen, with the screen's safe-area insets.
  static std::shared_ptr<Window> createForScreen();
  const char* className() const override { return "Window"; }
  bool isWindow() const override { return true; }
  EdgeInsets windowSafeAreaInsets() const { return safeInsets_; }
  void setWindowSafeAreaInsets(const EdgeInsets& insets);
  // Whether the window shows a phone's status bar (the time and a battery over its top; yes by
  // default). A desktop host's window has none: it is not drawn and its height is 0.
  bool showsStatusBar() const { return showsStatusBar_; }
  void setShowsStatusBar(bool shows);

  // --- root view controller ---
  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  // Puts the controller's view in the window (filling it) in place of the old root's. While
  // the window is visible the old root disappears and the new one appears.
  void setRootViewController(const std::shared_ptr<ViewController>& controller);
  // Shows the window and makes it the application's key window; the root controller
  // appears (once).
  void makeKeyAndVisible();
  void makeKey();
  bool isKeyWindow() const;
  // Shown by makeKeyAndVisible (and not hidden since).
  bool isVisible() const { return visible_ && !isHidden(); }
  // Hides the window: the root controller disappears.
  void resignVisible();

  // --- what is on screen (the one answer Escape, the app's current screen and alerts use) ---
  // The controller presented last over the root (the root when none is).
  std::shared_ptr<ViewController> presentedOnTop() const;
  // The screen the level shows: down from it through the child each container shows (a tab
  // bar's chosen tab, a stack's top), the last child whose view is in a window, unhidden.
  static std::shared_ptr<ViewController> screenShownIn(std::shared_ptr<ViewController> level);
  // The screen on top: screenShownIn(presentedOnTop()).
  std::shared_ptr<ViewController> screenOnTop() const { return screenShownIn(presentedOnTop()); }

  void layoutSubviews() override;

  // --- focus ---
  // Who holds this window's focus: its first responder, and the field that had it last (typing
  // with nothing focused goes back there while it shows). Each window keeps its own.
  FocusHolder& focus() { return focus_; }
  const FocusHolder& focus() const { return focus_; }
  Window* responderWindow() const override { return const_cast<Window*>(this); }

  // --- events (window_events.cpp) ---
  // Takes one event of the host's window system. Pointers are touches: a pointer down is
  // hit-tested to the view under it and delivered as a finger's touch, so the view's gesture
  // recognisers and its responder chain decide what it is (a tap, a long press, a swipe) by
  // the events' times, not by when the loop handled them. A wheel's Scroll scrolls the scroll
  // view under the point. Text and keys go to the text input of the first responder or of the
  // nearest responder up its chain (insert text, delete backward, return), or, with nothing
  // focused, to the field that last had the focus while it still shows (a click elsewhere
  // that took the focus away, as a list's row does, leaves typing where it was). Escape runs
  // the escape road of the responder chain from the first responder (else the screen on top):
  // the first responder that answers closes or goes back. Answers whether the event did
  // something (a pointer event: whether it was delivered).
  bool sendEvent(const WindowEvent& event);
  // Whether the host's pointer is down (a touch in progress).
  bool isPointerDown(int pointer = 0) const;
  // The touch of a pointer that is down (nullptr when it is not).
  TouchPtr touchOfPointer(int pointer) const {
    auto it = pointers_.find(pointer);
    return it == pointers_.end() ? nullptr : it->second;
  }
  // Lifts every pointer still down as cancelled (the host goes away).
  void cancelPointers();
  // Called when the kit is about to decide by the clock alone (a press held long enough to
  // be a long press, a double tap's wait over): the host first delivers the pointer events it
  // already holds stamped up to `until` (World clock time), so what a touch is follows the
  // events' stamps however late the loop runs. None: the kit decides by the clock.
  void setPendingInputHandler(std::function<void(MonotonicTime until)> handler);
  // Runs the handler (once at a time; nothing while it runs).
  void deliverPendingInput(MonotonicTime until);

  // The window as the screen shows it (its views, presented screens, the status bar) at the
  // scale (0: the main screen's), after its pending layout; see view_renderer.h. nullptr
  // when it cannot be drawn.
  ImagePtr snapshot(float scale = 0);
  // The snapshot written as a PNG file; false (with the reason in `error`) when it was not.
  bool snapshotPNG(const std::string& path, std::string* error = nullptr);

  // --- frames, for a host that draws the window (window_host.h) ---
  // The window's frames (its damage, its animations, the frame kept): there while a host
  // listens (a frame handler is set), nullptr otherwise, so a window without a host pays
  // nothing for the marks of its views.
  WindowFrames* frames() const { return frames_.get(); }
  // Whether the picture may have changed since the last frame drawn (true without frames).
  bool needsFrame() const;
  // Called with the first mark after a frame was drawn. The handler runs inside whatever changed
  // the picture (a layout pass, a setter): it must not change views, only note that a frame is
  // due. Setting one starts the window's frames (the next frame is whole); an empty one ends
  // them.
  void setFrameHandler(std::function<void()> handler);

 private:
  FocusHolder focus_;
  EdgeInsets safeInsets_;
  bool showsStatusBar_ = true;
  std::shared_ptr<ViewController> root_;
  bool visible_ = false;
  std::unique_ptr<WindowFrames> frames_;

  // Events (window_events.cpp).
  std::unordered_map<int, TouchPtr> pointers_;
  std::function<void(MonotonicTime)> pendingInput_;
  bool deliveringPending_ = false;
  MonotonicTime lastEventTime_ = MonotonicTime::at(-std::numeric_limits<double>::infinity());  // of a pointer event
  bool typeInto(const WindowEvent& event);
  bool escape();
};

}  // namespace melvo::platform
