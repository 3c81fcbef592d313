// The in-memory song and video copies and the paging by name.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "library_fixture.h"

namespace melvo::test {
namespace {

using Memory = LibraryTest;

// Titles get a three-digit number, so up to 1000 songs their order by name is their numeric order:
// i = 7 gives id "s7" and title "Song 007". The ids are not padded and must not be used for
// ordering. The buffer holds 31 characters plus the terminator; a longer title prefix would be cut
// by snprintf and could make titles tie.
Value numberedSongs(int count, const std::string& prefix = "s", const std::string& titlePrefix = "Song ") {
  Value songs = Value::array();
  for (int i = 0; i < count; ++i) {
    char title[32];
    std::snprintf(title, sizeof title, "%s%03d", titlePrefix.c_str(), i);
    songs.push_back(songRecord(prefix + std::to_string(i), title));
  }
  return songs;
}

// The first full read takes the table path and fills the song copy as a side effect, so its order
// (s1, s2, s3) differs from that of the next read. Deleting the rows in between is what proves the
// later answers come from memory.
TEST_F(Memory, FirstFullReadIsInTableOrderThenServedSortedFromMemory) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "b"), songRecord("s2", "C"), songRecord("s3", "a")}), true));
  ASSERT_TRUE(db().addVideosToDB(records({videoRecord("v1", "A clip")}), true));
  EXPECT_EQ(ids(db().getSongsFromDB()), (std::vector<std::string>{"s1", "s2", "s3"}));
  ASSERT_TRUE(db().songsLoaded());
  EXPECT_FALSE(db().videosLoaded());
  // Served from memory: rows deleted behind the store's back are still listed and counted.
  ASSERT_TRUE(raw().exec("DELETE FROM myLibrary WHERE type = 0"));
  Value sorted = valuesOf(db().getSongsFromDB());
  // A full read from memory sorts by bytes, so the capital in "C" comes before "a" and "b". Paging
  // by name ignores case and would order these differently.
  EXPECT_EQ(titles(sorted), (std::vector<std::string>{"C", "a", "b"}));
  EXPECT_TRUE(sorted[0].contains("added_ts"));
  EXPECT_EQ(db().getSongsCount(), 3);
  EXPECT_EQ(db().getAllSongIdsFromDB(), (Value::array({"s2", "s3", "s1"})));
  // A lookup by ids follows the order asked for, not the copy's order, and drops an unknown id
  // without leaving a gap.
  EXPECT_EQ(ids(db().getSongsFromIdsInDB(Value::array({"s3", "nope", "s1"}))), (std::vector<std::string>{"s3", "s1"}));
  EXPECT_EQ(db().getSingleSong("s3")->value("title", ""), "a");

  // The video copy holds only videos.
  EXPECT_EQ(ids(db().getMediaFromDB(70)), std::vector<std::string>{"v1"});
  EXPECT_TRUE(db().videosLoaded());
  EXPECT_EQ(db().getSingleMedia("v1", 70)->value("title", ""), "A clip");
  // Two kinds of miss are kept apart: an id that is not among the videos gives nullopt, while a
  // kind with no stored type (20) or an empty id gives an empty object.
  EXPECT_EQ(db().getSingleMedia("s1", 70), std::nullopt);
  EXPECT_EQ(db().getSingleMedia("v1", 20), Value::object());
  EXPECT_EQ(db().getSingleMedia("", 70), Value::object());
}

