// Image processing: solid colours, resizing, the blur and its clamp on large phones, pixellation,
// greyscale, the collage, and the artwork of tapped cells.
#include "foundation_ui/image_processing.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/device/device_info.h"
#include "platform/graphics/image_operations.h"
#include "platform/storage/configuration.h"
#include "platform/ui/screen.h"
#include "support/fake_image_loader.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::Color;
using platform::Image;
using platform::ImagePtr;
using platform::Size;

// Image sizes and the blur limit depend on the screen, so tests set its height and scale before
// calling the helpers that read them.
class ImageProcessingTest : public melvo::test::WorldTest {
 protected:
  // The width stays at 375 in all tests here; height and scale are what the expected values depend
  // on.
  void setScreen(float height, float scale = 3) {
    platform::Screen::main().setBounds(375, height);
    platform::Screen::main().setScale(scale);
  }
  // A picture with four coloured quadrants, so orientation and placement show.
  static ImagePtr quadrants(int side) {
    Image::Pixels px{side, side, std::vector<uint8_t>(static_cast<size_t>(side * side * 4))};
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        // Pixels lie row by row with four bytes each, so pixel (x, y) starts at (y * side + x) *
        // 4.
        uint8_t* p = &px.rgba[static_cast<size_t>((y * side + x) * 4)];
        const bool right = x >= side / 2, bottom = y >= side / 2;
        // Red is set on the diagonal, green on the right and blue at the bottom. That makes the
        // top left red, the top right green, the bottom left blue and the bottom right white, so a
        // flip or a turn changes the colour in a corner.
        p[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
        p[1] = right ? 255 : 0;
        p[2] = bottom ? 255 : 0;
        p[3] = 255;
      }
    }
    return Image::make(std::move(px));
  }
};

TEST_F(ImageProcessingTest, SolidColourImages) {
  ImagePtr dot = Util::imageFromColor(Color::redColor());
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->pixelWidth(), 1);
  EXPECT_EQ(dot->scale(), 1.0f);
  EXPECT_TRUE(dot->pixelColor(0, 0).isClose(Color::redColor()));

  ImagePtr bar = Util_n::imageFromColor(Color::blueColor(), {0, 0, 10, 4});
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->size(), Size(10, 4));
  // Pixel (9, 3) is the last one of the 10 x 4 image, so the fill reaches the far corner.
  EXPECT_TRUE(bar->pixelColor(9, 3).isClose(Color::blueColor()));

  // The rectangle is filled at its own origin: an offset leaves the start transparent.
  ImagePtr offset = Util_n::imageFromColor(Color::blueColor(), {5, 0, 10, 4});
  ASSERT_TRUE(offset);
  // The image is 10 wide and the fill starts at 5, so pixel 2 is left clear and pixel 7 is blue.
  EXPECT_EQ(offset->pixelColor(2, 2).alpha(), 0.0f);
  EXPECT_TRUE(offset->pixelColor(7, 2).isClose(Color::blueColor()));

  EXPECT_EQ(Util_n::imageFromColor(Color::redColor())->size(), Size(1, 1));
  // A rectangle with no width gives no image, not an empty one.
  EXPECT_FALSE(Util_n::imageFromColor(Color::redColor(), {0, 0, 0, 4}));
}

// The one-pixel images are kept per colour: each colour still gets its own pixel, also when
// more colours are asked than are kept, and a colour asked again after being pushed out.
TEST_F(ImageProcessingTest, KeptSolidColourPixelsBelongToTheirColour) {
  std::vector<Color> colours;
  // Every second colour is half transparent, so alpha has to count when a kept pixel is looked up.
  // With the two greys added below, 42 colours are asked.
  for (int i = 0; i < 40; ++i) colours.push_back(Color::rgb(i / 40.0f, 1.0f - i / 40.0f, 0.5f, i % 2 ? 1.0f : 0.5f));
  colours.push_back(Color::grey(0.5f));
  colours.push_back(Color::rgb(0.5f, 0.5f, 0.5f));  // the same look in another space
  // The second round asks for each colour again after the other 41, when some of them may have
  // been pushed out and must be made anew.
  for (int round = 0; round < 2; ++round) {
    for (const Color& colour : colours) {
      ImagePtr dot = Util_n::imageFromColor(colour);
      ASSERT_TRUE(dot);
      EXPECT_EQ(dot->size(), Size(1, 1));
      EXPECT_TRUE(dot->pixelColor(0, 0).isClose(colour, 1.0f / 100)) << colour.description() << " round " << round;
    }
  }
  // Two calls in a row return the same image object, which shows that the pixel is kept and not
  // drawn each time.
  EXPECT_EQ(Util_n::imageFromColor(colours.back()), Util_n::imageFromColor(colours.back()));
}

