// The streamer end to end: three songs of the local service's catalogue played one after the
// other by the decoding backend into the null sink, the queue moving on at each end, and every
// media event stored by analytics in order; and a downloaded song played from its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analytics/analytics_install.h"
#include "analytics/media_events.h"
#include "analytics/melvo_analytics.h"
#include "analytics/ssid.h"
#include "content/content_install.h"
#include "foundation/ciphers.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "melvo/localservice/media_library.h"
#include "open_player_app.h"
#include "platform/av/decoding_backend.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/net/http_client.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "playback/melvo_streamer.h"
#include "playback/playback_install.h"
#include "playback/player_logic.h"
#include "streamer_fixture.h"
#include "service/api_url.h"
#include "service/user_data.h"
#include "support/log_capture.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace pf = platform;

class StreamerStreamTest : public test::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    wire();
  }
  void TearDown() override { service.stop(); }

  // The live World's media backend, layers and API host. At real time, and fetched in small
  // chunks, a song is read from the service as it plays rather than all at once.
  void wire(bool realTime = false, const std::string& apiHost = "http://127.0.0.1:9") {
    pf::DecodingBackendOptions options;
    options.output = pf::AudioOutput::Null;
    options.nullSinkRealTime = realTime;
    if (realTime) options.fetch.chunkBytes = 8 * 1024;
    world().setService<pf::MediaBackend>(std::make_shared<pf::DecodingMediaBackend>(world(), options));
    installAnalytics(world());
    installContent(world());
    installPlayback(world());
    ApiHosts::setApiServerHostName(apiHost);
    MelvoAnalytics::sharedAnalytics().setUploadTimerEnabled(false);
    SSID::getSingleton().initSSID();
    SSID::getSingleton().setLast_event_time(world().clock().now());
  }
  Value catalogueSongs(const localservice::LocalService& from, const std::vector<std::string>& ids) {
    Value songs = Value::array();
    for (const auto& id : ids) {
      const Value* record = from.catalogue().find(id);
      EXPECT_NE(record, nullptr) << id;
      if (record != nullptr) songs.push_back(*record);
    }
    return songs;
  }
  std::string playing() { return PlayerLogic::singleton().getNowPlaying().value("id", std::string()); }
  // Waits for `pred` in real time (the service's I/O) while the World's clock moves on too: a
  // load again after an unreachable service is timed on it.
  bool waitWhileTimeRuns(const std::function<bool()>& pred, int seconds) {
    for (int i = 0; i < seconds * 4; ++i) {
      if (world().runUntil(pred, std::chrono::milliseconds(250))) return true;
      world().advance(0.25);
    }
    return pred();
  }

  // The service makes a video's clip the first time it is asked for. Asked for here first, so
  // that on a slow build (the thread sanitizer's) the first read of a case does not time out,
  // which would make it a lost connection rather than what the case is about.
  void makeMediaReady(const std::string& file) {
    bool done = false;
    pf::HttpRequest request;
    request.url = service.baseUrl() + "/media/" + file;
    request.timeoutSeconds = 600;
    world().service<pf::HttpClient>().start(std::move(request), [&](pf::HttpResponse) { done = true; });
    ASSERT_TRUE(world().runUntil([&] { return done; }, std::chrono::seconds(600)));
  }

  std::vector<std::pair<std::string, std::string>> storedMediaEvents() {
    world().runUntilIdle();
    MelvoAnalytics::sharedAnalytics().flush();
    std::vector<std::pair<std::string, std::string>> rows;
    auto db = pf::SqliteDatabase::open(world().service<pf::Sandbox>().documents() / "statsDb.sql",
                                       pf::SqliteDatabase::ReadWrite);
    if (!db) return rows;
    auto s = db->prepare("SELECT event, songid FROM stats ORDER BY id");
    while (s.step() == pf::SqliteStatement::Step::Row) {
      const std::string event = s.columnText(0).value_or("");
      if (event.rfind(media_events::kEventPrefix, 0) == 0) rows.emplace_back(event, s.columnText(1).value_or(""));
    }
    return rows;
  }

  // The queue is the streamer's delegate once it plays: the run is over when the queue has
  // nothing left and the streamer has stopped at the end of `lastId`.
  bool queueEndedAt(const std::string& lastId) {
    auto& streamer = MelvoStreamer::getInstance();
    return PlayerLogic::singleton().queueLength() == 0 && streamer.getCurrentPid() == lastId &&
           streamer.getStreamerState() == StreamerStateStopped;
  }
  bool waitForQueueEnd(const std::string& lastId) {
    return world().runUntil([&] { return queueEndedAt(lastId); }, std::chrono::seconds(60));
  }

  localservice::LocalService service;
};

