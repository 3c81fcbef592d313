// Library changes at the service against the local service: mirrored locally only once the
// service accepted them; refusals and failures change nothing and tell the user.
#include <gtest/gtest.h>

#include <string>

#include "library/library_db.h"
#include "library_service_fixture.h"

namespace melvo::test {
namespace {

using localservice::DropMode;
using localservice::ScriptedReply;

// RecordingAlerts::simpleAlert writes a toast as "toast:", the type's number, ":" and the text, so
// this entry fixes both type 3 and the exact wording. A change of either in the library fails the
// tests below.
constexpr const char* kFailedToast = "toast:3:Oops, something went wrong. Please try again later.";

class ServerActionsTest : public LibraryServiceTest {
 protected:
  bool stored(const std::string& id) { return library().checkIfEntityExists(id); }
  // Returns the update posts that carry a status and then clears the record of every notification
  // name, so each call sees only what was posted since the one before. Tests also call it just for
  // that clearing. Posts of another name that are still needed must be read before it.
  std::vector<Value> facadeUpdates() {
    std::vector<Value> out;
    for (const Value& info : posts(MyLibraryDB::kUpdatedNotification)) {
      if (info.is_object() && info.contains("status")) out.push_back(info);
    }
    world().notifications().clearRecorded();
    return out;
  }
};

TEST_F(ServerActionsTest, AddedSongsAndVideosAreStoredOnceTheServiceAccepts) {
  // The episode is handed in to show that it is left out: the request carries the two songs and
  // the video, in the order given, and the episode is not stored.
  Value items = records({kSong1, kSong2, kVideo1, kEpisode1});
  library().addSongsToUserLibrary(items);
  EXPECT_FALSE(stored(kSong1));  // nothing local before the reply
  ASSERT_TRUE(settle());

  const std::string sent = lastParam("library.add", "entity_ids");
  EXPECT_EQ(sent, std::string(kSong1) + "," + kSong2 + "," + kVideo1);
  EXPECT_EQ(lastParam("library.add", "entity_type"), "song");
  EXPECT_TRUE(stored(kSong1));
  EXPECT_TRUE(stored(kSong2));
  EXPECT_TRUE(library().getSingleMedia(kVideo1, 70).has_value());
  EXPECT_FALSE(stored(kEpisode1));
  EXPECT_TRUE(stored(kAlbum1));  // brought along
  // idsOf sorts, so the expected ids stand in sorted order ("Hb4Wn8Ry" before "Qk7Lm2Zx"),
  // whatever order the service holds them in.
  EXPECT_EQ(idsOf(serviceList("song")), (std::vector<std::string>{kSong2, kSong1}));

  auto updates = facadeUpdates();
  ASSERT_EQ(updates.size(), 1u);
  // One post covers the whole batch, and its typeIDs is the same comma-joined string that the
  // request sent.
  EXPECT_EQ(updates[0], (Value{{"status", "added"}, {"type", "songs"}, {"typeIDs", sent}}));
  EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(ServerActionsTest, RefusalsAndFailuresChangeNothingAndTellTheUser) {
  struct Case {
    const char* name;
    ScriptedReply reply;
  };
  const std::vector<Case> cases = {
      {"failure envelope", ScriptedReply::json(localservice::failureReply("Nope", "X"))},
      {"status error", ScriptedReply::json(Value{{"status", "error"}})},
      {"error entry only", ScriptedReply::json(Value{{"error", "denied"}})},
      {"server error page", ScriptedReply::htmlErrorPage(503)},
      {"dropped connection", ScriptedReply::dropConnection(DropMode::kBeforeReply)},
      {"truncated JSON", ScriptedReply::malformedJson()},
  };
  // The cases share one world, so each must leave it as it found it: the alerts are emptied first,
  // the script is dropped after the reply, and facadeUpdates() clears the posts. A song stored by
  // one case would fail the next ones too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts->shown.clear();
    // The case is const, so always() is called on a copy of its reply.
    ScriptedReply reply = c.reply;
    service.script("library.add", reply.always());
    library().addSongsToUserLibrary(records({kSong1}));
    ASSERT_TRUE(settle());
    service.clearScripts();
    EXPECT_FALSE(stored(kSong1));
    // The whole list is compared, so a second message for the same failure fails the case as well
    // as a wrong one.
    EXPECT_EQ(alerts->shown, std::vector<std::string>{kFailedToast});
    EXPECT_TRUE(facadeUpdates().empty());
  }
}

TEST_F(ServerActionsTest, RemovedSongsLeaveTheLibraryWithTheirEmptyAlbum) {
  library().addSongsToUserLibrary(records({kSong1}));
  ASSERT_TRUE(settle());
  // The album has to be here now, or its absence at the end would prove nothing about the removal.
  ASSERT_TRUE(stored(kAlbum1));
  facadeUpdates();

  // A refusal keeps the row.
  service.script("library.delete", ScriptedReply::json(localservice::failureReply("Nope")));
  // The refusal is scripted for one reply only, so it answers this removal and the next one
  // reaches the service's own library without a clearScripts().
  library().removeSongsFromUserLibrary(records({kSong1}));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(stored(kSong1));
  EXPECT_EQ(alerts->shown, std::vector<std::string>{kFailedToast});

  library().removeSongsFromUserLibrary(records({kSong1}));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(stored(kSong1));
  EXPECT_FALSE(stored(kAlbum1));
  EXPECT_TRUE(serviceList("song").empty());
  auto updates = facadeUpdates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0], (Value{{"status", "removed"}, {"type", "songs"}, {"typeIDs", kSong1}}));
}

