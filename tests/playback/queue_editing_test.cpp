// Editing the play queue: replace, append, play next, the duplicate question, removing and
// moving rows of the queue editor, clearing to the history, and the stored queue after each.
#include "platform/storage/user_defaults.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "playback/melvo_streamer.h"
#include "playback_fixture.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

using platform::IndexPath;

// Adds views of the stored queue to the playback fixture, so that a test can compare what an edit
// wrote to disk with what the player holds in memory.
class QueueEditingTest : public PlaybackTest {
 protected:
  // A missing key and a stored empty list both give an empty result. A test that must tell them
  // apart reads stored() itself.
  std::vector<std::string> storedIds(const char* key) {
    const auto v = stored(key);
    return v ? ids(*v) : std::vector<std::string>{};
  }
  // The stored queue matches the live one: every edit ends by writing it.
  void expectStoredMatchesLive() {
    EXPECT_EQ(storedIds(PlayerLogic::kOriginalQueueKey), ids(player().originalQueue()));
    EXPECT_EQ(storedIds(PlayerLogic::kPlayerQueueKey), ids(player().playerQueue()));
    // Compares the whole record and not just its id. A missing entry counts as a null value.
    EXPECT_EQ(stored(PlayerLogic::kNowPlayingKey).value_or(Value()), player().getNowPlaying());
  }
  // The numbers should run from 0 without gaps in the order of the original queue. Adding,
  // removing and moving all have to renumber, or later lookups by position would meet stale
  // values.
  std::vector<std::int64_t> originalIndexes() {
    std::vector<std::int64_t> out;
    for (const auto& item : player().originalQueue()) out.push_back((*item)["originalIndex"].get<std::int64_t>());
    return out;
  }
};

TEST_F(QueueEditingTest, ReplaceStartsAtThePlayableItemAfterCleaning) {
  player().addToQueue(songs({"old"}));
  Value list = Value::array({unplayable("A"), song("B"), song("C")});
  // Without a handler the replace also adds the new list itself; with one, as in
  // ReplaceWithAHandlerLeavesTheAddingToIt, it only clears and answers.
  player().replaceQueue(list, 2, nullptr);
  // [A, B, C] at 2 is C; cleaned to [B, C] the index follows C's id.
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "C");
  EXPECT_EQ(ids(player().originalQueue()), strings({"B", "C"}));
  // C is the last item of the cleaned list, so nothing is upcoming although B is still in the
  // original order.
  EXPECT_EQ(ids(player().playerQueue()), strings({}));
  expectStoredMatchesLive();
}

TEST_F(QueueEditingTest, ReplaceWithNothingPlayableKeepsTheQueueAndShowsTheUnavailableDialog) {
  player().addToQueue(songs({"a", "b"}));
  screens->viewType = ViewType::AlbumPage;
  screens->details = Value{{"id", "alb"}, {"type", "album"}};
  // Starts as true, so the check for false also proves that the handler was called.
  bool answered = true;
  player().replaceQueue(Value::array({unplayable("x")}), 0, [&](bool ok) { answered = ok; });
  EXPECT_FALSE(answered);
  ASSERT_EQ(dialogs->unavailable.size(), 1u);
  // On an album page the dialog is about the page's own record, alb. On the home screen below
  // there is no such record to show, so it gets the first item of the refused list, x.
  EXPECT_EQ(dialogs->unavailable[0].value("id", ""), "alb");
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "a");

  screens->viewType = ViewType::Home;
  player().replaceQueue(Value::array({unplayable("x")}));
  ASSERT_EQ(dialogs->unavailable.size(), 2u);
  EXPECT_EQ(dialogs->unavailable[1].value("id", ""), "x");
}

TEST_F(QueueEditingTest, ReplaceWithAHandlerLeavesTheAddingToIt) {
  player().addToQueue(songs({"a"}));
  std::vector<bool> answers;
  // The handler is told true after the old queue has gone. The song b is not queued by the call,
  // which is why the queue is empty afterwards.
  player().replaceQueue(songs({"b"}), 0, [&](bool ok) { answers.push_back(ok); });
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(player().isEmpty());
}

