// Reads that go to the table: letter pages and counts, entries built from rows, lookups,
// searches, and input that must not change what a statement does.
#include <gtest/gtest.h>

#include "library_fixture.h"
#include "platform/runtime/log.h"
#include "support/log_capture.h"

namespace melvo::test {
namespace {

using platform::SqliteStatement;
using Reads = LibraryTest;

// Letter pages sort first by group (letters, digits, the rest) and then by bytes within a group.
// That is why "Zebra" precedes "apple", and the empty name precedes "(Intro)" in the last group.
TEST_F(Reads, LetterPagesPutLettersThenDigitsThenTheRest) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "(Intro)"), songRecord("s2", "apple"),
                                         songRecord("s3", "7 Rings"), songRecord("s4", "Zebra"),
                                         songRecord("s5", "")}),
                                true));
  Value page = db().getMediasFromIndex(0, 10);
  EXPECT_EQ(titles(page), (std::vector<std::string>{"Zebra", "apple", "7 Rings", "", "(Intro)"}));
  EXPECT_TRUE(page[0].contains("added_ts"));
  // Counts are strings keyed by the first character as stored, so "Z" and "a" keep their case.
  // Digits share the key "#", and an empty name has the empty key.
  EXPECT_EQ(db().getSongCountGroupedByIndices(),
            (Value{{"Z", "1"}, {"a", "1"}, {"#", "1"}, {"(", "1"}, {"", "1"}}));

  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s6", "0 Degrees"), songRecord("s7", "99")}), true));
  // "7 Rings", "0 Degrees" and "99" are counted together under "#"; the digit "0" must not show up
  // as a key of its own.
  EXPECT_EQ(db().getMediaCountGroupedByIndices(10)["#"], "3");
  EXPECT_FALSE(db().getMediaCountGroupedByIndices(10).contains("0"));
  EXPECT_EQ(db().getMediaCountGroupedByIndices(20), Value::object());
  EXPECT_EQ(db().getMediasFromIndex(0, 20), Value::array());
  // The index holds letters only, in upper case, yet in the order of the stored names: Z from
  // "Zebra" comes before A from "apple".
  EXPECT_EQ(db().getAlphaIndex(LibraryEntityType::Song), (Value::array({"Z", "A"})));
}

// The argument is a row offset, not a page number: 20 gives N20 to N39, 40 gives the last five,
// and 45, just past the end, gives an empty array.
TEST_F(Reads, LetterPagesAreTwentyRowsFromTheOffset) {
  Value songs = Value::array();
  for (int i = 0; i < 45; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d", i);
    songs.push_back(songRecord("s" + std::to_string(i), name));
  }
  ASSERT_TRUE(db().addSongsToDB(songs, true));
  Value second = db().getSongsFromIndex(20);
  ASSERT_EQ(second.size(), 20u);
  EXPECT_EQ(second[0]["title"], "N20");
  EXPECT_EQ(second[19]["title"], "N39");
  EXPECT_EQ(db().getSongsFromIndex(40).size(), 5u);
  EXPECT_EQ(db().getSongsFromIndex(45), Value::array());
}

// The second argument of addArtistsToDB decides whether the artists are followed, and several
// reads depend on it: ar3 is listed by name but is neither available nor among the explicit ids.
TEST_F(Reads, ArtistEntriesComeFromTheirColumns) {
  db().addArtistsToDB(records({artistRecord("ar1", "Ann"), artistRecord("ar2", "(Band)")}), true, nullptr);
  db().addArtistsToDB(records({artistRecord("ar3", "Cy")}), false, nullptr);
  auto ann = db().getArtistFromDB("ar1");
  ASSERT_TRUE(ann.has_value());
  // Whole-object equality also catches extra keys. Numbers and flags come out as strings, so a
  // count of zero is "0".
  EXPECT_EQ(*ann, (Value{{"id", "ar1"},
                         {"title", "Ann"},
                         {"song_count", "0"},
                         {"following", "1"},
                         {"image", "https://img.example/ar1.jpg"},
                         {"type", "artist"},
                         {"more_info", {{"rights", {{"cacheable", "true"}, {"code", "0"}}}}}}));
  // An unknown id gives an empty object and an empty id gives nullopt, so a caller has to handle
  // both.
  EXPECT_EQ(db().getArtistFromDB("nobody"), Value::object());
  EXPECT_EQ(db().getArtistFromDB(""), std::nullopt);

  EXPECT_TRUE(db().isEntityAvailable("ar1"));
  EXPECT_FALSE(db().isEntityAvailable("ar3"));  // only followed artists count as present
  EXPECT_FALSE(db().isEntityAvailable(""));
  EXPECT_EQ(ids(db().getArtistsFromDB()), (std::vector<std::string>{"ar1", "ar3"}));  // "(" sorts below "0"
  EXPECT_EQ(db().getExplicitIdsforArtist(), (Value::array({"ar1", "ar2"})));
  // Letter pages do include "(Band)", at the end, while the listing by name above leaves it out.
  EXPECT_EQ(titles(db().getArtistsFromIndex(0)), (std::vector<std::string>{"Ann", "Cy", "(Band)"}));
}

