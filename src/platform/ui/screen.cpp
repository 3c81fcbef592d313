/*
 * Answers size and scale from the World's DeviceInfo when the screen was built with one, and from
 * its own fields otherwise. Setters write to the same place the getters read, so a change shows at
 * once.
 */
#include "platform/ui/screen.h"

#include "platform/device/device_info.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

Screen::Screen(World& world) : device_(&world.service<DeviceInfo>()) {}

Screen& Screen::main() {
  if (World::exists()) return World::current().service<Screen>();
  static Screen noWorld;
  return noWorld;
}

Rect Screen::bounds() const {
  if (device_ != nullptr) {
    return {0, 0, static_cast<CGFloat>(device_->screenWidth()), static_cast<CGFloat>(device_->screenHeight())};
  }
  return {0, 0, width_, height_};
}

CGFloat Screen::scale() const {
  return device_ != nullptr ? static_cast<CGFloat>(device_->screenScale()) : scale_;
}

Rect Screen::nativeBounds() const {
  Rect b = bounds();
  const CGFloat s = scale();
  return {0, 0, b.size.width * s, b.size.height * s};
}

void Screen::setBounds(CGFloat width, CGFloat height) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(width > 0) || !(height > 0)) return;
  if (device_ != nullptr) {
    device_->setScreen(width, height, device_->screenScale());
    return;
  }
  width_ = width;
  height_ = height;
}

void Screen::setScale(CGFloat scale) {
  if (!(scale > 0)) return;
  if (device_ != nullptr) {
    // setScreen takes size and scale together, so the current size is read back and passed
    // unchanged.
    Rect b = bounds();
    device_->setScreen(b.size.width, b.size.height, scale);
    return;
  }
  scale_ = scale;
}

}  // namespace melvo::platform