TEST_F(QueueEditingTest, AppendAndPlayNext) {
  player().addToQueue(songs({"a", "b", "c"}));
  // Play next puts the new songs, in their given order, straight after the playing item. In the
  // original order they still go to the end, so x and y get the numbers 3 and 4.
  player().addToQueue(songs({"x", "y"}), QueueThrough::PlayNext);
  EXPECT_EQ(ids(player().playerQueue()), strings({"x", "y", "b", "c"}));
  EXPECT_EQ(ids(player().originalQueue()), strings({"a", "b", "c", "x", "y"}));
  EXPECT_EQ(originalIndexes(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  player().addToQueue(songs({"z"}));
  EXPECT_EQ(ids(player().playerQueue()), strings({"x", "y", "b", "c", "z"}));
  // The number continues from the original order, which has six songs by now, and not from the
  // position among the five upcoming ones.
  EXPECT_EQ((*player().playerQueue().back())["originalIndex"], 5);
  expectStoredMatchesLive();
}

TEST_F(QueueEditingTest, AnAddOfNothingPlayableChangesNothing) {
  player().addToQueue(songs({"a"}));
  // Starts after the first add, so an empty record means that the refused add posted nothing.
  world().notifications().startRecording();
  bool completed = false;
  Value noId = song("");
  // Three kinds of entry are refused: a song that may not be played, one with an empty id and a
  // value that is not a record at all. With nothing left, the completion is not called either.
  player().addToQueue(Value::array({unplayable("u"), noId, 5}), 0, false, 0, [&] { completed = true; });
  EXPECT_FALSE(completed);
  EXPECT_TRUE(world().notifications().recorded().empty());
  EXPECT_EQ(player().originalQueue().size(), 1u);
}

TEST_F(QueueEditingTest, CleaningFillsVersionAndTakesDownloadedRecordsAndReferrers) {
  // The version to fill in for songs that bring none: the song that has version 2 keeps it, and p
  // gets 4.
  const Value version("4");
  UserData::singleton().setSong_version(&version);
  Value withVersion = song("v");
  withVersion["song_object_version"] = "2";
  // Two library records with a local path. The one with cache state 3 replaces the incoming song,
  // while the one with state 1 is ignored, so p must come out without a local path.
  library->downloaded["d"] = Value{{"id", "d"}, {"cachestate", 3}, {"localmediapath", "d.mp3"},
                                   {"more_info", {{"rights", {{"code", "0"}}}}}};
  library->downloaded["p"] = Value{{"id", "p"}, {"cachestate", 1}, {"localmediapath", "p.part"}};
  Value first = song("first");
  // The referrer sits on the upcoming song, not on the playing one. Songs cleaned later take it
  // over from the queue: the id under the same key, the source view under the key origin.
  first["referrer_id"] = "ref-1";
  first["source_view"] = "home";
  player().addToQueue(Value::array({song("now"), first}));

  Value tracked = song("d");
  // Set on the incoming song only, to show that it survives when the library's record takes the
  // song's place.
  tracked["top_src"] = Value{{"screen_name", "home"}};
  const QueueList cleaned = player().getCleanArrayToAdd(Value::array({withVersion, tracked, song("p")}));
  ASSERT_EQ(cleaned.size(), 3u);
  EXPECT_EQ((*cleaned[0])["song_object_version"], "2");
  EXPECT_EQ((*cleaned[1]).value("localmediapath", ""), "d.mp3");
  EXPECT_EQ((*cleaned[1])["top_src"]["screen_name"], "home");
  EXPECT_FALSE((*cleaned[2]).contains("localmediapath"));
  EXPECT_EQ((*cleaned[2])["song_object_version"], "4");
  EXPECT_EQ((*cleaned[0]).value("referrer_id", ""), "ref-1");
  EXPECT_EQ((*cleaned[0]).value("origin", ""), "home");
}

TEST_F(QueueEditingTest, DuplicateQuestionForOneSongOneEpisodeAndMany) {
  player().addToQueue(songs({"a", "b"}));
  Value episode = song("e", "Host", "episode");
  // The third argument adds without asking about duplicates. The episode joins the queue this way
  // so that the second case below can find it there.
  player().addToQueue(Value::array({episode}), 0, true, 0);

  struct Case {
    Value list;
    const char* title;
    const char* message;
    const char* skip;
  };
  // The wording depends on how many of the songs are already queued, not on how many are added:
  // one hit among three gives the singular title, two hits the plural.
  const std::vector<Case> cases = {
      {songs({"a", "n1", "n2"}), "Duplicate Song", "This song is already in your queue.", "Skip Duplicate"},
      {Value::array({episode}), "Duplicate Episode", "This episode is already in your queue.", "Skip Duplicate"},
      {songs({"a", "b", "n3"}), "Duplicate Tracks", "Some of these are already in your queue.", "Skip Duplicates"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const auto before = player().originalQueue().size();
    player().addToQueue(c.list);
    // Asking must not change the queue; the songs wait until an action is chosen. As no case here
    // answers, all three start from the same queue.
    EXPECT_EQ(player().originalQueue().size(), before);
    ASSERT_FALSE(dialogs->dialogs.empty());
    const QueueDialog& d = dialogs->dialogs.back();
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.message, c.message);
    ASSERT_EQ(d.actions.size(), 2u);
    EXPECT_EQ(d.actions[0].label, "Add Again");
    EXPECT_EQ(d.actions[0].style, QueueDialogActionSubtle);
    EXPECT_EQ(d.actions[1].label, c.skip);
    EXPECT_EQ(d.actions[1].style, QueueDialogActionHighlight);
  }
}

TEST_F(QueueEditingTest, DuplicateAnswersAddAllOrOnlyTheNewOnes) {
  player().addToQueue(songs({"a", "b"}));
  // The song a is the playing one and not in the upcoming list, so this shows that the playing
  // item counts as a duplicate too.
  player().addToQueue(songs({"a", "n1", "n2"}));
  dialogs->choose("Skip Duplicate");
  // Skipping drops only the duplicate: n1 and n2 still go in, in their order. Adding again takes
  // the whole list, which puts a second a behind them.
  EXPECT_EQ(ids(player().playerQueue()), strings({"b", "n1", "n2"}));
  player().addToQueue(songs({"a", "n3"}));
  dialogs->choose("Add Again");
  EXPECT_EQ(ids(player().playerQueue()), strings({"b", "n1", "n2", "a", "n3"}));
  expectStoredMatchesLive();
}

TEST_F(QueueEditingTest, ShuffleOnAddsInAShuffledOrderAndStartsTheJumpItem) {
  // Stored before the restart because the new player takes its shuffle mode from the defaults when
  // it is created.
  platform::UserDefaults::standard().set(PlayerLogic::kShuffleStateDefault, "1");
  restart();
  ASSERT_TRUE(player().isShuffle());
  Value many = Value::array();
  for (int i = 0; i < 40; ++i) many.push_back(song("s" + std::to_string(i)));
  player().addToQueue(many, 7, false, 0);
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "s7");
  // The jump item is taken out of the 40 songs to play first, and the other 39 are upcoming in
  // shuffled order.
  EXPECT_EQ(player().queueLength(), 39u);
  EXPECT_TRUE(player().isShuffle());
  // The unshuffled order stays as given.
  EXPECT_EQ(ids(player().originalQueue())[7], "s7");
}

TEST_F(QueueEditingTest, SelectionAnswersEveryRowOfTheSelectedIds) {
  player().addToQueue(songs({"now", "a", "b", "a", "c"}), 0, true, 0);
  // Upcoming rows: a, b, a, c.
  player().addToSelectedItems(0);
  player().addToSelectedItems(1);
  // A row beyond the list is ignored.
  player().addToSelectedItems(99);
  // Selection works by id: choosing rows 0 and 1 selects a and b, and row 2 comes along because it
  // holds a as well. Removing row 2 below therefore clears row 0 too and leaves only b.
  EXPECT_EQ(player().getIndexesToSelect(), (std::vector<std::size_t>{0, 1, 2}));
  player().removeFromSelectedItems(2);
  EXPECT_EQ(player().getIndexesToSelect(), (std::vector<std::size_t>{1}));
}

// A queue table whose rows are the upcoming items, as the player's editor shows them.
struct QueueTableSource : platform::TableViewDataSource {
  // Reads the live queue, so the table's row count changes as soon as the player edits its list. A
  // batch update must delete exactly as many rows as the queue lost.
  long numberOfRows(platform::TableView&, long) override {
    return static_cast<long>(PlayerLogic::singleton().queueLength());
  }
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const IndexPath& path) override {
    return table.dequeueReusableCell("row", path);
  }
};

