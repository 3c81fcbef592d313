#pragma once
// The light and dark palette, the colour helpers and the mode switch.
//
// A colour is never cached: every palette call reads the current mode (Settings.isDarkMode,
// through StylesPreferencesPort), so a view that re-applies its colours after "UI.modeUpdate"
// gets the new palette. "No colour" is std::nullopt.
//
// `Styles_n` is a namespace reopened per concern: the palette here, the text styles, shadows
// and standard buttons in text_styles.h.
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

namespace Styles_n {
// Palette (a new colour for the current mode on every call).
Color bgColor();
Color transitionBGColor();
Color navColor();
Color navColorInvert();
Color fillColor();
Color navBtnColor();
Color navBtnTapColor();
Color subtleColor();
Color highlightColor();
Color extraHighlightColor();
Color alertColor();
Color bevelColor();
Color artBevelColor();
Color headerTitleColor();
Color headerSubtitleColor();
Color itemTitleColor();
Color itemMetaColor();
Color menuBGColor();
Color menuGraphColor();
Color menuTitleColor();
Color menuActionColor();
Color menuCellSelected();
Color inputFieldTextColor();
Color inputFieldPlaceholderColor();
Color switchBorders();
Color headerFillColor();
Color unavailableColor();
Color newColor();
Color getTheAppColor();

// Helpers.
OptColor tapColor(const OptColor& color);
OptColor disabledColor(const OptColor& color);
bool isDarkColor(const OptColor& color);
Color getCustomColor(std::uint32_t rgb);
Color getCustomColor(std::uint32_t rgb, double alpha);
// The dominant dark colour of an artwork, #121212 when none qualifies.
Color getPrimaryColor(const platform::ImagePtr& image);
// The walk over extracted colours alone: the first whose luma is below 0.69.
Color primaryColorFrom(const std::vector<Color>& dominantColors);
// Up to `count` distinct colours of the image by frequency, near-white and near-black left
// out (a simple quantising extractor).
std::vector<Color> dominantColors(const platform::Image& image, std::size_t count);

// The mode switch and the process-wide appearance.
void toggleUIMode();
void updateUIMode();

// Variants for pressed and disabled states.
inline constexpr float kDisabledAlpha = 0.21f;
inline constexpr float kTapBlendAlpha = 0.07f;
inline constexpr double kPrimaryLumaLimit = 0.69;
inline constexpr std::size_t kPrimaryColorCount = 5;
}  // namespace Styles_n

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
