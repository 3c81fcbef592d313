// Newer data for queued songs reaching every queued copy, and the partner clips of the
// now-playing song.
#include <atomic>

#include "content/video_refreshers.h"
#include "foundation/ciphers.h"
#include "melvo/localservice/local_service.h"
#include "platform/av/simulated_backend.h"
#include "platform/net/http_client.h"
#include "platform/runtime/dispatch.h"
#include "playback_fixture.h"
#include "service/api_url.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

// Tests change queued songs through the player's update calls and then check up to three things:
// the records in the lists, the order of the ids, and the player data read back with stored().
class QueueRefreshTest : public PlaybackTest {
 protected:
  // Every record of the queue with this id: the unshuffled and upcoming lists, both histories
  // and the now-playing item.
  std::vector<Value> copiesOf(const std::string& id) {
    // Records are copied by value, so the result does not follow later updates. A record shared by
    // two lists is returned once for each of them, and the unshuffled list comes first, so front()
    // is its copy when the song is queued there.
    std::vector<Value> out;
    for (const QueueList* list : {&player().originalQueue(), &player().playerQueue(),
                                  &player().poppedShuffleHistory(), &player().playbackHistory()}) {
      for (const auto& item : *list) {
        if (item && item->value("id", "") == id) out.push_back(*item);
      }
    }
    // The now-playing item is held apart from the lists, so an update can reach them and still
    // miss it.
    if (player().getNowPlaying().value("id", "") == id) out.push_back(player().getNowPlaying());
    return out;
  }
  // "a b a c" playing "b" in shuffle, with "a" passed over into the shuffle history.
  void queueWithHistory() {
    // "a" is queued twice, at 0 and 2, so that an update which stops at the first match is
    // noticed.
    player().playSongs(songs({"a", "b", "a", "c"}), 0, nullptr, nullptr);
    player().setShuffle(true);
    // Play the upcoming "b": what is passed over lands in the shuffle history.
    for (std::size_t i = 0; i < player().playerQueue().size(); ++i) {
      if (player().playerQueue()[i]->value("id", "") == "b") {
        player().setNowPlaying(i);
        break;
      }
    }
    ASSERT_EQ(player().getNowPlaying().value("id", ""), "b");
    ASSERT_FALSE(player().poppedShuffleHistory().empty());
  }
  // A song whose stream plays on the simulated backend, so the queue stays on it while the main
  // loop runs.
  Value track(const std::string& id) {
    // The same address goes to the media registry and, encrypted, into the song. If the two
    // differed, the backend would have no media for the stream.
    const std::string url = "http://127.0.0.1:1/media/" + id + ".mp3";
    platform::SimulatedMedia media;
    media.duration = 30;
    world().service<platform::SimulatedMediaRegistry>().add(url, media);
    Value s = song(id);
    s["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(url);
    return s;
  }
  // Expects more_info and rights to be present; only a missing code is answered with an empty
  // string.
  static std::string rightsCode(const Value& item) { return item["more_info"]["rights"].value("code", ""); }
};

TEST_F(QueueRefreshTest, RightsUpdateReachesEveryCopyAndStoresTheQueue) {
  queueWithHistory();
  // The order is taken before the update, because records must change in place without moving.
  const std::vector<std::string> order = ids(player().originalQueue());
  player().songRightsChanged(0, "a", true, Value{{"code", "2"}, {"reason", "moved"}});
  const auto copies = copiesOf("a");
  ASSERT_GE(copies.size(), 3u);  // two queued copies and at least one history entry
  for (const Value& copy : copies) {
    EXPECT_EQ(rightsCode(copy), "2");
    // The update passed in has no such field; the player adds it, as the text "false" and not as a
    // boolean.
    EXPECT_EQ(copy["more_info"]["rights"].value("delete_cached_object", ""), "false");
  }
  EXPECT_EQ(ids(player().originalQueue()), order);
  const auto storedQueue = stored(PlayerLogic::kOriginalQueueKey);
  ASSERT_TRUE(storedQueue);
  // Positions 0 and 2 are the two copies of "a" in the saved list, so the saved data must hold the
  // change for both.
  EXPECT_EQ(rightsCode((*storedQueue)[0]), "2");
  EXPECT_EQ(rightsCode((*storedQueue)[2]), "2");
}

TEST_F(QueueRefreshTest, RemovalTakesEveryCopyOutAndRenumbers) {
  // The two copies of "a" are neighbours, a case where removing one while walking the list can
  // easily skip the next.
  player().playSongs(songs({"x", "a", "a", "c"}), 0, nullptr, nullptr);
  player().songRightsChanged(1, "a", true, Value::object());
  EXPECT_EQ(ids(player().originalQueue()), strings({"x", "c"}));
  EXPECT_EQ(ids(player().playerQueue()), strings({"c"}));
  // "c" moves from position 3 to 1 and its originalIndex has to follow, since upcoming items are
  // matched to the unshuffled list through that number.
  EXPECT_EQ((*player().originalQueue()[1])["originalIndex"], 1);
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "x");
  EXPECT_EQ(player().currentIndex(), 0u);
  // With the delete flag off the copies stay and are updated.
  player().songRightsChanged(1, "c", false, Value{{"code", "3"}});
  // The first argument is still 1 here, so that value does not remove a song by itself. The first
  // test of this fixture passes 0 with the flag on and removes nothing either: it takes both.
  EXPECT_EQ(rightsCode(*player().originalQueue()[1]), "3");
}

