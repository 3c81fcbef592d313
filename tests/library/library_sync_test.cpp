// The library sync against the local service: the summary, the compare, removals, additions
// fetched page by page, the carrier migration with its timed retries, the announced and stored
// state, failures midway and a sync resumed after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "library_service_fixture.h"
#include "platform/net/telephony.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/vek_user_manager.h"
#include "foundation/disk_cache.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// A sync's state shows in three places: syncState() in memory, the posts of kSyncNotification and
// the text under kSyncStateKey. The helpers read the last two, so a test can check that all three
// agree.
class SyncTest : public LibraryServiceTest {
 protected:
  // The user's library at the service.
  void serviceLibrary(const Value& lists) {
    // The service keys its libraries by user, so the lists go under kUser. Setting the state
    // replaces what an earlier call put there.
    Value libraries = {{kUser, lists}};
    service.setState("libraries", libraries);
  }
  // The statuses come in the order posted, so front() and back() are the first and the last state
  // announced since the record was last cleared.
  std::vector<std::string> statuses() {
    std::vector<std::string> out;
    for (const Value& info : posts(MyLibrarySyncManager::kSyncNotification)) out.push_back(info["status"].get<std::string>());
    return out;
  }
  // The state is stored as its number in text: the tests below expect "2" after a success, "3"
  // after a failure and "4" after a cancel. "<absent>" keeps a key that was removed apart from an
  // empty value.
  std::string storedState() {
    auto v = platform::UserDefaults::standard().string(MyLibrarySyncManager::kSyncStateKey);
    return v.value_or("<absent>");
  }
  // One entry for each request, in the order asked, so a kind fetched in two pages would appear
  // twice.
  std::vector<std::string> detailKinds() {
    std::vector<std::string> out;
    for (const auto& r : service.requestsFor("library.getDetails")) out.push_back(r.param("entity_type").value_or(""));
    return out;
  }
  bool stored(const std::string& id) { return library().checkIfEntityExists(id); }

  // A library holding one item of every kind the summary lists.
  Value everyKind() {
    // The two counts come in different forms on purpose of coverage, "12" as text and 3 as a
    // number, and both have to be read. The artist list is present but empty and must lead to no
    // request.
    return Value{{"song", {kSong1, kSong2}},
                 {"video", {kVideo1}},
                 {"album", {kAlbum1}},
                 {"show", {kShow1}},
                 {"artist", Value::array()},
                 {"playlist", {kCataloguePlaylist}},
                 {"user", {{"follower_count", "12"}, {"following_count", 3}, {"image", "img"}}}};
  }
};

TEST_F(SyncTest, AFullSyncMirrorsTheServiceAndASecondOneChangesNothing) {
  serviceLibrary(everyKind());
  library().addSongsToLibrary(records({"Tz1Cv6Ga"}), true);  // on the device only
  ASSERT_TRUE(settle());
  // Drops the posts of the local add, so the statuses read below belong to the sync alone.
  world().notifications().clearRecorded();

  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(stored(kSong1));
  EXPECT_TRUE(stored(kSong2));
  EXPECT_FALSE(stored("Tz1Cv6Ga"));
  EXPECT_TRUE(library().getSingleMedia(kVideo1, 70).has_value());
  EXPECT_TRUE(stored(kAlbum1));
  EXPECT_TRUE(stored(kShow1));
  EXPECT_TRUE(stored(kCataloguePlaylist));
  EXPECT_TRUE(stored("fav-u1"));  // the user's own favourites playlist
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
  EXPECT_EQ(storedState(), "2");
  EXPECT_EQ(playlists().getFollowerCount(), 12);
  EXPECT_EQ(playlists().getFollowingCount(), 3);
  // Pages in the kinds' order, one page each.
  EXPECT_EQ(detailKinds(), (std::vector<std::string>{"album", "playlist", "show", "song", "video"}));
  auto seen = statuses();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "fetching");
  EXPECT_EQ(seen.back(), "success");
  // One "syncing" for each of the five detail pages listed above.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "syncing"), 5);
  // Seven items are brought in: two songs, one video, one album, one show and two playlists, the
  // listed one and the favourites. Both totals must meet at the end of the sync.
  EXPECT_EQ(sync().totalNumberOfUnsynData(), 7);
  EXPECT_EQ(sync().totalNumberOfSynData(), 7);

  // The lists are kept to compare after the second sync, and the requests are cleared so that
  // detailKinds() speaks of that sync only. With everything listed already held, it asks for no
  // details.
  const auto songsBefore = library().getAllSongIds();
  const auto playlistsBefore = library().getPlaylistsForSync();
  service.clearRequests();
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(detailKinds().empty());
  EXPECT_EQ(library().getAllSongIds(), songsBefore);
  EXPECT_EQ(library().getPlaylistsForSync(), playlistsBefore);
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
}

