// The player's queue table through the production composition: its sections and heights by
// mode, taps, reorder, swipe to delete, bulk editing with the removal bar, and the row
// refreshes on library and download changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/modal_action.h"
#include "feeds/media_cell.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/world.h"
#include "platform/ui/table_header_footer_view.h"
#include "player_ui/art_pager.h"
#include "player_ui/player_cards.h"
#include "player_ui/player_ui_fixture.h"
#include "player_ui/queue_views.h"
#include "service/app_data.h"
#include "service/settings.h"

namespace melvo::test {
namespace {

using platform::IndexPath;

// Plays a short queue, opens the player over it and works its table as a user would, by taps,
// drags, swipes and edits, then compares the order left in the queue logic with the one expected.
// The song playing is not part of the queue rows, so queue row 0 is the second id given to
// openWith. Table and logic share that order, and the tests read it back through upcoming. Changes
// end after animations or replies, so finish, and settle where a fetch is involved, come before
// most checks. Settings and offline mode are shared by the whole app, so they are set explicitly
// where a case depends on them.
class PlayerQueueTest : public PlayerUiTest {
 protected:
  // The songs queued, the first playing, the player open and the autoplay preview fetched.
  std::shared_ptr<VideoPlayerVC> openWith(std::initializer_list<const char*> ids) {
    // The queue is filled before the player opens; settle then lets the preview fetch end, and
    // finish the work that follows it.
    playQueue(ids);
    auto screen = openPlayer();
    settle();
    finish();
    return screen;
  }
  // The autoplay preview as the station's songs reply gives it.
  void setPreview(std::initializer_list<const char*> ids) {
    // The reply is an object keyed by position, "0", "1" and so on, with each song wrapped under
    // "song". Passing it straight to the success handler gives a known preview in place of the
    // fetched one.
    Value reply = Value::object();
    std::size_t i = 0;
    for (const char* id : ids) reply[std::to_string(i++)] = Value{{"song", song(id)}};
    logic().radioSongFetchSuccess(reply, true);
    world().runUntilIdle();
  }
  static IndexPath queueRow(long row) { return IndexPath::forRow(row, VideoPlayerVC::kQueueSection); }
  static IndexPath previewRow(long row) { return IndexPath::forRow(row, VideoPlayerVC::kAutoplaySection); }
  // Leaves out the song playing: after openWith with four ids this returns the last three.
  std::vector<std::string> upcoming() {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < logic().queueLength(); ++i) ids.push_back(logic().getPlayerQueueTrack(i)->value("id", ""));
    return ids;
  }
  static std::string removeTitle(VideoPlayerVC& screen) {
    return screen.editingControls->remove->currentTitle().value_or("");
  }
  // Every visible queue row dimmed, so that a redraw shows as alpha 1 again.
  static void dimQueueRows(VideoPlayerVC& screen) {
    for (const auto& path : screen.mainTable->indexPathsForVisibleRows()) {
      if (path.section() == VideoPlayerVC::kQueueSection) screen.mainTable->cellForRow(path)->contentView()->setAlpha(0.5f);
    }
  }
  // Works together with dimQueueRows: a row still at 0.5 was left alone, a row back at 1 was drawn
  // again. Rows scrolled out of view are not reported, so a test has to bring the section into
  // view first.
  static std::vector<long> redrawnQueueRows(VideoPlayerVC& screen) {
    std::vector<long> rows;
    for (const auto& path : screen.mainTable->indexPathsForVisibleRows()) {
      if (path.section() != VideoPlayerVC::kQueueSection) continue;
      if (screen.mainTable->cellForRow(path)->contentView()->alpha() == 1) rows.push_back(path.row());
    }
    return rows;
  }
};

TEST_F(PlayerQueueTest, TheSectionsFollowTheModeTheAutoplaySettingAndBulkEditing) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"});
  ASSERT_TRUE(screen);
  auto& table = *screen->mainTable;
  ASSERT_EQ(table.numberOfRows(VideoPlayerVC::kQueueSection), 2);
  // The case table below measures preview row 0, which exists only if the preview has at least one
  // song.
  ASSERT_GE(logic().autoplayQueueLength(), 1u) << "the local service's preview station";
  EXPECT_EQ(table.rectForRow(IndexPath::forRow(0, VideoPlayerVC::kCardSection)).height(), 0) << "no item has cards";
  EXPECT_EQ(table.rectForRow(queueRow(1)).height(), 57);
  struct Case {
    const char* name;
    int mode;
    bool autoplay;
    bool repeat;
    bool bulk;
    double previewRow, header, footer;
  };
  // A hidden header or footer is expected at this tiny height, while a hidden row is expected at
  // exactly 0.
  const float none = 0.001f;
  // Preview rows show only in mode 0 with autoplay on, repeat off and no bulk edit. Switching
  // autoplay off hides the rows but keeps the 96 point header, because that header holds the
  // switch that turns it on again, and the footer grows to 285. The other cases hide rows, header
  // and footer together.
  for (const Case& c : {Case{"preview", 0, true, false, false, 57, 96, none},
                        Case{"switch off", 0, false, false, false, 0, 96, 285},
                        Case{"bulk editing", 0, true, false, true, 0, none, none},
                        Case{"repeat", 0, true, true, false, 0, none, none},
                        Case{"library mode", 1, true, false, false, 0, none, none},
                        Case{"radio", 2, true, false, false, 0, none, none}}) {
    SCOPED_TRACE(c.name);
    Settings::singleton().setIsAutoPlay(c.autoplay);
    logic().setPlayerMode(c.mode);
    logic().setRepeat(c.repeat);
    // Started after the mode, setting and repeat are in place, and ended at the bottom of the loop
    // so that the next case does not begin inside an edit.
    if (c.bulk) screen->startEditingQueue();
    table.reloadData();
    table.layoutIfNeeded();
    EXPECT_FLOAT_EQ(table.rectForRow(previewRow(0)).height(), static_cast<float>(c.previewRow));
    EXPECT_FLOAT_EQ(table.rectForHeaderInSection(VideoPlayerVC::kAutoplaySection).height(), static_cast<float>(c.header));
    EXPECT_FLOAT_EQ(table.rectForFooterInSection(VideoPlayerVC::kAutoplaySection).height(), static_cast<float>(c.footer));
    if (c.bulk) screen->endBulkEditingViaCancel(true);
    finish();
  }
}

