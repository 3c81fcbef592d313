#pragma once
// Views built and measured by hand for older screens: screen sizes and per-screen-class values,
// navigation title views, cards and artwork overlays, shadows, grid tile sizes, labels, text
// inputs, flat and outlined buttons, the modal back and more buttons, the settings button,
// knock-out button titles, scroll content sizes, plain section headers, fades, haptic taps and
// the end-of-list test of paginated screens. No state: each call answers a new view or a value.
// Fonts come from the older `Font` class; colours are fixed values unless a caller passes them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/haptics.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/text/font.h"
#include "platform/text/paragraph_style.h"

namespace melvo::platform {
class View;
class Label;
class Button;
class TextField;
class ScrollView;
class World;
}  // namespace melvo::platform

namespace melvo {

using OptText = std::optional<std::string>;  // nothing: nil or a null value

namespace Util {

// The main screen's bounds / application frame in points, truncated to whole points.
int getScreenWidth();
int getScreenHeight();
int getAppWidth();
int getAppHeight();
// By screen height h: c up to 480, b from 481 to 568, a above 568.
float setValue(float a, float b, float c);
// No room is kept for a banner.
inline float bannerHeight() { return 0; }
// 0.5 on a screen of scale exactly 2, else 1.
platform::CGFloat hairline();

// Navigation title views (a plain view of zero frame when the title or subtitle is missing).
std::shared_ptr<platform::View> newTitleView(const OptText& title, const platform::Color& titleColor,
                                             const OptText& subtitle, const platform::Color& subtitleColor,
                                             platform::Size size);
std::shared_ptr<platform::View> newTitleView(const OptText& title, const OptText& subtitle, platform::Size size);
std::shared_ptr<platform::View> newTitleView(const OptText& title, const OptText& subtitle);
std::shared_ptr<platform::View> newShadowTitleView(const OptText& title, const OptText& subtitle);
inline constexpr const char* kPageTitleAccessLabel = "pagetitle";
inline constexpr const char* kPageSubtitleAccessLabel = "pagesubtitle";

// Cards, overlays, shadows, labels and inputs.
std::shared_ptr<platform::View> createCard();
std::shared_ptr<platform::View> createOverlay(const platform::Rect& frame, float radius);
void addShadowToView(platform::View& view, const platform::Color& color, platform::Size offset, long radius);
std::shared_ptr<platform::Label> newLabel(const std::string& text, const platform::Color& color,
                                          const platform::FontPtr& font);
std::shared_ptr<platform::View> styleInput(const std::shared_ptr<platform::TextField>& field,
                                           const platform::Rect& frame, platform::CGFloat dx, platform::CGFloat dy);

// Buttons.
std::shared_ptr<platform::Button> newFlatButton(const std::string& title, const platform::Rect& frame,
                                                const platform::Color& bgColor, const platform::Color& tapColor,
                                                const platform::Color& textColor, const platform::Color& tapTextColor,
                                                const platform::FontPtr& font);
std::shared_ptr<platform::Button> newOutlineButton(const std::string& title, const platform::Rect& frame,
                                                   const platform::Color& borderColor, const platform::Color& tapColor,
                                                   const platform::Color& textColor,
                                                   const platform::Color& tapTextColor, const platform::FontPtr& font);
std::shared_ptr<platform::Button> modalBackButton(const OptText& title, const std::optional<platform::Color>& tint);
std::shared_ptr<platform::Button> modalBackButton(const OptText& title);
std::shared_ptr<platform::Button> modalMoreButton();
std::shared_ptr<platform::Button> settingsNavButton();
inline constexpr const char* kModalBackImage = "Modal Back";
inline constexpr const char* kModalMoreImage = "More Dots";
inline constexpr const char* kSettingsImage = "Settings Icon";
inline constexpr const char* kSettingsTapImage = "Settings Icon Tap";
inline constexpr const char* kBackAccessLabel = "back";

// Cut the title out of the button's background: the letters show through.
std::shared_ptr<platform::Button> knockoutTitle(const std::shared_ptr<platform::Button>& button);
std::shared_ptr<platform::Button> knockoutAttributedTitle(const std::shared_ptr<platform::Button>& button);

// A plain 26-point section header as wide as the table.
std::shared_ptr<platform::View> getTableViewHeader(const std::string& text, const platform::View& table,
                                                   platform::TextAlignment alignment);
// Moves the layer's anchor point without moving the view on screen.
void setAnchorPoint(platform::Point anchor, platform::View& view);

// Grid tiles: width w = floor((W - (15 c + 15)) / c); height = w r + t (L(14) + 5) +
// m L(m > 1 ? 10 : 11) + 1 + e L(10) + 1 + (t ? 5 : 0), L(s) the one-line height of "Gg" in
// Font::normalFont(s). Single-precision arithmetic.
platform::Size gridSizeFor(float width, float ratio, unsigned columns, bool title, unsigned metaLines,
                           unsigned extraLines);
platform::Size gridSizeFor(float width, float ratio, bool title, unsigned metaLines, unsigned extraLines);
platform::Size gridSizeForTableGrid(float width, float ratio, bool title, unsigned metaLines, unsigned extraLines);

// The smallest size holding (0, 0) and every subview's frame, plus the pads.
platform::Size scrollContentSize(const platform::ScrollView& scrollView, float padRight, float padBottom);
platform::Size scrollContentSize(const platform::ScrollView& scrollView);
platform::Size scrollContentSizeWithPadRight(const platform::ScrollView& scrollView, float padRight);
platform::Size scrollContentSizeWithPadBottom(const platform::ScrollView& scrollView, float padBottom);

// Fades over 0.4 s. fadeOut hides the view and restores its alpha to 1 when it ends (finished
// or not); fadeIn does not unhide.
void fadeOut(const std::shared_ptr<platform::View>& view);
void fadeIn(const std::shared_ptr<platform::View>& view);
inline constexpr double kFadeDuration = 0.4;

}  // namespace Util

// Impact feedback lives with the device services.
using ImpactFeedbackStyle = platform::ImpactFeedbackStyle;
using HapticFeedbackLog = platform::HapticFeedbackLog;

namespace Util_n {
// A new impact feedback generator of the style is prepared and fires one impact.
void haptic(ImpactFeedbackStyle style);
// Whether a paginated list has scrolled within `offset` of its end: content offset y >=
// content height + bottom inset - bounds height - offset. false for no scroll view.
bool reachedBottom(const platform::ScrollView* scrollView, double offset);
}  // namespace Util_n

}  // namespace melvo
