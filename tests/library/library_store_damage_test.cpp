// The library's stores against every kind of damage their files meet on a device: the store
// goes on, the damaged file is set aside beside it with what could be read moved over, and an
// entry stored afterwards is kept across a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "library_store_tables.h"
#include "platform/runtime/world.h"
#include "support/damaged_store_file.h"
#include "support/test_world.h"

namespace melvo::test {
namespace {

TEST(LibraryStoreDamage, DownloadedSongsGoOnAfterEveryDamage) {
  const StoreUnderDamage store = downloadedSongsTable();
  expectStoreSurvives(store, tryEveryStoreDamage(store, 300));
}

TEST(LibraryStoreDamage, TheArtworkTableGoesOnAfterEveryDamage) {
  const StoreUnderDamage store = libraryArtworkTable();
  expectStoreSurvives(store, tryEveryStoreDamage(store, 300));
}

// Damaged at start, the library is set aside with its readable rows moved to the new file, as
// the other stores are: a flipped header or a cut file keeps what can still be read.
TEST(LibraryStoreDamage, TheLibraryGoesOnAfterEveryDamageWithItsReadableRows) {
  const StoreUnderDamage store = libraryTable();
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
// with its readable rows, and the writes acknowledged after it are kept. A file cut to nothing
// holds no row to read; a directory put in the file's place is met as the others are.
TEST(LibraryStoreDamage, DamageMetDuringARunIsSetAsideAndLaterWritesAreKept) {
  StoreUnderDamage store = libraryTable();
  store.name += " during a run";
  const auto outcomes = tryEveryStoreDamageDuringARun(store, 300);
  expectStoreSurvives(store, outcomes, storeDamagesDuringARun().size());
  for (const DamageOutcome& o : outcomes) {
    SCOPED_TRACE(nameOf(o.damage));
    if (o.damage != StoreDamage::Emptied) EXPECT_GT(o.kept, 0);
  }
}

// Damaged while the library holds every song in memory (the list shown): the file overwritten
// with noise or cut short where it lies reads back little or nothing, so the songs held are
// written into the new file, and a restart shows all of them.
TEST(LibraryStoreDamage, AFileDamagedUnderTheLoadedSongsKeepsThemAcrossARestart) {
  namespace fs = std::filesystem;
  const std::pair<const char*, std::function<void(const fs::path&)>> damages[] = {
      {"overwritten with noise", [](const fs::path& file) {
         std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
         const std::string noise(fs::file_size(file), '\x5A');
         io.write(noise.data(), static_cast<std::streamsize>(noise.size()));
       }},
      {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 3); }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    TestWorld tw;
    auto& library = MyLibraryDB::sharedDB();
    for (int n = 0; n < 60; ++n) ASSERT_TRUE(library.addSongsToDB(Value::array({libraryTableSong(n)}), true));
    ASSERT_GE(library.getSongsFromDB().size(), 60u);
    ASSERT_TRUE(library.songsLoaded());
    damage(tw.root() / "Documents" / MyLibraryDB::kDatabaseFileName);
    // The next write meets the damage (once, the file then made again).
    if (!library.addSongsToDB(Value::array({libraryTableSong(60)}), true)) {
      ASSERT_TRUE(library.addSongsToDB(Value::array({libraryTableSong(60)}), true));
    }
    tw.restart();
    auto& again = MyLibraryDB::sharedDB();
    EXPECT_GE(again.getEntityCount(LibraryEntityType::Song), 61);
    for (int n = 0; n <= 60; ++n) EXPECT_TRUE(again.getSingleSong(libraryTableEntryId(n)).has_value()) << n;
  }
}

TEST(LibraryStoreDamage, DownloadedSongsAndArtworkGoOnAfterDamageDuringARun) {
  for (StoreUnderDamage store : {downloadedSongsTable(), libraryArtworkTable()}) {
    store.name += " during a run";
    expectStoreSurvives(store, tryEveryStoreDamageDuringARun(store, 300), storeDamagesDuringARun().size());
  }
}

}  // namespace
}  // namespace melvo::test
