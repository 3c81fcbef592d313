// The video-data refreshers against the local service, with recording stand-ins for the play
// queue and the song stores they read and write.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "content/video_refreshers.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/runtime/dispatch.h"
#include "platform/storage/user_defaults.h"
#include "service/api_url.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Runs ShortieObjectManager and VideoMappingManager end to end: an announced stamp newer than the
// stored one starts a run, ids of songs lacking data go to the service in batches, the answers
// come back through the two ports and the stamp is stored. One RecordingStores object serves as
// both ports, so its single mutex covers the lists it hands out and the writes it records. Tests
// seed the stores first, announce a stamp, then call finish() before reading what was recorded.
// The last test calls applyVideoFields alone, without a service.
constexpr const char* kShortieSong = "Ju3Kp7Ve";  // video_available false, a shortie
constexpr const char* kMappedSong = "Xn5Fq2Lb";   // video_available true, one mapped video
constexpr const char* kPlainSong = "Qk7Lm2Zx";    // video_available false

// A kept copy of a song without any video data.
Value bare(const std::string& id) { return Value{{"id", id}, {"type", "song"}, {"more_info", {{"label", "x"}}}}; }

// Everything the refreshers may call from their queue and the global queue, recorded under a lock.
struct RecordingStores : VideoRefreshQueuePort, VideoRefreshStoresPort {
  std::mutex mutex;
  // Merged songs land in the Written members and these lists stay as seeded, so a second run in
  // the same test finds the songs still without video data.
  Value queue = Value::array();
  Value downloaded = Value::array();
  Value library = Value::array();
  Value downloadedWritten = Value::object();  // id -> record
  Value libraryWritten = Value::object();
  std::vector<Value> queueUpdates;

  Value getFullQueue() override { return locked(queue); }
  void updateShortiInPlayerQueue(const Value& info) override {
    {
      // The lock ends with this block, before nudge() wakes a test that may call writes() and need
      // the same mutex.
      std::lock_guard lock(mutex);
      queueUpdates.push_back(info);
    }
    nudge();
  }
  Value getDownloadedSongs() override { return locked(downloaded); }
  Value getLibrarySongs() override { return locked(library); }
  void mergeVideoFieldsIntoDownloadedSong(const std::string& id, const Value& answer, unsigned keys) override {
    merge(downloaded, downloadedWritten, id, answer, keys);
  }
  void mergeVideoFieldsIntoLibrarySong(const std::string& id, const Value& answer, unsigned keys) override {
    merge(library, libraryWritten, id, answer, keys);
  }

  std::size_t writes() {
    std::lock_guard lock(mutex);
    // Counts distinct song ids for the two stores but every call for the queue, over the whole
    // test rather than per run.
    return downloadedWritten.size() + libraryWritten.size() + queueUpdates.size();
  }

 private:
  Value locked(const Value& v) {
    std::lock_guard lock(mutex);
    return v;
  }
  Value find(const Value& list, const std::string& id) {
    std::lock_guard lock(mutex);
    for (const Value& s : list) {
      if (s.value("id", "") == id) return s;
    }
    return Value();
  }
  // As a store does: the fields go into the song it holds, when it holds one.
  void merge(const Value& list, Value& into, const std::string& id, const Value& answer, unsigned keys) {
    // find() and write() each take the mutex themselves; holding it across this method would
    // deadlock, as std::mutex is not recursive.
    Value song = find(list, id);
    if (!song.is_object() || song.empty()) return;
    applyVideoFieldsToSong(song, answer, keys);
    write(into, song);
  }
  void write(Value& into, const Value& song) {
    {
      std::lock_guard lock(mutex);
      into[song.value("id", "")] = song;
    }
    nudge();
  }
  // Wakes a test waiting on the main loop for what a background queue did.
  static void nudge() { platform::DispatchQueue::main().async([] {}); }
};

