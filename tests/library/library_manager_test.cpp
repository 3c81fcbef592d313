// The facade: its queue orders every call, reads pass the store's answers on, the switch and
// the For-You lookup.
#include <gtest/gtest.h>

#include <thread>

#include "library/library_manager.h"
#include "library_fixture.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data_ports.h"

namespace melvo::test {
namespace {

// Keeps toasts as pairs of text and type, in the order they were shown. The other two kinds of
// alert are swallowed without a trace, so tests with this port can check toasts alone.
class ManagerAlerts final : public AlertPort {
 public:
  std::vector<std::pair<std::string, int>> toasts;
  void simpleAlert(const std::string& text, int type) override { toasts.emplace_back(text, type); }
  void actionAlert(const std::string&, const std::string&, const Value&, int) override {}
  void showRestrictedDatatModal() override {}
};

class Manager : public LibraryTest {
 protected:
  // Asks for the shared manager on every use instead of keeping a reference, since a restart of
  // the world replaces it.
  MyLibraryManager& manager() { return MyLibraryManager::sharedManager(); }
};

TEST_F(Manager, ReadsQueuedBehindWritesSeeThemOnAnyThread) {
  // No flush() stands between these writes and the reads that follow. The reads wait their turn on
  // the same queue, so they see the writes queued before them.
  manager().addPlaylistsToLibrary(records({playlistRecord("p1", "Road"), playlistRecord("p2", "Sea")}));
  manager().addArtistsToLibrary(records({artistRecord("ar1", "Ann")}), true);
  manager().addShowsToLibrary(records({showRecord("sh1", "Talk")}));
  EXPECT_EQ(ids(manager().getAllPlaylist()), (std::vector<std::string>{"p1", "p2"}));

  manager().removePlaylistFromLibrary(Value("p1"));
  Value fromThread;
  // The removal was queued on this thread and the read comes from another, yet it must find p1
  // gone. join() comes before the check so that fromThread is complete when it is compared.
  std::thread reader([&] { fromThread = manager().getAllPlaylist(); });
  reader.join();
  EXPECT_EQ(ids(fromThread), std::vector<std::string>{"p2"});

  EXPECT_TRUE(manager().checkIfEntityExists("ar1"));
  EXPECT_EQ(manager().getCountforShows(), 1);
  EXPECT_EQ(manager().getIdsforArtists(), Value::array({"ar1"}));
  // Adding with true makes the artist an explicit one, which is why ar1 appears in both id lists.
  EXPECT_EQ(manager().getExplicitIdsforArtists(), Value::array({"ar1"}));
  manager().removeArtistsFromLibrary(Value::array({"ar1"}), true);
  // Removal takes its target in different shapes: a bare id for the playlist, an array of ids for
  // the artists and a record with id and type for the show.
  manager().removeShowFromLibrary(Value{{"id", "sh1"}, {"type", "show"}});
  EXPECT_FALSE(manager().checkIfEntityExists("ar1"));
  // With nothing left the answer is an empty array, not null.
  EXPECT_EQ(manager().getAllShow(), Value::array());
}

TEST_F(Manager, SongReadsAndPagingPassTheStoresAnswersOn) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One", {"ar1"}, "al1"), songRecord("s2", "Two")}), true));
  manager().updateSongToDB(songRecord("s1", "Uno"));
  EXPECT_EQ(manager().getSingleSong("s1")->value("title", ""), "Uno");
  EXPECT_EQ(manager().getSongCount(), 2);
  EXPECT_EQ(ids(manager().getNextSongs(std::nullopt)), (std::vector<std::string>{"s2", "s1"}));
  // No item is stored under 20, so paging answers with nullopt. The single lookup at the end asks
  // for the existing id s2 under 20 and gets an empty object instead.
  EXPECT_EQ(manager().getNextMedia(std::nullopt, 20), std::nullopt);
  EXPECT_EQ(manager().getSongsCountForAlbum("al1"), 2u);
  EXPECT_EQ(manager().getMediaCount(10), 2);
  // "un" finds "Uno" whatever the case, and through the updated title: the old "One" would not
  // match.
  EXPECT_EQ(ids(manager().getFilteredItemsWithSearchString("un", LibraryEntityType::Song)),
            std::vector<std::string>{"s1"});
  EXPECT_EQ(manager().checkArtistIds(Value::array(), songRecord("s9", "x")), Value::array());
  EXPECT_EQ(manager().getSingleMedia("s2", 20), Value::object());
}

TEST_F(Manager, AsynchronousReadsAnswerOnTheLibraryQueue) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One")}), true));
  std::thread::id handlerThread;
  Value handed;
  // No count can be negative, so -5 would show that the handler was not called.
  std::int64_t count = -5;
  manager().getAllMediaIdsAsyncfor(10, [&](const Value& ids) {
    handed = ids;
    handlerThread = std::this_thread::get_id();
  });
  manager().getAsyncCountForEntity(LibraryEntityType::Song, [&](std::int64_t n) { count = n; });
  // A null handler is accepted by both asynchronous reads and must not stop the queue.
  manager().getAsyncCountForEntity(LibraryEntityType::Song, nullptr);
  manager().getAllSongIdsAsync(nullptr);
  // The handlers write to this test's local variables, so they must have run before those are read
  // or go out of scope.
  manager().flush();
  EXPECT_EQ(handed, Value::array({"s1"}));
  EXPECT_EQ(count, 1);
  // A default thread id would pass this check too; the ids received above prove that the handler
  // really ran.
  EXPECT_NE(handlerThread, std::this_thread::get_id());
}

