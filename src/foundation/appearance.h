#pragma once
// The process-wide appearance of navigation bars and bar-button items, recorded here until
// the view kit reads it: what `Styles_n::updateUIMode` applies (title fonts and colour, the
// back indicator images). Fonts are recorded by their text-style role ("navBarTitle",
// "navBarButton"), images by name with their rendering mode.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/graphics/color.h"

namespace melvo {

struct AppearanceTitleAttributes {
  std::string fontRole;                       // "" when no font is set
  std::optional<platform::Color> foreground;  // nothing when no colour is set
  bool operator==(const AppearanceTitleAttributes&) const = default;
};

struct AppearanceImage {
  std::string name;
  bool isTemplate = false;
  bool operator==(const AppearanceImage&) const = default;
};

enum class ControlState { Normal, Highlighted, Disabled };

class AppearanceRegistry {
 public:
  // The World's registry.
  static AppearanceRegistry& shared();

  void setNavigationBarTitleAttributes(AppearanceTitleAttributes attributes);
  AppearanceTitleAttributes navigationBarTitleAttributes() const;
  void setBarButtonTitleAttributes(ControlState state, AppearanceTitleAttributes attributes);
  std::optional<AppearanceTitleAttributes> barButtonTitleAttributes(ControlState state) const;
  void setBackIndicatorImage(AppearanceImage image);
  AppearanceImage backIndicatorImage() const;
  void setBackIndicatorTransitionMaskImage(AppearanceImage image);
  AppearanceImage backIndicatorTransitionMaskImage() const;

 private:
  mutable std::mutex mutex_;
  AppearanceTitleAttributes navTitle_;
  std::map<ControlState, AppearanceTitleAttributes> barButtonTitles_;
  AppearanceImage backIndicator_;
  AppearanceImage backIndicatorMask_;
};

}  // namespace melvo
