// The player screen through the production composition: its slot and layout, the update on a
// track change, the empty state, the bar on scroll, pull-down dismissal and "Clear Player".
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "content/display_texts.h"
#include "content/module_sections.h"
#include "dialogs/modal_action.h"
#include "feed_layout/layout.h"
#include "platform/ui/animation.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/screen.h"
#include "player_ui/art_pager.h"
#include "player_ui/player_ui_fixture.h"
#include "foundation/colors.h"
#include "shell/root_screens.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

using platform::CGFloat;

// These tests drive the player screen through the real application objects: songs are queued, a
// tap on the mini player presents the screen, and events or scroll offsets are sent to its views.
// Frames, texts, alphas and button states are then read back and compared with expected values.
// The player logic and the application object are shared singletons, so a test that loops over
// several queues clears or closes what the previous pass left. Work that animates or loads runs on
// the virtual clock, so finish() or settle() has to come between an action and the reading of its
// final state.
class PlayerScreenTest : public PlayerUiTest {
 protected:
  // The bar's right items, by what they are.
  std::string rightItem(VideoPlayerVC& screen) {
    // The size is checked before front() is called, because front() on an empty list is undefined.
    // A wrong count comes back as text such as "items: 2", so a failed comparison prints what the
    // bar held.
    const auto& items = screen.fauxNav->rightBarButtonItems();
    if (items.size() != 1) return "items: " + std::to_string(items.size());
    if (items.front() == screen.deleteButton) return "delete";
    if (items.front() == screen.queueBtn) return "queue";
    return "other";
  }
  // Scrolls the table to y above its rest position.
  void scrollTo(VideoPlayerVC& screen, double y) { screen.mainTable->setContentOffset({0, static_cast<CGFloat>(y)}); }
  // Calls `f` for the view and every descendant a person could see (not hidden, not transparent).
  static void forEachVisible(const platform::View& view, const std::function<void(const platform::View&)>& f) {
    // Returning here skips the whole subtree, since a child of a hidden or fully transparent view
    // cannot be seen either, whatever its own flags say. Clipping and views lying on top are not
    // considered, so a visited view may still be covered.
    if (view.isHidden() || view.alpha() <= 0) return;
    f(view);
    for (const auto& child : view.subviews()) forEachVisible(*child, f);
  }
  static std::string navTitle(VideoPlayerVC& screen) {
    // A button without an attributed title yields an empty string here, so callers compare plain
    // text and need no null check.
    const auto title = screen.fauxNav->getTitleButton()->attributedTitleForState(platform::kControlStateNormal);
    return title ? title->string() : std::string();
  }
};

TEST_F(PlayerScreenTest, TheRootSlotsHoldTheOnePlayerAndTheBars) {
  ASSERT_NE(player(), nullptr);
  EXPECT_EQ(player()->viewType(), 0) << "nothing is built before the first presentation";
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(bar()->frame(), platform::Rect(0, 0, platform::Screen::main().bounds().width(), 48));
  // A detail page's bar keeps the frame it is given.
  auto page = std::dynamic_pointer_cast<MiniPlayer>(RootScreens::current().makePageMiniPlayer({0, 5, 200, 48}));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->frame(), platform::Rect(0, 5, 200, 48));
  // The comparison is by pointer: the page's bar has to be an instance of its own, because
  // resizing or moving a shared one would also move the bar in the root slot.
  EXPECT_NE(page, bar());
}

