// The caller-tune home header (its search bar shown by the owner's search method, the typed
// text handed on after the pause, the caller-tune styling across a mode switch) and the two
// footer views (texts, taps reaching their own owner only, colours across a mode switch).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation_ui/palette.h"
#include "foundation_ui/view_extensions.h"
#include "platform/ui/button.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/text_field.h"
#include "vek_tunes_home_fixture.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

// Keeps every text it is handed, in arrival order, so a test can check both how many calls came
// and what each one carried.
class RecordingHeaderOwner : public HeaderSearchViewProtocol {
 public:
  void textDidChange(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// One recorder serves both footer protocols with a counter for each, so a tap sent through the
// wrong protocol shows up as a count on the wrong side.
class RecordingFooterOwner : public VekTuneQuickActionViewDelegate, public SearchMoreVekTuneViewDelegate {
 public:
  void vekTuneQuickActionTapped() override { ++quickActionTaps; }
  void searchMoreVekTuneButtonAction() override { ++searchMoreTaps; }
  int quickActionTaps = 0;
  int searchMoreTaps = 0;
};

using VekTuneHomeViewsTest = VekTunesHomeTest;

std::string placeholderOf(const VekTuneHomeHeaderView& header) {
  auto field = SearchBarExtension::textField(*header.searchView->searchBar);
  return field && field->attributedPlaceholder() ? field->attributedPlaceholder()->string() : std::string("<none>");
}

TEST_F(VekTuneHomeViewsTest, TheHeaderShowsItsBarOnlyForASearchMethod) {
  struct Case {
    const char* what;
    std::optional<std::string> searchApi;
    bool shown;
  };
  // Absent and empty are separate cases because an optional holding "" still has a value: a check
  // of has_value() alone would show the bar for the second.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, false}, {"empty", std::string(), false}, {"home search", "vektunepage.get", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto header = platform::View::make<VekTuneHomeHeaderView>(platform::Rect{0, 0, 375, 70});
    ASSERT_TRUE(header->searchView);
    // Checked before refreshView() runs; otherwise a header that starts visible and is hidden only
    // by the refresh would pass the first two cases.
    EXPECT_TRUE(header->searchView->isHidden()) << "hidden from the moment the layout loads";
    header->searchApi = c.searchApi;
    header->refreshView();
    EXPECT_EQ(!header->searchView->isHidden(), c.shown);
    if (c.shown) {
      EXPECT_EQ(placeholderOf(*header), "Search VekTunes");
    }
  }
}

TEST_F(VekTuneHomeViewsTest, TypingReachesTheOwnerAfterThePauseAndMarksTheBarLoading) {
  auto header = platform::View::make<VekTuneHomeHeaderView>(platform::Rect{0, 0, 375, 70});
  header->searchApi = "vektunepage.get";
  header->refreshView();
  auto bar = header->searchView->searchBar;
  // Without an owner the bar only turns to loading.
  bar->typeText("ab");
  world().advance(SearchView::kDebounceSeconds);
  EXPECT_TRUE(SearchBarExtension::isLoading(*bar));

  auto owner = std::make_shared<RecordingHeaderOwner>();
  header->headerSearchDelegate = owner;
  // Clears the mark left by the round without an owner; without this the last check would pass
  // even if the second round never set it.
  SearchBarExtension::setIsLoading(*bar, false);
  // The bar still holds "ab" from the first round, so "c" and then "d" add up to the "abcd" the
  // owner gets.
  bar->typeText("c");
  world().advance(SearchView::kDebounceSeconds / 2);
  bar->typeText("d");
  // A full pause has now passed since "c" but only half of one since "d". A timer that was not
  // restarted would have fired by this point.
  world().advance(SearchView::kDebounceSeconds / 2);
  EXPECT_TRUE(owner->texts.empty()) << "typing restarts the pause";
  world().advance(SearchView::kDebounceSeconds);
  // One entry means one call for the whole burst of typing, not one for each key.
  EXPECT_EQ(owner->texts, (std::vector<std::string>{"abcd"}));
  EXPECT_TRUE(SearchBarExtension::isLoading(*bar));
}

TEST_F(VekTuneHomeViewsTest, TheCallerTuneBarIsClearAndAModeSwitchPutsBackThePlainPlaceholder) {
  auto header = platform::View::make<VekTuneHomeHeaderView>(platform::Rect{0, 0, 375, 70});
  header->searchApi = "vektunepage.get";
  header->refreshView();
  const auto& search = *header->searchView;
  EXPECT_EQ(search.searchBar->backgroundColor(), platform::Color::clearColor());
  EXPECT_EQ(search.underLine->backgroundColor(), platform::Color::clearColor());
  EXPECT_EQ(search.searchBarLeading->constant(), 17);
  EXPECT_EQ(search.searchBarTrailing->constant(), -17);
  // An ASSERT, because the next check only means something if the caller-tune text was in place
  // before the switch.
  ASSERT_EQ(placeholderOf(*header), "Search VekTunes");
  Styles_n::toggleUIMode();
  EXPECT_EQ(placeholderOf(*header), "Search") << "until the owner sets its text again";
  auto field = SearchBarExtension::textField(*search.searchBar);
  // bgColor() is read after the switch, so the field is compared with the colour of the new mode.
  EXPECT_EQ(field->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(search.underLine->backgroundColor(), platform::Color::clearColor());
  // The mode is not held by the header, so the test switches it back for whatever runs next. The
  // checks above are EXPECTs, which do not leave the test when they fail, so this line is still
  // reached.
  Styles_n::toggleUIMode();
}

TEST_F(VekTuneHomeViewsTest, FooterViewsCarryTheirTextsAndTellOnlyTheirOwnOwner) {
  auto quick = platform::View::make<VekTuneQuickActionView>(platform::Rect{0, 0, 375, 190});
  auto more = platform::View::make<SearchMoreVekTuneView>(platform::Rect{0, 0, 375, 200});
  EXPECT_EQ(quick->topLabel->text(), "Want selecting VekTunes to always be this easy?");
  EXPECT_EQ(quick->subLabel->text(), "Choose the VekTune Quick Action to give you quick access to setting VekTunes");
  EXPECT_EQ(quick->quickActionLabel->text(), "My Current Quick Action");
  EXPECT_EQ(more->topLabel->text(), "Looking for your favourite VekTunes?");
  EXPECT_EQ(more->subLabel->text(),
            "Search and choose songs that you want to set as VekTunes and we'll make it happen, Cap'n!");
  // Half the width as radius turns a square container into a circle, and half the height gives the
  // button below fully rounded ends.
  EXPECT_EQ(quick->topImageContainer->layer().cornerRadius(), quick->topImageContainer->bounds().width() / 2);
  EXPECT_EQ(more->searchMoreVekTuneButton->layer().cornerRadius(), more->searchMoreVekTuneButton->frame().height() / 2);

  // Without an owner a tap does nothing; two owners each hear their own view only.
  quick->quickActionStackViewTapped();
  more->searchMoreVekTuneButton->tap();
  auto first = std::make_shared<RecordingFooterOwner>();
  auto second = std::make_shared<RecordingFooterOwner>();
  quick->delegate = first;
  more->delegate = second;
  auto otherQuick = platform::View::make<VekTuneQuickActionView>(platform::Rect{0, 0, 375, 190});
  // The second owner now also listens to a quick-action view, only not the one tapped below. Its
  // quick-action count must stay 0, which shows that the tap goes to the tapped view's own
  // delegate and not to every owner of that kind.
  otherQuick->delegate = second;
  quick->quickActionStackViewTapped();
  more->searchMoreVekTuneButton->tap();
  EXPECT_EQ(first->quickActionTaps, 1);
  EXPECT_EQ(first->searchMoreTaps, 0);
  EXPECT_EQ(second->quickActionTaps, 0);
  EXPECT_EQ(second->searchMoreTaps, 1);

  // The quick-action row is tappable where it lies on screen.
  window->addSubview(quick);
  // The offset of 100 makes the row's place in the window differ from its place inside the view,
  // so the converted point is really put to use.
  quick->setFrame({0, 100, 375, 190});
  // Layout has to run before the row's bounds are read, or the centre would be taken from sizes
  // not yet settled.
  quick->layoutIfNeeded();
  const auto row = quick->quickActionStackView;
  // A null target converts to window coordinates, the space in which the tap is sent.
  const auto centre = row->convertPointTo({row->bounds().midX(), row->bounds().midY()}, nullptr);
  test::tap(*window, centre);
  // Two: the direct call of the handler earlier and this touch, which has to find the row by hit
  // testing.
  EXPECT_EQ(first->quickActionTaps, 2);
}

TEST_F(VekTuneHomeViewsTest, AModeSwitchRecoloursTheFootersBordersToo) {
  auto quick = platform::View::make<VekTuneQuickActionView>(platform::Rect{0, 0, 375, 190});
  auto more = platform::View::make<SearchMoreVekTuneView>(platform::Rect{0, 0, 375, 200});
  // Both views exist before the switch, so they must recolour while alive; picking colours at
  // construction would not be enough.
  Styles_n::toggleUIMode();
  EXPECT_EQ(quick->containerView->backgroundColor(), Styles_n::menuBGColor());
  // The border colour belongs to the layer and is separate from the view's background, so it needs
  // an update of its own.
  EXPECT_EQ(quick->topImageContainer->layer().borderColor(), Styles_n::bevelColor());
  EXPECT_EQ(quick->centreBorder->backgroundColor(), Styles_n::bevelColor());
  EXPECT_EQ(quick->subLabel->textColor(), Styles_n::itemMetaColor());
  EXPECT_EQ(more->bottomContainerView->layer().borderColor(), Styles_n::bevelColor());
  EXPECT_EQ(more->topLabel->textColor(), Styles_n::headerTitleColor());
  EXPECT_EQ(quick->topLabel->text(), "Want selecting VekTunes to always be this easy?");
  // Puts the mode back as the test found it.
  Styles_n::toggleUIMode();
}

}  // namespace
}  // namespace melvo::test
