// The search bar view of the newer screens as a host nib holds it: its set-up, the pause before
// a text is reported, the empty-results panel and its button, the placeholder; the empty-state
// view; and the search state of a grid feed (transitions, parameters).
#include <gtest/gtest.h>

#include "cells_fixture.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/view_extensions.h"
#include "modules/search_empty_views.h"
#include "modules/search_view.h"
#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_renderer.h"

namespace melvo::test {
namespace {

namespace pf = platform;

// Keeps every reported text in order, repeats included, so the tests can check how many reports
// came as well as the last one.
class RecordingSearchDelegate : public SearchViewProtocol {
 public:
  void searchBarTextDidChange(const std::string& text) override { heard.push_back(text); }
  std::vector<std::string> heard;
};

class SearchViewTest : public CellsTest {
 protected:
  static constexpr const char* kHostNib = "SearchViewTestHost";

  // The search view is built by loading the host nib, so it goes through the registry's path and
  // ends up as the host's first subview. Layout and queued work are run off at the end, so the
  // test bodies start from settled frames.
  void SetUp() override {
    CellsTest::SetUp();
    // A screen's nib holding the search view, as the grid and caller-tune headers do.
    pf::NibRegistry::shared().registerNib(kHostNib, [](const std::shared_ptr<void>&) {
      auto host = pf::View::create({0, 0, 375, 220});
      host->addSubview(pf::View::make<SearchView>(pf::Rect{0, 0, 375, 220}));
      return std::vector<pf::ViewPtr>{host};
    });
    host = pf::NibRegistry::shared().loadView(kHostNib);
    view = std::dynamic_pointer_cast<SearchView>(host->subviews().at(0));
    // The cast gives null if the first subview is some other class. A fatal failure in SetUp keeps
    // the test body from running, so the bodies use these members without checking them again.
    ASSERT_TRUE(view && view->searchBar && view->emptyView && view->emptyContainerView && view->underLine);
    view->delegate = delegate;
    host->layoutIfNeeded();
    world().runUntilIdle();
  }

  std::shared_ptr<pf::TextField> field() const { return SearchBarExtension::textField(*view->searchBar); }
  // A missing placeholder reads as the empty string, so a comparison with the expected text fails
  // instead of dereferencing null.
  std::string placeholder() const {
    const auto& p = field()->attributedPlaceholder();
    return p ? p->string() : std::string();
  }