TEST_F(Reads, AlbumEntriesAreTheirRecordOrTheirColumnsWithPlainRights) {
  ASSERT_TRUE(db().addAlbum(albumRecord("al1", "Blue"), true));
  Value fromRecord = *db().getSingleAlbum("al1");
  EXPECT_EQ(fromRecord["title"], "Blue");
  // The comparison covers the whole of more_info, so an album read back carries these rights and
  // nothing else there, even when its entry comes from a stored record.
  EXPECT_EQ(fromRecord["more_info"], (Value{{"rights", {{"cacheable", "true"}, {"code", "0"}}}}));

  // This row has no songblob, which forces the entry to be built from its columns. The artist name
  // then fills both "artists" and "meta".
  ASSERT_TRUE(raw().exec(
      "INSERT INTO myLibrary(id, type, name, primary_artist_name, image_url, year, explicit) "
      "VALUES('al2', 2, 'Red', 'Bo', 'https://img.example/red.jpg', '1999', 1)"));
  EXPECT_EQ(*db().getSingleAlbum("al2"), (Value{{"id", "al2"},
                                                {"type", "album"},
                                                {"title", "Red"},
                                                {"artists", "Bo"},
                                                {"meta", "Bo"},
                                                {"image", "https://img.example/red.jpg"},
                                                {"year", "1999"},
                                                {"more_info", {{"rights", {{"cacheable", "true"}, {"code", "0"}}}}}}));
  EXPECT_EQ(titles(db().getAlbumsFromDB()), (std::vector<std::string>{"Blue", "Red"}));
  EXPECT_EQ(db().getSingleAlbum("none"), Value::object());
  EXPECT_TRUE(db().checkIfAlbumExistsInDB("al2"));
  EXPECT_FALSE(db().checkIfAlbumExistsInDB("none"));
}

// Artist ids are matched whole within a song's list: "12" finds s2, where it is the second of two,
// but not s3 with "123". Results run from the newest year back, so 2021 comes before 1990.
TEST_F(Reads, SongsOfAnArtistMatchWholeIdsNewestYearFirst) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "Old", {"12"}, "al1", "song", "1990"),
                                         songRecord("s2", "New", {"5", "12"}, "al2", "song", "2021"),
                                         songRecord("s3", "Other", {"123"}, "al3", "song", "2022"),
                                         songRecord("s4", "Wild", {"1_2"}, "al3", "song", "2022")}),
                                true));
  EXPECT_EQ(ids(db().getSongsForArtistInDB("12")), (std::vector<std::string>{"s2", "s1"}));
  EXPECT_EQ(ids(db().getSongsForArtistInDB("123")), std::vector<std::string>{"s3"});
  // The underscore is a wildcard in LIKE, so an id holding one has to be matched as plain text.
  EXPECT_EQ(ids(db().getSongsForArtistInDB("1_2")), std::vector<std::string>{"s4"});
  // An empty id must match nothing; taken as part of a text it would match every song.
  EXPECT_EQ(db().getSongsForArtistInDB(""), Value::array());
  EXPECT_EQ(db().getSongsCountForAlbumFromDB("al3"), 2);
  EXPECT_EQ(db().getMediaCountForAlbumFromDB("al3", 20), 0);
  EXPECT_EQ(ids(db().getSongsFromAlbum("al2")), std::vector<std::string>{"s2"});
}