TEST_F(SyncTest, AddsArriveInPagesOfTheNetworksSize) {
  Value ids = Value::array();
  for (int i = 0; i < 200; ++i) ids.push_back("id" + std::to_string(i));
  service.script("library.getAll", ScriptedReply::json(Value{{"song", ids}}));
  // Both pages are answered with the same one song. The walk still asks for the second page, so it
  // goes by the ids it has to fetch and not by the records it gets back.
  service.script("library.getDetails", ScriptedReply::json(Value{{"songs", records({kSong1})}}).always());
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  auto pages = service.requestsFor("library.getDetails");
  ASSERT_EQ(pages.size(), 2u);
  for (const auto& page : pages) {
    // Each request names its own ids, so "p" stays 1 on both: the list is cut on the device, ids 0
    // to 99 and then 100 to 199.
    EXPECT_EQ(page.param("p").value_or(""), "1");
    EXPECT_EQ(page.param("n").value_or(""), "100");
  }
  EXPECT_EQ(pages[0].param("entity_ids").value_or("").substr(0, 8), "id0,id1,");
  EXPECT_EQ(pages[1].param("entity_ids").value_or("").substr(0, 11), "id100,id101");
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
}

// An entry the service lists but whose details never give a stored record (left out of the
// reply here) is fetched by one sync only; a later sync neither asks for it again nor loses
// the entries it does store.
TEST_F(SyncTest, AnEntryOfferedButNeverStoredIsFetchedOnce) {
  // The summary is the same for both syncs, so an id that was asked for and never stored is
  // offered again each time.
  service.script("library.getAll", ScriptedReply::json(Value{{"song", {kSong1, "noSuchSong"}}}).always());
  service.script("library.getDetails", ScriptedReply::json(Value{{"songs", records({kSong1})}}).always());
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestsFor("library.getDetails").size(), 1u);
  EXPECT_TRUE(stored(kSong1));
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);

  service.clearRequests();
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  // The first sync stored one of the two ids and asked in vain for the other, and neither is asked
  // for now. The sync must still end in success although the library differs from the summary.
  EXPECT_TRUE(service.requestsFor("library.getDetails").empty());
  EXPECT_TRUE(stored(kSong1));
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
}

TEST_F(SyncTest, ThePageSizeFollowsTheNetwork) {
  struct Case {
    const char* name;
    pf::ReachabilityStatus status;
    std::optional<pf::RadioAccessTechnology> radio;
    std::size_t size;
  };
  const std::vector<Case> cases = {
      {"wi-fi", pf::ReachabilityStatus::WiFi, std::nullopt, 100},
      {"lte", pf::ReachabilityStatus::Cellular, pf::RadioAccessTechnology::LTE, 60},
      {"3g", pf::ReachabilityStatus::Cellular, pf::RadioAccessTechnology::HSDPA, 40},
      {"2g", pf::ReachabilityStatus::Cellular, pf::RadioAccessTechnology::Edge, 20},
  };
  constexpr std::size_t kIds = 130;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Ids of their own each time: those fetched once and never stored are not asked again.
    Value ids = Value::array();
    for (std::size_t i = 0; i < kIds; ++i) ids.push_back(std::string(c.name) + "-id" + std::to_string(i));
    // The radio technology is set before the status, and the main loop is run, so that the sync
    // starts with the case's network already in effect.
    pf::Telephony::shared().setRadioAccessTechnology("0000000100000001", c.radio);
    pf::Reachability::shared().setStatus(c.status);
    world().runUntilIdle();
    service.clearScripts();
    service.clearRequests();
    service.script("library.getAll", ScriptedReply::json(Value{{"song", ids}}));
    service.script("library.getDetails", ScriptedReply::json(Value{{"songs", records({kSong1})}}).always());
    sync().syncMyLibrary();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
    const auto pages = service.requestsFor("library.getDetails");
    // Rounded up: 130 ids make 2 pages at 100, 3 at 60, 4 at 40 and 7 at 20.
    ASSERT_EQ(pages.size(), (kIds + c.size - 1) / c.size);
    std::size_t asked = 0;
    for (const auto& page : pages) {
      EXPECT_EQ(page.param("n").value_or(""), std::to_string(c.size));
      const std::string sent = page.param("entity_ids").value_or("");
      const auto count = static_cast<std::size_t>(std::count(sent.begin(), sent.end(), ',')) + 1;
      // The last page takes what is left, for example 60, 60 and 10 at a size of 60, while its "n"
      // still gives the full size.
      EXPECT_EQ(count, std::min(c.size, kIds - asked));
      asked += count;
    }
    EXPECT_EQ(asked, kIds);
  }
}

