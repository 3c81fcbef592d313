// The faux bar: its frame from the screen's bars, the button rows and the title between them,
// plain, two-line and icon titles in the normal and pressed states, the tint that survives a
// mode switch, the circular backings and the fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "base_screens_fixture.h"
#include "foundation/colors.h"
#include "foundation/styles_preferences_port.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_measure.h"
#include "platform/graphics/image_registry.h"
#include "shell/faux_nav.h"

namespace melvo::test {
namespace {

using platform::Color;
using platform::Rect;

// Each test starts with a list screen in a navigation controller and one plain bar on that
// screen's view. Tests of the bar itself work on that one. Tests of parts made late build two
// further bars, put them through the same steps and compare the results, so the expected values
// come from a second bar and not from numbers written here.
class FauxNavTest : public BaseScreenTest {
 protected:
  // The order matters: the base setup comes first, then the screen goes into its navigation
  // controller, and the bar is built last, because it measures the bars of the screen it is
  // handed.
  void SetUp() override {
    BaseScreenTest::SetUp();
    screen = std::make_shared<ListScreen>();
    showInNav(screen);
    bar = FauxNav::initInView(screen);
    screen->view()->addSubview(bar);
  }
  // The height of 10 differs from the bar's 44, so a test can see that the bar stretched the
  // button. An empty title leaves the button without text, which counts in the layout: a right
  // button with text takes 15 points more.
  static std::shared_ptr<platform::Button> sized(platform::CGFloat width, const std::string& title = "") {
    auto b = platform::Button::create({0, 0, width, 10});
    if (!title.empty()) b->setTitle(title);
    return b;
  }
  // A history of a bar: steps taken on it, by name.
  using Step = std::function<void(FauxNav&)>;
  // The name goes to SCOPED_TRACE, so a failure inside the shared loop tells which history led to
  // it.
  struct History {
    const char* name;
    std::vector<Step> steps;
  };
  // The history taken on two bars alike, step by step.
  static void replay(const History& history, FauxNav& one, FauxNav& other) {
    // Both bars take a step before the next one starts. A step that changes state outside the bar,
    // such as the UI mode, therefore runs twice in a replay, and both bars live through both
    // changes.
    for (const auto& step : history.steps) {
      step(one);
      step(other);
    }
  }
  // A bar on the screen's view.
  std::shared_ptr<FauxNav> shownBar(bool forMedia) {
    // The screen's view keeps the bar after the caller lets go of it, so tests that build bars in
    // a loop take them off again at the end of each case.
    auto made = FauxNav::initInView(screen, forMedia);
    screen->view()->addSubview(made);
    return made;
  }
  // New buttons are made on each call, because a view has one superview: sharing them would move
  // them from the first bar to the second. Taking just the bar lets the function serve as a Step.
  static void leftAndRight(FauxNav& b) {
    b.setLeftBarButtonItems({sized(58)});
    b.setRightBarButtonItems({sized(40, "Cancel")});
  }
  std::shared_ptr<ListScreen> screen;
  std::shared_ptr<FauxNav> bar;
};

TEST_F(FauxNavTest, FrameFromTheScreensBarsAndTheTitleBetweenTheRows) {
  // The status bar height is read, not written as a number, so the expected frames hold whatever
  // default is in force.
  const double sb = MelvoNavBar::getDefaultStatusBarHeight();
  // The bar reaches 20 points below the status bar and the 44 point row. With no buttons the title
  // keeps 20 points free on both sides: 390 - 2 * 20 = 350.
  EXPECT_EQ(bar->frame(), Rect(0, 0, 390, static_cast<float>(sb + 44 + 20)));
  EXPECT_EQ(bar->getTitleButton()->frame(), Rect(20, static_cast<float>(sb), 350, 44));

  // A right button is a width with its text, because the text changes the width of the row; left
  // buttons need the width alone.
  struct Case {
    const char* name;
    std::vector<platform::CGFloat> left;
    std::vector<std::pair<platform::CGFloat, std::string>> right;
    bool centred;
    Rect title;
    Rect rightHolder;
  };
  const float y = static_cast<float>(sb);
  // A centred title gives up twice the wider row, and an empty row counts as 20. With 58 on the
  // left and a 40 wide "Cancel" on the right, the right row is 40 + 15 = 55, its holder starts at
  // 390 - 55 = 335, and the left row wins: 390 - 116 = 274. With 30 against 116 the width is 390 -
  // 232 = 158, while x stays at the left row's end, 30. A left aligned title subtracts both rows
  // once.
  const Case cases[] = {
      {"one left button, centred", {58}, {}, true, {58, y, 390 - 116, 44}, {370, y, 20, 44}},
      {"no buttons, centred", {}, {}, true, {20, y, 350, 44}, {370, y, 20, 44}},
      {"a right text button adds 15", {58}, {{40, "Cancel"}}, true, {58, y, 390 - 2 * 58, 44}, {335, y, 55, 44}},
      {"wider right row wins", {30}, {{58, ""}, {58, ""}}, true, {30, y, 390 - 232, 44}, {274, y, 116, 44}},
      {"left aligned", {58}, {{58, ""}}, false, {58, y, 390 - 58 - 58, 44}, {332, y, 58, 44}},
  };
  // One bar goes through the cases in order, so each layout must also replace what the case before
  // it left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.centred) bar->alignCenter(); else bar->alignLeft();
    std::vector<platform::ViewPtr> left, right;
    for (auto w : c.left) left.push_back(sized(w));
    for (const auto& [w, t] : c.right) right.push_back(sized(w, t));
    bar->setLeftBarButtonItems(left);
    bar->setRightBarButtonItems(right);
    EXPECT_EQ(bar->getTitleButton()->frame(), c.title);
    EXPECT_EQ(bar->rightButtonView()->frame(), c.rightHolder);
    // The left holder is in the view tree exactly when there are left buttons. The second case
    // follows one with a button, so it also shows that an emptied row is taken out.
    EXPECT_EQ(bar->leftButtonView()->superview() != nullptr, !c.left.empty());
    for (const auto& v : left) EXPECT_EQ(v->frame().height(), 44);
  }
}

TEST_F(FauxNavTest, TitlesWithAndWithoutMeta) {
  auto title = bar->getTitleButton();
  // An attributed title wins over a plain one, as it does on the button. A missing plain title
  // reads as empty here, so this helper cannot tell the two apart.
  auto text = [&](unsigned state) {
    auto t = title->attributedTitleForState(state);
    return t ? platform::AttributedString::toUTF8(t->utf16()) : title->titleForState(state).value_or("");
  };
  bar->setTitleAndMeta("Song", "");
  EXPECT_EQ(text(platform::kControlStateNormal), "Song");
  EXPECT_EQ(text(platform::kControlStateHighlighted), "Song");
  EXPECT_TRUE(bar->usingCustomTitle());

  bar->setTitleAndMeta("", "");  // back to an empty plain title
  EXPECT_FALSE(bar->usingCustomTitle());
  EXPECT_FALSE(title->attributedTitleForState(platform::kControlStateNormal));
  // The fallback "?" would show up if no title were set, so this passes only for a title that is
  // set and empty.
  EXPECT_EQ(title->titleForState(platform::kControlStateNormal).value_or("?"), "");
  EXPECT_TRUE(title->transform().isIdentity());

  // The third argument puts the meta line above the title. Two lines are moved up by 1.5 points,
  // and the empty title before this shows that the shift is undone when it no longer applies.
  bar->setTitleAndMeta("Now", "Queue", true);
  EXPECT_EQ(text(platform::kControlStateNormal), "Queue\nNow");
  EXPECT_EQ(title->transform(), platform::AffineTransform::translation(0, -1.5f));
  EXPECT_EQ(title->titleLabel()->numberOfLines(), 2);

  // The meta also occurs in the title: its attributes go on the last occurrence normally and
  // on the first while pressed, where the meta line takes the title's colour.
  bar->setTitleAndMeta("Mix", "Mix");
  // Copies are taken so that both states can be compared below. The text is "Mix\nMix": the first
  // line starts at 0, the line break is at 3 and the second line starts at 4.
  const auto normal = *title->attributedTitleForState(platform::kControlStateNormal);
  const auto pressed = *title->attributedTitleForState(platform::kControlStateHighlighted);
  const auto titleStyle = Styles_n::getPlayerTitleStylesCentered(true);
  const auto metaStyle = Styles_n::getPlayerMetaStyles();
  // If both styles had the same size, the size checks below would pass whichever line got which
  // style.
  ASSERT_NE(titleStyle.font->pointSize(), metaStyle.font->pointSize());
  auto size = [](const platform::AttributedString& t, size_t at) { return t.attributesAt(at).font->pointSize(); };
  EXPECT_EQ(size(normal, 0), titleStyle.font->pointSize());
  EXPECT_EQ(size(normal, 4), metaStyle.font->pointSize());
  EXPECT_EQ(normal.attributesAt(4).foregroundColor, metaStyle.foregroundColor);
  // Pressed, the first occurrence has the meta's size but the title's colour, and the title's size
  // moves to position 4. This is the reverse of the normal state.
  EXPECT_EQ(size(pressed, 0), metaStyle.font->pointSize());
  EXPECT_EQ(pressed.attributesAt(0).foregroundColor, titleStyle.foregroundColor);
  EXPECT_EQ(size(pressed, 4), titleStyle.font->pointSize());

  // A plain title must clear the attributed one, since a leftover attributed title would hide it.
  bar->setTitle("Plain");
  EXPECT_FALSE(title->attributedTitleForState(platform::kControlStateNormal));
  EXPECT_EQ(text(platform::kControlStateNormal), "Plain");
}

// A two-line title takes the styles of the bar as it is when the title is set: its alignment
// and the mode, whatever the bar showed before.
TEST_F(FauxNavTest, TwoLineTitlesFollowTheAlignmentAndTheMode) {
  auto title = bar->getTitleButton();
  struct Case {
    const char* name;
    bool centred;
    bool switchMode;
  };
  // The order of the cases counts: the mode switched in the third stays on for the fourth, which
  // checks that centring again picks up the new mode and not the styles first used.
  const Case cases[] = {
      {"centred", true, false},
      {"left aligned", false, false},
      {"left aligned, then the other mode", false, true},
      {"centred again, in that mode", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.centred) bar->alignCenter(); else bar->alignLeft();
    // The switch comes before the title is set and before the expected styles are read, so both
    // sides are taken in the same mode.
    if (c.switchMode) Styles_n::toggleUIMode();
    bar->setTitleAndMeta("Song", "Meta");
    const auto normal = *title->attributedTitleForState(platform::kControlStateNormal);
    const auto expected = Styles_n::getPlayerTitleStylesCentered(c.centred);
    const auto& shown = normal.attributesAt(0);
    // The style is dereferenced on the next line, so a missing one has to stop the test here.
    ASSERT_TRUE(shown.paragraphStyle);
    EXPECT_EQ(shown.paragraphStyle->alignment, expected.paragraphStyle->alignment);
    EXPECT_EQ(shown.foregroundColor, expected.foregroundColor);
    // In "Song\nMeta" the line break is at 4, so 5 is the first character of the meta line.
    EXPECT_EQ(normal.attributesAt(5).foregroundColor, Styles_n::getPlayerMetaStyles().foregroundColor);
  }
}

TEST_F(FauxNavTest, IconMarkerShowsTheNamedImageInTheTitle) {
  // The marker "<Icon> Queue" is looked up without its angle brackets, so the image has to be
  // registered as "Icon Queue" before the title is set.
  platform::ImageRegistry::shared().registerImage("Icon Queue", platform::Image::blank(10, 10));
  auto title = bar->getTitleButton();
  bar->setTitleAndMeta("<Icon> Queue", "Up next");
  ASSERT_TRUE(bar->icon());
  EXPECT_FALSE(bar->icon()->isHidden());
  ASSERT_TRUE(bar->icon()->image());
  EXPECT_EQ(bar->icon()->image()->name(), "Icon Queue");
  // With a meta line the icon takes the upper part of the title: it starts at ceil(4.4) = 5 and is
  // ceil(22) = 22 high, over the full width.
  EXPECT_EQ(bar->icon()->frame(), Rect(0, std::ceil(44.0f / 10), title->bounds().width(), std::ceil(44.0f / 2)));
  // The title's line is empty because the icon stands for it, but the line break stays and keeps
  // the meta on the second line.
  EXPECT_EQ(platform::AttributedString::toUTF8(title->attributedTitleForState(platform::kControlStateNormal)->utf16()),
            "\nUp next");

  bar->setTitleAndMeta("<Icon> Queue", "");
  // Without a meta line the icon has the whole 44 points of the row to itself.
  EXPECT_EQ(bar->icon()->frame(), Rect(0, 0, title->bounds().width(), 44));

  bar->setTitleAndMeta("<Icon> Nowhere", "meta");  // no such image: the icon stays empty
  // The image of the title before must be cleared too, or the queue icon would stand beside the
  // wrong meta.
  EXPECT_EQ(bar->icon()->image(), nullptr);

  bar->setTitle("Songs");
  EXPECT_TRUE(bar->icon()->isHidden());
}

TEST_F(FauxNavTest, CustomTintSurvivesAModeSwitchUntilReset) {
  auto back = bar->getBackButton();
  // The back button goes into the bar first, so the tint has a side button to colour as well as
  // the title.
  bar->setLeftBarButtonItems({back});
  bar->setTitle("Album");
  bar->setTintColor(Color::redColor(), true);
  EXPECT_EQ(bar->getTitleButton()->titleColorForState(platform::kControlStateNormal), Color::redColor());
  EXPECT_EQ(back->imageView()->tintColor(), Color::redColor());
  // A mode switch recolours the bar from the styles; a tint set as custom has to outlast that, and
  // the red must still be there.
  Styles_n::toggleUIMode();
  EXPECT_EQ(back->titleColorForState(platform::kControlStateNormal), Color::redColor());
  // The reset gives the two parts different colours: the back button takes the fill colour of the
  // styles in force now, and the title takes white.
  bar->resetCustomTint();
  EXPECT_EQ(back->titleColorForState(platform::kControlStateNormal), Styles_n::fillColor());
  EXPECT_EQ(bar->getTitleButton()->titleColorForState(platform::kControlStateNormal), Color::rgb(1, 1, 1));
}

TEST_F(FauxNavTest, ButtonFactoriesAndBackingOpacity) {
  const auto font = Font_n::navBarButton();
  auto back = bar->getBackButton();
  // The width is the rounded-up text width plus 1 plus 30. A text of 33.2 points would give 34 + 1
  // + 30 = 65.
  EXPECT_EQ(back->frame().width(), std::ceil(Util::stringWidth("Back", font)) + 1 + 30);
  EXPECT_EQ(back->currentTitle().value_or(""), "Back");
  // A label that is not empty does not change the text: the button still says "Back". An empty
  // label gives the round button below.
  EXPECT_EQ(bar->getBackButtonWithLabel("Return")->currentTitle().value_or(""), "Back");

  auto round = bar->getBackButtonWithLabel("");
  EXPECT_EQ(round->frame(), Rect(0, 0, 58, 44));
  // The index below is size() - 2 on an unsigned number, which would wrap round with fewer than
  // two subviews.
  ASSERT_EQ(round->subviews().size() >= 2, true);
  auto backing = round->subviews()[round->subviews().size() - 2];
  // The backing is a circle of 0.8 of the row height, centred in the button: 35.2 wide, at x = (58
  // - 35.2) / 2 = 11.4 and y = 4.4.
  const Rect expected((58 - 0.8f * 44) / 2, 0.1f * 44, 0.8f * 44, 0.8f * 44);
  EXPECT_NEAR(backing->frame().minX(), expected.minX(), 1e-4);
  EXPECT_NEAR(backing->frame().minY(), expected.minY(), 1e-4);
  EXPECT_NEAR(backing->frame().width(), expected.width(), 1e-4);
  EXPECT_EQ(backing->layer().cornerRadius(), backing->frame().width() / 2);
  EXPECT_FLOAT_EQ(backing->layer().opacity(), 0.2f);

  auto options = bar->getOptionsButton(true);
  auto cancel = bar->getOptionsButton(true);
  // The two options buttons are made alike and differ just in this title, so the title alone
  // explains why the opacity set below passes this one by.
  cancel->setTitle("Cancel");
  bar->setLeftBarButtonItems({round});
  bar->setRightBarButtonItems({options, cancel});
  bar->setBarButtonBgOpacity(0.7);
  // The backing is the second subview from the top, as in the round button above; the lambda
  // relies on at least two subviews.
  auto backingOf = [](const std::shared_ptr<platform::Button>& b) { return b->subviews()[b->subviews().size() - 2]; };
  EXPECT_FLOAT_EQ(backingOf(round)->layer().opacity(), 0.7f);
  EXPECT_FLOAT_EQ(backingOf(options)->layer().opacity(), 0.7f);
  // The button titled "Cancel" keeps the opacity its backing was made with, 0.2, while the others
  // on both sides go to 0.7.
  EXPECT_FLOAT_EQ(backingOf(cancel)->layer().opacity(), 0.2f);

  EXPECT_EQ(bar->getDeleteButton()->tintColor(), Color::rgb(243 / 255.0f, 70 / 255.0f, 74 / 255.0f));
  EXPECT_EQ(bar->getCloseButton()->imageEdgeInsets().left, -8);
}

TEST_F(FauxNavTest, FadesAndPinnedMode) {
  bar->fadeFillAndBevel(1);
  EXPECT_EQ(bar->fill()->alpha(), 1);
  EXPECT_EQ(bar->bevel()->alpha(), 1);
  bar->fadeFillAndBevel(0);
  EXPECT_EQ(bar->fill()->alpha(), 0);
  EXPECT_EQ(bar->bevel()->alpha(), 0);
  bar->fadeOnlyBevel(0.5);
  // The fill was at 0 before the hairline was faded to 0.5 and has to stay there, since the two
  // can be faded apart.
  EXPECT_EQ(bar->fill()->alpha(), 0);
  bar->fadeTitle(0.3f);
  EXPECT_FLOAT_EQ(bar->getTitleButton()->alpha(), 0.3f);

  auto pinned = FauxNav::initInView(screen, true);
  EXPECT_TRUE(pinned->getTitleButton()->isHidden());
  // On a media bar the fade is kept as currentPct and drives the pinned extras. The hidden title's
  // own opacity stays at 1.
  pinned->fadeTitle(0.6);
  EXPECT_DOUBLE_EQ(pinned->currentPct(), 0.6);
  EXPECT_EQ(pinned->getTitleButton()->alpha(), 1);
}

// The fill and the bottom hairline are made when first faded in: made then, after any history of
// the bar, they stand as ones made with the bar (the same frames, colours and opacity, under
// everything else the bar holds, the fill under the hairline's strip).
TEST_F(FauxNavTest, AFillAndHairlineMadeLateMatchOnesMadeWithTheBar) {
  const Step buttons = leftAndRight;
  // Asking for the title is a step in itself, because on a media bar the getter makes it. This
  // puts a title in the bar before the fill exists.
  const Step title = [](FauxNav& b) { b.getTitleButton(); };
  const Step fadeIn = [](FauxNav& b) { b.fadeFillAndBevel(0.7); };
  // The hairline comes first here, so the fill made after it must still go beneath it. The
  // opacities 0.4 and 0.9 differ so that a mix-up would show.
  const Step hairlineFirst = [](FauxNav& b) {
    b.fadeOnlyBevel(0.4);
    b.fadeOnlyFill(0.9);
  };
  // The cases vary what can go wrong for a part made late: its place under views already there,
  // its opacity, its colours and its width. In the last one the bar is 600 wide before the fill
  // exists, so a frame kept from the start would be too narrow.
  const History cases[] = {
      {"faded in as made", {fadeIn}},
      {"faded out, then in", {[](FauxNav& b) { b.fadeFillAndBevel(0); }, fadeIn}},
      {"after buttons and the title", {buttons, title, fadeIn}},
      {"the hairline before the fill", {buttons, hairlineFirst}},
      {"after a mode switch", {[](FauxNav&) { Styles_n::toggleUIMode(); }, fadeIn}},
      {"after the bar widened", {[](FauxNav& b) { b.setFrame({0, 0, 600, b.frame().height()}); }, title, fadeIn}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto late = shownBar(true);
    auto early = shownBar(true);
    // The getters make the parts, so calling them before the replay is what makes this bar the
    // early one.
    early->fill();
    early->bevel();
    replay(c, *late, *early);
    // What the late bar holds, read before anything asks for its parts.
    const auto order = late->subviews();
    // The list is a copy, so the getters called below cannot change it. Two entries are needed
    // because positions 0 and 1 are read next.
    ASSERT_GE(order.size(), 2u);
    const auto& fill = late->fill();
    const auto& bevel = late->bevel();
    EXPECT_EQ(order[0], fill);
    // The hairline is not a direct child of the bar: it sits in a strip, and the strip is what the
    // bar's list holds.
    EXPECT_EQ(order[1], bevel->superview());
    EXPECT_EQ(order.size(), early->subviews().size());
    EXPECT_EQ(early->subviews()[0], early->fill());
    EXPECT_EQ(early->subviews()[1], early->bevel()->superview());
    EXPECT_EQ(fill->frame(), early->fill()->frame());
    EXPECT_EQ(fill->alpha(), early->fill()->alpha());
    EXPECT_EQ(fill->backgroundColor(), early->fill()->backgroundColor());
    EXPECT_EQ(bevel->superview()->frame(), early->bevel()->superview()->frame());
    EXPECT_EQ(bevel->frame(), early->bevel()->frame());
    EXPECT_EQ(bevel->alpha(), early->bevel()->alpha());
    EXPECT_EQ(bevel->backgroundColor(), early->bevel()->backgroundColor());
    // The title (made now where a case made none) over them, where it stands in the other bar.
    const auto indexIn = [](const FauxNav& bar, const platform::ViewPtr& view) {
      // A view that is not in the bar gives the size of the list as its index. The list is read
      // after the title was asked for, so a title made by that call is found.
      const auto& views = bar.subviews();
      return std::find(views.begin(), views.end(), view) - views.begin();
    };
    EXPECT_EQ(indexIn(*late, late->getTitleButton()), indexIn(*early, early->getTitleButton()));
    late->removeFromSuperview();
    early->removeFromSuperview();
    // The mode belongs to no single bar, so a case that leaves dark mode on would pass it to the
    // next one.
    if (styles_preferences::isDarkMode()) Styles_n::toggleUIMode();
  }
}

// A media bar makes its hidden title only when asked for: made after the bar's history of
// buttons, alignment, tints, fades and mode switches, it must stand as one made with the bar.
TEST_F(FauxNavTest, AMediaBarsTitleMadeLateMatchesOneMadeWithTheBar) {
  // The steps run before the title of the media bar exists, so the bar has to remember what each
  // would have done to it: rows and alignment for the frame, the tint, and the last fade, also
  // when the extras were forbidden during it.
  const History cases[] = {
      {"as made", {}},
      {"buttons, centred", {leftAndRight}},
      {"buttons, left aligned", {[](FauxNav& b) { b.alignLeft(); }, leftAndRight}},
      {"aligned after the buttons", {leftAndRight, [](FauxNav& b) { b.alignLeft(); }}},
      {"a custom tint", {[](FauxNav& b) { b.setTintColor(Color::redColor(), true); }}},
      {"a mode switch", {[](FauxNav&) { Styles_n::toggleUIMode(); }}},
      {"a tint, then a reset after a mode switch",
       {[](FauxNav& b) { b.setTintColor(Color::redColor(), true); }, [](FauxNav&) { Styles_n::toggleUIMode(); },
        [](FauxNav& b) { b.resetCustomTint(); }}},
      {"faded while its extras were forbidden",
       {[](FauxNav& b) { b.showPinnedItems(false); }, [](FauxNav& b) { b.fadeTitle(0.4); },
        [](FauxNav& b) { b.showPinnedItems(true); }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The plain bar is the model for frame, colour, opacity and font. That the media bar's title
    // is hidden is checked apart from the comparison.
    auto media = shownBar(true);
    auto plain = shownBar(false);
    replay(c, *media, *plain);
    // This first call makes the title, so it has to come after the replay; asking earlier would
    // make it an early one.
    const auto& late = media->getTitleButton();
    const auto& early = plain->getTitleButton();
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->isHidden());
    EXPECT_EQ(late->superview().get(), media.get());
    EXPECT_EQ(late->frame(), early->frame());
    EXPECT_EQ(late->alpha(), early->alpha());
    EXPECT_EQ(late->titleColorForState(platform::kControlStateNormal),
              early->titleColorForState(platform::kControlStateNormal));
    EXPECT_EQ(late->titleLabel()->textAlignment(), early->titleLabel()->textAlignment());
    EXPECT_EQ(late->titleLabel()->font()->pointSize(), early->titleLabel()->font()->pointSize());
    EXPECT_EQ(late->titleLabel()->numberOfLines(), 1);
    // Asking again must return the same button, since a second one would leave the first behind in
    // the bar.
    EXPECT_EQ(late.get(), media->getTitleButton().get());
    // Below the side buttons and the pinned extras, as it stood when made with the bar.
    const auto& order = media->subviews();
    // Later subviews are drawn on top, so the lower index puts the title beneath the extras.
    const auto at = std::find(order.begin(), order.end(), late) - order.begin();
    const auto extras = std::find(order.begin(), order.end(), media->extrasWrap()) - order.begin();
    EXPECT_LT(at, extras);
    media->removeFromSuperview();
    plain->removeFromSuperview();
  }
}

// The side buttons' holders are made when buttons are first given: a bar given none shows and
// places everything as one whose holders were made (empty) at once, through any history.
TEST_F(FauxNavTest, HoldersMadeWithTheFirstButtonsPlaceAsHoldersMadeWithTheBar) {
  // Setting empty rows is enough to have the holders made, without a button to show in them.
  const Step none = [](FauxNav& b) {
    b.setLeftBarButtonItems({});
    b.setRightBarButtonItems({});
  };
  struct Case {
    const char* name;
    bool media;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"as made", false, {}},
      {"a media bar as made", true, {}},
      {"left aligned", false, {[](FauxNav& b) { b.alignLeft(); }}},
      {"a right button", false, {[](FauxNav& b) { b.setRightBarButtonItems({sized(40, "Cancel")}); }}},
      {"a left button, then none", true,
       {[](FauxNav& b) { b.setLeftBarButtonItems({sized(58)}); }, [](FauxNav& b) { b.setLeftBarButtonItems({}); }}},
      {"left aligned after a left button", false,
       {[](FauxNav& b) { b.setLeftBarButtonItems({sized(30)}); }, [](FauxNav& b) { b.alignLeft(); }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto late = FauxNav::initInView(screen, c.media);
    auto early = FauxNav::initInView(screen, c.media);
    // This runs before the bar is added to the view and before the steps, so its holders exist
    // through the whole history.
    none(*early);
    // Here one bar finishes its history before the other starts, unlike in replay. The steps touch
    // nothing outside their own bar, so the order makes no difference.
    for (const auto& bar : {late, early}) {
      screen->view()->addSubview(bar);
      for (const auto& step : c.steps) step(*bar);
    }
    EXPECT_EQ(late->getTitleButton()->frame(), early->getTitleButton()->frame());
    // The loop reads both lists with one index, so different sizes have to stop the test first.
    ASSERT_EQ(late->subviews().size(), early->subviews().size());
    for (std::size_t i = 0; i < late->subviews().size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(late->subviews()[i]->frame(), early->subviews()[i]->frame());
      EXPECT_EQ(late->subviews()[i] == late->getTitleButton(), early->subviews()[i] == early->getTitleButton());
    }
    // A bar that was given no buttons may have no holder yet, and then there is no frame to
    // compare.
    if (late->rightButtonView()) {
      EXPECT_EQ(late->rightButtonView()->frame(), early->rightButtonView()->frame());
    }
    if (late->leftButtonView()) {
      EXPECT_EQ(late->leftButtonView()->frame(), early->leftButtonView()->frame());
    }
    late->removeFromSuperview();
    early->removeFromSuperview();
  }
}

// A pinned play button given by its maker is made once, when the extras first show or when it is
// asked for, and stands among the extras as one given ready does; a button given ready replaces
// a maker not yet run.
TEST_F(FauxNavTest, APinnedPlayButtonFromItsMakerIsMadeOnceWhenNeeded) {
  struct Case {
    const char* name;
    std::function<void(FauxNav&)> need;
  };
  // Three separate ways to need the button: a partial fade, a full one, and a direct request with
  // the extras still out of sight.
  const Case cases[] = {
      {"the extras fade in", [](FauxNav& b) { b.fadeTitle(0.2); }},
      {"the extras pin", [](FauxNav& b) { b.fadeTitle(1); }},
      {"asked for", [](FauxNav& b) { b.pinnedPlayButton(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pinned = FauxNav::initInView(screen, true);
    int made = 0;
    pinned->setPinnedPlayButtonMaker([&made] {
      ++made;
      return platform::View::create({0, 0, 41, 41});
    });
    // At 0 the extras do not show, so a fade alone is no reason to run the maker.
    pinned->fadeTitle(0);
    EXPECT_EQ(made, 0);
    c.need(*pinned);
    EXPECT_EQ(made, 1);
    ASSERT_NE(pinned->playBtn, nullptr);
    EXPECT_EQ(pinned->playBtn->superview(), pinned->extrasWrap());
    EXPECT_EQ(pinned->playBtn->frame().width(), 41);
    const auto first = pinned->playBtn;
    // Further fades, up and down, must find the button already made: the same view comes back and
    // the count stays at 1.
    pinned->fadeTitle(1);
    pinned->fadeTitle(0.5);
    EXPECT_EQ(pinned->pinnedPlayButton(), first);
    EXPECT_EQ(made, 1);
  }
  auto pinned = FauxNav::initInView(screen, true);
  int made = 0;
  pinned->setPinnedPlayButtonMaker([&made] {
    ++made;
    return platform::View::create({0, 0, 41, 41});
  });
  auto ready = platform::View::create({0, 0, 30, 30});
  // The button given ready comes while the maker is still waiting. The full fade after it would
  // run the maker if it had been kept, and made would be 1.
  pinned->setPinnedPlayButton(ready);
  pinned->fadeTitle(1);
  EXPECT_EQ(pinned->pinnedPlayButton(), ready);
  EXPECT_EQ(made, 0);
}

TEST_F(FauxNavTest, TheOwningScreenIsReleasedWithItsBar) {
  auto owner = std::make_shared<ListScreen>();
  owner->loadViewIfNeeded();
  owner->fauxNav = FauxNav::initInView(owner);
  // The screen owns the bar through fauxNav, and the bar points back to the screen. If the bar
  // held the screen strongly, the two would keep each other alive and the weak pointer would not
  // expire.
  owner->fauxNav->currentOwner = owner;
  std::weak_ptr<ListScreen> weak = owner;
  owner.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(FauxNavTest, AScreenWithoutItsOwnBarMeasuresTheCurrentScreens) {
  auto loose = std::make_shared<ListScreen>();
  loose->loadViewIfNeeded();  // not in a navigation controller: no bar of its own
  ASSERT_FALSE(loose->navBar);
  // The application's current screen is the one the key window shows on top: its bar.
  EXPECT_DOUBLE_EQ(FauxNav::initInView(loose)->navBarH(), 44);
  // The new root takes the fixture's screen out of the window, so there is no bar left to fall
  // back on. Pending work is run before the next bar measures.
  window->setRootViewController(platform::ViewController::create());
  world().runUntilIdle();
  auto other = FauxNav::initInView(loose);
  EXPECT_DOUBLE_EQ(other->navBarH(), 0);  // no current screen of the application either
  // With no bar to measure, the status bar height is the default plus 15.
  EXPECT_DOUBLE_EQ(other->statusBarH(), MelvoNavBar::getDefaultStatusBarHeight() + 15);
  EXPECT_EQ(FauxNav::initInView(nullptr), nullptr);
}

}  // namespace
}  // namespace melvo::test