TEST_F(PlayerScreenTest, FramesAndStackingFollowTheControlsAndTheBar) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  ASSERT_TRUE(screen && screen->isViewLoaded());
  EXPECT_EQ(screen->viewType(), VideoPlayerVC::kViewType);
  EXPECT_TRUE(screen->isPlayer);
  const auto bounds = screen->view()->bounds();
  // The expected numbers below all derive from c. With a view height of 844 and a bottom inset of
  // 34, c is 204, the header is 844 - 195 = 649 high and the controls start at 640. The header
  // therefore reaches 9 points beneath the top of the controls.
  const double c = 170 + platform::Screen::main().safeAreaInsets().bottom;
  EXPECT_EQ(VPlayerControls::height(), c);
  EXPECT_EQ(screen->header->frame().height(), bounds.height() - (c - 9));
  EXPECT_EQ(screen->controls->frame(), platform::Rect(0, bounds.height() - c, bounds.width(), c));
  EXPECT_EQ(screen->getControlsPosition(), bounds.height() - c);
  const double headerHeight = screen->header->frame().height();
  EXPECT_EQ(screen->nowPlaying->frame(), platform::Rect(0, headerHeight - 30 - 81, bounds.width(), 81));
  EXPECT_TRUE(screen->nowPlaying->isDescendantOf(screen->header.get()));
  // The pager sits between the bar and the strip.
  const double b = screen->fauxNav->bounds().height();
  // Continuing with a header of 649, the titles start at 649 - 30 - 81 = 538 and ly is 523. For a
  // bar 88 high, s is ceil(523 - 88 - 20) = 415, so the pager starts at 523 - 415 - 20 + 80 = 168
  // plus the drop and is 415 - 150 = 265 high.
  const double ly = headerHeight - 30 - 81 - 15;
  const double s = std::ceil(ly - b - 20);
  // No lyrics for this song: the art stands lower by half the strip's row.
  const double drop = std::floor(Layout::rowHeight() / 2);
  EXPECT_EQ(screen->artPager->frame(), platform::Rect(0, ly - s - 20 + 80 + drop, bounds.width(), s - 150));
  // Both thresholds are scroll offsets measured from the bar's lower edge. At artFadePos the top
  // of the art reaches the bar; at artPin the middle of the titles strip does, 40.5 being half of
  // its 81 points.
  EXPECT_EQ(screen->artFadePos, screen->artPager->frame().origin.y - b);
  EXPECT_EQ(screen->artPin, headerHeight - 30 - 81 + 40.5 - b);
  // Subtracting the safe area again leaves 170 whatever the device's inset is, so the inset is not
  // counted in the table's own content inset.
  EXPECT_EQ(screen->mainTable->contentInset().bottom, c - platform::Screen::main().safeAreaInsets().bottom);
  // Back to front: the table, the controls, the empty state, the bar.
  const auto& views = screen->view()->subviews();
  // A view missing from the list gets the index views.size(). The chain of comparisons still
  // catches that, because the last check fixes the bar at size - 1 and each of the others must
  // have a smaller index.
  const auto at = [&](const platform::ViewPtr& v) { return std::find(views.begin(), views.end(), v) - views.begin(); };
  EXPECT_LT(at(screen->mainTable), at(screen->controls));
  EXPECT_LT(at(screen->controls), at(screen->emptyState));
  EXPECT_LT(at(screen->emptyState), at(screen->fauxNav));
  EXPECT_EQ(at(screen->fauxNav), static_cast<long>(views.size()) - 1);
}

