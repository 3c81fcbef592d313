// The rest of a long playlist fetched page by page against the local service, with the actions
// performed per page and at the end; requests one at a time, stripped, dropped, and held while
// offline.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "library_service_fixture.h"
#include "playback/playback_install.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "service/app_data_state.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;
namespace Op = PlaylistActionOperations;

constexpr const char* kLongPlaylist = "9100003";  // ten songs

class PlaylistPagesTest : public LibraryServiceTest {
 protected:
  void SetUp() override {
    LibraryServiceTest::SetUp();
    installPlayback(world());
  }
  PlaylistUpdateManager& pages() { return PlaylistUpdateManager::sharedManager(); }

  // The playlist with the first `loaded` songs already loaded.
  Value playlistData(const char* id, std::size_t loaded) {
    Value data = record(id);
    Value list = Value::array();
    for (std::size_t i = 0; i < loaded && i < data["list"].size(); ++i) list.push_back(data["list"][i]);
    data["list"] = list;
    return data;
  }
  static Value action(int op, Value params = Value::object()) {
    return Value{{"operation", op}, {"params", std::move(params)}};
  }
  static Value request(Value data, Value p, Value n, Value actions) {
    return Value{{"playlistData", std::move(data)}, {"p", std::move(p)}, {"n", std::move(n)}, {"actions", std::move(actions)}};
  }
  std::vector<std::string> pagesAsked() {
    std::vector<std::string> out;
    for (const auto& r : service.requestsFor("playlist.getDetails")) {
      out.push_back(r.param("listid").value_or("") + ":" + r.param("p").value_or("") + "/" + r.param("n").value_or(""));
    }
    return out;
  }
  std::vector<std::string> queuedIds() {
    std::vector<std::string> out;
    for (const Value& item : PlayerLogic::singleton().getFullQueue()) out.push_back(item.value("id", ""));
    return out;
  }
  void ownPlaylists(const Value& records) { service.setState("user_playlists", records); }
};

TEST_F(PlaylistPagesTest, PagesAreQueuedAsTheyArriveAndTheEndActionsRunOnce) {
  pages().addPlaylistActions(request(playlistData(kLongPlaylist, 4), 2, "4",
                                     Value::array({action(Op::Play), action(Op::Follow), action(Op::Download)})));
  ASSERT_TRUE(settle());
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"9100003:2/4", "9100003:3/4"}));
  // Pages 2 and 3 went to the queue, with the playlist as their referrer.
  const Value queue = PlayerLogic::singleton().getFullQueue();
  ASSERT_EQ(queue.size(), 6u);
  EXPECT_EQ(queue[0]["referrer_id"], kLongPlaylist);
  EXPECT_EQ(queue[0]["source_view"], "playlist");
  // Followed: the playlist with all its songs is in the library.
  auto stored = library().getSinglePlaylist(kLongPlaylist);
  ASSERT_TRUE(stored && !stored->empty());
  EXPECT_EQ((*stored)["more_info"]["is_followed"], "true");
  EXPECT_EQ(pages().pendingRequests(), 0u);
  EXPECT_FALSE(pages().paginationOngoing());
}

TEST_F(PlaylistPagesTest, RequestsWithoutAPageOrPageSizeAreDroppedUnsent) {
  for (const auto& [p, n] : std::vector<std::pair<Value, Value>>{{0, 4}, {2, 0}, {"x", "4"}, {nullptr, 4}}) {
    pages().addPlaylistActions(request(playlistData(kLongPlaylist, 4), p, n, Value::array({action(Op::AddToQueue)})));
  }
  ASSERT_TRUE(settle());
  EXPECT_TRUE(pagesAsked().empty());
  EXPECT_EQ(pages().pendingRequests(), 0u);
}

