#pragma once
// Text styles for attributed strings (`LabelStyles`), shadows, the four standard pill buttons
// and the right navigation-bar buttons that screens share. Fonts are the roles of Font_n,
// colours the palette of the mode at the moment of the call: a style made before a mode switch
// keeps the old mode's colours.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation_ui/palette.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/text/attributed_string.h"
#include "platform/text/paragraph_style.h"

namespace melvo::platform {
class Button;
class ViewController;
}  // namespace melvo::platform

namespace melvo {

// Font, foreground colour and, where the style has one, a new paragraph style of its own.
using LabelStyles = platform::TextAttributes;

// How screens tell the height of their navigation bar (the base screen's `navBar`). The shell
// registers it (platform::setService<NavBarMetricsPort>(world, ...)); without it a bar is 44 points.
class NavBarMetricsPort {
 public:
  virtual ~NavBarMetricsPort() = default;
  // The bar height of the screen, or of the screen on top when `screen` is nullptr; nothing
  // when it cannot tell.
  virtual std::optional<platform::CGFloat> navBarHeight(const platform::ViewController* screen) = 0;
};

namespace Styles_n {

// Label styles. Alignment and truncation as the platform defines them.
LabelStyles getLabelTitleStylesAsCondensed(bool condensed, bool truncate, platform::TextAlignment alignment);
LabelStyles getLabelTitleStylesAsCondensed(bool condensed, bool truncate);
LabelStyles getLabelTitleStylesAsCondensed(bool condensed);
LabelStyles getLabelMetaStylesAsCondensed(bool condensed);
LabelStyles getLabelFeatureMetaStylesWithTopMargin(double margin);
LabelStyles getLabelFeatureMetaStyles();
LabelStyles getCarouselTitleStyles();
LabelStyles getCarouselMetaStyles();
LabelStyles getCarouselDescriptionStyles();
LabelStyles getDescriptionTitleStyles();
LabelStyles getDescriptionMetaStyles();
LabelStyles getDescriptionDescriptionStyles();
LabelStyles getPlayerTitleStylesCentered(bool centered);
LabelStyles getPlayerTitleStyles();
LabelStyles getPlayerMetaStyles();
LabelStyles getFooterStringStyles();
LabelStyles getCondensedFooterStringStyles();

// Shadows.
Color crispShadowColor();  // black at 0.09 (dark mode) or 0.03 (light mode)
Color softShadowColor();   // black
inline constexpr platform::Size softShadowOffset{0, 1.5f};
inline constexpr platform::CGFloat softShadowRadius = 5;
inline constexpr float softShadowOpacity = 0.26f;

// Standard pill buttons: 210 x 48, corner radius 24, clipped, title in Font_n::itemTitle,
// background images of the fill (normal) and of its pressed colour (highlighted).
std::shared_ptr<platform::Button> newStandardButton();   // bgColor on fillColor
std::shared_ptr<platform::Button> newHighlightButton();  // white on highlightColor
std::shared_ptr<platform::Button> newAlertButton();      // white on alertColor
std::shared_ptr<platform::Button> newSubtleButton();     // fillColor on subtleColor

// The right navigation-bar button: nullptr (and nothing changed) for an empty title. With a
// screen, the button goes into a container that becomes the only right bar-button item of the
// screen's navigation item; the button is answered either way.
std::shared_ptr<platform::Button> newNavItem(std::string_view title, bool highlighted,
                                             const std::shared_ptr<platform::ViewController>& screen);
std::shared_ptr<platform::Button> newStandardRightNavItem(std::string_view title,
                                                          const std::shared_ptr<platform::ViewController>& screen);
std::shared_ptr<platform::Button> newHighlightedRightNavItem(std::string_view title,
                                                             const std::shared_ptr<platform::ViewController>& screen);

inline constexpr const char* kBackButtonLabel = "Back";
inline std::string backButtonLabel() { return kBackButtonLabel; }

}  // namespace Styles_n

namespace nav_bar_metrics {
inline constexpr platform::CGFloat kDefaultNavBarHeight = 44;
// The port's answer, else 44.
platform::CGFloat navBarHeight(const platform::ViewController* screen);
}  // namespace nav_bar_metrics

}  // namespace melvo
