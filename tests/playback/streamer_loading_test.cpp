// Loading an item into the streamer: the stream address (deciphered, checked, https, the
// alternate CDN, the bitrate variant), items that cannot be streamed, the downloaded file, and
// the looping companion video.
#include <gtest/gtest.h>

#include "platform/storage/configuration.h"
#include "platform/storage/user_defaults.h"
#include "platform/av/player_layer.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "streamer_fixture.h"

namespace melvo {
namespace {

using test::StreamerTest;

// Each case loads one address at one requested bitrate and compares the address handed to the
// player and the bitrate reported afterwards. songAt marks its items multi_br "true", which is
// what lets the variant be chosen at all; the next test covers items without it.
TEST_F(StreamerTest, BitrateVariantFollowsTheExtensionAndTheSongsFlags) {
  struct Case {
    std::string url;
    int requested;
    // Whether the song carries the 320kbps flag. It decides what a request of 320 yields: s.mp4
    // becomes s_320.mp4 with it and s_160.mp4 without it.
    bool flag320;
    std::string expectedUrl;
    // What getCurrentAudioQuality reports after the load. It is the bitrate really chosen, so it
    // can differ from the request: an mp3 asked for at 160 reports 128.
    int expectedBitrate;
  };
  const std::string b = "http://127.0.0.1:1/media/";
  // An existing suffix is replaced, not added to (s_96.mp4 at 160 gives s_160.mp4), and a request
  // of 0 leaves the name alone. For mp3 the plain name stands for 128, and odd requests land on a
  // listed step: 48 gives 64 and 12 gives 16. The m3u8 and m4a addresses keep their name and
  // report the request unchanged.
  const std::vector<Case> cases = {
      {b + "s_96.mp4", 160, false, b + "s_160.mp4", 160},
      {b + "s_96.mp4", 96, false, b + "s_96.mp4", 96},
      {b + "s_96.mp4", 0, false, b + "s_96.mp4", 0},
      {b + "s.mp4", 320, true, b + "s_320.mp4", 320},
      {b + "s.mp4", 320, false, b + "s_160.mp4", 160},
      {b + "s.mp3", 160, false, b + "s.mp3", 128},
      {b + "s.mp3", 320, true, b + "s_320.mp3", 320},
      {b + "s.mp3", 48, false, b + "s_64.mp3", 64},
      {b + "s.mp3", 12, false, b + "s_16.mp3", 16},
      {b + "s.m3u8", 320, true, b + "s.m3u8", 320},
      {b + "s.m4a", 160, false, b + "s.m4a", 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " at " + std::to_string(c.requested));
    Value song = songAt("s", c.url);
    // songAt leaves this key out, so the cases with flag320 false test a missing flag, not one set
    // to "false".
    if (c.flag320) song["more_info"]["320kbps"] = "true";
    // Set directly and before loadSong, because the fixture's load() would put the user's own
    // bitrate in place of the one under test.
    streamer().setAudioQualityBitrate(c.requested);
    streamer().loadSong(song);
    // The streamer keeps two addresses: the song's own, as deciphered, and the variant that is
    // really played. Only the second follows the bitrate.
    EXPECT_EQ(streamer().currentlyPlayingSongUrl, c.url);
    EXPECT_EQ(streamer().currentlyPlayingAudioUrl, c.expectedUrl);
    EXPECT_EQ(streamer().getCurrentAudioQuality(), c.expectedBitrate);
    // Stops the test here if no player was made, since the next line reads through the pointer.
    // The clock is never advanced: only the address is checked, and the variants are not described
    // in the registry.
    ASSERT_TRUE(streamer().mainPlayer());
    EXPECT_EQ(streamer().mainPlayer()->mediaUrl, c.expectedUrl);
  }
}

// The address ends in _96 and the request is 160, so an ordinary item would move to d_160.mp4.
// Both items here keep d_96.mp4, yet the reported quality is still the requested 160.
TEST_F(StreamerTest, DolbyOrSingleBitrateItemsKeepTheirUrlAndTheRequestedBitrate) {
  const std::string url = std::string(kBase) + "d_96.mp4";
  Value single = songAt("d", url);
  single["more_info"]["multi_br"] = "false";
  Value dolby = songAt("d", url);
  dolby["more_info"]["is_dolby_content"] = "true";
  // The dolby item is tested with its own flag and this app setting both on; the single-bitrate
  // item needs only its multi_br value.
  AppData::getSingleton().setDolby_enabled(true);
  for (const Value* song : {&single, &dolby}) {
    streamer().setAudioQualityBitrate(160);
    streamer().loadSong(*song);
    EXPECT_EQ(streamer().currentlyPlayingAudioUrl, url);
    EXPECT_EQ(streamer().getCurrentAudioQuality(), 160);
  }
}

TEST_F(StreamerTest, SlowNetworkBitrateReplacesTheRequestOnlyWithAChosenBitrate) {
  const std::string url = std::string(kBase) + "n.mp4";
  auto& defaults = platform::UserDefaults::standard();
  // Automatic choice on: the request stands.
  UserData::setAutoBitrate(true);
  // The request is fixed at 160 here instead of through load(), so that n_160.mp4 shows the
  // request itself was used.
  streamer().setAudioQualityBitrate(160);
  streamer().loadSong(songAt("n", url));
  EXPECT_EQ(streamer().currentlyPlayingAudioUrl, std::string(kBase) + "n_160.mp4");
  // Off with a stored choice, but not on a 2G or CDMA network: the request stands too.
  UserData::setAutoBitrate(false);
  defaults.set(UserData::kUserSelectedBitrateKey, "160");
  streamer().setAudioQualityBitrate(160);
  streamer().loadSong(songAt("n", url));
  EXPECT_EQ(streamer().currentlyPlayingAudioUrl, std::string(kBase) + "n_160.mp4");
}

TEST_F(StreamerTest, ForcedHttpsUpgradesTheSchemeOnly) {
  const std::string url = "http://127.0.0.1:1/media/h.mp3?from=http://x";
  load(songAt("h", url));
  EXPECT_EQ(streamer().currentlyPlayingAudioUrl, url);
  // Changed between two loads of the same song: the setting takes effect at the next load, with
  // nothing else to reset.
  AppData::getSingleton().setForce_https(true);
  load(songAt("h", url));
  EXPECT_EQ(streamer().currentlyPlayingAudioUrl, "https://127.0.0.1:1/media/h.mp3?from=http://x");
}

TEST_F(StreamerTest, DeveloperUrlAndAlternateCdnRewriteTheAddress) {
  auto& config = platform::Configuration::current();
  config.set(platform::settings::audioCdnHost, "aac.primary.test");
  config.set(platform::settings::alternateAudioCdnHost, "aac.alternate.test");
  // The host is swapped only as a whole: the scheme, path and file name of the song's address come
  // through unchanged.
  streamer().enableVekCDN = true;
  load(songAt("c", "https://aac.primary.test/c.mp3"));
  EXPECT_EQ(streamer().currentlyPlayingAudioUrl, "https://aac.alternate.test/c.mp3");
  // This address takes the place of the song's own, but still goes through the host swap, so
  // egg.mp3 ends up on the alternate host. The item's identity does not change: the current pid
  // stays that of the loaded song.
  streamer().streamingEggUrl = "https://aac.primary.test/egg.mp3";
  load(songAt("c", "https://aac.primary.test/c.mp3"));
  EXPECT_EQ(streamer().currentlyPlayingAudioUrl, "https://aac.alternate.test/egg.mp3");
  EXPECT_EQ(streamer().getCurrentPid(), "c");
}

TEST_F(StreamerTest, LoadStartsTheItemAndLogsItsOpening) {
  const Value s = song("a");
  load(s);
  // Simulated time has not moved yet, so the item is still waiting. It plays only after the
  // advance below, which is why the two states are checked on either side of it.
  EXPECT_EQ(streamer().playerItemState(), StreamerStateWaiting);
  EXPECT_TRUE(streamer().isWaiting());
  EXPECT_EQ(delegate->eventNames(), std::vector<std::string>{MelvoStreamer::kMediaOpened});
  EXPECT_EQ(delegate->events[0].params, (Value{{"songid", "a"}}));
  EXPECT_EQ(delegate->calls.back(), "play");
  world().advance(1);
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_EQ(streamer().getStreamerState(), StreamerStatePlaying);
  EXPECT_EQ(streamer().getCurrentMediaURL(), std::string(kBase) + "a.mp3");
  EXPECT_EQ(streamer().getCurrentlyAudioFormat(), "mp3");
  EXPECT_EQ(streamer().getSongData()["id"], "a");
  EXPECT_TRUE(streamer().isTimerRunning());
}

TEST_F(StreamerTest, LoadOverAPlayingItemUnloadsItFirst) {
  play(song("a"));
  // Drops what the first song recorded, so that the positions checked below belong to the second
  // load alone.
  delegate->clear();
  load(song("b"));
  const auto names = delegate->eventNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], MelvoStreamer::kMediaUnload);
  // The unload event names the song that is leaving, nested under event_params, while the opened
  // event carries songid at the top level.
  EXPECT_EQ(delegate->events[0].params["event_params"]["songid"], "a");
  EXPECT_EQ(names[1], MelvoStreamer::kMediaOpened);
  EXPECT_EQ(delegate->calls.front(), "stopped");
}

