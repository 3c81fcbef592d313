/*
 * Checks the factory functions that build title views, cards, buttons and section headers, and the
 * helpers for grid sizes, scroll extents, fades and haptics. Most expectations are exact frames,
 * worked out from the fake measurer's fixed metrics and from the global main screen. Tests
 * therefore set the screen's bounds or scale before calling a function that depends on them. Fades
 * run on the test world's simulated clock, which the tests advance by hand.
 */
#include "foundation_ui/view_factory.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_measure.h"
#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::Color;
using platform::Rect;
using platform::Size;

// Geometry with the fixed-metric measurer: a character is 0.5 x size wide, a line 1.2 x size.
class ViewFactoryTest : public test::WorldTest {
 protected:
  // Titles are measured through the global current measurer, so it must be in place before any
  // view is built.
  void SetUp() override { platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>()); }
  static platform::Screen& screen() { return platform::Screen::main(); }
};

TEST_F(ViewFactoryTest, ScreenSizesAndScreenClasses) {
  // The fractional width shows that sizes are cut to whole points: 375.9 becomes 375, not 376.
  screen().setBounds(375.9f, 812);
  EXPECT_EQ(Util::getScreenWidth(), 375);
  EXPECT_EQ(Util::getScreenHeight(), 812);
  EXPECT_EQ(Util::getAppWidth(), 375);
  EXPECT_EQ(Util::getAppHeight(), 812);
  // Heights on both sides of each limit: up to 480 picks the third value, up to 568 the second,
  // and anything taller the first.
  struct Case {
    float height;
    float value;
  } cases[] = {{480, 3}, {481, 2}, {568, 2}, {569, 1}, {667, 1}, {320, 3}};
  for (const auto& c : cases) {
    screen().setBounds(320, c.height);
    EXPECT_FLOAT_EQ(Util::setValue(1, 2, 3), c.value) << c.height;
  }
  EXPECT_FLOAT_EQ(Util::bannerHeight(), 0);
  screen().setScale(2);
  // Half a point at scale 2 but a whole point at scale 3, so code placing separators should ask
  // for this value and not assume one pixel.
  EXPECT_FLOAT_EQ(Util::hairline(), 0.5f);
  screen().setScale(3);
  EXPECT_FLOAT_EQ(Util::hairline(), 1);
}

TEST_F(ViewFactoryTest, OneLineTitleViewShrinksToTheTitle) {
  // Normal 17: 8.5 points a character.
  auto view = Util::newTitleView(std::string("Radio"), std::string(""), {200, 44});
  // Five characters at 8.5 make 42.5. The width shrinks to the text while the height stays as
  // asked.
  EXPECT_EQ(view->frame(), (Rect{0, 0, 42.5f, 44}));
  ASSERT_EQ(view->subviews().size(), 1u);
  auto label = std::dynamic_pointer_cast<platform::Label>(view->subviews()[0]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->frame(), (Rect{0, 0, 42.5f, 44}));
  EXPECT_EQ(label->text(), "Radio");
  EXPECT_EQ(label->textColor(), Color::whiteColor());
  EXPECT_EQ(label->textAlignment(), platform::TextAlignment::Center);
  EXPECT_TRUE(label->isAccessibilityElement());
  EXPECT_EQ(label->accessibilityLabel, "pagetitle");
  // The accessibility label is a fixed identifier, and the visible text goes into the value.
  EXPECT_EQ(label->accessibilityValue, "Radio");
  // A title wider than the size keeps the size.
  EXPECT_EQ(Util::newTitleView(std::string(40, 'x'), std::string(""), {200, 44})->frame().size.width, 200);
}

