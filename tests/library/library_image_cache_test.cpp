// The library artwork cache: rows of library items, cached files found by id and kept inside
// their folder, the reconciliation with the library and its timer, and the clearing when
// another user signs in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/media_util.h"
#include "library/cached_song_db.h"
#include "library/library_image_cache.h"
#include "library/library_manager.h"
#include "library_fixture.h"
#include "platform/net/reachability.h"
#include "platform/net/telephony.h"
#include "platform/storage/sandbox.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/service_install.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

namespace fs = std::filesystem;

class LibraryImageCacheTest : public LibraryTest {
 protected:
  // Hides the library's db() of the base class. That method isn't virtual, so the inherited raw(),
  // intColumn and rowCount still read the library's file and not the artwork table. Tests here use
  // row() for artwork and fetch MyLibraryDB by name when they need the library.
  MyLibraryImageCachedDB& db() { return world().service<MyLibraryImageCachedDB>(); }
  MyLibraryImageCachedManager& manager() { return world().service<MyLibraryImageCachedManager>(); }
  Value row(const std::string& id) { return db().getSingleImage(id); }
  // Two by two pixels at four bytes each make up the 16 bytes. The width of 2 is what a test
  // checks after reading the file back.
  static platform::ImagePtr pixel() {
    return platform::Image::make({2, 2, std::vector<uint8_t>(16, 200)});
  }
};

// The reconciliation's surroundings: the launch configuration's switch, the network, the
// signed-in user and the library.
class ArtworkReconciliationTest : public LibraryImageCacheTest {
 protected:
  // Sets up every condition under which the reconciliation runs: a network, a signed-in user and
  // the switch on. Each test then takes away only the condition it is about.
  void SetUp() override {
    LibraryImageCacheTest::SetUp();
    installService(world());
    setNetwork(platform::ReachabilityStatus::WiFi);
    UserData::singleton().setLoggedIn(true);
    switchTo(Value(true));
  }
  // Runs the main loop before returning, so that work queued by the change of status is done
  // before the test goes on.
  void setNetwork(platform::ReachabilityStatus status) {
    platform::Reachability::shared().setStatus(status);
    platform::Reachability::shared().startMonitoring();
    world().runUntilIdle();
  }
  // Null leaves the key out of the configuration, which lets a test tell an absent switch from one
  // set to false. The whole configuration is replaced, so nothing of an earlier switch remains.
  static void switchTo(const Value& value) {
    Value config = {{"supported_languages", Value::array({"english"})}};
    if (!value.is_null()) config[MyLibraryImageCachedManager::kSwitchKey] = value;
    DataManager::sharedManager().setGlobalConfig(config);
  }
  // The flush and the run of the main loop come after the start, so the checks that follow see the
  // finished rows and the timer's final state.
  void reconcile() {
    manager().fetchAndStoreMymusicImage();
    manager().flush();
    world().runUntilIdle();
  }
  std::vector<std::string> rowIds(int mediaType) { return db().getMediaIDOfType(mediaType); }
};

TEST_F(LibraryImageCacheTest, RowsArePendingUntilRecordedAndFailedAgainStaysOut) {
  // Three records go in, but the one with an empty id gets no row, hence the two pending images
  // below.
  db().addImageEntryToDB(records({songRecord("s1", "One"), songRecord("s2", "Two"), songRecord("", "No id")}));
  // s1 already has a row, so the second store is refused and says so with false.
  EXPECT_FALSE(db().storeToDB(songRecord("s1", "Again"), "none"));
  const Value s1 = db().getSingleImage("s1");
  ASSERT_TRUE(s1.is_object());
  EXPECT_EQ(s1["cachestate"], CacheState::Pending);
  EXPECT_EQ(s1["localimagepath"], MyLibraryImageCachedDB::kNoImage);
  EXPECT_EQ(s1["image_url"], "https://img.example/s1.jpg");
  EXPECT_EQ(db().getPendingImages().size(), 2u);

  // Only the last part of the path is kept, here failedagain. That name marks an image that failed
  // a second time, so getFailedImages leaves s1 out while s2, failed once, is still offered for a
  // retry.
  db().updateImageLocalCache("s1", CacheState::Failed, "/x/failedagain");
  db().updateImageLocalCache("s2", CacheState::Failed);
  EXPECT_EQ(ids(db().getFailedImages()), std::vector<std::string>{"s2"});
  // The second id has to be compared as plain text. Read as part of the SQL, its condition would
  // be true for each row and s2 would vanish too.
  db().removeImages({"s1", "x' OR '1'='1"});
  EXPECT_TRUE(db().getSingleImage("s1").is_null());
  EXPECT_FALSE(db().getSingleImage("s2").is_null());
}