TEST_F(QueueRefreshTest, UnqueuedSongChangesOnlyAMatchingNowPlayingAndStoresNothing) {
  // A stored queue whose playing item is not in the unshuffled list (as after radio play).
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOriginalQueueKey, songs({"a", "b"}));
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kNowPlayingKey, song("n"));
  restart();
  ASSERT_EQ(player().getNowPlaying().value("id", ""), "n");
  // The marker replaces the saved queue behind the player's back. Had the update stored the queue,
  // the marker would be gone afterwards.
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kOriginalQueueKey, Value("marker"));
  player().songRightsChanged(0, "n", false, Value{{"code", "2"}});
  EXPECT_EQ(rightsCode(player().getNowPlaying()), "2");
  EXPECT_EQ(*stored(PlayerLogic::kOriginalQueueKey), Value("marker"));
}

TEST_F(QueueRefreshTest, RemovingThePlayingSongRestartsFromTheFirstRemainingItem) {
  // Playback starts at index 1, with "a" before it and "c" after it. When "b" is removed, play
  // goes back to "a" and does not move on to "c", which stays upcoming.
  player().playSongs(songs({"a", "b", "c"}), 1, nullptr, nullptr);
  ASSERT_EQ(player().getNowPlaying().value("id", ""), "b");
  player().songRightsChanged(1, "b", true, Value::object());
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "a");
  EXPECT_EQ(ids(player().playerQueue()), strings({"c"}));
  // The last song going leaves an empty queue, not a dialog about nothing.
  player().playSongs(songs({"z"}), 0, nullptr, nullptr);
  player().songRightsChanged(1, "z", true, Value::object());
  EXPECT_TRUE(player().isEmpty());
  EXPECT_TRUE(dialogs->unavailable.empty());
}

TEST_F(QueueRefreshTest, SingleSongUpdateChangesOnlyThePlayingItem) {
  // With nothing playing there is no item to update, and the answer is null.
  EXPECT_TRUE(player().updateSingleSongInPlayerQueue(song("a")).is_null());
  const Value version("7");
  UserData::singleton().setSong_version(&version);
  player().playSongs(songs({"a", "b"}), 0, nullptr, nullptr);
  Value fresh = song("a");
  fresh["title"] = "New";
  const Value result = player().updateSingleSongInPlayerQueue(fresh);
  // The result joins two sources: the title comes from the new record, while the song version from
  // the user data and the playing item's place in the queue are filled in.
  EXPECT_EQ(result.value("title", ""), "New");
  EXPECT_EQ(result.value("song_object_version", ""), "7");
  EXPECT_EQ(result["originalIndex"], 0);
  // The queued record of the same song keeps its old title, unlike with the map updates, which
  // write every copy.
  EXPECT_EQ(player().originalQueue()[0]->value("title", ""), "Title a");
  // Another song's record: the playing item unchanged, still stored.
  Util::saveDataToDisk(PlayerLogic::kPlayerDataFile, PlayerLogic::kNowPlayingKey, Value("marker"));
  // The marker stored just before must be overwritten, which shows that the playing item is saved
  // even when the ids do not match.
  EXPECT_EQ(player().updateSingleSongInPlayerQueue(song("b")).value("title", ""), "New");
  EXPECT_EQ(stored(PlayerLogic::kNowPlayingKey)->value("title", ""), "New");
}

