// Editing the user's own playlist on its page: the swipe "Delete" (own, online, list rows only),
// the service told at once and the song put back when it cannot be, the last song taking its
// section with it, Cancel or leaving bringing the old order back without a request, and the
// save of an edited order.
#include <gtest/gtest.h>

#include "content/module_sections.h"
#include "detail/detail_fixture.h"
#include "detail/playlist_vc.h"
#include "library/library_manager.h"
#include "library/user_playlist_manager.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// SetUp puts this id in the library, and that is what makes a page opened with it the user's own;
// "9100001" is never added.
constexpr const char* kOwnId = "own1";

class PlaylistEditingTest : public DetailTest {
 protected:
  // The playlist manager has to exist before the playlist is added, because it learns of playlists
  // by following the library. The final assert stops a test early if the playlist was not taken as
  // the user's, since the editing checks depend on it.
  void SetUp() override {
    DetailTest::SetUp();
    UserPlaylistManager::getSingleton();  // follows the library from now on
    MyLibraryManager::sharedManager().addPlaylistsToLibrary(Value::array(
        {Value{{"id", kOwnId}, {"title", "Road Trip"}, {"type", "playlist"}, {"more_info", {{"contents", "a,b,c"}}}}}));
    settle();
    ASSERT_TRUE(UserPlaylistManager::getSingleton().isUserPlaylist(kOwnId));
  }
  // Opens a playlist page through the factory with songs e0, e1 and so on. The songs come from the
  // reply scripted here, not from the "a,b,c" stored in the library, so a test picks its own list
  // length.
  std::shared_ptr<PlaylistVC> open(const std::string& id, int songs) {
    Value list = Value::array();
    for (int i = 0; i < songs; ++i) list.push_back(detailSong("e" + std::to_string(i), "Song " + std::to_string(i)));
    const Value reply = {{"id", id},
                         {"title", "Road Trip"},
                         {"type", "playlist"},
                         {"list", list},
                         {"list_count", std::to_string(songs)},
                         {"modules", {{"list", detailModule("list", 1, "")}}}};
    // Queued before the page is made and shown, so that its details request finds this reply.
    service.script(PlaylistVC::kPlaylistMethod, ScriptedReply::json(reply));
    const Value tile = {{"id", id}, {"type", "playlist"}, {"title", "Road Trip"}};
    auto page = std::dynamic_pointer_cast<PlaylistVC>(DetailPageFactory::getViewType(20, tile, nullptr, root, nullptr));
    nc->push(page, false);
    page->view();
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a page.
    EXPECT_TRUE(waitFor([&] { return page->endReached(); }));
    // Lays out the rows so that the tests can act on them straight away.
    page->mainTable->layoutIfNeeded();
    return page;
  }
  // Reads the page's own song list, not the table's cells; tests that care about the table compare
  // its row or section count separately.
  static std::vector<std::string> ids(const PlaylistVC& page) {
    std::vector<std::string> out;
    for (const auto& song : page.songs()) out.push_back(MediaUtil_n::idFor(song));
    return out;
  }
  // A dialog may be presented by the navigation controller or by the page itself, so both are
  // asked. Null means that none is showing.
  platform::ViewControllerPtr shownDialog(const std::shared_ptr<PlaylistVC>& page) {
    world().runUntilIdle();
    return nc->presentedViewController() ? nc->presentedViewController() : page->presentedViewController();
  }
};

TEST_F(PlaylistEditingTest, OnlyRowsOfTheUsersOwnListOfferDelete) {
  auto own = open(kOwnId, 3);
  const auto actions = own->mainTable->trailingActionsForRow(platform::IndexPath::forRow(1, 0));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].title, "Delete");
  nc->pop(false);
  auto other = open("9100001", 3);
  EXPECT_FALSE(other->isUserPlaylist());
  EXPECT_TRUE(other->mainTable->trailingActionsForRow(platform::IndexPath::forRow(1, 0)).empty());
  // The page's own answer is checked beside the table's, so the swipe is refused at both levels.
  EXPECT_FALSE(other->canEditRow(*other->mainTable, platform::IndexPath::forRow(0, 0)));
}