TEST_F(StreamerStreamTest, ThreeSongQueuePlaysThroughWithEveryMediaEventStored) {
  const std::vector<std::string> ids = {"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"};
  Value songs = Value::array();
  for (const auto& id : ids) {
    const Value* record = service.catalogue().find(id);
    ASSERT_NE(record, nullptr) << id;
    songs.push_back(*record);
  }
  auto& queue = PlayerLogic::singleton();
  auto& streamer = MelvoStreamer::getInstance();
  streamer.setAudioQualityBitrate(UserData::getUserSelectedBitrate());
  queue.addToQueue(songs);  // the first song of an empty queue starts
  ASSERT_EQ(queue.queueLength(), 2u);
  ASSERT_TRUE(waitForQueueEnd(ids.back()));
  EXPECT_EQ(streamer.playerErrorCount(), 0);
  EXPECT_EQ(streamer.getCurrentPid(), ids.back());

  const auto rows = storedMediaEvents();
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    expected.push_back(std::string(media_events::kEventPrefix) + MelvoStreamer::kMediaOpened);
    expected.push_back(std::string(media_events::kEventPrefix) + MelvoStreamer::kMediaEnd);
    expected.push_back(std::string(media_events::kEventPrefix) + MelvoStreamer::kMediaUnload);
  }
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.first);
  EXPECT_EQ(names, expected);
  // Each row carries the song it is about.
  for (std::size_t i = 0; i < rows.size() && i / 3 < ids.size(); ++i) {
    EXPECT_NE(rows[i].second.find(ids[i / 3]), std::string::npos) << rows[i].first << " " << rows[i].second;
  }
}

TEST_F(StreamerStreamTest, UndecipherableItemIsSkippedAndTheQueueGoesOn) {
  Value bad = *service.catalogue().find("Qk7Lm2Zx");
  bad["id"] = "broken";
  bad["more_info"]["encrypted_media_url"] = "####";
  Value songs = Value::array({bad, *service.catalogue().find("Hb4Wn8Ry")});
  PlayerLogic::singleton().addToQueue(songs);
  ASSERT_TRUE(waitForQueueEnd("Hb4Wn8Ry"));
  const auto rows = storedMediaEvents();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().first, std::string(media_events::kEventPrefix) + MelvoStreamer::kMediaFailed);
  EXPECT_EQ(MelvoStreamer::getInstance().getCurrentPid(), "Hb4Wn8Ry");
}

TEST_F(StreamerStreamTest, DownloadedSongPlaysItsFileToTheEnd) {
  // A name the file URL must carry whole: a space, "#" and "%".
  const std::string name = "Qk7Lm2Zx #1 100%.mp3";
  const auto dir = world().service<pf::Sandbox>().documents() / "SongCache";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << localservice::MediaLibrary::encodeMp3(
      localservice::MediaLibrary::synthesize("Qk7Lm2Zx", localservice::MediaLibrary::kPieceSeconds, 44100), 44100,
      localservice::MediaLibrary::kDefaultMp3Kbps);
  auto& streamer = MelvoStreamer::getInstance();
  auto delegate = std::make_shared<test::RecordingStreamerDelegate>();
  streamer.setDelegate(delegate);
  streamer.loadCachedSong(Value{{"id", "Qk7Lm2Zx"}, {"type", "song"}, {"localmediapath", name}});
  ASSERT_TRUE(world().runUntil([&] { return streamer.isPlaying() || streamer.playerErrorCount() > 0; },
                               std::chrono::seconds(20)));
  EXPECT_EQ(streamer.playerErrorCount(), 0);
  EXPECT_TRUE(streamer.isLocalItem());
  EXPECT_NEAR(streamer.getDuration(), localservice::MediaLibrary::kPieceSeconds, 0.1);
  ASSERT_TRUE(world().runUntil([&] { return delegate->count("finished") > 0; }, std::chrono::seconds(20)));
  EXPECT_EQ(streamer.playerErrorCount(), 0);
  EXPECT_EQ(delegate->eventNames(), (std::vector<std::string>{MelvoStreamer::kMediaOpened, MelvoStreamer::kMediaEnd,
                                                              MelvoStreamer::kMediaUnload}));
}

