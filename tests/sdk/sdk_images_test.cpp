// The SDK's own pictures through the production composition: every name the code asks the
// image registry for is in the catalogue, and every catalogue name is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation_ui/sdk_images.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "sdk/install_sdk.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace fs = std::filesystem;

// Constant strings the scan below takes for picture names but that are not pictures: the
// appearance's property names, the stored "no local image" marker, an error text, a toast,
// and the host application's launch images (looked up, and gone without when the host has none).
const std::set<std::string> kNotPictures = {
    "backIndicatorImage", "backIndicatorTransitionMaskImage", "none", "Empty response", "Tag Succeeded",
};
bool isHostLaunchImage(const std::string& name) { return name.rfind("LaunchImage-", 0) == 0; }

// Where each picture name is asked for in the SDK's sources (the platform kit's own images
// and the catalogue itself left out). A name is: a string given to a constant named for an
// image or icon; a string handed straight to a registry or template-image call; a string that
// reads like one of the catalogue's families ("Icon ...", "Player ...", "Tag ...", ...). Names
// ending in a blank or holding a format are the starts of names composed at run time: the
// catalogue lists their whole forms.
std::map<std::string, std::string> namesAskedFor(const fs::path& src) {
  static const std::regex constant(R"re(\b(k\w*(?:Image|Icon)\w*)\b(?:\[\])?\s*=\s*\{?(.*))re");
  static const std::regex notAName(R"re((Key|Property|Label|Folder|Domain|Format|Prefix|Suffix|Marker|Word)$)re");
  static const std::regex call(
      R"re((?:ImageRegistry::shared\(\)\.(?:image|find)|images\.(?:image|find)|registry\.(?:image|find)|templateImage|namedImage)\(\s*"([^"]+)")re");
  static const std::regex family(R"re("((?:Icon|Player|Tag|TabBar|Mini Player|Empty) [^"%]*[^" %])")re");
  static const std::regex literal(R"re("([^"]*)")re");
  std::map<std::string, std::string> found;
  auto note = [&](const std::string& name, const fs::path& file) {
    if (name.empty() || name.back() == ' ' || name.find('%') != std::string::npos) return;
    found.emplace(name, fs::relative(file, src).string());
  };
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& file = entry.path();
    const std::string ext = file.extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string relative = fs::relative(file, src).generic_string();
    if (relative.rfind("platform/", 0) == 0 || relative.rfind("foundation_ui/sdk_images", 0) == 0) continue;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.find('"') == std::string::npos) continue;
      std::smatch m;
      if (std::regex_search(line, m, constant) && !std::regex_search(m[1].str(), notAName)) {
        const std::string rest = m[2].str();
        for (std::sregex_iterator it(rest.begin(), rest.end(), literal), end; it != end; ++it) note((*it)[1], file);
      }
      for (std::sregex_iterator it(line.begin(), line.end(), call), end; it != end; ++it) note((*it)[1], file);
      for (std::sregex_iterator it(line.begin(), line.end(), family), end; it != end; ++it) note((*it)[1], file);
    }
  }
  return found;
}

class SdkImagesTest : public test::WorldTest {
 protected:
  void SetUp() override { installSdk(world()); }
};

TEST_F(SdkImagesTest, EveryNameTheCodeAsksForIsInTheCatalogue) {
  const fs::path src = world().options().resourcesDir.parent_path() / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  const std::set<std::string> catalogue(sdk_images::names().begin(), sdk_images::names().end());
  const auto asked = namesAskedFor(src);
  // The scan finds the names the screens use (it would find none if the patterns broke).
  for (const char* known : {"Player Play", "Icon Queue", "Icon Back Button", "Icon Download", "Launch Error"}) {
    EXPECT_TRUE(asked.count(known)) << known;
  }
  for (const auto& [name, file] : asked) {
    if (kNotPictures.count(name) || isHostLaunchImage(name)) continue;
    EXPECT_TRUE(catalogue.count(name)) << "\"" << name << "\" (asked for in " << file << ") is not in the catalogue";
  }
}

TEST_F(SdkImagesTest, EveryCatalogueNameIsDrawnByTheProductionRegistry) {
  auto& images = world().service<platform::ImageRegistry>();
  for (const char* name : sdk_images::names()) {
    platform::ImagePtr image = images.image(name);
    ASSERT_TRUE(image) << name;
    EXPECT_FALSE(image->isPlaceholder()) << name;
    EXPECT_GT(image->size().width, 1) << name;
    bool inked = false;
    for (int y = 0; y < image->pixelHeight() && !inked; ++y) {
      for (int x = 0; x < image->pixelWidth() && !inked; ++x) inked = image->pixelColor(x, y).alpha() > 0.5f;
    }
    EXPECT_TRUE(inked) << name << " has no visible pixel";
  }
}

TEST_F(SdkImagesTest, IconsAreTemplatesAndArtworkKeepsItsColours) {
  auto& images = world().service<platform::ImageRegistry>();
  EXPECT_EQ(images.image("Player Play")->renderingMode(), platform::RenderingMode::AlwaysTemplate);
  EXPECT_EQ(images.image("Player Play")->size().width, 44);
  EXPECT_EQ(images.image("Song Default Dark")->renderingMode(), platform::RenderingMode::Automatic);
  EXPECT_EQ(images.image("Song Default Dark")->size().width, 120) << "drawn smaller, shown at its size";
}

// The fades laid over an artwork's blurred glow (the options sheet's header): clear where the
// picture and its glow show, the background colour from the rim out to the corners, so the blur
// never shows its square edges. The round picture's fade is the same shape, clear out to the
// picture's circle.
TEST_F(SdkImagesTest, GlowFadesAreClearInTheMiddleAndOpaqueAtTheCorners) {
  auto& images = world().service<platform::ImageRegistry>();
  struct Case {
    const char* name;
    float clearOut;  // fraction of the radius up to which the fade is clear
  };
  for (const Case& c : {Case{"Blur Fade", 0.45f}, Case{"Blur Fade Circle", 0.65f}}) {
    SCOPED_TRACE(c.name);
    platform::ImagePtr image = images.image(c.name);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->renderingMode(), platform::RenderingMode::AlwaysTemplate);
    const int w = image->pixelWidth(), h = image->pixelHeight();
    const float cx = w / 2.0f, cy = h / 2.0f;
    EXPECT_LT(image->pixelColor(w / 2, h / 2).alpha(), 0.05f) << "the middle";
    EXPECT_LT(image->pixelColor(static_cast<int>(cx + c.clearOut * cx), h / 2).alpha(), 0.05f) << "out to the picture";
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}}) {
      EXPECT_GT(image->pixelColor(x, y).alpha(), 0.95f) << "corner " << x << "," << y;
    }
    EXPECT_GT(image->pixelColor(w - 1, static_cast<int>(cy)).alpha(), 0.9f) << "the rim";
  }
}

}  // namespace
}  // namespace melvo