// Whatever a page brings, the library takes its good records whole and the next sync fetches
// what the page did not give.
TEST_F(SyncTest, APageThatFailsOrHoldsBadRecordsLosesNothing) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::int64_t state;
    bool songsStored;
  };
  const Value song1 = record(kSong1);
  const Value song2 = record(kSong2);
  // A reply that can be read counts as a success even when it holds no list of songs, and the walk
  // goes on to the videos. A reply that breaks off, cannot be parsed or is an error page fails the
  // sync.
  const std::vector<Case> cases = {
      {"records among other values and a duplicate",
       ScriptedReply::json(Value{{"songs", Value::array({song1, song1, Value{{"title", "no id"}}, "text", nullptr,
                                                         Value::object(), 7, song2})}}),
       MyLibrarySyncStateSuccess, true},
      {"songs that are not a list", ScriptedReply::json(Value{{"songs", "text"}}), MyLibrarySyncStateSuccess, false},
      {"a page cut off mid-body", ScriptedReply::dropConnection(localservice::DropMode::kMidBody),
       MyLibrarySyncStateFailed, false},
      {"truncated JSON", ScriptedReply::malformedJson(), MyLibrarySyncStateFailed, false},
      {"a server error page", ScriptedReply::htmlErrorPage(500), MyLibrarySyncStateFailed, false},
  };
  serviceLibrary(Value{{"song", {kSong1, kSong2}}, {"video", {kVideo1}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the library that the case before filled, so that the songs are due to be fetched
    // again.
    playlists().clearMyMusic();
    ASSERT_TRUE(settle());
    ASSERT_EQ(library().getCountforSongs(), 0);
    service.clearScripts();
    service.clearRequests();
    // Scripts are used in the order given, and a default reply lets the request through to the
    // service. The first details request is for the playlists, so this entry takes it and the
    // case's reply meets the songs; another order of kinds would spoil the wrong page.
    service.script("library.getDetails", ScriptedReply());  // the user's favourites playlist
    service.script("library.getDetails", c.reply);          // the songs
    sync().syncMyLibrary();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sync().syncState(), c.state);
    // Videos are asked for after songs, so the last kind tells whether the walk went on past the
    // songs' page or stopped there.
    EXPECT_EQ(lastParam("library.getDetails", "entity_type"), c.state == MyLibrarySyncStateSuccess ? "video" : "song");
    EXPECT_EQ(library().getCountforSongs(), c.songsStored ? 2 : 0);
    EXPECT_EQ(library().getSingleMedia(kVideo1, 70).has_value(), c.state == MyLibrarySyncStateSuccess);

    // No script is left, so the service answers by itself. After the reply without a list the
    // songs are asked for again although that sync succeeded, unlike an id merely left out of a
    // good list, which is fetched once.
    sync().syncMyLibrary();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
    EXPECT_EQ(idsOf(library().getAllSongIds()), (std::vector<std::string>{kSong2, kSong1}));
    EXPECT_TRUE(library().getSingleMedia(kVideo1, 70).has_value());
  }
}

