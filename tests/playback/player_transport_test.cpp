// The play side of the queue on the simulated media backend: which item plays next in every
// order mode, what the back paths do, the transport, the streamer's reports, the offline
// reaction and the radio tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ciphers.h"
#include "platform/av/simulated_backend.h"
#include "platform/storage/user_defaults.h"
#include "playback/melvo_streamer.h"
#include "playback/stored_queue.h"
#include "playback_fixture.h"
#include "service/app_data.h"
#include "service/settings.h"

namespace melvo::test {
namespace {

// Addresses under this base are not fetched from a server: track() describes each one in the
// simulated registry.
constexpr const char* kTransportMediaBase = "http://127.0.0.1:1/media/";

// Stands in for the player screen and logs each call in order, so tests can check both how often
// and in which sequence the queue drives the controls.
struct RecordingControls : PlayerControlsPort {
  std::vector<std::string> calls;
  bool hasArtPager = false;
  void showBuffering(bool on) override { calls.push_back(on ? "buffering" : "not-buffering"); }
  void resetProgressBar() override { calls.push_back("reset-progress"); }
  void updateProgressBar() override { calls.push_back("progress"); }
  void updateButtonStates() override { calls.push_back("buttons"); }
  // The result tells the queue whether the pager has already made the move. With hasArtPager set,
  // playNext() runs inside this call, so the queue has changed by the time it returns true; with
  // the default false the slide is only logged.
  bool animateToNext() override {
    calls.push_back("slide-next");
    if (hasArtPager) PlayerLogic::singleton().playNext();
    return hasArtPager;
  }
  bool animateToPrevious() override {
    calls.push_back("slide-previous");
    if (hasArtPager) PlayerLogic::singleton().playPrevious();
    return hasArtPager;
  }
  void updateArtPager() override { calls.push_back("pager"); }
  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// Adds recording controls and simulated media to the playback fixture. The controls member has an
// initializer, so it exists before the constructor body registers it as a service.
class TransportTest : public PlaybackTest {
 protected:
  TransportTest() {
    world().setService<PlayerControlsPort>(controls);
    world().notifications().startRecording();
  }

  platform::SimulatedMediaRegistry& registry() { return world().service<platform::SimulatedMediaRegistry>(); }
  MelvoStreamer& streamer() { return MelvoStreamer::getInstance(); }