// The caller pages by handing back the last title it received. With 250 songs and pages of 100 the
// sizes run 100, 100, 50, 0, and it is the empty page, not the short one, that loads the copy.
TEST_F(Memory, PagingByNameLoadsTheCopyAtTheEndOfTheListing) {
  ASSERT_TRUE(db().addSongsToDB(numberedSongs(250), true));
  std::vector<std::size_t> sizes;
  std::optional<std::string> after;
  std::set<std::string> seen;
  for (int call = 0; call < 4; ++call) {
    Value page = db().getNextSongsFromDB(after);
    sizes.push_back(page.size());
    for (const auto& id : ids(page)) EXPECT_TRUE(seen.insert(id).second) << id;
    // An empty page has no last record, so the cursor is moved only when there is one to read.
    if (!page.empty()) after = page.back()["title"].get<std::string>();
    // False for the first three calls: the page of 50 does not yet count as the end of the
    // listing.
    EXPECT_EQ(db().songsLoaded(), call == 3);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50, 0}));
  EXPECT_EQ(seen.size(), 250u);
  // From memory now: the table is not asked any more.
  ASSERT_TRUE(raw().exec("DELETE FROM myLibrary"));
  // The cursor is compared without case, so "song 199" stands for "Song 199" and the page begins
  // at "Song 200", leaving 50 songs up to "Song 249".
  Value fromMemory = db().getNextSongsFromDB(std::string("song 199"));
  ASSERT_EQ(fromMemory.size(), 50u);
  EXPECT_EQ(fromMemory[0]["title"], "Song 200");
}

// Names that tie (without case) across a page boundary: every row comes exactly once, from the
// table and from memory alike.
TEST_F(Memory, TiedNamesAreNeitherSkippedNorRepeatedAcrossPages) {
  // The cursor is a title alone, which says nothing about the position inside a run of 150 equal
  // names. If pages were simply cut at 100 rows, going on with greater names would lose t100 to
  // t149, and going on with equal names too would repeat rows already given.
  Value songs = Value::array();
  for (int i = 0; i < 150; ++i) songs.push_back(songRecord("t" + std::to_string(i), i % 2 ? "same" : "SAME"));
  songs.push_back(songRecord("z", "zulu"));
  ASSERT_TRUE(db().addSongsToDB(songs, true));

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "table" : "memory");
    std::vector<std::string> all;
    std::optional<std::string> after;
    // The limit of five calls stops a listing that keeps repeating itself. The empty page that
    // ends the first pass also loads the copy, which the second pass depends on.
    for (int call = 0; call < 5; ++call) {
      Value page = db().getNextSongsFromDB(after);
      if (page.empty()) break;
      for (const auto& id : ids(page)) all.push_back(id);
      after = page.back()["title"].get<std::string>();
    }
    ASSERT_EQ(all.size(), 151u);
    EXPECT_EQ(all.front(), "t0");
    EXPECT_EQ(all[100], "t100");
    EXPECT_EQ(all.back(), "z");
    // Together with the total of 151 above, 151 distinct ids mean that no row was repeated and
    // none was left out.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 151u);
    if (pass == 0) {
      // Without a loaded copy the second pass would read the table again and test nothing new.
      ASSERT_TRUE(db().songsLoaded());
    }
  }
}

// Listing by name starts at "0" (byte 0x30), so " " (0x20) and "(Intro)" (0x28) are left out of
// the pages. The apostrophe in the cursor has to reach the comparison as plain text: after "Don't"
// comes "Dream".
TEST_F(Memory, PagingGoesOnAfterANameWithAnApostropheAndLeavesOutNamesBelowZero) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "Don't"), songRecord("s2", "Dream"), songRecord("s3", " "),
                                         songRecord("s4", "(Intro)"), songRecord("s5", "Anna")}),
                                true));
  EXPECT_EQ(ids(db().getNextSongsFromDB(std::string("Don't"))), std::vector<std::string>{"s2"});
  EXPECT_EQ(ids(db().getNextSongsFromDB(std::nullopt)), (std::vector<std::string>{"s5", "s1", "s2"}));
  // This empty page marks the end of the listing, so the call also loads the copy that the checks
  // below use.
  EXPECT_EQ(db().getNextSongsFromDB(std::string("Dream")), Value::array());
  // The copy the listing completed holds every song, those below "0" too.
  ASSERT_TRUE(db().songsLoaded());
  EXPECT_EQ(db().getSongsCount(), 5);
  EXPECT_EQ(db().getSingleSong("s4")->value("title", ""), "(Intro)");
}

