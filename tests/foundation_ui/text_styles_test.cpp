/*
 * Checks the label styles, shadows, pill buttons and navigation bar buttons against tables of
 * fonts, colours and geometry in light and dark mode. The fixture registers a fake preferences
 * service in the test world, and flipping its dark flag changes what the palette functions return
 * from then on. Results are therefore compared with palette values read in the same mode. Further
 * services for layout and bar metrics are registered inside single tests to show that they
 * override the built-in numbers, and that a throwing one falls back to them with a logged warning.
 */
#include "foundation_ui/text_styles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>

#include "support/fake_preferences.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "foundation/styles_preferences_port.h"
#include "platform/runtime/log.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

using platform::LineBreakMode;
using platform::TextAlignment;


class TextStylesTest : public test::WorldTest {
 protected:
  void SetUp() override {
    // The world gets the same shared object that the tests hold, so setting prefs->dark later
    // reaches the styles without registering it again.
    world().setService<StylesPreferencesPort>(prefs);
    platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
  }
  // Initialised with the fixture object, hence already there when SetUp registers it.
  std::shared_ptr<test::FakePreferences> prefs = std::make_shared<test::FakePreferences>();
};

// Compares colours as hex text, which makes failures readable. Alpha is checked separately where
// it matters.
std::string hexOf(const Color& c) { return Util_n::hexStringFromColor(c); }

// One expected style. The maker, font and colour are stored as callables, not as values, so that
// they are evaluated after the loop has chosen light or dark mode.
struct StyleCase {
  const char* name;
  std::function<LabelStyles()> make;
  // Null skips the font comparison; the two description styles use this and have their point sizes
  // checked after the loop.
  FontPtr (*font)();
  Color (*color)();
  float alpha;  // the style's own alpha; 1: the palette colour's
  // When false, the style must have no paragraph style at all, and the four fields below are not
  // compared.
  bool paragraph;
  float spacingBefore;
  TextAlignment alignment;
  LineBreakMode mode;
  float lineSpacing;
};

TEST_F(TextStylesTest, LabelStylesTable) {
  // Short names that keep each row of the table readable; they match the alignment and mode
  // columns.
  const auto N = TextAlignment::Natural, C = TextAlignment::Center, L = TextAlignment::Left;
  const auto W = LineBreakMode::ByWordWrapping, T = LineBreakMode::ByTruncatingTail;
  const StyleCase cases[] = {
      {"title condensed", [] { return Styles_n::getLabelTitleStylesAsCondensed(true); }, Font_n::condensedItemTitle,
       Styles_n::itemTitleColor, 1, true, 2, C, T, 0},
      {"title plain, no truncation, left",
       [] { return Styles_n::getLabelTitleStylesAsCondensed(false, false, TextAlignment::Left); }, Font_n::itemTitle,
       Styles_n::itemTitleColor, 1, true, 2, L, W, 0},
      {"title truncated centred", [] { return Styles_n::getLabelTitleStylesAsCondensed(false, true); },
       Font_n::itemTitle, Styles_n::itemTitleColor, 1, true, 2, C, T, 0},
      {"meta condensed", [] { return Styles_n::getLabelMetaStylesAsCondensed(true); }, Font_n::condensedItemMeta,
       Styles_n::itemMetaColor, 1, false, 0, N, W, 0},
      {"feature meta 9", [] { return Styles_n::getLabelFeatureMetaStylesWithTopMargin(9); },
       Font_n::scrollerFeatureMeta, Styles_n::itemMetaColor, 1, true, 9, C, W, 0},
      {"carousel title", Styles_n::getCarouselTitleStyles, Font_n::itemTitle, Styles_n::bgColor, 1, true, 1, L, T, 0},
      {"carousel meta", Styles_n::getCarouselMetaStyles, Font_n::itemMeta, Styles_n::bgColor, 1, false, 0, N, W, 0},
      {"carousel description", Styles_n::getCarouselDescriptionStyles, nullptr, Styles_n::bgColor, 0.69f, true, 6, N,
       T, 0},
      {"description title", Styles_n::getDescriptionTitleStyles, Font_n::itemTitle, Styles_n::itemTitleColor, 1, true,
       1, L, T, 0},
      {"description meta", Styles_n::getDescriptionMetaStyles, Font_n::itemMeta, Styles_n::itemMetaColor, 1, false, 0,
       N, W, 0},
      {"description description", Styles_n::getDescriptionDescriptionStyles, nullptr, Styles_n::itemMetaColor, 0.69f,
       true, 6, L, W, 0},
      {"player title", Styles_n::getPlayerTitleStyles, Font_n::playerNavTitle, Styles_n::itemTitleColor, 1, true, 2,
       C, T, 0},
      {"player title left", [] { return Styles_n::getPlayerTitleStylesCentered(false); }, Font_n::playerNavTitle,
       Styles_n::itemTitleColor, 1, true, 2, L, T, 0},
      {"player meta", Styles_n::getPlayerMetaStyles, Font_n::playerNavMeta, Styles_n::itemMetaColor, 1, false, 0, N,
       W, 0},
      {"footer", Styles_n::getFooterStringStyles, Font_n::itemMeta, Styles_n::itemMetaColor, 1, true, 0, C, W, 1.1f},
      {"condensed footer", Styles_n::getCondensedFooterStringStyles, Font_n::condensedItemMeta,
       Styles_n::itemMetaColor, 0.84f, true, 0, C, W, 1.1f},
  };
  for (bool dark : {false, true}) {
    // Has to be set before make() and color() run, since both look up the palette in the mode of
    // the moment.
    prefs->dark = dark;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      const LabelStyles s = c.make();
      if (c.font) {
        EXPECT_TRUE(platform::sameFont(s.font, c.font()));
      }
      // Fatal, because the optional is dereferenced on the next line.
      ASSERT_TRUE(s.foregroundColor.has_value());
      EXPECT_EQ(hexOf(*s.foregroundColor), hexOf(c.color()));
      // A style's own alpha replaces the palette colour's (itemMetaColor is 0.93 in dark mode).
      EXPECT_NEAR(s.foregroundColor->alpha(), c.alpha < 1 ? c.alpha : c.color().alpha(), 1e-5);
      // Compares presence in both directions: an unexpected paragraph style fails just as a
      // missing one does. Being fatal, it also protects the dereferences below.
      ASSERT_EQ(s.paragraphStyle != nullptr, c.paragraph);
      if (!c.paragraph) continue;
      EXPECT_FLOAT_EQ(s.paragraphStyle->paragraphSpacingBefore, c.spacingBefore);
      EXPECT_EQ(s.paragraphStyle->alignment, c.alignment);
      EXPECT_EQ(s.paragraphStyle->lineBreakMode, c.mode);
      EXPECT_FLOAT_EQ(s.paragraphStyle->lineSpacing, c.lineSpacing);
    }
  }
  // The italic description faces (system stand-ins here): regular 11 and 12.
  EXPECT_FLOAT_EQ(Styles_n::getCarouselDescriptionStyles().font->pointSize(), 11);
  // Completes the table's null font entries: only the size is pinned, not the face.
  EXPECT_FLOAT_EQ(Styles_n::getDescriptionDescriptionStyles().font->pointSize(), 12);
}