TEST_F(SyncTest, BadSummariesAndPagesEndInFailureOrAreReadSafely) {
  // A summary with an error entry fails the sync.
  service.script("library.getAll", ScriptedReply::json(Value{{"error", {{"msg", "down"}}}}));
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateFailed);
  EXPECT_EQ(storedState(), "3");
  EXPECT_EQ(statuses().back(), "failed");

  // Wrongly typed lists are passed over; duplicates and numbers are read once as ids.
  service.script("library.getAll",
                 ScriptedReply::json(Value{{"song", {kSong1, kSong1, nullptr, 7, Value::object()}},
                                           {"video", "not a list"},
                                           {"playlist", {{{"ts", 5}}, {{"id", kCataloguePlaylist}, {"ts", "x"}}}}}));
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
  // Of the song list only the first "Qk7Lm2Zx" and the 7, turned into text, are left; the repeated
  // id, the null and the object are dropped. The songs make the last request because the playlists
  // come before them and the video entry is no list.
  EXPECT_EQ(lastParam("library.getDetails", "entity_ids"), std::string(kSong1) + ",7");
  EXPECT_TRUE(stored(kSong1));
  // The playlist entry without an id is skipped, but one whose stamp is no number is still
  // fetched.
  EXPECT_TRUE(stored(kCataloguePlaylist));

  // A page reply holding an error fails the sync and stores nothing of it.
  service.clearRequests();
  service.script("library.getAll", ScriptedReply::json(Value{{"song", {kSong1, kSong2}}}));
  service.script("library.getDetails", ScriptedReply::json(Value{{"error", "busy"}, {"songs", records({kSong2})}}));
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateFailed);
  // The first song is already held, so this page was for the second one alone. The reply does
  // carry its record, yet the error entry beside it decides.
  EXPECT_FALSE(stored(kSong2));
}

TEST_F(SyncTest, ASyncStoppedMidwayResumesAfterARestartWithoutDuplicates) {
  serviceLibrary(everyKind());
  ScriptedReply passThrough;
  // A default reply lets the request reach the service, and two uses cover the album and playlist
  // pages. The third request, for the shows, is the first to be dropped, which gives the split
  // checked below.
  passThrough.times = 2;
  service.script("library.getDetails", passThrough);
  service.script("library.getDetails", ScriptedReply::dropConnection().always());
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  service.clearScripts();
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateFailed);
  EXPECT_TRUE(stored(kAlbum1));
  EXPECT_TRUE(stored(kCataloguePlaylist));
  EXPECT_FALSE(stored(kShow1));

  // The new world has the same sandbox and service, so the stored rows and the failed state are
  // still there for the next sync to start from.
  restart();
  service.clearRequests();
  EXPECT_EQ(sync().getPreviousSessionState(), MyLibrarySyncStateFailed);
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_EQ(detailKinds(), (std::vector<std::string>{"show", "song", "video"}));
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
  // Exact counts, because an entry stored twice would not show in stored().
  EXPECT_EQ(library().getCountforSongs(), 2);
  EXPECT_EQ(library().getExplicitIdsforAlbums().size(), 1u);
  EXPECT_EQ(library().getCountforPlaylists(), 2);  // the followed one and the favourites
}

TEST_F(SyncTest, ACarrierUsersLibraryWaitsForTheMigrationWithTimedRetries) {
  // The migration applies to a carrier login whose registered phone matches the number in the
  // carrier's user info, so all of these are set before the sync. The test after this one leaves
  // out the match and expects no hold.
  UserData::singleton().setLoginType(UserData::kLoginCarrier);
  UserData::singleton().setUserRegisteredPhone(std::string("9876543210"));
  const Value carrier = {{"phone_number", "9876543210"}};
  VekUserManager::sharedManager().refreshDAZUserInfo(&carrier);
  // Nine replies without the migration done cover the first summary and one retry for each of the
  // eight delays, so the last retry uses up the last of them.
  service.setState("library_migration_replies", 9);

  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  ASSERT_EQ(service.requestsFor("library.getAll").size(), 1u);
  EXPECT_EQ(lastParam("library.getAll", "send_migration_info"), "yes");
  EXPECT_TRUE(sync().myLibUIblockedByBEMigration());
  EXPECT_EQ(platform::UserDefaults::standard().string(MyLibrarySyncManager::kMigrationKey).value_or(""), "1");

  std::size_t expected = 1;
  for (double delay : MyLibrarySyncManager::migrationRetryDelays()) {
    // Half a second short of the delay no request may have gone out, and the remaining half brings
    // exactly one. settle() runs in both steps, so that a retry sent too early would be counted.
    world().advance(delay - 0.5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(service.requestsFor("library.getAll").size(), expected) << "before " << delay;
    world().advance(0.5);
    ASSERT_TRUE(settle());
    EXPECT_EQ(service.requestsFor("library.getAll").size(), ++expected) << "after " << delay;
  }
  // The ninth reply without the migration done ends the hold.
  EXPECT_FALSE(sync().myLibUIblockedByBEMigration());
  EXPECT_EQ(platform::UserDefaults::standard().string(MyLibrarySyncManager::kMigrationKey).value_or(""), "2");
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
  // Once the hold has ended no timer is left: a long wait brings no tenth request.
  world().advance(600);
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestsFor("library.getAll").size(), 9u);
}

