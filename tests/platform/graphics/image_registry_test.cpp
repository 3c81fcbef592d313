/*
 * Checks how an image name is resolved: to a picture registered in code, to a file in an added
 * folder, to the result of a maker or, through image(), to a placeholder. The first three tests
 * build registries of their own, and those that need files write PNGs to a temporary folder named
 * after the process id and remove it at the end. The last test uses the shared registry, whose
 * contents belong to the current World.
 */
#include "platform/graphics/image_registry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/graphics/image_codec.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

TEST(ImageRegistryTest, UnknownNamesGiveAPlaceholderCarryingTheName) {
  ImageRegistry reg;
  EXPECT_EQ(reg.find("Icon Back Button"), nullptr);
  auto img = reg.image("Icon Back Button");
  ASSERT_TRUE(img);
  EXPECT_TRUE(img->isPlaceholder());
  EXPECT_EQ(img->name(), "Icon Back Button");
  EXPECT_FALSE(reg.contains("Icon Back Button")) << "asking does not register";
}

TEST(ImageRegistryTest, RegisteredAndFileImages) {
  ImageRegistry reg;
  reg.registerImage("dot", Image::filled(1, 1, Color::redColor()));
  ASSERT_TRUE(reg.find("dot"));
  EXPECT_EQ(reg.find("dot")->name(), "dot");
  EXPECT_FALSE(reg.find("dot")->isPlaceholder());

  auto dir = std::filesystem::temp_directory_path() / ("h5-images-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto png = ImageCodec::encodePNG(*Image::filled(6, 6, Color::blueColor()));
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the registry looks for it.
  std::ofstream(dir / "Logo@2x.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                              static_cast<std::streamsize>(png.size()));
  std::ofstream(dir / "Broken.png") << "not a png";
  reg.addDirectory(dir);
  auto logo = reg.find("Logo");
  ASSERT_TRUE(logo);
  EXPECT_FLOAT_EQ(logo->scale(), 2);
  // The size is in points: 6 pixels at the scale 2 taken from "@2x" give 3. The name loses both
  // the scale suffix and the extension.
  EXPECT_EQ(logo->size(), Size(3, 3));
  EXPECT_EQ(logo->name(), "Logo");
  EXPECT_TRUE(reg.image("Broken")->isPlaceholder()) << "an unreadable file is as good as none";
  // Joined to the folder, this name climbs out and back in to a file that exists, so the
  // placeholder does not come from a missing file.
  EXPECT_TRUE(reg.image("../" + dir.filename().string() + "/Logo@2x")->isPlaceholder()) << "names stay in the folder";
  std::filesystem::remove_all(dir);
}

// A maker runs on the first lookup of its name only, and not at all when something else
// answers the name first: a registered image or a file in a folder.
TEST(ImageRegistryTest, MadePicturesAreMadeOnFirstLookupOnly) {
  auto dir = std::filesystem::temp_directory_path() / ("h5-made-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto png = ImageCodec::encodePNG(*Image::filled(2, 2, Color::blueColor()));
  std::ofstream(dir / "FromFile.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                               static_cast<std::streamsize>(png.size()));
  struct Case {
    const char* name;
    bool registered;  // an image registered under the name too
    bool made;        // nullptr from the maker when false
    // A maker that returns nullptr also counts as having run: "Nothing" expects 1 run over two
    // lookups, so the miss is remembered and not tried again.
    int runs;         // the maker's runs over two lookups
    bool found;
  };
  const Case cases[] = {
      {"Drawn", false, true, 1, true},    {"Registered", true, true, 0, true},
      {"FromFile", false, true, 0, true}, {"Nothing", false, false, 1, false},
      // Past the length a string holds without its own storage: found again by the name as given.
      {"Drawn Under A Longer Name", false, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh registry for each case, so that a picture made or registered in one cannot answer in
    // the next.
    ImageRegistry reg;
    reg.addDirectory(dir);
    int runs = 0;
    reg.registerMaker(c.name, [&runs, made = c.made]() -> ImagePtr {
      ++runs;
      return made ? Image::filled(1, 1, Color::redColor()) : nullptr;
    });
    // Registered after the maker on purpose: the image wins although the maker had the name first.
    if (c.registered) reg.registerImage(c.name, Image::filled(3, 3, Color::redColor()));
    EXPECT_EQ(runs, 0) << "nothing is made before it is asked for";
    auto first = reg.find(c.name);
    auto second = reg.find(c.name);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(first != nullptr, c.found);
    // The second lookup must give the picture of the first, not another one drawn alike; for
    // "Nothing" both are null.
    EXPECT_EQ(first, second);
    if (first) EXPECT_EQ(first->name(), c.name);
  }
  std::filesystem::remove_all(dir);
}

class ImageRegistryWorldTest : public test::WorldTest {};

TEST_F(ImageRegistryWorldTest, EachWorldHasItsOwn) {
  ImageRegistry::shared().registerImage("x", Image::filled(1, 1, Color::redColor()));
  EXPECT_TRUE(ImageRegistry::shared().contains("x"));
  // The new World starts with an empty shared registry, so the name registered above is gone.
  tw.restart();
  EXPECT_FALSE(ImageRegistry::shared().contains("x"));
}

}  // namespace
}  // namespace melvo::platform