TEST_F(ViewFactoryTest, TwoLineTitleView) {
  auto view = Util::newTitleView(std::string("Top"), Color::redColor(), std::string("Songs"), Color::blueColor(),
                                 {200, 44});
  // Title 3 x 8 = 24, subtitle 5 x 6 = 30: the larger.
  EXPECT_EQ(view->frame(), (Rect{0, 0, 30, 44}));
  ASSERT_EQ(view->subviews().size(), 2u);
  auto top = std::dynamic_pointer_cast<platform::Label>(view->subviews()[0]);
  auto bottom = std::dynamic_pointer_cast<platform::Label>(view->subviews()[1]);
  // Both labels take the full 30 points of the view although "Top" needs only 24, so that centring
  // lines them up. Their frames overlap by 6 points: the first ends at 25 and the second starts at
  // 19.
  EXPECT_EQ(top->frame(), (Rect{0, 3, 30, 22}));
  EXPECT_EQ(bottom->frame(), (Rect{0, 19, 30, 22}));
  EXPECT_EQ(top->textColor(), Color::redColor());
  EXPECT_FLOAT_EQ(top->font()->pointSize(), 16);
  EXPECT_FLOAT_EQ(bottom->font()->pointSize(), 12);
  EXPECT_EQ(bottom->accessibilityLabel, "pagesubtitle");
  EXPECT_EQ(bottom->accessibilityValue, "Songs");
  // Default colours: white, and white at 0.57 for the subtitle.
  auto plain = Util::newTitleView(std::string("Top"), std::string("Songs"));
  EXPECT_FLOAT_EQ(std::dynamic_pointer_cast<platform::Label>(plain->subviews()[1])->textColor().alpha(), 0.57f);
  // Missing parts: a plain view of zero frame.
  for (auto v : {Util::newTitleView(std::nullopt, std::string("x")), Util::newTitleView(std::string("x"), std::nullopt)}) {
    EXPECT_EQ(v->frame(), Rect::zero());
    EXPECT_TRUE(v->subviews().empty());
  }
}

TEST_F(ViewFactoryTest, ShadowTitleView) {
  // An empty subtitle is treated like a missing one here, unlike in newTitleView, where it selects
  // the one-line form.
  EXPECT_EQ(Util::newShadowTitleView(std::string("Top"), std::string(""))->frame(), Rect::zero());
  EXPECT_EQ(Util::newShadowTitleView(std::nullopt, std::string("a"))->frame(), Rect::zero());
  EXPECT_EQ(Util::newShadowTitleView(std::string("Top"), std::string("Songs"))->frame(), (Rect{0, 0, 30, 44}));
  // The width follows the longer text only up to the default limit of 200.
  EXPECT_EQ(Util::newShadowTitleView(std::string(30, 'x'), std::string("Songs"))->frame(), (Rect{0, 0, 200, 44}));
  // The texts are not labels, so code that looks for subviews to change the title will find none.
  EXPECT_TRUE(Util::newShadowTitleView(std::string("Top"), std::string("Songs"))->subviews().empty());
}

TEST_F(ViewFactoryTest, CardsOverlaysShadowsAndLabels) {
  // Set before the card is made, because its border width depends on the scale: 0.5 at scale 2.
  screen().setScale(2);
  auto card = Util::createCard();
  EXPECT_EQ(card->backgroundColor(), Color::whiteColor());
  EXPECT_FLOAT_EQ(card->layer().cornerRadius(), 3);
  EXPECT_FLOAT_EQ(card->layer().shadowOpacity(), 0.03f);
  EXPECT_FLOAT_EQ(card->layer().shadowRadius(), 0);
  EXPECT_EQ(card->layer().shadowOffset(), (Size{0, 1}));
  EXPECT_EQ(Util_n::hexStringFromColor(card->layer().borderColor()), "#DDDDDD");
  EXPECT_FLOAT_EQ(card->layer().borderWidth(), 0.5f);

  auto overlay = Util::createOverlay({1, 2, 30, 40}, 6);
  EXPECT_EQ(overlay->frame(), (Rect{1, 2, 30, 40}));
  EXPECT_EQ(overlay->autoresizingMask(), 18u);
  // The overlay lies on top of other content, so it must let touches through.
  EXPECT_FALSE(overlay->isUserInteractionEnabled());
  EXPECT_FLOAT_EQ(overlay->layer().cornerRadius(), 6);
  EXPECT_FLOAT_EQ(overlay->layer().borderColor()->alpha(), 0.12f);

  auto view = platform::View::create();
  // Turned on first so that the check below can show it being switched off; clipping would cut off
  // a shadow drawn outside the bounds.
  view->setClipsToBounds(true);
  Util::addShadowToView(*view, Color::redColor(), {2, 3}, 7);
  EXPECT_EQ(view->layer().shadowColor(), Color::redColor());
  EXPECT_FLOAT_EQ(view->layer().shadowOpacity(), 1);
  EXPECT_FLOAT_EQ(view->layer().shadowRadius(), 7);
  EXPECT_FALSE(view->clipsToBounds());

  auto label = Util::newLabel("Hi", Color::blueColor(), Font::boldFont(13));
  EXPECT_EQ(label->frame(), Rect::zero());
  EXPECT_TRUE(label->isOpaque());
  EXPECT_EQ(label->backgroundColor(), Color::clearColor());
  EXPECT_EQ(label->text(), "Hi");

  auto field = platform::TextField::create();
  auto box = Util::styleInput(field, {0, 0, 200, 40}, 10, 5);
  EXPECT_EQ(box->frame(), (Rect{0, 0, 200, 40}));
  EXPECT_EQ(field->superview(), box);
  // The insets apply on both sides: 200 - 2 x 10 = 180 wide and 40 - 2 x 5 = 30 high.
  EXPECT_EQ(field->frame(), (Rect{10, 5, 180, 30}));
  EXPECT_FLOAT_EQ(field->font()->pointSize(), 14);
  EXPECT_EQ(Util_n::hexStringFromColor(field->textColor()), "#3E3E3E");
  EXPECT_EQ(field->textAlignment, platform::TextAlignment::Center);
}

