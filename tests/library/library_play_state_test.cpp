// The small library-play state the application keeps: the loaded flag, the library context and
// the id of the song that was playing, and their removal.
#include <gtest/gtest.h>

#include "content/content_install.h"
#include "foundation/disk_cache.h"
#include "platform/storage/user_defaults.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

class LibraryPlayStateTest : public WorldTest {
 protected:
  void SetUp() override { installContent(world()); }
  platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
  // Reads the id from the file on disk, not from UserData's memory, so the tests see what was
  // really written. The result is empty once the id has been removed.
  std::optional<Value> storedSongId() {
    return Util::loadDataFromDisk(UserData::kPlayerDataFile, UserData::kCurrentlyPlayingSongIdKey);
  }
};

TEST_F(LibraryPlayStateTest, SavedStateKeepsTheContextAndTheSongIdUntilRemoved) {
  auto& user = UserData::singleton();
  // The context has to be set before saving: the call below is given the song alone and takes the
  // context from this member.
  user.libraryContext = Value{{"source", "library"}, {"section", "songs"}};
  user.saveLibraryPlayerState(Value{{"id", "s42"}, {"type", "song"}, {"title", "T"}});
  world().runUntilIdle();

  EXPECT_TRUE(defaults().boolean(UserData::kMyLibraryLoadedKey));
  ASSERT_TRUE(defaults().get(UserData::kLibraryContextKey).has_value());
  EXPECT_EQ(*defaults().get(UserData::kLibraryContextKey), user.libraryContext);
  ASSERT_TRUE(storedSongId().has_value());
  // Of the whole song record just the id is kept.
  EXPECT_EQ(*storedSongId(), Value("s42"));

  user.removeLibraryPlayerState();
  world().runUntilIdle();
  // Removal erases the keys themselves; a flag set back to false would still have a value here.
  EXPECT_FALSE(defaults().get(UserData::kMyLibraryLoadedKey).has_value());
  EXPECT_FALSE(defaults().get(UserData::kLibraryContextKey).has_value());
  EXPECT_FALSE(storedSongId().has_value());
}

TEST_F(LibraryPlayStateTest, BackgroundFetchFlagIsStoredOnTheMainQueue) {
  auto& user = UserData::singleton();
  user.setFetchingPlaylistSongsInBackground(true);
  // The setter hands the change to the main queue, so the field keeps its old value until the loop
  // runs.
  EXPECT_FALSE(user.fetchingPlaylistSongsInBackground);
  world().runUntilIdle();
  EXPECT_TRUE(user.fetchingPlaylistSongsInBackground);
  user.setFetchingPlaylistSongsInBackground(false);
  world().runUntilIdle();
  EXPECT_FALSE(user.fetchingPlaylistSongsInBackground);
}

}  // namespace
}  // namespace melvo::test
