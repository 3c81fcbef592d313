#include "platform/ui/image_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "controller_fixture.h"
#include "platform/graphics/image.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace melvo::platform {
namespace image_view_preparing {

using test_ui::ControllerTest;

const Color kWhite = Color::rgb(1, 1, 1);
const Color kRed = Color::rgb(1, 0, 0);
const Color kGreen = Color::rgb(0, 1, 0);
const Color kBlue = Color::rgb(0, 0, 1);

// A picture of the pixel size: the left half red, the right half green.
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
      px[3] = 255;
    }
  }
  return Image::make(std::move(p));
}

bool near(const Color& actual, const Color& expected) { return actual.isClose(expected, 0.02f); }

class ImageViewPreparingTest : public ControllerTest {};

// A picture that cannot show (its view or one around it hidden or fully transparent, or a
// template painted in a clear tint: a button's unused decoration) has nothing scaled ahead on the
// worker at each layout; once it can show, its next layout asks for it, and the frames are those
// of a picture shown at once.
TEST_F(ImageViewPreparingTest, APictureThatCannotShowIsScaledAheadOnlyOnceItCanShow) {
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
    auto screen = std::make_shared<ViewController>();
    screen->view()->setBackgroundColor(kWhite);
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
    EXPECT_TRUE(near(frame->pixelColor(30, 40), kWhite));
    EXPECT_TRUE(near(frame->pixelColor(90, 40), kWhite));

    c.reveal(*view, *holder);
    view->setNeedsLayout();
    window->layoutIfNeeded();
    world().runUntilIdle();
    EXPECT_TRUE(ScaledPicture::isKept(*picture, 100, 60)) << "not scaled ahead once it can show";
    frame = window->snapshot(1);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(near(frame->pixelColor(30, 40), c.shown[0]));
    EXPECT_TRUE(near(frame->pixelColor(90, 40), c.shown[1]));
  }
}

}  // namespace image_view_preparing
}  // namespace melvo::platform