// The header's parts for the size the player has now: after the window was resized (a window
// manager, `resizeHostWindow`) the header, the titles, the pager and the controls lay out again
// for the new width and height. Without lyrics to show, the art stands lower by half the strip's
// row, so no empty slot lies between it and the titles.
TEST_F(PlayerScreenTest, TheHeaderFollowsTheWindowsSizeAndTheArtTakesTheEmptyLyricsRoom) {
  struct Song {
    const char* id;
    bool lyrics;
  };
  // The expectations are recomputed from the view's current bounds, so one check serves each
  // window size. An ASSERT inside the lambda returns from the lambda only; the calling loop goes
  // on.
  const auto expectLaidOut = [](VideoPlayerVC& screen, bool lyrics) {
    const auto bounds = screen.view()->bounds();
    const double c = VPlayerControls::height();
    const double hh = bounds.height() - (c - 9);
    EXPECT_EQ(screen.header->frame(), platform::Rect(0, 0, bounds.width(), static_cast<CGFloat>(hh)));
    EXPECT_EQ(screen.mainTable->tableHeaderView(), screen.header);
    EXPECT_EQ(screen.controls->frame(), platform::Rect(0, static_cast<CGFloat>(bounds.height() - c), bounds.width(),
                                                      static_cast<CGFloat>(c)));
    EXPECT_EQ(screen.nowPlaying->frame(), platform::Rect(0, static_cast<CGFloat>(hh - 30 - 81), bounds.width(), 81));
    ASSERT_TRUE(screen.lyricsPreview);
    // Where the strip stands (a hidden one keeps a small drop in its transform).
    const auto strip = screen.lyricsPreview->bounds();
    // Center and bounds are unaffected by a transform, while frame is not. The strip's resting
    // lower edge is therefore taken as center.y plus half the height, which holds for the shown
    // and the hidden strip alike.
    EXPECT_EQ(screen.lyricsPreview->center().y + strip.height() / 2, screen.nowPlaying->frame().origin.y)
        << "the strip sits on the titles";
    EXPECT_EQ(strip.width(), bounds.width());
    // Either the hidden flag or a zero alpha counts as not showing, so the check does not depend
    // on which of the two hides the strip.
    EXPECT_EQ(!screen.lyricsPreview->isHidden() && screen.lyricsPreview->alpha() > 0, lyrics);
    const double b = screen.fauxNav->bounds().height();
    const double ly = hh - 30 - 81 - 15;
    const double s = std::ceil(ly - b - 20);
    const double drop = lyrics ? 0 : std::floor(Layout::rowHeight() / 2);
    EXPECT_EQ(screen.artPager->frame(),
              platform::Rect(0, static_cast<CGFloat>(ly - s - 20 + 80 + drop), bounds.width(), static_cast<CGFloat>(s - 150)));
    EXPECT_EQ(screen.artFadePos, screen.artPager->frame().origin.y - b);
  };
  // The screen and the window have to change together, as the layout can read either. The layout
  // pass is forced at once, and finish() lets any animation it started end before frames are
  // compared.
  const auto resize = [&](CGFloat width, CGFloat height) {
    platform::Screen::main().setBounds(width, height);
    window->setFrame({0, 0, width, height});
    window->layoutIfNeeded();
    finish();
  };
  for (const Song& song : {Song{"Hb4Wn8Ry", true}, Song{"Qk7Lm2Zx", false}}) {
    SCOPED_TRACE(song.id);
    // Queueing adds to what is already there, so without this the song of the previous pass would
    // still be in the queue and the lyrics expectation could be checked against the wrong song.
    logic().clearQueueAndSave(false);
    playQueue({song.id});
    auto screen = openPlayer();
    ASSERT_TRUE(screen && screen->isViewLoaded());
    finish();
    expectLaidOut(*screen, song.lyrics);
    // The sizes are applied one after another to the same open player: wider and shorter, then
    // narrower and taller, then 390 by 844. The last one stays in force, so the second song opens
    // at 390 by 844.
    for (const platform::Size size : {platform::Size(480, 720), platform::Size(320, 1000), platform::Size(390, 844)}) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
      resize(size.width, size.height);
      ASSERT_EQ(screen->view()->bounds().size, size);
      expectLaidOut(*screen, song.lyrics);
    }
    screen->closePlayer();
    finish();
  }
}

