// The rest of a playlist, a show's episodes or a channel's songs paged into the play queue in
// the background, against the local service with the library's playlist requests.
#include "foundation/ciphers.h"
#include "foundation/page_sizes.h"
#include "foundation/view_type.h"
#include "platform/av/simulated_backend.h"
#include "library_service_fixture.h"
#include "playback/background_paging.h"
#include "playback/playback_install.h"
#include "playback/player_logic.h"
#include "platform/storage/user_defaults.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// On Wi-Fi: list pages of 50, grid pages of 36.
struct WiFi : NetworkStatePort {
  int getNetworkStatus() override { return 2; }
  std::string getCurrentNetworkType() override { return ""; }
};

class BackgroundPagingTest : public LibraryServiceTest {
 protected:
  void SetUp() override {
    LibraryServiceTest::SetUp();
    world().setService<NetworkStatePort>(std::make_shared<WiFi>());
    installPlayback(world());
  }
  PlayerLogic& player() { return PlayerLogic::singleton(); }
  std::vector<std::string> queued() {
    std::vector<std::string> out;
    for (const auto& item : player().originalQueue()) out.push_back(item->value("id", ""));
    return out;
  }
  // A playlist page of `count` songs "<prefix>0".. of the shape the service sends.
  // The songs play on the simulated backend, so the queue stays where it is.
  Value playlistPage(const std::string& prefix, int count) {
    Value list = Value::array();
    for (int i = 0; i < count; ++i) {
      const std::string id = prefix + std::to_string(i);
      const std::string url = "http://127.0.0.1:1/media/" + id + ".mp3";
      platform::SimulatedMedia media;
      media.duration = 30;
      world().service<platform::SimulatedMediaRegistry>().add(url, media);
      list.push_back(Value{{"id", id},
                           {"type", "song"},
                           {"title", "T"},
                           {"more_info", {{"rights", {{"code", "0"}}}, {"encrypted_media_url", Util::encryptMediaUrl(url)}}}});
    }
    return Value{{"id", "pl1"}, {"type", "playlist"}, {"title", "Long"}, {"list", list}};
  }
  static std::vector<std::string> expectedIds(std::initializer_list<std::pair<const char*, int>> pages) {
    std::vector<std::string> out;
    for (const auto& [prefix, count] : pages) {
      for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    }
    return out;
  }
};

TEST_F(BackgroundPagingTest, PlaylistPagesFollowEachOtherUntilOneFails) {
  // Wi-Fi: pages of 50. The first page plays; the second is queued; the third fails and ends
  // the paging; nothing after it is asked for.
  service.script("playlist.getDetails", ScriptedReply::json(playlistPage("a", 50)));
  service.script("playlist.getDetails", ScriptedReply::json(playlistPage("b", 50)));
  service.script("playlist.getDetails", ScriptedReply::htmlErrorPage(503));
  BackgroundPaging::fetchMediaInBackgroundForType(ViewType::LibraryPlaylistList, Value{{"id", "pl1"}, {"type", "playlist"}},
                                                  nullptr);
  ASSERT_TRUE(settle());
  const auto asked = service.requestsFor("playlist.getDetails");
  ASSERT_EQ(asked.size(), 3u);
  const char* pages[] = {"1", "2", "3"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(asked[i].param("p"), pages[i]);
    EXPECT_EQ(asked[i].param("n"), "50");
    EXPECT_EQ(asked[i].param("listid"), "pl1");
  }
  EXPECT_EQ(asked[0].param("modules"), "false");
  EXPECT_EQ(queued(), expectedIds({{"a", 50}, {"b", 50}}));
  EXPECT_FALSE(PlaylistUpdateManager::sharedManager().paginationOngoing());
}

TEST_F(BackgroundPagingTest, PlaylistIntoARunningQueueAddsEachSongOnce) {
  player().addToQueue(playlistPage("x", 1)["list"]);
  service.script("playlist.getDetails", ScriptedReply::json(playlistPage("a", 50)));
  service.script("playlist.getDetails", ScriptedReply::json(playlistPage("b", 3)));
  BackgroundPaging::fetchMediaInBackgroundForType(ViewType::LibraryPlaylistList, Value{{"id", "pl1"}, {"type", "playlist"}},
                                                  nullptr);
  ASSERT_TRUE(settle());
  std::vector<std::string> expected{"x0"};
  for (const auto& id : expectedIds({{"a", 50}, {"b", 3}})) expected.push_back(id);
  EXPECT_EQ(queued(), expected);
}

TEST_F(BackgroundPagingTest, ShowAndChannelPagesAreAppended) {
  player().addToQueue(playlistPage("x", 1)["list"]);
  // A show without a stored order asks for "asc"; without page keys the second page of the
  // grid size (36 on Wi-Fi).
  BackgroundPaging::fetchMediaInBackgroundForType(ViewType::ShowEpisodeList, record(kShow1), nullptr);
  ASSERT_TRUE(settle());
  auto show = service.requestsFor("show.getAllEpisodes");
  ASSERT_EQ(show.size(), 1u);
  EXPECT_EQ(show[0].param("show_id"), kShow1);
  EXPECT_EQ(show[0].param("p"), "2");
  EXPECT_EQ(show[0].param("n"), "36");
  EXPECT_EQ(show[0].param("sort_order"), "asc");
  EXPECT_EQ(show[0].param("modules"), "false");
  EXPECT_EQ(queued(), std::vector<std::string>{"x0"});  // an empty page changes nothing

  platform::UserDefaults::standard().set(std::string("kEpisodeSortOrder_") + kShow1, "desc");
  const Value context{{"p", "1"}, {"n", "2"}};
  BackgroundPaging::fetchMediaInBackgroundForType(ViewType::ShowEpisodeList, record(kShow1), &context);
  ASSERT_TRUE(settle());
  show = service.requestsFor("show.getAllEpisodes");
  ASSERT_EQ(show.size(), 2u);
  EXPECT_EQ(show[1].param("sort_order"), "desc");
  EXPECT_EQ(show[1].param("n"), "2");
  EXPECT_EQ(queued().size(), 3u);

  service.script("channel.getDetails", ScriptedReply::json(Value::array({record(kSong2)})));
  BackgroundPaging::fetchMediaInBackgroundForType(BackgroundPaging::kChannelSongList, Value{{"id", "5800001"}, {"type", "channel"}},
                                                  nullptr);
  ASSERT_TRUE(settle());
  const auto channel = service.requestsFor("channel.getDetails");
  ASSERT_EQ(channel.size(), 1u);
  EXPECT_EQ(channel[0].param("channel_id"), "5800001");
  EXPECT_EQ(channel[0].param("entity_type"), "songs");
  EXPECT_EQ(queued().back(), kSong2);
}

TEST_F(BackgroundPagingTest, OtherListsAskForNothing) {
  ASSERT_TRUE(settle());
  service.clearRequests();
  for (int type : {1200, 1201, 1204, 12040}) {
    BackgroundPaging::fetchMediaInBackgroundForType(type, record(kShow1), nullptr);
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestCount(), 0u);
}

}  // namespace
}  // namespace melvo::test