TEST_F(Manager, ClearingWaitsForTheEmptyLibrary) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One")}), true));
  // This write may still be queued when the clearing is asked for, and its album must be gone as
  // well.
  manager().addAlbumOnly(records({albumRecord("al1", "Blue")}));
  manager().clearWholeMyLibrary();
  // There is no flush() before this check, because clearWholeMyLibrary() returns once the library
  // is empty.
  EXPECT_EQ(rowCount(), 0);
  EXPECT_TRUE(manager().getAllSongs().empty());
}

// The songs handed out are the store's records, shared: a change made on the facade's queue
// afterwards leaves a list already read on another thread as it was, and the next read sees it.
TEST_F(Manager, SongsReadEarlierStayAsReadWhileTheQueueChangesThem) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One"), songRecord("s2", "Two")}), true));
  SharedRecords held;
  std::thread reader([&] { held = manager().getAllSongs(); });
  reader.join();
  ASSERT_EQ(titles(held), (std::vector<std::string>{"One", "Two"}));
  // Takes the values out before the changes. The held records are shared with the store, so
  // comparing them later with themselves would prove nothing.
  const Value asRead = valuesOf(held);

  // The edit must end up in a record of its own. Were it made in place, the title inside the held
  // list would turn from "One" to "Uno" as well.
  manager().mergeIntoSong("s1", [](Value& song) { song["title"] = "Uno"; });
  manager().removeSongFromLibrary("s2", true);
  manager().flush();
  EXPECT_EQ(valuesOf(held), asRead);
  EXPECT_EQ(titles(manager().getAllSongs()), std::vector<std::string>{"Uno"});
}

TEST_F(Manager, ForYouIsTheFirstPlaylistFlaggedSo) {
  // Without a match the lookup answers with an empty object, so callers can read fields with a
  // default.
  EXPECT_EQ(manager().getForYouPlaylist(), Value::object());
  Value plain = playlistRecord("p1", "Plain");
  Value flaggedText = playlistRecord("p2", "Picked");
  flaggedText["more_info"]["isFY"] = "true";
  Value flaggedBool = playlistRecord("p3", "Also");
  flaggedBool["more_info"]["isFY"] = true;
  Value notFlagged = playlistRecord("p4", "No");
  // The text "false" is present but must not count as a flag; a test for mere presence or
  // non-empty text would pick p4.
  notFlagged["more_info"]["isFY"] = "false";
  manager().addPlaylistsToLibrary(records({plain, notFlagged}));
  EXPECT_EQ(manager().getForYouPlaylist(), Value::object());
  manager().addPlaylistsToLibrary(records({flaggedText, flaggedBool}));
  // p2 and p3 both carry the flag, one as text and one as a boolean, and p2 comes first in the
  // list.
  EXPECT_EQ(manager().getForYouPlaylist().value("id", ""), "p2");
}

TEST_F(Manager, AutoDownloadSwitchToastsOnlyOnceTheChoiceWasStored) {
  // The test keeps its own pointer to the port, so it can read the toasts after the world has
  // taken it over.
  auto alerts = std::make_shared<ManagerAlerts>();
  world().setService<AlertPort>(alerts);
  int completions = 0;
  bool lastResult = false;
  auto completion = [&](bool on) {
    ++completions;
    lastResult = on;
  };
  EXPECT_FALSE(manager().getAutoDownloadStatus());
  // The first call changes the switch from off to on and stores it, but shows no toast and leaves
  // the completion uncalled.
  manager().setAutoDownloadStatus(true, completion);
  EXPECT_TRUE(manager().getAutoDownloadStatus());
  EXPECT_TRUE(platform::UserDefaults::standard().boolean(MyLibraryManager::kAutoDownloadKey));
  EXPECT_TRUE(alerts->toasts.empty());
  EXPECT_EQ(completions, 0);

  // The same choice again finds it already stored, and now the toast appears and the completion
  // receives true.
  manager().setAutoDownloadStatus(true, completion);
  ASSERT_EQ(alerts->toasts.size(), 1u);
  EXPECT_EQ(alerts->toasts[0], (std::pair<std::string, int>{"Downloading all content.", 2}));
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(lastResult);

  // The completion may be null.
  manager().setAutoDownloadStatus(false, nullptr);
  EXPECT_FALSE(manager().getAutoDownloadStatus());
  EXPECT_FALSE(platform::UserDefaults::standard().boolean(MyLibraryManager::kAutoDownloadKey));

  // The stored choice is read back by a new facade.
  manager().setAutoDownloadStatus(true, nullptr);
  // The restart drops the running facade, so the value read next can come only from the user
  // defaults.
  tw.restart();
  EXPECT_TRUE(MyLibraryManager::sharedManager().getAutoDownloadStatus());
}

}  // namespace
}  // namespace melvo::test