TEST_F(PlaylistEditingTest, ADeletedRowIsToldToTheServiceAndComesBackWhenItCannotBe) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::vector<std::string> after;
    bool dialog;
  };
  // The dropped connection is scripted with always(), so a repeated request fails too and the song
  // has to come back.
  const Case cases[] = {
      {"removed", ScriptedReply::json(Value{{"status", "success"}, {"details", {{"id", kOwnId}}}}), {"e0", "e2"}, false},
      {"the service unreachable", ScriptedReply::dropConnection().always(), {"e0", "e1", "e2"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before open(), which scripts a reply of its own that must stay in the queue.
    service.clearScripts();
    service.clearRequests();
    auto page = open(kOwnId, 3);
    service.script(PlaylistVC::kRemoveMethod, c.reply);
    ASSERT_TRUE(page->mainTable->performTrailingAction(platform::IndexPath::forRow(1, 0), 0));
    // Checked before anything is run or waited for: the row leaves the list without waiting for
    // the service.
    EXPECT_EQ(ids(*page), (std::vector<std::string>{"e0", "e2"})) << "gone from the page at once";
    // Waits for both the end of the deletion and the arrival of a request, so the checks below
    // have something to read.
    ASSERT_TRUE(waitFor([&] { return !page->isDeletingRow() && !service.requestsFor(PlaylistVC::kRemoveMethod).empty(); }));
    settle();
    const auto sent = service.requestsFor(PlaylistVC::kRemoveMethod);
    // At least one, because a failing removal may be sent more than once; the first is enough to
    // check the parameters.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].param("listid"), kOwnId);
    EXPECT_EQ(sent[0].param("pid"), "e1");
    EXPECT_EQ(ids(*page), c.after);
    // The row count must agree with the song list after the song is put back as well as after it
    // is removed.
    EXPECT_EQ(page->numberOfRows(*page->mainTable, 0), static_cast<long>(c.after.size()));
    auto dialog = shownDialog(page);
    EXPECT_EQ(dialog != nullptr, c.dialog);
    if (dialog) {
      EXPECT_NE(platform::describeTree(dialog->view()).find("couldn't remove this song"), std::string::npos);
      // The dialog is closed so that it does not stay over the page of a later case.
      dialog->dismiss(false);
      world().runUntilIdle();
    }
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(PlaylistEditingTest, DeletingTheLastSongTakesItsSectionAndShowsTheEmptyState) {
  auto page = open(kOwnId, 1);
  service.script(PlaylistVC::kRemoveMethod, ScriptedReply::json(Value{{"status", "success"}}));
  ASSERT_TRUE(page->mainTable->performTrailingAction(platform::IndexPath::forRow(0, 0), 0));
  // The empty state is expected at once, before the service has answered.
  EXPECT_TRUE(page->isEmptyState());
  settle();
  EXPECT_TRUE(ids(*page).empty());
  // The left side is what the table believes, the right what the page reports. They differ if the
  // song's section leaves the page's data without being deleted from the table.
  EXPECT_EQ(page->mainTable->numberOfSections(), page->numberOfSections(*page->mainTable));
}

TEST_F(PlaylistEditingTest, CancelAndLeavingBringTheOldOrderBackAndSendNothing) {
  // Both ways out of edit mode must end in the same state, so they share all the checks.
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "leaving" : "cancel");
    auto page = open(kOwnId, 3);
    page->beginEditing();
    ASSERT_TRUE(page->mainTable->isEditing());
    // The target row is counted after the song is taken out: moving row 0 to row 2 turns e0, e1,
    // e2 into e1, e2, e0.
    ASSERT_TRUE(page->mainTable->reorderRow(platform::IndexPath::forRow(0, 0), platform::IndexPath::forRow(2, 0)));
    EXPECT_EQ(ids(*page), (std::vector<std::string>{"e1", "e2", "e0"}));
    if (leave) {
      // The local pointer keeps the page alive after the pop, so its order can still be read
      // below.
      nc->pop(false);
    } else {
      page->cancelEditingTapped();
    }
    world().runUntilIdle();
    EXPECT_FALSE(page->mainTable->isEditing());
    EXPECT_EQ(ids(*page), (std::vector<std::string>{"e0", "e1", "e2"}));
    EXPECT_TRUE(service.requestsFor("playlist.save").empty());
    if (!leave) nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(PlaylistEditingTest, ASongDraggedByItsGripWhileEditingTakesItsNewPlace) {
  auto page = open(kOwnId, 4);
  auto& table = *page->mainTable;
  const platform::IndexPath first = platform::IndexPath::forRow(0, 0);
  // The first row is brought into view so that the table has a cell for it.
  table.scrollToRow(first, platform::TableViewScrollPosition::Top, false);
  table.layoutIfNeeded();
  ASSERT_TRUE(table.cellForRow(first));
  EXPECT_FALSE(table.cellForRow(first)->reorderControl()) << "no grip outside edit mode";
  page->beginEditing();
  // Lets the change to edit mode play out before row positions are measured.
  world().advance(1.0);
  table.layoutIfNeeded();
  // Drag distances are given in row heights measured from the table, so the cases hold whatever
  // height the rows have.
  const platform::CGFloat row = table.rectForRow(first).height();
  // The first song two rows down, then the last one dragged past the end of the list.
  struct Case {
    long from;
    double by;
    std::vector<std::string> order;
  };
  // The second case starts from the order the first one left, e1, e2, e0, e3. Its row 1 is
  // therefore e2, and six rows down is well past the end, so the song settles last: e1, e0, e3,
  // e2.
  for (const Case& c : {Case{0, 2 * row, {"e1", "e2", "e0", "e3"}}, Case{1, 6 * row, {"e1", "e0", "e3", "e2"}}}) {
    auto cell = table.cellForRow(platform::IndexPath::forRow(c.from, 0));
    ASSERT_TRUE(cell && cell->reorderControl()) << "the list's songs show their grip while editing";
    const auto& grip = *cell->reorderControl();
    // Converting to nullptr gives window coordinates, which is where the touch is made.
    platform::Point at = grip.convertPointTo({grip.bounds().midX(), grip.bounds().midY()}, nullptr);
    auto touch = touchDown(*window, at);
    // The distance is split into six moves with time passing between them, so that the table sees
    // a drag and not a single jump.
    for (int step = 0; step < 6; ++step) {
      at.y += static_cast<platform::CGFloat>(c.by / 6);
      touchMove(touch, at);
      world().advance(0.05);
    }
    // Shows that the grip really picked the row up; without this a failed lift would look like a
    // wrong order.
    ASSERT_TRUE(table.liftedRow());
    touchUp(touch);
    world().advance(1.0);
    world().runUntilIdle();
    EXPECT_EQ(ids(*page), c.order);
    EXPECT_EQ(table.updateErrorCount(), 0) << table.lastError();
  }
  EXPECT_TRUE(service.requestsFor("playlist.save").empty()) << "nothing is sent for a move";
  page->cancelEditingTapped();
  world().runUntilIdle();
  // Cancel undoes both drags together, back to the order at beginEditing() and not to the one
  // before the last move.
  EXPECT_EQ(ids(*page), (std::vector<std::string>{"e0", "e1", "e2", "e3"}));
}

TEST_F(PlaylistEditingTest, SavingSendsTheNewOrderAndKeepsItOnlyWhenTheServiceTakesIt) {
  struct Case {
    const char* what;
    ScriptedReply reply;
    std::vector<std::string> after;
    bool alert;
  };
  const Case cases[] = {
      {"saved", ScriptedReply::json(Value{{"details", {{"id", kOwnId}, {"title", "Road Trip"}}}}), {"e1", "e2", "e0"},
       false},
      {"dropped", ScriptedReply::dropConnection(), {"e0", "e1", "e2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed for the count of exactly one save per case.
    service.clearRequests();
    auto page = open(kOwnId, 3);
    page->beginEditing();
    ASSERT_TRUE(page->mainTable->reorderRow(platform::IndexPath::forRow(0, 0), platform::IndexPath::forRow(2, 0)));
    service.script("playlist.save", c.reply);
    // Despite its name, this is the call that sends the edited order as "playlist.save".
    page->saveEditsViaDelete();
    settle();
    world().runUntilIdle();
    const auto saves = service.requestsFor("playlist.save");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].param("listid"), kOwnId);
    const std::string contents = saves[0].param("contents").value_or("");
    // The order in the sent contents is read from positions: after the move e2 stands before e0,
    // while in the old order e0 came first.
    EXPECT_LT(contents.find("e2"), contents.find("e0")) << contents;
    EXPECT_EQ(saves[0].param("n"), "3");
    // Edit mode ends whether or not the save succeeds; the songs alone tell the two cases apart,
    // along with the dialog.
    EXPECT_FALSE(page->mainTable->isEditing());
    EXPECT_EQ(ids(*page), c.after);
    auto dialog = shownDialog(page);
    EXPECT_EQ(dialog != nullptr, c.alert);
    if (dialog) dialog->dismiss(false);
    world().runUntilIdle();
    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

}  // namespace
}  // namespace melvo::test
