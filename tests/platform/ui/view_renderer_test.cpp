#include "platform/ui/view_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image_codec.h"
#include "platform/text/font.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_controls.h"
#include "platform/ui/screen.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/transition.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/visual_effect_view.h"
#include "platform/ui/window.h"

namespace melvo::platform {
namespace {

// A bar of the default look filled white.
void whiteBar(NavigationBar& bar) {
  NavigationBarAppearance look = bar.standardAppearance();
  look.backgroundColor = Color::whiteColor();
  bar.setStandardAppearance(look);
}

using test_ui::ControllerTest;

const Color kRed = Color::rgb(1, 0, 0);
const Color kGreen = Color::rgb(0, 1, 0);
const Color kBlue = Color::rgb(0, 0, 1);
const Color kWhite = Color::rgb(1, 1, 1);
const Color kClear = Color::rgb(0, 0, 0, 0);

// Pictures are drawn at scale 1 unless a case says otherwise, so a point is a pixel.
ImagePtr render(const ViewPtr& view, float scale = 1) {
  RenderOptions options;
  options.scale = scale;
  return renderView(*view, options);
}

// The colour of the pixel under a point of a picture at its scale.
Color at(const ImagePtr& image, CGFloat x, CGFloat y) {
  return image->pixelColor(static_cast<int>(std::floor(x * image->scale())),
                           static_cast<int>(std::floor(y * image->scale())));
}

::testing::AssertionResult near(const Color& actual, const Color& expected, float tolerance = 0.02f) {
  if (actual.isClose(expected, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.description() << " where " << expected.description()
                                       << " was expected";
}

// Rows (or columns) of the picture in which some pixel passes the test.
std::vector<int> rowsWith(const ImagePtr& image, const std::function<bool(const Color&)>& test) {
  std::vector<int> rows;
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      if (test(image->pixelColor(x, y))) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

bool inked(const Color& c) { return c.alpha() > 0.3f; }

ViewPtr box(const Rect& frame, std::optional<Color> color) {
  auto view = View::create(frame);
  view->setBackgroundColor(color);
  return view;
}

// An image of the pixel size: the left half red, the right half green.
ImagePtr halves(int width, int height) {
  Image::Pixels p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &p.rgba[(static_cast<size_t>(y) * width + x) * 4];
      px[0] = x < width / 2 ? 255 : 0;
      px[1] = x < width / 2 ? 0 : 255;
      px[2] = 0;
      px[3] = 255;
    }
  }
  return Image::make(std::move(p));
}

using ViewRendererTest = UiTest;

TEST_F(ViewRendererTest, BackgroundsFillTheirFramesAndNothingElse) {
  auto root = box({0, 0, 40, 40}, std::nullopt);
  root->addSubview(box({10, 10, 10, 10}, kRed));
  for (float scale : {1.0f, 2.0f, 3.0f}) {
    auto image = render(root, scale);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), static_cast<int>(40 * scale));
    EXPECT_TRUE(near(at(image, 10, 10), kRed)) << scale;
    EXPECT_TRUE(near(at(image, 19.9f, 19.9f), kRed)) << scale;
    EXPECT_TRUE(near(at(image, 9.9f, 15), kClear)) << scale;
    EXPECT_TRUE(near(at(image, 20, 15), kClear)) << scale;
    EXPECT_TRUE(near(at(image, 15, 20), kClear)) << scale;
  }
}

TEST_F(ViewRendererTest, ClippingCutsChildrenAtTheParentsEdge) {
  for (bool clips : {true, false}) {
    auto root = box({0, 0, 60, 60}, std::nullopt);
    auto parent = box({10, 10, 20, 20}, kWhite);
    parent->setClipsToBounds(clips);
    parent->addSubview(box({10, 10, 30, 30}, kBlue));  // reaches (50, 50) in the root
    root->addSubview(parent);
    auto image = render(root);
    EXPECT_TRUE(near(at(image, 25, 25), kBlue)) << clips;
    EXPECT_TRUE(near(at(image, 15, 15), kWhite)) << clips;
    EXPECT_TRUE(near(at(image, 35, 35), clips ? kClear : kBlue)) << clips;
    EXPECT_TRUE(near(at(image, 55, 25), kClear)) << clips;
  }
}

TEST_F(ViewRendererTest, HiddenAndTransparentViewsAreNotDrawn) {
  struct Case {
    const char* what;
    std::function<void(View&)> change;
    Color expected;
  };
  const std::vector<Case> cases = {
      {"shown", [](View&) {}, kRed},
      {"hidden", [](View& v) { v.setHidden(true); }, kWhite},
      {"zero alpha", [](View& v) { v.setAlpha(0); }, kWhite},
      {"hidden layer", [](View& v) { v.layer().setHidden(true); }, kWhite},
      {"zero scale", [](View& v) { v.setTransform(AffineTransform::scale(0, 0)); }, kWhite},
  };
  for (const auto& c : cases) {
    auto root = box({0, 0, 20, 20}, kWhite);
    auto child = box({0, 0, 20, 20}, kRed);
    child->addSubview(box({5, 5, 5, 5}, kRed));  // a hidden view's subviews go with it
    root->addSubview(child);
    c.change(*child);
    auto image = render(root);
    EXPECT_TRUE(near(at(image, 2, 2), c.expected)) << c.what;
    EXPECT_TRUE(near(at(image, 7, 7), c.expected)) << c.what;
  }
}

TEST_F(ViewRendererTest, HalfAlphaIsCompositedOnceOverTheParent) {
  auto root = box({0, 0, 40, 40}, kWhite);
  auto half = box({0, 0, 40, 40}, kRed);
  half->setAlpha(0.5f);
  // An opaque child over the translucent view: the group is blended once, so where the two
  // overlap the red shows at half strength, not the child over a half-red.
  half->addSubview(box({20, 0, 20, 40}, kRed));
  root->addSubview(half);
  auto image = render(root);
  const Color blended = Color::rgb(1, 0.5f, 0.5f);
  EXPECT_TRUE(near(at(image, 10, 10), blended));
  EXPECT_TRUE(near(at(image, 30, 10), blended));

  // A leaf takes its alpha shape by shape, with the same result.
  auto leaf = box({0, 0, 40, 40}, kBlue);
  leaf->setAlpha(0.25f);
  root->addSubview(leaf);
  image = render(root);
  EXPECT_TRUE(near(at(image, 10, 10), Color::rgb(0.75f, 0.375f, 0.625f)));
}

TEST_F(ViewRendererTest, RoundedCornersLeaveTheCornerClearAndClipChildren) {
  auto root = box({0, 0, 40, 40}, std::nullopt);
  auto card = box({0, 0, 40, 40}, kRed);
  card->layer().setCornerRadius(10);
  root->addSubview(card);
  auto image = render(root, 2);
  EXPECT_TRUE(near(at(image, 0, 0), kClear));
  EXPECT_TRUE(near(at(image, 39.5f, 39.5f), kClear));
  EXPECT_TRUE(near(at(image, 10, 10), kRed));
  EXPECT_TRUE(near(at(image, 0, 20), kRed));

  // Without masking, a child still covers the corner; with it, the corner stays clear.
  card->addSubview(box({0, 0, 40, 40}, kBlue));
  EXPECT_TRUE(near(at(render(root, 2), 0, 0), kBlue));
  card->setClipsToBounds(true);
  image = render(root, 2);
  EXPECT_TRUE(near(at(image, 0, 0), kClear));
  EXPECT_TRUE(near(at(image, 20, 20), kBlue));

  // Masked corners: only the top left is rounded.
  card->layer().setMaskedCorners(kCornerTopLeft);
  image = render(root, 2);
  EXPECT_TRUE(near(at(image, 0, 0), kClear));
  EXPECT_TRUE(near(at(image, 39.5f, 0), kBlue));
}

TEST_F(ViewRendererTest, BordersAreDrawnInsideTheBoundsOverTheSubviews) {
  auto root = box({0, 0, 40, 40}, std::nullopt);
  auto framed = box({10, 10, 20, 20}, kWhite);
  framed->layer().setBorderWidth(2);
  framed->layer().setBorderColor(kRed);
  framed->addSubview(box({0, 0, 20, 20}, kBlue));
  root->addSubview(framed);
  auto image = render(root);
  EXPECT_TRUE(near(at(image, 10.5f, 20), kRed));
  EXPECT_TRUE(near(at(image, 11.5f, 20), kRed));
  EXPECT_TRUE(near(at(image, 12.5f, 20), kBlue));
  EXPECT_TRUE(near(at(image, 9.5f, 20), kClear));
}

TEST_F(ViewRendererTest, GeometryFollowsBoundsOriginsTransformsAndAnchorPoints) {
  // A bounds origin (a scroll offset) moves the subviews up and left.
  auto root = box({0, 0, 40, 40}, std::nullopt);
  auto scrolled = box({0, 0, 40, 40}, std::nullopt);
  scrolled->setBounds({0, 20, 40, 40});
  scrolled->addSubview(box({0, 20, 10, 10}, kRed));
  root->addSubview(scrolled);
  auto image = render(root);
  EXPECT_TRUE(near(at(image, 5, 5), kRed));
  EXPECT_TRUE(near(at(image, 5, 25), kClear));

  // A scale about the centre grows the view around it.
  root = box({0, 0, 40, 40}, std::nullopt);
  auto grown = box({15, 15, 10, 10}, kRed);
  grown->setTransform(AffineTransform::scale(2, 2));
  root->addSubview(grown);
  image = render(root);
  EXPECT_TRUE(near(at(image, 11, 11), kRed));
  EXPECT_TRUE(near(at(image, 9, 9), kClear));

  // The anchor point at the top left: the scale grows the view from there.
  grown->layer().setAnchorPoint({0, 0});
  grown->setCenter({15, 15});
  image = render(root);
  EXPECT_TRUE(near(at(image, 33, 33), kRed));
  EXPECT_TRUE(near(at(image, 14, 14), kClear));

  // A quarter turn about the centre: a wide bar becomes a tall one.
  root = box({0, 0, 40, 40}, std::nullopt);
  auto bar = box({0, 15, 40, 10}, kBlue);
  bar->setTransform(AffineTransform::rotation(static_cast<CGFloat>(M_PI / 2)));
  root->addSubview(bar);
  image = render(root);
  EXPECT_TRUE(near(at(image, 20, 3), kBlue));
  EXPECT_TRUE(near(at(image, 3, 20), kClear));
}

TEST_F(ViewRendererTest, LayersZOrderMasksGradientsAndShadows) {
  // A free-standing sublayer draws above the background and below the subviews.
  auto root = box({0, 0, 40, 40}, kWhite);
  auto sub = Layer::create();
  sub->setFrame({0, 0, 20, 20});
  sub->setBackgroundColor(kRed);
  root->layer().addSublayer(sub);
  root->addSubview(box({10, 10, 20, 20}, kBlue));
  auto image = render(root);
  EXPECT_TRUE(near(at(image, 5, 5), kRed));
  EXPECT_TRUE(near(at(image, 15, 15), kBlue));
  // A higher z position lifts the layer over the subview.
  sub->setZPosition(1);
  EXPECT_TRUE(near(at(render(root), 15, 15), kRed));

  // A mask shows the view only where the mask's shape is.
  root = box({0, 0, 40, 40}, std::nullopt);
  auto masked = box({0, 0, 40, 40}, kRed);
  masked->addSubview(box({0, 0, 40, 20}, kBlue));
  auto mask = ShapeLayer::create();
  mask->setFrame({0, 0, 40, 40});
  mask->setPath(Path::rect({0, 0, 20, 40}));
  masked->layer().setMask(mask);
  root->addSubview(masked);
  image = render(root);
  EXPECT_TRUE(near(at(image, 5, 5), kBlue));
  EXPECT_TRUE(near(at(image, 5, 35), kRed));
  EXPECT_TRUE(near(at(image, 30, 5), kClear));
  EXPECT_TRUE(near(at(image, 30, 35), kClear));

  // A gradient runs from its start colour to its end colour.
  root = box({0, 0, 40, 40}, std::nullopt);
  auto gradient = GradientLayer::create();
  gradient->setFrame({0, 0, 40, 40});
  gradient->setColors({kRed, kBlue});
  root->layer().addSublayer(gradient);
  image = render(root);
  EXPECT_GT(at(image, 20, 1).red(), 0.9f);
  EXPECT_GT(at(image, 20, 39).blue(), 0.9f);

  // A shadow darkens what lies under its offset, beyond the view.
  root = box({0, 0, 60, 60}, kWhite);
  auto lifted = box({10, 10, 20, 20}, kWhite);
  lifted->layer().setShadowOpacity(1);
  lifted->layer().setShadowOffset({0, 10});
  lifted->layer().setShadowRadius(0);
  root->addSubview(lifted);
  image = render(root);
  EXPECT_TRUE(near(at(image, 20, 35), Color::rgb(0, 0, 0)));
  EXPECT_TRUE(near(at(image, 20, 20), kWhite));
  EXPECT_TRUE(near(at(image, 45, 35), kWhite));
  // A blurred one fades out past its edge.
  lifted->layer().setShadowRadius(4);
  lifted->layer().setShadowOpacity(0.5f);
  image = render(root);
  EXPECT_LT(at(image, 20, 35).red(), 0.7f);
  EXPECT_GT(at(image, 20, 47).red(), at(image, 20, 35).red());
}

TEST_F(ViewRendererTest, ImagesFollowTheContentModes) {
  struct Case {
    const char* what;
    ContentMode mode;
    Rect expected;  // where the 20 x 10 image lands in the 40 x 40 view
  };
  const std::vector<Case> cases = {
      {"scale to fill", ContentMode::ScaleToFill, {0, 0, 40, 40}},
      {"aspect fit", ContentMode::ScaleAspectFit, {0, 10, 40, 20}},
      {"aspect fill", ContentMode::ScaleAspectFill, {-20, 0, 80, 40}},
      {"centre", ContentMode::Center, {10, 15, 20, 10}},
      {"top", ContentMode::Top, {10, 0, 20, 10}},
      {"bottom right", ContentMode::BottomRight, {20, 30, 20, 10}},
      {"left", ContentMode::Left, {0, 15, 20, 10}},
  };
  for (const auto& c : cases) {
    auto root = box({0, 0, 40, 40}, std::nullopt);
    auto view = ImageView::create({0, 0, 40, 40});
    view->setImage(halves(20, 10));
    view->setContentMode(c.mode);
    view->setClipsToBounds(true);
    root->addSubview(view);
    auto image = render(root);
    const Rect shown = c.expected.intersection({0, 0, 40, 40});
    // Inked rows and columns are exactly those of the rectangle.
    auto rows = rowsWith(image, inked);
    ASSERT_FALSE(rows.empty()) << c.what;
    EXPECT_EQ(rows.front(), static_cast<int>(shown.minY())) << c.what;
    EXPECT_EQ(rows.back(), static_cast<int>(shown.maxY()) - 1) << c.what;
    // The halves meet at the image's middle column (cropped by aspect fill).
    const CGFloat middle = c.expected.midX(), y = shown.midY();
    EXPECT_TRUE(near(at(image, middle - 3, y), kRed, 0.05f)) << c.what;
    EXPECT_TRUE(near(at(image, middle + 3, y), kGreen, 0.05f)) << c.what;
    if (shown.minX() > 0) EXPECT_TRUE(near(at(image, shown.minX() - 1, y), kClear)) << c.what;
    if (shown.maxX() < 40) EXPECT_TRUE(near(at(image, shown.maxX() + 0.5f, y), kClear)) << c.what;
  }
}

// A picture under an opaque image of the same frame (a glow under its fade) stays hidden to
// its very edge, also when the frame falls between pixels: image views are drawn on whole
// device pixels, as the platform composites layer contents, so no faint frame shows.
TEST_F(ViewRendererTest, AnImageCoveringAnotherInTheSameFrameLeavesNoFaintEdge) {
  for (const Rect frame : {Rect{10.5f, 10.5f, 40, 40}, Rect{10.25f, 9.75f, 40.5f, 39.5f}}) {
    auto root = box({0, 0, 60, 60}, kWhite);
    for (const Color& fill : {kRed, kWhite}) {
      auto view = ImageView::create(frame);
      view->setImage(Image::filled(4, 4, fill));
      root->addSubview(view);
    }
    for (float scale : {1.0f, 3.0f}) {
      auto image = render(root, scale);
      for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
          ASSERT_TRUE(near(image->pixelColor(x, y), kWhite, 0.01f)) << "pixel " << x << ", " << y << " at scale " << scale;
        }
      }
    }
  }
}

