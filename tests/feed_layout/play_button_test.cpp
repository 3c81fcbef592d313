// The round play button: its look after init, the small size and the colour setters.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "feed_layout/play_button.h"
#include "foundation/colors.h"
#include "foundation_ui/image_processing.h"
#include "platform/graphics/image_registry.h"
#include "layout_fixture.h"

namespace melvo::test {
namespace {

// Frames go through the layer's centre, so allow the last bit of a float.
void expectNear(const platform::Rect& actual, const platform::Rect& expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-4);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-4);
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-4);
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-4);
}

TEST_F(LayoutTest, PlayButtonLookAndSmallSize) {
  auto play = MelvoPlayButton::create();
  EXPECT_EQ(play->frame(), platform::Rect(0, 0, 49, 49));
  EXPECT_EQ(play->layer().cornerRadius(), 24.5f);
  EXPECT_EQ(play->layer().shadowOpacity(), 0.21f);
  EXPECT_EQ(play->layer().shadowRadius(), 5);
  ASSERT_EQ(play->subviews().size(), 1u);
  const auto& button = play->button();
  EXPECT_EQ(play->subviews()[0], button);
  EXPECT_TRUE(button->clipsToBounds());
  EXPECT_EQ(button->layer().cornerRadius(), 24.5f);
  const auto& inner = button->subviews();
  ASSERT_GE(inner.size(), 2u);
  EXPECT_EQ(inner[inner.size() - 2], play->waveView());
  EXPECT_EQ(inner.back(), play->iconView());
  EXPECT_EQ(play->waveView()->frame(), platform::Rect(0, 0, 49, 49));
  const platform::Rect icon(49 * 0.16f, 49 * 0.15f, 49 * 0.7f, 49 * 0.7f);
  expectNear(play->iconView()->frame(), icon);
  EXPECT_EQ(play->iconView()->ownTintColor(), platform::Color::whiteColor());
  EXPECT_FALSE(play->iconView()->isUserInteractionEnabled());
  EXPECT_FALSE(play->waveView()->isUserInteractionEnabled());
  ASSERT_NE(button->backgroundImageForState(platform::kControlStateNormal), nullptr);
  ASSERT_NE(button->backgroundImageForState(platform::kControlStateHighlighted), nullptr);

  play->setFrame(platform::Rect(100, 200, 49, 49));
  play->useSmallSize();
  EXPECT_EQ(play->frame(), platform::Rect(100, 200, 41, 41));
  EXPECT_EQ(play->layer().cornerRadius(), 20.5f);
  EXPECT_EQ(button->layer().cornerRadius(), 20.5f);
  EXPECT_EQ(button->frame().size, platform::Size(41, 41)) << "the inner button follows the view";
  expectNear(play->iconView()->frame(), icon);  // kept from the 49-point layout

  const platform::Color tint = platform::Color::rgb(0.2f, 0.3f, 0.4f);
  play->setIconColor(tint);
  EXPECT_EQ(play->iconView()->ownTintColor(), tint);
  const auto before = button->backgroundImageForState(platform::kControlStateNormal);
  play->setBtnColor(tint);
  play->setBtnTapColor(tint);
  EXPECT_NE(button->backgroundImageForState(platform::kControlStateNormal), before);
}

// Each state's background is the fill of the colour last given for it, whatever colours this or
// another button was given before (a colour given again, a colour of another button).
TEST_F(LayoutTest, PlayButtonBackgroundsAreTheFillsOfTheirColours) {
  const platform::Color red = platform::Color::rgb(0.9f, 0.1f, 0.1f);
  const platform::Color blue = platform::Color::rgb(0.1f, 0.2f, 0.9f);
  const platform::Color faint = platform::Color::rgb(0.9f, 0.1f, 0.1f).withAlpha(0.5f);
  struct Step {
    const char* what;
    int button;  // 0 or 1
    std::optional<platform::Color> normal;
    std::optional<platform::Color> tapped;
  };
  const Step steps[] = {
      {"first button red, tapped blue", 0, red, blue},
      {"second button blue, tapped red", 1, blue, red},
      {"first button blue", 0, blue, std::nullopt},
      {"first button red again, tapped faint red", 0, red, faint},
      {"second button faint red", 1, faint, std::nullopt},
  };
  std::shared_ptr<MelvoPlayButton> buttons[] = {MelvoPlayButton::create(), MelvoPlayButton::createFlat()};
  std::optional<platform::Color> shown[2][2];
  const auto colourOf = [](const platform::ImagePtr& image) {
    return image ? image->pixelColor(0, 0) : platform::Color::clearColor();
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    auto& play = *buttons[step.button];
    if (step.normal) play.setBtnColor(*step.normal);
    if (step.tapped) play.setBtnTapColor(*step.tapped);
    if (step.normal) shown[step.button][0] = step.normal;
    if (step.tapped) shown[step.button][1] = step.tapped;
    for (int b = 0; b < 2; ++b) {
      const auto& button = buttons[b]->button();
      const unsigned states[] = {platform::kControlStateNormal, platform::kControlStateHighlighted};
      for (int s = 0; s < 2; ++s) {
        if (!shown[b][s]) continue;
        const platform::ImagePtr background = button->backgroundImageForState(states[s]);
        ASSERT_NE(background, nullptr);
        EXPECT_TRUE(background->samePixels(*Util_n::imageFromColor(*shown[b][s])))
            << "button " << b << " state " << s;
        EXPECT_EQ(colourOf(background), colourOf(Util_n::imageFromColor(*shown[b][s])));
      }
    }
  }
}