TEST_F(PlayerScreenTest, ATrackChangeRedrawsTheBarStripControlsAndMiniPlayer) {
  playQueue({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  auto screen = openPlayer();
  ASSERT_TRUE(screen);
  for (const std::string id : {"Qk7Lm2Zx", "Hb4Wn8Ry"}) {
    SCOPED_TRACE(id);
    // Stops the test if the next button did not advance the queue; otherwise the texts below would
    // be compared with those of the wrong song and could agree with each other all the same.
    ASSERT_EQ(playing(), id);
    const Value item = logic().getNowPlaying();
    const std::string title = MediaUtil_n::titleFor(item);
    const std::string meta = MediaUtil_n::metaFor(item, 32);
    // The three places use different second lines: the bar title and the mini player show the text
    // of metaFor, while the strip shows just the primary artists.
    EXPECT_EQ(navTitle(*screen), title + "\n" + meta);
    EXPECT_EQ(screen->nowPlaying->title->text(), title);
    EXPECT_EQ(screen->nowPlaying->meta->text(), MediaUtil_n::getPrimaryArtistsString(item));
    EXPECT_EQ(bar()->titleLabel->text(), title);
    EXPECT_EQ(bar()->metaLabel->attributedText().string(), meta);
    EXPECT_EQ(bar()->currentPlayingSongId(), id);
    EXPECT_TRUE(screen->emptyState->isHidden());
    // The press at the end of the first pass is what brings up the second song. The press after
    // the last song has no expectation of its own.
    screen->controls->nextBtn->sendActions(platform::kControlEventTouchUpInside);
    settle();
    finish();
  }
}

TEST_F(PlayerScreenTest, TheStripMetaNamesTheStationOrAutoplayInRadioMode) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  const std::string artists = MediaUtil_n::getPrimaryArtistsString(logic().getNowPlaying());
  // With no artist text the plain cases would expect an empty label and could pass without the
  // strip having written anything.
  ASSERT_FALSE(artists.empty());
  struct Case {
    int mode;
    const char* station;
    bool autoplay;
    std::string meta;
  };
  // A prefix appears in mode 2 alone. Autoplay wins over a station name, and an empty station name
  // falls back to the plain artists instead of leaving a bare "Radio" prefix. The first case shows
  // that a stored station is ignored outside mode 2.
  for (const Case& c : {Case{0, "Harbour", false, artists}, Case{2, "Harbour", false, "Harbour Radio \u2013 " + artists},
                        Case{2, "Harbour", true, "Autoplay \u2013 " + artists}, Case{2, "", false, artists}}) {
    SCOPED_TRACE(c.meta);
    logic().setPlayerMode(c.mode);
    logic().setRadioStation(Value{{"stationName", c.station}});
    logic().setIsAutoplay(c.autoplay);
    screen->nowPlaying->update();
    EXPECT_EQ(screen->nowPlaying->meta->text(), c.meta);
  }
}

TEST_F(PlayerScreenTest, TheControlsShowTheButtonsOfTheMode) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  auto& c = *screen->controls;
  // The names make a failed set comparison readable. The download button is listed although no
  // case expects it, so each case also demands that it stays hidden.
  const std::map<std::string, platform::ViewPtr> buttons = {
      {"like", c.likeBtn},          {"tune", c.vekTuneBtn},       {"back", c.jumpBackBtn},
      {"ahead", c.jumpAheadBtn},    {"speed", c.speedBtn},        {"shuffle", c.shuffleBtn},
      {"repeat", c.repeatBtn},      {"up", c.thumbsUpBtn},        {"down", c.thumbsDownBtn},
      {"autoplay", c.autoplayBtn},  {"download", c.downloadBtn}};
  struct Case {
    int mode, content;
    bool autoplay;
    std::set<std::string> shown;
  };
  // Content mode 1 shows the same three buttons in either player mode, even with autoplay on. In
  // content mode 0 the player mode picks the second pair: shuffle and repeat for 0, thumbs for 2,
  // with autoplay replacing the thumbs.
  for (const Case& k : {Case{0, 0, false, {"like", "tune", "shuffle", "repeat"}},
                        Case{2, 0, false, {"like", "tune", "up", "down"}},
                        Case{2, 0, true, {"like", "tune", "autoplay"}},
                        Case{0, 1, false, {"back", "ahead", "speed"}},
                        Case{2, 1, true, {"back", "ahead", "speed"}}}) {
    SCOPED_TRACE(std::to_string(k.mode) + "/" + std::to_string(k.content) + (k.autoplay ? " autoplay" : ""));
    // Autoplay is not a parameter of the call below, so it must already be set in the player logic
    // when the buttons are chosen.
    logic().setIsAutoplay(k.autoplay);
    c.setPlayerModeAndContentMode(k.mode, k.content);
    std::set<std::string> shown;
    for (const auto& [name, view] : buttons) {
      if (!view->isHidden()) shown.insert(name);
    }
    EXPECT_EQ(shown, k.shown);
  }
  // Library rolling mode keeps the lower row as it was.
  c.setPlayerModeAndContentMode(0, 0);
  c.setPlayerModeAndContentMode(1, 0);
  EXPECT_FALSE(c.shuffleBtn->isHidden());
  EXPECT_FALSE(c.repeatBtn->isHidden());
  // Modes above 2 change nothing.
  c.setPlayerModeAndContentMode(3, 1);
  // Content mode 1 would hide the like button if it were applied, so its being visible shows that
  // the whole call was ignored, content mode included.
  EXPECT_FALSE(c.likeBtn->isHidden());
}