TEST_F(PlaylistPagesTest, AFullPageAsksForOneMoreAndTheSongsGoToTheTargetPlaylists) {
  ownPlaylists(Value{{"mine", {{"id", "mine"}, {"title", "Mine"}, {"type", "playlist"},
                               {"more_info", {{"uid", kUser}, {"contents", kSong1}}}}},
                     {"fav", {{"id", "fav"}, {"title", "Favourites"}, {"type", "playlist"},
                              {"more_info", {{"uid", kUser}, {"favourite", true}, {"contents", ""}}}}}});
  const Value targets = Value::array({Value{{"id", "mine"}, {"type", "playlist"}, {"more_info", {{"contents", kSong1}}}},
                                      Value{{"id", "fav"}, {"type", "playlist"}, {"more_info", {{"favourite", true}}}},
                                      Value{{"id", kCataloguePlaylist}, {"type", "playlist"}}});
  pages().addPlaylistActions(
      request(playlistData(kLongPlaylist, 0), 1, 5, Value::array({action(Op::AddToPlaylists, {{"playlists", targets}})})));
  ASSERT_TRUE(settle());
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"9100003:1/5", "9100003:2/5", "9100003:3/5"}));
  ASSERT_EQ(service.requestsFor("playlist.save").size(), 2u);  // "mine" and the catalogue's
  ASSERT_EQ(service.requestsFor("playlist.add").size(), 1u);   // the favourites
  // The two saves run side by side: "mine" is found by its id, not by its place.
  std::string sent = "<no save of mine>";
  for (const auto& save : service.requestsFor("playlist.save")) {
    if (save.param("listid") == std::optional<std::string>("mine")) sent = save.param("contents").value_or("");
  }
  EXPECT_EQ(sent.substr(0, 14), std::string("~~") + kSong1 + "~^~~");
  // Written into the library from the service's answer, the other playlist's refusal told.
  auto mine = library().getSinglePlaylist("mine");
  ASSERT_TRUE(mine && !mine->empty());
  EXPECT_EQ(std::count(alerts->shown.begin(), alerts->shown.end(), "toast:2:Playlist Saved"), 2);
  EXPECT_TRUE(alerts->has("toast:3:Oops! Error saving playlist!"));
  EXPECT_TRUE(library().checkIfEntityExists("fav"));
}

TEST_F(PlaylistPagesTest, RequestsRunOneAfterTheOtherAndAFailedPageDropsOnlyItsRequest) {
  ScriptedReply passThrough;
  service.script("playlist.getDetails", passThrough);
  service.script("playlist.getDetails", ScriptedReply::htmlErrorPage(500));
  pages().addPlaylistActions(request(playlistData(kLongPlaylist, 0), 1, 4, Value::array({action(Op::AddToQueue)})));
  pages().addPlaylistActions(request(playlistData("9100002", 0), 1, 10, Value::array({action(Op::AddToQueue)})));
  ASSERT_TRUE(settle());
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"9100003:1/4", "9100003:2/4", "9100002:1/10"}));
  // What the pages gave went to the play queue (which keeps one copy of a song).
  std::set<std::string> expected;
  const Value first = playlistData(kLongPlaylist, 4);
  const Value second = record("9100002");
  for (const Value& song : first["list"]) expected.insert(song["id"].get<std::string>());
  for (const Value& song : second["list"]) expected.insert(song["id"].get<std::string>());
  const auto queued = queuedIds();
  ASSERT_FALSE(queued.empty());
  for (const auto& id : queued) EXPECT_TRUE(expected.count(id)) << id;
}

TEST_F(PlaylistPagesTest, ClearingThePlayQueueStripsEveryWaitingRequest) {
  service.script("playlist.getDetails", ScriptedReply().holdUntil("page"));
  service.clearRequests();
  for (int i = 0; i < 3; ++i) {
    pages().addPlaylistActions(request(playlistData(kLongPlaylist, 0), 1, 4, Value::array({action(Op::Play)})));
  }
  pages().flush();
  world().runUntilIdle();
  // The first page's request is held at the service.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  ASSERT_EQ(service.requestsFor("playlist.getDetails").size(), 1u);
  // The play queue's clearing reaches the manager through its port.
  world().find<PlaylistActionsPort>()->removePlayAndAddToQueue();
  EXPECT_EQ(pages().pendingRequests(), 0u);
  service.release("page");
  ASSERT_TRUE(settle());
  EXPECT_EQ(pagesAsked().size(), 1u);
  EXPECT_TRUE(queuedIds().empty());  // the late page acted on nothing
}

TEST_F(PlaylistPagesTest, OfflineStripsPlayActionsAndTheRestWaitsForTheConnection) {
  AppData::getSingleton().setExplicitOfflineMode(true);
  pages().addPlaylistActions(
      request(playlistData(kLongPlaylist, 4), 2, 4, Value::array({action(Op::Play), action(Op::Follow)})));
  ASSERT_TRUE(settle());
  EXPECT_TRUE(pagesAsked().empty());
  EXPECT_EQ(pages().pendingRequests(), 1u);

  AppData::getSingleton().setExplicitOfflineMode(false);
  world().notifications().post(kAppDataOnlineNotification);
  ASSERT_TRUE(settle());
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"9100003:2/4", "9100003:3/4"}));
  EXPECT_TRUE(queuedIds().empty());  // play was stripped
  EXPECT_TRUE(library().checkIfEntityExists(kLongPlaylist));
}

}  // namespace
}  // namespace melvo::test