  // A playable song whose enciphered stream address is described in the simulated registry.
  Value track(const std::string& id, double duration = 30) {
    // The plain address goes into the registry and the song gets only its enciphered form, so a
    // track plays only when deciphering gives back exactly this string.
    const std::string url = std::string(kTransportMediaBase) + id + ".mp3";
    platform::SimulatedMedia media;
    media.duration = duration;
    registry().add(url, media);
    Value s = song(id);
    s["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(url);
    return s;
  }
  Value tracks(std::initializer_list<const char*> list) {
    Value out = Value::array();
    for (const char* id : list) out.push_back(track(id));
    return out;
  }
  // Gives an empty string when the now-playing record has no id, so comparisons fail cleanly
  // instead of throwing.
  std::string playing() { return player().getNowPlaying().value("id", std::string()); }
  // The now-playing ids as the queue moves on at each item's end, the first included.
  std::vector<std::string> playThrough(std::size_t ends) {
    // The result holds one id more than the number of ends: two ends on a, b, c give three
    // entries.
    std::vector<std::string> seen{playing()};
    for (std::size_t i = 0; i < ends; ++i) {
      // Reports the end directly instead of waiting for it. The one second that follows lets the
      // next item start and is far below the default duration of 30 seconds, so no track ends by
      // itself in between.
      player().handleStreamerFinished();
      world().advance(1);
      seen.push_back(playing());
    }
    return seen;
  }
  int posts(const std::string& name) {
    int n = 0;
    for (const auto& note : world().notifications().recorded()) n += note.name == name;
    return n;
  }
  // Marks every queued record of the id, in every list, as not playable (in place, so once no
  // stored snapshot still reads the records, as the queue itself writes them).
  void makeUnplayable(const std::string& id) {
    stored_queue::awaitArchives();
    // All four lists are covered because an id may sit in several at once, for example as an
    // upcoming item and in the original order. Empty pointers are skipped.
    for (const QueueList* list : {&player().originalQueue(), &player().playerQueue(),
                                  &player().poppedShuffleHistory(), &player().playbackHistory()}) {
      for (const auto& item : *list) {
        if (item && item->value("id", std::string()) == id) (*item)["more_info"]["rights"]["code"] = "1";
      }
    }
  }

  std::shared_ptr<RecordingControls> controls = std::make_shared<RecordingControls>();
};

TEST_F(TransportTest, AThreeSongQueuePlaysToItsEndInEveryOrderMode) {
  struct Case {
    const char* label;
    bool shuffle, repeat, repeatOne;
    std::size_t ends;
  };
  // The ends column is how many item ends the case plays. The ids seen are one more: 3 ends give
  // the four entries a, b, c, c for the plain queue, and 5 ends give two full rounds with repeat.
  for (const Case& c : {Case{"plain", false, false, false, 3}, Case{"repeat", false, true, false, 5},
                        Case{"repeat-one", false, true, true, 3}, Case{"shuffle", true, false, false, 3}}) {
    SCOPED_TRACE(c.label);
    // The same player serves all cases, so the queue and the modes of the previous one are reset
    // first. Shuffle and repeat are off while the songs are added, and the case's modes are set
    // only afterwards, so every case starts on a.
    player().clearQueueAndSave(false);
    player().setShuffle(false);
    player().setRepeatSingle(false);
    player().setRepeat(false);
    player().addToQueue(tracks({"a", "b", "c"}));
    world().advance(1);
    // Repeat is set before repeat-one, because turning on repeat-one also turns on repeat.
    player().setRepeat(c.repeat);
    player().setRepeatSingle(c.repeatOne);
    player().setShuffle(c.shuffle);
    // The last end is played apart from the others, with the call log cleared in between, so the
    // calls checked for the plain queue belong to that end alone.
    auto seen = playThrough(c.ends - 1);
    controls->calls.clear();
    const auto last = playThrough(1);
    seen.push_back(last.back());
    if (c.shuffle) {
      // Every item once, the first one first, then the last one stays.
      EXPECT_EQ(seen.front(), "a");
      // The order is random, so the first three ids are compared as a set: three different members
      // prove that nothing was played twice or left out.
      EXPECT_EQ(std::set<std::string>(seen.begin(), seen.begin() + 3), (std::set<std::string>{"a", "b", "c"}));
      EXPECT_EQ(seen[3], seen[2]);
      // Two and not three, because the last item is still the playing one and has not been passed.
      EXPECT_EQ(player().poppedShuffleHistory().size(), 2u);
    } else if (c.repeatOne) {
      EXPECT_EQ(seen, strings({"a", "a", "a", "a"}));
      // The id cannot show a restart when the item stays the same; the seek under way shows that
      // the streamer was sent back within it.
      EXPECT_TRUE(streamer().isSeeking());
    } else if (c.repeat) {
      EXPECT_EQ(seen, strings({"a", "b", "c", "a", "b", "c"}));
    } else {
      EXPECT_EQ(seen, strings({"a", "b", "c", "c"}));  // the last item stays
      // The end of the last item clears the buffering display and resets the progress bar.
      ASSERT_GE(controls->calls.size(), 2u);
      EXPECT_EQ(std::vector<std::string>(controls->calls.begin(), controls->calls.begin() + 2),
                strings({"not-buffering", "reset-progress"}));
    }
    controls->calls.clear();
  }
}

// Unlike playThrough(), this lets the simulated streamer reach each end by itself, which covers
// the whole path from the media's end to the next track.
TEST_F(TransportTest, TheStreamersEndOfEachItemMovesTheQueueOnUntilTheLastStays) {
  Value list = Value::array();
  for (const char* id : {"a", "b", "c"}) list.push_back(track(id, 3));
  std::vector<std::string> started;
  // Notes what is playing at each track change. Exactly three entries are expected, so the end of
  // the last item must not announce a further change.
  auto token = world().notifications().addObserver(PlayerLogic::kTrackChange, nullptr, [&](const platform::Notification&) {
    started.push_back(playing());
  });
  player().addToQueue(list);
  // Advances 20 seconds in half-second steps, well beyond the 9 seconds of media, so starting
  // delays do not matter.
  for (int i = 0; i < 40; ++i) world().advance(0.5);
  EXPECT_EQ(started, strings({"a", "b", "c"}));
  EXPECT_EQ(playing(), "c");
  EXPECT_FALSE(player().isPlaying());
  EXPECT_GE(controls->count("reset-progress"), 1);
}

TEST_F(TransportTest, PlainQueueDropsPassedItemsAndGoesBackThroughTheOriginalOrder) {
  player().addToQueue(tracks({"a", "b", "c", "d"}));
  // The number is a row of the upcoming list and not of the whole queue: with a playing, the rows
  // are b, c, d, so row 2 is d.
  player().setNowPlaying(2);
  EXPECT_EQ(playing(), "d");
  EXPECT_TRUE(player().playerQueue().empty());
  EXPECT_TRUE(player().poppedShuffleHistory().empty());
  EXPECT_TRUE(player().playbackHistory().empty());
  // The passed items are in no history here, so the way back comes from the original order: the
  // item before d is c, and d becomes upcoming again.
  player().playPrevious();
  EXPECT_EQ(playing(), "c");
  EXPECT_EQ(ids(player().playerQueue()), strings({"d"}));
}

TEST_F(TransportTest, RepeatWrapsPassedItemsAndGoesBackToTheLastPlayable) {
  player().addToQueue(tracks({"a", "b", "c", "d"}));
  player().setRepeat(true);
  // Jumping to d passes b and c. With repeat they are not dropped but wrap behind it, after a,
  // which was playing.
  player().setNowPlaying(2);
  EXPECT_EQ(ids(player().playerQueue()), strings({"a", "b", "c"}));
  // With repeat the previous item is the last upcoming one. Taking c from the end of a, b, c and
  // putting d in front leaves d, a, b.
  player().playPrevious();
  EXPECT_EQ(playing(), "c");
  EXPECT_EQ(ids(player().playerQueue()), strings({"d", "a", "b"}));
  makeUnplayable("b");
  player().playPrevious();  // b cannot play: a is the last playable one
  EXPECT_EQ(playing(), "a");
}

TEST_F(TransportTest, ShuffleBackPathSkipsUnplayableItemsAndKeepsThemBehindTheTarget) {
  player().addToQueue(tracks({"a", "b", "c", "d", "e"}));
  player().setShuffle(true);
  player().playNext();
  player().playNext();
  player().playNext();
  // The shuffled order is unknown, so the test works from the history it finds, oldest first:
  // history[2] is the item played just before the current one.
  const auto history = ids(player().poppedShuffleHistory());
  ASSERT_EQ(history.size(), 3u);
  const std::string current = playing();
  makeUnplayable(history[2]);
  player().playPrevious();
  EXPECT_EQ(playing(), history[1]);
  // The skipped one waits right behind the target, then the item that was playing.
  EXPECT_EQ(ids(player().playerQueue())[0], history[2]);
  EXPECT_EQ(ids(player().playerQueue())[1], current);
  // Both the skipped item and the target leave the history, so one entry remains for the second
  // step back.
  EXPECT_EQ(ids(player().poppedShuffleHistory()), std::vector<std::string>(history.begin(), history.begin() + 1));
  player().playPrevious();
  EXPECT_EQ(playing(), history[0]);
}

TEST_F(TransportTest, ShuffleOnKeepsThePlayingItemAndOffRestoresTheOrder) {
  player().addToQueue(tracks({"a", "b", "c", "d"}));
  player().setShuffle(true);
  auto upcoming = ids(player().playerQueue());
  // Sorted because only the membership is known: shuffling must neither lose an upcoming item nor
  // put the playing a among them.
  std::sort(upcoming.begin(), upcoming.end());
  EXPECT_EQ(upcoming, strings({"b", "c", "d"}));
  EXPECT_EQ(playing(), "a");
  player().setShuffle(false);
  EXPECT_EQ(ids(player().playerQueue()), strings({"b", "c", "d"}));
  // The mode is stored as text at each change, and a restarted player reads it back from there.
  EXPECT_EQ(platform::UserDefaults::standard().string(PlayerLogic::kShuffleStateDefault), "0");
}

TEST_F(TransportTest, RepeatOffLeavesTheItemsAfterThePlayingOneAndLoopStatesAreStored) {
  player().addToQueue(tracks({"a", "b", "c", "d", "e"}));
  player().setRepeat(true);
  // Row 1 of b, c, d, e is c. The stored loop state is 0 for off, 1 for repeat and 2 for
  // repeat-one.
  player().setNowPlaying(1);  // c, with d, e, a, b upcoming
  EXPECT_EQ(ids(player().playerQueue()), strings({"d", "e", "a", "b"}));
  auto loop = [] { return platform::UserDefaults::standard().string(PlayerLogic::kLoopStateDefault).value_or(""); };
  EXPECT_EQ(loop(), "1");
  player().setRepeatSingle(true);
  EXPECT_EQ(loop(), "2");
  // Repeat-one is left first and then repeat. Turning repeat off removes a and b, which were
  // upcoming only because they had wrapped, and leaves what follows c in the original order.
  player().setRepeatSingle(false);
  player().setRepeat(false);
  EXPECT_EQ(loop(), "0");
  EXPECT_EQ(playing(), "c");
  EXPECT_EQ(ids(player().playerQueue()), strings({"d", "e"}));
  // Repeat-one on its own turns repeat on.
  player().setRepeatSingle(true);
  EXPECT_TRUE(player().isRepeat());
  EXPECT_EQ(loop(), "2");
}

// Playability is judged when the queue moves on, not only when songs are added: b is marked after
// it was queued and is still passed over.
TEST_F(TransportTest, UnplayableItemsAreSkippedAndNoneLeftStopsPlayback) {
  player().addToQueue(tracks({"a", "b", "c"}));
  world().advance(1);
  makeUnplayable("b");
  EXPECT_EQ(playThrough(1), strings({"a", "c"}));
  makeUnplayable("c");
  player().playNext();  // nothing upcoming
  EXPECT_TRUE(player().noAvailableTracks());
  EXPECT_FALSE(streamer().isPlaying());
  // The log is not cleared in this test, so the single refresh covers the whole run and belongs to
  // the moment when nothing was left to play.
  EXPECT_EQ(controls->count("buttons"), 1);
}

TEST_F(TransportTest, OfflineSkipsAPlayingItemThatCannotPlayAndOnlineLiftsTheGreyOut) {
  Value list = tracks({"a", "b", "c"});
  // The songs are flagged as explicit but join the queue while the setting still allows them.
  // Switching the setting on afterwards is what makes a and b unplayable in place.
  list[0]["explicit_content"] = "1";
  list[1]["explicit_content"] = "1";
  player().addToQueue(list);
  world().advance(2);
  Settings::singleton().setDisableExplicit(true);  // a and b can no longer play
  AppData::getSingleton().setExplicitOfflineMode(true);
  // Playing a is no longer allowed, so the update moves on at once and passes b for the same
  // reason.
  player().updateOfflineMode();
  EXPECT_EQ(playing(), "c");
  // Nothing left: playback stops and the controls grey out.
  player().playNext();
  EXPECT_TRUE(player().noAvailableTracks());
  // The last item stays as now playing even though playback has stopped; noAvailableTracks() is
  // what tells the two states apart.
  EXPECT_EQ(playing(), "c");
  // Back online with a playable item queued again.
  AppData::getSingleton().setExplicitOfflineMode(false);
  player().addToQueue(tracks({"d"}));
  controls->calls.clear();
  // With d queued, lifting the grey-out needs one button refresh and nothing else: the update does
  // not start or change the track.
  player().updateOfflineMode();
  EXPECT_FALSE(player().noAvailableTracks());
  EXPECT_EQ(controls->calls, strings({"buttons"}));
}

TEST_F(TransportTest, PauseResumeAndToggleMoveTheStreamerAndTheControlCentre) {
  player().addToQueue(tracks({"a", "b"}));
  world().advance(2);
  ASSERT_TRUE(player().isPlaying());
  // Cleared so that the buffering display seen below is ended by the pause and not by the start of
  // the track.
  controls->calls.clear();
  player().togglePlayPause();
  EXPECT_TRUE(player().isPaused());
  EXPECT_GE(controls->count("not-buffering"), 1);
  player().togglePlayPause();
  world().advance(1);
  EXPECT_TRUE(player().isPlaying());
  // A lower bound, counted from the start of the recording, so further posts during the start of
  // the track do not break the test.
  EXPECT_GE(posts(PlayerLogic::kNowPlayingChange), 3);
}

TEST_F(TransportTest, AnEpisodeWritesNoCurrentlyPlayingId) {
  Value episode = track("ep1");
  episode["type"] = "episode";
  player().addToQueue(Value::array({track("s1"), episode}));
  EXPECT_EQ(platform::UserDefaults::appGroup().string("currentlyPlaying"), "s1");
  player().playNext();
  // The defaults return an optional, and an absent key would not equal an empty string. The id is
  // therefore overwritten with an empty text, so readers of the app group do not keep seeing s1.
  EXPECT_EQ(platform::UserDefaults::appGroup().string("currentlyPlaying"), "");
}

// Looks up neighbours at both ends of a three-song queue. At b there is one previous item and no
// second one; at c there is no next item until repeat makes a follow it.
TEST_F(TransportTest, TrackAccessorsFollowTheOrderMode) {
  player().addToQueue(tracks({"a", "b", "c"}));
  EXPECT_EQ(player().getNextTrack()->value("id", ""), "b");
  EXPECT_EQ(player().getSecondNextTrack()->value("id", ""), "c");
  EXPECT_FALSE(player().hasPreviousTrack());
  player().playNext();
  EXPECT_EQ(player().getPreviousTrack()->value("id", ""), "a");
  EXPECT_EQ(player().getSecondPreviousTrack(), nullptr);
  player().playNext();
  EXPECT_FALSE(player().hasNextTrack());
  player().setRepeat(true);
  EXPECT_EQ(player().getNextTrack()->value("id", ""), "a");
  EXPECT_EQ(player().getPreviousTrack()->value("id", ""), "b");
}

// Uses a world of its own instead of the playback fixture, since both lookups are static and need
// no queue.
TEST(RadioTables, ModesAndStationTypes) {
  TestWorld tw;
  installContent(tw.world());
  struct Case {
    const char* label;
    Value item;
    int mode;
  };
  // An explicit station type wins over the item's type: a song with station type artist gives 3
  // and not 1. A featured station is read from more_info, and what has no station mode, such as an
  // episode or a plain string, gives 0.
  const std::vector<Case> cases = {
      {"not a dictionary", Value("x"), 0},
      {"a song", Value{{"id", "1"}, {"type", "song"}}, 1},
      {"an album", Value{{"id", "1"}, {"type", "album"}}, 2},
      {"a chart", Value{{"id", "1"}, {"type", "chart"}}, 4},
      {"an artist by station type", Value{{"id", "1"}, {"type", "song"}, {"station_type", "artist"}}, 3},
      {"a channel with radio tags", Value{{"id", "1"}, {"type", "channel"}, {"more_info", {{"radio_tags", {{"a", 1}}}}}}, 5},
      {"an episode", Value{{"id", "1"}, {"type", "episode"}}, 0},
      {"a featured station", Value{{"id", "1"}, {"type", "radio_station"}, {"more_info", {{"featured_station_type", "artist"}}}}, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PlayerLogic::radioModeFor(c.item), c.mode);
  }
  // The text is not unique to a mode: 7 and 12 share "video", while 8 and 9 have none. A mode
  // therefore cannot be derived back from its text.
  const std::vector<std::pair<int, std::string>> types = {
      {0, "station-autoplay"}, {1, "station-song"}, {5, "station-channel"}, {7, "video"},
      {8, ""}, {9, ""}, {10, "station-featured"}, {11, "station-featured_artist"}, {12, "video"}};
  for (const auto& [mode, text] : types) EXPECT_EQ(PlayerLogic::getStationType(mode), text) << mode;
}

}  // namespace
}  // namespace melvo::test
