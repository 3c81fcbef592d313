// Everything the system writes in the data folder is its user's only, whatever the umask: a run
// under umask 022 (what most desktops set) that starts the SDK, shows the home screen with its
// pictures, downloads a lyrics file and writes each store, then every folder below the data
// folder checked for 0700 and every file for no rights of group or others.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content/cached_video_store.h"
#include "content/lyrics_parser.h"
#include "library/library_db.h"
#include "library/library_image_cache.h"
#include "platform/device/cloud_store.h"
#include "platform/net/http_client.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/window.h"
#include "playback/bookmark_manager.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/data_manager.h"
#include "shell/shell_fixture.h"
#include "shown_home_screen.h"

namespace melvo {
namespace {

namespace fs = std::filesystem;

class PrivateModesTest : public test::ShellTest {
 protected:
  void TearDown() override { ::umask(before_); }
  mode_t before_ = ::umask(022);
};

TEST_F(PrivateModesTest, EveryPathUnderTheDataFolderIsTheUsersOnlyUnderAnOpenUmask) {
  // The World made again under the umask, its folders with it.
  restart();
  MelvoSDKDoorway::doorway().initializeSDK();
  ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
  const auto window = test::showHomeScreen();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(settle());

  // A lyrics file, downloaded where the lyrics screen keeps them.
  platform::HttpRequest request;
  request.url = service.baseUrl() + "/lyrics/Hb4Wn8Ry.txt";
  request.downloadTo = platform::Sandbox::current().documents() / LyricsParser::kFolder / ".download-1";
  bool downloaded = false;
  platform::HttpClient::shared().start(std::move(request),
                                       [&](platform::HttpResponse response) { downloaded = response.ok(); });
  ASSERT_TRUE(waitFor([&] { return downloaded; }));

  // Each store written once.
  const Value song = Value{{"id", "modes-song"}, {"type", "song"}, {"title", "A song"}, {"image", ""}};
  ASSERT_TRUE(MyLibraryDB::sharedDB().addSongsToDB(Value::array({song}), true));
  ASSERT_TRUE(MyLibraryImageCachedDB::sharedDB().storeToDB(song, MyLibraryImageCachedDB::kNoImage));
  MyLibraryImageCachedManager::sharedManager().flush();
  BookmarkManager::sharedManager().createOrUpdateBookmarkEntryForMedia("modes-episode", "show", 3, 1767225600.0, false);
  BookmarkManager::sharedManager().drain();
  CoreDataManager::shared().insert(CVNVideo{"https://video.example.test/a.mp4", "a.mp4",
                                            directoryName(VideoFolder::exploreVC), 1767225600.0});
  CoreDataManager::shared().saveAllData();
  CoreDataManager::shared().drain();
  platform::UserDefaults::standard().set("modes", 1);
  ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
  ASSERT_TRUE(platform::SecureStore::current().setString("modes", "secret"));
  auto& cloud = world().service<platform::CloudStore>();
  cloud.set("modes", 1);
  ASSERT_TRUE(cloud.synchronize());
  ASSERT_TRUE(settle());

  // The writers this run was meant to reach did write.
  const fs::path root = world().options().sandboxRoot;
  for (const fs::path made : {root / "Caches" / platform::ImageLoader::kDiskCacheFolder,
                              root / "Documents" / LyricsParser::kFolder,
                              root / "Documents" / "MyMusic" / "ImageCache"}) {
    EXPECT_TRUE(fs::is_directory(made)) << made;
  }

  std::vector<std::string> open;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    const unsigned mode = st.st_mode & 0777;
    const bool folder = S_ISDIR(st.st_mode);
    if ((folder && mode != 0700) || (!folder && (mode & 077) != 0)) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "%o", mode);
      open.push_back(fs::relative(entry.path(), root).string() + " " + octal);
    }
  }
  EXPECT_EQ(open, std::vector<std::string>{}) << "paths others can read or enter";
}

}  // namespace
}  // namespace melvo
