#pragma once
// The main screen: its bounds in points (375 x 812 by default), scale (3), the safe-area
// insets of its notch and home indicator, and its brightness. A World service; tests and the
// demo configure it.
#include "platform/graphics/geometry.h"

namespace melvo::platform {

class World;

class Screen {
 public:
  static constexpr CGFloat kDefaultWidth = 375;
  static constexpr CGFloat kDefaultHeight = 812;
  static constexpr CGFloat kDefaultScale = 3;

  Screen() = default;
  explicit Screen(World&) {}
  // The World's main screen.
  static Screen& main();

  Rect bounds() const { return {0, 0, width_, height_}; }
  // Sizes that are not positive are refused (the old bounds stay).
  void setBounds(CGFloat width, CGFloat height);
  CGFloat scale() const { return scale_; }
  void setScale(CGFloat scale);
  // The bounds in pixels.
  Rect nativeBounds() const { return {0, 0, width_ * scale_, height_ * scale_}; }
  // Insets of the unsafe edges (44 top and 34 bottom by default: a notched phone).
  EdgeInsets safeAreaInsets() const { return safeArea_; }
  void setSafeAreaInsets(const EdgeInsets& insets) { safeArea_ = insets; }
  double brightness = 0.5;

 private:
  CGFloat width_ = kDefaultWidth;
  CGFloat height_ = kDefaultHeight;
  CGFloat scale_ = kDefaultScale;
  EdgeInsets safeArea_{44, 0, 34, 0};
};

}  // namespace melvo::platform
