// The caller-tune availability cache against the local service, with the real song stores and
// play queue: what a run asks for and in which batches, what it keeps on disk and which stamp it
// stores, and what the reads answer.
#include <string>
#include <vector>

#include "callertunes/callertunes_fixture.h"
#include "callertunes/vektune_manager.h"
#include "foundation/disk_cache.h"
#include "library/cached_song_db.h"
#include "library/library_manager.h"
#include "melvo/localservice/catalogue.h"
#include "platform/storage/user_defaults.h"
#include "playback/player_logic.h"
#include "service/launch_ports.h"

namespace melvo::test {
namespace {

// Catalogue songs with caller tunes.
constexpr const char* kTunedSong = "Qk7Lm2Zx";   // vcode 7301001, several tunes
constexpr const char* kTunedSong2 = "Hb4Wn8Ry";  // vcode 7301011
constexpr const char* kTunedSong3 = "Tz1Cv6Ga";  // vcode 7301021
constexpr const char* kPlainSong = "Pm9Ds3Ku";   // no caller tune
// The first request of the library sync a sign-on starts.
constexpr const char* kLibrarySyncMethod = "library.getAll";

Value songRecord(const std::string& id) { return Value{{"id", id}, {"type", "song"}, {"title", "Song " + id}}; }

class VektuneManagerTest : public CallerTunesTest {
 protected:
  VektuneManager& manager() { return VektuneManager::sharedManager(); }

  // Keeps downloaded songs: the given ids in this order.
  void keepDownloaded(const std::vector<std::string>& ids) {
    for (const auto& id : ids) ASSERT_TRUE(CachedSongDB::cachedSongDBSingleton().storeToDB(songRecord(id), ""));
  }
  // 250 kept ids. The store lists its ids in their text order, which puts the tuned songs at
  // the end of the first batch, the start of the third and the end of the third.
  static std::vector<std::string> manyIds() {
    std::vector<std::string> ids;
    auto fill = [&](char prefix, int count) {
      for (int i = 0; i < count; ++i) ids.push_back(prefix + std::to_string(1000 + i));
    };
    fill('A', 99);
    ids.push_back(kTunedSong2);
    fill('M', 100);
    ids.push_back(kTunedSong);
    fill('S', 48);
    ids.push_back(kTunedSong3);
    return ids;
  }
  // Runs the main loop until `count` batches were asked for.
  void waitForBatches(std::size_t count) {
    ASSERT_TRUE(world().runUntil([&] { return service.requestsFor(VektuneManager::kMethod).size() >= count; }));
  }

  // Waits for the run to end.
  void finishRun() {
    for (int round = 0; round < 50 && manager().isProgress(); ++round) {
      ASSERT_TRUE(world().runUntil([] { return platform::HttpClient::shared().activeCount() == 0; }));
      world().runUntilIdle();
      manager().flush();
      world().runUntilIdle();
    }
    ASSERT_FALSE(manager().isProgress());
  }

