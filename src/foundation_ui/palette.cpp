#include "foundation_ui/palette.h"

#include <algorithm>
#include <map>

#include "foundation/styles_preferences_port.h"
#include "foundation_ui/appearance.h"
#include "foundation_ui/fonts.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/appearance_registry.h"
#include "platform/ui/control.h"
#include "platform/ui/interface_style.h"

namespace melvo {

namespace {

constexpr std::uint32_t kPrimaryColorFallback = 0x121212;

}  // namespace

Color Styles_n::primaryColorFrom(const std::vector<Color>& dominant) {
  for (const auto& c : dominant) {
    if (colors::luma(c) < kPrimaryLumaLimit) return c;
  }
  return getCustomColor(kPrimaryColorFallback);
}

std::vector<Color> Styles_n::dominantColors(const platform::Image& image, std::size_t count) {
  // Quantise to 4 bits per channel, count opaque-enough pixels, order by frequency (ties by
  // the quantised value, so the result is deterministic), and leave out near-white and
  // near-black buckets. Each bucket is one distinct colour, reported at its mean.
  // The 4096 buckets in one flat table indexed by the quantised value (a tree lookup per pixel
  // cost most of the scan, which runs on the main loop as a page's header gets its art).
  struct Bucket {
    std::uint64_t n = 0, r = 0, g = 0, b = 0;
  };
  std::vector<Bucket> buckets(4096);
  const auto& px = image.pixels();
  const std::size_t pixels = static_cast<std::size_t>(px.width) * static_cast<std::size_t>(px.height);
  for (std::size_t i = 0; i < pixels && i * 4 + 3 < px.rgba.size(); ++i) {
    const std::uint8_t* p = &px.rgba[i * 4];
    if (p[3] < 128) continue;
    const std::uint32_t key = ((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4);
    auto& bk = buckets[key];
    ++bk.n;
    bk.r += p[0];
    bk.g += p[1];
    bk.b += p[2];
  }
  std::vector<std::pair<std::uint32_t, Bucket>> ordered;
  for (std::uint32_t key = 0; key < buckets.size(); ++key) {
    if (buckets[key].n > 0) ordered.emplace_back(key, buckets[key]);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second.n > b.second.n; });
  std::vector<Color> out;
  for (const auto& [key, bk] : ordered) {
    if (out.size() >= count) break;
    const Color c = Color::rgb(bk.r / (255.0f * bk.n), bk.g / (255.0f * bk.n), bk.b / (255.0f * bk.n));
    const double l = colors::luma(c);
    if (l > 0.92 || l < 0.06) continue;
    out.push_back(c);
  }
  return out;
}

Color Styles_n::getPrimaryColor(const platform::ImagePtr& image) {
  if (!image || image->isEmpty()) return getCustomColor(kPrimaryColorFallback);
  return primaryColorFrom(dominantColors(*image, kPrimaryColorCount));
}

void Styles_n::toggleUIMode() {
  styles_preferences::setIsDarkMode(!styles_preferences::isDarkMode());
  updateUIMode();
  styles_preferences::storeBool(styles_preferences::isDarkMode(), styles_preferences::kDarkModeKeyIndex);
  platform::World::current().notifications().post(kUIModeUpdateNotification);
}

void Styles_n::updateUIMode() {
  if (!platform::World::exists()) return;
  platform::setOverrideUserInterfaceStyle(styles_preferences::isDarkMode() ? platform::UserInterfaceStyle::Dark
                                                                           : platform::UserInterfaceStyle::Light);
  auto& registry = platform::AppearanceRegistry::shared();
  platform::TextAttributes title;
  title.font = Font_n::navBarTitle();
  title.foregroundColor = fillColor();
  registry.set(appearance::kNavigationBarClass, appearance::kTitleTextAttributes, title);
  platform::TextAttributes button;
  button.font = Font_n::navBarButton();
  for (unsigned state : {platform::kControlStateNormal, platform::kControlStateHighlighted,
                         platform::kControlStateDisabled}) {
    registry.set(appearance::kBarButtonItemClass, appearance::kTitleTextAttributes, button, state);
  }
  // The back pictures are drawn in code; only a bar showing a back button needs them, so they
  // are drawn when first read, not at every start.
  auto templateImage = [](const char* name) {
    return [name]() -> platform::AppearanceValue {
      return platform::ImageRegistry::shared().image(name)->withRenderingMode(platform::RenderingMode::AlwaysTemplate);
    };
  };
  registry.setMadeOnFirstRead(appearance::kNavigationBarClass, appearance::kBackIndicatorImage,
                              templateImage(appearance::kBackIndicatorImageName));
  registry.setMadeOnFirstRead(appearance::kNavigationBarClass, appearance::kBackIndicatorTransitionMaskImage,
                              templateImage(appearance::kBackIndicatorMaskImageName));
}

}  // namespace melvo
