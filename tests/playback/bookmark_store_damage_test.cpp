// The bookmark and listening-history stores against every kind of damage their files meet on a
// device: each goes on, the damaged file lies beside it with what could be read moved over, and
// an entry stored afterwards is kept across a restart.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/world.h"
#include "playback/bookmark_manager.h"
#include "support/damaged_store_file.h"

namespace melvo::test {
namespace {

std::string damagedBookmarkId(int n) { return "episode-" + std::to_string(n) + "-of-a-show-with-a-long-identifier"; }

TEST(BookmarkStoreDamage, BookmarksGoOnAfterEveryDamage) {
  StoreUnderDamage store;
  store.name = "bookmarks (bookmarks.sql)";
  store.file = std::filesystem::path("Documents") / BookmarkManager::kDatabaseFile;
  store.wire = [](platform::World&) {};
  store.fill = [](int first, int count) {
    auto& bookmarks = BookmarkManager::sharedManager();
    for (int n = first; n < first + count; ++n) {
      bookmarks.createOrUpdateBookmarkEntryForMedia(damagedBookmarkId(n), "show-with-a-long-parent-identifier", 12.5 + n,
                                                    1767225600.0 + n, false);
    }
    bookmarks.drain();
  };
  store.count = [] {
    return static_cast<std::int64_t>(
        BookmarkManager::sharedManager().getAllBookmarkEntryForParent("show-with-a-long-parent-identifier").size());
  };
  store.has = [](int n) { return BookmarkManager::sharedManager().getElapsedTimeForBookmarkEntry(damagedBookmarkId(n)) >= 0; };
  expectStoreSurvives(store, tryEveryStoreDamage(store, 250));
}

}  // namespace
}  // namespace melvo::test