TEST_F(QueueRefreshTest, MapUpdatesWriteEveryCopyKeepingOrderAndSharing) {
  queueWithHistory();
  const std::vector<std::string> original = ids(player().originalQueue());
  const std::vector<std::string> upcoming = ids(player().playerQueue());
  Value shortie{{"media_url", "http://127.0.0.1:1/s.mp4"}};
  Value videos = Value::array({Value{{"id", "v1"}}});
  // Keys are paths into the record: "more_info.shortie" sets shortie inside more_info and leaves
  // its neighbours, such as the media address, alone. The text "false" is stored as a boolean.
  player().updateShortiInPlayerQueue(Value{{"a",
                                            {{"more_info.videos", videos},
                                             {"more_info.shortie", shortie},
                                             {"more_info.video_available", "false"},
                                             {"more_info.video_mappings", Value::array()}}}});
  for (const Value& copy : copiesOf("a")) {
    EXPECT_EQ(copy["more_info"]["videos"], videos);
    EXPECT_EQ(copy["more_info"]["shortie"], shortie);
    EXPECT_EQ(copy["more_info"]["video_available"], false);
    EXPECT_FALSE(copy["more_info"].contains("video_mappings"));  // an empty list writes nothing
    EXPECT_EQ(copy["more_info"].value("encrypted_media_url", ""), "enc-a");
  }
  EXPECT_EQ(ids(player().originalQueue()), original);
  EXPECT_EQ(ids(player().playerQueue()), upcoming);
  // The upcoming items are still the unshuffled list's records.
  for (const auto& item : player().playerQueue()) {
    const auto index = static_cast<std::size_t>(PlayerLogic::getOriginalIndex(item.get()));
    // Addresses are compared, not contents. An update that replaced a record in one list only
    // would leave equal-looking copies which drift apart at the next change.
    EXPECT_EQ(item.get(), player().originalQueue()[index].get());
  }

  // Null and empty answers leave the values as they are.
  player().updateShortiInPlayerQueue(
      Value{{"a", {{"more_info.video_available", nullptr}, {"more_info.videos", Value::array()}}}});
  EXPECT_EQ((*player().originalQueue()[0])["more_info"]["video_available"], false);
  EXPECT_EQ((*player().originalQueue()[0])["more_info"]["videos"], videos);

  // A media-address entry without the address removes the queued one.
  player().updateMediaURLInPlayerQueue(Value{{"c", {{"more_info.encrypted_media_url", "enc-new"}}},
                                             {"a", Value::object()}});
  EXPECT_EQ(copiesOf("c").front()["more_info"].value("encrypted_media_url", ""), "enc-new");
  for (const Value& copy : copiesOf("a")) EXPECT_FALSE(copy["more_info"].contains("encrypted_media_url"));

  // A whole record keeps each copy's place.
  Value fresh = song("c");
  // The new title makes the replacement visible. In "a b a c" the song "c" sits at 3, and it must
  // still have that originalIndex and that position in the saved queue.
  fresh["title"] = "Fresh";
  player().updatePlayerQueueSongs(Value{{"c", fresh}});
  const auto c = copiesOf("c");
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.front().value("title", ""), "Fresh");
  EXPECT_EQ(c.front()["originalIndex"], 3);
  const auto storedQueue = stored(PlayerLogic::kOriginalQueueKey);
  EXPECT_EQ((*storedQueue)[3].value("title", ""), "Fresh");
}

// The refreshers call from a background queue; the update reaches the queue on the main thread.
TEST_F(QueueRefreshTest, RefresherUpdateFromABackgroundQueueReachesTheQueue) {
  player().playSongs(Value::array({track("a"), track("b"), track("c")}), 0, nullptr, nullptr);
  auto* port = world().find<VideoRefreshQueuePort>();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(ids(port->getFullQueue()), strings({"a", "b", "c"}));
  // Atomic because the background queue sets it while the main thread polls it. The block also
  // captures it by reference, so the test must wait for it before returning.
  std::atomic<bool> sent{false};
  platform::DispatchQueue::global().async([&] {
    port->updateShortiInPlayerQueue(Value{{"b", {{"more_info.video_available", true}}}});
    sent = true;
  });
  ASSERT_TRUE(world().runUntil([&] { return sent.load(); }));
  // The flag only says that the call has returned. The change itself is made on the main thread,
  // so the loop has to run before the queue is checked.
  world().runUntilIdle();
  // "a" is playing, so "b" is the first upcoming item.
  EXPECT_EQ((*player().playerQueue()[0])["more_info"]["video_available"], true);
  EXPECT_EQ(ids(player().originalQueue()), strings({"a", "b", "c"}));
}

TEST_F(QueueRefreshTest, PreviewsTakeThreeTitles) {
  struct Case {
    Value items;
    bool reverse;
    std::string text;
  };
  const Case cases[] = {
      {songs({"a", "b", "c", "d"}), false, "Title a, Title b, Title c..."},
      {songs({"a", "b", "c", "d"}), true, "Title d, Title c, Title b..."},
      {songs({"a", "b"}), false, "Title a, Title b"},
      {Value::array(), false, ""},
      {Value("x"), false, ""},
  };
  // Reversed previews start from the end of the list. The dots appear for four titles and not for
  // two, and a value that is not an array gives an empty text. The dumped items tell which case
  // failed.
  for (const Case& c : cases) EXPECT_EQ(PlayerLogic::getPreview(c.items, c.reverse), c.text) << c.items.dump();
}