TEST_F(SyncTest, WithoutMatchingPhoneNumbersTheMigrationSyncDoesNotHoldTheLibrary) {
  UserData::singleton().setLoginType(UserData::kLoginCarrier);
  UserData::singleton().setUserRegisteredPhone(std::string("1111111111"));
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("library.getAll", "send_migration_info"), "<absent>");
  EXPECT_FALSE(sync().myLibUIblockedByBEMigration());
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
}

TEST_F(SyncTest, StartsCancelsAndResets) {
  // Offline with nothing synced yet: nothing at all.
  AppData::getSingleton().setExplicitOfflineMode(true);
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(statuses().empty());
  EXPECT_TRUE(service.requestsFor("library.getAll").empty());

  AppData::getSingleton().setExplicitOfflineMode(false);
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  world().notifications().clearRecorded();

  // Offline after a sync: the state is announced again.
  AppData::getSingleton().setExplicitOfflineMode(true);
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_EQ(statuses(), std::vector<std::string>{"success"});
  AppData::getSingleton().setExplicitOfflineMode(false);

  // A sync already fetching sends no second summary request.
  service.script("library.getAll", ScriptedReply::json(Value::object()).holdUntil("summary"));
  // The first summary is held open at the service, so the second call finds the sync still
  // fetching. Without the hold the first could end early and the second would rightly ask again.
  sync().syncMyLibrary();
  sync().syncMyLibrary();
  service.release("summary");
  ASSERT_TRUE(settle());
  // One summary from the online sync above and one from this pair of calls; the offline calls sent
  // none.
  EXPECT_EQ(service.requestsFor("library.getAll").size(), 2u);

  // The sync is already over here, yet the cancel is still stored as "4" and announced as
  // "failed", and the restarted app reads it as the state of its previous session.
  sync().cancelSyncMyLibrary();
  ASSERT_TRUE(settle());
  EXPECT_EQ(storedState(), "4");
  EXPECT_EQ(statuses().back(), "failed");
  restart();
  EXPECT_EQ(sync().getPreviousSessionState(), MyLibrarySyncStateCancelled);

  // A reset removes the stored key and not only the state in memory, and the previous session's
  // state goes back to 0 with it.
  sync().resetSyncMyLibrary();
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateNone);
  EXPECT_EQ(storedState(), "<absent>");
  EXPECT_EQ(sync().getPreviousSessionState(), 0);
}

