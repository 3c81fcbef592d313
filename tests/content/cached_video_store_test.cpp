// The cached video store: folders and their names, fetch requests, pending changes written by
// a save, files confined to their folder, and the two asset caches' limits.
#include <gtest/gtest.h>

#include "content/cached_video_store.h"
#include "platform/storage/sandbox.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

// store() asks shared() again on each call, so the test that restarts the world in its middle
// keeps no reference from before the restart.
class CachedVideoStoreTest : public WorldTest {
 protected:
  CoreDataManager& store() { return CoreDataManager::shared(); }
  // The record holds the folder as its directory name, "Shortie" for VideoFolder::shortie, not as
  // the raw value "shortie". fileURL() answers nullopt for the raw value, so a record built by
  // hand must use the same spelling.
  static CVNVideo video(const std::string& url, const std::string& name, VideoFolder folder, double date) {
    return CVNVideo{url, name, directoryName(folder), date};
  }
  // The addresses keep the order of the result, so a comparison with a vector checks the sorting
  // of a request as well as its matches.
  std::vector<std::string> urls(const CVNVideo::FetchRequest& request) {
    std::vector<std::string> out;
    for (const auto& v : store().execute(request)) out.push_back(v.remoteURL);
    return out;
  }
};

TEST(VideoFolderTest, RawValuesAndDirectoryNames) {
  ASSERT_EQ(allVideoFolders().size(), 3u);
  const std::pair<const char*, const char*> expected[] = {
      {"exploreVC", "ExploreVC"}, {"shortie", "Shortie"}, {"unknown", "Unknown"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const VideoFolder folder = allVideoFolders()[i];
    EXPECT_EQ(rawValue(folder), expected[i].first);
    EXPECT_EQ(directoryName(folder), expected[i].second);
    EXPECT_EQ(videoFolderFromRawValue(expected[i].first), folder);
  }
  // The lookup is exact in case: "ExploreVC" is a directory name and not a raw value. A text that
  // matches nothing gives nullopt, not the folder called unknown.
  EXPECT_EQ(videoFolderFromRawValue("ExploreVC"), std::nullopt);
  EXPECT_EQ(videoFolderFromRawValue(""), std::nullopt);
}

TEST_F(CachedVideoStoreTest, MakesTheFoldersAndSetsTheCacheLimits) {
  ASSERT_TRUE(store().storeLoaded());
  const auto videos = platform::Sandbox::current().documents() / "Videos";
  EXPECT_EQ(store().videoDirectory(), videos);
  for (const char* dir : {"ExploreVC", "Shortie", "Unknown"}) EXPECT_TRUE(std::filesystem::is_directory(videos / dir));
  // 15728640 is 15 * 1024 * 1024.
  EXPECT_EQ(CoreDataManager::videoSizeCache().totalCostLimit(), 15728640u);
  EXPECT_EQ(CoreDataManager::videoCountCache().countLimit(), 1u);
}

TEST_F(CachedVideoStoreTest, SavedRecordsAreFetchedByFolderAddressAndAgeAcrossARestart) {
  // b goes in before a but carries the later date, 200 against 100. fetchOldest() returning a
  // therefore shows that it goes by the date and not by the order of insertion.
  store().insert(video("https://v/b", "b.mp4", VideoFolder::shortie, 200));
  store().insert(video("https://v/a", "a.mp4", VideoFolder::shortie, 100));
  store().insert(video("https://v/x", "x.mp4", VideoFolder::exploreVC, 50));
  EXPECT_TRUE(store().hasChanges());
  EXPECT_TRUE(urls(CVNVideo::fetchAll()).empty());  // pending until saved
  // A save comes before drain(), and only then are hasChanges() and the restart reached, so the
  // fetches below read what was written and not what was pending.
  store().saveAllData();
  store().drain();
  EXPECT_FALSE(store().hasChanges());
  tw.restart();

  EXPECT_EQ(urls(CVNVideo::fetchAll()), (std::vector<std::string>{"https://v/b", "https://v/a", "https://v/x"}));
  EXPECT_EQ(urls(CVNVideo::fetchAll(VideoFolder::shortie)), (std::vector<std::string>{"https://v/b", "https://v/a"}));
  EXPECT_EQ(urls(CVNVideo::fetchOldest(VideoFolder::shortie)), std::vector<std::string>{"https://v/a"});
  EXPECT_TRUE(urls(CVNVideo::fetchOldest(VideoFolder::unknown)).empty());
  const auto found = store().execute(CVNVideo::fetch("https://v/x"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], video("https://v/x", "x.mp4", VideoFolder::exploreVC, 50));

  // The deletion is followed by a save too. The fetches after it already miss the record, with no
  // drain() in between.
  store().deleteObject(found[0]);
  store().saveAllData();
  EXPECT_TRUE(urls(CVNVideo::fetch("https://v/x")).empty());
  EXPECT_EQ(urls(CVNVideo::fetchAll()).size(), 2u);
}

TEST_F(CachedVideoStoreTest, AddressesWithQuotesAreValuesNotSql) {
  // Pasted into a quoted SQL text, this address would close the quote and add a condition that is
  // true for each row, so the second record would come back as well.
  store().insert(video("https://v/' OR '1'='1", "q.mp4", VideoFolder::unknown, 1));
  store().insert(video("https://v/other", "o.mp4", VideoFolder::unknown, 2));
  store().saveAllData();
  EXPECT_EQ(urls(CVNVideo::fetch("https://v/' OR '1'='1")), std::vector<std::string>{"https://v/' OR '1'='1"});
  EXPECT_TRUE(urls(CVNVideo::fetch("' OR '1'='1")).empty());
}

TEST_F(CachedVideoStoreTest, AFileLiesInsideItsFolderOrNowhere) {
  const auto shortie = *store().folderDirectory(VideoFolder::shortie);
  EXPECT_EQ(store().fileURL(video("u", "clip.mp4", VideoFolder::shortie, 0)), shortie / "clip.mp4");
  // With std::filesystem, joining an absolute path such as "/etc/passwd" drops the folder on the
  // left, and joining "" names the folder itself. The others climb out of the folder or go one
  // level below it.
  for (const char* bad : {"../clip.mp4", "a/b.mp4", "..", "", "/etc/passwd"}) {
    EXPECT_EQ(store().fileURL(video("u", bad, VideoFolder::shortie, 0)), std::nullopt) << bad;
  }
  // The folder text is checked like the file name: "../Shortie" would lead out of the Videos
  // directory, and "shortie" is the raw value, not a directory name.
  EXPECT_EQ(store().fileURL(CVNVideo{"u", "clip.mp4", "../Shortie", 0}), std::nullopt);
  EXPECT_EQ(store().fileURL(CVNVideo{"u", "clip.mp4", "shortie", 0}), std::nullopt);
}

TEST(MemoryCacheTest, EvictsTheOldestBeyondTheCountOrTheCost) {
  MemoryCache<int> byCount;
  byCount.setCountLimit(1);
  byCount.setObject("a", 1);
  byCount.setObject("b", 2);
  EXPECT_EQ(byCount.object("a"), std::nullopt);
  EXPECT_EQ(byCount.object("b"), 2);

  MemoryCache<int> byCost;
  byCost.setTotalCostLimit(10);
  byCost.setObject("a", 1, 4);
  byCost.setObject("b", 2, 4);
  byCost.setObject("a", 3, 4);  // replacing moves "a" to the newest
  // Replacing "a" left the total at 4 + 4 = 8, as its old cost went with the old object. Adding
  // "c" makes 12, over the limit of 10, so "b", now the oldest, goes and 8 remains.
  byCost.setObject("c", 4, 4);
  EXPECT_EQ(byCost.object("b"), std::nullopt);
  EXPECT_EQ(byCost.object("a"), 3);
  EXPECT_EQ(byCost.object("c"), 4);
  byCost.setObject("huge", 5, 11);  // more than the limit on its own: nothing stays
  EXPECT_EQ(byCost.count(), 0u);
}

}  // namespace
}  // namespace melvo::test