TEST_F(ViewFactoryTest, FlatAndOutlineButtons) {
  auto flat = Util::newFlatButton("Go", {0, 0, 80, 30}, Color::redColor(), Color::greenColor(), Color::whiteColor(),
                                  Color::blackColor(), Font::boldFont(14));
  EXPECT_TRUE(flat->clipsToBounds());
  EXPECT_FLOAT_EQ(flat->layer().cornerRadius(), 4);
  // The pixel is read back as an RGB colour, so the expected colour is converted before comparing.
  EXPECT_EQ(flat->backgroundImageForState(platform::kControlStateNormal)->pixelColor(0, 0), Color::redColor().toRGB());
  EXPECT_EQ(flat->backgroundImageForState(platform::kControlStateHighlighted)->pixelColor(0, 0),
            Color::greenColor().toRGB());
  EXPECT_EQ(flat->titleForState(platform::kControlStateNormal), "Go");
  EXPECT_EQ(flat->titleColorForState(platform::kControlStateHighlighted), Color::blackColor());
  EXPECT_EQ(flat->titleLabel()->textAlignment(), platform::TextAlignment::Center);

  auto outline = Util::newOutlineButton("Go", {0, 0, 80, 30}, Color::blueColor(), Color::greenColor(),
                                        Color::whiteColor(), Color::blackColor(), Font::boldFont(14));
  // The normal state is transparent, leaving only the border; the colour that a flat button uses
  // as its fill goes to the border here.
  EXPECT_FLOAT_EQ(outline->backgroundImageForState(platform::kControlStateNormal)->pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(outline->layer().borderColor(), Color::blueColor());
  EXPECT_FLOAT_EQ(outline->layer().borderWidth(), 1);
  EXPECT_NE(outline->titleLabel()->textAlignment(), platform::TextAlignment::Center) << "alignment left as it was";
}

TEST_F(ViewFactoryTest, ModalButtons) {
  // The button's vertical position depends on the screen height: 52 on this one and 28 on the 667
  // point screen below.
  screen().setBounds(375, 812);
  auto back = Util::modalBackButton(std::string("Close"));  // normal 15: 7.5 a character
  // The width is the title's 5 x 7.5 = 37.5, plus 4, plus the 28 points of the button without a
  // title.
  EXPECT_EQ(back->frame(), (Rect{5, 52, 37.5f + 4 + 28, 28}));
  // Guards the next line, where the unsigned subtraction would wrap around with fewer than two
  // subviews.
  ASSERT_EQ(back->subviews().size() >= 2, true);
  // Counted from the end because a button may hold subviews of its own before the added image and
  // label.
  auto image = std::dynamic_pointer_cast<platform::ImageView>(back->subviews()[back->subviews().size() - 2]);
  auto label = std::dynamic_pointer_cast<platform::Label>(back->subviews().back());
  ASSERT_TRUE(image && label);
  EXPECT_EQ(image->frame(), (Rect{0, 0, 19, 28}));
  EXPECT_EQ(image->image()->name(), "Modal Back");
  // Template rendering makes the image take the tint colour checked next instead of its own
  // colours.
  EXPECT_EQ(image->image()->renderingMode(), platform::RenderingMode::AlwaysTemplate);
  EXPECT_EQ(image->tintColor(), Color::whiteColor());
  // Starts 2 points after the 19 point wide image and is raised by one hairline, which is computed
  // here because it depends on the screen scale.
  EXPECT_EQ(label->frame(), (Rect{21, -Util::hairline(), 37.5f, 28}));
  EXPECT_FLOAT_EQ(label->textColor().alpha(), 0.93f);
  EXPECT_TRUE(back->isAccessibilityElement());
  EXPECT_EQ(back->accessibilityLabel, "back");

  auto tinted = Util::modalBackButton(std::string("X"), Color::redColor());
  EXPECT_EQ(std::dynamic_pointer_cast<platform::Label>(tinted->subviews().back())->textColor(), Color::redColor());
  // Missing and empty titles give the same result: a plain 28 point square with no room for text.
  EXPECT_EQ(Util::modalBackButton(std::nullopt)->frame(), (Rect{5, 52, 28, 28}));
  EXPECT_EQ(Util::modalBackButton(std::string(""))->frame(), (Rect{5, 52, 28, 28}));
  screen().setBounds(375, 667);
  EXPECT_EQ(Util::modalBackButton(std::nullopt)->frame(), (Rect{5, 28, 28, 28}));

  auto more = Util::modalMoreButton();
  EXPECT_EQ(more->frame(), (Rect{0, 0, 28, 28}));
  EXPECT_EQ(more->backgroundImageForState(platform::kControlStateNormal)->name(), "More Dots");
  auto settings = Util::settingsNavButton();
  EXPECT_EQ(settings->frame(), (Rect{0, 0, 32, 32}));
  // Set as the button's image, not as its background, in contrast to the button above.
  EXPECT_EQ(settings->imageForState(platform::kControlStateNormal)->name(), "Settings Icon");
  EXPECT_EQ(settings->imageForState(platform::kControlStateHighlighted)->name(), "Settings Icon Tap");
}

TEST_F(ViewFactoryTest, KnockoutTitlesMaskTheButton) {
  auto button = platform::Button::create({0, 0, 100, 40});
  button->setTitle(std::string("PLAY"));
  // The font has to be set before the title is knocked out, since the mask is drawn from the
  // label's text and font at that time.
  button->titleLabel()->setFont(Font::boldFont(20));  // 4 x 10 = 40 wide, 24 high
  EXPECT_EQ(Util::knockoutTitle(button), button);
  // The label's own letters must vanish, or they would fill the holes that the mask cuts.
  EXPECT_EQ(button->titleColorForState(platform::kControlStateNormal), Color::clearColor());
  auto mask = button->layer().mask();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->frame(), (Rect{0, 0, 100, 40}));
  ASSERT_NE(mask->contents(), nullptr);
  EXPECT_EQ(mask->contents()->size(), (Size{100, 40}));
  // Centred, the title covers x 30 to 70 and y 8 to 32, so (5, 5) lies well outside the letters
  // and has to stay opaque in the mask.
  EXPECT_FLOAT_EQ(mask->contents()->pixelColor(5, 5).alpha(), 1) << "white where there is no letter";

  auto attributed = platform::Button::create({0, 0, 100, 40});
  platform::TextAttributes a;
  a.font = Font::boldFont(20);
  attributed->setAttributedTitle(platform::AttributedString("PLAY", a));
  Util::knockoutAttributedTitle(attributed);
  // An attributed title carries its own colours, so the label is hidden through its opacity
  // instead of a clear title colour.
  EXPECT_FLOAT_EQ(attributed->titleLabel()->layer().opacity(), 0);
  ASSERT_NE(attributed->layer().mask(), nullptr);
}

