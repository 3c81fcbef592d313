// The library artwork cache: rows of library items, cached files found by id and kept inside
// their folder, and the clearing when another user signs in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/cached_song_db.h"
#include "library/library_image_cache.h"
#include "library_fixture.h"
#include "platform/storage/sandbox.h"

namespace melvo::test {
namespace {

namespace fs = std::filesystem;

class LibraryImageCacheTest : public LibraryTest {
 protected:
  MyLibraryImageCachedDB& db() { return world().service<MyLibraryImageCachedDB>(); }
  MyLibraryImageCachedManager& manager() { return world().service<MyLibraryImageCachedManager>(); }
  static platform::ImagePtr pixel() {
    return platform::Image::make({2, 2, std::vector<uint8_t>(16, 200)});
  }
};

TEST_F(LibraryImageCacheTest, RowsArePendingUntilRecordedAndFailedAgainStaysOut) {
  db().addImageEntryToDB(records({songRecord("s1", "One"), songRecord("s2", "Two"), songRecord("", "No id")}));
  EXPECT_FALSE(db().storeToDB(songRecord("s1", "Again"), "none"));
  const Value s1 = db().getSingleImage("s1");
  ASSERT_TRUE(s1.is_object());
  EXPECT_EQ(s1["cachestate"], CacheState::Pending);
  EXPECT_EQ(s1["localimagepath"], MyLibraryImageCachedDB::kNoImage);
  EXPECT_EQ(s1["image_url"], "https://img.example/s1.jpg");
  EXPECT_EQ(db().getPendingImages().size(), 2u);

  db().updateImageLocalCache("s1", CacheState::Failed, "/x/failedagain");
  db().updateImageLocalCache("s2", CacheState::Failed);
  EXPECT_EQ(ids(db().getFailedImages()), std::vector<std::string>{"s2"});
  db().removeImages({"s1", "x' OR '1'='1"});
  EXPECT_TRUE(db().getSingleImage("s1").is_null());
  EXPECT_FALSE(db().getSingleImage("s2").is_null());
}

TEST_F(LibraryImageCacheTest, CachedArtworkIsFoundByIdAndNamesStayInTheFolder) {
  EXPECT_EQ(manager().getImageFromCacheDirectory(""), nullptr);
  EXPECT_EQ(manager().getImageFromCacheDirectory("s1"), nullptr);
  ASSERT_TRUE(manager().writeToDisk(*pixel(), "s1"));
  const auto found = manager().getImageFromCacheDirectory("s1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->pixelWidth(), 2);

  // Ids that would leave the folder map to a file inside it, the same one for writer and reader.
  const fs::path outside = manager().cacheFolder().parent_path() / "escape.jpg";
  for (const std::string id : {"../escape", "a/b", "..", "/etc/passwd"}) {
    SCOPED_TRACE(id);
    const auto path = manager().writeToDisk(*pixel(), id);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), manager().cacheFolder());
    EXPECT_NE(manager().getImageFromCacheDirectory(id), nullptr);
  }
  EXPECT_FALSE(fs::exists(outside));

  std::ofstream(manager().cacheFolder() / "broken.jpg") << "not an image";
  EXPECT_EQ(manager().getImageFromCacheDirectory("broken"), nullptr);
}

TEST_F(LibraryImageCacheTest, ClearingEmptiesTableAndFolderButKeepsTheFolder) {
  db().addImageEntryToDB(records({songRecord("s1", "One")}));
  ASSERT_TRUE(manager().writeToDisk(*pixel(), "s1"));
  fs::create_directories(manager().cacheFolder() / "sub");
  manager().clearWholeMyLibraryImageCache();
  EXPECT_TRUE(manager().abortScheduling());
  EXPECT_TRUE(db().getSingleImage("s1").is_null());
  ASSERT_TRUE(fs::is_directory(manager().cacheFolder()));
  EXPECT_TRUE(fs::is_empty(manager().cacheFolder()));
  EXPECT_EQ(manager().getImageFromCacheDirectory("s1"), nullptr);
}

}  // namespace
}  // namespace melvo::test