class VideoRefreshersTest : public WorldTest {
 protected:
  localservice::LocalService service;
  std::shared_ptr<RecordingStores> stores = std::make_shared<RecordingStores>();

  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    installContent(world());
    // Set after installContent, so that these are the ports in place when a run starts; both names
    // lead to the same object.
    world().setService<VideoRefreshQueuePort>(stores);
    world().setService<VideoRefreshStoresPort>(stores);
  }

  ShortieObjectManager& shorties() { return ShortieObjectManager::sharedManager(); }
  VideoMappingManager& mappings() { return VideoMappingManager::sharedManager(); }

  // Waits for the run to end and for `writes` write-backs to arrive.
  void finish(VideoDataRefresher& refresher, std::size_t writes = 0) {
    // A finished batch may lead to the next one from the refresher's queue, so each round waits
    // for the network, runs the main loop and flushes that queue, then looks again. The limit of
    // 20 rounds keeps a run that does not end from hanging the test.
    for (int round = 0; round < 20 && refresher.isRunning(); ++round) {
      ASSERT_TRUE(world().runUntil([] { return platform::HttpClient::shared().activeCount() == 0; }));
      world().runUntilIdle();
      refresher.flush();
    }
    ASSERT_FALSE(refresher.isRunning());
    // Write-backs can arrive after the run has ended, so this waits for at least the expected
    // number; the next line then fails on a surplus.
    ASSERT_TRUE(world().runUntil([&] { return stores->writes() >= writes; }));
    EXPECT_EQ(stores->writes(), writes);
  }
  std::vector<std::string> askedPids() {
    std::vector<std::string> out;
    for (const auto& request : service.requestsFor(VideoDataRefresher::kMethod)) {
      out.push_back(request.param(VideoDataRefresher::kPidsParam).value_or("?"));
    }
    return out;
  }
  std::optional<std::string> stored(const char* key) { return platform::UserDefaults::standard().string(key); }
};

TEST_F(VideoRefreshersTest, RunAsksOncePerSongWritesEveryStoreAndStoresTheServerStamp) {
  Value known = bare(kMappedSong);
  known["more_info"]["video_available"] = true;  // already known: not asked for
  // Four copies lack data but they are of two songs: kShortieSong is downloaded and in the
  // library, kPlainSong in the library and the queue. One request with two ids is expected.
  stores->downloaded = Value::array({bare(kShortieSong)});
  stores->library = Value::array({bare(kShortieSong), bare(kPlainSong)});
  stores->queue = Value::array({bare(kPlainSong), known});

  shorties().checkIfShortieUpdated(1234);
  finish(shorties(), 4);  // the queue once, the downloaded song once, the library's two songs

  EXPECT_EQ(askedPids(), (std::vector<std::string>{std::string(kShortieSong) + "," + kPlainSong}));
  const auto request = service.requestsFor(VideoDataRefresher::kMethod).front();
  EXPECT_EQ(request.httpMethod, "POST");
  EXPECT_EQ(request.param(VideoDataRefresher::kFieldsParam), ShortieObjectManager::kFields);

  const Value& written = stores->downloadedWritten[kShortieSong]["more_info"];
  EXPECT_EQ(written["video_available"], false);
  EXPECT_TRUE(Util::isNonEmptyDictionary(written["shortie"]));
  EXPECT_EQ(written.value("label", ""), "x");  // other fields stay
  EXPECT_EQ(stores->libraryWritten[kPlainSong]["more_info"]["video_available"], false);
  EXPECT_FALSE(stores->libraryWritten[kPlainSong]["more_info"].contains("shortie"));
  ASSERT_EQ(stores->queueUpdates.size(), 1u);
  // The queue does not hold kShortieSong, yet its update has it, so the update is not limited to
  // queued songs.
  EXPECT_TRUE(stores->queueUpdates[0].contains(kShortieSong));
  // The server's stamp, not the device clock (which reads 2026).
  EXPECT_EQ(stored(ShortieObjectManager::kLastCheckKey), "1234");
}

TEST_F(VideoRefreshersTest, StartsOnlyForNewerStamps) {
  EXPECT_EQ(shorties().lastCheck(), 0u);
  // Text that is not wholly an unsigned number reads as 0, the same as nothing stored; 12abc does
  // not become 12.
  for (const char* bad : {"", "12abc", "-5"}) {
    platform::UserDefaults::standard().set(ShortieObjectManager::kLastCheckKey, bad);
    EXPECT_EQ(shorties().lastCheck(), 0u) << bad;
  }
  platform::UserDefaults::standard().set(VideoMappingManager::kLastCheckKey, "1767225600");
  mappings().checkIfVideoMappingUpdated(1767225600);  // equal: not newer
  mappings().checkIfVideoMappingUpdated(1000);
  EXPECT_EQ(mappings().runsStarted(), 0);
  // Nothing kept lacks mappings: nothing is asked, but the run still counts as a check.
  mappings().checkIfVideoMappingUpdated(1767225601);
  EXPECT_EQ(mappings().runsStarted(), 1);
  finish(mappings());
  EXPECT_TRUE(askedPids().empty());
  EXPECT_EQ(stored(VideoMappingManager::kLastCheckKey), "1767225601");
}