TEST_F(ImageProcessingTest, ResizeMakesWideTargetsSquareAndAnswersAtScaleOne) {
  setScreen(812, 3);
  ImagePtr source = quadrants(20);
  struct Case {
    Size target;
    int pixelWidth, pixelHeight;
  };
  // Points are multiplied by the screen scale of 3. The wide 120 x 80 becomes a square on its
  // width, 360 x 360, while the tall 80 x 120 keeps its shape at 240 x 360.
  const Case cases[] = {{{120, 80}, 360, 360}, {{80, 120}, 240, 360}, {{50, 50}, 150, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.width);
    for (ImagePtr out : {Util::resizeImage(source, c.target), Util_n::resizeImage(source, c.target)}) {
      ASSERT_TRUE(out);
      EXPECT_EQ(out->pixelWidth(), c.pixelWidth);
      EXPECT_EQ(out->pixelHeight(), c.pixelHeight);
      // The screen scale has gone into the pixel count, so the size in points of the result is
      // three times the size asked for.
      EXPECT_EQ(out->scale(), 1.0f);
    }
  }
  // Upright: the top-left quadrant stays top left.
  ImagePtr out = Util::resizeImage(source, {40, 40});
  // A target of 40 gives 120 pixels, with the quadrants meeting at 60. Pixel (5, 5) is therefore
  // in the red quadrant and (5, 115) in the blue one below it.
  EXPECT_TRUE(out->pixelColor(5, 5).isClose(Color::rgb(1, 0, 0), 0.02f));
  EXPECT_TRUE(out->pixelColor(5, 115).isClose(Color::rgb(0, 0, 1), 0.02f));
  // A zero side answers the image itself.
  EXPECT_EQ(Util::resizeImage(source, {0, 50}), source);
  EXPECT_EQ(Util_n::resizeImage(source, {50, 0}), source);
  // No image: Util draws a blank of the size, Util_n answers nothing.
  EXPECT_FALSE(Util_n::resizeImage(nullptr, {50, 50}));
  ImagePtr blank = Util::resizeImage(nullptr, {50, 50});
  ASSERT_TRUE(blank);
  // The blank is sized like a real result, 50 x 3 = 150 pixels, and is fully transparent.
  EXPECT_EQ(blank->pixelWidth(), 150);
  EXPECT_EQ(blank->pixelColor(10, 10).alpha(), 0.0f);
}

TEST_F(ImageProcessingTest, ScaledCopyAndDownsize) {
  setScreen(812, 2);
  ImagePtr source = quadrants(40);
  // The source is marked as a template to show that the copy does not take over its rendering
  // mode. Unlike resizeImage, this copy carries the screen's scale and so keeps the size asked for
  // in points.
  ImagePtr scaled = Util::imageWithImage(source->withRenderingMode(platform::RenderingMode::AlwaysTemplate), {10, 5});
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->size(), Size(10, 5));
  EXPECT_EQ(scaled->scale(), 2.0f);
  EXPECT_EQ(scaled->renderingMode(), platform::RenderingMode::AlwaysOriginal);

  struct Case {
    unsigned long q;
    int side;  // 0: nothing
  };
  // The side is divided in whole numbers: 40 / 3 gives 13. Dividing by 41 would leave no pixels
  // and 0 cannot divide, so both give no image.
  const Case cases[] = {{1, 40}, {2, 20}, {3, 13}, {4, 10}, {0, 0}, {41, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.q);
    ImagePtr out = Util::downsizeImage(source, c.q);
    if (c.side == 0) {
      EXPECT_FALSE(out);
      continue;
    }
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelWidth(), c.side);
    EXPECT_EQ(out->scale(), 1.0f);
  }
}