// Pictures are placed with their edges on device pixels where they lie: pictures that touch
// (tiles of fractional widths in a row) share their edge pixel at any fractional offset, no
// column between them left undrawn, and a lone picture of a fractional width (a 1008 x 527
// banner fitted into 336 x 175.5: 335.68 points wide, from 0.16) is drawn within a pixel of it.
TEST_F(ViewRendererTest, PicturesThatTouchShareTheirEdgePixelWhereverTheyLie) {
  const ImagePtr banner = Image::filled(1008, 527, kRed);
  for (const CGFloat shift : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f}) {
    for (const float scale : {1.0f, 3.0f}) {
      SCOPED_TRACE(testing::Message() << "moved by " << shift << " at scale " << scale);
      auto root = box({0, 0, 360, 230}, kWhite);
      auto holder = box({10 - shift, 5, 336, 220}, std::nullopt);
      auto view = ImageView::create({0, 0, 336, 175.5f});
      view->setContentMode(ContentMode::ScaleAspectFit);
      view->setImage(banner);
      holder->addSubview(view);
      // Three tiles 10.4 device pixels wide each, touching, below the banner.
      const CGFloat tile = 10.4f / scale;
      for (int i = 0; i < 3; ++i) {
        auto piece = ImageView::create({tile * static_cast<CGFloat>(i), 190, tile, 20});
        piece->setImage(Image::filled(4, 4, i % 2 ? kGreen : kBlue));
        holder->addSubview(piece);
      }
      root->addSubview(holder);
      const ImagePtr image = render(root, scale);
      const auto count = [&image](int row, Color colour) {
        int n = 0;
        for (int x = 0; x < image->pixelWidth(); ++x) n += near(image->pixelColor(x, row), colour) ? 1 : 0;
        return n;
      };
      const double bannerWidth = 335.68 * scale;
      const int red = count(static_cast<int>(90 * scale), kRed);
      EXPECT_GE(red, static_cast<int>(std::floor(bannerWidth)));
      EXPECT_LE(red, static_cast<int>(std::ceil(bannerWidth)));
      const int row = static_cast<int>(200 * scale);
      const int left = static_cast<int>(std::lround((10 - shift) * scale)), right = static_cast<int>(std::lround((10 - shift) * scale + 31.2));
      for (int x = left; x < right; ++x) EXPECT_FALSE(near(image->pixelColor(x, row), kWhite)) << "column " << x;
      EXPECT_EQ(count(row, kBlue) + count(row, kGreen), right - left);
    }
  }
}