// Each bad item is loaded over a good one that is already playing. The load must stop the
// playback, log one failure and no opening, and then report the end of the item once so that the
// queue can go on.
TEST_F(StreamerTest, AnItemThatCannotBeStreamedFailsAndTheQueueMovesOnUnderTheCap) {
  // The entries fail at different points: deciphering, the scheme, the check for a media address,
  // a missing address, and a value that is not an object at all.
  const std::vector<std::pair<std::string, Value>> bad = {
      {"undecipherable", Value{{"id", "u"}, {"more_info", {{"encrypted_media_url", "not base64 cipher"}}}}},
      {"other scheme", songAt("f", "ftp://127.0.0.1/f.mp3", std::nullopt)},
      {"no media marker", songAt("m", "http://127.0.0.1:1/page.html", std::nullopt)},
      {"empty", Value{{"id", "e"}}},
      {"not a record", Value("text")},
  };
  for (const auto& [what, item] : bad) {
    SCOPED_TRACE(what);
    delegate->clear();
    load(song("good"));  // an item that starts resets nothing; its end does
    world().advance(1);
    load(item);
    EXPECT_FALSE(streamer().isPlaying());
    EXPECT_TRUE(streamer().isStopping());
    EXPECT_TRUE(delegate->eventsNamed(MelvoStreamer::kMediaOpened).size() == 1);  // the good one only
    const auto failed = delegate->eventsNamed(MelvoStreamer::kMediaFailed);
    // An assert, because the lines after it index the first failure.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].params.contains("error_msg"));
    EXPECT_TRUE(failed[0].params.contains("error_code"));
    // The move to the next item is posted, not made inside the load, so the loop has to run before
    // it can be counted.
    world().runUntilIdle();
    EXPECT_EQ(delegate->count("finished"), 1);  // the queue moves on
    // The good item before it reset the count of consecutive failures.
    EXPECT_EQ(streamer().playerErrorCount(), 1);
  }
}