// The blur is the backdrop routine with radius 21 by default; on the large phones a radius of 48
// or more is capped at 34.
TEST_F(ImageProcessingTest, BlurRadiusClampOnLargePhones) {
  ImagePtr source = quadrants(64);
  // Calls the blur routine directly with the tint and saturation that Util::blur is expected to
  // pass, so the pixels can be compared for a known radius.
  auto reference = [&](float radius) {
    return platform::ImageOperations::applyBlur(*source, radius, Color::blackColor().withAlpha(0.21f), 0.84f);
  };
  struct Case {
    float screenHeight;
    float asked;
    float used;
  };
  // The limit sets in at 48 and does not hold smaller values down: 47 stays 47 although 48 becomes
  // 34. Of the heights tried, 736 and above are limited, while 667 and below keep the radius asked
  // for.
  const Case cases[] = {{812, 60, 34}, {812, 48, 34}, {812, 47, 47}, {736, 60, 34}, {896, 90, 34},
                        {667, 60, 60}, {568, 60, 60}, {812, 21, 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenHeight << " " << c.asked);
    setScreen(c.screenHeight);
    EXPECT_EQ(ImageProcessing::effectiveBlurRadius(c.asked), c.used);
  }
  setScreen(812);
  ImagePtr blurred = Util::blur(source, 60);
  ASSERT_TRUE(blurred);
  // Asking for 60 must give the same pixels as 34, which shows that blur really uses the limited
  // radius.
  EXPECT_TRUE(blurred->samePixels(*reference(34)));
  EXPECT_TRUE(Util::blur(source)->samePixels(*reference(21)));

  // No clamp on a tablet idiom.
  world().service<platform::DeviceInfo>().setIdiom(platform::UserInterfaceIdiom::Pad);
  // The screen is still 812 high, where a phone would get 34, so it is the idiom that lifts the
  // limit.
  EXPECT_EQ(ImageProcessing::effectiveBlurRadius(60), 60);
  EXPECT_FALSE(Util::blur(nullptr));
}

TEST_F(ImageProcessingTest, PixellateWorksOnA50PointCopy) {
  setScreen(812, 3);
  ImagePtr big = quadrants(400);
  ImagePtr out = Util_n::pixellateImage(big, 99);
  ASSERT_TRUE(out);
  // The source has 400 pixels a side, but the work is done on a copy of 50 points, and 50 x 3 =
  // 150.
  EXPECT_EQ(out->pixelWidth(), 150);
  EXPECT_EQ(out->pixelHeight(), 150);
  EXPECT_EQ(out->scale(), 1.0f);
  // Blocks of 10 pixels: neighbours inside a block agree.
  EXPECT_TRUE(out->pixelColor(21, 21).isClose(out->pixelColor(24, 24), 0.001f));
  EXPECT_FALSE(Util_n::pixellateImage(nullptr));

  // At scale 2 the 12 pixels are 6 points. The filter keeps the pixel count and drops the scale,
  // so the result is 12 points wide.
  ImagePtr filtered = ImageExtension::applyCIPixelateFilter(*quadrants(12)->withScale(2));
  ASSERT_TRUE(filtered);
  EXPECT_EQ(filtered->scale(), 1.0f);
  EXPECT_EQ(filtered->pixelWidth(), 12);
}

TEST_F(ImageProcessingTest, GreyscaleIsPointSizedWithoutAlpha) {
  ImagePtr source = quadrants(30)->withScale(2);  // 15 x 15 points
  ImagePtr grey = ImageExtension::applyGreyscale(*source);
  ASSERT_TRUE(grey);
  // The result has one pixel per point: 30 pixels at scale 2 are 15 points, so half the resolution
  // is given up.
  EXPECT_EQ(grey->pixelWidth(), 15);
  EXPECT_EQ(grey->scale(), 1.0f);
  // Pixel (2, 2) comes from the red quadrant, so equal channels can only come from the conversion.
  const Color c = grey->pixelColor(2, 2);
  EXPECT_NEAR(c.red(), c.green(), 0.01f);
  EXPECT_NEAR(c.green(), c.blue(), 0.01f);
  EXPECT_EQ(c.alpha(), 1.0f);
  EXPECT_FALSE(ImageExtension::applyGreyscale(*Image::blank(1, 1, 2)));  // half a point
}