TEST_F(ViewRendererTest, TemplateImagesArePaintedInTheTint) {
  auto root = box({0, 0, 20, 20}, std::nullopt);
  auto view = ImageView::create({0, 0, 20, 20});
  view->setImage(Image::filled(20, 20, Color::grey(0.2f))->withRenderingMode(RenderingMode::AlwaysTemplate));
  view->setTintColor(kGreen);
  root->addSubview(view);
  EXPECT_TRUE(near(at(render(root), 10, 10), kGreen));
  // The image's own tint wins over the view's.
  view->setImage(Image::filled(20, 20, Color::grey(0.2f))->withTintColor(kBlue));
  EXPECT_TRUE(near(at(render(root), 10, 10), kBlue));
  // An original image keeps its colours.
  view->setImage(Image::filled(20, 20, kRed));
  EXPECT_TRUE(near(at(render(root), 10, 10), kRed));
}

TEST_F(ViewRendererTest, LabelTextStaysInItsFrameAndWithinItsLineLimit) {
  // Glyphs are painted with the font's own advances: measure with the real measurer too.
  TextMeasurer::setCurrent(std::make_shared<RealTextMeasurer>());
  auto root = box({0, 0, 220, 160}, std::nullopt);
  auto label = Label::create({10, 20, 200, 120});
  label->setFont(Font::systemFont(20));
  label->setTextColor(kRed);
  label->setText("Harbour lights over the quiet water, and the boats come home");
  root->addSubview(label);

  // One line, centred: the ink stays in that line's box, none below it.
  label->setNumberOfLines(1);
  const CGFloat line = label->sizeThatFits({200, 0}).height;
  auto image = render(root);
  auto rows = rowsWith(image, inked);
  ASSERT_FALSE(rows.empty());
  const CGFloat lineTop = 20 + (120 - line) / 2;
  EXPECT_GE(rows.front(), lineTop);
  EXPECT_LE(rows.back(), lineTop + line);

  // Unlimited: the lines wrap at the width and all show, still inside the frame.
  label->setNumberOfLines(0);
  const CGFloat all = label->sizeThatFits({200, 0}).height;
  ASSERT_GT(all, 2 * line);
  ASSERT_LT(all, 120);
  image = render(root);
  rows = rowsWith(image, inked);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 20 + (120 - all) / 2);
  EXPECT_GT(rows.back(), lineTop + line);
  EXPECT_LE(rows.back(), 20 + (120 + all) / 2);
  for (int y = 0; y < image->pixelHeight(); ++y) {
    EXPECT_FALSE(inked(image->pixelColor(5, y))) << y;    // left of the frame
    EXPECT_FALSE(inked(image->pixelColor(212, y))) << y;  // right of it
  }
}

