#include "foundation_ui/fonts.h"

#include <cmath>

#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/text/font_registry.h"

namespace melvo {

namespace {

using platform::FontRegistry;

constexpr int kLight = 0, kRegular = 1, kSemibold = 2, kBold = 3, kHeavy = 4;

float pointSize(double size) {
  // Sizes are CGFloat on the platform; a size that is not a finite positive number gets the
  // platform's default through platform::Font.
  return std::isfinite(size) ? static_cast<float>(size) : 0.0f;
}

FontPtr registered(const std::string& faceName, float size) {
  if (!platform::World::exists()) return nullptr;
  return FontRegistry::shared().font(faceName, size);
}

FontPtr systemFont(float size, FontWeight weight) {
  if (!platform::World::exists()) return platform::Font::synthetic("System", size, weight, false, true);
  return platform::Font::systemFont(size, weight);
}

}  // namespace

std::string Font_n::faceName(int weight, bool italic) {
  const auto w = static_cast<int>(platform::fontWeightFromCode(weight));
  return kLatoFaces[w][italic ? 1 : 0];
}

FontPtr Font_n::size(double size, int weight, bool italic) {
  const float s = pointSize(size);
  if (auto font = registered(faceName(weight, italic), s)) return font;
  return systemFont(s, platform::fontWeightFromCode(weight));
}

FontPtr Font_n::headerTitle() { return size(18, kBold); }
FontPtr Font_n::headerSubtitle() { return size(10, kHeavy); }
FontPtr Font_n::simpleHeaderTitle() { return size(14, kBold); }
FontPtr Font_n::itemTitle() { return size(14, kSemibold); }
FontPtr Font_n::itemMeta() { return size(12, kRegular); }
FontPtr Font_n::condensedItemTitle() { return size(13, kSemibold); }
FontPtr Font_n::condensedItemMeta() { return size(11, kRegular); }
FontPtr Font_n::scrollerFeatureMeta() { return size(12, kRegular, true); }
FontPtr Font_n::itemBadge() { return size(12, kSemibold, true); }
FontPtr Font_n::bigBadge() { return size(9.5, kHeavy); }
FontPtr Font_n::detailHeaderTitle() { return size(24, kSemibold); }
FontPtr Font_n::detailHeaderMeta() { return size(13, kSemibold); }
FontPtr Font_n::detailHeaderDetails() { return size(12, kRegular); }
FontPtr Font_n::footerStandard() { return size(11, kRegular); }
FontPtr Font_n::menuCellTitle() { return size(17, kSemibold, true); }
FontPtr Font_n::menuActionTitle() { return size(17, kSemibold, true); }
FontPtr Font_n::channelTitle() { return size(15, kBold); }
FontPtr Font_n::navBarTitle() { return size(20, kHeavy); }
FontPtr Font_n::navBarButton() { return size(14, kSemibold); }
FontPtr Font_n::searchButton() { return size(17, kBold); }
FontPtr Font_n::searchField() { return size(16, kRegular); }
FontPtr Font_n::emptySearchTitle() { return size(15, kSemibold); }
FontPtr Font_n::tabBarTitle() { return size(9.5, kSemibold); }
FontPtr Font_n::playerNavTitle() { return size(12, kSemibold); }
FontPtr Font_n::playerNavMeta() { return size(11, kRegular); }
FontPtr Font_n::viewHeaderTitle() { return size(21, kBold); }

void Font_n::installFont(const std::string& fileName) {
  if (!platform::World::exists()) return;
  try {
    auto& sandbox = platform::Sandbox::current();
    // The name joins the documents folder: only one plain file name inside it is read.
    auto path = platform::Sandbox::fileIn(sandbox.documents(), fileName);
    if (!path) return;
    FontRegistry::shared().registerFontFileInBackground(*path);
  } catch (const std::exception& e) {
    // A font that cannot be installed leaves the system font standing in.
    platform::logDebug("foundation_ui.fonts", "font " + fileName + " not installed: " + e.what());
  }
}

FontPtr Font::thinFont(float size) { return systemFont(size, FontWeight::Light); }
FontPtr Font::lightFont(float size) { return systemFont(size, FontWeight::Light); }
FontPtr Font::normalFont(float size) { return systemFont(size, FontWeight::Regular); }
FontPtr Font::semiboldFont(float size) { return systemFont(size, FontWeight::Semibold); }
FontPtr Font::boldFont(float size) { return systemFont(size, FontWeight::Bold); }

FontPtr Font::normalFont(float size, bool lato, bool italic) {
  return lato ? registered(kLatoFaces[kRegular][italic ? 1 : 0], size) : normalFont(size);
}
FontPtr Font::semiboldFont(float size, bool lato, bool italic) {
  return lato ? registered(kLatoFaces[kSemibold][italic ? 1 : 0], size) : semiboldFont(size);
}
FontPtr Font::boldFont(float size, bool lato, bool italic) {
  return lato ? registered(kLatoFaces[kBold][italic ? 1 : 0], size) : boldFont(size);
}

}  // namespace melvo
