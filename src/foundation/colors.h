#pragma once
// The light and dark palette's colours and the colour helpers, which data layers read too (a
// record's own colour, a radio station's subtle colour).
//
// A colour is never cached: every palette call reads the current mode (Settings.isDarkMode,
// through StylesPreferencesPort), so a view that re-applies its colours after "UI.modeUpdate"
// gets the new palette. "No colour" is std::nullopt. The mode switch and the colours taken
// from artwork are the view side's: foundation_ui/palette.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/color.h"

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
// The highlight for small words on the light grey of a pill or card: a deeper teal in light mode
// (the highlight itself reads at under 2:1 on #E9E9E9), the highlight in dark mode.
Color highlightTextColor();
// Small meta text that must read (a menu row's count, a card's subtitle on `subtleColor`): a
// darker grey than `itemMetaColor` in light mode, whose #A9A9A9 reads at 2.3:1 on white and at
// 1.9:1 on #E6E6E6; `itemMetaColor` in dark mode.
Color readableMetaColor();
// The edge of a sheet or dialog over the page: in dark mode a light line, as the sheet's dark
// surface would melt into the dark page and its dimmed backdrop; clear in light mode (the
// shadow and the scrim set it apart).
Color surfaceEdgeColor();
// A row's disclosure chevron: the bevel's grey in light mode; in dark mode a stronger light grey,
// as the bevel's 12 % white all but vanishes on the dark page (1.4:1).
Color disclosureColor();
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

// Variants for pressed and disabled states.
inline constexpr float kDisabledAlpha = 0.21f;
inline constexpr float kTapBlendAlpha = 0.07f;
}  // namespace Styles_n

namespace colors {
// Perceived brightness, 0 to 1 (0.299 R + 0.587 G + 0.114 B).
double luma(const Color& color);
}  // namespace colors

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
