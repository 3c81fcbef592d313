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
  std::ofstream(dir / "Logo@2x.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                              static_cast<std::streamsize>(png.size()));
  std::ofstream(dir / "Broken.png") << "not a png";
  reg.addDirectory(dir);
  auto logo = reg.find("Logo");
  ASSERT_TRUE(logo);
  EXPECT_FLOAT_EQ(logo->scale(), 2);
  EXPECT_EQ(logo->size(), Size(3, 3));
  EXPECT_EQ(logo->name(), "Logo");
  EXPECT_TRUE(reg.image("Broken")->isPlaceholder()) << "an unreadable file is as good as none";
  EXPECT_TRUE(reg.image("../" + dir.filename().string() + "/Logo@2x")->isPlaceholder()) << "names stay in the folder";
  std::filesystem::remove_all(dir);
}

class ImageRegistryWorldTest : public test::WorldTest {};

TEST_F(ImageRegistryWorldTest, EachWorldHasItsOwn) {
  ImageRegistry::shared().registerImage("x", Image::filled(1, 1, Color::redColor()));
  EXPECT_TRUE(ImageRegistry::shared().contains("x"));
  tw.restart();
  EXPECT_FALSE(ImageRegistry::shared().contains("x"));
}

}  // namespace
}  // namespace melvo::platform
