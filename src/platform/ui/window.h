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
#include <memory>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class ViewController;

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
  float windowLevel = 0;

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

  void layoutSubviews() override;

  // The window as the screen shows it (its views, presented screens, the status bar) at the
  // scale (0: the main screen's), after its pending layout; see view_renderer.h. nullptr
  // when it cannot be drawn.
  ImagePtr snapshot(float scale = 0);
  // The snapshot written as a PNG file; false (with the reason in `error`) when it was not.
  bool snapshotPNG(const std::string& path, std::string* error = nullptr);

  // --- frames, for a host that draws the window (window_host.h) ---
  // The picture may have changed: the first mark after a frame was drawn calls the frame
  // handler. Views and layers mark their window themselves; marks are
  // kept only while some window has a handler (View::pictureChanged).
  void setNeedsFrame();
  bool needsFrame() const { return needsFrame_; }
  // The handler runs inside whatever changed the picture (a layout pass, a setter): it must
  // not change views, only note that a frame is due.
  void setFrameHandler(std::function<void()> handler);
  // The frame that showed every mark so far was drawn.
  void frameDrawn() { needsFrame_ = false; }
  // Whether the picture changed (an animation may have been added or come into view) since
  // the last search for running animations found none (window_host.cpp searches and clears
  // it). Set with every mark: a window at rest is not searched.
  bool mayAnimate() const { return mayAnimate_; }
  void setMayAnimate(bool may) { mayAnimate_ = may; }
  // Whether any window of the World has a frame handler (marks are not kept otherwise, so a
  // World without a host pays nothing for them).
  static bool anyFrameHandler();

 private:
  EdgeInsets safeInsets_;
  bool showsStatusBar_ = true;
  std::shared_ptr<ViewController> root_;
  bool visible_ = false;
  bool needsFrame_ = true;
  bool mayAnimate_ = true;
  std::function<void()> frameHandler_;
  // The handler is counted among the World's (anyFrameHandler).
  bool handlerCounted_ = false;
  void countFrameHandler(bool counted);
};

}  // namespace melvo::platform