TEST_F(PlayerScreenTest, AnEmptyQueueShowsTheEmptyStateAndTheOffer) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  EXPECT_EQ(rightItem(*screen), "queue");
  logic().clearQueueAndSave(false);
  finish();
  ASSERT_TRUE(logic().isEmpty());
  EXPECT_FALSE(screen->emptyState->isHidden());
  EXPECT_EQ(rightItem(*screen), "delete");
  // With nothing to clear it shows dimmed and takes no taps.
  EXPECT_FALSE(screen->deleteButton->isEnabled());
  EXPECT_EQ(screen->deleteButton->tintColor(), Styles_n::unavailableColor());
  EXPECT_EQ(screen->fauxNav->getTitleButton()->alpha(), 0);
  EXPECT_EQ(screen->fauxNav->fill()->alpha(), 0);
  EXPECT_EQ(screen->mainTable->contentOffset().y, 0);
  EXPECT_EQ(bar()->titleLabel->text(), MiniPlayer::kOfferTitle);
  ASSERT_NE(bar()->image->image(), nullptr);
  EXPECT_EQ(bar()->image->image()->name(), MiniPlayer::kOfferImage);
  EXPECT_EQ(bar()->currentPlayingSongId(), "");
  // Scrolling changes nothing while the empty state shows.
  scrollTo(*screen, screen->artPin + 10);
  // Ten points past artPin would bring up the title if a song were playing, so this offset tests
  // the empty state's guard and not merely a short scroll.
  EXPECT_FALSE(screen->navTitleShowing);
  // Songs again: the delete button is active in its own colour.
  const platform::Color inactive = screen->deleteButton->tintColor();
  playQueue({"Qk7Lm2Zx"});
  finish();
  ASSERT_TRUE(screen->emptyState->isHidden());
  EXPECT_TRUE(screen->deleteButton->isEnabled());
  EXPECT_NE(screen->deleteButton->tintColor(), inactive);
}

