// The base screen: its shared parts as a person sees them, the insets kept clear of the mini
// player, the app-wide observers while shown and for its lifetime, the bar buttons, pull to
// refresh, the rows redrawn on download and now-playing changes, scroll-to-top and the
// nav-scrolling mode.
#include <gtest/gtest.h>

#include "base_screens_fixture.h"
#include "foundation/colors.h"
#include "foundation_ui/text_styles.h"
#include "library/download_manager.h"
#include "playback/player_logic.h"
#include "platform/ui/animation.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_controller.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "shell/faux_nav.h"
#include "shell/pull_to_refresh.h"

namespace melvo::test {
namespace {

using platform::IndexPath;

// A playable song record of the queue.
Value song(const std::string& id) {
  // The title and the media address are built from the id, so records stay distinct: song("a")
  // gives "Title a" and "enc-a".
  return Value{{"id", id},
               {"type", "song"},
               {"title", "Title " + id},
               {"more_info", {{"rights", {{"code", "0"}, {"cacheable", "true"}}}, {"encrypted_media_url", "enc-" + id}}}};
}

// Replaces the whole queue by this one song, starting at index 0. Callers run the world until idle
// before they rely on getNowPlaying().
void play(const std::string& id) { PlayerLogic::singleton().replaceQueue(Value::array({song(id)}), 0, nullptr); }

std::vector<Row> mediaRows(std::initializer_list<const char*> ids) {
  std::vector<Row> rows;
  // The now-playing marker keeps its default of false, so these rows differ only in their ids.
  for (const char* id : ids) rows.push_back({Row::Media, id});
  return rows;
}

TEST_F(BaseScreenTest, LoadedScreenShowsItsTableLoaderAndBackTitle) {
  auto screen = std::make_shared<ListScreen>(mediaRows({"a", "b"}));
  auto nc = showInNav(screen);
  auto pushed = std::make_shared<ListScreen>();
  nc->push(pushed, false);
  world().runUntilIdle();

  // The back button of the screen above reads "Back"; the screen took its controller's title.
  EXPECT_EQ(nc->navigationBar().backButtonTitle().value_or(""), "Back");
  // The measuring bar is made when first read; its height is known before.
  ASSERT_TRUE(screen->navBar);
  // The bar is made on first use, so the order of these checks matters. The height is asked for
  // without touching the bar, ifMade() then confirms that none exists, and the arrow on the next
  // line is what creates it.
  EXPECT_EQ(nav_bar_metrics::navBarHeight(screen.get()), nc->navigationBar().bounds().height());
  EXPECT_EQ(screen->navBar.ifMade(), nullptr);
  EXPECT_EQ(screen->navBar->bounds(), nc->navigationBar().bounds());
  EXPECT_EQ(screen->navBar->superview(), nullptr);  // kept for measuring only
  EXPECT_NE(screen->navBar.ifMade(), nullptr);

  // The loader too: not in the view until something reads it, then under the screen's other
  // views, centred, turning once started.
  std::string tree = platform::describeTree(screen->view());
  // Must come before any use of the loader through the arrow, since that would create it and put
  // it into the view.
  EXPECT_EQ(tree.find("ActivityIndicator"), std::string::npos) << tree;
  ASSERT_TRUE(screen->loader);
  screen->loader->startAnimating();
  tree = platform::describeTree(screen->view());
  EXPECT_NE(tree.find("ActivityIndicator"), std::string::npos) << tree;
  // The first subview is the one drawn at the back, so the loader never covers the screen's
  // content.
  EXPECT_EQ(screen->view()->subviews().front(), screen->loader.ifMade());
  EXPECT_EQ(screen->loader->center().x, screen->view()->bounds().midX());
  EXPECT_EQ(screen->loader->center().y, screen->view()->bounds().midY());
  EXPECT_FALSE(screen->loader->isHidden());
  screen->loader->stopAnimating();
  EXPECT_TRUE(screen->loader->isHidden());
  EXPECT_NE(tree.find("TableView (0, 0, 390, "), std::string::npos) << tree;
  EXPECT_EQ(screen->childScrollView, screen->mainTable);
  EXPECT_EQ(screen->mainTable->style(), platform::TableViewStyle::Grouped);
  EXPECT_EQ(screen->mainTable->tableHeaderView()->frame().height(), MelvoVC_n::kTableHeaderHeight);
  EXPECT_EQ(*screen->view()->backgroundColor(), Styles_n::bgColor());
}

TEST_F(BaseScreenTest, MiniPlayerInsetPushedButNotPresented) {
  auto root = std::make_shared<ListScreen>();
  auto nc = showInNav(root);
  // A screen in the main stack keeps the end of its scroll indicator above the mini player.
  EXPECT_EQ(root->mainTable->scrollIndicatorInsets.bottom, kMiniPlayerHeight);

  auto sheet = std::make_shared<ListScreen>();
  auto sheetNc = MelvoNC::create(sheet);
  nc->present(sheetNc, false);
  world().runUntilIdle();
  // A presented screen covers the mini player, so it needs no room at the bottom.
  EXPECT_TRUE(sheet->isModal());
  EXPECT_EQ(sheet->mainTable->scrollIndicatorInsets.bottom, 0);

  // The player and a playlist-builder screen keep their insets.
  auto player = std::make_shared<ListScreen>();
  // The flag has to be set before the view loads, because the insets checked here come from
  // loading alone; the screen is never shown.
  player->isPlayer = true;
  player->loadViewIfNeeded();
  EXPECT_EQ(player->mainTable->scrollIndicatorInsets.bottom, 0);
  auto builder = std::make_shared<ListScreen>();
  builder->isPlaylistBuilder = true;
  builder->loadViewIfNeeded();
  EXPECT_EQ(builder->mainTable->scrollIndicatorInsets.bottom, 0);
}

TEST_F(BaseScreenTest, TheStatusBarTakesTheInkOfTheScreensOwnBar) {
  // A page whose own bar stands over its header: the clock takes the bar's ink, not the mode's.
  auto page = std::make_shared<ListScreen>();
  showInNav(page);
  // The page gets its own bar only after it is shown, since the bar is placed into the page's
  // view.
  page->fauxNav = FauxNav::initInView(page, false);
  world().runUntilIdle();
  struct Case {
    const char* name;
    bool dark;
    std::optional<Color> barInk;
    platform::StatusBarStyle expected;
  };
  // Without an ink of its own the bar follows the mode. With one, the ink wins over the mode:
  // white items give light content even in light mode, and black items give dark content even in
  // dark mode.
  const Case cases[] = {
      {"light mode, the mode's dark bar", false, std::nullopt, platform::StatusBarStyle::DarkContent},
      {"light mode, white items over a dark header", false, Color::whiteColor(), platform::StatusBarStyle::LightContent},
      {"dark mode, the mode's light bar", true, std::nullopt, platform::StatusBarStyle::LightContent},
      {"dark mode, black items on a light header", true, Color::blackColor(), platform::StatusBarStyle::DarkContent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The switch only flips the current mode, so it is used just when the case needs the other
    // one.
    if (Settings::singleton().isDarkMode() != c.dark) Styles_n::toggleUIMode();
    if (c.barInk) {
      page->fauxNav->setTintColor(*c.barInk, true);
    } else {
      // Removes the ink of the case before. Without this the third case would still have the white
      // items of the second.
      page->fauxNav->resetCustomTint();
    }
    EXPECT_EQ(page->preferredStatusBarStyle(), c.expected);
  }
  // The last case ends in dark mode, and the mode is a shared setting, so it is flipped back to
  // light.
  if (Settings::singleton().isDarkMode()) Styles_n::toggleUIMode();
}

TEST_F(BaseScreenTest, ModeSwitchReachesVisibleScreensAndHiddenOnesCatchUp) {
  auto below = std::make_shared<ListScreen>();
  auto nc = showInNav(below);
  // Gives the lower screen a button whose title colour can be checked once it has caught up.
  below->addCancelButton();
  auto top = std::make_shared<ListScreen>();
  nc->push(top, false);
  world().runUntilIdle();
  // Taken after the push, so updates from the screen's own appearance are not counted as answers
  // to the switch.
  const int belowBefore = below->modeUpdates;

  Styles_n::toggleUIMode();  // dark, posts "UI.modeUpdate"
  EXPECT_EQ(*top->view()->backgroundColor(), Color::fromInt(0x121212));
  EXPECT_EQ(*top->mainTable->backgroundColor(), Color::fromInt(0x121212));
  EXPECT_EQ(top->loader->style(), platform::ActivityIndicatorStyle::White);
  EXPECT_EQ(top->preferredStatusBarStyle(), platform::StatusBarStyle::LightContent);
  EXPECT_EQ(below->modeUpdates, belowBefore);  // not on screen: not told

  // A loader made after a switch takes the style of the mode switched to, like one made before.
  EXPECT_EQ(below->loader.ifMade(), nullptr);
  Styles_n::toggleUIMode();  // light
  EXPECT_EQ(top->loader->style(), platform::ActivityIndicatorStyle::Gray);
  Styles_n::toggleUIMode();  // dark

  nc->pop(false);
  world().runUntilIdle();
  EXPECT_EQ(below->loader->style(), platform::ActivityIndicatorStyle::White);
  // The mode was switched three times while this screen was covered, yet it updates once: on
  // appearing it takes the current mode and does not replay the switches.
  EXPECT_EQ(below->modeUpdates, belowBefore + 1);  // caught up on appearance
  EXPECT_EQ(*below->view()->backgroundColor(), Color::fromInt(0x121212));
  EXPECT_EQ(below->navCancel->titleColorForState(platform::kControlStateNormal), Styles_n::navBtnColor());
}

TEST_F(BaseScreenTest, PlayerKeepsItsTableBackgroundAndHearsNoScreenNotifications) {
  auto player = std::make_shared<ListScreen>(mediaRows({"a"}));
  // Set before the screen is shown, because the player must not register the observers that other
  // screens add on appearing.
  player->isPlayer = true;
  showInNav(player);
  // A colour that neither mode uses, so any repaint of the table would show.
  player->mainTable->setBackgroundColor(Color::redColor());
  const int modes = player->modeUpdates;
  Styles_n::toggleUIMode();
  post(UserData::kUserNotification, Value{{"type", "login"}});
  EXPECT_EQ(player->modeUpdates, modes);
  EXPECT_TRUE(player->userStates.empty());
  // Calling the update by hand shows that the background is spared by the update itself, and not
  // merely because the notification never arrived.
  player->updateUIMode();
  EXPECT_EQ(*player->mainTable->backgroundColor(), Color::redColor());
  // Throws away the draws of the first display, so only later redraws count. The row has the id of
  // the song that plays next, so it is one that another screen would redraw.
  player->takeDraws();
  play("a");
  world().runUntilIdle();
  ASSERT_EQ(PlayerLogic::singleton().getNowPlaying().value("id", ""), "a");
  post(PlayerLogic::kNowPlayingChange);
  EXPECT_TRUE(player->takeDraws().empty());
}

TEST_F(BaseScreenTest, LoginWhileHiddenIsAppliedOnceOnTheNextAppearance) {
  auto below = std::make_shared<ListScreen>();
  auto nc = showInNav(below);
  nc->push(std::make_shared<ListScreen>(), false);
  world().runUntilIdle();
  // The lower screen is covered and not listening now, so it has to notice the login by itself
  // when it comes back.
  UserData::singleton().setLoggedIn(true);
  nc->pop(false);
  world().runUntilIdle();
  // The missed login arrives as an ordinary "login" notification, so the screen handles both cases
  // by the same path.
  EXPECT_EQ(below->userStates, std::vector<std::string>{"login"});
  nc->push(std::make_shared<ListScreen>(), false);
  nc->pop(false);
  world().runUntilIdle();
  // Covered and shown once more with no change of user between: the list still has one entry, so
  // the login is not applied again.
  EXPECT_EQ(below->userStates, std::vector<std::string>{"login"});
}

TEST_F(BaseScreenTest, OfflineScreenDisablesItsPullToRefreshOnFirstAppearance) {
  // Offline mode is on before the screen exists, so no change is announced to it later; the first
  // appearance has to find it out.
  AppData::getSingleton().setExplicitOfflineMode(true);
  auto screen = std::make_shared<ListScreen>();
  screen->loadViewIfNeeded();
  screen->enableRefreshAction([] {});
  ASSERT_TRUE(screen->refresh);
  // Adding the control does not look at offline mode. It stays enabled until the screen appears.
  EXPECT_TRUE(screen->refresh->isEnabled);
  showInNav(screen);
  EXPECT_EQ(screen->offlineUpdates, 1);
  EXPECT_FALSE(screen->refresh->isEnabled);
  EXPECT_TRUE(screen->refresh->isHidden());
  AppData::getSingleton().setExplicitOfflineMode(false);
  // The screen is visible by now, so this notification is enough to bring the control back.
  post(kAppDataOnlineNotification);
  EXPECT_TRUE(screen->refresh->isEnabled);
}

TEST_F(BaseScreenTest, EnableRefreshActionOnlyOnceAndOnlyWithAScrollView) {
  auto bare = std::make_shared<ListScreen>();
  // Must be set before the view loads, as that is when the table is made. Without a table there is
  // nothing to attach the control to.
  bare->withTable = false;
  bare->loadViewIfNeeded();
  bare->enableRefreshAction([] {});
  EXPECT_FALSE(bare->refresh);

  auto screen = std::make_shared<ListScreen>();
  screen->loadViewIfNeeded();
  // A missing action is refused too, and the refusal does not stop the next call from adding the
  // control.
  screen->enableRefreshAction(nullptr);
  EXPECT_FALSE(screen->refresh);
  int runs = 0;
  screen->enableRefreshAction([&] { ++runs; });
  auto first = screen->refresh;
  screen->enableRefreshAction([&] { runs += 10; });
  // The second call leaves the first control in place, so a screen may ask again without stacking
  // two of them.
  EXPECT_EQ(screen->refresh, first);
  EXPECT_EQ(first->superview(), screen->mainTable);
}

TEST_F(BaseScreenTest, CancelAndOptionsButtons) {
  auto screen = std::make_shared<ListScreen>();
  showInNav(screen);
  // An empty title falls back to "Cancel".
  screen->addCancelButton("");
  ASSERT_TRUE(screen->navCancel);
  EXPECT_EQ(screen->navCancel->currentTitle().value_or(""), "Cancel");
  EXPECT_EQ(screen->navCancel->frame().height(), screen->navBar->bounds().height());
  auto first = screen->navCancel;
  auto firstItem = screen->navigationItem().leftBarButtonItems().at(0);
  screen->addCancelButton("Done");
  EXPECT_EQ(screen->navCancel, first);  // reused, title kept
  EXPECT_EQ(screen->navCancel->currentTitle().value_or(""), "Cancel");
  ASSERT_EQ(screen->navigationItem().leftBarButtonItems().size(), 1u);
  // The button is kept but wrapped in a new bar item, and the item replaces the old one, so the
  // left side still holds exactly one.
  EXPECT_NE(screen->navigationItem().leftBarButtonItems()[0], firstItem);  // a new bar item
  EXPECT_EQ(screen->navigationItem().leftBarButtonItems()[0]->customView(), first);

  screen->addOptionsButton();
  // The options button is a square with the bar's height as its side, and its image is pushed in
  // from the left.
  const auto side = screen->navBar->bounds().height();
  EXPECT_EQ(screen->navOptions->frame(), platform::Rect(0, 0, side, side));
  EXPECT_EQ(screen->navOptions->imageEdgeInsets().left, 18);
  EXPECT_EQ(screen->navigationItem().rightBarButtonItems().at(0)->customView(), screen->navOptions);
}

TEST_F(BaseScreenTest, ObserversGoWithTheScreen) {
  auto screen = std::make_shared<ListScreen>(mediaRows({"a"}));
  auto nc = showInNav(screen);
  // There are two groups of observers: one lives while the screen is on show, the other as long as
  // the screen itself.
  EXPECT_TRUE(screen->hasAppearanceObservers());
  EXPECT_TRUE(screen->hasLifetimeObservers());
  nc->push(std::make_shared<ListScreen>(), false);
  world().runUntilIdle();
  EXPECT_FALSE(screen->hasAppearanceObservers());
  EXPECT_TRUE(screen->hasLifetimeObservers());  // downloads still reach it below the top

  std::weak_ptr<ListScreen> weak = screen;
  screen.reset();
  // Replacing the stack drops the last owner, since the test gave up its own reference just
  // before. A screen still alive afterwards would be held by one of its observers.
  nc->setViewControllers({std::make_shared<ListScreen>()}, false);
  world().runUntilIdle();
  EXPECT_TRUE(weak.expired());
  // Posted after the screen is gone: an observer left behind would now be called for a destroyed
  // screen.
  post(DownloadManager::kStatusChangeNotification, Value{{"songid", "a"}});
  post(kForceRefreshNotification);
}

// ---------------------------------------------------------------- row redraws

TEST_F(BaseScreenTest, DownloadChangeRedrawsOnlyTheMatchingVisibleRow) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    Value info;
    std::vector<long> redrawn;
  };
  // A string id that matches a visible list row redraws that row alone. When the id is missing, is
  // no string or matches nothing, the screen cannot tell what changed and redraws all its rows.
  // With no list row on show nothing is redrawn, and a cell with a subclass's name does not count
  // as one, even with the right id.
  const Case cases[] = {
      {"matching row", mediaRows({"a", "b", "c"}), Value{{"songid", "b"}}, {1}},
      {"no songid: everything", mediaRows({"a", "b"}), Value::object(), {0, 1}},
      {"songid not a string", mediaRows({"a", "b"}), Value{{"songid", 7}}, {0, 1}},
      {"no row matches", mediaRows({"a", "b"}), Value{{"songid", "z"}}, {0, 1}},
      {"no list row visible", {{Row::Centered, ""}, {Row::Plain, ""}}, Value{{"songid", "a"}}, {}},
      {"a subclass is no list row", {{Row::MediaSub, "a"}}, Value{{"songid", "a"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<ListScreen>(c.rows);
    showInNav(screen);
    // Clears the draws of the first display. The call after the post lays the table out before it
    // reads the counts, so redraws still pending are included.
    screen->takeDraws();
    post(DownloadManager::kStatusChangeNotification, c.info);
    EXPECT_EQ(screen->takeDraws(), c.redrawn);
  }
}

TEST_F(BaseScreenTest, ATableBeingEditedIsLeftAlone) {
  auto screen = std::make_shared<ListScreen>(mediaRows({"a", "b"}));
  showInNav(screen);
  // Switching to editing may itself draw rows, so it comes before the counts are cleared.
  screen->mainTable->setEditing(true, false);
  screen->takeDraws();
  post(DownloadManager::kSongDeletedNotification, Value{{"songid", "a"}});
  EXPECT_TRUE(screen->takeDraws().empty());
  play("a");
  world().runUntilIdle();
  ASSERT_EQ(PlayerLogic::singleton().getNowPlaying().value("id", ""), "a");
  // Clears the counts a second time, so anything drawn while the song started is not taken for an
  // answer to the post below.
  screen->takeDraws();
  post(PlayerLogic::kNowPlayingChange);
  EXPECT_TRUE(screen->takeDraws().empty());
}

TEST_F(BaseScreenTest, NowPlayingChangeRedrawsTheNewItemTheOldMarkerAndCentredRows) {
  // Row 0 carries the old marker, row 1 is unrelated, row 2 will be the new song and row 3 is
  // centred. Row 4 has an empty id, which must not match while nothing plays and the playing id is
  // empty too.
  auto screen = std::make_shared<ListScreen>(std::vector<Row>{{Row::Media, "a", true},
                                                              {Row::Media, "b"},
                                                              {Row::Media, "c"},
                                                              {Row::Centered, ""},
                                                              {Row::Media, ""}});
  showInNav(screen);
  screen->takeDraws();
  post(PlayerLogic::kNowPlayingChange);  // nothing plays: nothing redrawn
  EXPECT_TRUE(screen->takeDraws().empty());

  play("c");
  world().runUntilIdle();
  ASSERT_EQ(PlayerLogic::singleton().getNowPlaying().value("id", ""), "c");
  screen->takeDraws();
  post(PlayerLogic::kNowPlayingChange);
  // Row 2 matches the new id, row 0 has to lose its marker and row 3 is redrawn along with them.
  // Rows 1 and 4 neither match nor carry the marker, so they are left alone.
  EXPECT_EQ(screen->takeDraws(), (std::vector<long>{0, 2, 3}));

  // Only centred rows on show: no refresh.
  auto centred = std::make_shared<ListScreen>(std::vector<Row>{{Row::Centered, ""}});
  showInNav(centred);
  centred->takeDraws();
  post(PlayerLogic::kNowPlayingChange);
  // Centred rows are redrawn only along with list rows; alone they set off nothing.
  EXPECT_TRUE(centred->takeDraws().empty());
}

// ---------------------------------------------------------------- scroll to top

TEST_F(BaseScreenTest, ScrollToTopBringsTheListBackThenRewindsSideScrollers) {
  std::vector<Row> rows = {{Row::Scroller, ""}};
  // Enough rows below the side-scroller for the offset of 600 to lie well inside the list.
  for (int i = 0; i < 40; ++i) rows.push_back({Row::Media, std::to_string(i)});
  auto screen = std::make_shared<ListScreen>(rows);
  showInNav(screen);
  auto& table = *screen->mainTable;
  table.setContentOffset({0, 600});
  EXPECT_FALSE(screen->isTableAtTop());
  screen->scrollToTop();
  table.layoutIfNeeded();
  // The resting position at the top lies below zero, so the test looks for a negative offset and
  // for row 0 being the first visible one.
  EXPECT_LT(table.contentOffset().y, 0);
  EXPECT_EQ(table.indexPathsForVisibleRows().at(0), IndexPath::forRow(0, 0));
  // Moves the clock past the end of the scroll animation, since the next call behaves differently
  // depending on whether the list is at the top.
  world().advance(std::chrono::seconds(1));
  table.layoutIfNeeded();

  // At the top: the sideways-scrolled row is rewound; the offsets go when the rewind ends.
  auto scroller = screen->scrollers.at(0);
  scroller->setContentOffset({120, 0});
  // The screen keeps the sideways offsets by row number as text, so this entry belongs to the
  // scroller in row 0.
  screen->scrollerOffsets["0"] = 120;
  screen->scrollToTop();
  EXPECT_TRUE(screen->resetScrollOffsets);
  // The offset reads 0 at once, while the rewind itself still runs. The flag and the saved offsets
  // therefore stay until its end is reported.
  EXPECT_EQ(scroller->contentOffset().x, 0);
  // While the rewind runs the screen does not count as being at the top, though the list has not
  // moved.
  EXPECT_FALSE(screen->isTableAtTop());
  world().advance(std::chrono::seconds(1));
  // The end of the rewind reaches the screen as the collection view's scroll delegate, and that
  // call clears both the flag and the offsets.
  EXPECT_FALSE(screen->resetScrollOffsets);
  EXPECT_TRUE(screen->scrollerOffsets.empty());
  EXPECT_TRUE(screen->isTableAtTop());

  // Nothing scrolled sideways: the offsets are emptied at once.
  screen->scrollerOffsets["0"] = 5;
  screen->scrollToTop();
  // The scroller already stands at 0, so no rewind starts and no end would be reported. The saved
  // 5 has to be dropped directly.
  EXPECT_TRUE(screen->scrollerOffsets.empty());
}

TEST_F(BaseScreenTest, ScrollToTopDoesNothingWithoutRowsOrScrollView) {
  auto empty = std::make_shared<ListScreen>();
  showInNav(empty);
  empty->mainTable->setContentOffset({0, 30});
  empty->scrollToTop();
  // Without rows there is no first row to go to, so the offset stays exactly as it was set.
  EXPECT_EQ(empty->mainTable->contentOffset().y, 30);

  auto bare = std::make_shared<ListScreen>();
  bare->withTable = false;
  bare->loadViewIfNeeded();
  bare->scrollToTop();
  // A screen with no scroll view is never at the top, and asking it to scroll is harmless.
  EXPECT_FALSE(bare->isTableAtTop());
}

// ---------------------------------------------------------------- nav scrolling

TEST_F(BaseScreenTest, NavScrollingSlidesAndFadesTheBar) {
  std::vector<Row> rows;
  for (int i = 0; i < 60; ++i) rows.push_back({Row::Media, std::to_string(i)});
  auto screen = std::make_shared<ListScreen>(rows);
  // Must be set before the screen is shown, as it changes how the table and the bar are set up.
  screen->navScrolls = true;
  showInNav(screen);
  auto& table = *screen->mainTable;
  EXPECT_FALSE(table.showsVerticalScrollIndicator);
  const double start = MelvoNavBar::getDefaultStatusBarHeight();
  const double h = screen->navBar->bounds().height();
  // Moves only the top edge of the bar and keeps its size, so the slide below starts from a known
  // place.
  auto barAt = [&](double y) {
    auto f = screen->navBar->frame();
    f.origin.y = static_cast<platform::CGFloat>(y);
    screen->navBar->setFrame(f);
  };
  barAt(start);

  table.setContentOffset({0, 20});
  screen->handleScroll(&table);
  // The bar moves up point for point with the list: 20 down in the list is 20 up for the bar.
  EXPECT_DOUBLE_EQ(screen->navPosition(), start - 20);
  // The fade runs 1.4 times as fast as the slide and stops at 1. For a bar 44 high, 20 / 44 * 1.4
  // is about 0.64, and the bar is fully faded near an offset of 31, before it has slid away.
  EXPECT_FLOAT_EQ(screen->navBar->fadeMask()->alpha(), static_cast<float>(std::min(1.0, 20 / h * 1.4)));
  // The view follows the fade and not the slide: the bar's height cancels out, so 20 points of
  // scrolling lift the view by 28, and never by more than the bar's height.
  EXPECT_FLOAT_EQ(screen->view()->frame().minY(), static_cast<float>(-h * std::min(1.0, 20 / h * 1.4)));

  table.setContentOffset({0, 400});  // far down: at most the bar's height
  screen->handleScroll(&table);
  // The slide is capped, so an offset of 400 moves the bar no further than its own height.
  EXPECT_DOUBLE_EQ(screen->navPosition(), start - h);
  EXPECT_FLOAT_EQ(screen->navBar->fadeMask()->alpha(), 1);

  table.setContentOffset({0, -10});  // back above the top: shown again
  screen->handleScroll(&table);
  // A negative offset, as in a pull past the top, counts as no scrolling, so the bar does not go
  // below its starting place.
  EXPECT_DOUBLE_EQ(screen->navPosition(), start);

  // The view grows by the bar's height once, however many layout passes run.
  const auto grown = screen->view()->frame().height();
  screen->viewWillLayoutSubviews();
  screen->viewWillLayoutSubviews();
  EXPECT_EQ(screen->view()->frame().height(), grown);
}

}  // namespace
}  // namespace melvo::test