TEST_F(QueueEditingTest, RemovingRowsTakesExactlyThoseRowsInOneTableUpdate) {
  player().addToQueue(songs({"now", "a", "b", "a", "c"}), 0, true, 0);
  // The fixture's songs cannot be streamed: the streamer's failure must not move the queue on
  // while the table's rows are still moving.
  player().streamer().setDelegate(nullptr);
  auto table = platform::View::make<platform::TableView>(platform::Rect{0, 0, 320, 600});
  auto source = std::make_shared<QueueTableSource>();
  // The cell class has to be registered before the reload, since cellForRow() dequeues by this
  // identifier.
  table->registerClass<platform::TableViewCell>("row");
  table->setDataSource(source);
  table->reloadData();
  // Starts once the queue is built, so that the single queue change expected below belongs to the
  // removal.
  world().notifications().startRecording();
  // Row 2 is the second a, and row 9 does not exist and is skipped. Going by id would take the
  // wrong copy or both, so the first a must survive in both lists.
  player().removeFromQueue({IndexPath::forRow(2, 0), IndexPath::forRow(9, 0)}, table.get(), true);
  world().advance(platform::TableView::kRowAnimationDuration);  // the batch completes when its rows have moved
  EXPECT_EQ(ids(player().playerQueue()), strings({"a", "b", "c"}));
  EXPECT_EQ(ids(player().originalQueue()), strings({"now", "a", "b", "c"}));
  EXPECT_EQ(originalIndexes(), (std::vector<std::int64_t>{0, 1, 2, 3}));
  // Zero means that the rows deleted in the batch agreed with the count the data source reported
  // afterwards.
  EXPECT_EQ(table->updateErrorCount(), 0);
  ASSERT_EQ(world().notifications().recorded().size(), 1u);
  EXPECT_EQ(world().notifications().recorded()[0].name, PlayerLogic::kQueueChange);
  EXPECT_EQ(table->numberOfRows(0), 3);
  expectStoredMatchesLive();
}