// Replies of a sync that ended (a log-out, a cancel) are dropped: nothing of the signed-out
// user comes back, and a cancelled walk never goes on beside the next one.
TEST_F(SyncTest, LateRepliesOfAnEndedSyncAreDropped) {
  serviceLibrary(everyKind());
  // Waits until the request has reached the service, not until it is answered, so the log-out can
  // be placed between a request and its held reply.
  const auto waitFor = [&](const char* method, std::size_t count) {
    return world().runUntil([&] { return service.requestsFor(method).size() >= count; });
  };

  // A summary that arrives after the log-out.
  service.script("library.getAll", ScriptedReply{}.holdUntil("summary"));
  sync().syncMyLibrary();
  ASSERT_TRUE(waitFor("library.getAll", 1));
  playlists().clearMyMusic();
  // The release has to come before settle(): a held reply keeps its request active, and settle()
  // would give up waiting for it.
  service.release("summary");
  ASSERT_TRUE(settle());
  EXPECT_EQ(playlists().getFollowerCount(), 0) << "the signed-out user's profile came back";
  EXPECT_FALSE(Util::loadDataFromDisk(UserPlaylistManager::kProfileFile, UserPlaylistManager::kProfileKey).has_value());
  EXPECT_TRUE(service.requestsFor("library.getDetails").empty());
  EXPECT_FALSE(stored(kSong1));
  EXPECT_FALSE(library().isSyncing()) << "the reset leaves the facade's syncing mode";

  // A page that arrives after the log-out.
  service.clearRequests();
  service.script("library.getDetails", ScriptedReply{}.holdUntil("page"));
  // The held summary was used up above, so this one goes through at once and the sync is caught
  // one step later, at its first page.
  sync().syncMyLibrary();
  ASSERT_TRUE(waitFor("library.getDetails", 1));
  playlists().clearMyMusic();
  service.release("page");
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestsFor("library.getDetails").size(), 1u) << "the walk went on after the log-out";
  EXPECT_FALSE(stored(kSong1));
  EXPECT_FALSE(stored(kSong2));
  EXPECT_FALSE(stored(kAlbum1));
}

// A step of the sync checks its run where it writes, on the store's queue (or under the
// profile's lock): a run that ended after the step's own check (a log-out) drops the write.
TEST_F(SyncTest, AWriteOfARunThatEndedBeforeItIsMadeIsDropped) {
  // Atomic because the check is called where the write is made, on the store's queue, and not only
  // on the test's thread.
  std::atomic<bool> current = false;  // ended between the step's check and its writes
  {
    // The check applies to the writes asked for while this object lives, even if the queue reaches
    // them later. The album below is added after the scope has closed, so it is written without a
    // check.
    MyLibraryManager::WritesWhile writes([&current] { return current.load(); });
    library().addShowsToLibrary(records({kShow1}));
  }
  library().addAlbumOnly(records({kAlbum1}));  // no run: made
  playlists().saveUserInfo(Value{{"follower_count", "12"}}, [&current] { return current.load(); });
  // The queue must have run before the library is read, or the show would be absent merely because
  // its write was still waiting.
  library().flush();
  EXPECT_FALSE(stored(kShow1)) << "a write of the ended run was made";
  EXPECT_TRUE(stored(kAlbum1));
  EXPECT_EQ(playlists().getFollowerCount(), 0);
  EXPECT_FALSE(Util::loadDataFromDisk(UserPlaylistManager::kProfileFile, UserPlaylistManager::kProfileKey).has_value());
}

TEST_F(SyncTest, ACancelledWalkDoesNotGoOnBesideTheNextOne) {
  Value ids = Value::array();
  for (int i = 0; i < 400; ++i) ids.push_back("id" + std::to_string(i));
  service.script("library.getAll", ScriptedReply::json(Value{{"song", ids}}).always());
  // The replies are handed out in the order of the requests: the cancelled walk's page waits for
  // "old page", the new walk's first page for "new page", and the later pages are answered at
  // once.
  service.script("library.getDetails", ScriptedReply::json(Value{{"songs", records({kSong1})}}).holdUntil("old page"));
  service.script("library.getDetails", ScriptedReply::json(Value{{"songs", records({kSong1})}}).holdUntil("new page"));
  service.script("library.getDetails", ScriptedReply::json(Value{{"songs", records({kSong1})}}).always());
  sync().syncMyLibrary();
  ASSERT_TRUE(world().runUntil([&] { return service.requestsFor("library.getDetails").size() == 1; }));
  sync().cancelSyncMyLibrary();
  sync().syncMyLibrary();
  ASSERT_TRUE(world().runUntil([&] { return service.requestsFor("library.getDetails").size() == 2; }));
  // The cancelled walk's page arrives while the new walk waits for its own first page: it is
  // dropped, and asks for no page of its own.
  service.release("old page");
  // Two pages were open, so one active request means that the cancelled walk's page has come in.
  ASSERT_TRUE(world().runUntil([] { return pf::HttpClient::shared().activeCount() == 1; }));
  // settle() cannot be used while the new page is held, since it waits for no request to be
  // active. The queues and the main loop are worked off by hand, twice, so that work started by
  // the first round is also done before the count is checked.
  for (int round = 0; round < 2; ++round) {
    sync().flush();
    library().flush();
    world().runUntilIdle();
  }
  EXPECT_EQ(pf::HttpClient::shared().activeCount(), 1u) << "the cancelled walk went on beside the new one";
  EXPECT_EQ(service.requestsFor("library.getDetails").size(), 2u);
  service.release("new page");
  ASSERT_TRUE(settle());
  // Four pages of 100 for the new walk, and the one page of the cancelled walk.
  const auto pages = service.requestsFor("library.getDetails");
  EXPECT_EQ(pages.size(), 5u);
  EXPECT_EQ(sync().syncState(), MyLibrarySyncStateSuccess);
  EXPECT_EQ(storedState(), "2");
}