// The flat button: the same look without the soft shadow (no shadow path, colour or opacity).
TEST_F(LayoutTest, FlatPlayButtonHasNoShadow) {
  auto shadowed = MelvoPlayButton::create();
  auto flat = MelvoPlayButton::createFlat();
  EXPECT_TRUE(shadowed->layer().shadowPath().has_value());
  EXPECT_EQ(flat->layer().shadowOpacity(), 0);
  EXPECT_FALSE(flat->layer().shadowPath().has_value());
  EXPECT_FALSE(flat->layer().shadowColor().has_value());
  EXPECT_EQ(flat->frame(), shadowed->frame());
  EXPECT_EQ(flat->layer().cornerRadius(), shadowed->layer().cornerRadius());
  ASSERT_EQ(flat->subviews().size(), 1u);
  EXPECT_EQ(flat->subviews()[0], flat->button());
  EXPECT_EQ(flat->iconView()->frame(), shadowed->iconView()->frame());
  EXPECT_EQ(flat->waveView()->frame(), shadowed->waveView()->frame());
  EXPECT_NE(flat->button()->backgroundImageForState(platform::kControlStateNormal), nullptr);
}

// The flat button made small: the 41-point circle with its icon frame taken from it, so the
// play symbol's frame has the circle's middle (a button shrunk by useSmallSize keeps the
// 49-point frame, whose middle lies 4 points right of and below it).
TEST_F(LayoutTest, SmallFlatPlayButtonCentresItsIconInTheSmallCircle) {
  auto small = MelvoPlayButton::createFlatSmall();
  const platform::CGFloat side = MelvoPlayButton::kSmallSide;
  EXPECT_EQ(small->frame(), platform::Rect(0, 0, side, side));
  EXPECT_EQ(small->layer().cornerRadius(), side / 2);
  EXPECT_EQ(small->button()->layer().cornerRadius(), side / 2);
  EXPECT_EQ(small->button()->frame(), small->bounds());
  EXPECT_EQ(small->layer().shadowOpacity(), 0);
  expectNear(small->iconView()->frame(), platform::Rect(side * 0.16f, side * 0.15f, side * 0.7f, side * 0.7f));
  EXPECT_NEAR(small->iconView()->frame().midX(), side / 2, 0.5f);
  EXPECT_NEAR(small->iconView()->frame().midY(), side / 2, 0.5f);
}

// The wave and the icon are the registry's images of their names drawn as templates, whatever
// was registered under those names between two buttons.
TEST_F(LayoutTest, PlayButtonImagesFollowTheRegistry) {
  struct Step {
    const char* registers;  // a name given a new image before the button is made, or none
    bool flat;
  } steps[] = {
      {nullptr, false}, {nullptr, true}, {MelvoPlayButton::kWaveImage, true}, {nullptr, false},
      {MelvoPlayButton::kPlayImage, false}, {MelvoPlayButton::kWaveImage, true}, {nullptr, true},
  };
  auto& registry = platform::ImageRegistry::shared();
  int side = 5;
  // Registered, so a lookup gives the same image each time (a missing one is a new placeholder).
  for (const char* name : {MelvoPlayButton::kWaveImage, MelvoPlayButton::kPlayImage}) {
    registry.registerImage(name, platform::Image::blank(side++, 3));
  }
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    if (step.registers) registry.registerImage(step.registers, platform::Image::blank(side++, 3));
    auto play = step.flat ? MelvoPlayButton::createFlat() : MelvoPlayButton::create();
    const struct {
      const char* name;
      platform::ImagePtr shown;
    } images[] = {{MelvoPlayButton::kWaveImage, play->waveView()->image()},
                  {MelvoPlayButton::kPlayImage, play->iconView()->image()}};
    for (const auto& image : images) {
      SCOPED_TRACE(image.name);
      ASSERT_NE(image.shown, nullptr);
      EXPECT_EQ(image.shown->renderingMode(), platform::RenderingMode::AlwaysTemplate);
      EXPECT_EQ(image.shown->sharedPixels(), registry.image(image.name)->sharedPixels());
    }
  }
}

}  // namespace
}  // namespace melvo::test
