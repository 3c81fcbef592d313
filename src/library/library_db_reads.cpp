// The store's reads that always go to the table: letter pages and counts, the lists and
// lookups of albums, artists, playlists and shows, counts, the search and the sync lists.
#include <cstdio>

#include "content/media_util.h"
#include "content/playlist_util.h"
#include "content/record_reading.h"
#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "library/library_db.h"
#include "library/library_db_internal.h"

namespace melvo {

using library_detail::idEntry;
using platform::SqliteStatement;

namespace {

// Rows whose name starts with an ASCII letter, then with a digit, then the rest; byte-wise by
// name within each group.
constexpr const char* kLetterPage = MELVO_LIBRARY_SELECT
    "where type = ? order by case when (regexp(substr(name,1,1),'[A-Za-z]') = 0) then 0 "
    "when (regexp(substr(name,1,1),'[0-9]') = 0) then 1 else 2 end, name LIMIT ?,?";
// Digits are still separate groups here: the names "1a", "2b" and "2c" give the rows ("1", 1) and
// ("2", 2), which letterCounts folds into one "#" entry of "3".
constexpr const char* kLetterCounts =
    "select substr(name, 1, 1) as letter, count(*) as total from myLibrary where type = ? "
    "group by substr(name, 1, 1) order by letter";
// substr() carries no collation, so letter >= 'A' compares bytes: digits, blanks and the
// punctuation below 'A' drop out, while lower-case and non-ASCII first characters stay. A NULL
// name drops out too, since its comparison is not true.
constexpr const char* kAlphaIndex =
    "SELECT DISTINCT (SUBSTR(name, 1, 1)) as letter FROM myLibrary WHERE type = ? and letter >= 'A' ORDER by letter";
// Lists in table order say so (ORDER BY seqnum): without it a list's order, and which rows a
// LIMIT keeps, would follow whichever index SQLite picks, so it changed once the name index
// was made by the first page by name.
constexpr const char* kArtists = MELVO_LIBRARY_SELECT "WHERE type = ? and name > '0' ORDER BY seqnum LIMIT ?";
// A row whose explicit column is NULL is left out, because NULL = 1 is not true in SQL.
constexpr const char* kExplicitOfType = MELVO_LIBRARY_SELECT "WHERE type = ? and explicit = 1 ORDER BY seqnum LIMIT ?";
// The sort comes before the limit, so a cut-off list keeps the first albums by name, not the first
// rows of the table as the seqnum lists do.
constexpr const char* kAlbumsByName = MELVO_LIBRARY_SELECT "WHERE type = ? order by name LIMIT ?";
constexpr const char* kOfTypeLimited = MELVO_LIBRARY_SELECT "WHERE type = ? ORDER BY seqnum LIMIT ?";
// The type is part of the match, so an id that belongs to a row of another kind finds nothing.
constexpr const char* kOfTypeWithId = MELVO_LIBRARY_SELECT "WHERE type = ? and id = ?";
constexpr const char* kOfTypeInAlbum = MELVO_LIBRARY_SELECT "WHERE type = ? and parent_id = ? ORDER BY seqnum";
constexpr const char* kCountOfTypeInAlbum = "select count(*) FROM myLibrary WHERE type = ? and parent_id = ?";
// The primary artist ids are joined with ","; the id must be one of them, not a part of one.
constexpr const char* kSongsOfArtist =
    "SELECT * FROM (" MELVO_LIBRARY_SELECT
    "WHERE type = ? and (',' || primary_artist_id || ',') LIKE ? ESCAPE '\\' ORDER BY parent_name) "
    "ORDER BY year DESC";
constexpr const char* kIdsOfType = "SELECT id FROM myLibrary WHERE type = ? ORDER BY seqnum";
constexpr const char* kCountOfType = "select count(*) FROM myLibrary where type = ?";
constexpr const char* kSearch = MELVO_LIBRARY_SELECT "WHERE type = ? and name LIKE ? ESCAPE '\\' ORDER BY seqnum";

constexpr const char* kDigitsKey = "#";
constexpr const char* kLastUpdatedKey = "last_updated";
constexpr const char* kAddedTsKey = "added_ts";
constexpr const char* kPlayedTsKey = "played_ts";

// The size test comes first, so the empty letter of a nameless row never reaches letter[0]. A
// non-ASCII digit takes several bytes in UTF-8 and therefore keeps its own key.
bool isDigit(const std::string& letter) { return letter.size() == 1 && letter[0] >= '0' && letter[0] <= '9'; }

}  // namespace

// ---- letter index

Value MyLibraryDB::getMediasFromIndex(int offset, int mediaType) {
  // Operations nest: the method chosen below opens its own while this one is still alive, so
  // Operation must allow being taken again on the same thread.
  const Operation operation(*this);
  // The cases are entity types, so the caller's media type has to be converted first. A type that
  // is not stored, or that has no letter page, gives an empty array.
  switch (getDBMediaType(mediaType)) {
    case LibraryEntityType::Song:
      return getSongsFromIndex(offset);
    case LibraryEntityType::Album:
      return getAlbumsFromIndex(offset);
    case LibraryEntityType::Artist:
      return getArtistsFromIndex(offset);
    case LibraryEntityType::Show:
      return getShowsFromIndex(offset);
    case LibraryEntityType::Video:
      return getVideosFromIndex(offset);
    default:
      return Value::array();
  }
}

// The offset counts rows in the order of kLetterPage; it is not the position of a letter. To open
// the list at a letter, the caller must pass the number of rows that sort before it.
Value MyLibraryDB::getSongsFromIndex(int offset) {
  const Operation operation(*this);
  return letterPage(LibraryEntityType::Song, offset);
}
Value MyLibraryDB::getVideosFromIndex(int offset) {
  const Operation operation(*this);
  return letterPage(LibraryEntityType::Video, offset);
}
Value MyLibraryDB::getAlbumsFromIndex(int offset) {
  const Operation operation(*this);
  return letterPage(LibraryEntityType::Album, offset);
}
Value MyLibraryDB::getArtistsFromIndex(int offset) {
  const Operation operation(*this);
  return letterPage(LibraryEntityType::Artist, offset);
}
Value MyLibraryDB::getShowsFromIndex(int offset) {
  const Operation operation(*this);
  return letterPage(LibraryEntityType::Show, offset);
}

// One query serves five kinds; only the builder that turns a row into an entry differs. No
// Operation is taken here, since the callers already hold one.
Value MyLibraryDB::letterPage(int entityType, int offset) {
  auto entryOf = [&](const Row& row) -> std::optional<Value> {
    switch (entityType) {
      case LibraryEntityType::Album:
        return albumEntry(row);
      case LibraryEntityType::Artist:
        return artistEntry(row);
      case LibraryEntityType::Show:
        return showEntry(row);
      // Songs and videos come here.
      default:
        return mediaEntry(row, true);
    }
  };
  // The arguments follow the question marks of kLetterPage. In SQLite's "LIMIT ?,?" the offset is
  // the first number and the row count the second, so swapping the last two would change both the
  // start and the length of the page.
  return rowsAsList(kLetterPage, entryOf, entityType, offset, kLetterPageSize);
}

Value MyLibraryDB::getMediaCountGroupedByIndices(int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  // An empty object, not an array, because the result is keyed by letter.
  if (type == LibraryEntityType::NotStored) return Value::object();
  return letterCounts(type);
}

Value MyLibraryDB::getSongCountGroupedByIndices() {
  const Operation operation(*this);
  return letterCounts(LibraryEntityType::Song);
}
Value MyLibraryDB::getAlbumCountGroupedByIndices() {
  const Operation operation(*this);
  return letterCounts(LibraryEntityType::Album);
}
Value MyLibraryDB::getArtistCountGroupedByIndices() {
  const Operation operation(*this);
  return letterCounts(LibraryEntityType::Artist);
}
Value MyLibraryDB::getShowCountGroupedByIndices() {
  const Operation operation(*this);
  return letterCounts(LibraryEntityType::Show);
}

// Runs under the caller's Operation. An empty object means either that there are no rows of this
// kind or that the statement could not be prepared or bound.
Value MyLibraryDB::letterCounts(int entityType) {
  Value counts = Value::object();
  SqliteStatement s = prepare(kLetterCounts);
  if (!s || !s.bind(1, entityType)) return counts;
  // Summed per key: the digits share "#", and a NULL name and an empty one share "".
  std::map<std::string, std::int64_t> totals;
  while (s.step() == SqliteStatement::Step::Row) {
    std::string letter = s.columnText(0).value_or("");
    // A key seen for the first time starts at zero, so with rows ("1", 2) and ("7", 3) the "#"
    // total goes 0, 2, 5.
    totals[isDigit(letter) ? std::string(kDigitsKey) : letter] += s.columnInt64(1);
  }
  // The totals are handed out as decimal text, so a reader gets "5" and not the number 5.
  for (const auto& [letter, total] : totals) counts[letter] = std::to_string(total);
  return counts;
}

// Takes the entity type stored in the table, not a media type: nothing is converted here, unlike
// in getMediaCountGroupedByIndices.
Value MyLibraryDB::getAlphaIndex(int entityType) {
  const Operation operation(*this);
  Value letters = Value::array();
  SqliteStatement s = prepare(kAlphaIndex);
  if (!s || !s.bind(1, entityType)) return letters;
  while (s.step() == SqliteStatement::Step::Row) letters.push_back(Read::capitalized(s.columnText(0).value_or("")));
  return letters;
}

// ---- artists

Value MyLibraryDB::getArtistsFromDB() {
  const Operation operation(*this);
  auto entryOf = [&](const Row& row) -> std::optional<Value> { return artistEntry(row); };
  // kArtists asks for name > '0', so an artist with a NULL or empty name is missing from this
  // list, though a lookup by id can still find it.
  return rowsAsList(kArtists, entryOf, LibraryEntityType::Artist, kListLimit);
}

// Callers can tell two cases apart: no value for an empty id, and an empty object when the lookup
// finds no usable row.
std::optional<Value> MyLibraryDB::getArtistFromDB(const std::string& artistId) {
  const Operation operation(*this);
  if (artistId.empty()) return std::nullopt;
  LookupResult found = lookup(artistId);
  if (!found.row || !found.row->id) return Value::object();
  return artistEntry(*found.row);
}

Value MyLibraryDB::getExplicitIdsforArtist() {
  const Operation operation(*this);
  return rowsAsList(kExplicitOfType, idEntry, LibraryEntityType::Artist, kListLimit);
}

// ---- albums

Value MyLibraryDB::getAlbumsFromDB() {
  const Operation operation(*this);
  auto entryOf = [&](const Row& row) -> std::optional<Value> { return albumEntry(row); };
  return rowsAsList(kAlbumsByName, entryOf, LibraryEntityType::Album, kListLimit);
}

// An empty id gives no value; an unknown album or a statement that cannot run gives an empty
// object.
std::optional<Value> MyLibraryDB::getSingleAlbum(const std::string& albumId) {
  const Operation operation(*this);
  if (albumId.empty()) return std::nullopt;
  Value album = Value::object();
  SqliteStatement s = prepare(kOfTypeWithId);
  if (!s || !s.bindAll(LibraryEntityType::Album, albumId)) return album;
  eachRow(s, [&](const Row& row) {
    // Each matching row overwrites the one before, so the last would win if several matched.
    // getSingleShow does the opposite and keeps the first it can decode.
    if (row.id) album = albumEntry(row);
  });
  return album;
}

Value MyLibraryDB::getExplicitIdsforAlbums() {
  const Operation operation(*this);
  return rowsAsList(kExplicitOfType, idEntry, LibraryEntityType::Album, kListLimit);
}

bool MyLibraryDB::checkIfAlbumExistsInDB(const std::string& id) {
  const Operation operation(*this);
  return rowExists(id);
}

// ---- playlists

std::optional<Value> MyLibraryDB::playlistEntry(const Row& row) {
  // The entry is the decoded record with times laid over it, so a blob that cannot be decoded
  // gives no playlist at all, whatever the row's other columns hold.
  std::optional<Value> entry = decodeBlob(row);
  if (!entry) return std::nullopt;
  // The update time is read from the record itself. When it has none above zero the current time
  // takes its place, so the key is set on every entry returned, and getAllPlaylistForSync relies
  // on that.
  const double updated = PlaylistUtil::getUpdatedTimeStampForPlaylist(*entry);
  (*entry)[kLastUpdatedKey] = updated > 0 ? updated : now();
  // Zero stands for no time: the key is then not written, and whatever the decoded record holds
  // under it stays. The play time below follows the same rule.
  if (row.dateAdded != 0) (*entry)[kAddedTsKey] = row.dateAdded;
  if (row.lastPlayed != 0) (*entry)[kPlayedTsKey] = row.lastPlayed;
  return entry;
}

Value MyLibraryDB::getPlaylistFromDB() {
  const Operation operation(*this);
  auto entryOf = [&](const Row& row) { return playlistEntry(row); };
  return rowsAsList(kOfTypeLimited, entryOf, LibraryEntityType::Playlist, kListLimit);
}

std::optional<Value> MyLibraryDB::getSinglePlaylist(const std::string& playlistId) {
  const Operation operation(*this);
  if (playlistId.empty()) return std::nullopt;
  Value playlist = Value::object();
  SqliteStatement s = prepare(kOfTypeWithId);
  if (!s || !s.bindAll(LibraryEntityType::Playlist, playlistId)) return playlist;
  eachRow(s, [&](const Row& row) {
    if (!row.id) return;
    // A row that cannot be decoded leaves the result as it was, so the caller gets the empty
    // object, just as for an unknown id.
    if (std::optional<Value> entry = playlistEntry(row)) playlist = std::move(*entry);
  });
  return playlist;
}

Value MyLibraryDB::getAllPlaylistForSync() {
  const Operation operation(*this);
  auto entryOf = [&](const Row& row) -> std::optional<Value> {
    // Built through playlistEntry for its last_updated value, so a playlist without an update time
    // of its own is listed with the time of this call.
    std::optional<Value> entry = playlistEntry(row);
    if (!entry) return std::nullopt;
    char ts[64];
    // "%.f" rounds to a whole number and prints no decimal point or exponent: 1234.6 becomes
    // "1235".
    std::snprintf(ts, sizeof ts, "%.f", (*entry)[kLastUpdatedKey].get<double>());
    return Value{{"ts", ts}, {"id", *row.id}};
  };
  return rowsAsList(kOfTypeLimited, entryOf, LibraryEntityType::Playlist, kListLimit);
}

// Reads only the value passed in, so it needs no Operation. A missing, empty or wrongly typed
// more_info or contents gives an empty string.
std::string MyLibraryDB::getContentsForPlaylist(const Value& playlist) {
  const Value* more = Util::get(playlist, "more_info");
  if (!Util::isNonEmptyDictionary(more)) return "";
  const Value* contents = Util::get(more, "contents");
  return Util::isNonEmptyString(contents) ? contents->get<std::string>() : std::string();
}

// ---- shows

Value MyLibraryDB::getShowFromDB() {
  const Operation operation(*this);
  auto entryOf = [&](const Row& row) -> std::optional<Value> { return showEntry(row); };
  return rowsAsList(kOfTypeLimited, entryOf, LibraryEntityType::Show, kListLimit);
}

// Unlike the album and playlist lookups, an unknown show gives no value instead of an empty
// object, and the record is returned as decoded, without going through showEntry.
std::optional<Value> MyLibraryDB::getSingleShow(const std::string& showId) {
  const Operation operation(*this);
  if (showId.empty()) return std::nullopt;
  std::optional<Value> show;
  SqliteStatement s = prepare(kOfTypeWithId);
  if (!s || !s.bindAll(LibraryEntityType::Show, showId)) return show;
  eachRow(s, [&](const Row& row) {
    // The test on show keeps the first record that decodes; a row that fails to decode leaves it
    // unset, so a later match can still fill it.
    if (row.id && !show) show = decodeBlob(row);
  });
  return show;
}

// ---- songs by album and artist

Value MyLibraryDB::getSongsFromAlbum(const std::string& albumId) {
  const Operation operation(*this);
  auto entryOf = [&](const Row& row) { return mediaEntry(row, false); };
  return rowsAsList(kOfTypeInAlbum, entryOf, LibraryEntityType::Song, albumId);
}

std::int64_t MyLibraryDB::getSongsCountForAlbumFromDB(const std::string& albumId) {
  const Operation operation(*this);
  // Passes a media type, because the method called converts it to the entity type itself.
  return getMediaCountForAlbumFromDB(albumId, MediaTypes::Song);
}

std::int64_t MyLibraryDB::getMediaCountForAlbumFromDB(const std::string& albumId, int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  // The empty id is refused before the query, which would otherwise count the rows whose parent_id
  // is empty text.
  if (type == LibraryEntityType::NotStored || albumId.empty()) return 0;
  SqliteStatement s = prepare(kCountOfTypeInAlbum);
  // A failed read gives 0 here, the same as an album without items, whereas countOf reports a
  // failure as -1.
  if (!s || !s.bindAll(type, albumId) || s.step() != SqliteStatement::Step::Row) return 0;
  return s.columnInt64(0);
}

Value MyLibraryDB::getSongsForArtistInDB(const std::string& artistId) {
  const Operation operation(*this);
  // An empty id would make the pattern "%,,%", which matches each song whose artist list is empty,
  // since its joined text is ",,".
  if (artistId.empty()) return Value::array();
  auto entryOf = [&](const Row& row) { return mediaEntry(row, false); };
  // The commas on both sides make the match whole: for the id "12" the pattern is "%,12,%", which
  // finds ",7,12,30," but not ",7,112,". A NULL artist list stays NULL when joined and never
  // matches.
  return rowsAsList(kSongsOfArtist, entryOf, LibraryEntityType::Song,
                    "%," + library_detail::escapeLike(artistId) + ",%");
}

// ---- existence, ids and counts

Value MyLibraryDB::checkExistingSongsInDB(const Value& songs) {
  // Returns the songs that are not in the table, as copies in the order given; a song listed twice
  // and not found comes back twice. Each song costs one lookup.
  const Operation operation(*this);
  Value missing = Value::array();
  if (!Util::isNonEmptyArray(songs)) return missing;
  for (const Value& song : songs) {
    LookupResult found = lookup(SongUtil::getIdForSong(song));
    // A lookup that failed counts as not found, so a read error reports the song as missing
    // instead of hiding it.
    if (found.failed || !found.row) missing.push_back(song);
  }
  return missing;
}

// Only the id column is read: the sync compares ids of the whole library at every run, and the
// records' blobs are most of each row.
Value MyLibraryDB::getIdsforEntryType(int entityType) {
  const Operation operation(*this);
  Value ids = Value::array();
  SqliteStatement s = prepare(kIdsOfType);
  if (!s || !s.bind(1, entityType)) return ids;
  while (s.step() == SqliteStatement::Step::Row) {
    // Rows with a NULL id are passed over, so the list can be shorter than the count for the same
    // kind.
    if (std::optional<std::string> id = s.columnText(0)) ids.push_back(std::move(*id));
  }
  return ids;
}

std::int64_t MyLibraryDB::getEntityCount(int entityType) {
  const Operation operation(*this);
  return countOf(entityType);
}

std::int64_t MyLibraryDB::getMediaCount(int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  // A type that is not stored counts as 0, a valid answer; -1 is kept for a count that could not
  // be read.
  if (type == LibraryEntityType::NotStored) return 0;
  return countOf(type);
}

// The callers hold the Operation. Since a real count is never negative, -1 can only mean failure,
// and callers must test for it before using the number.
std::int64_t MyLibraryDB::countOf(int entityType) {
  SqliteStatement s = prepare(kCountOfType);
  if (!s || !s.bind(1, entityType) || s.step() != SqliteStatement::Step::Row) return -1;
  return s.columnInt64(0);
}

bool MyLibraryDB::isEntityAvailable(const std::string& id) {
  const Operation operation(*this);
  if (id.empty()) return false;
  LookupResult found = lookup(id);
  if (!found.row) return false;
  // Being in the table is not enough for an artist: its row must also carry the mark 1. For the
  // other kinds the row alone is enough.
  if (found.row->type == LibraryEntityType::Artist) return found.row->explicitMark == 1;
  return true;
}

// SQLite's LIKE ignores ASCII case by default, so "abc" also finds "ABC". An empty text becomes
// "%%" and matches each row of the kind whose name is not NULL, and the query sets no limit on the
// result.
Value MyLibraryDB::searchItemFromDB(const std::string& text, int entityType) {
  const Operation operation(*this);
  auto entryOf = [&](const Row& row) -> std::optional<Value> {
    if (entityType == LibraryEntityType::Artist) return artistEntry(row);
    if (entityType == LibraryEntityType::Album) return albumEntry(row);
    return mediaEntry(row, false);
  };
  // The text is matched literally: its % and _ are not wildcards.
  return rowsAsList(kSearch, entryOf, entityType, "%" + library_detail::escapeLike(text) + "%");
}

}  // namespace melvo
