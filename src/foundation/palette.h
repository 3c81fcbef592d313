#pragma once
// The light and dark palette, the colour helpers and the mode switch.
//
// A colour is never cached: every palette call reads the current mode (Settings.isDarkMode,
// through StylesPreferencesPort), so a view that re-applies its colours after "UI.modeUpdate"
// gets the new palette. "No colour" is std::nullopt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

namespace melvo {

using platform::Color;
using OptColor = std::optional<platform::Color>;

inline constexpr const char* kUIModeUpdateNotification = "UI.modeUpdate";

class Styles_n {
 public:
  // Palette (a new colour for the current mode on every call).
  static Color bgColor();
  static Color transitionBGColor();
  static Color navColor();
  static Color navColorInvert();
  static Color fillColor();
  static Color navBtnColor();
  static Color navBtnTapColor();
  static Color subtleColor();
  static Color highlightColor();
  static Color extraHighlightColor();
  static Color alertColor();
  static Color bevelColor();
  static Color artBevelColor();
  static Color headerTitleColor();
  static Color headerSubtitleColor();
  static Color itemTitleColor();
  static Color itemMetaColor();
  static Color menuBGColor();
  static Color menuGraphColor();
  static Color menuTitleColor();
  static Color menuActionColor();
  static Color menuCellSelected();
  static Color inputFieldTextColor();
  static Color inputFieldPlaceholderColor();
  static Color switchBorders();
  static Color headerFillColor();
  static Color unavailableColor();
  static Color newColor();
  static Color getTheAppColor();

  // Helpers.
  static OptColor tapColor(const OptColor& color);
  static OptColor disabledColor(const OptColor& color);
  static bool isDarkColor(const OptColor& color);
  static Color getCustomColor(std::uint32_t rgb);
  static Color getCustomColor(std::uint32_t rgb, double alpha);
  // The dominant dark colour of an artwork, #121212 when none qualifies.
  static Color getPrimaryColor(const platform::ImagePtr& image);
  // The walk over extracted colours alone: the first whose luma is below 0.69.
  static Color primaryColorFrom(const std::vector<Color>& dominantColors);
  // Up to `count` distinct colours of the image by frequency, near-white and near-black left
  // out (a simple quantising extractor).
  static std::vector<Color> dominantColors(const platform::Image& image, std::size_t count);

  // The mode switch and the process-wide appearance.
  static void toggleUIMode();
  static void updateUIMode();

  // Variants for pressed and disabled states.
  static constexpr float kDisabledAlpha = 0.21f;
  static constexpr float kTapBlendAlpha = 0.07f;
  static constexpr double kPrimaryLumaLimit = 0.69;
  static constexpr std::size_t kPrimaryColorCount = 5;
};

namespace Util {
// "#RRGGBB"-style text to a colour; malformed text gives #3E3E3E (alpha not applied).
Color colorFromHex(std::string_view hex, double alpha = 1.0);
// Signed 0xRRGGBB of an opaque colour; -1 for no colour or alpha other than 1.
std::int64_t hexIntFromColor(const OptColor& color);
}  // namespace Util

namespace Util_n {
// As Util::colorFromHex, but malformed text gives the current mode's fillColor.
Color colorFromHex(std::string_view hex, double alpha = 1.0);
std::int64_t hexIntFromColor(const OptColor& color);
// "#RRGGBB" (upper case, alpha ignored); "" for no colour.
std::string hexStringFromColor(const OptColor& color);
// The gradient pair laid over artwork: two #A9A9A9 at alpha 0.12.
std::vector<Color> getColorsFor();
}  // namespace Util_n

}  // namespace melvo