// Synthetic picture: mostly white and black with two real colours; the dominant colours skip
// the near-white and near-black ones.
TEST_F(ImageProcessingTest, DominantColoursAvoidNearWhiteAndNearBlack) {
  Image::Pixels px{100, 100, std::vector<uint8_t>(100 * 100 * 4)};
  for (int i = 0; i < 100 * 100; ++i) {
    uint8_t* p = &px.rgba[static_cast<size_t>(i * 4)];
    const int band = i / 1000;  // ten bands of 1000 pixels
    const uint8_t rgb[4][3] = {{250, 250, 250}, {5, 5, 5}, {200, 40, 40}, {40, 90, 200}};
    // Of the ten bands four are near-white, three near-black, two red and one blue, which makes
    // 4000, 3000, 2000 and 1000 pixels.
    const int kind = band < 4 ? 0 : band < 7 ? 1 : band < 9 ? 2 : 3;
    p[0] = rgb[kind][0];
    p[1] = rgb[kind][1];
    p[2] = rgb[kind][2];
    p[3] = 255;
  }
  ImagePtr image = Image::make(std::move(px));
  auto colors = platform::ImageOperations::dominantColors(*image);
  // The two largest groups are left out although they cover 7000 of the 10000 pixels. The rest
  // come in order of size, red with 2000 before blue with 1000.
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_TRUE(colors[0].isClose(Color::rgb(200 / 255.f, 40 / 255.f, 40 / 255.f), 0.02f));
  EXPECT_TRUE(colors[1].isClose(Color::rgb(40 / 255.f, 90 / 255.f, 200 / 255.f), 0.02f));
  // The idle colour readers of this system answer nothing.
  EXPECT_FALSE(Util::getColorFromImage(image));
  EXPECT_FALSE(Util::getOfflineImage(image, {10, 10}));
}

// The collage fetches its pictures synchronously, so these tests fill syncImages by URL beforehand
// and then read syncRequests to see what was fetched.
class QuadArtTest : public ImageProcessingTest {
 protected:
  void SetUp() override {
    // At scale 1 a point is a pixel, so the 300-point collage can be checked directly in pixels.
    setScreen(812, 1);
    loader = melvo::test::FakeImageLoader::install(world());
  }
  // Makes a list of n records whose image URLs are numbered from 0, matching the keys the tests
  // use in syncImages.
  static Value records(int n) {
    Value list = Value::array();
    for (int i = 0; i < n; ++i) list.push_back({{"image", "http://h/art-" + std::to_string(i) + ".jpg"}});
    return list;
  }
  std::shared_ptr<melvo::test::FakeImageLoader> loader;
};

TEST_F(QuadArtTest, FourPicturesInTheirQuarters) {
  const Color colors[] = {Color::redColor(), Color::greenColor(), Color::blueColor(), Color::rgb(1, 1, 0)};
  for (int i = 0; i < 4; ++i) loader->syncImages["http://h/art-" + std::to_string(i) + ".jpg"] = Image::filled(500, 500, colors[i]);
  const Value five = records(5);
  ImagePtr quad = Util::createQuadArtFrom(&five);
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->pixelWidth(), 300);
  EXPECT_EQ(quad->pixelHeight(), 300);
  EXPECT_EQ(loader->syncRequests.size(), 4u);  // the fifth is never fetched
  // The quarters are 150 pixels wide, so these four points are their centres. The pictures go in
  // by rows: top left, top right, bottom left, bottom right.
  EXPECT_TRUE(quad->pixelColor(75, 75).isClose(colors[0], 0.02f));
  EXPECT_TRUE(quad->pixelColor(225, 75).isClose(colors[1], 0.02f));
  EXPECT_TRUE(quad->pixelColor(75, 225).isClose(colors[2], 0.02f));
  EXPECT_TRUE(quad->pixelColor(225, 225).isClose(colors[3], 0.02f));
}

