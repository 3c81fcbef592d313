// The legacy base screen: relays to its child while it shows (kept across a cancelled swipe),
// the sliding bar, the custom bar and its titles, detail pages opened by type, and its state
// views: error and empty messages centred in the free area, the offline screen, table insets,
// the overscroll fill, the toggle, the search field and the call-to-action button.
#include <gtest/gtest.h>

#include "base_screens_fixture.h"
#include "foundation/view_type.h"
#include "platform/runtime/port_lookup.h"
#include "platform/ui/animation.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "shell/legacy_base_view_controller.h"

namespace melvo::test {
namespace {

using platform::Rect;

// Each relay is written down with its own prefix and the notification's name, so a test can check
// which method was called, for what and in which order.
class RecordingChild : public platform::ViewController, public LegacyChildRelay {
 public:
  void downloadStatusChanged_LOCAL(const platform::Notification& n) override { seen.push_back("download " + n.name); }
  void cachedSongDeleted_LOCAL(const platform::Notification& n) override { seen.push_back("deleted " + n.name); }
  void nowPlayingChanged_LOCAL(const platform::Notification& n) override { seen.push_back("playing " + n.name); }
  void iPadRefreshLayout() override { seen.push_back("layout"); }
  std::vector<std::string> seen;
};

// Takes the place of the service that makes detail pages. It keeps the requests for inspection and
// puts the id in the page's title, so a test can tell which page ended up on the stack.
class RecordingPages : public EntityPagePort {
 public:
  platform::ViewControllerPtr makeEntityPage(const EntityPageRequest& request) override {
    requests.push_back(request);
    auto page = platform::ViewController::create();
    page->setTitle("page " + request.id);
    return page;
  }
  std::vector<EntityPageRequest> requests;
};

class LegacyScreenTest : public BaseScreenTest {
 protected:
  // The screen becomes the root of a new navigation controller, kept in nc for later pushes. Tests
  // that must set fields before the screen appears build it themselves.
  std::shared_ptr<MelvoVC> showLegacy() {
    auto screen = std::make_shared<MelvoVC>();
    nc = showInNav(screen);
    return screen;
  }
  std::shared_ptr<MelvoNC> nc;
};

TEST_F(LegacyScreenTest, RelaysReachTheChildWhileShownAndSurviveACancelledSwipe) {
  auto screen = showLegacy();
  auto child = std::make_shared<RecordingChild>();
  // The child is set after the screen has appeared and its observers are in place, so the relays
  // must look up the child when a notification comes.
  screen->childVC = child;
  post("com.melvo.downloadmgr.downloadstatuschange");
  post("com.melvo.downloadmgr.songDeleted");
  post("com.melvo.player.nowplayingchange");
  EXPECT_EQ(child->seen, (std::vector<std::string>{"download com.melvo.downloadmgr.downloadstatuschange",
                                                   "deleted com.melvo.downloadmgr.songDeleted",
                                                   "playing com.melvo.player.nowplayingchange"}));
  // An interactive dismissal that is cancelled: the observers stay, and are not doubled.
  screen->beginAppearanceTransition(false, true);
  // The appearance starts again without an end to the disappearance before it, which is how a
  // cancelled swipe looks to the screen.
  screen->beginAppearanceTransition(true, true);
  screen->endAppearanceTransition();
  child->seen.clear();
  post("com.melvo.player.nowplayingchange");
  // One entry is the exact answer: lost observers would give none, and observers added a second
  // time would give two.
  EXPECT_EQ(child->seen.size(), 1u);
  EXPECT_FALSE(screen->isSwipingToDismiss());

  // A completed push, unlike the cancelled swipe, does take the screen off, so its observers must
  // go.
  nc->push(platform::ViewController::create(), false);
  world().runUntilIdle();
  EXPECT_FALSE(screen->hasRelayObservers());
  EXPECT_FALSE(nc->isNavigationBarHidden());
}

TEST_F(LegacyScreenTest, SlidingBarHidesByAtMostItsHeightWhileTheContentIsCompensated) {
  auto screen = std::make_shared<MelvoVC>();
  // These fields are set before the screen is shown, so it already has them when it first appears
  // and takes the navigation controller's bar as its own.
  screen->navScrolls = true;
  auto table = platform::TableView::create({0, 0, 390, 844});
  table->setContentSize({390, 3000});
  screen->childScrollView = table;
  nc = showInNav(screen);
  ASSERT_EQ(screen->navBar, nc->navigationBarPtr());
  const double clearance = MelvoVC::topClearanceHeight();
  // Resting under the bar at the top.
  table->setContentOffset({0, static_cast<float>(-clearance)});
  // The reset takes the current offset as the starting point. The slide below is measured from it,
  // so the offset has to be set first.
  screen->resetNavPos(false);
  ASSERT_DOUBLE_EQ(screen->lastOffset(), -clearance);

  table->setContentOffset({0, static_cast<float>(-clearance + 30)});
  // The content moved 30 from the last offset, so the bar slides up by 30. The table's frame moves
  // up with it and the offset is put back, or the content would travel twice as far as the finger.
  EXPECT_DOUBLE_EQ(screen->scrollForNav(*table), -30);
  EXPECT_FLOAT_EQ(table->contentOffset().y, static_cast<float>(-clearance));  // compensated
  EXPECT_FLOAT_EQ(table->frame().minY(), -30);
  EXPECT_FLOAT_EQ(screen->navBar->frame().minY(), static_cast<float>(-30 + MelvoVC::statusBarHeight()));
  EXPECT_EQ(table->scrollIndicatorInsets.bottom, 14);

  table->setContentOffset({0, static_cast<float>(-clearance + 30)});
  // Another 30 would make -60, but the bar stops at its own height, 44. On this step the offset
  // stays where the scroll left it.
  EXPECT_DOUBLE_EQ(screen->scrollForNav(*table), -44);  // fully hidden, no further
  EXPECT_FLOAT_EQ(table->contentOffset().y, static_cast<float>(-clearance + 30));

  // Back to offset 0 from an overscroll above the top: fully shown again, where the same
  // step further down would have slid the bar by 20.
  table->setContentOffset({0, -20});
  screen->scrollForNav(*table, true);
  screen->resetNavPos(true);
  ASSERT_DOUBLE_EQ(screen->lastOffset(), -20);
  table->setContentOffset({0, 0});
  EXPECT_DOUBLE_EQ(screen->scrollForNav(*table), 0);
  EXPECT_TRUE(screen->scrollViewShouldScrollToTop(*table));
}

TEST_F(LegacyScreenTest, CustomBarAndItsTitles) {
  auto screen = showLegacy();
  // The colour is set before the bar is built, since the building is what uses the screen's
  // fields.
  screen->navColor = platform::Color::blackColor();
  screen->addNavBar();
  ASSERT_TRUE(screen->navBar);
  EXPECT_EQ(screen->navBar->frame(), Rect(0, 0, 390, static_cast<float>(MelvoVC::topClearanceHeight())));
  EXPECT_FALSE(screen->navShadow->isHidden());
  // The item is 28 wide and starts 42 from the right edge, which leaves a margin of 42 - 28 = 14.
  EXPECT_EQ(screen->rightNavBarItem->frame(), Rect(390 - 42, 28, 28, 28));
  EXPECT_EQ(screen->title->accessibilityLabel, "navbartitle");

  screen->setNavBarTitle("Album", "Ada Vale");
  EXPECT_EQ(screen->title->text(), "Album");
  // With a subtitle the title shrinks from 44 to 31 high and moves up by 1, and the subtitle
  // starts at 19, so the two overlap a little. Both keep 42 points free at either side: 390 - 84 =
  // 306.
  EXPECT_EQ(screen->title->frame(), Rect(42, -1, 390 - 84, 31));
  EXPECT_EQ(screen->subtitle->text(), "Ada Vale");
  EXPECT_EQ(screen->subtitle->frame(), Rect(42, 19, 390 - 84, 0.75f * 31));
  EXPECT_EQ(screen->subtitle->accessibilityValue, "Ada Vale");

  screen->setNavBarTitle("Songs");  // no subtitle: the subtitle label is left as it was
  EXPECT_EQ(screen->title->frame().height(), 44);
  EXPECT_EQ(screen->subtitle->text(), "Ada Vale");

  // A missing title and a blank one are different: nothing at all leaves hasTitle true, while
  // spaces alone make it false and clear both labels.
  screen->setNavBarTitle(std::nullopt, std::string("x"));  // nothing counts as a title
  EXPECT_TRUE(screen->hasTitle);
  screen->setNavBarTitle(std::string("   "), std::string("x"));  // all spaces: none, both cleared
  EXPECT_FALSE(screen->hasTitle);
  EXPECT_EQ(screen->title->text(), "");
  EXPECT_EQ(screen->subtitle->text(), "");

  screen->showTitle();
  EXPECT_EQ(screen->titleView->alpha(), 1);
  screen->showNavBarShadow(false, true);
  EXPECT_TRUE(screen->navShadow->isHidden());
  EXPECT_DOUBLE_EQ(platform::AnimationRecorder::current().last()->duration, 0.4);
}

TEST_F(LegacyScreenTest, DetailPagesOpenByType) {
  auto pages = std::make_shared<RecordingPages>();
  // The service has to be registered before a page is opened, because the screen gets its pages
  // through it.
  world().setService<EntityPagePort>(pages);
  auto screen = showLegacy();
  screen->topSrcData = Value{{"screen_name", "legacy"}};
  EntityProperties props;
  props.name = "Chart";
  props.language = "hindi";
  // None of these opens a page: the first has an empty id, and the types 8 and 11 make no request
  // even with a valid one.
  screen->loadEntity("", 6, props);
  screen->loadEntity("x", 8, props);
  screen->loadEntity("x", 11, props);
  EXPECT_TRUE(pages->requests.empty());

  // Type 9 asks for a page with playlistType 2. The properties carry no source data of their own
  // yet, so the request gets the screen's.
  screen->loadEntity("c1", 9, props);
  ASSERT_EQ(pages->requests.size(), 1u);
  EXPECT_EQ(pages->requests[0].playlistType, 2);
  EXPECT_EQ(pages->requests[0].language, "hindi");
  EXPECT_EQ(pages->requests[0].topSrcData, screen->topSrcData);
  // The time passes so that the push can finish before the top of the stack is read.
  world().advance(std::chrono::seconds(1));
  EXPECT_EQ(nc->topViewController()->title(), "page c1");

  // Source data in the properties wins over the screen's own, which is still set to "legacy".
  props.topSrcDict = Value{{"screen_name", "deeplink"}};
  props.seasonNumber = "2";
  // The last argument presents the page in a navigation controller of its own instead of pushing
  // it, which is why the page is looked for under the presented one.
  screen->loadEntity("s1", 10, props, true);
  world().advance(std::chrono::seconds(1));
  ASSERT_EQ(pages->requests.size(), 2u);
  EXPECT_EQ(pages->requests[1].seasonId, "2");
  EXPECT_EQ(pages->requests[1].topSrcData, props.topSrcDict);
  auto presented = std::dynamic_pointer_cast<MelvoNC>(nc->presentedViewController());
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->topViewController()->title(), "page s1");
}

TEST_F(LegacyScreenTest, ParentScreenIsTheLegacyScreenBelow) {
  auto below = showLegacy();
  below->viewType = ViewType::AlbumPage;
  // With nothing below it there is no parent, and the type falls back to 0.
  EXPECT_EQ(below->getParentVC(), nullptr);  // alone in its stack
  EXPECT_EQ(below->getParentViewType(), 0);
  auto top = std::make_shared<MelvoVC>();
  nc->push(top, false);
  world().runUntilIdle();
  EXPECT_EQ(top->getParentVC(), below);
  EXPECT_EQ(top->getParentViewType(), ViewType::AlbumPage);
  // The parent is sought just one step down: the legacy screens further below are still in the
  // stack, but they are not returned.
  nc->push(platform::ViewController::create(), false);  // not a legacy screen below the top
  world().runUntilIdle();
  auto third = std::make_shared<MelvoVC>();
  nc->push(third, false);
  world().runUntilIdle();
  EXPECT_EQ(third->getParentVC(), nullptr);
}

TEST_F(LegacyScreenTest, ErrorMessageIsCentredInTheFreeArea) {
  auto screen = showLegacy();
  const float viewH = screen->view()->bounds().height();
  screen->showError("No connection");
  ASSERT_TRUE(screen->errorView);
  // One text alone becomes the message, and "Oops!" is put above it as the title, hence two
  // labels.
  const auto& labels = screen->errorView->subviews();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(std::dynamic_pointer_cast<platform::Label>(labels[0])->text(), "Oops!");
  const float height = screen->errorView->frame().height();
  // No tab bar controller: 48 points are reserved for the tab bar all the same.
  const float top = static_cast<float>(MelvoVC::topClearanceHeight());
  // The message is centred between the top bar and the reserved 48. For example, a view 844 high,
  // a clearance of 100 and a message 96 high leave 600; half of that is 300, so it starts at 400.
  EXPECT_EQ(screen->errorView->frame().minY(), top + std::floor((viewH - top - 48 - height) / 2));

  // With a header: a square as tall as the screen is wide, from the top.
  screen->hasHeader = true;
  // Two texts replace the standard title. With a header the clearance and the tab bar play no
  // part: on a screen 390 wide, a message 96 high starts at (390 - 96) / 2 = 147.
  screen->showError("Title", "Message");
  EXPECT_EQ(screen->errorView->frame().minY(),
            std::floor((platform::Screen::main().bounds().width() - screen->errorView->frame().height()) / 2));
  // The spinner and one error view: the earlier one was replaced.
  EXPECT_EQ(screen->view()->subviews().size(), 2u) << platform::describeTree(screen->view());
  // Hiding keeps the view for later, while removing also drops the pointer to it.
  screen->hideEmptyState();
  EXPECT_TRUE(screen->errorView->isHidden());
  screen->removeEmptyState();
  EXPECT_EQ(screen->errorView, nullptr);
}

TEST_F(LegacyScreenTest, OfflineScreenIsBuiltOnceAndReanimated) {
  auto screen = showLegacy();
  // A second screen goes on top, so that showing the offline view has something to pop on the way
  // back to the root.
  nc->push(std::make_shared<MelvoVC>(), false);
  world().runUntilIdle();
  screen->showOffline(false);  // built, then hidden
  ASSERT_TRUE(screen->offlineView);
  EXPECT_TRUE(screen->offlineView->isHidden());
  // The count is taken after the first call, which may have recorded animations while building, so
  // the comparison covers the second call alone.
  const auto animations = platform::AnimationRecorder::current().records().size();
  screen->showOffline(false);  // hidden and NO: nothing
  EXPECT_EQ(platform::AnimationRecorder::current().records().size(), animations);

  screen->showOffline(true);
  EXPECT_EQ(nc->viewControllers().size(), 1u);  // back to the root
  auto view = screen->offlineView;
  EXPECT_FALSE(view->isHidden());
  const std::string tree = platform::describeTree(view);
  // The tree prints a line break as a backslash and an n, so the text is searched for in that
  // form.
  EXPECT_NE(tree.find("You're in Offline Mode\\nGo online to search and browse."), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"Go Online\""), std::string::npos) << tree;
  // The cloud's transform already holds the end of the movement, 12 points up, although the
  // animation that leads there repeats.
  EXPECT_EQ(screen->cloud->transform(), platform::AffineTransform::translation(0, -12));
  EXPECT_FLOAT_EQ(screen->shadow->alpha(), 0.34f);
  const auto* bob = platform::AnimationRecorder::current().last();
  EXPECT_DOUBLE_EQ(bob->duration, 3);
  EXPECT_TRUE(bob->options & platform::kAnimationRepeat);