// Nothing starts between the failures, so they count as consecutive. The first three each move the
// queue on and the fourth does not, which keeps a queue of unplayable items from being skipped
// through without end.
TEST_F(StreamerTest, FourBadItemsInARowStopMovingOn) {
  const Value bad{{"id", "u"}, {"more_info", {{"encrypted_media_url", "zz"}}}};
  int moved = 0;
  delegate->onFinished = [&] { ++moved; };
  for (int i = 0; i < 4; ++i) {
    load(bad);
    // Lets each failure's posted move run before the next load; otherwise the newer load would
    // drop it and the count would fall short of 3.
    world().runUntilIdle();
  }
  EXPECT_EQ(moved, 3);
  // A newer load drops the pending move of a failed one.
  load(song("x"));
  // The cap ends only the moving on by itself: a song loaded after it still plays.
  world().advance(1);
  EXPECT_TRUE(streamer().isPlaying());
}

TEST_F(StreamerTest, PendingMoveOfAFailedItemIsDroppedByANewerLoad) {
  int moved = 0;
  delegate->onFinished = [&] { ++moved; };
  load(Value{{"id", "u"}});
  // Loaded without running the loop in between, so the failed item's move is still pending. Were
  // it delivered afterwards, it would skip the song just chosen.
  load(song("x"));
  world().runUntilIdle();
  EXPECT_EQ(moved, 0);
}

TEST_F(StreamerTest, DownloadedSongPlaysItsLocalFile) {
  const Value cached{{"id", "c1"}, {"type", "song"}, {"localmediapath", "c1.mp3"}};
  // The record holds only a file name; the streamer builds the full address from the sandbox root
  // and its cache folder. The registry entry must match that address exactly for the media to be
  // found.
  const std::string path = "file://" + tw.root().string() + MelvoStreamer::kSongCacheFolder + "c1.mp3";
  registry().add(path, {});
  streamer().loadCachedSong(cached);
  EXPECT_TRUE(streamer().isLocalItem());
  EXPECT_TRUE(streamer().isAVPlayerLoading());
  EXPECT_FALSE(streamer().isPlaying());
  // A local file that is still loading counts as idle, unlike a streamed item, which reports
  // waiting from the moment it is loaded.
  EXPECT_TRUE(streamer().isIdle());
  world().advance(1);
  EXPECT_FALSE(streamer().isAVPlayerLoading());
  EXPECT_TRUE(streamer().isPlaying());
  EXPECT_FALSE(streamer().isPlayingOnlineSong());
  EXPECT_FALSE(streamer().isWaiting());
  // A path that is not one file of the song cache is not opened.
  streamer().loadCachedSong(Value{{"id", "c2"}, {"localmediapath", "../c2.mp3"}});
  // The refused load leaves the earlier player in place, still on c1.mp3.
  EXPECT_NE(streamer().mainPlayer()->mediaUrl.find("c1.mp3"), std::string::npos);
}