  pf::ViewPtr host;
  std::shared_ptr<SearchView> view;
  std::shared_ptr<RecordingSearchDelegate> delegate = std::make_shared<RecordingSearchDelegate>();
};

TEST_F(SearchViewTest, SetUpFromTheHostNib) {
  EXPECT_TRUE(view->emptyContainerView->isHidden());
  // The background image must be set and be zero pixels wide; a null image is a different state
  // and fails here, before the width is read.
  ASSERT_TRUE(view->searchBar->backgroundImage);
  EXPECT_EQ(view->searchBar->backgroundImage->pixelWidth(), 0) << "no system background";
  EXPECT_EQ(*field()->font(), *Font_n::searchField());
  EXPECT_EQ(placeholder(), "Search Podcasts");
  EXPECT_EQ(*field()->attributedPlaceholder()->attributesAt(0).font, *Font_n::headerTitle());
  EXPECT_EQ(field()->attributedPlaceholder()->attributesAt(0).foregroundColor, Styles_n::itemMetaColor());
  EXPECT_EQ(field()->textColor(), Styles_n::inputFieldTextColor());
  EXPECT_EQ(*view->underLine->backgroundColor(), Styles_n::bevelColor());
  EXPECT_EQ(view->searchBar->positionAdjustment(pf::SearchBarIcon::Search), (pf::Point{2, 0}));

  const pf::Rect bar = view->searchBar->frame();
  EXPECT_FLOAT_EQ(bar.origin.x, 11);
  // The right margin is taken from the content view's width, so the check is on equal margins and
  // not on a fixed bar width. With a 375 point content view the bar is 375 - 11 - 11 = 353 points
  // wide.
  EXPECT_FLOAT_EQ(view->contentView()->bounds().width() - bar.maxX(), 11);
  EXPECT_FLOAT_EQ(bar.height(), 40);
  const pf::Rect panel = view->emptyView->frame();
  EXPECT_FLOAT_EQ(panel.origin.x, 27);
  EXPECT_FLOAT_EQ(view->emptyContainerView->bounds().width() - panel.maxX(), 27);
  EXPECT_FLOAT_EQ(view->emptyView->contentView()->layer().cornerRadius(), 3);
  EXPECT_FLOAT_EQ(view->emptyView->button->layer().cornerRadius(), 3);
}

// Under the bar lies one line, the underline: the field, a fill of the page's colour, draws no
// edge of its own above it.
TEST_F(SearchViewTest, OneLineUnderTheSearchField) {
  // The host gets the page's colour too, so a pixel in the scanned column that differs from it
  // comes from something drawn over the page.
  host->setBackgroundColor(Styles_n::bgColor());
  const auto picture = pf::renderView(*host, {.scale = 3});
  ASSERT_TRUE(picture);
  // The picture is of the host, so both frames are converted to the host's coordinates; the factor
  // 3 below turns points into the picture's device pixels.
  const pf::Rect box = field()->convertRectTo(field()->bounds(), host.get());
  const pf::Rect line = view->underLine->convertRectTo(view->underLine->bounds(), host.get());
  const int x = static_cast<int>(box.midX() * 3);
  // Each row of device pixels from the field's lower half down to the underline.
  std::vector<int> lined;
  // Starts ten device pixels under the field's middle and runs through the underline's own rows,
  // which are expected to differ from the page's colour.
  for (int y = static_cast<int>(box.midY() * 3) + 10; y < static_cast<int>(line.maxY() * 3); ++y) {
    if (!picture->pixelColor(x, y).isClose(Styles_n::bgColor(), 0.02f)) lined.push_back(y);
  }
  // An empty list would mean that the scan never met the underline. Without this check front()
  // would be undefined, and a picture with no line at all would go unnoticed.
  ASSERT_FALSE(lined.empty());
  EXPECT_GE(lined.front(), static_cast<int>(line.minY() * 3)) << "a line above the underline at row " << lined.front();
}

TEST_F(SearchViewTest, OnlyTheLastTextOfABurstIsReportedAfterThePause) {
  // Nothing is heard 0.29 seconds after the typing and the text is there at 0.31, which brackets
  // the pause from both sides.
  view->searchBar->typeText("jaz");
  world().advance(0.29);
  EXPECT_TRUE(delegate->heard.empty());
  world().advance(0.02);
  EXPECT_EQ(delegate->heard, std::vector<std::string>{"jaz"});

  // The "z" is typed at 0 and deleted at 0.2. At 0.4 only 0.2 seconds have passed since the
  // deletion, so nothing is reported; at 0.5 the pause is over. The text is "jaz" again and is
  // reported although it equals the last one heard, which makes the second of the three reports.
  view->searchBar->typeText("z");
  world().advance(0.2);
  view->searchBar->deleteBackward();
  world().advance(0.2);
  EXPECT_EQ(delegate->heard.size(), 1u) << "each change restarts the pause";
  world().advance(0.1);
  EXPECT_EQ(delegate->heard.back(), "jaz");

  view->searchBar->clear();
  world().advance(0.3);
  EXPECT_EQ(delegate->heard.back(), "") << "the emptied text is reported too";
  EXPECT_EQ(delegate->heard.size(), 3u);
}

TEST_F(SearchViewTest, NoReportWithoutADelegateOrAView) {
  view->delegate.reset();
  view->searchBar->typeText("a");
  world().advance(1);
  EXPECT_TRUE(delegate->heard.empty());

  // The delegate is put back first, so that the silence in this half can only come from the view
  // being gone.
  view->delegate = delegate;
  view->searchBar->typeText("b");
  // Holds the bar while the host and the view are released, so the bar outlives the view whose
  // report is still pending.
  auto bar = view->searchBar;
  host.reset();
  view.reset();
  world().advance(1);  // the pending report finds the view gone
  EXPECT_TRUE(delegate->heard.empty());
}

TEST_F(SearchViewTest, EmptyResultsPanelAndItsButton) {
  view->showEmptyResultsView(true, "jazz");
  EXPECT_FALSE(view->emptyContainerView->isHidden());
  EXPECT_EQ(view->emptyView->titleLabel->text(), "Looking for jazz?");
  view->showEmptyResultsView(false, "blues");
  EXPECT_TRUE(view->emptyContainerView->isHidden());
  EXPECT_EQ(view->emptyView->titleLabel->text(), "Looking for blues?") << "the title is rewritten while hidden";

  // The field is given focus so that the later check on isEditing sees a change and not the state
  // it began in.
  view->searchBar->becomeFirstResponder();
  view->searchBar->typeText("jazz");
  // Lets the pause run out, so "jazz" is reported before the button clears the text; otherwise the
  // clearing would fall into the same burst and only the empty text would be heard.
  world().advance(0.3);
  view->showEmptyResultsView(true, "jazz");
  ASSERT_TRUE(view->emptyView->button->tap());
  EXPECT_EQ(view->searchBar->text(), "");
  EXPECT_FALSE(view->searchBar->isEditing()) << "the keyboard goes away";
  // The button's clearing goes through the same pause as typing, and yields one empty report.
  world().advance(0.3);
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"jazz", ""}));
}

