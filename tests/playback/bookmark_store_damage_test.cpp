// The bookmark and listening-history stores against every kind of damage their files meet on a
// device: each goes on, the damaged file lies beside it with what could be read moved over, and
// an entry stored afterwards is kept across a restart; a process killed at any moment loses no
// bookmark the store had written.
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/world.h"
#include "playback/bookmark_manager.h"
#include "playback/queue_history_manager.h"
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

std::string damagedHistoryId(int n) { return "album-" + std::to_string(n) + "-heard-as-a-whole-with-a-long-identifier"; }

// Entries of whole albums with their song lists, so that 90 of them fill the pages the damage
// kinds need (the history keeps 100 at most).
void storeHistoryEntry(int n) {
  auto entry = HistoryObject::make();
  entry->type = HistoryEntryType::Album;
  entry->entryId = damagedHistoryId(n);
  entry->name = "An album heard from start to end, number " + std::to_string(n);
  entry->timestamp = 1767225600.0 + n;
  entry->songs = Value::array();
  for (int s = 0; s < 8; ++s) {
    entry->songs.push_back(Value{{"type", "song"}, {"id", damagedHistoryId(n) + "-song-" + std::to_string(s)}, {"image", ""}});
  }
  QueueHistoryManager::getSingleton().storeToDB(entry);
}

StoreUnderDamage historyTable() {
  StoreUnderDamage store;
  store.name = "listening history (queue_history.sqlite)";
  store.file = std::filesystem::path("Documents") / QueueHistoryManager::kDatabaseFile;
  store.wire = [](platform::World&) {};
  store.fill = [](int first, int count) {
    for (int n = first; n < first + count; ++n) storeHistoryEntry(n);
    QueueHistoryManager::getSingleton().drain();
  };
  // Written once the store's queue has run it.
  store.add = [](int n) {
    storeHistoryEntry(n);
    QueueHistoryManager::getSingleton().drain();
    return true;
  };
  store.count = [] { return static_cast<std::int64_t>(QueueHistoryManager::getSingleton().getQueueHistory().size()); };
  store.has = [](int n) {
    for (const auto& entry : QueueHistoryManager::getSingleton().getQueueHistory()) {
      if (entry->entryId == damagedHistoryId(n)) return true;
    }
    return false;
  };
  return store;
}

TEST(BookmarkStoreDamage, BookmarksGoOnAfterEveryDamage) {
  const StoreUnderDamage store = bookmarksTable();
  expectStoreSurvives(store, tryEveryStoreDamage(store, 250));
}

// Damaged while the app runs (a file cut to nothing or a directory put in its place among the
// kinds): the write that meets it sets the file aside, and the entries stored afterwards are
// kept across a restart.
TEST(BookmarkStoreDamage, BookmarksAndHistoryGoOnAfterDamageDuringARun) {
  for (const auto& [table, entries] : {std::pair{bookmarksTable(), 250}, std::pair{historyTable(), 90}}) {
    StoreUnderDamage store = table;
    store.name += " during a run";
    expectStoreSurvives(store, tryEveryStoreDamageDuringARun(store, entries), storeDamagesDuringARun().size());
  }
}

class BookmarkStoreKillTest : public ChildSandboxTest {};

TEST_F(BookmarkStoreKillTest, EveryWrittenBookmarkIsReadBackAfterAKill) { expectNoKillLoses(bookmarksTable()); }

}  // namespace
}  // namespace melvo::test