TEST_F(VideoRefreshersTest, AsksInBatchesOfAHundredOneAfterTheOther) {
  // No write-back is expected for these ids, so finish() below keeps its default of 0. The 250 ids
  // split as 100, 100 and 50.
  for (int i = 0; i < 250; ++i) stores->library.push_back(bare("s" + std::to_string(i)));
  mappings().checkIfVideoMappingUpdated(5);
  finish(mappings());
  const auto asked = askedPids();
  ASSERT_EQ(asked.size(), 3u);
  const std::size_t sizes[] = {100, 100, 50};
  for (std::size_t b = 0; b < 3; ++b) {
    // Ids are joined by commas, so 99 commas mean 100 ids.
    EXPECT_EQ(static_cast<std::size_t>(std::count(asked[b].begin(), asked[b].end(), ',')) + 1, sizes[b]);
  }
  // Batches follow the library's order: s0 to s99 fill the first, so the second starts at s100.
  EXPECT_EQ(asked[1].substr(0, 5), "s100,");
  EXPECT_EQ(stored(VideoMappingManager::kLastCheckKey), "5");
}

TEST_F(VideoRefreshersTest, AFailedBatchWritesNothingAndKeepsTheLastCheck) {
  // Song 0 is one the service has data for, and it sits in the first batch of 100, which succeeds;
  // the second batch of 50 fails. Zero writes then shows that answers are held back until the
  // whole run has succeeded.
  for (int i = 0; i < 150; ++i) stores->library.push_back(bare(i == 0 ? kShortieSong : "s" + std::to_string(i)));
  platform::UserDefaults::standard().set(ShortieObjectManager::kLastCheckKey, "3");
  service.script(VideoDataRefresher::kMethod, ScriptedReply());  // the first batch answered normally
  service.script(VideoDataRefresher::kMethod, ScriptedReply::htmlErrorPage(503));
  shorties().checkIfShortieUpdated(9);
  finish(shorties());
  EXPECT_EQ(askedPids().size(), 2u);
  EXPECT_EQ(stored(ShortieObjectManager::kLastCheckKey), "3");
  // The next announcement runs again, completely.
  shorties().checkIfShortieUpdated(9);
  // The two writes are the library's kShortieSong and one queue update.
  finish(shorties(), 2);
  EXPECT_EQ(stored(ShortieObjectManager::kLastCheckKey), "9");
}

TEST_F(VideoRefreshersTest, AStartDuringARunIsIgnored) {
  stores->library = Value::array({bare(kShortieSong)});
  service.script(VideoDataRefresher::kMethod, ScriptedReply().holdUntil("reply"));
  shorties().checkIfShortieUpdated(10);
  shorties().flush();
  world().runUntilIdle();
  // Waits until the request has reached the service, so the second announcement falls within the
  // run.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  shorties().checkIfShortieUpdated(20);
  EXPECT_EQ(shorties().runsStarted(), 1);
  service.release("reply");
  finish(shorties(), 2);
  EXPECT_EQ(askedPids().size(), 1u);
  // The second stamp is dropped, not kept for later: 10 is stored, so 20 would still count as
  // newer if announced again.
  EXPECT_EQ(stored(ShortieObjectManager::kLastCheckKey), "10");
}

TEST(VideoFieldsTest, AnswersWriteOnlyUsableValuesOfTheRefreshersKeys) {
  const Value videos = Value::array({Value{{"id", "v"}}});
  const Value shortie{{"media_url", "u"}};
  struct Case {
    Value answer;
    unsigned keys;
    Value expected;  // the more_info afterwards
  };
  const Value start{{"videos", "old"}, {"video_available", true}};
  // Answer keys are flat, with the dot as part of the name. Empty lists, empty objects and null
  // keep the old value, the text "false" becomes the boolean, and a key outside the mask is
  // ignored even when its value is usable.
  const Case cases[] = {
      {Value{{"more_info.videos", videos}}, VideoFields::All, Value{{"videos", videos}, {"video_available", true}}},
      {Value{{"more_info.videos", Value::array()}, {"more_info.shortie", Value::object()}}, VideoFields::All, start},
      {Value{{"more_info.video_available", "false"}}, VideoFields::All, Value{{"videos", "old"}, {"video_available", false}}},
      {Value{{"more_info.video_available", nullptr}}, VideoFields::All, start},
      {Value{{"more_info.shortie", shortie}}, VideoFields::All, Value{{"videos", "old"}, {"video_available", true}, {"shortie", shortie}}},
      {Value{{"more_info.video_mappings", videos}}, VideoFields::Videos | VideoFields::Shortie, start},
      {Value{{"more_info.video_mappings", videos}}, VideoFields::All, Value{{"videos", "old"}, {"video_available", true}, {"video_mappings", videos}}},
  };
  for (const Case& c : cases) {
    Value moreInfo = start;
    applyVideoFields(moreInfo, c.answer, c.keys);
    EXPECT_EQ(moreInfo, c.expected) << c.answer.dump();
  }
}

}  // namespace
}  // namespace melvo::test