TEST_F(ServerActionsTest, AlbumRemovalNeedsTheServicesSuccess) {
  const Value album = record(kAlbum1);
  library().addAlbumToUserLibrary(album);
  ASSERT_TRUE(settle());
  ASSERT_TRUE(stored(kSong1));
  EXPECT_EQ(lastParam("library.add", "entity_ids"), kAlbum1);
  facadeUpdates();

  // A bare "failure" status keeps the album's songs but shows no toast, unlike the song removal
  // above, which is refused with a failureReply and does tell the user.
  service.script("library.delete", ScriptedReply::json(Value{{"status", "failure"}}));
  library().removeAlbumFromUserLibrary(album);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(stored(kSong1));
  EXPECT_TRUE(facadeUpdates().empty());
  EXPECT_TRUE(alerts->shown.empty());

  // The script holds for every delete until clearScripts(), which must come before the last
  // removal or that one would be dropped too.
  service.script("library.delete", ScriptedReply::dropConnection().always());
  library().removeAlbumFromUserLibrary(album);
  ASSERT_TRUE(settle());
  service.clearScripts();
  EXPECT_TRUE(stored(kSong1));
  EXPECT_EQ(alerts->shown, std::vector<std::string>{kFailedToast});

  library().removeAlbumFromUserLibrary(album);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(stored(kSong1));
  EXPECT_FALSE(stored(kAlbum1));
  // The posts were last cleared after the refused attempt, so this one post also shows that the
  // dropped connection announced nothing.
  EXPECT_EQ(facadeUpdates().size(), 1u);
}

TEST_F(ServerActionsTest, FetchedDetailsAreStoredByKind) {
  struct Case {
    const char* type;
    const char* id;
    bool storedAfter;
  };
  const std::vector<Case> cases = {
      {"artist", "4510001", false},  // fetched, never stored
      {"song", kSong1, true},
      {"album", kAlbum1, true},
      {"playlist", kCataloguePlaylist, true},
      {"show", kShow1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    library().fetchandUpdateEntity(c.id, c.type);
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastParam("library.getDetails", "entity_type"), c.type);
    EXPECT_EQ(lastParam("library.getDetails", "entity_ids"), c.id);
    // Artists are looked for in the whole artist list and not by id, so an artist stored under
    // another id would be noticed too.
    const bool present = std::string(c.type) == "artist" ? !library().getAllArtists().empty()
                                                         : library().checkIfEntityExists(c.id);
    EXPECT_EQ(present, c.storedAfter);
  }
}