TEST_F(Memory, RangesByNameEndAtTheUpperBound) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "Alpha"), songRecord("s2", "Bravo"),
                                         songRecord("s3", "Charlie"), songRecord("s4", "Delta")}),
                                true));
  // The lower bound is excluded and the upper one included: from "Alpha" to "Charlie" gives Bravo
  // and Charlie.
  EXPECT_EQ(ids(db().getNextSongsFromDB(std::string("Alpha"), std::string("Charlie"))),
            (std::vector<std::string>{"s2", "s3"}));
  EXPECT_EQ(ids(db().getNextSongsFromDB(std::nullopt, std::nullopt)), (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
  // A kind that is not stored answers nullopt, which a caller can tell from the empty array of a
  // finished listing.
  EXPECT_EQ(db().getNextMediaFromDB(std::nullopt, std::nullopt, 20), std::nullopt);
}

// Albums have no copy in memory, so a row deleted directly in the table is gone from the very next
// listing. Reaching the end of an album listing must not load the song copy either.
TEST_F(Memory, KindsWithoutACopyAreReadFromTheTableEveryTime) {
  ASSERT_TRUE(db().addAlbumToDB(records({albumRecord("al1", "Blue"), albumRecord("al2", "Red")})));
  EXPECT_EQ(ids(*db().getNextMediaFromDB(std::nullopt, 11)), (std::vector<std::string>{"al1", "al2"}));
  EXPECT_EQ(*db().getNextMediaFromDB(std::string("Red"), 11), Value::array());
  ASSERT_TRUE(raw().exec("DELETE FROM myLibrary WHERE id = 'al1'"));
  EXPECT_EQ(ids(*db().getNextMediaFromDB(std::nullopt, 11)), std::vector<std::string>{"al2"});
  EXPECT_EQ(db().getNextMediaFromDB(std::nullopt, 20), std::nullopt);
  EXPECT_EQ(ids(db().getMediaFromDB(11)), std::vector<std::string>{"al2"});
  EXPECT_FALSE(db().songsLoaded());
}

TEST_F(Memory, AFailedReadNeverCompletesACopy) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One")}), true));
  // Renaming the table makes the reads fail while the connection stays open, and it can be undone
  // later in the test.
  ASSERT_TRUE(raw().exec("ALTER TABLE myLibrary RENAME TO elsewhere"));
  // A failed read also gives an empty page. It must not be taken for the end of the listing, or an
  // empty copy would count as loaded and hide the songs once the table is back.
  EXPECT_EQ(db().getNextSongsFromDB(std::nullopt), Value::array());
  EXPECT_TRUE(db().getSongsFromDB().empty());
  EXPECT_FALSE(db().songsLoaded());
  // A count that cannot be read is -1, so it is not confused with an empty library.
  EXPECT_EQ(db().getSongsCount(), -1);
  ASSERT_TRUE(raw().exec("ALTER TABLE elsewhere RENAME TO myLibrary"));
  // The failure leaves no lasting mark: the same store reads the table again and completes the
  // copy.
  EXPECT_EQ(ids(db().getSongsFromDB()), std::vector<std::string>{"s1"});
  EXPECT_TRUE(db().songsLoaded());
}

