/*
 * Drives one button from idle to loading and back, and checks what each state shows and whether it
 * takes a tap. Loading blanks the title and image on display while the originals stay in the
 * button's own fields, and returning to normal puts them back. The spinner appears with the first
 * loading state and is kept afterwards, hidden rather than removed.
 */
#include <gtest/gtest.h>

#include "callertunes/loader_button.h"
#include "platform/graphics/image_registry.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace pf = platform;

class LoaderButtonTest : public test::WorldTest {
 protected:
  std::shared_ptr<LoaderButton> button() {
    auto b = LoaderButton::create({0, 0, 34, 34});
    b->setTitle(std::string("Play"));
    b->setImage(pf::ImageRegistry::shared().image("Mini Player Play"));
    b->addAction([this](pf::Control&) { ++taps; }, pf::kControlEventTouchUpInside);
    return b;
  }
  int taps = 0;
};

TEST_F(LoaderButtonTest, LoadingShowsOnlyTheCentredSpinnerAndIgnoresTaps) {
  auto b = button();
  b->setCurrentStatus(LoaderButton::Status::loading);
  b->layoutIfNeeded();
  EXPECT_EQ(b->currentTitle().value_or("?"), "");
  ASSERT_NE(b->currentImage(), nullptr);
  EXPECT_TRUE(b->currentImage()->isEmpty());
  ASSERT_TRUE(b->hasLoader());
  EXPECT_TRUE(b->loader()->isAnimating());
  EXPECT_FALSE(b->loader()->isHidden());
  // The button is 34 points square, so its centre is 34 / 2 = 17 on both axes.
  EXPECT_EQ(b->loader()->center().x, 17);
  EXPECT_EQ(b->loader()->center().y, 17);
  EXPECT_FALSE(b->tap());
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(b->title.value_or(""), "Play") << "the title of the moment loading began";
  ASSERT_NE(b->image, nullptr);
  EXPECT_EQ(b->image->name(), "Mini Player Play");

  b->setCurrentStatus(LoaderButton::Status::normal);
  EXPECT_EQ(b->currentTitle().value_or(""), "Play");
  EXPECT_EQ(b->currentImage()->name(), "Mini Player Play");
  EXPECT_TRUE(b->loader()->isHidden());
  // The same call returned false during loading; now it returns true and the counter moves from 0
  // to 1.
  EXPECT_TRUE(b->tap());
  EXPECT_EQ(taps, 1);
}

TEST_F(LoaderButtonTest, TheSpinnerIsMadeOnceAndKeepsThePlatformColourUntilOneIsSet) {
  auto b = button();
  b->setCurrentStatus(LoaderButton::Status::loading);
  b->setCurrentStatus(LoaderButton::Status::loading);
  int spinners = 0;
  // A failed cast adds 0 and a spinner adds 1, so a second spinner made by the repeated loading
  // status would give 2.
  for (const auto& v : b->subviews()) spinners += dynamic_cast<pf::ActivityIndicator*>(v.get()) != nullptr;
  EXPECT_EQ(spinners, 1);
  EXPECT_FALSE(b->loader()->color().has_value()) << "the gray loaderColor is not applied until assigned";
  b->setLoaderColor(pf::Color::redColor());
  EXPECT_EQ(b->loader()->color(), pf::Color::redColor());
}

}  // namespace
}  // namespace melvo