TEST_F(LibraryImageCacheTest, CachedArtworkIsFoundByIdAndNamesStayInTheFolder) {
  // An empty id and an id without a file both give null, so callers need only one check.
  EXPECT_EQ(manager().getImageFromCacheDirectory(""), nullptr);
  EXPECT_EQ(manager().getImageFromCacheDirectory("s1"), nullptr);
  ASSERT_TRUE(manager().writeToDisk(*pixel(), "s1"));
  const auto found = manager().getImageFromCacheDirectory("s1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->pixelWidth(), 2);

  // Ids that would leave the folder map to a file inside it, the same one for writer and reader.
  const fs::path outside = manager().cacheFolder().parent_path() / "escape.jpg";
  // Covers a step upwards, a separator, the bare parent name and an absolute path. Writer and
  // reader must map an id in the same way; if only one of them did, the file would be written but
  // not found again.
  for (const std::string id : {"../escape", "a/b", "..", "/etc/passwd"}) {
    SCOPED_TRACE(id);
    const auto path = manager().writeToDisk(*pixel(), id);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), manager().cacheFolder());
    EXPECT_NE(manager().getImageFromCacheDirectory(id), nullptr);
  }
  // Joined to the folder unchanged, "../escape" would have ended up as this file next to it.
  EXPECT_FALSE(fs::exists(outside));

  // The file exists and has the expected name, but its bytes don't decode. The reader must answer
  // with null, as for a missing file.
  std::ofstream(manager().cacheFolder() / "broken.jpg") << "not an image";
  EXPECT_EQ(manager().getImageFromCacheDirectory("broken"), nullptr);
}

TEST_F(LibraryImageCacheTest, ClearingEmptiesTableAndFolderButKeepsTheFolder) {
  db().addImageEntryToDB(records({songRecord("s1", "One")}));
  ASSERT_TRUE(manager().writeToDisk(*pixel(), "s1"));
  // A subfolder makes sure that the clearing also removes directories, not just the image files.
  fs::create_directories(manager().cacheFolder() / "sub");
  manager().clearWholeMyLibraryImageCache();
  // Clearing also leaves the abort flag set, even though no timer was running in this test.
  EXPECT_TRUE(manager().abortScheduling());
  EXPECT_TRUE(db().getSingleImage("s1").is_null());
  // Must hold before the next line, because fs::is_empty throws when the folder doesn't exist.
  ASSERT_TRUE(fs::is_directory(manager().cacheFolder()));
  EXPECT_TRUE(fs::is_empty(manager().cacheFolder()));
  EXPECT_EQ(manager().getImageFromCacheDirectory("s1"), nullptr);
}

TEST_F(LibraryImageCacheTest, ReadsAndDeletesByCacheState) {
  db().addImageEntryToDB(records({songRecord("s1", "One"), songRecord("s2", "Two"), songRecord("s3", "Three")}));
  db().updateImageLocalCache("s2", CacheState::Cached, "s2.jpg");
  db().updateImageLocalCache("s3", CacheState::Downloading);
  // Two, because the count includes s3, which is downloading, as well as the pending s1. Only the
  // cached s2 is left out.
  EXPECT_EQ(db().getPendingImagesCount(), 2);
  EXPECT_EQ(ids(db().getDownloadingImages()), std::vector<std::string>{"s3"});
  // Only items without a row are added; the others keep their state.
  db().checkAndAddImageEntryDB(records({songRecord("s2", "Two"), songRecord("s4", "Four")}));
  EXPECT_EQ(row("s2")["cachestate"], CacheState::Cached);
  EXPECT_EQ(row("s4")["cachestate"], CacheState::Pending);
  db().removeImage(songRecord("s4", "Four"));
  EXPECT_TRUE(row("s4").is_null());
  db().deletePendingImages();
  // deletePendingImages follows the same grouping as the count: s1 and the downloading s3 are both
  // gone, and s2 stays because it is cached.
  EXPECT_EQ(db().getMediaIDOfType(MediaTypes::Song), std::vector<std::string>{"s2"});
  EXPECT_EQ(db().getPendingImagesCount(), 0);
}

