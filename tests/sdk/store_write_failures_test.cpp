// Every store against a disk that fills up and a data folder or file that cannot be written (a
// backup mounted read-only, a file of another user). The faults are injected where the system
// meets them (platform/runtime/write_faults.h), so the table holds as root too, whom the mode
// bits would not stop:
// - a full disk: each write that fails is told to its caller where the call answers, and logged
//   once per store and cause with the system's reason; nothing held is lost, and writes work
//   again once there is room;
// - a read-only folder or file: the store shows what it holds, each write fails and says why,
//   nothing is set aside as damaged, and the start says once that changes will not be kept (the
//   start asks the system alone: the folder is made read-only by its mode bits for it).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analytics/melvo_analytics.h"
#include "content/cached_video_store.h"
#include "foundation/disk_cache.h"
#include "library/cached_song_db.h"
#include "library/library_db.h"
#include "library/library_image_cache.h"
#include "platform/runtime/log.h"
#include "support/write_faults.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "playback/bookmark_manager.h"
#include "playback/player_logic.h"
#include "playback/queue_history_manager.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"
#include "support/permission_bits.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

namespace fs = std::filesystem;

std::string faultEntryId(int n) { return "fault-table-entry-" + std::to_string(n); }

Value faultSong(int n) {
  const std::string id = faultEntryId(n);
  return Value{{"id", id},
               {"type", "song"},
               {"title", "Song " + id},
               {"image", "http://127.0.0.1:9/art/" + id + ".jpg"},
               {"more_info",
                {{"rights", {{"code", "0"}, {"cacheable", "true"}}},
                 {"encrypted_media_url", "enc-" + id},
                 {"artistMap", {{"primary_artists", Value::array({Value{{"name", "Ada Vale"}, {"id", "a-ada"}}})}}}}}};
}

CVNVideo faultVideo(int n) {
  return CVNVideo{"https://video.example.test/clips/" + faultEntryId(n) + ".mp4", faultEntryId(n) + ".mp4",
                  directoryName(VideoFolder::exploreVC), 1767225600.0 + n};
}

std::string faultEventDetail(int n) { return R"({"bot_src":{"entity_id":")" + faultEntryId(n) + R"("}})"; }

// One store as the table drives it.
struct FaultedStore {
  const char* name;
  std::function<fs::path()> file;  // its file, in the live World
  // Stores entry n; false when the store told its caller the write failed (a store whose writes
  // are queued answers true and only logs).
  std::function<bool(int)> add;
  std::function<bool(int)> has;
  bool tellsItsCaller;
};

void settleStores(platform::World& world) {
  drivenLoop(world).runUntilIdle();
  BookmarkManager::sharedManager().drain();
  QueueHistoryManager::getSingleton().drain();
  CoreDataManager::shared().drain();
  MelvoAnalytics::sharedAnalytics().flush();
  melvo::test::advance(world, DiskCache::kGatherSeconds + 1);
  drivenLoop(world).runUntilIdle();
  DiskCache::current().waitUntilIdle();
}