// A stream that breaks while it plays shows the error alert at once, while the item that broke
// is the one shown, stopped; once the alert is answered the failure is counted against that
// item and the queue goes on with the next item, or, for a lost connection (a server dropping
// mid-body), keeps the item to play again once the service answers. Each case follows the one
// before with its next item still loading when the queue is cleared: that item's asset once
// went into the player after the clear, and its end passed for the end of the case's item.
TEST_F(StreamerStreamTest, AStreamThatBreaksWhilePlayingIsReportedAtOnceAgainstItself) {
  auto app = std::make_shared<test::OpenPlayerApp>();
  world().setService<AppDelegatePort>(app);
  const std::string videoId = "Vd8Nq3Rt";
  const std::string songId = "Qk7Lm2Zx";
  const std::string nextId = "Hb4Wn8Ry";
  auto& queue = PlayerLogic::singleton();
  auto& streamer = MelvoStreamer::getInstance();
  Value video = *service.catalogue().find(videoId);
  video["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(service.baseUrl() + "/media/" + videoId + "-ts.m3u8");
  const std::string segmentPath = "/media/" + videoId + "-ts-seg1.ts";  // from 2 s to 4 s
  makeMediaReady(videoId + "-ts-seg0.ts");
  struct Case {
    const char* name;
    const Value& item;
    const std::string& path;
    localservice::ScriptedReply reply;
    bool keepsItem;  // a lost connection: the item stays, to play again once the service answers
  };
  Value song = *service.catalogue().find(songId);
  song["more_info"]["encrypted_media_url"] = Util::encryptMediaUrl(service.baseUrl() + "/media/" + songId + ".mp3");
  const std::string songPath = "/media/" + songId + ".mp3";
  using localservice::DropMode;
  using localservice::ScriptedReply;
  const Case cases[] = {
      {"a video's segment answers 404", video, segmentPath, ScriptedReply::plainText("gone", 404), false},
      {"a video's segment is cut in half", video, segmentPath, ScriptedReply::cutShort(0.5), false},
      {"a video's server drops mid-body", video, segmentPath, ScriptedReply::dropConnection(DropMode::kMidBody), true},
      {"a song's body is cut in half", song, songPath, ScriptedReply::cutShort(0.5), false},
      {"a song's server drops mid-body", song, songPath, ScriptedReply::dropConnection(DropMode::kMidBody), true},
  };
  const std::string failedEvent = std::string(media_events::kEventPrefix) + MelvoStreamer::kMediaFailed;
  std::size_t earlier = storedMediaEvents().size();  // the rows before each case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = c.item.value("id", std::string());
    service.clearScripts();
    service.script(c.path, localservice::ScriptedReply(c.reply).always());
    queue.playSongs(Value::array({c.item, *service.catalogue().find(nextId)}), 0, nullptr, {});
    ASSERT_TRUE(waitWhileTimeRuns([&] { return app->presentedAlert() != nullptr; }, 60))
        << "at " << streamer.getStreamerProgress() << " s of " << streamer.getCurrentPid();
    // At once: the item that broke is the one shown, stopped, and nothing moved on yet.
    EXPECT_EQ(playing(), id);
    EXPECT_EQ(streamer.getCurrentPid(), id);
    EXPECT_EQ(streamer.getStreamerState(), StreamerStateNoPlayer);  // its player went with it
    EXPECT_FALSE(queue.isPlaying());
    EXPECT_FALSE(queue.isBuffering());
    world().advance(1);
    ASSERT_TRUE(app->tap("OK"));
    if (c.keepsItem) {
      world().advance(5);
      EXPECT_EQ(playing(), id);
      EXPECT_EQ(queue.queueLength(), 1u);
      EXPECT_FALSE(queue.isPlaying());
    } else {
      EXPECT_TRUE(world().runUntil([&] { return streamer.getCurrentPid() == nextId; }, std::chrono::seconds(30)));
    }
    auto rows = storedMediaEvents();
    rows.erase(rows.begin(), rows.begin() + static_cast<long>(std::min(earlier, rows.size())));
    earlier += rows.size();
    std::vector<std::string> failed;
    for (const auto& row : rows) {
      if (row.first == failedEvent) failed.push_back(row.second);
    }
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find(id), std::string::npos) << failed[0];
    queue.clearQueueAndSave(false);
    world().advance(1);
  }
}

