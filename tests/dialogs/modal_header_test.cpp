// The sheet header: art shape and place by the item's kind, the text block, the description cut
// and the header's height.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "dialogs/modal_header.h"
#include "foundation/colors.h"
#include "platform/graphics/image.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/view_renderer.h"
#include "sdk/install_sdk.h"
#include "service/settings.h"
#include "support/fake_image_loader.h"
#include "support/test_world.h"

namespace melvo {
namespace {

class ModalHeaderTest : public test::WorldTest {
 protected:
  void SetUp() override {
    installSdk(world());
    world().service<platform::TextMeasurerService>().set(std::make_shared<platform::FakeTextMeasurer>());
    loader = test::FakeImageLoader::install(world());
  }

  std::shared_ptr<ModalHeader> header(const Value& record, int type = 10, platform::ImagePtr image = nullptr) {
    auto h = ModalHeader::make({0, 0, 335, 0}, type);
    h->setData(record, image);
    return h;
  }

  std::shared_ptr<test::FakeImageLoader> loader;
};

Value headerItem(const char* type, Value extra = Value::object()) {
  Value record = {{"id", "x1"}, {"type", type}, {"title", "Title"}, {"image", "http://img/x.jpg"}};
  record.update(extra);
  return record;
}

TEST_F(ModalHeaderTest, ARecordWithoutTitleLeavesTheHeaderEmpty) {
  for (const Value& record : {Value::object(), Value{{"type", "song"}, {"image", "http://img/x.jpg"}}, Value()}) {
    auto h = header(record);
    EXPECT_EQ(h->frame().height(), 0);
    EXPECT_TRUE(h->label()->isHidden());
    EXPECT_FALSE(h->hasImage());
  }
}

TEST_F(ModalHeaderTest, ArtByKind) {
  struct Case {
    const char* name;
    Value record;
    platform::Rect art;
    bool round;
    const char* fade;
  };
  const platform::CGFloat wide = (150 - 30) / 0.5625;
  const platform::CGFloat square = std::ceil((335 - 150) / 2.0);
  const Case cases[] = {
      {"song", headerItem("song"), {square, -75, 150, 150}, false, "Blur Fade"},
      {"artist", headerItem("artist"), {square, -75, 150, 150}, true, "Blur Fade Circle"},
      {"station", headerItem("radio_station"), {square, -75, 150, 150}, true, "Blur Fade Circle"},
      {"channel", headerItem("channel"), {square - (wide - 150) / 2, -60, wide, 120}, false, "Blur Fade"},
      {"video", headerItem("video"), {square - (wide - 150) / 2, -60, wide, 120}, false, "Blur Fade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = header(c.record);
    EXPECT_TRUE(h->hasImage());
    EXPECT_EQ(h->imageView()->frame(), c.art);
    EXPECT_EQ(h->imageView()->layer().cornerRadius(), c.round ? c.art.height() / 2 : 3);
    EXPECT_EQ(h->bgArtFade()->image()->name(), c.fade);
    const platform::Rect blur = h->blurArt()->frame();
    EXPECT_EQ(blur.width(), std::floor(1.42 * c.art.width()));
    EXPECT_EQ(blur.midY(), c.art.midY());
    // The text starts under the art; the header ends 17 points under the text.
    EXPECT_EQ(h->label()->frame().minY(), c.art.maxY());
    EXPECT_EQ(h->frame().height(), h->label()->frame().maxY() + 17);
  }
  EXPECT_EQ(header(headerItem("channel"))->imageView()->contentMode(), platform::ContentMode::ScaleAspectFill);
  // A square picture already on screen keeps a chart's art square.
  EXPECT_EQ(header(headerItem("chart"), 10, platform::Image::blank(600, 600))->imageView()->frame().width(), 150);
}

TEST_F(ModalHeaderTest, ATitledSheetHasNoArtAndADividerUnderItsText) {
  auto h = header(Value{{"title", "Sort By"}, {"description", "Choose an order"}});
  EXPECT_FALSE(h->hasImage());
  EXPECT_TRUE(h->imageView()->isHidden());
  EXPECT_TRUE(h->blurArt()->isHidden());
  const auto label = h->label();
  EXPECT_EQ(label->frame().minY(), 20);
  EXPECT_EQ(h->frame().height(), 20 + label->frame().height() + 37);
  EXPECT_EQ(label->attributedText().string(), "Sort By\nChoose an order");
  ASSERT_EQ(label->subviews().size(), 1u);
  const platform::Rect line = label->subviews()[0]->frame();
  EXPECT_EQ(line.width(), 120);
  EXPECT_EQ(line.height(), 0.5);
  // The line stays 20 points under the text as the label grows.
  EXPECT_EQ(line.minY(), label->frame().height() + 20);
}

TEST_F(ModalHeaderTest, TheDividerShowsOnADarkSheet) {
  // Drawn on the sheet's dark surface, the line stands out at least 2:1 (the bevel's white read
  // 1.3:1 there).
  Settings::singleton().setIsDarkMode(true);
  auto h = header(Value{{"title", "Sort By"}, {"description", "Choose an order"}});
  auto sheet = platform::View::create({0, 0, 335, h->frame().height()});
  sheet->setBackgroundColor(Styles_n::bgColor());
  sheet->addSubview(h);
  const auto picture = platform::renderView(*sheet, {.scale = 2});
  ASSERT_TRUE(picture);
  ASSERT_EQ(h->label()->subviews().size(), 1u);
  const auto& divider = h->label()->subviews()[0];
  const auto line = divider->convertRectTo(divider->bounds(), sheet.get());
  const auto seen = picture->pixelColor(static_cast<int>(line.midX() * 2), static_cast<int>(line.minY() * 2));
  const auto page = picture->pixelColor(static_cast<int>(line.midX() * 2), static_cast<int>((line.minY() - 4) * 2));
  const auto lum = [](const platform::Color& c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
  };
  EXPECT_GT((lum(seen) + 0.05) / (lum(page) + 0.05), 2.0) << seen.hexString() << " on " << page.hexString();
  Settings::singleton().setIsDarkMode(false);
}

TEST_F(ModalHeaderTest, TextBlock) {
  // A meta line equal to the description shows the item's kind instead.
  auto album = header(headerItem("album", {{"header_desc", "Same words"}, {"description", "Same words"}}));
  EXPECT_EQ(album->label()->attributedText().string(), "Title\nAlbum\nSame words");
  EXPECT_EQ(album->label()->numberOfLines(), 0);

  // 300 characters: the first 220, trimmed, then "...".
  std::string longText = std::string(219, 'd') + " " + std::string(80, 'e');
  auto cut = header(headerItem("song", {{"description", longText}}));
  EXPECT_EQ(cut->label()->attributedText().string(), "Title\n" + std::string(219, 'd') + "...");
  // A character outside the Basic Multilingual Plane across the 220th unit is left out whole.
  const std::string face = "\xF0\x9F\x98\x80";
  auto pair = header(headerItem("song", {{"description", std::string(219, 'd') + face + std::string(10, 'e')}}));
  EXPECT_EQ(pair->label()->attributedText().string(), "Title\n" + std::string(219, 'd') + "...");

  // The sheet kind without description (11) leaves it out.
  auto noDescription = header(headerItem("song", {{"description", "Words"}}), 11);
  EXPECT_EQ(noDescription->label()->attributedText().string(), "Title");
  EXPECT_EQ(noDescription->label()->numberOfLines(), 2);
}

TEST_F(ModalHeaderTest, APreloadedPictureShowsAtOnceAndIsReplacedByTheLoadedArt) {
  auto small = platform::Image::blank(100, 100);
  auto h = header(headerItem("song"), 10, small);
  // Narrower than twice the art view: shown pixellated, its blur behind.
  ASSERT_NE(h->imageView()->image(), nullptr);
  EXPECT_NE(h->imageView()->image(), small);
  EXPECT_NE(h->blurArt()->image(), nullptr);
  // The full picture replaces it, and the glow cross-fades to the new picture's blur.
  world().runUntil([&] { return !loader->urlsFor(*h->imageView()).empty(); }, std::chrono::seconds(5));
  ASSERT_EQ(loader->urlsFor(*h->imageView()).size(), 1u);
  const auto glow = h->blurArt()->image();
  auto full = platform::Image::filled(300, 300, platform::Color::rgb(1, 0, 0));
  ASSERT_TRUE(loader->complete(*h->imageView(), full));
  world().runUntilIdle();
  world().advance(0.3);
  EXPECT_EQ(h->imageView()->image(), full);
  EXPECT_NE(h->blurArt()->image(), glow);

  auto large = platform::Image::blank(600, 600);
  auto big = header(headerItem("song"), 10, large);
  EXPECT_EQ(big->imageView()->image(), large);
}

}  // namespace
}  // namespace melvo