TEST_F(ViewRendererTest, TextIsDrawnThroughTheMeasurersLayoutWithTruncation) {
  struct Case {
    const char* what;
    std::string text;
    int lines;
    Size size;
    TextAlignment alignment;
    LineBreakMode mode;
    std::vector<std::string> drawn;
    float firstX;
  };
  // 10 pt text: 5 per character, 12 per line.
  const std::vector<Case> cases = {
      {"fits", "abcd", 1, {100, 20}, TextAlignment::Left, LineBreakMode::ByTruncatingTail, {"abcd"}, 0},
      {"centred", "abcd", 1, {100, 20}, TextAlignment::Center, LineBreakMode::ByTruncatingTail, {"abcd"}, 40},
      {"right", "abcd", 1, {100, 20}, TextAlignment::Right, LineBreakMode::ByTruncatingTail, {"abcd"}, 80},
      {"tail", "abcdefghij", 1, {30, 20}, TextAlignment::Left, LineBreakMode::ByTruncatingTail, {"abcde\xE2\x80\xA6"}, 0},
      {"head", "abcdefghij", 1, {30, 20}, TextAlignment::Left, LineBreakMode::ByTruncatingHead, {"\xE2\x80\xA6" "fghij"}, 0},
      {"clipped", "abcdefghij", 1, {30, 20}, TextAlignment::Left, LineBreakMode::ByClipping, {"abcdefghij"}, 0},
      {"wrapped, limit", "ab cd ef gh ij", 2, {30, 40}, TextAlignment::Left, LineBreakMode::ByTruncatingTail,
       {"ab cd ", "ef gh\xE2\x80\xA6"}, 0},
      {"height limits lines", "ab cd ef gh ij", 0, {30, 25}, TextAlignment::Left, LineBreakMode::ByTruncatingTail,
       {"ab cd ", "ef gh\xE2\x80\xA6"}, 0},
      {"all lines fit", "ab cd ef gh", 2, {30, 40}, TextAlignment::Left, LineBreakMode::ByTruncatingTail,
       {"ab cd ", "ef gh"}, 0},
  };
  for (const auto& c : cases) {
    auto label = Label::create({0, 0, c.size.width, c.size.height});
    label->setFont(Font::systemFont(10));
    label->setNumberOfLines(c.lines);
    label->setTextAlignment(c.alignment);
    label->setLineBreakMode(c.mode);
    label->setText(c.text);
    DrawingContext ctx(label->bounds().size, false, 1);
    drawViewHierarchy(ctx, *label);
    std::vector<std::string> drawn;
    for (const auto& draw : ctx.textDraws()) drawn.push_back(draw.text);
    EXPECT_EQ(drawn, c.drawn) << c.what;
    if (!ctx.textDraws().empty()) EXPECT_FLOAT_EQ(ctx.textDraws().front().origin.x, c.firstX) << c.what;
  }
}

// A table of coloured rows.
struct ColouredRows : TableViewDataSource {
  std::vector<Color> colours;
  long numberOfRows(TableView&, long) override { return static_cast<long>(colours.size()); }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& path) override {
    auto cell = table.dequeueReusableCell("row");
    if (!cell) cell = TableViewCell::create(TableViewCellStyle::Default, "row");
    cell->setBackgroundColor(colours[static_cast<size_t>(path.row())]);
    return cell;
  }
};

TEST_F(ViewRendererTest, ScrolledTablesDrawTheRowsNowVisible) {
  auto source = std::make_shared<ColouredRows>();
  source->colours = {kRed, kRed, kRed, kGreen, kBlue, kRed, kRed, kRed};
  auto table = TableView::create({0, 0, 100, 100});
  table->setRowHeight(50);
  table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
  table->setDataSource(source);
  table->layoutIfNeeded();
  auto image = render(table);
  EXPECT_TRUE(near(at(image, 50, 25), kRed));

  table->setContentOffset({0, 150});
  table->layoutIfNeeded();
  image = render(table);
  EXPECT_TRUE(near(at(image, 50, 25), kGreen));
  EXPECT_TRUE(near(at(image, 50, 75), kBlue));
  EXPECT_TRUE(rowsWith(image, [](const Color& c) { return c.isClose(kRed, 0.02f); }).empty());

  // Separators run under each visible row from the cell's inset.
  table->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
  table->setSeparatorColor(kWhite);
  image = render(table);
  EXPECT_TRUE(near(at(image, 50, 49.5f), kWhite));
  EXPECT_TRUE(near(at(image, 5, 49.5f), kGreen));
}

// A cell given a left margin of its own starts its separator at that margin, where its texts
// start; the other cells keep the table's inset, and an inset the cell sets itself wins.
TEST_F(ViewRendererTest, SeparatorsStartAtTheMarginACellWasGiven) {
  struct MarginRows : TableViewDataSource {
    struct Row {
      std::optional<CGFloat> margin, inset;
    };
    std::vector<Row> rows;
    long numberOfRows(TableView&, long) override { return static_cast<long>(rows.size()); }
    TableViewCellPtr cellForRow(TableView&, const IndexPath& path) override {
      const Row& row = rows[static_cast<size_t>(path.row())];
      auto cell = TableViewCell::create(TableViewCellStyle::Default);
      cell->setBackgroundColor(kGreen);
      if (row.margin) {
        EdgeInsets margins = cell->layoutMargins();
        margins.left = *row.margin;
        cell->setLayoutMargins(margins);
      }
      if (row.inset) cell->setSeparatorInset({0, *row.inset, 0, 0});
      return cell;
    }
  };
  struct Case {
    const char* name;
    std::optional<CGFloat> margin, inset;
    CGFloat separatorX;
  };
  const Case cases[] = {
      {"table's inset", std::nullopt, std::nullopt, TableViewCell::kHorizontalMargin},
      {"own margin", 30, std::nullopt, 30},
      {"own margin and own inset", 30, 8, 8},
  };
  auto source = std::make_shared<MarginRows>();
  for (const auto& c : cases) source->rows.push_back({c.margin, c.inset});
  auto table = TableView::create({0, 0, 100, 150});
  table->setRowHeight(50);
  table->setSeparatorColor(kWhite);
  table->setDataSource(source);
  table->layoutIfNeeded();
  const auto image = render(table);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const CGFloat y = 50 * static_cast<CGFloat>(i) + 49.5f;
    EXPECT_TRUE(near(at(image, cases[i].separatorX - 1, y), kGreen)) << "row colour before the separator";
    EXPECT_TRUE(near(at(image, cases[i].separatorX + 1, y), kWhite)) << "the separator from its start";
  }
}