TEST_F(Reads, CountsAndIdListsByType) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "B"), songRecord("s2", "A")}), true));
  ASSERT_TRUE(db().addVideosToDB(records({videoRecord("v1", "V")}), true));
  EXPECT_EQ(db().getEntityCount(LibraryEntityType::Song), 2);
  EXPECT_EQ(db().getMediaCount(70), 1);
  EXPECT_EQ(db().getMediaCount(20), 0);
  // Two id lists with different orders: this one follows the table (s1, s2), the next one the
  // names ("A" is s2, so s2, s1).
  EXPECT_EQ(db().getIdsforEntryType(LibraryEntityType::Song), (Value::array({"s1", "s2"})));
  EXPECT_EQ(db().getAllSongIdsFromDB(), (Value::array({"s2", "s1"})));  // by name
  // Despite its name, checkExistingSongsInDB gives back the songs that are not in the library: s1
  // is stored, so s9 alone remains.
  Value unknown = records({songRecord("s1", "B"), songRecord("s9", "X")});
  EXPECT_EQ(ids(db().checkExistingSongsInDB(unknown)), std::vector<std::string>{"s9"});
}

// A file can hold the index by name (made by an earlier run's first page by name); the lists in
// table order must not follow it.
TEST_F(Reads, TableOrderListsKeepTheirOrderBesideTheNameIndex) {
  // With this index SQLite may answer a query by type straight from the index, and without an
  // explicit order the rows would then come by name: s2, s1, s3 instead of s1, s2, s3.
  ASSERT_TRUE(raw().exec("CREATE INDEX IF NOT EXISTS myLibrary_type_lower_name ON myLibrary(type, LOWER(name), seqnum)"));
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "B"), songRecord("s2", "A"), songRecord("s3", "C")}), true));
  db().addArtistsToDB(records({artistRecord("ar1", "Zed"), artistRecord("ar2", "Ann")}), true, nullptr);
  EXPECT_EQ(db().getIdsforEntryType(LibraryEntityType::Song), (Value::array({"s1", "s2", "s3"})));
  EXPECT_EQ(ids(db().getSongsFromDB()), (std::vector<std::string>{"s1", "s2", "s3"}));
  EXPECT_EQ(db().getExplicitIdsforArtist(), (Value::array({"ar1", "ar2"})));
  EXPECT_EQ(db().getAllSongIdsFromDB(), (Value::array({"s2", "s1", "s3"})));  // by name
}

// The searched text is data, never a pattern or SQL. As a wildcard "%" would find all five songs,
// and "e_c" would find "snakeXcase" as well as "snake_case". An empty text does match everything.
TEST_F(Reads, SearchMatchesTheTextLiterally) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "Don't Stop"), songRecord("s2", "100% Pure"),
                                         songRecord("s3", "snake_case"), songRecord("s4", "snakeXcase"),
                                         songRecord("s5", "DON'T panic")}),
                                true));
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"don't", {"s1", "s5"}},  // ASCII letters without regard to case
      {"%", {"s2"}},
      {"_", {"s3"}},
      {"e_c", {"s3"}},
      {"", {"s1", "s2", "s3", "s4", "s5"}},
      {"') OR 1=1 --", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(db().searchItemFromDB(c.text, LibraryEntityType::Song)), c.expected) << c.text;
  }
  db().addArtistsToDB(records({artistRecord("ar1", "Ann")}), true, nullptr);
  // An artist found by a search is given as an entry with its own fields, such as "following",
  // like one read by id.
  EXPECT_EQ(db().searchItemFromDB("an", LibraryEntityType::Artist)[0]["following"], "1");
}