TEST_F(ServerActionsTest, ARefusedDetailsReplyIsNotStoredAsRecords) {
  // The error entry has an id and a title, the shape of a song record. Code that took every object
  // in the reply for a record would store "x", so the refusal has to be seen before the entries
  // are read.
  service.script("library.getDetails",
                 ScriptedReply::json(Value{{"status", "failure"}, {"error", {{"id", "x"}, {"title", "not a song"}}}}));
  library().fetchandUpdateSongs("x");
  ASSERT_TRUE(settle());
  EXPECT_EQ(library().getSongCount(), 0);
  EXPECT_FALSE(stored("x"));
}

TEST_F(ServerActionsTest, RemovingAnEntityFollowsItsKind) {
  // Only the episode is handed in; the show it belongs to is what gets stored and is removed
  // below.
  library().addShowsToLibrary(records({kEpisode1}));
  library().fetchandUpdateEntity(kSong1, "song");
  ASSERT_TRUE(settle());
  ASSERT_TRUE(stored(kShow1));
  ASSERT_TRUE(stored(kSong1));
  service.clearRequests();

  // The show goes from the device without a request, and a kind the library does not know removes
  // nothing and asks nothing. The request count of 0 covers both calls.
  library().removeEntityFromLibrary(kShow1, "show");
  library().removeEntityFromLibrary(kSong1, "no such kind");
  ASSERT_TRUE(settle());
  EXPECT_FALSE(stored(kShow1));
  EXPECT_TRUE(stored(kSong1));
  EXPECT_EQ(service.requestCount(), 0u);

  library().removeEntityFromLibrary(kSong1, "song");
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("library.delete", "entity_ids"), kSong1);
  EXPECT_FALSE(stored(kSong1));
}

TEST_F(ServerActionsTest, SongsOfAPlaylistAreFetchedOnlyWhenMissing) {
  library().fetchandUpdateSongs(kSong1);
  ASSERT_TRUE(settle());
  service.clearRequests();
  Value playlist = {{"id", "p1"}, {"type", "playlist"}, {"more_info", {{"contents", kSong1}}}};
  library().addSongsFromPlaylistToLibrary(playlist);
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestCount(), 0u);

  // With one song held and one not, only the one not held is asked for: contents
  // "Hb4Wn8Ry,Qk7Lm2Zx" give a request for "Hb4Wn8Ry".
  playlist["more_info"]["contents"] = std::string(kSong2) + "," + kSong1;
  library().addSongsFromPlaylistToLibrary(playlist);
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("library.getDetails", "entity_ids"), kSong2);
  EXPECT_TRUE(stored(kSong2));
}

TEST_F(ServerActionsTest, FollowingAShowStoresItFromItsEpisodesAndTellsItsPage) {
  // The page is set before the follow because the post depends on it: the same success with no
  // show page on top posts nothing, as the end of this test shows.
  social->showPage = record(kShow1);
  library().followShow(records({kEpisode1, kEpisode2}));
  ASSERT_TRUE(settle());
  // The request names the show once for each episode, without merging: two episodes of 7710001
  // send "7710001,7710001". The post below still comes once, with the single id.
  EXPECT_EQ(lastParam("social.follow", "entity_id"), std::string(kShow1) + "," + kShow1);
  EXPECT_EQ(lastParam("social.follow", "type"), "show");
  EXPECT_TRUE(stored(kShow1));
  auto follows = posts(MyLibraryManager::kFollowUpdateNotification);
  ASSERT_EQ(follows.size(), 1u);
  EXPECT_EQ(follows[0], (Value{{"status", "success"}, {"type", "follow"}, {"typeID", kShow1}, {"personType", "show"}}));

  // Not a show page on top: nothing is posted.
  world().notifications().clearRecorded();
  social->showPage = Value();
  library().followSuccess(Value{{"status", "success"}}, "show", Value::array({kShow1}));
  EXPECT_TRUE(posts(MyLibraryManager::kFollowUpdateNotification).empty());
}

}  // namespace
}  // namespace melvo::test
