#pragma once
// The window: the root of a tree of views on screen. Views find their window by walking up
// to the root; the window's own safe-area insets (the screen's notch and home indicator) are
// what its views' safeAreaInsets derive from, and a window runs the layout pass of its views
// on the main loop after they ask for layout.
#include <memory>

#include "platform/ui/view.h"

namespace melvo::platform {

// The root of a tree of views on screen. The window's own safe-area insets (the screen's
// notch and home indicator) are what its views' safeAreaInsets derive from.
class Window : public View {
 public:
  explicit Window(const Rect& frame = Rect::zero());
  static std::shared_ptr<Window> create(const Rect& frame = Rect::zero()) { return std::make_shared<Window>(frame); }
  const char* className() const override { return "Window"; }
  bool isWindow() const override { return true; }
  EdgeInsets windowSafeAreaInsets() const { return safeInsets_; }
  void setWindowSafeAreaInsets(const EdgeInsets& insets);
  float windowLevel = 0;

 private:
  EdgeInsets safeInsets_;
};

}  // namespace melvo::platform