// ---- partner clips against the local service

struct RecordingPlayerScreen : RecordingScreens {
  // Every header update is kept in order, so a test can look at the last one or require that there
  // was none.
  std::vector<Value> headers;
  int watermarks = 0;
  void updateHeader(const Value& extra) override { headers.push_back(extra); }
  void updateWatermark() override { ++watermarks; }
};

// Adds a local service with scripted replies and a screen that records what the player asks it to
// show, so a test can follow a clip request from the song's fields to the header.
class PartnerClipTest : public QueueRefreshTest {
 protected:
  localservice::LocalService service;
  std::shared_ptr<RecordingPlayerScreen> screen = std::make_shared<RecordingPlayerScreen>();

  void SetUp() override {
    // The service must be running before its address is handed to the API hosts.
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    world().setService<PlayerScreenPort>(screen);
  }
  Value clipSong(const std::string& id) {
    // Builds on track(), so the song keeps playing while replies are awaited. Clip ids derive from
    // the song id, "a" giving "v-a", which lets a request be traced back to its song.
    Value s = track(id);
    s["more_info"]["third_party_video_available"] = "true";
    s["more_info"]["third_party_videos"] = Value::array({Value{{"video_id", "v-" + id}}});
    s["more_info"]["shortie"] = Value{{"video_id", "v-" + id}, {"partner_id", "p1"}};
    return s;
  }
  // Lets the requests finish, with the clip queue's steps and the main-loop work they post.
  void settleClips() {
    // One pass is not enough: a finished request can leave a step on the clip queue, that step can
    // post to the main loop, and the work there can start another request. Five rounds give such a
    // chain room to finish.
    for (int round = 0; round < 5; ++round) {
      ASSERT_TRUE(world().runUntil([] { return platform::HttpClient::shared().activeCount() == 0; }));
      world().runUntilIdle();
      player().flushPartnerClips();
      world().runUntilIdle();
    }
  }
};

TEST_F(PartnerClipTest, ClipsOfThePlayingSongAreAskedForAndKept) {
  const Value clips = Value::array({Value{{"video_id", "v-a"}, {"url", "http://127.0.0.1:1/c.mp4"}}});
  service.script("thirdPartyVideo.getUGC",
                 localservice::ScriptedReply::json(Value{{"third_party_videos", clips}, {"extra_data", {{"n", 1}}}}));
  // Only "a" has clip fields, so exactly one request is expected although two songs are queued.
  player().playSongs(Value::array({clipSong("a"), track("b")}), 0, nullptr, nullptr);
  settleClips();
  const auto asked = service.requestsFor("thirdPartyVideo.getUGC");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].param("pid"), "a");
  EXPECT_EQ(asked[0].param("video_id"), "v-a");
  EXPECT_EQ(asked[0].param("partner_id"), "p1");
  EXPECT_EQ(player().getThirdPartyVideosList(), clips);
  EXPECT_EQ(player().getThirdPartyVideosExtraData(), (Value{{"n", 1}}));
  // The header receives the extra data under the id of the song it belongs to.
  EXPECT_EQ(screen->headers.back(), (Value{{"a", {{"n", 1}}}}));
  EXPECT_EQ(screen->watermarks, 1);
}

TEST_F(PartnerClipTest, ReplyAfterTheSongChangedClearsEverything) {
  service.script("thirdPartyVideo.getUGC", localservice::ScriptedReply::json(
                                               Value{{"third_party_videos", Value::array({Value{{"video_id", "v"}}})},
                                                     {"extra_data", Value::object()}})
                                               .holdUntil("late"));
  player().playSongs(Value::array({clipSong("a"), track("b")}), 0, nullptr, nullptr);
  // The clip queue is flushed on each check, because the request goes out from there. It must have
  // reached the service before the song changes; otherwise there would be no late reply to test.
  ASSERT_TRUE(world().runUntil([&] {
    player().flushPartnerClips();
    return !service.requestsFor("thirdPartyVideo.getUGC").empty();
  }));
  player().playNext();
  ASSERT_EQ(player().getNowPlaying().value("id", ""), "b");
  service.release("late");
  settleClips();
  // The held reply belongs to "a" while "b" is playing, so its clip must not show up in the list,
  // the extra data or the header.
  EXPECT_TRUE(player().getThirdPartyVideosList().empty());
  EXPECT_TRUE(player().getThirdPartyVideosExtraData().empty());
  EXPECT_TRUE(screen->headers.empty());
}

}  // namespace
}  // namespace melvo::test