TEST_F(QueueEditingTest, RemovingAQueuedCopyOfThePlayingSongKeepsItsEntry) {
  player().addToQueue(songs({"x", "y"}));
  player().addToQueue(songs({"x"}), 0, true, 0);
  // The original order is x, y, x with the first x playing, and row 1 is the copy at the end.
  // Taking the first entry with a matching id would remove the playing song's own entry and leave
  // the current index pointing at the wrong song.
  player().removeFromQueue({IndexPath::forRow(1, 0)}, nullptr, false);
  EXPECT_EQ(ids(player().playerQueue()), strings({"y"}));
  EXPECT_EQ(ids(player().originalQueue()), strings({"x", "y"}));
  EXPECT_EQ(player().currentIndex(), 0u);
}

TEST_F(QueueEditingTest, RemovingEveryUpcomingRowLeavesTheListEmpty) {
  player().addToQueue(songs({"now", "a", "b"}));
  // Both rows are named by their positions before the edit, so removing one must not shift the
  // meaning of the other. A null table means that no rows are animated.
  player().removeFromQueue({IndexPath::forRow(0, 0), IndexPath::forRow(1, 0)}, nullptr, true);
  EXPECT_EQ(player().queueLength(), 0u);
  EXPECT_EQ(ids(player().originalQueue()), strings({"now"}));
  expectStoredMatchesLive();
}