TEST_F(ViewRendererTest, ControlsDrawPlatformLikeShapes) {
  auto root = box({0, 0, 120, 60}, kWhite);
  auto on = Switch::create({0, 0, 51, 31});
  on->setOn(true);
  on->setOnTintColor(kGreen);
  root->addSubview(on);
  auto off = Switch::create({60, 0, 51, 31});
  root->addSubview(off);
  auto spinner = ActivityIndicator::create(ActivityIndicatorStyle::Gray);
  spinner->setFrame({0, 35, 20, 20});
  spinner->setColor(kBlue);
  spinner->startAnimating();
  root->addSubview(spinner);
  auto image = render(root, 2);
  EXPECT_TRUE(near(at(image, 6, 15), kGreen));             // the on track left of the thumb
  EXPECT_TRUE(near(at(image, 40, 15), kWhite));            // its thumb on the right
  EXPECT_TRUE(near(at(image, 60 + 15, 15), kWhite));       // the off thumb on the left
  EXPECT_FALSE(near(at(image, 60 + 44, 15), kWhite, 0.01f));  // the off track beyond it
  EXPECT_FALSE(rowsWith(image, [](const Color& c) { return c.blue() > 0.6f && c.red() < 0.4f; }).empty());

  spinner->stopAnimating();
  image = render(root, 2);
  EXPECT_TRUE(rowsWith(image, [](const Color& c) { return c.blue() > 0.6f && c.red() < 0.4f; }).empty());
}

TEST_F(ViewRendererTest, ASliderWithAClearThumbShowsOneUnbrokenTrackAndNoShade) {
  // A track-only slider (a buffer gauge under a position slider): its thumb is tinted clear.
  auto root = box({0, 0, 200, 40}, kWhite);
  auto slider = Slider::create({0, 0, 200, 31});
  slider->setValue(0.5f);
  slider->setMinimumTrackTintColor(kGreen);
  slider->setMaximumTrackTintColor(kBlue);
  slider->setThumbTintColor(kClear);
  root->addSubview(slider);
  auto image = render(root, 2);
  const CGFloat thumbX = slider->locationForValue(0.5f).x;
  // The two colours meet square at the thumb: no background shows between them.
  EXPECT_TRUE(near(at(image, thumbX - 0.5f, 14.25f), kGreen));
  EXPECT_TRUE(near(at(image, thumbX + 0.5f, 14.25f), kBlue));
  // Above and below the track, where the thumb's shade would fall, the background stays.
  EXPECT_TRUE(near(at(image, thumbX, 6), kWhite));
  EXPECT_TRUE(near(at(image, thumbX, 26), kWhite));
  // The track's outer ends stay round.
  EXPECT_TRUE(near(at(image, 0.25f, 13.75f), kWhite, 0.3f));

  // Where the thumb sits part-way through a device pixel, the colours still meet on a pixel's
  // edge: every pixel along the track's middle is one colour or the other, none lighter.
  for (const CGFloat left : {CGFloat(1) / 6, CGFloat(1) / 2, CGFloat(0.1)}) {
    SCOPED_TRACE(left);
    slider->setFrame({left, 0, 200, 31});
    auto sharp = render(root, 3);
    const int y = static_cast<int>(std::floor(15.5f * 3));
    const CGFloat joinX = left + slider->locationForValue(0.5f).x;
    int greens = 0;
    for (int x = static_cast<int>((left + 4) * 3); x < static_cast<int>((left + 196) * 3); ++x) {
      const Color c = sharp->pixelColor(x, y);
      const bool green = near(c, kGreen), blue = near(c, kBlue);
      ASSERT_TRUE(green || blue) << "pixel " << x << ": " << c.description();
      greens += green ? 1 : 0;
    }
    // The join is the device pixel edge nearest the thumb.
    EXPECT_NEAR(static_cast<int>((left + 4) * 3) + greens, joinX * 3, 0.5f + 1e-3f);
  }
}

TEST_F(ViewRendererTest, ButtonsSlidersAndEffectViewsDrawTheirState) {
  auto root = box({0, 0, 200, 120}, kWhite);
  // A button's title in its state's colour.
  auto button = Button::create({0, 0, 200, 40});
  button->setTitle("HHHHHH");
  button->titleLabel()->setFont(Font::systemFont(20));
  button->setTitleColor(kRed);
  button->setTitleColor(kBlue, kControlStateHighlighted);
  root->addSubview(button);
  // A slider half way: the minimum track in its tint left of the thumb, the maximum track right.
  auto slider = Slider::create({0, 50, 200, 31});
  slider->setValue(0.5f);
  slider->setMinimumTrackTintColor(kGreen);
  slider->setMaximumTrackTintColor(kBlue);
  root->addSubview(slider);
  // A dark effect view tints what lies beneath it.
  auto effect = VisualEffectView::create(BlurEffectStyle::Dark, {0, 90, 200, 30});
  root->addSubview(effect);

  auto redInk = [](const Color& c) { return c.red() > 0.8f && c.blue() < 0.6f && c.green() < 0.6f; };
  auto blueInk = [](const Color& c) { return c.blue() > 0.8f && c.red() < 0.6f && c.green() < 0.6f; };
  auto image = render(root, 2);
  auto title = [&](const std::function<bool(const Color&)>& test) {
    int n = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 400; ++x) n += test(image->pixelColor(x, y)) ? 1 : 0;
    }
    return n;
  };
  EXPECT_GT(title(redInk), 20);
  EXPECT_EQ(title(blueInk), 0);
  EXPECT_TRUE(near(at(image, 20, 65.5f), kGreen));
  EXPECT_TRUE(near(at(image, 180, 65.5f), kBlue));
  EXPECT_TRUE(near(at(image, 100, 65.5f), kWhite));  // the thumb
  const Color tinted = at(image, 100, 105);
  EXPECT_LT(tinted.red(), 0.5f);
  EXPECT_NEAR(tinted.red(), tinted.blue(), 0.01f);

  button->setHighlighted(true);
  image = render(root, 2);
  EXPECT_GT(title(blueInk), 20);
  EXPECT_EQ(title(redInk), 0);
}