TEST_F(PlayerQueueTest, PreviewRowsFadeOutAndTheSwitchFollowsTheSetting) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry"});
  auto& table = *screen->mainTable;
  setPreview({"Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb", "Ju3Kp7Ve", "Lg6Hs4Ni", "Bw2Ez9Qo", "Fy7Ua5Jd"});
  ASSERT_EQ(logic().autoplayQueueLength(), 7u);
  // Brings the preview into view, since the loop below needs a cell for each of the seven rows.
  table.scrollRectToVisible(table.rectForSection(VideoPlayerVC::kAutoplaySection), false);
  table.layoutIfNeeded();
  const float alphas[] = {1, 0.8f, 0.6f, 0.4f, 0.2f, 0, 0};
  // Each row loses 0.2 of its alpha and the result stops at 0: row 3 gives 1 - 3 * 0.2 = 0.4, row
  // 5 gives 0, and row 6 stays at 0 rather than going below it.
  for (long row = 0; row < 7; ++row) {
    auto cell = table.cellForRow(previewRow(row));
    ASSERT_TRUE(cell) << row;
    EXPECT_NEAR(cell->contentView()->alpha(), alphas[row], 1e-6) << row;
  }
  ASSERT_TRUE(screen->autoplayHeader);
  EXPECT_TRUE(screen->autoplayHeader->toggleSwitch->isOn());
  EXPECT_EQ(screen->autoplayHeader->label->text(), AutoplayHeader::kTitle);
  // The header is one button: it toggles the setting and the switch follows the notification.
  screen->autoplayHeader->sendActions(platform::kControlEventTouchUpInside);
  // The event went to the header and not to its switch, so the switch can only have turned through
  // the changed setting.
  EXPECT_FALSE(Settings::singleton().isAutoPlay());
  EXPECT_FALSE(screen->autoplayHeader->toggleSwitch->isOn());
  EXPECT_EQ(table.rectForFooterInSection(VideoPlayerVC::kAutoplaySection).height(), 285);
}