TEST_F(TextStylesTest, EachCallMakesItsOwnParagraphStyleAndKeepsTheModeOfThatMoment) {
  const LabelStyles a = Styles_n::getCarouselTitleStyles();
  const LabelStyles b = Styles_n::getCarouselTitleStyles();
  // Compares addresses, not contents: a shared paragraph style would let a change to one label's
  // style leak into another's.
  EXPECT_NE(a.paragraphStyle.get(), b.paragraphStyle.get());
  // The style made earlier has to keep its resolved colour, so a view that should follow a mode
  // change needs a newly made style.
  prefs->dark = true;
  EXPECT_EQ(hexOf(*a.foregroundColor), "#FFFFFF") << "made in light mode";
  EXPECT_EQ(hexOf(*Styles_n::getCarouselTitleStyles().foregroundColor), "#121212");
}

TEST_F(TextStylesTest, FeatureMetaMarginFollowsTheScreenWidthOrTheLayout) {
  // These widths run before any layout service is registered, so the margin comes from the screen
  // width alone.
  struct Case {
    float width;
    float margin;
  } cases[] = {{320, 28}, {375, 31}, {414, 34}};
  for (const auto& c : cases) {
    platform::Screen::main().setBounds(c.width, 800);
    EXPECT_FLOAT_EQ(Styles_n::getLabelFeatureMetaStyles().paragraphStyle->paragraphSpacingBefore, c.margin) << c.width;
  }
  class Layout : public LayoutMetricsPort {
   public:
    // Answers 40 for code 7 and 1 for the rest, so a margin of 40 proves that the style asks for
    // exactly code 7.
    double heightFor(unsigned code) override { return code == 7 ? 40 : 1; }
  };
  // From here on the service wins over the screen width, which is still 414 from the last case and
  // would give 34.
  world().setService<LayoutMetricsPort>(std::make_shared<Layout>());
  EXPECT_FLOAT_EQ(Styles_n::getLabelFeatureMetaStyles().paragraphStyle->paragraphSpacingBefore, 40);
  // The registered service would answer 1 for this code, so 0 shows that the range is checked
  // before the service is asked.
  EXPECT_EQ(layout_metrics::heightFor(17), 0) << "no code above 16";
}