TEST_F(LibraryImageCacheTest, TheRecordedFileIsReadOnlyFromInsideTheFolder) {
  db().addImageEntryToDB(records({songRecord("s1", "One"), songRecord("s2", "Two"), songRecord("s3", "Three")}));
  EXPECT_EQ(manager().getImageForMedia("s1"), nullptr);  // "none"
  const auto written = manager().writeToDisk(*pixel(), "s1");
  ASSERT_TRUE(written);
  // The writer's full path is handed over, but the row keeps only s1.jpg. Reading joins that name
  // to the cache folder again, so a row can't point to another place.
  db().updateImageLocalCache("s1", CacheState::Cached, written->string());
  EXPECT_EQ(row("s1")["localimagepath"], "s1.jpg");
  ASSERT_NE(manager().getImageForMedia("s1"), nullptr);

  // A stored name that is not one plain name never leads outside the folder.
  const fs::path outside = manager().cacheFolder().parent_path() / "outside.jpg";
  // A real image is put both in the folder and outside it. The null results below therefore come
  // from how the stored name is treated and not from a lack of images to find.
  ASSERT_TRUE(manager().writeToDisk(*pixel(), "s2"));
  fs::copy_file(manager().cacheFolder() / "s2.jpg", outside);
  db().updateImageLocalCache("s2", CacheState::Cached, "..");
  EXPECT_EQ(manager().getImageForMedia("s2"), nullptr);
  // Reduced to its last part this is outside.jpg, which is looked up inside the folder, where no
  // such file exists. The one beside the folder must not be returned.
  db().updateImageLocalCache("s3", CacheState::Cached, "/x/../outside.jpg");
  EXPECT_EQ(manager().getImageForMedia("s3"), nullptr);
  EXPECT_EQ(manager().getImageForMedia("unknown"), nullptr);
}

TEST_F(LibraryImageCacheTest, ADamagedStoreIsMadeAgain) {
  const fs::path file = world().service<platform::Sandbox>().documents() / MyLibraryImageCachedDB::kDatabaseFileName;
  // These bytes are no SQLite database. They have to be on disk before the first db() call of the
  // test, since the store meets the file when it opens.
  std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
  EXPECT_TRUE(db().isOpen());
  // Being open isn't enough: a write and a read show that the new file has its table as well.
  db().addImageEntryToDB(records({songRecord("s1", "One")}));
  EXPECT_FALSE(row("s1").is_null());
}