TEST_F(ViewFactoryTest, PlainSectionHeader) {
  // Makes a hairline exactly 1 point, which gives the separators whole-number frames.
  screen().setScale(3);
  auto table = platform::View::create({0, 0, 320, 500});
  auto header = Util::getTableViewHeader("RECENT", *table, platform::TextAlignment::Left);
  EXPECT_EQ(header->frame(), (Rect{0, 0, 320, 26}));
  EXPECT_EQ(header->autoresizingMask(), platform::kAutoresizingFlexibleWidth);
  ASSERT_EQ(header->subviews().size(), 3u);
  EXPECT_EQ(header->subviews()[0]->frame(), (Rect{0, 0, 320, 1}));
  // The lower line sits inside the header: 26 - 1 = 25.
  EXPECT_EQ(header->subviews()[1]->frame(), (Rect{0, 25, 320, 1}));
  auto label = std::dynamic_pointer_cast<platform::Label>(header->subviews()[2]);
  ASSERT_NE(label, nullptr);
  // A margin of 15 on each side: 320 - 30 = 290.
  EXPECT_EQ(label->frame(), (Rect{15, 0, 290, 26}));
  EXPECT_EQ(Util_n::hexStringFromColor(label->textColor()), "#A9A9A9");
  EXPECT_FLOAT_EQ(label->font()->pointSize(), 10);
  // Widening the header shows that its subviews follow: the lower line grows to 400 and the label
  // to 370, keeping both margins, while their vertical positions stay.
  header->setFrame({0, 0, 400, 26});
  EXPECT_EQ(header->subviews()[1]->frame(), (Rect{0, 25, 400, 1}));
  EXPECT_EQ(label->frame(), (Rect{15, 0, 370, 26}));
}