std::vector<FaultedStore> faultedStores(test::TestWorld& tw) {
  const auto documents = [](const char* name) {
    return [name] { return platform::Sandbox::current().documents() / name; };
  };
  return {
      {"library", documents(MyLibraryDB::kDatabaseFileName),
       [](int n) { return MyLibraryDB::sharedDB().addSongsToDB(Value::array({faultSong(n)}), true); },
       [](int n) { return MyLibraryDB::sharedDB().getSingleSong(faultEntryId(n)).has_value(); }, true},
      {"library artwork", documents(MyLibraryImageCachedDB::kDatabaseFileName),
       [](int n) {
         return MyLibraryImageCachedDB::sharedDB().storeToDB(faultSong(n), MyLibraryImageCachedDB::kNoImage);
       },
       [](int n) { return !MyLibraryImageCachedDB::sharedDB().getSingleImage(faultEntryId(n)).is_null(); }, true},
      {"downloaded songs", documents(CachedSongDB::kDatabaseFileName),
       [](int n) { return CachedSongDB::cachedSongDBSingleton().storeToDB(faultSong(n), ""); },
       [](int n) { return !CachedSongDB::cachedSongDBSingleton().getSingleSong(faultEntryId(n)).is_null(); }, true},
      {"bookmarks", documents(BookmarkManager::kDatabaseFile),
       [](int n) {
         BookmarkManager::sharedManager().createOrUpdateBookmarkEntryForMedia(faultEntryId(n), "show", 12.5 + n,
                                                                             1767225600.0 + n, false);
         BookmarkManager::sharedManager().drain();
         return true;
       },
       [](int n) { return BookmarkManager::sharedManager().getElapsedTimeForBookmarkEntry(faultEntryId(n)) >= 0; },
       false},
      {"history", documents(QueueHistoryManager::kDatabaseFile),
       [](int n) {
         auto entry = HistoryObject::make();
         entry->type = HistoryEntryType::Album;
         entry->entryId = faultEntryId(n);
         entry->name = "Album " + faultEntryId(n);
         entry->timestamp = 1767225600.0 + n;
         entry->songs = Value::array({Value{{"type", "song"}, {"id", faultEntryId(n) + "-song"}, {"image", ""}}});
         QueueHistoryManager::getSingleton().storeToDB(entry);
         QueueHistoryManager::getSingleton().drain();
         return true;
       },
       [](int n) {
         for (const auto& entry : QueueHistoryManager::getSingleton().getQueueHistory()) {
           if (entry->entryId == faultEntryId(n)) return true;
         }
         return false;
       },
       false},
      {"videos", [] { return platform::Sandbox::current().library() / CoreDataManager::kStoreFile; },
       [](int n) {
         CoreDataManager::shared().insert(faultVideo(n));
         CoreDataManager::shared().saveAllData();
         CoreDataManager::shared().drain();
         return true;
       },
       [](int n) { return !CoreDataManager::shared().execute(CVNVideo::fetch(faultVideo(n).remoteURL)).empty(); },
       false},
      {"events", documents(MelvoAnalytics::kDatabaseFileName),
       [](int n) {
         MelvoAnalytics::sharedAnalytics().logStat(std::string("iphone:fault:table;"), faultEventDetail(n),
                                                   std::string("logged In"), std::string("free"),
                                                   std::string("Online"));
         MelvoAnalytics::sharedAnalytics().flush();
         return true;
       },
       [](int n) {
         auto db = platform::SqliteDatabase::open(platform::Sandbox::current().documents() /
                                                      MelvoAnalytics::kDatabaseFileName,
                                                  platform::SqliteDatabase::ReadOnly);
         if (!db) return false;
         auto find = db->prepare("SELECT count(*) FROM stats WHERE songid = ?");
         return find && find.bind(1, faultEventDetail(n)) && find.step() == platform::SqliteStatement::Step::Row &&
                find.columnInt64(0) == 1;
       },
       false},
      {"queue", [] { return DiskCache::current().pathFor("playerData"); },
       [&tw](int n) {
         PlayerLogic::singleton().addToQueue(Value::array({faultSong(n)}));
         settleStores(tw.world());
         return true;
       },
       [](int n) {
         for (const auto& item : PlayerLogic::singleton().originalQueue()) {
           if (item->value("id", "") == faultEntryId(n)) return true;
         }
         return false;
       },
       false},
      {"settings", [] { return platform::UserDefaults::standard().file(); },
       [&tw](int n) {
         platform::UserDefaults::standard().set(faultEntryId(n), n);
         tw.world().runUntilIdle();
         return platform::UserDefaults::standard().synchronize();
       },
       [](int n) { return platform::UserDefaults::standard().integer(faultEntryId(n)) == n; }, true},
      {"secure store", [] { return platform::SecureStore::current().file(); },
       [](int n) { return platform::SecureStore::current().setString(faultEntryId(n), "secret"); },
       [](int n) { return platform::SecureStore::current().string(faultEntryId(n)).has_value(); }, true},
  };
}

class StoreWriteFailuresTest : public ::testing::Test {
 protected:
  void TearDown() override { test::clearWriteFaults(); }