TEST_F(StreamerTest, ShortieAndPartnerClipsAreTheLoopingVideo) {
  Value withShortie = song("v");
  withShortie["more_info"]["shortie"] = {{"media_url", "https://clips/s.mp4"}, {"id", "sh"}};
  load(withShortie);
  // Called after the load, since a load clears the looping video and would undo it.
  streamer().playShortieVideoforAudio(withShortie);
  EXPECT_TRUE(streamer().hasShortie);
  EXPECT_TRUE(streamer().hasLoopingVideo);
  EXPECT_EQ(streamer().currentlyPlayingLoopingVideoUrl, "https://clips/s.mp4");

  // Partner clips: the index of the clip the song names; clips without ids start at 0; the
  // end of a clip moves to the next and wraps.
  Value partner = song("p");
  partner["more_info"]["third_party_videos"] = Value::array({{{"video_id", "k2"}}});
  // Partner clips spell their address key Media_url, with a capital, while a shortie uses
  // media_url. The song names k2, which is second in this list, so the start index is 1.
  const Value named = Value::array({{{"video_id", "k1"}, {"Media_url", "https://clips/1.mp4"}},
                                    {{"video_id", "k2"}, {"Media_url", "https://clips/2.mp4"}}});
  const Value unnamed = Value::array({{{"Media_url", "https://clips/1.mp4"}}, {{"Media_url", "https://clips/2.mp4"}}});
  load(partner);
  streamer().playThirdPartyVideo(named, partner);
  EXPECT_TRUE(streamer().hasThirdPartyVideos);
  EXPECT_EQ(streamer().currentlyPlayingLoopingVideoIndex, 1u);
  EXPECT_EQ(streamer().currentlyPlayingLoopingVideoUrl, "https://clips/2.mp4");
  // Called directly in place of waiting for the clip to end. With two clips, index 1 moves on to
  // 2, which wraps to 0.
  streamer().playNextShortie();
  EXPECT_EQ(streamer().currentlyPlayingLoopingVideoIndex, 0u);
  EXPECT_EQ(streamer().currentlyPlayingLoopingVideoUrl, "https://clips/1.mp4");
  load(partner);
  streamer().playThirdPartyVideo(unnamed, partner);
  EXPECT_EQ(streamer().currentlyPlayingLoopingVideoIndex, 0u);

  // Every load clears the looping video.
  load(song("q"));
  EXPECT_FALSE(streamer().hasLoopingVideo);
  EXPECT_FALSE(streamer().hasThirdPartyVideos);
  EXPECT_EQ(streamer().currentlyPlayingLoopingVideoUrl, "");
}