TEST_F(ViewFactoryTest, AnchorPointChangeKeepsTheViewInPlace) {
  auto view = platform::View::create({10, 20, 100, 50});
  Util::setAnchorPoint({0, 0}, *view);
  EXPECT_EQ(view->layer().anchorPoint(), (platform::Point{0, 0}));
  EXPECT_EQ(view->frame(), (Rect{10, 20, 100, 50}));
  // The layer's position moves from the middle (60, 45) to the top left corner to make up for the
  // new anchor. Code that reads center() afterwards gets the anchor's place, not the visual
  // middle.
  EXPECT_EQ(view->center(), (platform::Point{10, 20}));
}

// The grid formula against the measurer: L(s) is the one-line height of "Gg" at size s.
TEST_F(ViewFactoryTest, GridSizesFollowTheFormula) {
  // Line heights are taken from the measurer itself, so the table below states the formula and not
  // precomputed totals.
  auto L = [](float s) { return Util::stringHeight("Gg", Font::normalFont(s)); };
  EXPECT_FLOAT_EQ(L(14), 16.8f);
  // Widths leave 15 points at both edges and between tiles: (375 - 3 x 15) / 2 = 165, and (375 - 4
  // x 15) / 3 = 105. The height starts at width x ratio, then adds the text lines and fixed gaps.
  // The first row gives 165 + 21.8 + 13.2 + 2 + 5 = 207; one meta line is measured at size 11, two
  // at size 10.
  struct Case {
    float width, ratio;
    unsigned columns;
    bool title;
    unsigned meta, extra;
    float w;
    float h;
  } cases[] = {
      {375, 1, 2, true, 1, 0, 165, 165 + (L(14) + 5) + L(11) + 2 + 5},
      {375, 1, 2, true, 2, 0, 165, 165 + (L(14) + 5) + 2 * L(10) + 2 + 5},
      {375, 0.5f, 3, false, 0, 2, 105, 52.5f + 2 * L(10) + 2},
      {320, 1, 1, true, 1, 1, 290, 290 + (L(14) + 5) + L(11) + 1 + L(10) + 1 + 5},
      {376, 1, 2, false, 0, 0, 165, 165 + 2},  // floor((376 - 45) / 2) = 165
  };
  for (const auto& c : cases) {
    Size s = Util::gridSizeFor(c.width, c.ratio, c.columns, c.title, c.meta, c.extra);
    EXPECT_FLOAT_EQ(s.width, c.w) << c.width << " " << c.columns;
    EXPECT_FLOAT_EQ(s.height, c.h) << c.width << " " << c.columns;
  }
  // The overload without a column count and the table variant both have to agree with two columns.
  EXPECT_EQ(Util::gridSizeFor(375, 1, true, 1, 0), Util::gridSizeFor(375, 1, 2, true, 1, 0));
  EXPECT_EQ(Util::gridSizeForTableGrid(375, 1, true, 1, 0), Util::gridSizeFor(375, 1, 2, true, 1, 0));
  // The column count is a divisor, so zero needs an answer of its own.
  EXPECT_EQ(Util::gridSizeFor(375, 1, 0, true, 1, 0), (Size{0, 0})) << "no columns: no tile";
}

