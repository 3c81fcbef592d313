// The cached-video store against every kind of damage its file meets on a device: it goes on,
// the damaged file lies beside it with what could be read moved over, and a video stored
// afterwards is kept across a restart (a damaged store no longer disables it for good); a process
// killed at any moment loses no video the store had saved.
#include <gtest/gtest.h>

#include <string>

#include "content/cached_video_store.h"
#include "platform/runtime/world.h"
#include "support/child_sandbox.h"
#include "support/damaged_store_file.h"

namespace melvo::test {
namespace {

CVNVideo damagedStoreVideo(int n) {
  const std::string id = std::to_string(n);
  return CVNVideo{"https://video.example.test/clips/" + id + "/a-fairly-long-clip-name.mp4", "clip-" + id + ".mp4",
                  directoryName(VideoFolder::exploreVC), 1767225600.0 + n};
}

StoreUnderDamage cachedVideosTable() {
  StoreUnderDamage store;
  store.name = "cached videos (CVN.sqlite)";
  store.file = std::filesystem::path("Library") / CoreDataManager::kStoreFile;
  store.wire = [](platform::World&) {};
  store.fill = [](int first, int count) {
    auto& videos = CoreDataManager::shared();
    for (int n = first; n < first + count; ++n) videos.insert(damagedStoreVideo(n));
    videos.saveAllData();
    videos.drain();
  };
  // Written once saved and the store's queue has run it.
  store.add = [](int n) {
    auto& videos = CoreDataManager::shared();
    videos.insert(damagedStoreVideo(n));
    videos.saveAllData();
    videos.drain();
    return true;
  };
  store.count = [] { return static_cast<std::int64_t>(CoreDataManager::shared().execute(CVNVideo::fetchAll()).size()); };
  store.has = [](int n) {
    return !CoreDataManager::shared().execute(CVNVideo::fetch(damagedStoreVideo(n).remoteURL)).empty();
  };
  return store;
}

TEST(VideoStoreDamage, CachedVideosGoOnAfterEveryDamage) {
  const StoreUnderDamage store = cachedVideosTable();
  expectStoreSurvives(store, tryEveryStoreDamage(store, 300));
}

// Damaged while the app runs (a file cut to nothing or a directory put in its place among the
// kinds): the save that meets it sets the file aside, and the videos saved afterwards are kept.
TEST(VideoStoreDamage, CachedVideosGoOnAfterDamageDuringARun) {
  StoreUnderDamage store = cachedVideosTable();
  store.name += " during a run";
  expectStoreSurvives(store, tryEveryStoreDamageDuringARun(store, 300), storeDamagesDuringARun().size());
}

class VideoStoreKillTest : public ChildSandboxTest {};

TEST_F(VideoStoreKillTest, EverySavedVideoIsReadBackAfterAKill) { expectNoKillLoses(cachedVideosTable()); }

}  // namespace
}  // namespace melvo::test