TEST_F(ViewRendererTest, PageSegmentedAndProgressControlsDrawTheirState) {
  auto root = box({0, 0, 200, 100}, kWhite);
  // Three dots, the second current.
  auto pages = PageControl::create({0, 0, 200, 26});
  pages->setNumberOfPages(3);
  pages->setCurrentPage(1);
  pages->setPageIndicatorTintColor(kBlue);
  pages->setCurrentPageIndicatorTintColor(kRed);
  root->addSubview(pages);
  // Two segments, the second selected: filled with the tint, the first left white.
  auto segments = SegmentedControl::create({"One", "Two"}, {0, 30, 200, 32});
  segments->setTintColor(kGreen);
  segments->setSelectedSegmentIndex(1);
  root->addSubview(segments);
  // A quarter of the track filled.
  auto progress = ProgressView::create({0, 80, 200, 4});
  progress->setProgress(0.25f);
  progress->setProgressTintColor(kRed);
  progress->setTrackTintColor(kBlue);
  root->addSubview(progress);

  auto image = render(root, 2);
  struct Probe {
    const char* what;
    Point at;
    Color colour;
  };
  const Point first = pages->dotCentre(0), second = pages->dotCentre(1), third = pages->dotCentre(2);
  for (const Probe& p : {Probe{"the first dot", first, kBlue}, Probe{"the current dot", second, kRed},
                         Probe{"the third dot", third, kBlue},
                         Probe{"between the dots", {(first.x + second.x) / 2, first.y}, kWhite},
                         Probe{"the selected segment", {150, 34}, kGreen},
                         Probe{"the other segment", {50, 34}, kWhite},
                         Probe{"the divider", {100.2f, 46}, kGreen},
                         Probe{"the outline", {50, 30.4f}, kGreen},
                         Probe{"the progress", {25, 82}, kRed},
                         Probe{"the rest of the track", {150, 82}, kBlue}}) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(near(at(image, p.at.x, p.at.y), p.colour, 0.1f));
  }
  // Each segment's title in its own ink: the tint on white, white on the tint.
  auto inkIn = [&](CGFloat x0, CGFloat x1, const std::function<bool(const Color&)>& test) {
    int n = 0;
    for (int y = 2 * 36; y < 2 * 58; ++y) {
      for (int x = static_cast<int>(2 * x0); x < static_cast<int>(2 * x1); ++x) n += test(image->pixelColor(x, y)) ? 1 : 0;
    }
    return n;
  };
  auto greenInk = [](const Color& c) { return c.green() > 0.6f && c.red() < 0.5f && c.blue() < 0.5f; };
  auto whiteInk = [](const Color& c) { return c.red() > 0.8f && c.green() > 0.8f && c.blue() > 0.8f; };
  EXPECT_GT(inkIn(10, 90, greenInk), 10) << "the first title";
  EXPECT_GT(inkIn(110, 190, whiteInk), 10) << "the selected title";

  // A single page hides its dot on request; a full track is all progress.
  pages->setNumberOfPages(1);
  pages->setHidesForSinglePage(true);
  progress->setProgress(2);
  image = render(root, 2);
  EXPECT_TRUE(near(at(image, pages->dotCentre(0).x, pages->dotCentre(0).y), kWhite));
  EXPECT_TRUE(near(at(image, 190, 82), kRed, 0.1f));
}

TEST_F(ViewRendererTest, TextFieldsShowTheirTextOrPlaceholder) {
  auto field = TextField::create({0, 0, 200, 30});
  field->setFont(Font::systemFont(10));
  field->setPlaceholder("Search");
  DrawingContext empty(field->bounds().size, false, 1);
  drawViewHierarchy(empty, *field);
  ASSERT_EQ(empty.textDraws().size(), 1u);
  EXPECT_EQ(empty.textDraws()[0].text, "Search");
  EXPECT_FALSE(empty.textDraws()[0].color.isClose(Color::blackColor()));

  field->setText("abc");
  field->isSecureTextEntry = true;
  DrawingContext typed(field->bounds().size, false, 1);
  drawViewHierarchy(typed, *field);
  ASSERT_EQ(typed.textDraws().size(), 1u);
  EXPECT_EQ(typed.textDraws()[0].text, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}

class WindowRendererTest : public ControllerTest {
 protected:
  // A screen whose view is all one colour.
  std::shared_ptr<test_ui::RecordingVC> screenOf(const std::string& name, const Color& color) {
    auto screen = std::make_shared<test_ui::RecordingVC>(name, log_);
    screen->view()->setBackgroundColor(color);
    return screen;
  }
  std::shared_ptr<test_ui::Log> log_ = std::make_shared<test_ui::Log>();
};

TEST_F(WindowRendererTest, APresentedScreenIsDrawnOverThePresentingOne) {
  auto base = screenOf("base", kRed);
  auto window = show(base);
  auto image = window->snapshot(1);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(at(image, 195, 400), kRed));

  auto sheet = screenOf("sheet", kBlue);
  sheet->modalPresentationStyle = ModalPresentationStyle::PageSheet;
  base->present(sheet, false);
  world().runUntilIdle();
  image = window->snapshot(1);
  EXPECT_TRUE(near(at(image, 195, 400), kBlue));
  EXPECT_TRUE(near(at(image, 195, 50), kRed));  // above the sheet's top (44 + 10)
  EXPECT_TRUE(near(at(image, 195, 60), kBlue));

  sheet->dismiss(false);
  world().runUntilIdle();
  auto full = screenOf("full", kGreen);
  full->modalPresentationStyle = ModalPresentationStyle::FullScreen;
  base->present(full, false);
  world().runUntilIdle();
  image = window->snapshot(1);
  EXPECT_TRUE(near(at(image, 195, 60), kGreen));
  EXPECT_TRUE(near(at(image, 195, 800), kGreen));
}