TEST_F(PlayerScreenTest, ScrollingSwapsTheRightItemAndShowsTheTitleFromItsPin) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  // The cases below rely on this order: at artFadePos the delete button must already be in place
  // while the title is still absent.
  ASSERT_GT(screen->artPin, screen->artFadePos);
  auto& recorder = platform::AnimationRecorder::current();
  struct Case {
    double y;
    const char* item;
    bool title;
    double fill;
  };
  const double fade = screen->artFadePos;
  // The cases run in order on one screen, down and then back up, so each threshold is crossed both
  // ways. The fill is y / fade held between 0 and 1: for a fade of 80, y = 40 gives 0.5, y = 79
  // gives 0.9875 and y = -1 gives 0.
  for (const Case& c : {Case{fade / 2, "queue", false, 0.5}, Case{fade, "delete", false, 1},
                        Case{screen->artPin, "delete", true, 1}, Case{fade - 1, "queue", false, (fade - 1) / fade},
                        Case{-1, "queue", false, 0}}) {
    SCOPED_TRACE(c.y);
    const std::size_t before = recorder.records().size();
    const bool titleBefore = screen->navTitleShowing;
    scrollTo(*screen, c.y);
    EXPECT_EQ(rightItem(*screen), c.item);
    EXPECT_EQ(screen->navTitleShowing, c.title);
    EXPECT_NEAR(screen->fauxNav->fill()->alpha(), c.fill, 1e-6);
    EXPECT_EQ(screen->isNavPinned, c.y > 0);
    // A fade is demanded only where the title's state flips, which is on reaching artPin and on
    // coming back above it. The record count taken before the scroll keeps an older animation from
    // satisfying the check.
    if (titleBefore != c.title) {
      ASSERT_GT(recorder.records().size(), before);
      EXPECT_EQ(recorder.records().back().duration, VideoPlayerVC::kNavTitleFade);
      EXPECT_EQ(screen->fauxNav->getTitleButton()->alpha(), c.title ? 1 : 0);
    }
  }
}

TEST_F(PlayerScreenTest, APullOfASixthOfTheHeightDismissesLessSpringsBack) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  // The two drags bracket the limit. For a height of 844, 17 % is 143.48 points; the first pull of
  // 135.04 falls short and the second of 151.92 goes past it.
  const double h = screen->view()->bounds().height();
  EXPECT_EQ(rightItem(*screen), "queue") << "at rest the artwork shows";
  // Less than 17 %: the player stays.
  screen->mainTable->drag({0, static_cast<CGFloat>(0.16 * h)});
  finish();
  EXPECT_TRUE(app().playerOpen);
  EXPECT_EQ(app().getHomeNavigationController()->presentedViewController(), screen);
  // 17 % or more: it goes, and the bar can open it again.
  screen->mainTable->setContentOffset({0, 0});
  screen->mainTable->drag({0, static_cast<CGFloat>(0.18 * h)});
  finish();
  EXPECT_FALSE(app().playerOpen);
  EXPECT_EQ(app().getHomeNavigationController()->presentedViewController(), nullptr);
  EXPECT_FALSE(bar()->isPlayerShowing);
  // Presented again, it starts at the artwork.
  openPlayer();
  EXPECT_TRUE(app().playerOpen);
  // The screen object outlives its dismissal and is presented again, so the offset left by the
  // pull has to be reset and would otherwise still show here.
  EXPECT_EQ(screen->mainTable->contentOffset().y, 0);
}

