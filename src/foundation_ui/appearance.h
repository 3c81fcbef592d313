#pragma once
// The process-wide appearance that `Styles_n::updateUIMode` applies, written to the view kit's
// AppearanceRegistry (platform/ui/appearance_registry.h) under these class and property names,
// where navigation bars and bar-button items read it:
//   "NavigationBar" "titleTextAttributes"              TextAttributes: font Font_n::navBarTitle,
//                                                       foreground fillColor of the mode
//   "BarButtonItem" "titleTextAttributes" (per state)   TextAttributes: font Font_n::navBarButton
//                                                       for the normal, highlighted and disabled states
//   "NavigationBar" "backIndicatorImage"                ImagePtr "Icon Back Button", template
//   "NavigationBar" "backIndicatorTransitionMaskImage"  ImagePtr "Back Button Mask", template
namespace melvo::appearance {

inline constexpr const char* kNavigationBarClass = "NavigationBar";
inline constexpr const char* kBarButtonItemClass = "BarButtonItem";
inline constexpr const char* kTitleTextAttributes = "titleTextAttributes";
inline constexpr const char* kBackIndicatorImage = "backIndicatorImage";
inline constexpr const char* kBackIndicatorTransitionMaskImage = "backIndicatorTransitionMaskImage";

// The images of the back indicator, from the framework's own images.
inline constexpr const char* kBackIndicatorImageName = "Icon Back Button";
inline constexpr const char* kBackIndicatorMaskImageName = "Back Button Mask";

}  // namespace melvo::appearance
