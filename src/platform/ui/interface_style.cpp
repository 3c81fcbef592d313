/*
 * Chooses between two fixed colour sets by the style in force. The override is kept in a service
 * of the current World, and userInterfaceStyle() reads it before asking the device. Without a
 * World the setter does nothing, and the getters answer Unspecified for the override and Light for
 * the style.
 */
#include "platform/ui/interface_style.h"

#include "platform/device/device_info.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

// The override, a World service (one style per process, as the system's theme).
class KitInterfaceStyle {
 public:
  KitInterfaceStyle() = default;
  explicit KitInterfaceStyle(World&) {}
  UserInterfaceStyle overrideStyle = UserInterfaceStyle::Unspecified;
};

namespace {

// Takes channels from 0 to 255, so 142 becomes about 0.557, while alpha is already a fraction from
// 0 to 1.
Color styleRGB(int r, int g, int b, float alpha = 1.0f) {
  return Color::rgb(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                    alpha);
}

const KitColors& lightKitColors() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The designated initialisers must follow the order of the fields in KitColors.
  static const KitColors colors{
      .label = Color::blackColor(),
      .secondaryLabel = styleRGB(142, 142, 147),
      .background = Color::whiteColor(),
      .groupedBackground = styleRGB(242, 242, 247),
      .fieldFill = Color::whiteColor(),
      .fieldBorder = Color::grey(0, 0.2f),
      .separator = Color::rgb(0.78f, 0.78f, 0.8f),
      .selectedCell = Color::grey(0.82f),
      .bar = Color::grey(0.97f, 0.94f),
      .barHairline = Color::grey(0, 0.3f),
      .opaqueBar = Color::whiteColor(),
      .switchOff = styleRGB(120, 120, 128, 0.16f),
      .track = styleRGB(120, 120, 128, 0.2f),
      .thumb = Color::whiteColor(),
  };
  return colors;
}

const KitColors& darkKitColors() {
  static const KitColors colors{
      .label = Color::whiteColor(),
      .secondaryLabel = styleRGB(142, 142, 147),
      .background = Color::blackColor(),
      .groupedBackground = Color::blackColor(),
      .fieldFill = styleRGB(28, 28, 30),
      .fieldBorder = Color::grey(1, 0.2f),
      .separator = styleRGB(56, 56, 58),
      .selectedCell = styleRGB(58, 58, 60),
      .bar = Color::grey(0.11f, 0.94f),
      .barHairline = Color::grey(1, 0.15f),
      .opaqueBar = Color::blackColor(),
      .switchOff = styleRGB(120, 120, 128, 0.32f),
      .track = styleRGB(120, 120, 128, 0.36f),
      .thumb = Color::whiteColor(),
  };
  return colors;
}

}  // namespace

UserInterfaceStyle overrideUserInterfaceStyle() {
  if (!World::exists()) return UserInterfaceStyle::Unspecified;
  return World::current().service<KitInterfaceStyle>().overrideStyle;
}

void setOverrideUserInterfaceStyle(UserInterfaceStyle style) {
  if (World::exists()) World::current().service<KitInterfaceStyle>().overrideStyle = style;
}

UserInterfaceStyle userInterfaceStyle() {
  if (!World::exists()) return UserInterfaceStyle::Light;
  World& world = World::current();
  const UserInterfaceStyle chosen = world.service<KitInterfaceStyle>().overrideStyle;
  // Only Unspecified falls through to the device, so a chosen Light wins over a dark device.
  if (chosen != UserInterfaceStyle::Unspecified) return chosen;
  return world.service<DeviceInfo>().darkAppearance() ? UserInterfaceStyle::Dark : UserInterfaceStyle::Light;
}

const KitColors& kitColors(UserInterfaceStyle style) {
  return style == UserInterfaceStyle::Dark ? darkKitColors() : lightKitColors();
}

// The style is looked up on each call; a reference kept across a style change still shows the
// earlier set.
const KitColors& kitColors() { return kitColors(userInterfaceStyle()); }

}  // namespace melvo::platform