TEST_F(PlayerScreenTest, ClearPlayerClearsOnlyFromItsActionAndHidesDeleteUntilTheNextClose) {
  playQueue({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  auto screen = openPlayer();
  const auto queued = logic().queueLength();
  // Leaving the dialog without its action keeps the queue.
  screen->deleteButton->sendActions(platform::kControlEventTouchUpInside);
  finish();
  auto dialog = shownModal(screen);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->type, ModalType::Dialog);
  EXPECT_EQ(dialog->dialogTitle(), VideoPlayerVC::kClearTitle);
  EXPECT_EQ(dialog->dialogMessage(), VideoPlayerVC::kClearMessage);
  ASSERT_EQ(dialog->getActions().size(), 1u);
  EXPECT_EQ(dialog->getActions().front().label, "Clear Player");
  EXPECT_EQ(dialog->getActions().front().style, ModalActionStyle::Alert);
  // The dialog has a single action and no cancel entry, so tapping outside is the way to leave it
  // without clearing.
  dialog->tapOutside();
  finish();
  EXPECT_EQ(logic().queueLength(), queued);
  EXPECT_FALSE(logic().isEmpty());
  EXPECT_FALSE(screen->deleteButton->isHidden());

  screen->deleteButton->sendActions(platform::kControlEventTouchUpInside);
  finish();
  dialog = shownModal(screen);
  ASSERT_NE(dialog, nullptr);
  dialog->handleActionAt(0);
  finish();
  EXPECT_TRUE(logic().isEmpty());
  EXPECT_TRUE(screen->deleteButton->isHidden());
  // A pull-down dismissal leaves it hidden; the close button's dismissal shows it again.
  screen->mainTable->drag({0, static_cast<CGFloat>(0.2 * screen->view()->bounds().height())});
  finish();
  ASSERT_FALSE(app().playerOpen);
  EXPECT_TRUE(screen->deleteButton->isHidden());
  playQueue({"Qk7Lm2Zx"});
  openPlayer();
  ASSERT_TRUE(app().playerOpen);
  // The close button is the first left item of the bar. The cast result is used directly, so that
  // item has to be a platform::Button.
  std::dynamic_pointer_cast<platform::Button>(screen->fauxNav->leftBarButtonItems().front())
      ->sendActions(platform::kControlEventTouchUpInside);
  finish();
  EXPECT_FALSE(app().playerOpen);
  EXPECT_FALSE(screen->deleteButton->isHidden());
}

TEST_F(PlayerScreenTest, ALongPressOnTheRightButtonOpensThePlayerOptions) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  const auto& button = *screen->queueBtn;
  // Converting to a null view gives window coordinates, which is what the touch helper needs since
  // it presses on the window. The touch then goes through hit testing like a real one.
  const auto centre = button.convertPointTo({button.bounds().width() / 2, button.bounds().height() / 2}, nullptr);
  test::longPress(*window, centre, std::chrono::seconds(1));
  finish();
  auto sheet = shownModal(screen);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->type, ModalType::Sheet);
  std::vector<std::string> labels;
  for (const auto& action : sheet->getActions()) labels.push_back(action.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Clear Player", "Edit Queue"}));
  EXPECT_EQ(sheet->getActions().front().icon, "Icon Remove");
  EXPECT_TRUE(sheet->getActions().front().divider);
}

// The lyrics sheet opens at the top of the player's view: whichever road presented the player,
// no bar lies over its header, and "Hide Lyrics" takes the touch.
TEST_F(PlayerScreenTest, TheOpenLyricsSheetsHeaderLiesBelowEveryBarAndTakesTouches) {
  playQueue({"Hb4Wn8Ry"});
  struct Case {
    const char* name;
    bool currentNavigationController;  // else the home screen presents the player in a bar of its own
  };
  for (const Case& c : {Case{"presented by the current navigation controller", true},
                        Case{"wrapped in a navigation controller of its own", false}}) {
    SCOPED_TRACE(c.name);
    // With no current navigation controller the player gets wrapped in one of its own, which
    // brings a second kind of bar into the window. The check after opening confirms which of the
    // two roads was taken.
    app().setCurrentNC(c.currentNavigationController ? app().getHomeNavigationController() : nullptr);
    auto screen = openPlayer();
    ASSERT_TRUE(screen && screen->lyricsView);
    EXPECT_EQ(screen->navigationController() != nullptr, !c.currentNavigationController);
    screen->showLyricsView();
    finish();
    ASSERT_TRUE(screen->lyricsView->isViewOpen());
    platform::ViewPtr hide;
    forEachVisible(*screen->lyricsView, [&](const platform::View& v) {
      auto label = dynamic_cast<const platform::Label*>(&v);
      if (label && label->text() == "Hide Lyrics") hide = std::const_pointer_cast<platform::View>(v.shared());
    });
    ASSERT_TRUE(hide);
    const platform::Rect sheet = screen->lyricsView->convertRectTo(screen->lyricsView->bounds(), nullptr);
    forEachVisible(*window, [&](const platform::View& v) {
      // Both bar classes are searched for over the whole window, since the system bar of a
      // wrapping controller is not part of the player's own view.
      if (dynamic_cast<const platform::NavigationBar*>(&v) == nullptr && dynamic_cast<const FauxNav*>(&v) == nullptr) {
        return;
      }
      const platform::Rect bar = v.convertRectTo(v.bounds(), nullptr);
      EXPECT_FALSE(bar.intersects(sheet)) << describeTree(v);
    });
    const auto h = hide->convertRectTo(hide->bounds(), nullptr);
    // Not overlapping a bar is not enough, as some other view could still take the touch. The hit
    // at the label's centre must be the lyrics view or something inside it.
    const auto hit = window->hitTest({h.midX(), h.midY()});
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit.get() == screen->lyricsView.get() || hit->isDescendantOf(screen->lyricsView.get()))
        << describeTree(hit);
    screen->lyricsView->closeLyricsView();
    screen->closePlayer();
    finish();
  }
}