// The service goes away in the middle of a song and comes back on its address: the queue and
// the song stay, and play goes on with that song where it stopped, then with the rest.
TEST_F(StreamerStreamTest, TheServiceStoppedAndStartedAgainAroundAPlayingQueue) {
  wire(true, service.baseUrl());
  const std::vector<std::string> ids = {"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga"};
  auto& queue = PlayerLogic::singleton();
  auto& streamer = MelvoStreamer::getInstance();
  queue.playSongs(catalogueSongs(service, ids), 0, nullptr, {});
  ASSERT_TRUE(world().runUntil([&] { return queue.isPlaying() && streamer.getStreamerProgress() >= 1; },
                               std::chrono::seconds(30)));
  localservice::LocalServiceOptions options = service.options();
  options.port = service.port();
  service.stop();
  ASSERT_TRUE(waitWhileTimeRuns([&] { return streamer.playerErrorCount() > 0; }, 30));
  world().advance(5);
  EXPECT_EQ(playing(), ids[0]);
  EXPECT_EQ(queue.queueLength(), 2u);
  EXPECT_FALSE(queue.isPlaying());

  localservice::LocalService back(options);
  ASSERT_TRUE(back.start()) << back.lastError();
  queue.togglePlayPause();
  EXPECT_EQ(playing(), ids[0]);
  EXPECT_GE(streamer.getStreamingProgress(), 1);  // where it stopped, not from the start
  ASSERT_TRUE(world().runUntil([&] { return queue.isPlaying(); }, std::chrono::seconds(30)));
  ASSERT_TRUE(world().runUntil([&] { return playing() == ids[1]; }, std::chrono::seconds(30)));
  EXPECT_EQ(queue.queueLength(), 1u);
  queue.stopPlayback();
  back.stop();
}

// The service restarts while a song plays (out for about three seconds): the loads that find it
// unreachable are tried again for a while, and the song goes on without an alert, an error
// counted or the queue halted; the rest of the queue follows.
TEST_F(StreamerStreamTest, AServiceBackWithinTheRetryTimeIsNoFailure) {
  auto app = std::make_shared<test::OpenPlayerApp>();
  world().setService<AppDelegatePort>(app);
  wire(true, service.baseUrl());
  const std::vector<std::string> ids = {"Qk7Lm2Zx", "Hb4Wn8Ry"};
  auto& queue = PlayerLogic::singleton();
  auto& streamer = MelvoStreamer::getInstance();
  queue.playSongs(catalogueSongs(service, ids), 0, nullptr, {});
  ASSERT_TRUE(world().runUntil([&] { return queue.isPlaying() && streamer.getStreamerProgress() >= 1; },
                               std::chrono::seconds(30)));
  localservice::LocalServiceOptions options = service.options();
  options.port = service.port();
  pf::LogCapture log;
  service.stop();
  // The song's next read finds nothing: it waits, shown as loading, and loads again.
  ASSERT_TRUE(world().runUntil([&] { return log.contains("playback.streamer", "loads again"); },
                               std::chrono::seconds(30)));
  EXPECT_TRUE(streamer.isWaiting());
  world().runUntil(nullptr, std::chrono::seconds(1));
  world().advance(2);
  localservice::LocalService back(options);
  ASSERT_TRUE(back.start()) << back.lastError();
  ASSERT_TRUE(waitWhileTimeRuns([&] { return queue.isPlaying(); }, 30));
  EXPECT_EQ(playing(), ids[0]);
  EXPECT_EQ(app->presentedAlert(), nullptr);
  EXPECT_EQ(streamer.playerErrorCount(), 0);
  ASSERT_TRUE(world().runUntil([&] { return playing() == ids[1]; }, std::chrono::seconds(30)));
  queue.stopPlayback();
  back.stop();
}