TEST_F(SearchViewTest, PanelButtonWithoutADelegateDoesNothing) {
  auto panel = pf::View::make<SearchEmptyResultsView>(pf::Rect{0, 0, 300, 150});
  ASSERT_TRUE(panel->button);
  // The panel is made directly and not loaded from a nib, so the test makes this call itself. The
  // tap after it still returns true with nobody listening.
  panel->awakeFromNib();
  EXPECT_TRUE(panel->button->tap());
  EXPECT_EQ(*panel->button->backgroundColor(), Styles_n::highlightColor());
  EXPECT_EQ(*panel->contentView()->backgroundColor(), Styles_n::subtleColor());
}

TEST_F(SearchViewTest, PlaceholderTextAndTheModeSwitch) {
  view->setPlaceHolderText(std::nullopt);
  EXPECT_EQ(placeholder(), "Search");
  const auto font = field()->attributedPlaceholder()->attributesAt(0).font;
  // Checked before the font is dereferenced below; a placeholder without a font attribute stops
  // the test here.
  ASSERT_TRUE(font);
  EXPECT_EQ(*font, *Font_n::size(16, 2));
  view->setPlaceHolderText(std::string("Find a tune"));
  EXPECT_EQ(placeholder(), "Find a tune");
  // The text set by hand does not outlive the switch: "Find a tune" gives way to the default the
  // view had after its set-up.
  switchMode();
  EXPECT_EQ(placeholder(), "Search Podcasts") << "a plain search view takes its own placeholder again";
  EXPECT_EQ(*view->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(*field()->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(*view->emptyView->contentView()->backgroundColor(), Styles_n::subtleColor());
}

TEST_F(SearchViewTest, LoadingSpinnerOnTheViewsBar) {
  SearchBarExtension::setIsLoading(*view->searchBar, true);
  // The second call must change nothing: the field's left view still holds one subview, not two
  // spinners.
  SearchBarExtension::setIsLoading(*view->searchBar, true);
  EXPECT_TRUE(SearchBarExtension::isLoading(*view->searchBar));
  EXPECT_EQ(field()->leftView->subviews().size(), 1u);
  SearchBarExtension::setIsLoading(*view->searchBar, false);
  EXPECT_FALSE(SearchBarExtension::isLoading(*view->searchBar));
}

// ------------------------------------------------------------------------------ empty state

TEST_F(SearchViewTest, EmptyStateNamesTheQueryOnItsOwnLine) {
  auto state = pf::View::make<SearchEmptyStateView>(pf::Rect{0, 0, 375, 250});
  // The view's labels are locked into strong pointers for the length of the test; a label already
  // gone gives null and stops at the check below.
  auto top = state->topLabel.lock();
  auto bottom = state->bottomLabel.lock();
  ASSERT_TRUE(top && bottom);
  EXPECT_EQ(bottom->text(), "Can't find any results.\nTry another spelling or different terms.");
  EXPECT_EQ(*top->font(), *Font_n::size(16, 3));
  EXPECT_EQ(*bottom->font(), *Font_n::size(12, 1));
  state->setQueryString(std::string("jazz"));
  EXPECT_EQ(top->text(), "We searched near and far for\njazz");
  // Without a query the whole label is emptied, the fixed first line included.
  state->setQueryString(std::nullopt);
  EXPECT_EQ(top->text(), "");

  // Sets the query again because the step before emptied the label; otherwise the last check could
  // not tell a kept text from a lost one.
  state->setQueryString(std::string("jazz"));
  switchMode();
  EXPECT_EQ(top->textColor(), Styles_n::headerTitleColor());
  EXPECT_EQ(bottom->textColor(), Styles_n::headerSubtitleColor());
  EXPECT_EQ(*state->contentView()->backgroundColor(), Styles_n::bgColor());
  EXPECT_EQ(top->text(), "We searched near and far for\njazz") << "texts stay";
}

// ------------------------------------------------------------------------------ search state

class RecordingSearchApiDelegate : public SearchApiProtocol {
 public:
  // The prefix records which of the two callbacks came, so one list shows both the kind and the
  // order of the transitions.
  void fromEmptyTo(const std::string& q) override { heard.push_back("from:" + q); }
  void toEmptyFrom(const std::string& q) override { heard.push_back("to:" + q); }
  std::vector<std::string> heard;
};

// A missing key, a value that is not a string and data that is not a dictionary each give null, so
// callers must check the pointer before use.
TEST(SearchApiTest, MadeOnlyWithASearchEndpoint) {
  EXPECT_EQ(SearchApi::from(Value{{"api", "x"}}), nullptr);
  EXPECT_EQ(SearchApi::from(Value{{"search_api", 5}}), nullptr);
  EXPECT_EQ(SearchApi::from(Value::array()), nullptr);
  auto api = SearchApi::from(Value{{"search_api", "search.getResults"}});
  ASSERT_TRUE(api);
  EXPECT_EQ(api->endPoint, "search.getResults");
  EXPECT_EQ(api->query(), "");
  EXPECT_EQ(api->resultsScrollType.kind, VerticalScrollTypes::Kind::wideScreen);
}

TEST(SearchApiTest, EmptyAndNonEmptyTransitionsOnce) {
  auto api = SearchApi::from(Value{{"search_api", "s"}});
  auto delegate = std::make_shared<RecordingSearchApiDelegate>();
  api->delegate = delegate;
  // Only crossing between empty and non-empty is told. "j" leaves the empty state and is passed as
  // the new text, "ja" and "jaz" are silent, the first "" passes the text left behind, "jaz", and
  // the second "" changes nothing.
  api->setQuery("j");
  api->setQuery("ja");
  api->setQuery("jaz");
  api->setQuery("");
  api->setQuery("");
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"from:j", "to:jaz"}));
  delegate.reset();
  api->setQuery("x");  // a delegate that is gone hears nothing
  EXPECT_EQ(api->query(), "x");
}