TEST_F(QuadArtTest, MissingPicturesLeaveTheirQuarterEmpty) {
  // Only the second record has a picture. The first has a URL that gives nothing, and the third is
  // replaced by a plain string below, so two kinds of gap are covered.
  loader->syncImages["http://h/art-1.jpg"] = Image::filled(10, 10, Color::redColor());
  Value list = records(4);
  list[2] = Value("not a record");
  ImagePtr quad = Util::createQuadArtFrom(&list);
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->pixelWidth(), 300);  // the first tile is blank but keeps its size
  EXPECT_EQ(quad->pixelColor(75, 75).alpha(), 0.0f);
  EXPECT_TRUE(quad->pixelColor(225, 75).isClose(Color::redColor(), 0.02f));
  EXPECT_EQ(quad->pixelColor(75, 225).alpha(), 0.0f);
}

TEST_F(QuadArtTest, FewerThanFourRecordsGiveTheLogoAt300) {
  platform::Configuration::current().set(ImageProcessing::kAppLogoUrlSetting, "http://h/logo.png");
  loader->syncImages["http://h/logo.png"] = Image::filled(64, 64, Color::blueColor());
  // Three records are one short of a collage, so the logo from the settings is used, scaled up
  // here from 64 to 300 pixels.
  const Value three = records(3);
  ImagePtr logo = Util::createQuadArtFrom(&three);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->pixelWidth(), 300);
  EXPECT_EQ(logo->pixelHeight(), 300);
  // The logo is the single fetch, so the pictures of the three records are not loaded for nothing.
  EXPECT_EQ(loader->syncRequests, std::vector<std::string>{"http://h/logo.png"});

  const Value empty = Value::array();
  const Value notList = Value::object();
  // The logo setting is still in place, so an empty list, a value that is not a list and a null
  // pointer are refused before the logo comes into play.
  EXPECT_FALSE(Util::createQuadArtFrom(&empty));
  EXPECT_FALSE(Util::createQuadArtFrom(&notList));
  EXPECT_FALSE(Util::createQuadArtFrom(nullptr));
}

// Cells of the feeds module stand in here as small subclasses.
class FakeRow : public platform::View, public ArtworkCell {
 public:
  // The kind is passed in, so one class can play both a table cell and a grid cell. What the
  // helpers answer then depends on the reported kind and not on the C++ type.
  explicit FakeRow(Kind kind) : kind_(kind), imageView_(platform::ImageView::create()) {}
  Kind artworkCellKind() const override { return kind_; }
  std::shared_ptr<platform::ImageView> artworkImageView() const override { return imageView_; }
  Kind kind_;
  std::shared_ptr<platform::ImageView> imageView_;
};

TEST_F(ImageProcessingTest, ArtworkOfTappedCells) {
  auto row = std::make_shared<FakeRow>(ArtworkCell::Kind::MediaCell);
  auto tile = std::make_shared<FakeRow>(ArtworkCell::Kind::GridCell);
  ImagePtr art = Image::filled(4, 4, Color::redColor());
  // The image view exists but has no picture yet, and that gives an empty answer as well.
  EXPECT_FALSE(Util_n::imageFromTableCell(row.get()));  // no picture yet
  row->imageView_->setImage(art);
  tile->imageView_->setImage(art);
  EXPECT_EQ(Util_n::imageFromTableCell(row.get()), art);
  EXPECT_EQ(Util_n::imageFromCollectionViewCell(tile.get()), art);
  // Both cells hold a picture by now, so the empty answers come from asking for the wrong kind of
  // cell.
  EXPECT_FALSE(Util_n::imageFromTableCell(tile.get()));
  EXPECT_FALSE(Util_n::imageFromCollectionViewCell(row.get()));
  // A plain view does not implement ArtworkCell, so it has no artwork to give and must be turned
  // away without harm.
  auto plain = platform::View::create();
  EXPECT_FALSE(Util_n::imageFromTableCell(plain.get()));
  EXPECT_FALSE(Util_n::imageFromTableCell(nullptr));
}

}  // namespace
}  // namespace melvo