TEST_F(ArtworkReconciliationTest, NewItemsAreAddedRemovedOnesDroppedAndRetriesReset) {
  MyLibraryDB& library = world().service<MyLibraryDB>();
  ASSERT_TRUE(library.addSongsToDB(records({songRecord("a", "A"), songRecord("b", "B")}), true));
  library.addAlbumsToDB(records({albumRecord("al1", "Album")}), true);
  // Cached rows: b (cached, untouched), c (no longer in the library), an artist whose type has
  // no library items (stays), and rows waiting for a retry.
  db().addImageEntryToDB(records({songRecord("b", "B"), songRecord("c", "C"), artistRecord("ar9", "Gone"),
                                  showRecord("sh1", "Down"), showRecord("sh2", "Failed"), showRecord("sh3", "Twice")}));
  db().updateImageLocalCache("b", CacheState::Cached, "b.jpg");
  db().updateImageLocalCache("sh1", CacheState::Downloading);
  db().updateImageLocalCache("sh2", CacheState::Failed);
  db().updateImageLocalCache("sh3", CacheState::Failed, MyLibraryImageCachedDB::kFailedAgain);
  // Kept so that b can be compared after the clock has moved five seconds. If the reconciliation
  // wrote b again, its time of adding would differ.
  const double addedAt = row("b")["date_added_ts"].get<double>();
  world().advance(5);

  reconcile();
  // c is gone, b keeps its old row and a is added after it, which explains the order.
  EXPECT_EQ(rowIds(MediaTypes::Song), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(row("a")["cachestate"], CacheState::Pending);
  EXPECT_EQ(row("a")["localimagepath"], MyLibraryImageCachedDB::kNoImage);
  EXPECT_EQ(row("a")["image_url"], "https://img.example/a.jpg");
  EXPECT_EQ(row("b")["cachestate"], CacheState::Cached);
  EXPECT_EQ(row("b")["date_added_ts"], addedAt);
  EXPECT_EQ(rowIds(MediaTypes::Album), std::vector<std::string>{"al1"});
  EXPECT_EQ(rowIds(MediaTypes::Artist), std::vector<std::string>{"ar9"});
  // The downloading sh1 and the once-failed sh2 go back to pending and get another try. sh3
  // carries the failed-again name and stays failed, so an image that can't be fetched isn't tried
  // for ever.
  EXPECT_EQ(row("sh1")["cachestate"], CacheState::Pending);
  EXPECT_EQ(row("sh2")["cachestate"], CacheState::Pending);
  EXPECT_EQ(row("sh3")["cachestate"], CacheState::Failed);
  EXPECT_TRUE(manager().librarySynced());

  // Once per process: a later call changes nothing.
  ASSERT_TRUE(library.addSongsToDB(records({songRecord("d", "D")}), true));
  reconcile();
  // d is in the library but gets no artwork row, because the first run has already marked the
  // library as synced.
  EXPECT_TRUE(row("d").is_null());
}

TEST_F(ArtworkReconciliationTest, RunsOnlyOnlineWithTheSwitchOn) {
  ASSERT_TRUE(world().service<MyLibraryDB>().addSongsToDB(records({songRecord("a", "A")}), true));
  struct Case {
    const char* name;
    Value value;  // null: the key is absent
    bool offline;
  };
  // The first four cases change only the switch, including the text "false" and the number 0. The
  // last one has the switch on, so the offline mode alone must hold the run back.
  const std::vector<Case> off = {
      {"absent", Value(), false}, {"false", Value(false), false}, {"text false", Value("false"), false},
      {"zero", Value(0), false},  {"offline", Value(true), true},
  };
  for (const auto& c : off) {
    SCOPED_TRACE(c.name);
    switchTo(c.value);
    AppData::getSingleton().setExplicitOfflineMode(c.offline);
    reconcile();
    EXPECT_TRUE(rowIds(MediaTypes::Song).empty());
    // A call that is held back must not use up the one run per process. That is why the last
    // reconcile of this test, with all conditions met, still adds a.
    EXPECT_FALSE(manager().librarySynced());
    EXPECT_FALSE(manager().isScheduled());
  }
  AppData::getSingleton().setExplicitOfflineMode(false);
  // The switch may also arrive as text, so "true" has to count as on just as the text "false"
  // counts as off.
  switchTo(Value("true"));
  reconcile();
  EXPECT_EQ(rowIds(MediaTypes::Song), std::vector<std::string>{"a"});
}

TEST_F(ArtworkReconciliationTest, TheTimerRunsOnWifiAndLteAndStopsWhenSignedOut) {
  struct Case {
    const char* name;
    platform::ReachabilityStatus status;
    std::optional<platform::RadioAccessTechnology> radio;
    bool scheduled;
  };
  const std::vector<Case> cases = {
      {"wifi", platform::ReachabilityStatus::WiFi, std::nullopt, true},
      {"lte", platform::ReachabilityStatus::Cellular, platform::RadioAccessTechnology::LTE, true},
      {"3g", platform::ReachabilityStatus::Cellular, platform::RadioAccessTechnology::HSDPA, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reconciliation runs once per process, so each case needs a fresh one. The restart is
    // followed by the whole setup again: services, sign-in, switch, radio and network.
    tw.restart();
    installService(world());
    UserData::singleton().setLoggedIn(true);
    switchTo(Value(true));
    // Set before the network, so that the radio technology is already known when the status
    // becomes cellular.
    platform::Telephony::shared().setRadioAccessTechnology("0000000100000001", c.radio);
    setNetwork(c.status);
    reconcile();
    // True in the 3g case as well: a slow network only keeps the timer from starting, while the
    // rows are still reconciled.
    EXPECT_TRUE(manager().librarySynced());
    EXPECT_EQ(manager().isScheduled(), c.scheduled);
  }
  // Still signed in: the timer keeps running; signed out: its next step stops it.
  tw.restart();
  installService(world());
  setNetwork(platform::ReachabilityStatus::WiFi);
  UserData::singleton().setLoggedIn(true);
  switchTo(Value(true));
  reconcile();
  // Two intervals let the timer come round more than once, so it has to go on after its first
  // step.
  world().advance(MyLibraryImageCachedManager::kScheduleInterval * 2);
  EXPECT_TRUE(manager().isScheduled());
  // Signing out doesn't stop the timer by itself. The state is read at its next step, so one more
  // interval has to pass before the check.
  UserData::singleton().setLoggedIn(false);
  world().advance(MyLibraryImageCachedManager::kScheduleInterval);
  EXPECT_FALSE(manager().isScheduled());
}

TEST_F(ArtworkReconciliationTest, ClearingStopsTheRunningTimer) {
  reconcile();
  // The timer has to be running first, otherwise the checks after the clearing would show nothing.
  ASSERT_TRUE(manager().isScheduled());
  db().addImageEntryToDB(records({songRecord("s1", "One")}));
  ASSERT_TRUE(manager().writeToDisk(*pixel(), "s1"));
  manager().clearWholeMyLibraryImageCache();
  EXPECT_FALSE(manager().isScheduled());
  EXPECT_TRUE(manager().abortScheduling());
  EXPECT_EQ(db().getPendingImagesCount(), 0);
  EXPECT_TRUE(fs::is_empty(manager().cacheFolder()));
  // Waits past two more intervals to show that no step left over from before the clearing starts
  // the timer again.
  world().advance(MyLibraryImageCachedManager::kScheduleInterval * 2);
  EXPECT_FALSE(manager().isScheduled());
}

}  // namespace
}  // namespace melvo::test
