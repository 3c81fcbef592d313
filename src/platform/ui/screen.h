#pragma once
// The main screen: its bounds in points, scale, the safe-area insets of its notch and home
// indicator, and its brightness. A World service; tests and the demo configure it. Its size and
// scale are the World's device facts (DeviceInfo), so the screen and the device never disagree.
#include "platform/graphics/geometry.h"

namespace melvo::platform {

class World;
class DeviceInfo;

// The platform's raw values.
enum class ForceTouchCapability { Unknown = 0, Unavailable = 1, Available = 2 };

class Screen {
 public:
  // Without a World (DeviceInfo's own defaults: a 390 x 844 point phone at 3x).
  static constexpr CGFloat kDefaultWidth = 390;
  static constexpr CGFloat kDefaultHeight = 844;
  static constexpr CGFloat kDefaultScale = 3;

  Screen() = default;
  explicit Screen(World& world);
  // The World's main screen.
  static Screen& main();

  Rect bounds() const;
  // Sizes that are not positive are refused (the old bounds stay).
  void setBounds(CGFloat width, CGFloat height);
  CGFloat scale() const;
  void setScale(CGFloat scale);
  // The bounds in pixels.
  Rect nativeBounds() const;
  // Insets of the unsafe edges (44 top and 34 bottom by default: a notched phone).
  EdgeInsets safeAreaInsets() const { return safeArea_; }
  void setSafeAreaInsets(const EdgeInsets& insets) { safeArea_ = insets; }
  double brightness = 0.5;
  // Whether touches report their force (the trait collection's answer). Default: no sensing.
  ForceTouchCapability forceTouchCapability = ForceTouchCapability::Unavailable;
  // The maximum force touches report where force is available.
  static constexpr double kMaximumPossibleForce = 20.0 / 3.0;

 private:
  DeviceInfo* device_ = nullptr;  // the World's; null without a World
  CGFloat width_ = kDefaultWidth;
  CGFloat height_ = kDefaultHeight;
  CGFloat scale_ = kDefaultScale;
  EdgeInsets safeArea_{44, 0, 34, 0};
};

}  // namespace melvo::platform