  void wire() {
    installSdk(tw.world());
    ApiHosts::setApiServerHostName("http://127.0.0.1:9");
  }
  void restart() {
    settleStores(tw.world());
    tw.restart();
    wire();
  }
  // The warnings of a failed write that name `file` and `cause`.
  static std::size_t failedWritesSaid(const platform::LogCapture& log, const fs::path& file, const char* cause) {
    std::size_t found = 0;
    for (const auto& entry : log.entries()) {
      found += entry.level == platform::LogLevel::Warning &&
               entry.message.find(file.filename().string() + " could not be written") != std::string::npos &&
               entry.message.find(cause) != std::string::npos;
    }
    return found;
  }
  static bool anyMessageHas(const platform::LogCapture& log, std::string_view fragment) {
    for (const auto& entry : log.entries()) {
      if (entry.message.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  // Whatever lies set aside as damaged anywhere in the data folder.
  std::vector<std::string> setAside() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(tw.root())) {
      if (entry.path().filename().string().find(".damaged") != std::string::npos) found.push_back(entry.path());
    }
    return found;
  }

  test::TestWorld tw;
};

TEST_F(StoreWriteFailuresTest, AFullDiskFailsEachWriteAloudOnceAndLosesNothingHeld) {
  wire();
  for (const FaultedStore& store : faultedStores(tw)) {
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(store.add(n)) << store.name << " " << n;
  }
  for (const FaultedStore& store : faultedStores(tw)) {
    SCOPED_TRACE(store.name);
    // A start of its own: what another store's writes met while the disk was full (an event
    // logged, say) was said in that start.
    restart();
    const fs::path file = store.file();
    platform::LogCapture log;
    test::injectWriteFault(tw.root(), ENOSPC);
    const bool first = store.add(100);
    const bool second = store.add(101);
    settleStores(tw.world());
    if (store.tellsItsCaller) {
      EXPECT_FALSE(first);
      EXPECT_FALSE(second);
    }
    EXPECT_EQ(failedWritesSaid(log, file, std::strerror(ENOSPC)), 1u) << "one warning with the system's reason";
    EXPECT_FALSE(anyMessageHas(log, "no transaction is active"));
    test::clearWriteFaults();
    EXPECT_TRUE(store.add(102));
  }
  restart();
  for (const FaultedStore& store : faultedStores(tw)) {
    SCOPED_TRACE(store.name);
    for (int n : {0, 1, 2, 102}) EXPECT_TRUE(store.has(n)) << n;
  }
  EXPECT_EQ(setAside(), std::vector<std::string>{});
}

TEST_F(StoreWriteFailuresTest, AReadOnlyFolderOrFileShowsWhatItHoldsAndRefusesWritesAloud) {
  wire();
  for (const FaultedStore& store : faultedStores(tw)) {
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(store.add(n)) << store.name << " " << n;
  }
  struct Case {
    const char* name;
    int error;
    bool wholeFolder;  // else the store's file only
  };
  for (const Case& c : {Case{"a read-only folder", EROFS, true}, Case{"a file of another user", EACCES, false}}) {
    SCOPED_TRACE(c.name);
    for (const FaultedStore& store : faultedStores(tw)) {
      SCOPED_TRACE(store.name);
      const fs::path file = store.file();
      settleStores(tw.world());
      platform::LogCapture log;
      test::injectWriteFault(c.wholeFolder ? tw.root() : file, c.error);
      if (c.wholeFolder) {
        // The start's own check of the folder asks the system alone: the folder's mode bits
        // refuse the write, holding for this thread as for a user while the World starts.
        ASSERT_EQ(::chmod(tw.root().c_str(), 0555), 0);
        const test::PermissionBitsHold bits;
        if (!bits.held()) {
          ::chmod(tw.root().c_str(), 0700);
          test::clearWriteFaults();
          std::printf("[ SKIPPED  ] %s: the capabilities that pass the mode bits cannot be dropped\n", c.name);
          break;
        }
        restart();
        ASSERT_EQ(::chmod(tw.root().c_str(), 0700), 0);
      } else {
        restart();
      }
      if (c.wholeFolder) {
        std::size_t said = 0;
        for (const auto& entry : log.entries()) said += entry.message.find("cannot be written") != std::string::npos &&
                                                        entry.message.find(tw.root().string()) != std::string::npos;
        EXPECT_EQ(said, 1u) << "the start says once that the data folder cannot be written";
      }
      for (int n = 0; n < 3; ++n) EXPECT_TRUE(store.has(n)) << "shown as held: " << n;
      const bool added = store.add(200);
      store.add(201);
      settleStores(tw.world());
      if (store.tellsItsCaller) EXPECT_FALSE(added);
      EXPECT_EQ(failedWritesSaid(log, file, std::strerror(c.error)), 1u) << "one warning with the system's reason";
      test::clearWriteFaults();
      restart();
      for (int n = 0; n < 3; ++n) EXPECT_TRUE(store.has(n)) << "kept: " << n;
      EXPECT_EQ(setAside(), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace melvo