TEST_F(PlayerQueueTest, TapsPlayTheNextRowBySlidingAnyOtherByJumping) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb"});
  auto& table = *screen->mainTable;
  // Row 0 is the next song: the art slides there first.
  ASSERT_TRUE(table.tapRow(queueRow(0)));
  EXPECT_TRUE(screen->artPager->isSliding());
  // While the art slides the old song is still the one playing; the change comes when the slide
  // ends, after finish.
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
  finish();
  EXPECT_EQ(playing(), "Hb4Wn8Ry");
  // Any other row jumps, and repeat-one goes off.
  logic().setRepeatSingle(true);
  // With Hb4Wn8Ry now playing, the queue is Tz1Cv6Ga, Pm9Ds3Ku, Xn5Fq2Lb, so the last song sits at
  // row 2.
  ASSERT_EQ(upcoming()[2], "Xn5Fq2Lb");
  ASSERT_TRUE(table.tapRow(queueRow(2)));
  // Checked without finish in between: unlike the slide, a jump changes the song within the tap
  // itself.
  EXPECT_EQ(playing(), "Xn5Fq2Lb");
  EXPECT_FALSE(logic().isRepeatSingle());
  // Outside bulk editing a tapped row must not stay selected, or it would look chosen for removal.
  EXPECT_TRUE(table.indexPathsForSelectedRows().empty());
  finish();
  // A preview row plays from the preview.
  logic().setRepeat(false);
  setPreview({"Ju3Kp7Ve", "Lg6Hs4Ni", "Bw2Ez9Qo"});
  const std::string previewId = "Lg6Hs4Ni";
  ASSERT_TRUE(table.tapRow(previewRow(1)));
  settle();
  finish();
  EXPECT_EQ(playing(), previewId);
}

TEST_F(PlayerQueueTest, AnUnplayableRowExplainsItselfAndPlaysNothing) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Rc8Yt1Mw"});
  auto& table = *screen->mainTable;
  // Explicit content hidden: the row does not play.
  Settings::singleton().setDisableExplicit(true);
  // The explicit song was queued last; with the first id playing it is at queue row 1, the row
  // tapped next.
  ASSERT_EQ(upcoming().back(), "Rc8Yt1Mw");
  table.tapRow(queueRow(1));
  finish();
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
  // Put back so that the second half depends on the song's rights and the offline mode alone.
  Settings::singleton().setDisableExplicit(false);
  // Offline, a song that cannot play and is not downloaded asks to go online.
  (*logic().getPlayerQueueTrack(0))["more_info"]["rights"]["code"] = 2;
  AppData::getSingleton().setExplicitOfflineMode(true);
  table.tapRow(queueRow(0));
  finish();
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
  auto modal = shownModal(screen);
  ASSERT_TRUE(modal);
  EXPECT_EQ(modal->dialogTitle(), "You're Currently Offline");
  AppData::getSingleton().setExplicitOfflineMode(false);
}

TEST_F(PlayerQueueTest, ReorderStaysInTheQueueAndDropsTheDismissalDuringTheDrag) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"});
  auto& table = *screen->mainTable;
  ASSERT_EQ(upcoming(), (std::vector<std::string>{"Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"}));
  // A drag can start only in the queue section: a card row and a preview row are both refused,
  // even with a valid queue row as the target.
  EXPECT_FALSE(table.reorderRow(IndexPath::forRow(0, VideoPlayerVC::kCardSection), queueRow(1)));
  EXPECT_FALSE(table.reorderRow(previewRow(0), queueRow(1)));
  struct Case {
    IndexPath from, to;
    std::vector<std::string> order;
  };
  // Each case starts from the order the one before it left. A target below the queue becomes its
  // last row, so Hb4Wn8Ry goes to the end; a target above becomes row 0, which brings it back to
  // the front. The last case then swaps the first two rows.
  for (const Case& c : {Case{queueRow(0), previewRow(3), {"Tz1Cv6Ga", "Pm9Ds3Ku", "Hb4Wn8Ry"}},
                        Case{queueRow(2), IndexPath::forRow(0, VideoPlayerVC::kCardSection),
                             {"Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"}},
                        Case{queueRow(0), queueRow(1), {"Tz1Cv6Ga", "Hb4Wn8Ry", "Pm9Ds3Ku"}}}) {
    ASSERT_TRUE(table.reorderRow(c.from, c.to));
    finish();
    EXPECT_EQ(upcoming(), c.order);
  }
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
  // While a row is dragged a pull does not dismiss; after the drag it does.
  const double h = screen->view()->bounds().height();
  // The begin and end callbacks are called by hand, so the same pull can be tried inside and
  // outside a reorder without moving a row.
  screen->willBeginReorderingRow(table, queueRow(0));
  table.drag({0, static_cast<platform::CGFloat>(0.2 * h)});
  finish();
  EXPECT_TRUE(app().playerOpen);
  screen->didEndReorderingRow(table, queueRow(0));
  // Back to the top first, so that the second pull starts where the first did and differs from it
  // only in the reorder having ended.
  table.setContentOffset({0, 0});
  table.drag({0, static_cast<platform::CGFloat>(0.2 * h)});
  finish();
  EXPECT_FALSE(app().playerOpen);
}