TEST_F(QueueEditingTest, MovingRowsMirrorsTheUnshuffledOrderAndRenumbers) {
  player().addToQueue(songs({"now", "a", "b", "c"}));
  // The original order follows the move only behind the playing item, which stays at 0, and the
  // numbers are then given out anew.
  player().moveTrack(IndexPath::forRow(2, 0), IndexPath::forRow(0, 0));
  EXPECT_EQ(ids(player().playerQueue()), strings({"c", "a", "b"}));
  EXPECT_EQ(ids(player().originalQueue()), strings({"now", "c", "a", "b"}));
  EXPECT_EQ(originalIndexes(), (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(player().currentIndex(), 0u);
  // A target beyond the end is taken as the last position, so c goes behind b.
  player().moveTrack(IndexPath::forRow(0, 0), IndexPath::forRow(7, 0));
  EXPECT_EQ(ids(player().playerQueue()), strings({"a", "b", "c"}));
  EXPECT_EQ(ids(player().originalQueue()), strings({"now", "a", "b", "c"}));
  expectStoredMatchesLive();
}

TEST_F(QueueEditingTest, MovingAWrappedRowKeepsTheCurrentIndexOnThePlayingItem) {
  // Repeat is switched on through the stored state and a restart, so it already applies when the
  // songs are added.
  platform::UserDefaults::standard().set(PlayerLogic::kLoopStateDefault, "1");
  restart();
  player().addToQueue(songs({"a", "b", "c"}));
  player().setNowPlaying(1);  // c plays; with repeat, a and b wrap behind it
  ASSERT_EQ(player().getNowPlaying().value("id", ""), "c");
  ASSERT_EQ(ids(player().playerQueue()), strings({"a", "b"}));
  ASSERT_EQ(player().currentIndex(), 2u);
  // Both moved songs come before c in the original order, so the index is checked by what it
  // points to and not by a fixed number.
  player().moveTrack(IndexPath::forRow(1, 0), IndexPath::forRow(0, 0));
  EXPECT_EQ(ids(player().playerQueue()), strings({"b", "a"}));
  EXPECT_EQ(ids(player().originalQueue())[player().currentIndex()], "c");
}

TEST_F(QueueEditingTest, ClearingStoresTheQueueInTheHistory) {
  player().addToQueue(songs({"a", "b"}));
  // Replacing clears the old queue first, and that clear writes it to the history: one entry named
  // after its first song, with a count of 2.
  player().replaceQueue(songs({"c"}));
  auto history = QueueHistoryManager::getSingleton().getQueueHistory();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->type, HistoryEntryType::Queue);
  EXPECT_EQ(history[0]->name, "Title a - Mix");
  EXPECT_EQ(history[0]->songCount, 2u);
  EXPECT_EQ(library->dropRequests, 1);
  EXPECT_GE(screens->bulkEditCancels, 1);
  // The next replace describes the queue built since the clear.
  player().addToQueue(songs({"d"}));
  // The queue is now c and d. Its entry must be named after c and count 2, which shows that
  // nothing from the earlier queue is carried over; the newest entry comes first.
  player().replaceQueue(songs({"e"}));
  history = QueueHistoryManager::getSingleton().getQueueHistory();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]->name, "Title c - Mix");
  EXPECT_EQ(history[0]->songCount, 2u);
  // Without save nothing is stored, the notifications and the stored queue are the same.
  player().clearQueueAndSave(false);
  EXPECT_EQ(QueueHistoryManager::getSingleton().getQueueHistory().size(), 2u);
  expectStoredMatchesLive();
  // Read directly, because storedIds() would also give an empty list for a missing key. This shows
  // that clearing writes an empty queue and does not just drop the entry.
  EXPECT_TRUE(stored(PlayerLogic::kOriginalQueueKey)->empty());
}

TEST_F(QueueEditingTest, ClearingInRadioModeStoresTheStation) {
  player().addToQueue(songs({"a"}));
  // The station has to be recorded before the clear, which builds its history entry from it.
  player().updateRadioHistory(RadioMode::Song, song("seed"), "st");
  // In this mode the clear stores the station in place of the queued songs: the only entry is of
  // type Radio and carries the seed song's id. The mode is back at 0 afterwards.
  player().setPlayerMode(2);
  player().clearQueueAndSave(true);
  auto history = QueueHistoryManager::getSingleton().getQueueHistory();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->type, HistoryEntryType::Radio);
  EXPECT_EQ(history[0]->entryId, "seed");
  EXPECT_EQ(player().playerMode(), 0);
}

TEST_F(QueueEditingTest, QueueActionsHandOverNowPlayingAndUpcoming) {
  player().addToQueue(songs({"now", "a"}));
  player().addQueueToPlaylist();
  ASSERT_EQ(dialogs->playlistSheets.size(), 1u);
  EXPECT_EQ(dialogs->playlistSheets[0].value("type", ""), "playlist");
  player().saveQueueAsNewPlaylist();
  ASSERT_EQ(dialogs->saveQueueSheets.size(), 1u);
  // The playing item is not part of the upcoming list, so it has to be put in front for the saved
  // playlist to be complete.
  EXPECT_EQ(ids(dialogs->saveQueueSheets[0]), strings({"now", "a"}));
}

}  // namespace
}  // namespace melvo::test
