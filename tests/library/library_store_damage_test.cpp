// The library's stores against every kind of damage their files meet on a device: the store
// goes on, the damaged file is set aside beside it with what could be read moved over, and an
// entry stored afterwards is kept across a restart.
#include <gtest/gtest.h>

#include <string>

#include "library/cached_song_db.h"
#include "library/library_db.h"
#include "library/library_image_cache.h"
#include "platform/runtime/world.h"
#include "support/damaged_store_file.h"

namespace melvo::test {
namespace {

std::string damagedStoreEntryId(int n) { return "damage-table-entry-" + std::to_string(n) + "-with-a-longer-id"; }

Value damagedStoreSong(int n) {
  const std::string id = damagedStoreEntryId(n);
  return Value{{"id", id},
               {"type", "song"},
               {"title", "A song title long enough to fill pages " + id},
               {"image", "https://img.example.test/c/" + id + "/500x500.jpg"}};
}

TEST(LibraryStoreDamage, DownloadedSongsGoOnAfterEveryDamage) {
  StoreUnderDamage store;
  store.name = "downloaded songs (cachedsongsdb.sql)";
  store.file = std::filesystem::path("Documents") / CachedSongDB::kDatabaseFileName;
  store.wire = [](platform::World&) {};
  store.fill = [](int first, int count) {
    for (int n = first; n < first + count; ++n) {
      ASSERT_TRUE(CachedSongDB::cachedSongDBSingleton().storeToDB(damagedStoreSong(n), "")) << n;
    }
  };
  store.count = [] { return static_cast<std::int64_t>(CachedSongDB::cachedSongDBSingleton().getsongPids().size()); };
  store.has = [](int n) {
    return !CachedSongDB::cachedSongDBSingleton().getSingleSong(damagedStoreEntryId(n)).is_null();
  };
  expectStoreSurvives(store, tryEveryStoreDamage(store, 300));
}

TEST(LibraryStoreDamage, TheArtworkTableGoesOnAfterEveryDamage) {
  StoreUnderDamage store;
  store.name = "library artwork (myLibraryImage.sql)";
  store.file = std::filesystem::path("Documents") / MyLibraryImageCachedDB::kDatabaseFileName;
  store.wire = [](platform::World&) {};
  store.fill = [](int first, int count) {
    for (int n = first; n < first + count; ++n) {
      ASSERT_TRUE(MyLibraryImageCachedDB::sharedDB().storeToDB(damagedStoreSong(n), MyLibraryImageCachedDB::kNoImage)) << n;
    }
  };
  store.count = [] { return MyLibraryImageCachedDB::sharedDB().getPendingImagesCount(); };
  store.has = [](int n) { return !MyLibraryImageCachedDB::sharedDB().getSingleImage(damagedStoreEntryId(n)).is_null(); };
  expectStoreSurvives(store, tryEveryStoreDamage(store, 300));
}

StoreUnderDamage libraryStore() {
  StoreUnderDamage store;
  store.name = "library (myLibrary.sql)";
  store.file = std::filesystem::path("Documents") / MyLibraryDB::kDatabaseFileName;
  store.wire = [](platform::World&) {};
  store.add = [](int n) { return MyLibraryDB::sharedDB().addSongsToDB(Value::array({damagedStoreSong(n)}), true); };
  store.fill = [add = store.add](int first, int count) {
    for (int n = first; n < first + count; ++n) ASSERT_TRUE(add(n)) << n;
  };
  store.count = [] { return MyLibraryDB::sharedDB().getEntityCount(LibraryEntityType::Song); };
  store.has = [](int n) { return MyLibraryDB::sharedDB().getSingleSong(damagedStoreEntryId(n)).has_value(); };
  return store;
}

// Damaged at start, the library is set aside with its readable rows moved to the new file, as
// the other stores are: a flipped header or a cut file keeps what can still be read.
TEST(LibraryStoreDamage, TheLibraryGoesOnAfterEveryDamageWithItsReadableRows) {
  const StoreUnderDamage store = libraryStore();
  const auto outcomes = tryEveryStoreDamage(store, 300);
  expectStoreSurvives(store, outcomes);
  for (const DamageOutcome& o : outcomes) {
    SCOPED_TRACE(nameOf(o.damage));
    if (o.damage == StoreDamage::BadHeader || o.damage == StoreDamage::BadPageSize ||
        o.damage == StoreDamage::ReadOnly || o.damage == StoreDamage::DamagedLastPage) {
      EXPECT_GE(o.kept, o.filled * 9 / 10);
    } else if (o.damage == StoreDamage::Truncated || o.damage == StoreDamage::DamagedMiddlePage) {
      EXPECT_GT(o.kept, 0);
    }
  }
}

// Damaged while the app runs: a write that meets the damage fails, the file is set aside once
// with its readable rows, and the writes acknowledged after it are kept.
TEST(LibraryStoreDamage, DamageMetDuringARunIsSetAsideAndLaterWritesAreKept) {
  StoreUnderDamage store = libraryStore();
  store.name += " during a run";
  const auto outcomes = tryEveryStoreDamageDuringARun(store, 300);
  expectStoreSurvives(store, outcomes, storeDamagesDuringARun().size());
  for (const DamageOutcome& o : outcomes) {
    SCOPED_TRACE(nameOf(o.damage));
    EXPECT_GT(o.kept, 0);
  }
}

}  // namespace
}  // namespace melvo::test
