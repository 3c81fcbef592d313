#include "foundation_ui/fonts.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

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

namespace {

// The fonts the roles were last given, per thread (a World lives on the thread that made it):
// a page asks for the same few roles many times while it opens, and each lookup would build the
// face's name, ask the registry for it, then for the system face, and make a new font. They are
// the registry's answers while its faces version stays the same (a version no registry in the
// process had before, so a new World's registry never answers from an old one's).
struct KeptFont {
  int weight;
  bool italic;
  std::uint32_t sizeBits;
  FontPtr font;
};

struct KeptFonts {
  std::uint64_t facesVersion = 0;
  std::vector<KeptFont> fonts;
};

FontPtr lookUp(float size, int weight, bool italic) {
  if (auto font = registered(Font_n::faceName(weight, italic), size)) return font;
  return systemFont(size, platform::fontWeightFromCode(weight));
}

}  // namespace

FontPtr Font_n::size(double size, int weight, bool italic) {
  const float s = pointSize(size);
  if (!platform::World::exists()) return lookUp(s, weight, italic);
  // Every code outside the range is Regular: one entry for all of them.
  const int w = static_cast<int>(platform::fontWeightFromCode(weight));
  const auto bits = std::bit_cast<std::uint32_t>(s);
  constexpr std::size_t kKept = 48;
  thread_local KeptFonts kept;
  // Read before the lookup: a face that turns up while it runs makes the next one look again.
  const std::uint64_t faces = FontRegistry::shared().facesVersion();
  if (faces != kept.facesVersion || kept.fonts.size() >= kKept) {
    kept.facesVersion = faces;
    kept.fonts.clear();
  }
  for (const KeptFont& k : kept.fonts) {
    if (k.weight == w && k.italic == italic && k.sizeBits == bits) return k.font;
  }
  FontPtr font = lookUp(s, weight, italic);
  if (font) kept.fonts.push_back({w, italic, bits, font});
  return font;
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

void Font_n::installPackagedFonts() {
  if (!platform::World::exists()) return;
  for (const char* file : kDownloadedFontFiles) {
    const auto path = std::filesystem::path(FontRegistry::kAppFontDir) / file;
    std::error_code missing;
    if (std::filesystem::is_regular_file(path, missing)) FontRegistry::shared().registerFontFileInBackground(path);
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