  // The "pids" of every batch asked for, in order.
  std::vector<std::vector<std::string>> batches() {
    std::vector<std::vector<std::string>> out;
    for (const auto& request : service.requestsFor(VektuneManager::kMethod)) {
      // The queue's own GET for the address of an item that did not play is not the manager's.
      if (request.httpMethod == "GET") continue;
      EXPECT_EQ(request.httpMethod, "POST");
      EXPECT_EQ(request.query.count(VektuneManager::kFieldsParam) ? request.query.at(VektuneManager::kFieldsParam) : "",
                VektuneManager::kFields);
      std::vector<std::string> ids;
      std::string pids = request.form.count(VektuneManager::kPidsParam) ? request.form.at(VektuneManager::kPidsParam) : "";
      for (std::size_t start = 0; start <= pids.size() && !pids.empty();) {
        const std::size_t comma = pids.find(',', start);
        ids.push_back(pids.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      out.push_back(std::move(ids));
    }
    return out;
  }
  std::vector<std::size_t> batchSizes() {
    std::vector<std::size_t> sizes;
    for (const auto& batch : batches()) sizes.push_back(batch.size());
    return sizes;
  }

  std::optional<std::string> storedStamp() {
    return platform::UserDefaults::standard().string(VektuneManager::kLastCheckKey);
  }
  std::size_t cachedOnDisk() {
    auto stored = Util::loadDataFromDisk(VektuneManager::kDiskCacheFile, VektuneManager::kDiskCacheKey);
    return stored && stored->is_object() ? stored->size() : 0;
  }
};

TEST_F(VektuneManagerTest, ARunAsksAHundredIdsAtATimeOneBatchInFlightThenStoresTheServerStamp) {
  keepDownloaded(manyIds());
  ScriptedReply held;  // the route's own answer, held
  held.holdUntil("first");
  service.script(VektuneManager::kMethod, held);

  launch_ports::checkIfVekTuneChanged(5000);
  waitForBatches(1);
  ASSERT_EQ(CachedSongDB::cachedSongDBSingleton().getsongPids(), manyIds()) << "the store's order";
  // While the first batch is out: no second batch, and a second announcement starts nothing.
  launch_ports::checkIfVekTuneChanged(6000);
  world().runUntilIdle();
  manager().flush();
  world().runUntilIdle();
  EXPECT_EQ(service.requestsFor(VektuneManager::kMethod).size(), 1u);
  EXPECT_TRUE(manager().isProgress());
  EXPECT_FALSE(storedStamp());

  service.release("first");
  finishRun();
  EXPECT_EQ(batchSizes(), (std::vector<std::size_t>{100, 100, 50}));
  const auto asked = batches();
  EXPECT_EQ(asked[0].back(), kTunedSong2);
  EXPECT_EQ(asked[2].front(), kTunedSong);
  EXPECT_EQ(asked[2].back(), kTunedSong3);
  // The stamp of the announcement that started the run, not the device's clock.
  EXPECT_EQ(storedStamp(), "5000");
  EXPECT_EQ(manager().lastCheck(), 5000u);

  EXPECT_EQ(manager().cacheSize(), 3u);
  EXPECT_EQ(cachedOnDisk(), 3u);
  EXPECT_TRUE(manager().isVcodeAvailable(kTunedSong));
  EXPECT_EQ(manager().getVcodeOfSong(kTunedSong), "7301001");
  EXPECT_EQ(manager().getVlinkOfSong(kTunedSong), service.baseUrl() + "/media/vt-7301001.mp3");
  EXPECT_EQ(manager().getVcodeOfSong(kTunedSong3), "7301021");
  EXPECT_FALSE(manager().isVcodeAvailable("A1007"));
}

TEST_F(VektuneManagerTest, IdsAreCollectedDownloadedThenLibraryThenQueueEachOnce) {
  const auto record = [&](const char* id) { return *service.catalogue().find(id, "song"); };
  keepDownloaded({kTunedSong, kPlainSong});
  MyLibraryManager::sharedManager().addSongsToLibrary(Value::array({record(kPlainSong), record("Xn5Fq2Lb")}), true);
  MyLibraryManager::sharedManager().flush();
  PlayerLogic::singleton().addToQueue(Value::array({record("Xn5Fq2Lb"), record("Rc8Yt1Mw"), record(kTunedSong)}));
  world().runUntilIdle();
  ASSERT_EQ(PlayerLogic::singleton().getFullQueue().size(), 3u);

  manager().checkIfVekTuneChanged(10);
  finishRun();
  // The downloaded songs in the store's order, then what the library and the queue add.
  std::vector<std::string> expected = CachedSongDB::cachedSongDBSingleton().getsongPids();
  expected.insert(expected.end(), {"Xn5Fq2Lb", "Rc8Yt1Mw"});
  EXPECT_EQ(batches(), (std::vector<std::vector<std::string>>{expected}));
  // The service answers every song it knows, with or without a tune.
  EXPECT_EQ(manager().cacheSize(), 4u);
  EXPECT_TRUE(manager().isVcodeAvailable(kTunedSong));
  EXPECT_FALSE(manager().isVcodeAvailable(kPlainSong)) << "an empty entry";
  EXPECT_EQ(storedStamp(), "10");
}

TEST_F(VektuneManagerTest, WithNothingKeptTheStampIsStoredAtOnceAndNothingIsAsked) {
  manager().checkIfVekTuneChanged(77);
  finishRun();
  EXPECT_TRUE(service.requestsFor(VektuneManager::kMethod).empty());
  EXPECT_EQ(storedStamp(), "77");
}

TEST_F(VektuneManagerTest, AnnouncementsNewerThanTheStoredStampStartARun) {
  struct Case {
    std::optional<std::string> stored;
    std::uint64_t announced;  // as the launch data carries it
    bool runs;
  };
  const Case cases[] = {
      {std::nullopt, 1, true},
      {"", 1, true},
      {"100", 100, false},
      {"99", 100, true},
      {"101", 100, false},
      {"not a number", 1, true},
      {"12abc", 1, true},
      // Read unsigned, compared signed: a stamp past the signed range is older than any.
      {"5", UINT64_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.stored ? "stored \"" + *c.stored + "\"" : std::string("nothing stored")) + ", announced " +
                 std::to_string(c.announced));
    auto& defaults = platform::UserDefaults::standard();
    if (c.stored) {
      defaults.set(VektuneManager::kLastCheckKey, *c.stored);
    } else {
      defaults.remove(VektuneManager::kLastCheckKey);
    }
    launch_ports::checkIfVekTuneChanged(c.announced);
    finishRun();
    if (c.runs) {
      EXPECT_EQ(storedStamp(), std::to_string(c.announced));
    } else {
      EXPECT_EQ(storedStamp(), c.stored);
    }
  }
}

TEST_F(VektuneManagerTest, AFailedBatchKeepsWhatWasMergedAndTheNextAnnouncementRunsAgain) {
  keepDownloaded(manyIds());
  service.script(VektuneManager::kMethod, ScriptedReply{});  // the first batch answered as usual
  service.script(VektuneManager::kMethod, ScriptedReply::htmlErrorPage(500));

  manager().checkIfVekTuneChanged(900);
  finishRun();
  EXPECT_EQ(batchSizes(), (std::vector<std::size_t>{100, 100})) << "no third batch";
  EXPECT_FALSE(storedStamp());
  EXPECT_EQ(manager().cacheSize(), 1u);
  EXPECT_EQ(cachedOnDisk(), 1u);

  // The next start reads the cache back from disk.
  tw.restart();
  ApiHosts::setApiServerHostName(service.baseUrl());
  installSdk(world());
  EXPECT_EQ(manager().cacheSize(), 1u);
  EXPECT_EQ(manager().getVcodeOfSong(kTunedSong2), "7301011");

  // The same announcement again: the cache is emptied and the run goes through.
  service.clearRequests();
  ScriptedReply held;
  held.holdUntil("again");
  service.script(VektuneManager::kMethod, held);
  manager().checkIfVekTuneChanged(900);
  waitForBatches(1);
  manager().flush();
  EXPECT_EQ(manager().cacheSize(), 0u);
  EXPECT_EQ(cachedOnDisk(), 0u);
  service.release("again");
  finishRun();
  EXPECT_EQ(batchSizes(), (std::vector<std::size_t>{100, 100, 50}));
  EXPECT_EQ(manager().cacheSize(), 3u);
  EXPECT_EQ(storedStamp(), "900");
}

TEST_F(VektuneManagerTest, ABatchAnswerThatIsNoDictionaryAddsNothingAndTheRunGoesOn) {
  keepDownloaded(manyIds());
  service.script(VektuneManager::kMethod, ScriptedReply::json(Value::array({1, 2})));
  service.script(VektuneManager::kMethod, ScriptedReply::json(Value::object()));
  manager().checkIfVekTuneChanged(3);
  finishRun();
  EXPECT_EQ(batchSizes(), (std::vector<std::size_t>{100, 100, 50}));
  EXPECT_EQ(manager().cacheSize(), 2u) << "only the third batch's songs";
  EXPECT_EQ(storedStamp(), "3");
}

TEST_F(VektuneManagerTest, ReadsAnswerFromTheEntryUnderTheId) {
  const Value reply = {{"status", "success"},
                       {"data",
                        {{"s1", {{"more_info.vcode", "111"}, {"more_info.vlink", "https://v/1.mp3"}}},
                         {"s2", {{"more_info.vcode", ""}, {"more_info.vlink", ""}}},
                         {"s3", {{"more_info.vcode", 5}, {"more_info.vlink", Value::array()}}},
                         {"s4", Value::object()},
                         {"", {{"more_info.vcode", "999"}}}}}};
  manager().HandleVekTuneForSong(reply);
  // Replies that are not a success with data add nothing.
  manager().HandleVekTuneForSong(Value{{"status", "failure"}, {"data", {{"x1", {{"more_info.vcode", "1"}}}}}});
  manager().HandleVekTuneForSong(Value{{"status", "success"}, {"data", Value::object()}});
  manager().HandleVekTuneForSong(Value{{"data", {{"x2", {{"more_info.vcode", "1"}}}}}});
  manager().HandleVekTuneForSong(Value::array());

  struct Case {
    std::string id;
    bool available;
    std::string vcode, vlink;
  };
  const Case cases[] = {
      {"s1", true, "111", "https://v/1.mp3"},
      {"s2", true, "", ""},  // the code itself is not looked at
      {"s3", true, "", ""},  // values that are no text read as ""
      {"s4", false, "", ""},
      {"", false, "", ""},   // an empty id, even with an entry under ""
      {"x1", false, "", ""},
      {"x2", false, "", ""},
      {"unknown", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id \"" + c.id + "\"");
    EXPECT_EQ(manager().isVcodeAvailable(c.id), c.available);
    EXPECT_EQ(manager().getVcodeOfSong(c.id), c.vcode);
    EXPECT_EQ(manager().getVlinkOfSong(c.id), c.vlink);
  }
  EXPECT_EQ(cachedOnDisk(), 5u);
}

TEST_F(VektuneManagerTest, SignOnRefreshesTheCacheForTheAnnouncedCatalogue) {
  keepDownloaded({kTunedSong, kPlainSong});
  // The sign-on's launch data starts the run and the library sync together. A sync that ends
  // cancels every request of the shared transport, a caller-tune batch in flight included
  // (the run then ends without a stamp until the next announcement): the sync's first reply
  // is held until the run has ended.
  ScriptedReply librarySync;
  librarySync.holdUntil("run ended");
  service.script(kLibrarySyncMethod, librarySync);
  ASSERT_NO_FATAL_FAILURE(startAndSignIn(/*settleAfter=*/false));
  const Value launch = service.catalogue().document("launch");
  const std::uint64_t announced = launch["global_config"]["vektunes_last_updated_at"].get<std::uint64_t>();
  world().runUntil([&] { return storedStamp().has_value() && !manager().isProgress(); }, std::chrono::seconds(15));
  service.release("run ended");
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(storedStamp(), std::to_string(announced));
  EXPECT_EQ(manager().cacheSize(), 2u);
  EXPECT_TRUE(manager().isVcodeAvailable(kTunedSong));
  EXPECT_FALSE(manager().isVcodeAvailable(kPlainSong));
}

}  // namespace
}  // namespace melvo::test
