// The streamer end to end: three songs of the local service's catalogue played one after the
// other by the decoding backend into the null sink, the queue moving on at each end, and every
// media event stored by analytics in order; and a downloaded song played from its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analytics/analytics_install.h"
#include "analytics/media_events.h"
#include "analytics/melvo_analytics.h"
#include "analytics/ssid.h"
#include "content/content_install.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "melvo/localservice/media_library.h"
#include "platform/av/decoding_backend.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "playback/melvo_streamer.h"
#include "playback/playback_install.h"
#include "playback/player_logic.h"
#include "streamer_fixture.h"
#include "service/api_url.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace pf = platform;

class StreamerStreamTest : public test::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    pf::DecodingBackendOptions options;
    options.output = pf::AudioOutput::Null;
    options.nullSinkRealTime = false;
    world().setService<pf::MediaBackend>(std::make_shared<pf::DecodingMediaBackend>(world(), options));
    installAnalytics(world());
    installContent(world());
    installPlayback(world());
    ApiHosts::setApiServerHostName("http://127.0.0.1:9");
    MelvoAnalytics::sharedAnalytics().setUploadTimerEnabled(false);
    SSID::getSingleton().initSSID();
    SSID::getSingleton().setLast_event_time(world().clock().now());
  }
  void TearDown() override { service.stop(); }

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

}  // namespace
}  // namespace melvo
