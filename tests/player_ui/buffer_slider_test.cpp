// The scrubber's buffered track and the buffering spinner.
#include <gtest/gtest.h>

#include "foundation/colors.h"
#include "platform/runtime/world.h"
#include "platform/ui/animation.h"
#include "platform/ui/view_renderer.h"
#include "player_ui/buffer_slider.h"
#include "sdk/install_sdk.h"
#include "support/faint_inks.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

class BufferViewsTest : public WorldTest {
 protected:
  void SetUp() override { installSdk(world()); }
  void finish() {
    world().runUntilIdle();
    world().advance(1);
    world().runUntilIdle();
  }
};

TEST_F(BufferViewsTest, TheSliderIsBuiltFromItsNibWithAPassiveBufferTrack) {
  auto slider = BufferSlider::create({10, 8, 300, 18});
  ASSERT_NE(slider->playerslider, nullptr);
  ASSERT_NE(slider->bufferslider, nullptr);
  EXPECT_TRUE(slider->playerslider->isDescendantOf(slider.get()));
  EXPECT_FALSE(slider->bufferslider->isEnabled());
  EXPECT_FALSE(slider->bufferslider->isUserInteractionEnabled());
  EXPECT_EQ(slider->bufferslider->thumbTintColor(), platform::Color::clearColor());
  EXPECT_EQ(slider->getmaxvalue(), 1.0f);
  EXPECT_EQ(slider->bufferslider->maximumValue(), 1.0f);
  EXPECT_EQ(slider->contentView()->backgroundColor(), platform::Color::clearColor());
}

TEST_F(BufferViewsTest, TheRestOfTheTrackShowsTheBufferColourFromNinetyNinePercent) {
  auto slider = BufferSlider::create({0, 0, 300, 18});
  const auto buffer = platform::Color::blueColor();
  const auto track = platform::Color::redColor();
  slider->setColorWithSliderColor(platform::Color::greenColor(), buffer, track);
  slider->setmaxvalueWithMaxvalue(200);
  struct Case {
    double buffered;
    platform::Color rest;
  };
  for (const Case& c : {Case{50, track}, Case{197, track}, Case{198, buffer}, Case{200, buffer}, Case{120, track}}) {
    SCOPED_TRACE(c.buffered);
    slider->setBufferProgressWithBufferValue(c.buffered, 200);
    EXPECT_EQ(slider->bufferslider->value(), static_cast<float>(c.buffered));
    EXPECT_EQ(slider->bufferslider->maximumTrackTintColor(), c.rest);
  }
  // A maximum of 0 (a stopped item) puts the track colour back.
  slider->setBufferProgressWithBufferValue(200, 200);
  slider->setmaxvalueWithMaxvalue(0);
  EXPECT_EQ(slider->bufferslider->maximumTrackTintColor(), track);
  EXPECT_EQ(slider->getmaxvalue(), 0);
  // Without colours the defaults stand.
  slider->setColorWithSliderColor(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(slider->bufferingColor, platform::Color::grayColor());
  EXPECT_EQ(slider->trackcolor, platform::Color::lightGrayColor());
}

TEST_F(BufferViewsTest, TheSpinnerIsAReadableRingAroundThePlayButtonNotAFilledBlock) {
  // The spinner over the full player's play button (60 x 57 once the controls are laid out).
  auto page = platform::View::create({0, 0, 80, 77});
  page->setBackgroundColor(platform::Color::whiteColor());
  auto spinner = BufferingView::create({10, 10, 60, 57});
  spinner->setAlpha(1);
  page->addSubview(spinner);
  const auto picture = platform::renderView(*page, {.scale = 2});
  ASSERT_TRUE(picture);
  // The play button shows through the middle of the ring, and beside it at the frame's edge.
  for (const auto& [x, y] : {std::pair{40, 38}, std::pair{11, 38}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_TRUE(picture->pixelColor(x * 2, y * 2).isClose(platform::Color::whiteColor(), 0.02f))
        << picture->pixelColor(x * 2, y * 2).description();
  }
  // The track runs all round the button, the turning arc over three quarters of it: every point
  // of the circle shows ink, and the arc's own teal from three o'clock round to twelve.
  const platform::Color teal = Styles_n::highlightColor();
  struct Point {
    const char* where;
    int x, y;
    bool arc;
  };
  const Point circle[] = {{"right", 65, 45, true}, {"bottom", 40, 65, true}, {"left", 14, 38, true}, {"top", 40, 12, false}};
  for (const Point& p : circle) {
    SCOPED_TRACE(p.where);
    const platform::Color seen = picture->pixelColor(p.x * 2, p.y * 2);
    EXPECT_FALSE(seen.isClose(platform::Color::whiteColor(), 0.05f)) << seen.description();
    if (p.arc) EXPECT_TRUE(seen.isClose(teal, 0.1f)) << seen.description();
  }
  // The turning arc (and its track) stand out from what lies around them.
  EXPECT_EQ(faintInks(*page, platform::kUnreadableInkContrast, /*icons=*/true), std::vector<std::string>{});
}

TEST_F(BufferViewsTest, AnimateTwiceThenStopEndsIdleAndAnimateRestarts) {
  auto spinner = BufferingView::create({0, 0, 60, 60});
  EXPECT_EQ(spinner->alpha(), 0);
  EXPECT_FALSE(spinner->isUserInteractionEnabled());
  spinner->animate();
  spinner->animate();
  spinner->stop();
  finish();
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_EQ(spinner->alpha(), 0);
  EXPECT_EQ(spinner->spinner()->layer().animationForKey(BufferingView::kSpinKey), nullptr);
  spinner->animate();
  finish();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_EQ(spinner->alpha(), 1);
  const auto spin = spinner->spinner()->layer().animationForKey(BufferingView::kSpinKey);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->keyPath(), "transform.rotation");
  EXPECT_EQ(spin->duration, 0.52);
  EXPECT_TRUE(spin->isEndless());
  // A stop while idle does nothing.
  spinner->stop();
  finish();
  spinner->stop();
  finish();
  EXPECT_EQ(spinner->alpha(), 0);
}

}  // namespace
}  // namespace melvo::test
