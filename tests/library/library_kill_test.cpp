// The library's store files against a process killed at any moment: a child process stores
// songs one by one and tells the parent of each one the store acknowledged; the parent kills it
// after a varying number of them. The next start must read back every acknowledged song.
#include <gtest/gtest.h>

#include "library_store_tables.h"
#include "support/child_sandbox.h"

namespace melvo::test {
namespace {

class LibraryKillTest : public ChildSandboxTest {};

TEST_F(LibraryKillTest, EveryAcknowledgedSongIsReadBackAfterAKill) {
  for (const StoreUnderDamage& store : {libraryTable(), downloadedSongsTable(), libraryArtworkTable()}) {
    expectNoKillLoses(store);
  }
}

}  // namespace
}  // namespace melvo::test