// Once the copy is loaded, reads no longer ask the table, so each write has to change both. The
// steps build on each other, and the counts depend on their order.
TEST_F(Memory, WritersKeepALoadedCopyInStep) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "Bravo"), songRecord("s2", "Delta")}), false));
  db().getSongsFromDB();
  ASSERT_TRUE(db().songsLoaded());

  // The batch mixes a new song with one already present. s1 must keep its single entry and only
  // have its mark changed, while s3 is put in its place by name.
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s3", "Charlie"), songRecord("s1", "Bravo")}), true));
  Value list = valuesOf(db().getSongsFromDB());
  EXPECT_EQ(titles(list), (std::vector<std::string>{"Bravo", "Charlie", "Delta"}));
  EXPECT_EQ(list[0]["explicit"], "1");  // re-marked
  EXPECT_TRUE(list[1].contains("added_ts"));

  Value renamed = songRecord("s2", "Echo");
  ASSERT_TRUE(db().updateSongToDB(renamed));
  EXPECT_EQ(db().getSingleSong("s2")->value("title", ""), "Echo");

  ASSERT_TRUE(db().removeSongsFromDB(records({songRecord("s1", "Bravo")}), false));
  EXPECT_EQ(db().getSongsCount(), 2);
  EXPECT_EQ(db().getSingleSong("s1"), std::nullopt);

  db().removeSongFromDB(songRecord("s3", "Charlie"));
  ASSERT_TRUE(db().addSongToDB(songRecord("s4", "Alpha")));
  // By now s1 and s3 are gone, s2 is "Echo" and s4 is "Alpha", so the ids come in the order s4,
  // s2.
  EXPECT_EQ(db().getAllSongIdsFromDB(), (Value::array({"s4", "s2"})));
  // The copy and the table agree.
  EXPECT_EQ(db().getSongsCount(), 2);
  EXPECT_EQ(rowCount(), 2);

  // Ties inserted while loaded page in row order, as from the table.
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("x1", "Tie"), songRecord("x2", "tie")}), true));
  Value page = db().getNextSongsFromDB(std::string("Echo"));
  EXPECT_EQ(ids(page), (std::vector<std::string>{"x1", "x2"}));

  // A video write leaves the song copy alone.
  ASSERT_TRUE(db().addVideosToDB(records({videoRecord("v1", "Clip")}), true));
  EXPECT_EQ(db().getSongsCount(), 4);
}

// A batch is not all or nothing: s1 is stored before "bad" fails and stays, and s3 is never
// reached. The copy has to end with the same two songs as the table.
TEST_F(Memory, ABatchStoppedByAFailingInsertKeepsItsEarlierRowsInTheCopy) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s0", "Zero")}), true));
  db().getSongsFromDB();
  // Called before the batch so that the empty result expected at the end concerns the failed batch
  // alone, which reports no update although it stored a row.
  updates();
  // RAISE(ABORT) undoes just the failing INSERT and leaves the rows written before it in place.
  ASSERT_TRUE(raw().exec("CREATE TRIGGER refuse BEFORE INSERT ON myLibrary WHEN NEW.id = 'bad' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  EXPECT_FALSE(db().addSongsToDB(records({songRecord("s1", "One"), songRecord("bad", "Bad"), songRecord("s3", "Three")}),
                                 true));
  EXPECT_EQ(rowCount(), 2);
  EXPECT_EQ(ids(db().getSongsFromDB()), (std::vector<std::string>{"s1", "s0"}));
  EXPECT_EQ(db().getSongsCount(), 2);
  EXPECT_TRUE(updates().empty());
}

// Full reads hand out the copy's own records: the read from the table and every read from
// memory share them, none is copied.
TEST_F(Memory, FullReadsShareTheCopysRecords) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "b"), songRecord("s2", "a")}), true));
  const SharedRecords fromTable = db().getSongsFromDB();
  const SharedRecords fromMemory = db().getSongsFromDB();
  ASSERT_EQ(ids(fromTable), (std::vector<std::string>{"s1", "s2"}));
  ASSERT_EQ(ids(fromMemory), (std::vector<std::string>{"s2", "s1"}));
  // The indexes cross because the orders differ: the table gives s1, s2 and memory gives s2, s1.
  // Comparing addresses shows shared records, where comparing values would also accept copies.
  EXPECT_EQ(fromTable[0].get(), fromMemory[1].get());
  EXPECT_EQ(fromTable[1].get(), fromMemory[0].get());
}