// Ids and names that hold SQL quotes, LIKE wildcards, regular-expression characters and bytes
// that are not UTF-8 are stored as given and found again exactly.
TEST_F(Reads, AwkwardIdsAndNamesAreStoredAndFoundExactly) {
  // The last pair gives its lengths explicitly, counted in bytes: 5 for the id and 6 for the name.
  // Bytes such as 0xff cannot occur in UTF-8, so any conversion on the way in or out would change
  // them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"it's", "Rock 'n' Roll"},
      {"100%", "50% off"},
      {"a_b", "under_score"},
      {"[A-Z]*", "^(.*)$ [0-9]+"},
      {"\\", "back\\slash"},
      {std::string("bad\xff\xfe", 5), std::string("Caf\xe9 \xc3", 6)},
  };
  Value songs = Value::array();
  for (const auto& [id, name] : cases) songs.push_back(songRecord(id, name));
  ASSERT_TRUE(db().addSongsToDB(songs, true));
  for (const auto& [id, name] : cases) {
    SCOPED_TRACE(id);
    // The columns are checked as well as the record, because lookups and searches use the columns
    // while the entry returned comes from the stored record; both have to keep the exact bytes.
    EXPECT_EQ(textColumn("id", id), id);
    EXPECT_EQ(textColumn("name", id), name);
    EXPECT_TRUE(db().isEntityAvailable(id));
    auto song = db().getSingleSong(id);
    ASSERT_TRUE(song.has_value());
    EXPECT_EQ(song->value("id", ""), id);
    EXPECT_EQ(ids(db().searchItemFromDB(name, LibraryEntityType::Song)), std::vector<std::string>{id});
    EXPECT_EQ(ids(db().getSongsFromIdsInDB(Value::array({id}))), std::vector<std::string>{id});
  }
  // Near misses of stored ids: "it" is "it's" cut at the quote, "100" is "100%" without its sign,
  // and "axb" would fit "a_b" if the underscore were a wildcard.
  EXPECT_FALSE(db().isEntityAvailable("it"));
  EXPECT_FALSE(db().isEntityAvailable("100"));
  EXPECT_FALSE(db().isEntityAvailable("axb"));
  // The same lookups from the loaded copy.
  db().getSongsFromDB();
  ASSERT_TRUE(db().songsLoaded());
  for (const auto& [id, name] : cases) EXPECT_TRUE(db().getSingleSong(id).has_value()) << id;
}

TEST_F(Reads, MalformedStoredRecordsAreSkippedWithAWarning) {
  ASSERT_TRUE(db().addSongsToDB(records({songRecord("s1", "Good")}), true));
  // Each record fails differently: text that is not JSON, valid JSON that is not an object (array,
  // string), an object followed by a zero byte and a letter, nesting 600 levels deep, and no bytes
  // at all. The length given for b4 keeps the zero byte from ending the string.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"b1", "{not json"}, {"b2", "[1,2,3]"}, {"b3", "\"text\""}, {"b4", std::string("{}\0x", 4)},
      {"b5", std::string(600, '[') + std::string(600, ']')}, {"b6", ""}};
  for (const auto& [id, blob] : broken) {
    // The rows go straight into the table because addSongsToDB builds well-formed records. The
    // name "Bad" sorts before "Good", so a read by name meets the broken rows first and has to go
    // on past them.
    auto s = raw().prepare("INSERT INTO myLibrary(id, type, name, songblob) VALUES(?, 0, 'Bad', ?)");
    ASSERT_TRUE(s.bind(1, id));
    ASSERT_TRUE(s.bindBlob(2, blob.data(), blob.size()));
    ASSERT_TRUE(s.run());
  }
  platform::LogCapture log;
  // The capture is in place before these reads, which take different paths: letter page, search,
  // single lookup, page by name and full read. Each has to skip the broken rows by itself and
  // still return s1.
  EXPECT_EQ(ids(db().getSongsFromIndex(0)), std::vector<std::string>{"s1"});
  EXPECT_EQ(ids(db().searchItemFromDB("", LibraryEntityType::Song)), std::vector<std::string>{"s1"});
  // A single song whose record cannot be read is reported like one that is absent.
  EXPECT_EQ(db().getSingleSong("b1"), std::nullopt);
  EXPECT_EQ(ids(db().getNextSongsFromDB(std::nullopt)), std::vector<std::string>{"s1"});
  EXPECT_EQ(ids(db().getSongsFromDB()), std::vector<std::string>{"s1"});
  // One warning in the store's log domain is enough; the test does not fix how many there are or
  // which read gives them.
  bool warned = false;
  for (const auto& e : log.entries()) {
    warned = warned || (e.level == platform::LogLevel::Warning && e.domain == MyLibraryDB::kLogDomain);
  }
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace melvo::test
