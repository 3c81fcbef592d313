// The bookmark and listening-history stores against every kind of damage their files meet on a
// device: each goes on, the damaged file lies beside it with what could be read moved over, and
// an entry stored afterwards is kept across a restart; a process killed at any moment loses no
// bookmark the store had written.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/world.h"
#include "playback/bookmark_manager.h"
#include "support/child_sandbox.h"
#include "support/damaged_store_file.h"

namespace melvo::test {
namespace {

std::string damagedBookmarkId(int n) { return "episode-" + std::to_string(n) + "-of-a-show-with-a-long-identifier"; }

void storeBookmark(int n) {
  BookmarkManager::sharedManager().createOrUpdateBookmarkEntryForMedia(
      damagedBookmarkId(n), "show-with-a-long-parent-identifier", 12.5 + n, 1767225600.0 + n, false);
}

StoreUnderDamage bookmarksTable() {
  StoreUnderDamage store;
  store.name = "bookmarks (bookmarks.sql)";
  store.file = std::filesystem::path("Documents") / BookmarkManager::kDatabaseFile;
  store.wire = [](platform::World&) {};
  store.fill = [](int first, int count) {
    for (int n = first; n < first + count; ++n) storeBookmark(n);
    BookmarkManager::sharedManager().drain();
  };
  // Written once the store's queue has run it.
  store.add = [](int n) {
    storeBookmark(n);
    BookmarkManager::sharedManager().drain();
    return true;
  };
  store.count = [] {
    return static_cast<std::int64_t>(
        BookmarkManager::sharedManager().getAllBookmarkEntryForParent("show-with-a-long-parent-identifier").size());
  };
  store.has = [](int n) { return BookmarkManager::sharedManager().getElapsedTimeForBookmarkEntry(damagedBookmarkId(n)) >= 0; };
  return store;
}

TEST(BookmarkStoreDamage, BookmarksGoOnAfterEveryDamage) {
  const StoreUnderDamage store = bookmarksTable();
  expectStoreSurvives(store, tryEveryStoreDamage(store, 250));
}

class BookmarkStoreKillTest : public ChildSandboxTest {};

TEST_F(BookmarkStoreKillTest, EveryWrittenBookmarkIsReadBackAfterAKill) { expectNoKillLoses(bookmarksTable()); }

}  // namespace
}  // namespace melvo::test