// Frames follow each other without sharing pixels: what a view no longer covers shows what lies
// beneath it now (the screen, or the window's black where nothing is drawn), never the earlier
// frame's content, and a frame already handed out keeps its picture.
TEST_F(WindowRendererTest, EachFrameIsDrawnWholeAndAFrameHandedOutKeepsItsPicture) {
  auto screen = screenOf("screen", kRed);
  auto window = show(screen);
  auto patch = box({20, 300, 100, 100}, kGreen);
  screen->view()->addSubview(patch);
  const ImagePtr first = window->snapshot(1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(near(at(first, 70, 350), kGreen));

  patch->removeFromSuperview();
  const ImagePtr second = window->snapshot(1);
  ASSERT_TRUE(second);
  EXPECT_TRUE(near(at(second, 70, 350), kRed)) << "the removed view's region is drawn again";

  screen->view()->setBackgroundColor(kClear);
  const ImagePtr third = window->snapshot(1);
  ASSERT_TRUE(third);
  EXPECT_TRUE(near(at(third, 70, 350), Color::rgb(0, 0, 0))) << "nothing drawn there: the window's black";
  EXPECT_TRUE(near(at(third, 300, 700), Color::rgb(0, 0, 0)));

  EXPECT_TRUE(near(at(first, 70, 350), kGreen)) << "the first frame is its holder's";
  EXPECT_TRUE(near(at(second, 300, 700), kRed));
}

// An image view in a window has its picture scaled on a worker to the pixels it takes, when it
// gets the picture and when its size changes, so the frame that first draws it copies it.
TEST_F(WindowRendererTest, AnImageViewHasItsPictureScaledAheadForItsSize) {
  auto screen = screenOf("screen", kWhite);
  auto window = show(screen);
  const double scale = Screen::main().scale();
  const auto pixels = [scale](CGFloat v) { return static_cast<int>(std::lround(v * scale)); };
  const ImagePtr picture = halves(500, 300);  // larger than the view at any scale
  auto view = ImageView::create({10, 10, 100, 60});
  screen->view()->addSubview(view);
  view->setImage(picture);
  world().runUntilIdle();
  EXPECT_TRUE(ScaledPicture::isKept(*picture, pixels(100), pixels(60))) << "on getting the picture";
  view->setFrame({10, 10, 120, 72});
  window->layoutIfNeeded();
  world().runUntilIdle();
  EXPECT_TRUE(ScaledPicture::isKept(*picture, pixels(120), pixels(72))) << "at its new size";
  // Resized on every frame of a drag, one size at a time is scaled, and a result for a size the
  // view has left is not kept: the size it comes to rest at is.
  const std::vector<Size> dragged{{130, 78}, {140, 84}, {150, 90}};
  for (const Size& size : dragged) {
    view->setFrame({{10, 10}, size});
    window->layoutIfNeeded();
  }
  world().runUntilIdle();
  for (const Size& size : dragged) {
    const bool last = size == dragged.back();
    EXPECT_EQ(ScaledPicture::isKept(*picture, pixels(size.width), pixels(size.height)), last)
        << size.width << " x " << size.height;
  }
  // Off the window nothing is made.
  const ImagePtr unshown = halves(500, 300);
  auto away = ImageView::create({0, 0, 100, 60});
  away->setImage(unshown);
  world().runUntilIdle();
  EXPECT_FALSE(ScaledPicture::isKept(*unshown, pixels(100), pixels(60)));
}

// A frame far past any window (a huge rectangle, or one under a large transform) has nothing scaled
// ahead: its pixel size neither overflows nor wraps into a small size that would be made.
TEST_F(WindowRendererTest, AnImageViewFarLargerThanAnySizeKeptHasNothingScaledAhead) {
  Screen::main().setScale(1);
  auto screen = screenOf("screen", kWhite);
  auto window = show(screen);
  // 2^32 + 512 pixels wraps to 512 as an int; 2^32 + 4096 squared overflows a long.
  const CGFloat wraps = 4294967808.0f, overflows = 4294971392.0f;
  const struct {
    const char* what;
    CGFloat width, height;
    int wrappedWidth, wrappedHeight;
  } cases[] = {{"a side that wraps", wraps, 100, 512, 100}, {"an area that overflows", overflows, overflows, 4096, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ImagePtr picture = halves(500, 300);
    auto view = ImageView::create({0, 0, c.width, c.height});
    screen->view()->addSubview(view);
    view->setImage(picture);
    world().runUntilIdle();
    EXPECT_FALSE(ScaledPicture::isKept(*picture, c.wrappedWidth, c.wrappedHeight));
    view->removeFromSuperview();
  }
}

// The size a picture is scaled ahead to is the one the frame draws it at: its edges on the
// nearest device pixels. At scale 3 a view 33.5 points wide from 10.2 takes 100 pixels (31 to
// 131), though its width alone would round to 101; moved by a fraction of a pixel it takes 101,
// which is made too. No other size is.
TEST_F(WindowRendererTest, AnImageViewHasItsPictureScaledAheadToThePixelsItIsDrawnOn) {
  Screen::main().setScale(3);
  auto screen = screenOf("screen", kWhite);
  auto window = show(screen);
  const ImagePtr picture = halves(500, 300);
  auto view = ImageView::create({10.2f, 10, 33.5f, 20});
  screen->view()->addSubview(view);
  view->setImage(picture);
  world().runUntilIdle();
  ASSERT_TRUE(window->snapshot(3));
  EXPECT_TRUE(ScaledPicture::isKept(*picture, 100, 60));
  EXPECT_TRUE(ScaledPicture::isKept(*picture, 101, 60)) << "the size it takes moved";
  for (const auto& [w, h] : {std::pair{102, 60}, {99, 60}, {100, 61}, {101, 61}}) {
    EXPECT_FALSE(ScaledPicture::isKept(*picture, w, h)) << "scaled ahead to a size no frame draws: " << w << " x " << h;
  }
}

// A picture whose extent falls between whole pixels takes a pixel more or less once moved by a
// fraction of one (a page sliding away under a pushed one): it is scaled ahead to that size too,
// on the axis where it falls between pixels, so the frames of the move copy it. At scale 2 a view
// 100.25 points wide from x 10 takes 201 pixels (20 to 221), and 200 moved by a quarter point.
TEST_F(WindowRendererTest, APictureBetweenWholePixelsIsScaledAheadToTheSizeItTakesMoved) {
  Screen::main().setScale(2);
  const struct {
    const char* what;
    Rect frame;
    std::vector<std::pair<int, int>> kept, notKept;
  } cases[] = {
      {"its width between pixels", {10, 10, 100.25f, 60}, {{201, 120}, {200, 120}}, {{201, 121}, {200, 121}}},
      {"its height between pixels", {10, 10.25f, 100, 60.25f}, {{200, 121}, {200, 120}}, {{201, 121}, {201, 120}}},
      {"whole pixels", {10, 10, 100, 60}, {{200, 120}}, {{201, 120}, {199, 120}, {200, 121}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto screen = screenOf("screen", kWhite);
    auto window = show(screen);
    const ImagePtr picture = halves(500, 300);
    auto view = ImageView::create(c.frame);
    view->setContentMode(ContentMode::ScaleToFill);
    screen->view()->addSubview(view);
    view->setImage(picture);
    world().runUntilIdle();
    for (const auto& [w, h] : c.kept) EXPECT_TRUE(ScaledPicture::isKept(*picture, w, h)) << w << " x " << h;
    for (const auto& [w, h] : c.notKept) EXPECT_FALSE(ScaledPicture::isKept(*picture, w, h)) << w << " x " << h;
  }
}

// A picture that cannot show (its view or one around it hidden or fully transparent, or a
// template painted in a clear tint: a button's unused decoration) has nothing scaled ahead on the
// worker at each layout; once it can show, its next layout asks for it, and the frames are those
// of a picture shown at once.
TEST_F(WindowRendererTest, APictureThatCannotShowIsScaledAheadOnlyOnceItCanShow) {
  Screen::main().setScale(1);
  struct Case {
    const char* what;
    bool asTemplate;
    std::function<void(View& view, View& holder)> hide, reveal;
    Color shown[2];  // left and right halves once shown
  };
  const Case cases[] = {
      {"the view hidden", false, [](View& v, View&) { v.setHidden(true); }, [](View& v, View&) { v.setHidden(false); },
       {kRed, kGreen}},
      {"the view fully transparent", false, [](View& v, View&) { v.setAlpha(0); },
       [](View& v, View&) { v.setAlpha(1); }, {kRed, kGreen}},
      {"the view around it hidden", false, [](View&, View& h) { h.setHidden(true); },
       [](View&, View& h) { h.setHidden(false); }, {kRed, kGreen}},
      {"a template tinted clear", true, [](View& v, View&) { v.setTintColor(Color::clearColor()); },
       [](View& v, View&) { v.setTintColor(kBlue); }, {kBlue, kBlue}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto screen = screenOf("screen", kWhite);
    auto window = show(screen);
    auto holder = View::create({10, 10, 200, 120});
    auto view = ImageView::create({0, 0, 100, 60});
    holder->addSubview(view);
    screen->view()->addSubview(holder);
    ImagePtr picture = halves(500, 300);
    if (c.asTemplate) picture = picture->withRenderingMode(RenderingMode::AlwaysTemplate);
    c.hide(*view, *holder);
    view->setImage(picture);
    view->setNeedsLayout();
    window->layoutIfNeeded();
    world().runUntilIdle();
    EXPECT_FALSE(ScaledPicture::isKept(*picture, 100, 60)) << "scaled ahead while it cannot show";
    ImagePtr frame = window->snapshot(1);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(near(at(frame, 30, 40), kWhite));
    EXPECT_TRUE(near(at(frame, 90, 40), kWhite));

    c.reveal(*view, *holder);
    view->setNeedsLayout();
    window->layoutIfNeeded();
    world().runUntilIdle();
    EXPECT_TRUE(ScaledPicture::isKept(*picture, 100, 60)) << "not scaled ahead once it can show";
    frame = window->snapshot(1);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(near(at(frame, 30, 40), c.shown[0]));
    EXPECT_TRUE(near(at(frame, 90, 40), c.shown[1]));
  }
}

TEST_F(WindowRendererTest, APushedScreenMidTransitionIsDrawnPartWay) {
  auto first = screenOf("first", kRed);
  auto nav = NavigationController::create(first, nullptr);
  auto window = show(nav);
  auto second = screenOf("second", kBlue);
  nav->push(second, true);
  // Half way through the eased slide the new screen covers the right half of the window.
  world().advance(kDefaultTransitionDuration / 2);
  auto image = window->snapshot(1);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(at(image, 150, 400), kRed));
  EXPECT_TRUE(near(at(image, 240, 400), kBlue));
  world().advance(kDefaultTransitionDuration);
  world().runUntilIdle();
  image = window->snapshot(1);
  EXPECT_TRUE(near(at(image, 150, 400), kBlue));
  EXPECT_TRUE(near(at(image, 5, 400), kBlue));
}

TEST_F(WindowRendererTest, TheStatusBarAndTheNavigationBarTitleAreDrawn) {
  auto screen = screenOf("Home", kWhite);
  screen->navigationItem().setTitle("Home");
  auto nav = NavigationController::create(screen, nullptr);
  auto& bar = nav->navigationBar();
  NavigationBarAppearance look = bar.standardAppearance();
  look.backgroundColor = kWhite;
  look.titleTextAttributes.foregroundColor = kRed;
  bar.setStandardAppearance(look);
  auto window = show(nav);
  auto image = window->snapshot(2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 780);

  const Rect barFrame = bar.convertRectTo(bar.bounds(), nullptr);
  EXPECT_EQ(barFrame.minY(), 44);
  auto reddish = [](const Color& c) { return c.red() > 0.6f && c.green() < 0.5f; };
  auto rows = rowsWith(image, reddish);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front() / 2.0f, barFrame.minY());
  EXPECT_LE(rows.back() / 2.0f, barFrame.maxY());
  // The status bar's time, dark on the light bar, in the top inset.
  auto dark = rowsWith(image, [](const Color& c) { return c.red() < 0.3f && c.green() < 0.3f && c.blue() < 0.3f; });
  ASSERT_FALSE(dark.empty());
  EXPECT_LT(dark.back() / 2.0f, 44);

  // The PNG decodes to the same picture.
  const std::string path = (tw.root() / "window.png").string();
  std::string error;
  ASSERT_TRUE(window->snapshotPNG(path, &error)) << error;
  auto decoded = ImageCodec::decodeFile(path);
  ASSERT_TRUE(decoded) << decoded.error;
  EXPECT_EQ(decoded.image->pixelWidth(), 390 * 3);
  EXPECT_EQ(decoded.image->pixelHeight(), 844 * 3);
  EXPECT_FALSE(window->snapshotPNG((tw.root() / "missing" / "window.png").string(), &error));
  EXPECT_FALSE(error.empty());
}

// A bar's custom item is not in the window's tree, so no layout pass reaches it: drawing it
// lays it out, or a button sized to its title draws no title at all.
TEST_F(WindowRendererTest, ACustomBarItemIsLaidOutBeforeItIsDrawn) {
  auto screen = screenOf("Home", kWhite);
  auto button = Button::create({1, 0, 60, 44});
  button->setTitle("Clear", kControlStateNormal);
  button->setTitleColor(kRed, kControlStateNormal);
  button->titleLabel()->setFont(Font::systemFont(17));
  auto container = View::create({0, 0, 60, 44});
  container->addSubview(button);
  screen->navigationItem().setRightBarButtonItems({BarButtonItem::withCustomView(container)});
  auto nav = NavigationController::create(screen, nullptr);
  whiteBar(nav->navigationBar());
  auto window = show(nav);
  auto image = window->snapshot(1);
  ASSERT_TRUE(image);

  const Rect title = button->titleLabel()->frame();
  EXPECT_GT(title.width(), 30) << "the title's frame was never set";
  std::vector<int> redColumns;
  for (int x = 0; x < image->pixelWidth(); ++x) {
    for (int y = 44; y < 88; ++y) {
      const Color c = image->pixelColor(x, y);
      if (c.red() > 0.6f && c.green() < 0.5f) {
        redColumns.push_back(x);
        break;
      }
    }
  }
  ASSERT_FALSE(redColumns.empty());
  EXPECT_GT(redColumns.back() - redColumns.front(), 30) << "the whole word, not an ellipsis";
  EXPECT_GT(redColumns.front(), 390 / 2) << "on the right of the bar";
}

// Bar button items keep the screen's side margin (16 points on a 390-point screen) from the
// bar's edges; only the back button's chevron sits closer.
TEST_F(WindowRendererTest, BarButtonItemsSitAtTheSideMarginFromTheBarsEdges) {
  auto screen = screenOf("Home", kWhite);
  auto sort = BarButtonItem::withTitle("Sort");
  auto clear = BarButtonItem::withTitle("Clear");
  for (const auto& item : {sort, clear}) item->setTintColor(kRed);
  screen->navigationItem().setLeftBarButtonItems({sort});
  screen->navigationItem().setRightBarButtonItems({clear});
  auto nav = NavigationController::create(screen, nullptr);
  whiteBar(nav->navigationBar());
  auto window = show(nav);
  auto image = window->snapshot(1);
  ASSERT_TRUE(image);
  const Rect bar = nav->navigationBar().convertRectTo(nav->navigationBar().bounds(), nullptr);
  std::vector<int> redColumns;
  for (int x = 0; x < image->pixelWidth(); ++x) {
    for (int y = static_cast<int>(bar.minY()); y < static_cast<int>(bar.maxY()); ++y) {
      const Color c = image->pixelColor(x, y);
      if (c.red() > 0.6f && c.green() < 0.5f) {
        redColumns.push_back(x);
        break;
      }
    }
  }
  ASSERT_FALSE(redColumns.empty());
  const CGFloat margin = View::systemSideMargin();
  EXPECT_EQ(margin, 16);
  EXPECT_GE(redColumns.front(), margin - 1) << "the left item";
  EXPECT_LE(redColumns.front(), margin + 2) << "the left item";
  EXPECT_LE(redColumns.back(), 390 - margin + 1) << "the right item";  // a glyph's edge may shade the next pixel
  EXPECT_GE(redColumns.back(), 390 - margin - 3) << "the right item";
}

}  // namespace
}  // namespace melvo::platform