// A queue stored by one run plays in the next although the service moved to another address:
// the song's record is asked for again and its new address plays.
TEST_F(StreamerStreamTest, ARestoredQueueOfAServiceThatMovedPlays) {
  wire(false, service.baseUrl());
  const std::vector<std::string> ids = {"Qk7Lm2Zx", "Hb4Wn8Ry"};
  PlayerLogic::singleton().playSongs(catalogueSongs(service, ids), 0, nullptr, {});
  ASSERT_TRUE(world().runUntil([&] { return PlayerLogic::singleton().isPlaying(); }, std::chrono::seconds(30)));
  PlayerLogic::singleton().stopPlayback();
  service.stop();

  localservice::LocalService moved;
  ASSERT_TRUE(moved.start()) << moved.lastError();
  ASSERT_NE(moved.baseUrl(), service.baseUrl());
  tw.restart();
  wire(false, moved.baseUrl());
  auto& queue = PlayerLogic::singleton();
  ASSERT_EQ(playing(), ids[0]);
  queue.togglePlayPause();
  ASSERT_TRUE(waitWhileTimeRuns(
      [&] { return queue.isPlaying() || MelvoStreamer::getInstance().playerErrorCount() > 0; }, 30));
  EXPECT_TRUE(queue.isPlaying());
  EXPECT_EQ(playing(), ids[0]);
  EXPECT_EQ(MelvoStreamer::getInstance().currentlyPlayingAudioUrl.rfind(moved.baseUrl(), 0), 0u);
  EXPECT_EQ(moved.requestsFor("song.getParam").size(), 1u);
  EXPECT_EQ(queue.queueLength(), 1u);
  queue.stopPlayback();
  moved.stop();
}

// The item after a video, while its picture and time run, shows as playing: the queue's state
// (what the play button and the desktop show) is not left at the video's end.
TEST_F(StreamerStreamTest, TheItemAfterAVideoShowsAsPlayingWhileItsTimeRuns) {
  wire(true, service.baseUrl());
  const std::string videoId = "Vd8Nq3Rt";
  makeMediaReady(videoId + ".mp4");
  Value video = *service.catalogue().find(videoId);
  Value secondVideo = video;
  secondVideo["id"] = "Vd8Nq3Rt-again";
  const struct {
    const char* name;
    Value next;
  } cases[] = {
      {"a video after a video", secondVideo},
      {"a song after a video", *service.catalogue().find("Hb4Wn8Ry")},
  };
  auto& queue = PlayerLogic::singleton();
  auto& streamer = MelvoStreamer::getInstance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string nextId = c.next.value("id", std::string());
    queue.playSongs(Value::array({video, c.next}), 0, nullptr, {});
    // Until the next item's time runs (its asset loads while the player holds the video's end).
    ASSERT_TRUE(world().runUntil(
        [&] {
          const double t = streamer.getStreamerProgress();
          return streamer.getCurrentPid() == nextId && t >= 0.5 && t < 2;
        },
        std::chrono::seconds(60)));
    for (int i = 0; i < 5; ++i) {
      const double before = streamer.getStreamerProgress();
      world().runUntil([&] { return streamer.getStreamerProgress() >= before + 0.2; }, std::chrono::seconds(2));
      EXPECT_GT(streamer.getStreamerProgress(), before);
      EXPECT_EQ(streamer.getStreamerState(), StreamerStatePlaying);
      EXPECT_TRUE(queue.isPlaying());
      // The desktop shows it playing, with its time running.
      const auto info = pf::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo();
      ASSERT_TRUE(info);
      EXPECT_EQ(info->properties.value(pf::kMediaItemPropertyTitle, std::string()), c.next.value("title", std::string()));
      EXPECT_EQ(info->properties.value(pf::kNowPlayingInfoPropertyPlaybackRate, 0.0), 1.0);
      EXPECT_EQ(pf::NowPlayingInfoCenter::defaultCenter().playerMoves(), std::optional<bool>(true));
    }
    queue.clearQueueAndSave(false);
    world().runUntilIdle();
  }
}

}  // namespace
}  // namespace melvo