// Turning videos off does not make a video item a song: it still reports hasVideo and keeps its
// layer, and only the player's media type changes to the alternate one.
TEST_F(StreamerTest, AVideoItemLoadsAsVideoWithItsOwnAddress) {
  struct Case {
    const char* name;
    const char* type;
    bool videoEnabled;
    bool hasVideo;
    int mediaType;
  };
  const Case cases[] = {
      {"video item", "video", true, true, PlayerMediaTypeVideo},
      {"video item, videos off", "video", false, true, PlayerMediaTypeVideoAlternate},
      {"song", "song", true, false, PlayerMediaTypeAudio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings::singleton().setIsVideoEnabled(c.videoEnabled);
    Value item = songAt(std::string("v-") + c.type, std::string(kBase) + "clip.mp4");
    // songAt always builds a song, so the type is overwritten here.
    item["type"] = c.type;
    streamer().setAudioQualityBitrate(160);
    streamer().loadSong(item);
    EXPECT_EQ(streamer().hasVideo, c.hasVideo);
    ASSERT_NE(streamer().mainPlayer(), nullptr);
    EXPECT_EQ(streamer().mainPlayer()->mediaType, c.mediaType);
    // The audio bitrate variants are not the video's: a video keeps its own file.
    EXPECT_EQ(streamer().mainPlayer()->mediaUrl, std::string(kBase) + (c.hasVideo ? "clip.mp4" : "clip_160.mp4"));
    if (c.hasVideo) {
      ASSERT_NE(streamer().mainPlayer()->videoLayer, nullptr);
      // The layer has to be bound to the main player itself, or it would show another player's
      // picture.
      EXPECT_EQ(streamer().mainPlayer()->videoLayer->player(), streamer().mainPlayer());
    }
  }
  // The last case already leaves this on; setting it here keeps that true if the table is
  // reordered.
  Settings::singleton().setIsVideoEnabled(true);
}

TEST_F(StreamerTest, ALoopingClipIsLoadedMutedAndHandsItsLayerOver) {
  const std::string clipUrl = std::string(kBase) + "shortie.mp4";
  platform::SimulatedMedia clip;
  clip.duration = 4;
  clip.hasVideo = true;
  clip.frameRate = 30;
  // The clip's address is given in plain form, unlike the song's enciphered one, so it is
  // registered exactly as it stands in the record.
  registry().add(clipUrl, clip);
  Value withShortie = song("s");
  withShortie["more_info"]["shortie"] = {{"media_url", clipUrl}, {"id", "sh"}};
  play(withShortie);
  streamer().playShortieVideoforAudio(withShortie);
  const auto& looping = streamer().loopingPlayer();
  ASSERT_NE(looping, nullptr) << "made once the flag is set";
  EXPECT_EQ(looping->mediaUrl, clipUrl);
  EXPECT_EQ(looping->mediaType, PlayerMediaTypeVideo);
  EXPECT_TRUE(looping->isMuted());
  world().advance(1);
  EXPECT_EQ(delegate->count("video"), 1) << "the layer report";
  EXPECT_GT(looping->rate(), 0);
  // The clip starts again at its end.
  world().advance(4);
  // Five seconds have passed in all on a clip of four, so a running player with a position below 4
  // must have started over.
  EXPECT_GT(looping->rate(), 0);
  EXPECT_LT(looping->currentTime().secondsOrNaN(), 4);
}

// The muted clip behind a song plays only while the song does: a pause rests it (no engine,
// picture thread or fetch of the next clip runs behind a paused song, the clip's end starts
// nothing), the song's play goes on with it, and a stop or another song lets it go.
TEST_F(StreamerTest, TheLoopingClipRestsWithTheSongAndGoesWithIt) {
  const std::string clipUrl = std::string(kBase) + "rest-clip.mp4";
  platform::SimulatedMedia clip;
  clip.duration = 4;
  clip.hasVideo = true;
  clip.frameRate = 30;
  registry().add(clipUrl, clip);
  Value withShortie = song("r");
  withShortie["more_info"]["shortie"] = {{"media_url", clipUrl}, {"id", "sh"}};
  play(withShortie);
  streamer().playShortieVideoforAudio(withShortie);
  world().advance(1);
  // A copy, so the checks after the stop keep looking at this same player whatever the streamer
  // holds by then.
  const auto looping = streamer().loopingPlayer();
  ASSERT_NE(looping, nullptr);
  ASSERT_GT(looping->rate(), 0);

  streamer().setPause();
  EXPECT_EQ(looping->rate(), 0) << "paused with the song";
  // Kept to show two things: that the pause holds the position exactly, and that the resume goes
  // on from it.
  const double at = looping->currentTime().secondsOrNaN();
  world().advance(10);  // past the clip's end, were it playing
  EXPECT_EQ(looping->rate(), 0);
  EXPECT_EQ(looping->currentTime().secondsOrNaN(), at);

  streamer().resumePlayback();
  EXPECT_GT(looping->rate(), 0) << "goes on with the song";
  world().advance(1);
  // The clip rested at about 1 s and has run one more second, well short of its end at 4, so it
  // cannot have wrapped and the position must be greater.
  EXPECT_GT(looping->currentTime().secondsOrNaN(), at);

  // The queue stopped: the clip goes with its song.
  streamer().stopPlayback();
  EXPECT_EQ(looping->rate(), 0);
  // A stop goes further than a pause: the item itself is released, so there is no position left to
  // resume from.
  EXPECT_EQ(looping->currentItem(), nullptr);
  world().advance(10);
  EXPECT_EQ(looping->rate(), 0);

  // Another song without a clip: the clip of the one before does not play behind it.
  play(withShortie);
  streamer().playShortieVideoforAudio(withShortie);
  world().advance(1);
  // The player taken before the stop is running again, so the streamer reuses it for the new clip.
  // The checks below rely on that.
  ASSERT_GT(looping->rate(), 0);
  play(song("plain"));
  EXPECT_EQ(looping->rate(), 0);
  EXPECT_EQ(looping->currentItem(), nullptr);
}

}  // namespace
}  // namespace melvo