TEST_F(ViewFactoryTest, ScrollContentSizeHoldsTheOriginAndEverySubview) {
  auto scroll = platform::ScrollView::create({0, 0, 100, 100});
  // With no subviews only the origin counts, which gives zero and not the scroll view's own 100 x
  // 100.
  EXPECT_EQ(Util::scrollContentSize(*scroll), (Size{0, 0}));
  scroll->addSubview(platform::View::create({10, 20, 50, 30}));
  scroll->addSubview(platform::View::create({100, 5, 20, 200}));
  // The far edges decide: 100 + 20 = 120 and 5 + 200 = 205. The nearest subview starts at x 10,
  // yet the width is counted from 0.
  EXPECT_EQ(Util::scrollContentSize(*scroll), (Size{120, 205}));
  EXPECT_EQ(Util::scrollContentSize(*scroll, 5, 7), (Size{125, 212}));
  EXPECT_EQ(Util::scrollContentSizeWithPadRight(*scroll, 5), (Size{125, 205}));
  EXPECT_EQ(Util::scrollContentSizeWithPadBottom(*scroll, 7), (Size{120, 212}));
  scroll->addSubview(platform::View::create({-10, -10, 5, 5}));
  // A subview left of and above the origin extends the area: from -10 to 120 is 130, and from -10
  // to 205 is 215.
  EXPECT_EQ(Util::scrollContentSize(*scroll), (Size{130, 215}));
}

TEST_F(ViewFactoryTest, FadesRunOnTheClock) {
  auto view = platform::View::create({0, 0, 10, 10});
  Util::fadeOut(view);
  EXPECT_FLOAT_EQ(view->alpha(), 0) << "final value at once";
  EXPECT_FALSE(view->isHidden());
  // Just short of the 0.4 second fade, so the view must not be hidden yet; the next step takes the
  // total to 0.41.
  world().advance(0.39);
  EXPECT_FALSE(view->isHidden());
  world().advance(0.02);
  EXPECT_TRUE(view->isHidden());
  // Alpha goes back to 1 once the view is hidden, so showing it again later needs only
  // setHidden(false).
  EXPECT_FLOAT_EQ(view->alpha(), 1);
  Util::fadeIn(view);
  world().advance(1);
  EXPECT_TRUE(view->isHidden()) << "fadeIn does not unhide";
  EXPECT_FLOAT_EQ(view->alpha(), 1);

  // Interrupted: hidden all the same.
  auto other = platform::View::create({0, 0, 10, 10});
  Util::fadeOut(other);
  // Ends the fade early. The completion still has to hide the view and restore its alpha, or an
  // interrupted fade would leave an invisible view that is not marked as hidden.
  other->layer().removeAllAnimations();
  // Lets the pending completion run without advancing the clock by a chosen amount.
  world().runUntilIdle();
  EXPECT_TRUE(other->isHidden());
  EXPECT_FLOAT_EQ(other->alpha(), 1);
}

TEST_F(ViewFactoryTest, HapticsAndTheEndOfAList) {
  Util_n::haptic(ImpactFeedbackStyle::Medium);
  // Impacts are recorded in a log, and comparing the whole vector also shows that exactly one was
  // made.
  EXPECT_EQ(HapticFeedbackLog::current().impacts(), std::vector<ImpactFeedbackStyle>{ImpactFeedbackStyle::Medium});

  // A missing scroll view counts as not at the bottom, so callers need no null check.
  EXPECT_FALSE(Util_n::reachedBottom(nullptr, 100));
  auto scroll = platform::ScrollView::create({0, 0, 320, 600});
  scroll->setContentSize({320, 1000});
  // The bottom inset counts as scrollable length: 1000 + 50 = 1050.
  scroll->setContentInset({0, 0, 50, 0});
  struct Case {
    float y;
    bool reached;
  } cases[] = {{0, false}, {349, false}, {350, true}, {450, true}};
  // Reached once offset + 600 visible points + the margin of 100 is at least 1050. An offset of
  // 349 gives 1049 and is too early, 350 gives exactly 1050, and 450 is the fully scrolled
  // position.
  for (const auto& c : cases) {
    scroll->setContentOffset({0, c.y});
    EXPECT_EQ(Util_n::reachedBottom(scroll.get(), 100), c.reached) << c.y;
  }
}

}  // namespace
}  // namespace melvo