TEST(SearchApiTest, ParametersOnlyForAQueryAndStringSearchParams) {
  auto api = SearchApi::from(Value{{"search_api", "s"}, {"search_param", {{"type", "songs"}, {"lang", "hi"}}}});
  EXPECT_EQ(api->params(), std::nullopt) << "no query yet";
  api->setQuery("jazz \"live\"");
  const auto params = api->params();
  ASSERT_TRUE(params);
  // The search parameters travel as one JSON string, compared as text, so key order counts: "lang"
  // comes before "type" although the data lists them the other way round. The query stands beside
  // them with its quotes as typed.
  EXPECT_EQ(*params, (Value{{"params", R"({"lang":"hi","type":"songs"})"}, {"query", "jazz \"live\""}}));

  // Three unusable forms: no parameters, a string in place of a dictionary, and a dictionary with
  // a number in it. The query is set for each, so the missing result is due to the parameters
  // alone.
  for (const Value& bad : {Value{{"search_api", "s"}}, Value{{"search_api", "s"}, {"search_param", "type=songs"}},
                           Value{{"search_api", "s"}, {"search_param", {{"n", 10}}}}}) {
    auto other = SearchApi::from(bad);
    other->setQuery("q");
    EXPECT_EQ(other->params(), std::nullopt) << bad.dump();
  }
}

}  // namespace
}  // namespace melvo::test