TEST_F(PlayerQueueTest, DraggingAQueueRowByItsGripReordersTheQueue) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"});
  auto& table = *screen->mainTable;
  // The third case drops a row over the preview, so there have to be preview rows under the queue.
  ASSERT_GE(logic().autoplayQueueLength(), 1u) << "the local service's preview station";
  struct Case {
    const char* what;
    long row;
    double by;  // points the finger moves, in six steps
    std::vector<std::string> order;
  };
  // One after the other, on the same queue.
  const Case cases[] = {
      {"down two rows", 0, 2 * 57, {"Tz1Cv6Ga", "Pm9Ds3Ku", "Hb4Wn8Ry"}},
      {"up one row", 2, -57, {"Tz1Cv6Ga", "Hb4Wn8Ry", "Pm9Ds3Ku"}},
      {"into the autoplay rows: the last queue row", 0, 5 * 57, {"Hb4Wn8Ry", "Pm9Ds3Ku", "Tz1Cv6Ga"}},
      {"back where it started", 1, 0, {"Hb4Wn8Ry", "Pm9Ds3Ku", "Tz1Cv6Ga"}},
  };
  // Distances are in rows of 57 points. From Hb, Tz, Pm: row 0 moved by 114 gives Tz, Pm, Hb; row
  // 2 moved by -57 gives Tz, Hb, Pm; row 0 moved by 285 runs past the queue and stops at its last
  // row, giving Hb, Pm, Tz, which the last case leaves unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same scroll position, so that an earlier drag cannot leave the row
    // or its grip out of view.
    table.scrollToRow(queueRow(0), platform::TableViewScrollPosition::Top, false);
    table.layoutIfNeeded();
    auto cell = table.cellForRow(queueRow(c.row));
    ASSERT_TRUE(cell && cell->reorderControl()) << "queue rows show their grip";
    // Preview rows carry no grip. The check is skipped when the first of them is out of view and
    // has no cell.
    if (auto preview = table.cellForRow(previewRow(0))) EXPECT_FALSE(preview->reorderControl());
    const auto& grip = *cell->reorderControl();
    // The grip's centre is converted from its own coordinates to the window's, because the touch
    // is sent to the window.
    platform::Point at = grip.convertPointTo({grip.bounds().midX(), grip.bounds().midY()}, nullptr);
    auto touch = touchDown(*window, at);
    // Six equal moves, 0.05 seconds apart, make a drag and not one leap: 114 points are covered in
    // steps of 19.
    for (int step = 0; step < 6; ++step) {
      at.y += static_cast<platform::CGFloat>(c.by / 6);
      if (step == 5 && c.by == 0) at.y += 1;  // a finger that barely moved: held all the same
      touchMove(touch, at);
      world().advance(0.05);
    }
    // Looked at while the finger is still down; it shows that the gesture picked up the intended
    // row and did not scroll the table instead.
    ASSERT_EQ(table.liftedRow(), queueRow(c.row));
    touchUp(touch);
    finish();
    EXPECT_EQ(upcoming(), c.order);
    EXPECT_EQ(playing(), "Qk7Lm2Zx") << "a drag plays nothing";
    EXPECT_TRUE(app().playerOpen) << "nor dismisses the player";
  }
}

TEST_F(PlayerQueueTest, SwipeDeleteRemovesThatOneRow) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"});
  auto& table = *screen->mainTable;
  const auto actions = table.trailingActionsForRow(queueRow(1));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].title, "Delete");
  EXPECT_EQ(actions[0].backgroundColor, Styles_n::alertColor());
  // Index 0 is the Delete action, the only one the row offers.
  ASSERT_TRUE(table.performTrailingAction(queueRow(1), 0));
  finish();
  EXPECT_EQ(upcoming(), (std::vector<std::string>{"Hb4Wn8Ry", "Pm9Ds3Ku"}));
  EXPECT_EQ(table.numberOfRows(VideoPlayerVC::kQueueSection), 2);
  // The table's own row update has to agree with the shortened queue: three rows before, one
  // deleted, two reported after.
  EXPECT_EQ(table.updateErrorCount(), 0);
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
}