// The end of a real sync runs the one-time album rebuild from the library's songs.
TEST_F(SyncTest, TheEndOfASyncRebuildsTheAlbumsOnce) {
  serviceLibrary(Value{{"song", {kSong1, kSong2}}});
  sync().syncMyLibrary();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(stored(kSong1));
  EXPECT_TRUE(platform::UserDefaults::standard().boolean(MyLibraryManager::kAlbumDBUpdatedKey))
      << "the rebuild did not run at the end of the sync";
  // The facade's syncing mode must end with the sync, on success here as after the log-out in the
  // test of late replies.
  EXPECT_FALSE(library().isSyncing());
}

TEST_F(SyncTest, PlaylistsCompareByTheirUpdateStamps) {
  struct Case {
    const char* name;
    Value remote;
    Value local;
    Value adds;     // null: no entry
    Value deletes;  // null: no entry
  };
  // Stamps arrive as numbers or as text and are compared as numbers. 200 against "100" gives an
  // add with 200.0, while an equal stamp or an older one, 50 against "100", gives nothing, so the
  // device's newer copy is left alone. An id held on one side only becomes an add or a delete.
  const std::vector<Case> cases = {
      {"newer at the service", Value::array({{{"id", "p1"}, {"ts", 200}}}), Value::array({{{"id", "p1"}, {"ts", "100"}}}),
       Value::array({{{"id", "p1"}, {"ts", 200.0}}}), Value()},
      {"same stamp", Value::array({{{"id", "p1"}, {"ts", "100"}}}), Value::array({{{"id", "p1"}, {"ts", "100"}}}),
       Value(), Value()},
      {"older at the service", Value::array({{{"id", "p1"}, {"ts", 50}}}), Value::array({{{"id", "p1"}, {"ts", "100"}}}),
       Value(), Value()},
      {"only on the device", Value::array({{{"id", "p2"}, {"ts", 1}}}), Value::array({{{"id", "p1"}, {"ts", "100"}}}),
       Value::array({{{"id", "p2"}, {"ts", 1.0}}}), Value::array({{{"id", "p1"}, {"ts", 100.0}}})},
      {"nothing on the device", Value::array({{{"id", "p1"}, {"ts", 1}}}), Value::array(),
       Value::array({{{"id", "p1"}, {"ts", 1.0}}}), Value()},
      {"nothing at the service", Value::array(), Value::array({{{"id", "p1"}, {"ts", "1"}}}), Value(),
       Value::array({{{"id", "p1"}, {"ts", 1.0}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sets belong to the shared manager and outlive a case, so they are emptied or one case's
    // ids would turn up in the next.
    sync().successfetchSychData(Value{{"status", "success"}});  // empties both sets
    sync().getDifferentIds(c.remote, c.local, "playlist");
    const Value adds = sync().addLibraryData();
    const Value deletes = sync().deleteLibraryData();
    // A kind with nothing to do has no entry in the sets; it is read as null here to match the
    // empty Value of the cases.
    EXPECT_EQ(adds.contains("playlist") ? adds["playlist"] : Value(), c.adds);
    EXPECT_EQ(deletes.contains("playlist") ? deletes["playlist"] : Value(), c.deletes);
  }
}

}  // namespace
}  // namespace melvo::test