// The queue button brings the queue up under the bar: as far as the content lets it, the first
// row just under the bar; the now-playing strip is never cut by the bar's edge.
TEST_F(PlayerScreenTest, TheQueueButtonBringsTheQueueUnderTheBarWithoutCuttingTheStrip) {
  const auto songs = service.catalogue().ofType("song");
  struct Case {
    const char* name;
    std::size_t songs;
    bool stripUnderBar;  // else the content ends first and the strip shows whole below the bar
  };
  // Twelve songs give the table enough content to scroll the strip completely under the bar. With
  // four the content runs out earlier, and the table must then stop with the strip's top exactly
  // at the bar's lower edge.
  for (const Case& c : {Case{"a long queue", 12, true}, Case{"a queue that ends first", 4, false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(songs.size(), c.songs);
    logic().clearQueueAndSave(false);
    settle();
    Value list = Value::array();
    for (std::size_t i = 0; i < c.songs; ++i) list.push_back(*songs[i]);
    playQueueOf(list);
    auto screen = openPlayer();
    ASSERT_GE(screen->mainTable->numberOfRows(VideoPlayerVC::kQueueSection), 3);
    screen->queueBtn->sendActions(platform::kControlEventTouchUpInside);
    finish();
    const auto inWindow = [](const platform::View& v) { return v.convertRectTo(v.bounds(), nullptr); };
    const CGFloat barBottom = inWindow(*screen->fauxNav).maxY();
    for (const platform::View* label : {screen->nowPlaying->title.get(), screen->nowPlaying->meta.get()}) {
      const auto r = inWindow(*label);
      // Each label has to lie wholly above or wholly below the bar's lower edge; a label with the
      // edge running through it fails both halves.
      EXPECT_TRUE(r.maxY() <= barBottom || r.minY() >= barBottom) << describeTree(*label) << " bar to " << barBottom;
    }
    const auto strip = inWindow(*screen->nowPlaying);
    if (c.stripUnderBar) {
      EXPECT_LE(strip.maxY(), barBottom);
    } else {
      EXPECT_EQ(strip.minY(), barBottom);
    }
    const auto firstRow = screen->mainTable->rectForRow(platform::IndexPath::forRow(0, VideoPlayerVC::kQueueSection));
    // rectForRow answers in the table's own scrolled coordinates, so the row is converted to the
    // window's before it is compared with the bar and the controls.
    const auto row = screen->mainTable->convertRectTo(firstRow, nullptr);
    EXPECT_GE(row.minY(), barBottom);
    // Together with the check before it, this places the whole first row in the gap between the
    // bar and the controls, where it can be seen.
    EXPECT_LE(row.maxY(), inWindow(*screen->controls).minY());
    // (The table's empty sections add a thousandth of a point each.)
    if (c.stripUnderBar) EXPECT_NEAR(row.minY(), barBottom + VPlayerControls::progressBarHeight() / 2, 0.01);
    screen->closePlayer();
    finish();
  }
}

}  // namespace
}  // namespace melvo::test
