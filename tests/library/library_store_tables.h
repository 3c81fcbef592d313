/*
 * Describes three library store files to a generic damage driver, each as a name, a path under
 * Documents and callbacks that add, count and look up numbered songs. A song's id and record
 * follow from its number alone, so has(n) after a restart finds what add(n) wrote before it. The
 * callbacks ask for the store's singleton at each call and hold no reference to it, so none is
 * carried over a restart.
 */
#pragma once
// The library's three store files as the damage and kill tables drive them: numbered songs
// stored, counted and read back one by one.
#include <string>

#include "library/cached_song_db.h"
#include "library/library_db.h"
#include "library/library_image_cache.h"
#include "support/damaged_store_file.h"

namespace melvo::test {

inline std::string libraryTableEntryId(int n) { return "damage-table-entry-" + std::to_string(n) + "-with-a-longer-id"; }

// The long id is repeated in the title and the image address, which makes each row large, so a few
// hundred entries spread over many pages of the file.
inline Value libraryTableSong(int n) {
  const std::string id = libraryTableEntryId(n);
  return Value{{"id", id},
               {"type", "song"},
               {"title", "A song title long enough to fill pages " + id},
               {"image", "https://img.example.test/c/" + id + "/500x500.jpg"}};
}

// Fills by storing the entries one by one.
inline void fillByAdding(StoreUnderDamage& store) {
  // The lambda keeps its own copy of add, so add must be set before fillByAdding is called, and
  // the store can then be returned by value. fill(60, 3) stores entries 60, 61 and 62 and stops at
  // the first that is refused.
  store.fill = [add = store.add](int first, int count) {
    for (int n = first; n < first + count; ++n) ASSERT_TRUE(add(n)) << n;
  };
}

inline StoreUnderDamage downloadedSongsTable() {
  StoreUnderDamage store;
  store.name = "downloaded songs (cachedsongsdb.sql)";
  store.file = std::filesystem::path("Documents") / CachedSongDB::kDatabaseFileName;
  store.wire = [](platform::World&) {};
  store.add = [](int n) { return CachedSongDB::cachedSongDBSingleton().storeToDB(libraryTableSong(n), ""); };
  fillByAdding(store);
  store.count = [] { return static_cast<std::int64_t>(CachedSongDB::cachedSongDBSingleton().getsongPids().size()); };
  store.has = [](int n) { return !CachedSongDB::cachedSongDBSingleton().getSingleSong(libraryTableEntryId(n)).is_null(); };
  return store;
}

inline StoreUnderDamage libraryArtworkTable() {
  StoreUnderDamage store;
  store.name = "library artwork (myLibraryImage.sql)";
  store.file = std::filesystem::path("Documents") / MyLibraryImageCachedDB::kDatabaseFileName;
  store.wire = [](platform::World&) {};
  store.add = [](int n) {
    return MyLibraryImageCachedDB::sharedDB().storeToDB(libraryTableSong(n), MyLibraryImageCachedDB::kNoImage);
  };
  fillByAdding(store);
  // This counts pending images, so it stands for the number of entries only while add stores them
  // with kNoImage.
  store.count = [] { return MyLibraryImageCachedDB::sharedDB().getPendingImagesCount(); };
  store.has = [](int n) { return !MyLibraryImageCachedDB::sharedDB().getSingleImage(libraryTableEntryId(n)).is_null(); };
  return store;
}

inline StoreUnderDamage libraryTable() {
  StoreUnderDamage store;
  store.name = "library (myLibrary.sql)";
  store.file = std::filesystem::path("Documents") / MyLibraryDB::kDatabaseFileName;
  store.wire = [](platform::World&) {};
  store.add = [](int n) { return MyLibraryDB::sharedDB().addSongsToDB(Value::array({libraryTableSong(n)}), true); };
  fillByAdding(store);
  store.count = [] { return MyLibraryDB::sharedDB().getEntityCount(LibraryEntityType::Song); };
  store.has = [](int n) { return MyLibraryDB::sharedDB().getSingleSong(libraryTableEntryId(n)).has_value(); };
  return store;
}

}  // namespace melvo::test