TEST_F(TextStylesTest, Shadows) {
  EXPECT_FLOAT_EQ(Styles_n::crispShadowColor().alpha(), 0.03f);
  prefs->dark = true;
  EXPECT_FLOAT_EQ(Styles_n::crispShadowColor().alpha(), 0.09f);
  // Read while dark mode is still on: the soft shadow is black there, while the crisp one changes
  // its alpha from 0.03 to 0.09.
  EXPECT_EQ(Styles_n::softShadowColor(), Color::blackColor());
  EXPECT_EQ(Styles_n::softShadowOffset, (platform::Size{0, 1.5f}));
  EXPECT_FLOAT_EQ(Styles_n::softShadowRadius, 5);
  EXPECT_FLOAT_EQ(Styles_n::softShadowOpacity, 0.26f);
  auto view = platform::View::create({0, 0, 40, 20});
  // Set before the shadow is added, because the shadow path is built from the view's size and
  // corner radius at that moment.
  view->layer().setCornerRadius(4);
  layout_metrics::addSoftShadowTo(view.get());
  EXPECT_FLOAT_EQ(view->layer().shadowOpacity(), 0.26f);
  // The path has to match the rounded outline; a plain rectangle would cast a shadow past the
  // corners.
  EXPECT_EQ(view->layer().shadowPath(), platform::Path::roundedRect({0, 0, 40, 20}, 4));
}

TEST_F(TextStylesTest, PillButtons) {
  struct Case {
    const char* name;
    std::shared_ptr<platform::Button> (*make)();
    const char* title;
    const char* fill;
  };
  // Expected title and fill colours in dark mode. The makers are stored as function pointers, so
  // the buttons are made only after the mode is set below.
  const Case dark[] = {{"standard", Styles_n::newStandardButton, "#121212", "#FFFFFF"},
                       {"highlight", Styles_n::newHighlightButton, "#FFFFFF", "#2BC5B4"},
                       {"alert", Styles_n::newAlertButton, "#FFFFFF", "#F3464A"},
                       {"subtle", Styles_n::newSubtleButton, "#FFFFFF", "#353841"}};
  prefs->dark = true;
  for (const auto& c : dark) {
    SCOPED_TRACE(c.name);
    auto b = c.make();
    EXPECT_EQ(b->frame(), (platform::Rect{0, 0, 210, 48}));
    // Half the height of 48, which makes the ends full semicircles.
    EXPECT_FLOAT_EQ(b->layer().cornerRadius(), 24);
    // The fill is a square background image, so without clipping it would cover the rounded
    // corners.
    EXPECT_TRUE(b->clipsToBounds());
    EXPECT_TRUE(platform::sameFont(b->titleLabel()->font(), Font_n::itemTitle()));
    EXPECT_EQ(hexOf(*b->titleColorForState(platform::kControlStateNormal)), c.title);
    auto normal = b->backgroundImageForState(platform::kControlStateNormal);
    auto pressed = b->backgroundImageForState(platform::kControlStateHighlighted);
    // Both images are dereferenced below, so a missing one must stop the test here.
    ASSERT_TRUE(normal && pressed);
    // A single pixel is enough for a flat colour, since the button stretches its background image.
    EXPECT_EQ(normal->size(), (platform::Size{1, 1}));
    EXPECT_EQ(hexOf(normal->pixelColor(0, 0)), c.fill);
    const Color fill = normal->pixelColor(0, 0);
    // The expected pressed colour is derived from the normal pixel just read back, so the
    // comparison allows a difference of 1/128 instead of asking for equality.
    EXPECT_TRUE(pressed->pixelColor(0, 0).isClose(*Styles_n::tapColor(fill), 1.0f / 128));
  }
  // The highlight button is the same in both modes.
  prefs->dark = false;
  auto light = Styles_n::newHighlightButton();
  EXPECT_EQ(hexOf(*light->titleColorForState(platform::kControlStateNormal)), "#FFFFFF");
  EXPECT_EQ(hexOf(light->backgroundImageForState(platform::kControlStateNormal)->pixelColor(0, 0)), "#2BC5B4");
}