TEST_F(PlayerQueueTest, BulkEditingCountsKeepsItsSelectionAndCancelRemovesNothing) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb"});
  auto& table = *screen->mainTable;
  // "Edit Queue" in the options sheet starts it: the removal bar stands in for the controls.
  screen->showPlayerOptions();
  finish();
  // The sheet is looked for on the screen in front at this moment, which finish has let settle.
  auto sheet = shownModal(Util_n::currentVC());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->getActions().size(), 2u);
  ASSERT_EQ(sheet->getActions()[1].label, VideoPlayerVC::kEditQueueTitle);
  sheet->handleActionAt(1);
  finish();
  ASSERT_TRUE(screen->isBulkEditing());
  EXPECT_TRUE(screen->editingControls->isShown());
  EXPECT_EQ(screen->editingControls->alpha(), 1);
  EXPECT_EQ(screen->controls->alpha(), 0);
  EXPECT_EQ(removeTitle(*screen), VPlayerEditingControls::kCancelTitle);
  EXPECT_EQ(screen->mainTable->contentInset().bottom,
            VPlayerEditingControls::height() - VPlayerControls::bottomSafeArea());
  // During an edit a tap toggles a row and plays nothing. Three rows chosen turn the button from
  // Cancel into "Remove 3", and the same three taps further down turn it back.
  for (long row : {0, 2, 3}) table.tapRow(queueRow(row));
  EXPECT_EQ(removeTitle(*screen), "Remove 3");
  table.tapRow(IndexPath::forRow(0, VideoPlayerVC::kCardSection));
  EXPECT_EQ(table.indexPathsForSelectedRows().size(), 3u) << "other sections take no selection";
  // A queue change keeps the selection by id.
  logic().addToQueue(Value::array({song("Ju3Kp7Ve")}));
  finish();
  EXPECT_EQ(table.indexPathsForSelectedRows(), (std::vector<IndexPath>{queueRow(0), queueRow(2), queueRow(3)}));
  EXPECT_EQ(removeTitle(*screen), "Remove 3");
  for (long row : {0, 2, 3}) table.tapRow(queueRow(row));
  EXPECT_EQ(removeTitle(*screen), VPlayerEditingControls::kCancelTitle);
  // "Cancel" ends bulk editing and removes nothing.
  const auto before = upcoming();
  // One button serves both ends of an edit: with nothing chosen it cancels, with rows chosen it
  // removes them.
  screen->editingControls->remove->sendActions(platform::kControlEventTouchUpInside);
  finish();
  EXPECT_FALSE(screen->isBulkEditing());
  EXPECT_EQ(upcoming(), before);
  EXPECT_EQ(screen->controls->alpha(), 1);
  EXPECT_FALSE(screen->editingControls->isShown());
  // Selected rows go with the removal button.
  screen->startEditingQueue();
  finish();
  // From Hb, Tz, Pm, Xn, Ju, rows 1 and 2 are Tz1Cv6Ga and Pm9Ds3Ku, which leaves Hb, Xn, Ju.
  for (long row : {1, 2}) table.tapRow(queueRow(row));
  EXPECT_EQ(removeTitle(*screen), "Remove 2");
  screen->editingControls->remove->sendActions(platform::kControlEventTouchUpInside);
  finish();
  EXPECT_EQ(upcoming(), (std::vector<std::string>{"Hb4Wn8Ry", "Xn5Fq2Lb", "Ju3Kp7Ve"}));
  EXPECT_EQ(removeTitle(*screen), VPlayerEditingControls::kCancelTitle);
  // The removed songs queued again: the next edit starts with nothing chosen, and so does the
  // one after an edit ended without removing.
  logic().addToQueue(Value::array({song("Tz1Cv6Ga"), song("Pm9Ds3Ku")}));
  finish();
  // The first round opens an edit after a removal, chooses row 3, the queued again Tz1Cv6Ga, and
  // cancels. The second opens one after that cancel; a choice remembered by id would show up in
  // either.
  for (bool afterCancel : {false, true}) {
    SCOPED_TRACE(afterCancel);
    screen->startEditingQueue();
    finish();
    EXPECT_TRUE(table.indexPathsForSelectedRows().empty());
    EXPECT_EQ(removeTitle(*screen), VPlayerEditingControls::kCancelTitle);
    if (afterCancel) continue;
    table.tapRow(queueRow(3));
    EXPECT_EQ(removeTitle(*screen), "Remove 1");
    screen->endBulkEditingViaCancel(true);
    finish();
  }
  EXPECT_EQ(upcoming(), (std::vector<std::string>{"Hb4Wn8Ry", "Xn5Fq2Lb", "Ju3Kp7Ve", "Tz1Cv6Ga", "Pm9Ds3Ku"}));
}