// A list handed out before an edit of the copy stays exactly as it was read (the edit puts new
// records in place and never changes one a reader may hold), while the next full read sees the
// edit.
TEST_F(Memory, AListHandedOutIsUnchangedByLaterEditsOfTheCopy) {
  struct Case {
    const char* name;
    std::function<void(MyLibraryDB&)> edit;
    std::vector<std::string> titlesAfter;  // of the next full read, in the copy's order
    // Left null where the titles alone show the edit; re-marking, for one, changes no title and
    // needs this extra look.
    std::function<void(const SharedRecords&)> check;
  };
  const auto recordOf = [](const SharedRecords& list, const std::string& id) -> Value {
    for (const auto& r : list) {
      if (r->value("id", "") == id) return *r;
    }
    return Value();
  };
  const std::vector<Case> cases = {
      {"re-marked by a batch", [](MyLibraryDB& d) { d.addSongsToDB(records({songRecord("s1", "Bravo")}), true); },
       {"Bravo", "Delta"},
       [&](const SharedRecords& after) { EXPECT_EQ(recordOf(after, "s1").value("explicit", ""), "1"); }},
      {"added by a batch", [](MyLibraryDB& d) { d.addSongsToDB(records({songRecord("s3", "Charlie")}), true); },
       {"Bravo", "Charlie", "Delta"},
       [&](const SharedRecords& after) { EXPECT_TRUE(recordOf(after, "s3").contains("added_ts")); }},
      {"added alone", [](MyLibraryDB& d) { d.addSongToDB(songRecord("s3", "Alpha")); }, {"Alpha", "Bravo", "Delta"},
       nullptr},
      {"updated", [](MyLibraryDB& d) { d.updateSongToDB(songRecord("s2", "Echo")); }, {"Bravo", "Echo"}, nullptr},
      {"removed by a batch", [](MyLibraryDB& d) { d.removeSongsFromDB(records({songRecord("s1", "Bravo")}), true); },
       {"Delta"}, nullptr},
      {"removed alone", [](MyLibraryDB& d) { d.removeSongFromDB(songRecord("s2", "Delta")); }, {"Bravo"}, nullptr},
      {"taken out by a fetch", [](MyLibraryDB& d) { d.fetchLibrarySongFromID("s1", true); }, {"Delta"}, nullptr},
      {"purged", [](MyLibraryDB& d) { d.purgeMyLibraryDB(); }, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an emptied store with Bravo and Delta loaded into the copy, so no edit
    // carries over into the next.
    ASSERT_TRUE(db().purgeMyLibraryDB());
    ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "Bravo"), songRecord("s2", "Delta")}), false));
    db().getSongsFromDB();
    ASSERT_TRUE(db().songsLoaded());

    const SharedRecords held = db().getSongsFromDB();
    // The values are taken before the edit as the yardstick. If an edit wrote into a shared
    // record, the held list would change with it and differ from this.
    const Value asRead = valuesOf(held);
    c.edit(db());
    EXPECT_EQ(valuesOf(held), asRead);
    const SharedRecords after = db().getSongsFromDB();
    EXPECT_EQ(titles(after), c.titlesAfter);
    if (c.check) c.check(after);
  }
}

// This fetch looks in the copy alone, so before loading it finds nothing even though the row is in
// the table. With true it returns the entry and also removes it from the copy, taking the count
// from 2 to 1.
TEST_F(Memory, FetchFromTheCopyCanTakeTheEntryOut) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "One"), songRecord("s2", "Two")}), true));
  EXPECT_EQ(db().fetchLibrarySongFromID("s1", false), std::nullopt);  // no copy yet
  db().getSongsFromDB();
  EXPECT_EQ(db().fetchLibrarySongFromID("s1", false)->value("title", ""), "One");
  EXPECT_EQ(db().getSongsCount(), 2);
  EXPECT_EQ(db().fetchLibrarySongFromID("s1", true)->value("title", ""), "One");
  EXPECT_EQ(db().getSongsCount(), 1);
  EXPECT_EQ(db().fetchLibraryVideoFromID("s2", false), std::nullopt);
}

}  // namespace
}  // namespace melvo::test
