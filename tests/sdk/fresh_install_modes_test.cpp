// A fresh install as a host that names no sandbox makes it: the data folder, every folder in
// it and the missing folders of the user's data path above it (~/.local, ~/.local/share) are
// the user's only (0700), and every file the stores wrote is readable by the user only (0600),
// whatever the process's umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "analytics/melvo_analytics.h"
#include "foundation/disk_cache.h"
#include "library/cached_song_db.h"
#include "library/library_db.h"
#include "platform/runtime/resources.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "playback/bookmark_manager.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "playback/queue_history_manager.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"

namespace melvo {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// An environment variable set for the test's length, and put back after.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvironmentVariable() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// A song the player may queue.
Value freshInstallSong(int n) {
  const std::string id = "fresh-install-song-" + std::to_string(n);
  return Value{{"id", id},
               {"type", "song"},
               {"title", "Song " + id},
               {"image", ""},
               {"more_info", {{"rights", {{"code", "0"}, {"cacheable", "true"}}}, {"encrypted_media_url", "enc-" + id}}}};
}

// Every store of the install written once: the library, the downloaded songs, the play queue and
// its history, the bookmarks, the events, the settings and the secure store.
void writeEveryStore(platform::World& world) {
  Value songs = Value::array();
  for (int n = 0; n < 3; ++n) songs.push_back(freshInstallSong(n));
  EXPECT_TRUE(MyLibraryDB::sharedDB().addSongsToDB(songs, true));
  EXPECT_TRUE(CachedSongDB::cachedSongDBSingleton().storeToDB(freshInstallSong(0), ""));
  PlayerLogic::singleton().replaceQueue(songs);
  EXPECT_EQ(PlayerLogic::singleton().originalQueue().size(), 3u);
  auto entry = HistoryObject::make();
  entry->type = HistoryEntryType::Album;
  entry->entryId = "fresh-install-album";
  entry->name = "An album";
  entry->songs = songs;
  QueueHistoryManager::getSingleton().storeToDB(entry);
  QueueHistoryManager::getSingleton().drain();
  BookmarkManager::sharedManager().createOrUpdateBookmarkEntryForMedia("fresh-install-episode", "fresh-install-show",
                                                                      12.5, 1767225600.0, false);
  BookmarkManager::sharedManager().drain();
  MelvoAnalytics::sharedAnalytics().logStat(std::string("iphone:fresh:install;"), std::string("{}"),
                                            std::string("logged In"), std::string("free"), std::string("Online"));
  MelvoAnalytics::sharedAnalytics().flush();
  platform::UserDefaults::standard().set("fresh install", 1);
  EXPECT_TRUE(platform::UserDefaults::standard().synchronize());
  EXPECT_TRUE(platform::SecureStore::current().setString("fresh install", "secret"));
  drivenLoop(world).runUntilIdle();
  DiskCache::current().waitUntilIdle();
}

TEST(FreshInstallModes, EveryFolderAndFileIsTheUsersOnlyWhateverTheUmask) {
  const fs::path scratch = fs::temp_directory_path() / ("melvo-fresh-install-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  const fs::path home = scratch / "home";
  fs::create_directories(home);
  // The program's own folder: two programs embedding the SDK never share an install.
  const fs::path data =
      home / ".local" / "share" / platform::dataFolderKeyOf(fs::read_symlink("/proc/self/exe")) / "melvo";
  {
    EnvironmentVariable homeVariable("HOME", home.c_str());
    EnvironmentVariable dataVariable("XDG_DATA_HOME", nullptr);
    // No bit taken away by the umask: whatever is private is made so by the system itself.
    const mode_t umask = ::umask(0);
    {
      platform::WorldSetup options;  // no sandbox: the user's data folder
      options.mode = platform::WorldMode::Deterministic;
      options.resourcesDir = fs::path(__FILE__).parent_path().parent_path().parent_path() / "resources";
      platform::World world(options);
      EXPECT_EQ(world.options().sandboxRoot, data);
      installSdk(world);
      ApiHosts::setApiServerHostName("http://127.0.0.1:9");
      writeEveryStore(world);
    }
    ::umask(umask);
  }

  EXPECT_EQ(modeOf(home / ".local"), 0700u);
  EXPECT_EQ(modeOf(home / ".local" / "share"), 0700u);
  EXPECT_EQ(modeOf(data), 0700u);
  int files = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(data, ec); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    if (it->is_directory()) {
      EXPECT_EQ(modeOf(p), 0700u) << p;
    } else {
      EXPECT_EQ(modeOf(p), 0600u) << p;
      ++files;
    }
  }
  // The library, the downloaded songs, the history, the bookmarks, the events, the player's
  // file, the settings and the secure store at least.
  EXPECT_GE(files, 8);
  for (const fs::path& written :
       {data / "Documents" / MyLibraryDB::kDatabaseFileName, data / "Documents" / QueueHistoryManager::kDatabaseFile,
        data / "Documents" / MelvoAnalytics::kDatabaseFileName,
        data / "Documents" / (std::string(Util::kDataFilePrefix) + std::string(Util::kPlayerDataFile)),
        data / "Library" / platform::UserDefaultsSuites::kStandardFile,
        data / "Keychain" / platform::SecureStore::kFileName}) {
    EXPECT_TRUE(fs::is_regular_file(written)) << written;
  }
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace melvo