TEST_F(PlayerQueueTest, AChosenSongThatStartsPlayingDuringTheEditIsNotChosenLater) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"});
  auto& table = *screen->mainTable;
  screen->startEditingQueue();
  finish();
  table.tapRow(queueRow(0));
  EXPECT_EQ(removeTitle(*screen), "Remove 1");
  // The chosen song starts playing while the edit is open: it left the queue, and with it the
  // choice.
  logic().playNext();
  finish();
  ASSERT_EQ(playing(), "Hb4Wn8Ry");
  // Asked of the logic and not the table: the remembered choice itself has to be gone, as it would
  // otherwise be applied when the id returns to the queue.
  EXPECT_TRUE(logic().getIndexesToSelect().empty());
  screen->endBulkEditingViaCancel(true);
  finish();
  // Played on and queued again (past the question about songs already queued), it is not
  // chosen in the next edit.
  logic().playNext();
  finish();
  logic().addToQueue(Value::array({song("Hb4Wn8Ry")}), 0, true, QueueThrough::Append);
  finish();
  ASSERT_EQ(upcoming(), (std::vector<std::string>{"Hb4Wn8Ry"}));
  screen->startEditingQueue();
  finish();
  EXPECT_TRUE(table.indexPathsForSelectedRows().empty());
  EXPECT_EQ(removeTitle(*screen), VPlayerEditingControls::kCancelTitle);
  screen->endBulkEditingViaCancel(true);
  finish();
}

TEST_F(PlayerQueueTest, LibraryAndDownloadChangesRedrawOnlyTheRowsTheyConcern) {
  auto screen = openWith({"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"});
  auto& table = *screen->mainTable;
  // Only visible rows are dimmed and read back, so the three queue rows have to be in view.
  table.scrollRectToVisible(table.rectForSection(VideoPlayerVC::kQueueSection), false);
  table.layoutIfNeeded();
  auto& center = platform::World::current().notifications();
  // The ids travel as one comma-separated string, so a match has to be found inside a list such as
  // "x1,Tz1Cv6Ga".
  const auto library = [](const char* ids) {
    return Value{{"status", "success"}, {"type", "song"}, {"typeIDs", ids}};
  };
  struct Case {
    const char* name;
    int secondOption;
    const char* notification;
    Value info;
    std::vector<long> redrawn;
  };
  const std::vector<long> all{0, 1, 2};
  // The queue rows are Hb, Tz, Pm, so Tz1Cv6Ga is row 1 and Pm9Ds3Ku row 2. A match redraws that
  // row alone, while an id that is not queued redraws the three of them. A library change with no
  // ids, or with another button chosen as the cells' second option, redraws nothing.
  for (const Case& c : {Case{"library, like button, one row", 2, VideoPlayerVC::kLibraryUpdated,
                             library("x1,Tz1Cv6Ga"), {1}},
                        Case{"library, like button, no row", 2, VideoPlayerVC::kLibraryUpdated, library("x1"), all},
                        Case{"library, other button", 1, VideoPlayerVC::kLibraryUpdated, library("Tz1Cv6Ga"), {}},
                        Case{"library, no ids", 2, VideoPlayerVC::kLibraryUpdated, library(""), {}},
                        Case{"download, one row", 2, "com.melvo.downloadmgr.downloadstatuschange",
                             Value{{"songid", "Pm9Ds3Ku"}}, {2}},
                        Case{"download, no row", 2, "com.melvo.downloadmgr.songDeleted", Value{{"songid", "x1"}}, all}}) {
    SCOPED_TRACE(c.name);
    Settings::singleton().setCellSecondOptionProperty(c.secondOption);
    // Dimmed anew in each round, because the rows redrawn by the case before are back at alpha 1.
    dimQueueRows(*screen);
    center.post(c.notification, nullptr, c.info);
    table.layoutIfNeeded();
    EXPECT_EQ(redrawnQueueRows(*screen), c.redrawn);
  }
  // While bulk editing a matching row is left as it is.
  Settings::singleton().setCellSecondOptionProperty(2);
  screen->startEditingQueue();
  finish();
  // Dimmed after the edit has opened, so that any redraw caused by opening it is not counted
  // against the notification.
  dimQueueRows(*screen);
  center.post(VideoPlayerVC::kLibraryUpdated, nullptr, library("Tz1Cv6Ga"));
  EXPECT_TRUE(redrawnQueueRows(*screen).empty());
}

}  // namespace
}  // namespace melvo::test
