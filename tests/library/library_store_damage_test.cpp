// The library's stores against every kind of damage their files meet on a device: the store
// goes on, the damaged file is set aside beside it with what could be read moved over, and an
// entry stored afterwards is kept across a restart.
#include <gtest/gtest.h>

#include <string>

#include "library_store_tables.h"
#include "platform/runtime/world.h"
#include "support/damaged_store_file.h"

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

TEST(LibraryStoreDamage, DownloadedSongsAndArtworkGoOnAfterDamageDuringARun) {
  for (StoreUnderDamage store : {downloadedSongsTable(), libraryArtworkTable()}) {
    store.name += " during a run";
    expectStoreSurvives(store, tryEveryStoreDamageDuringARun(store, 300), storeDamagesDuringARun().size());
  }
}

}  // namespace
}  // namespace melvo::test