  screen->showOffline(true);
  EXPECT_EQ(screen->offlineView, view);  // kept, only re-animated
}

TEST_F(LegacyScreenTest, TableInsetsByTheParentsBar) {
  auto below = showLegacy();
  auto top = std::make_shared<MelvoVC>();
  nc->push(top, false);
  world().runUntilIdle();
  auto table = platform::TableView::create({0, 0, 390, 600});
  struct Case {
    const char* name;
    bool hasBar, parentHides;
    platform::EdgeInsets expected;
  };
  // Without a bar the table leaves just the 48 at the bottom. With a bar, the parent decides: if
  // it shows its own, no insets are needed; if it hides it, the table leaves the bar's height of
  // 80 less the status bar at the top and 48 at the bottom.
  const Case cases[] = {
      {"no bar", false, false, {0, 0, 48, 0}},
      {"bar, parent shows its own", true, false, {0, 0, 0, 0}},
      {"bar, parent hides its own", true, true, {static_cast<float>(80 - MelvoVC::statusBarHeight()), 0, 48, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Bar and parent flag are set anew for each case, since the same screens and table are used
    // throughout.
    top->navBar = c.hasBar ? platform::View::create({0, 0, 390, 80}) : nullptr;
    below->hideNavBar = c.parentHides;
    EXPECT_EQ(top->setInsetsForTable(table, top.get()), table);
    EXPECT_EQ(table->contentInset(), c.expected);
    EXPECT_EQ(table->scrollIndicatorInsets, c.expected);
  }
  top->addScrollFill(*table);
  ASSERT_TRUE(table->tableFooterView());
  // The footer adds almost nothing to the content's height, while the fill inside it is as tall as
  // the screen and hangs out below, where an overscroll uncovers it.
  EXPECT_FLOAT_EQ(table->tableFooterView()->frame().height(), 0.01f);
  EXPECT_EQ(table->tableFooterView()->subviews().at(0)->frame().height(), platform::Screen::main().bounds().height());
}

TEST_F(LegacyScreenTest, ToggleSearchFieldAndCallToAction) {
  auto screen = showLegacy();
  int toggles = 0;
  // The same call is made twice: without a strip it must do nothing and not fail, and with one it
  // builds the toggle.
  screen->initToggle("Downloads only", [&] { ++toggles; });
  EXPECT_FALSE(screen->tabToggle);  // no legacy strip: nothing to hold it
  screen->tabs_OLD = platform::View::create({0, 0, 390, 46});
  screen->initToggle("Downloads only", [&] { ++toggles; });
  auto button = std::dynamic_pointer_cast<platform::Button>(screen->tabs_OLD->subviews().at(0));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->accessibilityLabel, "toggle");
  // The tap goes through the real button, so a count of 1 also shows that the first call left no
  // second handler behind.
  button->tap();
  EXPECT_EQ(toggles, 1);
  screen->setTabToggleOn(true);
  EXPECT_TRUE(screen->tabToggle->isOn());

  auto table = platform::TableView::create({0, 0, 390, 600});
  screen->initSearchFieldFor(table);
  ASSERT_TRUE(screen->searchBar);
  EXPECT_EQ(screen->searchBar->placeholder, "Search");
  EXPECT_EQ(table->tableHeaderView()->frame(), Rect(0, 0, 390, 44));
  // The delegate methods are called directly, in the order of an edit: the cancel button comes
  // with the beginning and goes with the end.
  screen->searchBarTextDidBeginEditing(*screen->searchBar);
  EXPECT_TRUE(screen->searchBar->showsCancelButton());
  screen->searchBarTextDidEndEditing(*screen->searchBar);  // an empty table: no scroll, no failure
  EXPECT_FALSE(screen->searchBar->showsCancelButton());

  int actions = 0;
  screen->initViewAction("Play All", [&] { ++actions; }, true);
  const float viewH = screen->view()->bounds().height();
  // The button is centred with x rounded up: (390 - 201) / 2 = 94.5 becomes 95. From the bottom
  // come 48 for the tab bar, a gap of 15 and the button's own 48, so in a view 844 high it starts
  // at 733.
  EXPECT_EQ(screen->viewAction->frame(), Rect(std::ceil((390 - 201) / 2.0f), viewH - 48 - 15 - 48, 201, 48));
  EXPECT_EQ(screen->viewAction->superview(), screen->view());
  screen->getViewActionButton()->tap();
  EXPECT_EQ(actions, 1);
  screen->jigglePlayButton();
  const auto* spring = platform::AnimationRecorder::current().last();
  EXPECT_DOUBLE_EQ(spring->damping, 0.37);
  // The jiggle has to end at the identity, or repeated jiggles would leave the button out of shape
  // or place.
  EXPECT_TRUE(screen->viewAction->transform().isIdentity());
}

}  // namespace
}  // namespace melvo::test
