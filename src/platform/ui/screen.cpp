#include "platform/ui/screen.h"

#include "platform/runtime/world.h"

namespace melvo::platform {

Screen& Screen::main() {
  if (World::exists()) return World::current().service<Screen>();
  static Screen noWorld;
  return noWorld;
}

void Screen::setBounds(CGFloat width, CGFloat height) {
  if (!(width > 0) || !(height > 0)) return;
  width_ = width;
  height_ = height;
}

void Screen::setScale(CGFloat scale) {
  if (scale > 0) scale_ = scale;
}

}  // namespace melvo::platform
