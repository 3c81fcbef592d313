// The download manager: its log switch over the file log, the quality preference, status
// notifications, queue clean-up, the background-session bookkeeping and the artwork it keeps
// for downloaded songs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/diagnostics.h"
#include "foundation/disk_cache.h"
#include "library/cached_song_db.h"
#include "library/download_manager.h"
#include "foundation_ui/image_urls.h"
#include "library_fixture.h"
#include "platform/graphics/image_codec.h"
#include "support/fake_image_loader.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/user_defaults.h"

namespace melvo::test {
namespace {

namespace fs = std::filesystem;

// Recording starts in SetUp, so each test can read what was posted from its first call on. The log
// helpers go to the real file under the sandbox's documents folder rather than asking the manager,
// which lets a test tell "nothing was written" from "the manager says so".
class DownloadManagerTest : public WorldTest {
 protected:
  void SetUp() override { world().notifications().startRecording(); }
  DownloadManager& manager() { return world().service<DownloadManager>(); }
  fs::path logFile() { return world().service<platform::Sandbox>().documents() / Util_n::kPersistentLogFile; }
  // A missing file reads as an empty string here, so the tests prove absence with fs::exists and
  // use this only for content.
  std::string logText() {
    std::ifstream in(logFile(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Queued work is run first, because some posts are made from the main queue and would otherwise
  // be missed. The recording is filtered but not cleared, so a second call with the same name
  // returns the earlier posts again, in the order they were made.
  std::vector<Value> posted(const std::string& name) {
    world().runUntilIdle();
    std::vector<Value> out;
    for (const auto& n : world().notifications().recorded()) {
      if (n.name == name) out.push_back(n.userInfo);
    }
    return out;
  }
};

TEST_F(DownloadManagerTest, LogSwitchWritesAppendsAndDeletes) {
  // Logging has not been enabled yet, so this write must be dropped without creating the file.
  manager().writeToLogFile("off");
  EXPECT_FALSE(fs::exists(logFile()));
  manager().enableLogging();
  EXPECT_TRUE(manager().isLogEnabled());
  manager().writeToLogFile("one");
  // The token's value has to be masked on its way to disk. Both lines carry the same time because
  // the test never advances the world's clock.
  manager().writeToLogFile("two token=abc");
  EXPECT_EQ(logText(), "time = 12:00:00:000, one\ntime = 12:00:00:000, two token=<redacted>\n");
  // The mask is compared for equality, so a group or world bit fails the test just as a lost owner
  // bit would.
  EXPECT_EQ(fs::status(logFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  manager().disableLogging();
  EXPECT_FALSE(fs::exists(logFile()));
  EXPECT_FALSE(manager().isLogEnabled());
  // The off state must also hold for the manager that is obtained after a restart: its write still
  // leaves no file.
  tw.restart();
  world().service<DownloadManager>().writeToLogFile("after restart");
  EXPECT_FALSE(fs::exists(logFile()));
}

TEST_F(DownloadManagerTest, HighQualityPreferenceReadsOnlyLowerCaseYes) {
  // Each row gives the stored text, the flag read from it and the text stored afterwards. Absent
  // and empty values are both replaced by "no", while "YES" reads as false yet stays as it was.
  const struct {
    std::optional<std::string> stored;
    bool high;
    std::string after;
  } cases[] = {{std::nullopt, false, "no"}, {"", false, "no"}, {"yes", true, "yes"}, {"YES", false, "YES"}};
  for (const auto& c : cases) {
    tw.restart();
    auto& defaults = platform::UserDefaults::standard();
    if (c.stored) defaults.set(DownloadManager::kHighQualityKey, *c.stored);
    else defaults.remove(DownloadManager::kHighQualityKey);
    // This manager is built only after the default is in place, so it meets the row's value and
    // not one left by the previous row.
    DownloadManager fresh(world());
    EXPECT_EQ(fresh.downloadHighQuality(), c.high) << c.stored.value_or("<absent>");
    EXPECT_EQ(defaults.string(DownloadManager::kHighQualityKey), c.after);
  }
  manager().setDownloadQuality(true);
  EXPECT_EQ(platform::UserDefaults::standard().string(DownloadManager::kHighQualityKey), "yes");
}

TEST_F(DownloadManagerTest, NothingStartsADownload) {
  // Neither call may leave a trace: nothing in progress, nothing pending, an empty queue and no
  // song id in the store.
  manager().download(songRecord("s1", "T"));
  manager().tryDownload();
  EXPECT_FALSE(manager().isDownloadInProgress());
  EXPECT_FALSE(manager().isAbortPending());
  EXPECT_TRUE(manager().downloadSongQueue().empty());
  EXPECT_TRUE(world().service<CachedSongDB>().getsongPids().empty());
}

TEST_F(DownloadManagerTest, StatusNotifications) {
  manager().sendNotification(songRecord("s1", "T"));
  EXPECT_TRUE(world().notifications().recorded().empty());  // posted from the main queue
  manager().abortDownloadForSong(songRecord("s2", "T"));
  manager().abortDownloadForSong(Value::object());
  manager().deleteSong(songRecord("s3", "T"));
  // The abort of s2 comes out ahead of s1, although s1 was sent first, because sendNotification
  // waits for the main queue. The abort of an empty record posts nothing, and the deletion goes
  // out under its own name, which leaves two status posts.
  const auto status = posted(DownloadManager::kStatusChangeNotification);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], (Value{{"status", "failed"}, {"songid", "s2"}}));
  EXPECT_EQ(status[1], (Value{{"status", "success"}, {"songid", "s1"}}));
  EXPECT_EQ(posted(DownloadManager::kSongDeletedNotification),
            std::vector<Value>{(Value{{"status", "deleted"}, {"songid", "s3"}})});
}

TEST_F(DownloadManagerTest, AbortStoresANewSessionAndAnnounces) {
  platform::UserDefaults::standard().set(DownloadManager::kSessionIdKey, "com.melvo.melvo.backgrounddl.old1");
  // A song marked as being downloaded is put in the disk cache first, so that its absence after
  // the abort shows that the abort removed it.
  Util::saveDataToDisk(DownloadManager::kDiskCacheFile, DownloadManager::kSongBeingDownloadedKey,
                       songRecord("s1", "T"));
  manager().abortDownloadManager();
  const auto stored = platform::UserDefaults::standard().string(DownloadManager::kSessionIdKey);
  ASSERT_TRUE(stored);
  EXPECT_NE(*stored, "com.melvo.melvo.backgrounddl.old1");
  EXPECT_EQ(stored->rfind(DownloadManager::kSessionIdPrefix, 0), 0u);
  // The new identifier is the prefix plus four characters; only its length is checked, since the
  // test cannot know the ending.
  EXPECT_EQ(stored->size(), std::string(DownloadManager::kSessionIdPrefix).size() + 4);
  EXPECT_FALSE(Util::loadDataFromDisk(DownloadManager::kDiskCacheFile, DownloadManager::kSongBeingDownloadedKey));
  // This announcement concerns no single song, so it carries a null userInfo instead of a status
  // and song id.
  EXPECT_EQ(posted(DownloadManager::kStatusChangeNotification), std::vector<Value>{Value()});
  // A session exists now: asking again gives the same one.
  EXPECT_EQ(manager().backgroundSessionCreate(false), *stored);
}

TEST_F(DownloadManagerTest, FirstSessionReusesTheStoredIdentifier) {
  platform::UserDefaults::standard().set(DownloadManager::kSessionIdKey, "com.melvo.melvo.backgrounddl.keep");
  EXPECT_EQ(manager().backgroundSessionCreate(false), "com.melvo.melvo.backgrounddl.keep");
}

TEST_F(DownloadManagerTest, TaskErrorOfAnotherSessionIsIgnored) {
  platform::UserDefaults::standard().set(DownloadManager::kSessionIdKey, "current");
  // Neither call qualifies for a failure post: the first has the flag set but names a session
  // other than the stored one, the second names the stored session with the flag false.
  manager().taskDidComplete("older", true);
  manager().taskDidComplete("current", false);
  EXPECT_TRUE(posted(DownloadManager::kStatusChangeNotification).empty());
}

TEST_F(DownloadManagerTest, CompletionHandlerRunsOnceAfterTheDelayAndTheNewerWins) {
  int first = 0;
  int second = 0;
  manager().addCompletionHandler([&] { ++first; }, "s");
  // Registering under the same session replaces the first handler, which therefore stays at zero
  // to the end.
  manager().addCompletionHandler([&] { ++second; }, "s");
  manager().didFinishEventsForBackgroundSession("s");
  // One second short of the delay nothing may have run; the next advance reaches it exactly.
  world().advance(DownloadManager::kCompletionHandlerDelay - 1);
  EXPECT_EQ(second, 0);
  world().advance(1.0);
  world().runUntilIdle();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // The handler was used up by its run, so calling for the session again and waiting out the full
  // delay leaves the count at 1.
  manager().callCompletionHandlerForSession("s");
  world().advance(DownloadManager::kCompletionHandlerDelay);
  world().runUntilIdle();
  EXPECT_EQ(second, 1);
}

// A downloaded song's artwork is saved once beside its file and recorded in the store; a load
// that fails records nothing and leaves the next play free to try again.
TEST_F(DownloadManagerTest, ArtworkOfADownloadedSongIsSavedOnceAndRecorded) {
  auto loader = FakeImageLoader::install(world());
  auto& downloads = CachedSongDB::cachedSongDBSingleton();
  enum class Load { Picture, Failure, FileKeptAlready };
  struct Case {
    const char* id;
    Load load;
  };
  for (const Case& c : {Case{"p", Load::Picture}, Case{"f", Load::Failure}, Case{"k", Load::FileKeptAlready}}) {
    SCOPED_TRACE(c.id);
    const std::string image = std::string("https://img.example.test/c/") + c.id + "-150x150.jpg";
    const Value song{{"id", c.id}, {"type", "song"}, {"image", image}};
    ASSERT_TRUE(downloads.storeToDB(song, std::string(c.id) + ".mp3"));
    // The record holds a 150x150 address, but the load and the file name both derive from the
    // address resized to kArtworkPixels.
    const std::string url = Util::getImageSize(DownloadManager::kArtworkPixels, std::string_view(image));
    const fs::path file = DownloadManager::getPermCacheFilePath(url);
    const auto red = platform::Image::filled(8, 8, platform::Color::rgb(1, 0, 0));
    // Here the file exists before the manager is asked, so no load is expected, yet the store must
    // still end up naming the file.
    if (c.load == Load::FileKeptAlready) {
      const auto jpeg = platform::ImageCodec::encodeJPEG(*red);
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                  static_cast<std::streamsize>(jpeg.size()));
    }
    // The loader is shared by all three cases, so requests are counted from this point on.
    const std::size_t before = loader->requests().size();
    manager().cacheImageOfSong(song);
    manager().cacheImageOfSong(song);  // asked again while the first load is under way
    EXPECT_EQ(loader->requests().size() - before, c.load == Load::FileKeptAlready ? 0u : 1u);
    if (c.load == Load::Picture) EXPECT_EQ(loader->completeURL(url, red), 1);
    if (c.load == Load::Failure) {
      // The failure is delivered to the view of the latest request, which must still be alive for
      // the lock to yield it.
      ASSERT_TRUE(loader->fail(*loader->requests().back().view.lock()));
      world().runUntilIdle();
      EXPECT_FALSE(fs::exists(file));
      EXPECT_EQ(downloads.getSingleSong(c.id).value("localimagepath", ""), CachedSongDB::kNoLocalImage);
      manager().cacheImageOfSong(song);
      // One request from the two overlapping calls plus one from the retry makes 2, so the failure
      // must have cleared the mark of a load under way.
      EXPECT_EQ(loader->requests().size() - before, 2u) << "a failed load is tried again";
      continue;
    }
    ASSERT_TRUE(world().runUntil([&] { return DownloadManager::hasSavedArtwork(downloads.getSingleSong(c.id)); },
                                 std::chrono::seconds(10)));
    // The store keeps the bare file name, not the full path.
    EXPECT_EQ(downloads.getSingleSong(c.id).value("localimagepath", ""), file.filename().string());
    const auto saved = platform::ImageCodec::decodeFile(file.string()).image;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pixelWidth(), 8);
  }
}

}  // namespace
}  // namespace melvo::test