TEST_F(TextStylesTest, RightNavigationBarButtons) {
  auto screen = platform::ViewController::create();
  auto existing = platform::BarButtonItem::withTitle("Keep");
  // An item already in the bar makes both effects visible: an empty title must leave it alone, and
  // a later button with a screen must replace it.
  screen->navigationItem().setRightBarButtonItems({existing});
  EXPECT_EQ(Styles_n::newNavItem("", false, screen), nullptr);
  ASSERT_EQ(screen->navigationItem().rightBarButtonItems().size(), 1u);
  EXPECT_EQ(screen->navigationItem().rightBarButtonItem(), existing) << "an empty title changes nothing";

  // Plain: navBarButton (semibold 14: 7 points a character with the fake measurer).
  auto plain = Styles_n::newStandardRightNavItem("Edit", nullptr);
  ASSERT_NE(plain, nullptr);
  // Four characters at 7 points give 28; 44 is the bar height used when no service supplies one.
  EXPECT_EQ(plain->frame(), (platform::Rect{0, 0, 28, 44}));
  EXPECT_TRUE(platform::sameFont(plain->titleLabel()->font(), Font_n::navBarButton()));
  EXPECT_EQ(plain->titleForState(platform::kControlStateNormal), "Edit");
  EXPECT_EQ(*plain->titleColorForState(platform::kControlStateNormal), Styles_n::navBtnColor());
  EXPECT_EQ(*plain->titleColorForState(platform::kControlStateHighlighted), Styles_n::navBtnTapColor());
  EXPECT_EQ(*plain->titleColorForState(platform::kControlStateDisabled),
            *Styles_n::disabledColor(Styles_n::navBtnTapColor()));

  // Highlighted, with a screen: heavy 14, in a container that becomes the only right item.
  auto high = Styles_n::newHighlightedRightNavItem("Done!", screen);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(high->titleLabel()->font()->weight(), FontWeight::Heavy);
  EXPECT_EQ(*high->titleColorForState(platform::kControlStateNormal), Styles_n::highlightColor());
  EXPECT_EQ(*high->titleColorForState(platform::kControlStateHighlighted),
            *Styles_n::tapColor(Styles_n::highlightColor()));
  // Still one item: the new button replaced "Keep" instead of being added next to it.
  ASSERT_EQ(screen->navigationItem().rightBarButtonItems().size(), 1u);
  auto container = screen->navigationItem().rightBarButtonItem()->customView();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->frame(), (platform::Rect{0, 0, 35, 44}));  // ceil(5 x 7)
  EXPECT_EQ(high->superview(), container);
  // The button sits one point to the right inside its container, with the same size as the
  // container.
  EXPECT_EQ(high->frame(), (platform::Rect{1, 0, 35, 44}));
  // Lets the button follow its container when the bar resizes it.
  EXPECT_EQ(high->autoresizingMask(), platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);

  // The bar height comes from the screens when they tell it.
  class Bars : public NavBarMetricsPort {
   public:
    // Gives different heights with and without a screen, so the two checks below also show that
    // the screen argument is passed on to the service.
    std::optional<platform::CGFloat> navBarHeight(const platform::ViewController* s) override {
      return s ? 64.0f : 50.0f;
    }
  };
  world().setService<NavBarMetricsPort>(std::make_shared<Bars>());
  EXPECT_FLOAT_EQ(Styles_n::newNavItem("A", false, nullptr)->frame().size.height, 50);
  EXPECT_FLOAT_EQ(Styles_n::newNavItem("A", false, screen)->frame().size.height, 64);
  EXPECT_EQ(Styles_n::backButtonLabel(), "Back");
}

// The screens' metrics ports that throw: the built-in metric, and a warning naming the metric.
TEST_F(TextStylesTest, AMetricsPortThatThrowsGivesTheDefaultAndAWarning) {
  struct Throwing : LayoutMetricsPort, NavBarMetricsPort {
    double heightFor(unsigned) override { throw std::runtime_error("layout gone"); }
    std::optional<platform::CGFloat> navBarHeight(const platform::ViewController*) override {
      throw std::runtime_error("bar gone");
    }
  };
  // One object implements both services, so a single instance can make both lookups fail.
  auto ports = std::make_shared<Throwing>();
  // The aliasing constructor shares ownership with ports while pointing at the right base
  // subobject; each service needs its own pointer type under multiple inheritance.
  world().setService<LayoutMetricsPort>(std::shared_ptr<LayoutMetricsPort>(ports, ports.get()));
  world().setService<NavBarMetricsPort>(std::shared_ptr<NavBarMetricsPort>(ports, ports.get()));
  // Has to exist before the failing calls, so that their warnings are captured.
  platform::LogCapture log;
  EXPECT_EQ(layout_metrics::heightFor(7), 0);
  EXPECT_FLOAT_EQ(Styles_n::newNavItem("A", false, nullptr)->frame().size.height, 44);
  const auto entries = log.entries();
  // One warning per failing call, in call order; fatal because the entries are indexed next.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "the layout height of code 7 failed: layout gone");
  EXPECT_EQ(entries[1].message, "the navigation bar's height failed: bar gone");
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.level, platform::LogLevel::Warning);
    EXPECT_EQ(entry.domain, "foundation_ui");
  }
}

}  // namespace
}  // namespace melvo
