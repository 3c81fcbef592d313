// The caller-tune icon's attention animation on the virtual clock: what shows at each step, and
// where it ends whatever the availability and however often it was started.
#include <gtest/gtest.h>

#include <cmath>

#include "feed_layout/layout.h"
#include "feed_layout/vek_tune_buttons.h"
#include "foundation/colors.h"
#include "layout_fixture.h"
#include "platform/ui/image_view.h"

namespace melvo::test {
namespace {

class VekTuneButtonTest : public LayoutTest {
 protected:
  void advance(double seconds) {
    world().advance(seconds);
    world().runUntilIdle();
  }
  static void expectSettled(const VekTuneButton& button) {
    EXPECT_EQ(button.transform(), platform::AffineTransform::identity());
    for (const auto& part : {button.vekTuneAnimationView(), button.vekTuneAnimationViewRing()}) {
      EXPECT_EQ(part->alpha(), 0);
      EXPECT_EQ(part->bounds().size, platform::Size::zero());
      EXPECT_EQ(part->layer().cornerRadius(), 0);
      EXPECT_EQ(part->center(), button.imageView()->center());
    }
    EXPECT_EQ(button.imageView()->ownTintColor(), Styles_n::highlightColor());
  }
};

// The kit applies a step's changes when the step starts (the screen shows them over its
// duration), so each step's values are read while it runs.
TEST_F(VekTuneButtonTest, TheFourStepsEndWhereTheyBegan) {
  auto button = Layout::vekTuneAccessory();
  button->isVekTuneAvailable(false);  // the animation does not look at it
  button->animateVekTuneButton();
  world().runUntilIdle();
  // Step 1 (after 0.5 s, for 0.5 s): the disc and the ring grow behind a white icon.
  const auto disc = button->vekTuneAnimationView();
  const auto ring = button->vekTuneAnimationViewRing();
  EXPECT_EQ(disc->bounds().size, platform::Size(45, 45));
  EXPECT_EQ(ring->bounds().size, platform::Size(49, 49));
  EXPECT_EQ(disc->layer().cornerRadius(), 22.5f);
  EXPECT_EQ(ring->layer().cornerRadius(), 24.5f);
  EXPECT_EQ(disc->alpha(), 1);
  EXPECT_EQ(ring->alpha(), 1);
  EXPECT_EQ(disc->center(), button->imageView()->center());
  EXPECT_EQ(button->imageView()->ownTintColor(), platform::Color::whiteColor());
  EXPECT_EQ(button->transform(), platform::AffineTransform::identity());

  advance(1.01);  // step 2: turned by -20 degrees
  EXPECT_NEAR(std::atan2(button->transform().b, button->transform().a), -20 * M_PI / 180, 1e-5);
  advance(0.5);  // step 3: back by +20
  EXPECT_NEAR(std::atan2(button->transform().b, button->transform().a), 0, 1e-5);
  EXPECT_EQ(disc->alpha(), 1) << "still showing";
  advance(0.5);  // step 4, ending at 2.5 s
  expectSettled(*button);
  advance(1.0);
  expectSettled(*button);
}

TEST_F(VekTuneButtonTest, TwoOverlappingRunsBothSettle) {
  auto button = Layout::vekTuneAccessory();
  button->isVekTuneAvailable(true);
  button->animateVekTuneButton();
  advance(0.7);
  button->animateVekTuneButton();
  advance(3.0);
  expectSettled(*button);
  button->setSelected(true);
  EXPECT_EQ(button->imageView()->ownTintColor(), Styles_n::highlightColor());
}

}  // namespace
}  // namespace melvo::test
