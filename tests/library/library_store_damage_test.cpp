// The library's stores against every kind of damage their files meet on a device: the store
// goes on, the damaged file is set aside beside it with what could be read moved over, and an
// entry stored afterwards is kept across a restart.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "library/library_db.h"
#include "library/library_manager.h"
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

// Damaged at start, the library is set aside and made again from its last good copy, taken as
// it ended: every entry comes back, whatever the damage (a flipped byte, a cut file, noise).
TEST(LibraryStoreDamage, TheLibraryGoesOnAfterEveryDamageWithEveryRowOfItsLastGoodCopy) {
  const StoreUnderDamage store = libraryTable();
  const auto outcomes = tryEveryStoreDamage(store, 300);
  expectStoreSurvives(store, outcomes);
  for (const DamageOutcome& o : outcomes) {
    SCOPED_TRACE(nameOf(o.damage));
    EXPECT_EQ(o.kept, o.filled);
  }
}

// Without its last good copy (lost too), the damaged library keeps what can still be read, as the
// other stores do; and a copy damaged as well is not taken for a good one.
TEST(LibraryStoreDamage, WithoutAGoodCopyTheReadableRowsAreKept) {
  namespace fs = std::filesystem;
  for (const bool copyDamaged : {false, true}) {
    SCOPED_TRACE(copyDamaged ? "the copy damaged too" : "no copy");
    std::string root = (fs::temp_directory_path() / "melvo-copy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    platform::WorldOptions options = TestWorld::virtualClock();
    options.sandboxRoot = root;
    const fs::path file = options.sandboxRoot / "Documents" / MyLibraryDB::kDatabaseFileName;
    const fs::path copy = file.string() + ".last-good";
    {
      TestWorld app(options);
      for (int n = 0; n < 60; ++n) {
        ASSERT_TRUE(MyLibraryDB::sharedDB().addSongsToDB(Value::array({libraryTableSong(n)}), true));
      }
    }
    ASSERT_TRUE(fs::exists(copy));
    if (copyDamaged) {
      damageStoreFile(copy, StoreDamage::BadHeader);
    } else {
      fs::remove(copy);
    }
    damageStoreFile(file, StoreDamage::BadPageSize);
    {
      TestWorld app(options);
      EXPECT_GE(MyLibraryDB::sharedDB().getEntityCount(LibraryEntityType::Song), 54);
    }
    fs::remove_all(root);
  }
}

// The copy follows the changes at a quiet moment of a run (not only as the app ends): a song
// added is in the copy a few seconds later, so a run that is killed loses only what changed in
// its last seconds.
TEST(LibraryStoreDamage, TheLastGoodCopyFollowsTheChangesOfARun) {
  namespace fs = std::filesystem;
  TestWorld tw;
  const fs::path file = tw.root() / "Documents" / MyLibraryDB::kDatabaseFileName;
  auto& manager = MyLibraryManager::sharedManager();
  manager.flush();
  tw.world().runUntilIdle();
  MyLibraryDB::sharedDB().addSongsToDB(Value::array({libraryTableSong(1)}), true);
  const auto changes = MyLibraryDB::sharedDB().changes();
  ASSERT_GT(changes, 0u);
  const fs::path copy = file.string() + ".last-good";
  const auto before = fs::exists(copy) ? fs::last_write_time(copy) : fs::file_time_type::min();
  tw.world().advance(10);
  manager.flush();
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_GT(fs::last_write_time(copy), before);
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
