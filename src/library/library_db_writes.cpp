// The store's writers: songs and videos (with the in-memory copies kept in step), artists with
// their song counts, albums, playlists, shows and the purge. Each write that reports a change
// posts "com.melvo.mylibrary.Updated" on the main queue.
#include <algorithm>
#include <memory>

#include "content/album_artist_util.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "library/library_db.h"
#include "library/library_db_internal.h"

namespace melvo {

using library_detail::textArray;
using platform::SqliteStatement;

namespace {

constexpr const char* kTypeKey = "type";
constexpr const char* kIdKey = "id";
constexpr const char* kActionKey = "action";
constexpr const char* kActionRemove = "remove";
constexpr const char* kSongToAddKey = "songToAdd";
constexpr const char* kAddedTsKey = "added_ts";
constexpr const char* kExplicitKey = "explicit";

constexpr const char* kPayloadSong = "song";
constexpr const char* kPayloadVideo = "video";
constexpr const char* kPayloadArtist = "artist";
constexpr const char* kPayloadAlbum = "album";
constexpr const char* kPayloadPlaylist = "playlist";
constexpr const char* kPayloadShow = "show";
constexpr const char* kEpisodeType = "episode";

constexpr const char* kUpdateSong = "UPDATE myLibrary Set name = ?, image_url = ?, songblob = ? Where id = ?;";
constexpr const char* kAddSongCount = "UPDATE myLibrary Set song_count = (song_count + ?) Where id = ?;";
constexpr const char* kCountOneSong = "UPDATE myLibrary Set song_count = (song_count + 1) Where id = ?;";
// A count never goes below 0, so an artist can still be deleted once nothing refers to it.
constexpr const char* kUncountOneSong = "UPDATE myLibrary Set song_count = MAX(song_count - 1, 0) Where id = ?;";
constexpr const char* kClearExplicit = "UPDATE myLibrary Set explicit = 0 Where id = ?;";
// Deletes only a row whose count is exactly 0. An artist that songs still refer to stays in the
// table, so a caller may run this for an id without testing the count first.
constexpr const char* kDeleteUnreferenced = "delete from myLibrary Where id = ? and song_count = 0;";
constexpr const char* kUpdateAlbum = "UPDATE myLibrary Set explicit = ? , songblob = ? Where id = ?;";
// Only the existence of a child matters, so the search stops at the first row whose parent_id
// matches.
constexpr const char* kFindChild =
    "SELECT seqnum FROM myLibrary where parent_id = ? LIMIT 1";
constexpr const char* kUpdatePlaylist = "UPDATE myLibrary Set name = ?, image_url = ?, songblob = ? Where id = ?;";
// Differs from kUpdatePlaylist only in stamping last_modified_ts. writePlaylist picks between the
// two, so a column added to one is normally needed in the other.
constexpr const char* kUpdatePlaylistTouched =
    "UPDATE myLibrary Set name = ?, image_url = ?, songblob = ?, last_modified_ts = ? Where id = ?;";
constexpr const char* kUpdatePlayed = "UPDATE myLibrary Set last_played_ts = ? Where id = ?;";
constexpr const char* kUpdateShow = "UPDATE myLibrary Set songblob = ? Where id = ?;";
constexpr const char* kPurge = "delete from myLibrary;";

Value payload(const char* type, Value ids) { return Value{{kTypeKey, type}, {kIdKey, std::move(ids)}}; }

const char* payloadType(bool video) { return video ? kPayloadVideo : kPayloadSong; }

// The record a loaded copy keeps of a newly written song or video: the item with its time added.
std::shared_ptr<const Value> withAddedTime(const Value& item, double dateAdded) {
  // Works on a copy, so the caller's item does not gain the extra key. The result is shared as
  // const: an entry is changed by building a new record and swapping the pointer, and code still
  // holding the old record keeps a stable value.
  Value record = item;
  record[kAddedTsKey] = dateAdded;
  return std::make_shared<const Value>(std::move(record));
}

// The text of an id argument, or the id an item gives through `idOf`.
template <class F>
std::string idOfArgument(const Value& arg, F&& idOf) {
  // A string is taken as it stands, even when empty, and any other value that is not a filled
  // dictionary gives an empty id. Callers therefore have to test the result for empty before they
  // delete by it.
  if (arg.is_string()) return arg.get<std::string>();
  return Util::isNonEmptyDictionary(arg) ? idOf(arg) : std::string();
}

}  // namespace

// ---- songs and videos

MyLibraryDB::NewRow MyLibraryDB::mediaRow(const Value& item, const std::string& id, int type, bool explicitMark) {
  // Fills a row without writing it. The time added is the moment of this call, and a caller that
  // must keep an older time overwrites dateAdded before the insert, as writeHeldRows does.
  NewRow row;
  row.id = id;
  row.type = type;
  row.name = SongUtil::getNameForSong(item);
  // The album is recorded as the parent. deleteAlbumsIfNecessary relies on this link to tell
  // whether an album still has songs or videos.
  row.parentId = SongUtil::getAlbumIdForSong(item);
  row.parentName = SongUtil::getAlbumForSong(item);
  row.primaryArtistId = SongUtil::getPrimaryArtistIdsForSongTypeString(item);
  row.primaryArtistName = SongUtil::getPrimaryArtistNamesForSong(item);
  row.dateAdded = now();
  row.explicitMark = explicitMark ? 1 : 0;
  row.year = SongUtil::getYearForSong(item);
  row.language = SongUtil::getLanguageForSong(item);
  row.imageUrl = SongUtil::getImageStringForSong(item);
  row.blob = serialise(item, true);
  return row;
}

// Kind chooses the memory copy and the notification type here, not the type of the rows:
// addMediaBatch takes that from each item, so a batch may hold both songs and videos.
bool MyLibraryDB::addSongsToDB(const Value& songs, bool explicitAction) {
  const Operation operation(*this);
  return operation.result(addMediaBatch(songs, explicitAction, Kind::Song));
}

bool MyLibraryDB::addVideosToDB(const Value& videos, bool explicitAction) {
  const Operation operation(*this);
  return operation.result(addMediaBatch(videos, explicitAction, Kind::Video));
}

// Works in a fixed order: write the rows, commit, bring the loaded copy in step, then notify. The
// copy is touched only after the commit, because a failed commit must leave it matching the
// unchanged table. A batch whose items all have rows already still succeeds and returns true.
bool MyLibraryDB::addMediaBatch(const Value& items, bool explicitAction, Kind kind) {
  if (!Util::isNonEmptyArray(items)) return false;
  const bool video = kind == Kind::Video;
  // The one row type the chosen copy may hold. A video that arrives in a song batch gets its row
  // in the table but is kept out of the songs copy.
  const int copyType = video ? LibraryEntityType::Video : LibraryEntityType::Song;
  std::vector<std::string> batchIds;
  std::vector<std::string> remarked;
  std::vector<MemoryEntry> added;
  int inserted = 0;
  bool failed = false;
  WriteBatch batch(db());
  for (const Value& item : items) {
    const int type = getDBMediaType(MediaUtil_n::mediaType(item));
    const std::string id = SongUtil::getIdForSong(item);
    // Collected before any check, so the posted ids cover the whole batch, including items that
    // already had a row.
    batchIds.push_back(video ? MediaUtil_n::idFor(item) : id);
    if (id.empty()) continue;  // a row without an id could never be found again
    if (rowExists(id)) {
      // An existing row keeps its name, record and time added; at most its explicit mark is
      // raised. An add that is not explicit leaves a mark that is already set alone. Only ids
      // whose update succeeded are remembered for the copy.
      if (explicitAction && runUpdate(library_sql::kSetExplicit, {id})) remarked.push_back(id);
      continue;
    }
    NewRow row = mediaRow(item, id, type, explicitAction);
    std::int64_t seqnum = 0;
    if (!insertRow(row, &seqnum)) {
      failed = true;
      break;
    }
    ++inserted;
    // Held back until the commit has succeeded. The entry uses the same dateAdded as the row, so
    // the copy and the table agree on the time.
    if (type == copyType) added.push_back(MemoryEntry{withAddedTime(item, row.dateAdded), seqnum});
  }

  if (!batch.commit()) return false;  // nothing of the batch stays; the copy is left as it was

  // The rows written before a failing item stay, so a loaded copy takes them even when the
  // batch stopped early: it must always hold what the table holds.
  MemoryCopy& copy = copyOf(kind);
  if (copy.loaded && copy.list) {
    for (const std::string& id : remarked) {
      // The id may be absent from this copy, for instance when its row has the other media type,
      // and is then skipped. The shared record is const, so the mark goes on a fresh record, and
      // the entry is put back through insertSorted.
      if (std::optional<MemoryEntry> entry = takeEntry(copy, id)) {
        Value marked = *entry->item;
        marked[kExplicitKey] = "1";
        entry->item = std::make_shared<const Value>(std::move(marked));
        insertSorted(copy, std::move(*entry));
      }
    }
    for (MemoryEntry& entry : added) {
      // Drops an entry that already has this id, so the copy cannot end up with two entries for
      // one row.
      takeEntry(copy, SongUtil::getIdForSong(*entry.item));
      insertSorted(copy, std::move(entry));
    }
  }
  // Tested only after the copy has taken the rows that stayed. A batch that stopped early reports
  // failure and posts nothing.
  if (failed) return false;

  // Only new rows cause a notification; a batch that merely raised explicit marks is silent. With
  // five items of which three already had rows, inserted is 2 and the payload lists five ids.
  if (inserted > 0) {
    Value info = payload(payloadType(video), textArray(batchIds));
    if (inserted == 1) info[kSongToAddKey] = batchIds.front();
    notifyUIAboutEntry(0, info);
  }
  return true;
}

// Writes entries held in memory into the table, for a file that does not have them yet. A row
// already in the table wins over the held entry, and each row written here is marked explicit.
// Without a database it does nothing.
void MyLibraryDB::writeHeldRows(const std::vector<std::pair<Kind, MemoryEntry>>& held) {
  if (held.empty() || db() == nullptr) return;
  std::size_t written = 0;
  WriteBatch batch(db());
  for (const auto& [kind, entry] : held) {
    const std::string id = SongUtil::getIdForSong(*entry.item);
    if (id.empty() || rowExists(id)) continue;
    // The record as the table keeps it (the copy adds its time added), with the time it had.
    Value record = *entry.item;
    const Value* addedTime = Util::get(record, kAddedTsKey);
    // A missing time, or one that is not a number, reads as 0, which means unknown. The row then
    // keeps the current time that mediaRow gave it.
    const double added = addedTime != nullptr && addedTime->is_number() ? addedTime->get<double>() : 0;
    record.erase(kAddedTsKey);
    NewRow row = mediaRow(record, id, kind == Kind::Video ? LibraryEntityType::Video : LibraryEntityType::Song, true);
    if (added != 0) row.dateAdded = added;
    // A failed insert ends the loop but not the batch: the rows before it are still committed, and
    // the count in the log covers just those.
    if (!insertRow(row)) break;
    ++written;
  }
  // Nothing was kept if the commit failed, so the log must not claim any rows.
  if (!batch.commit()) written = 0;
  platform::logInfo(kLogDomain,
                    std::to_string(written) + " songs and videos the library held were written into the new file");
}

bool MyLibraryDB::addSongToDB(const Value& song) {
  const Operation operation(*this);
  return operation.result(addSingleMedia(song, Kind::Song));
}

bool MyLibraryDB::addVideoToDB(const Value& video) {
  const Operation operation(*this);
  return operation.result(addSingleMedia(video, Kind::Video));
}

// Differs from the batch path in three ways: the row type comes from Kind instead of the item, the
// row is marked explicit without being asked, and an id that already has a row counts as failure
// instead of being skipped.
bool MyLibraryDB::addSingleMedia(const Value& item, Kind kind) {
  if (!Util::isNonEmptyDictionary(item)) return false;
  const bool video = kind == Kind::Video;
  const std::string id = SongUtil::getIdForSong(item);
  if (id.empty()) return false;
  NewRow row = mediaRow(item, id, video ? LibraryEntityType::Video : LibraryEntityType::Song, true);
  std::int64_t seqnum = 0;
  if (!insertRow(row, &seqnum)) return false;  // also an id that already has a row
  MemoryCopy& copy = copyOf(kind);
  // The copy is brought up to date before the notification is posted, so a listener that reads the
  // library in response finds the new entry.
  if (copy.loaded && copy.list) insertSorted(copy, MemoryEntry{withAddedTime(item, row.dateAdded), seqnum});
  notifyUIAboutEntry(0, payload(payloadType(video), textArray({id})));
  return true;
}

// Rewrites the name, image and record of a row; its album, artist, year and language columns keep
// their values. A loaded copy is changed only after the table update succeeds. No notification is
// posted.
bool MyLibraryDB::updateSongToDB(const Value& song) {
  const Operation operation(*this);
  const std::string id = SongUtil::getIdForSong(song);
  if (id.empty()) return false;
  bool written = runUpdate(kUpdateSong, {SongUtil::getNameForSong(song), SongUtil::getImageStringForSong(song),
                                         serialise(song, true), id});
  if (!written) return false;
  if (songs_.loaded && songs_.list) {
    for (MemoryEntry& entry : *songs_.list) {
      if (library_detail::textOf(Util::get(*entry.item, kIdKey)) == id) {
        // Swaps the pointer instead of editing the record, which may be shared with readers. The
        // entry keeps its place in the list.
        entry.item = std::make_shared<const Value>(song);
        songs_.byName.reset();  // the name may have changed
        break;
      }
    }
  }
  return operation.result(true);
}

bool MyLibraryDB::removeSongsFromDB(const Value& songs, bool /*explicitAction*/) {
  const Operation operation(*this);
  return operation.result(removeMediaBatch(songs, Kind::Song));
}

bool MyLibraryDB::removeVideosFromDB(const Value& videos, bool /*explicitAction*/) {
  const Operation operation(*this);
  return operation.result(removeMediaBatch(videos, Kind::Video));
}

// Mirrors addMediaBatch: delete the rows, commit, then trim the copy by the ids that were really
// deleted. The first failed delete stops the loop, and the caller gets false with no notification
// even though earlier rows are gone.
bool MyLibraryDB::removeMediaBatch(const Value& items, Kind kind) {
  if (!Util::isNonEmptyArray(items)) return false;
  std::vector<std::string> removed;
  bool failed = false;
  WriteBatch batch(db());
  for (const Value& item : items) {
    const std::string id = SongUtil::getIdForSong(item);
    if (!deleteRow(id)) {
      failed = true;
      break;
    }
    removed.push_back(id);
  }
  if (!batch.commit()) return false;
  // Rows deleted before a failure are gone from the table, so they leave the copy too.
  MemoryCopy& copy = copyOf(kind);
  if (copy.loaded && copy.list) dropEntries(copy, removed);
  if (failed) return false;
  // The ids are nested one level deeper than when adding: removing a and b posts [["a","b"]],
  // while adding them posts ["a","b"]. Listeners also get the remove action, so the shape must not
  // change without them.
  Value info = payload(payloadType(kind == Kind::Video), Value::array({textArray(removed)}));
  info[kActionKey] = kActionRemove;
  notifyUIAboutEntry(0, info);
  return true;
}

void MyLibraryDB::removeSongFromDB(const Value& song) {
  const Operation operation(*this);
  removeSingleMedia(song, Kind::Song);
}

void MyLibraryDB::removeMediaFromDB(const Value& video) {
  const Operation operation(*this);
  removeSingleMedia(video, Kind::Video);
}

// The payload has an empty id list and no action, unlike that of removeMediaBatch, so a listener
// learns only which kind of media changed. A failed delete leaves the copy alone and posts
// nothing.
void MyLibraryDB::removeSingleMedia(const Value& item, Kind kind) {
  if (!Util::isNonEmptyDictionary(item)) return;
  const std::string id = SongUtil::getIdForSong(item);
  if (!deleteRow(id)) return;
  MemoryCopy& copy = copyOf(kind);
  if (copy.loaded && copy.list) dropEntries(copy, {id});
  notifyUIAboutEntry(0, payload(payloadType(kind == Kind::Video), Value::array()));
}

// ---- artists

void MyLibraryDB::addArtistsToDB(const Value& artists, bool explicitAction, const Value* songCountDict) {
  const Operation operation(*this);
  if (!Util::isNonEmptyArray(artists)) return;
  WriteBatch batch(db());
  for (const Value& artist : artists) {
    const std::string id = ArtistUtil::getIdForArtist(artist);
    if (id.empty()) continue;
    const Value* countText = Util::get(songCountDict, id);
    // Only text counts as a count here. An entry of another type is treated as if it were absent.
    const bool hasCount = Util::isNonEmptyString(countText);
    const std::int64_t count = hasCount ? Util_n::intFrom(countText) : 0;
    LookupResult existing = lookup(id);
    if (existing.row) {
      // The mark is written only if it is not set yet. If that update fails the artist is skipped,
      // and its count is left alone as well.
      if (explicitAction && existing.row->explicitMark == 0 && !runUpdate(library_sql::kSetExplicit, {id})) continue;
      // The given count is added to the stored one: a row at 3 with "2" in the dictionary ends at
      // 5. An artist without an entry adds 0, so no statement is run.
      if (count != 0) runUpdate(kAddSongCount, {count, id});
      continue;
    }
    NewRow row;
    row.id = id;
    row.type = LibraryEntityType::Artist;
    row.name = ArtistUtil::getNameForArtist(artist);
    row.dateAdded = now();
    // An explicitly added artist starts at 0, because no song refers to it yet. Otherwise an entry
    // of "4" gives 4, and an id without an entry gives 1.
    row.songCount = explicitAction ? 0 : (Util::isNonEmptyDictionary(songCountDict) && hasCount ? count : 1);
    row.explicitMark = explicitAction ? 1 : 0;
    row.imageUrl = AlbumUtil::getImageForAlbum(artist);
    row.blob = std::nullopt;
    insertRow(row);
  }
  batch.commit();
  notifyUIAboutEntry(0, payload(kPayloadArtist, Value::array()));
}

// More than a check: it adds one to the count of each artist that has a row and returns the
// artists that have none, for the caller to add. It has to run before the song itself is inserted,
// since a song that already has a row is taken as counted and yields an empty list.
Value MyLibraryDB::checkExistingArtistsInDB(const Value& artists, const Value& song) {
  const Operation operation(*this);
  Value missing = Value::array();
  if (!Util::isNonEmptyArray(artists)) return missing;
  // The song's row is looked up once: counting artists never changes it.
  if (rowExists(SongUtil::getIdForSong(song))) return missing;
  WriteBatch batch(db());
  for (const Value& artist : artists) {
    int changed = 0;
    // A successful update only says that the statement ran. The changed count tells whether a row
    // matched, and anything but 1 means the artist is not in the table. If the statement itself
    // fails, the artist is not reported as missing.
    if (runUpdate(kCountOneSong, {ArtistUtil::getIdForArtist(artist)}, &changed) && changed != 1) {
      missing.push_back(artist);
    }
  }
  return missing;
}

// An explicit removal withdraws the user's mark; otherwise the call takes one song off each
// artist. An artist's row survives as long as either reason to keep it remains.
void MyLibraryDB::removeArtistsFromDB(const Value& artistIds, bool explicitAction) {
  const Operation operation(*this);
  if (!Util::isNonEmptyArray(artistIds)) return;
  std::vector<std::string> ids;
  for (const Value& id : artistIds) {
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  WriteBatch batch(db());
  if (explicitAction) {
    // Marks are cleared before anything is deleted. An artist with songs left then keeps its row
    // unmarked, and a later removal of its last song deletes it.
    for (const std::string& id : ids) runUpdate(kClearExplicit, {id});
    for (const std::string& id : ids) {
      if (!runUpdate(kDeleteUnreferenced, {id})) return;
    }
  } else {
    for (const std::string& id : ids) {
      LookupResult existing = lookup(id);
      if (!existing.row) continue;
      // With 3 songs the row stays and drops to 2. With 1 song and no mark it is deleted. With 1
      // song and a mark it stays at 0, and an explicit removal can delete it later.
      const bool keep = existing.row->songCount > 1 || existing.row->explicitMark != 0;
      if (!(keep ? runUpdate(kUncountOneSong, {id}) : deleteRow(id))) return;
    }
  }
  if (!batch.commit()) return;
  notifyUIAboutEntry(0, payload(kPayloadArtist, artistIds));
}

// ---- albums

bool MyLibraryDB::addAlbum(const Value& album, bool explicitAction) {
  const Operation operation(*this);
  return operation.result(writeAlbum(album, explicitAction));
}

// Updates the row if the id is known and inserts one otherwise. It posts nothing, so addAlbumsToDB
// can call it for each album and notify once.
bool MyLibraryDB::writeAlbum(const Value& album, bool explicitAction) {
  if (!Util::isNonEmptyDictionary(album)) return false;
  const std::string id = AlbumUtil::getIdForAlbum(album);
  if (id.empty()) return false;
  const std::string blob = serialise(album, false);
  // Only the explicit value and the record change; the name, image and time added stay as first
  // written. A failed update falls through to the insert, which refuses an id that already has a
  // row, so the result is still false.
  if (rowExists(id) && runUpdate(kUpdateAlbum, {explicitAction ? 1 : 0, blob, id})) return true;
  NewRow row;
  row.id = id;
  row.type = LibraryEntityType::Album;
  row.name = AlbumUtil::getNameForAlbum(album);
  row.primaryArtistId = AlbumUtil::getPrimaryArtistNamesForAlbum(album);
  row.primaryArtistName = row.primaryArtistId;
  row.dateAdded = now();
  row.explicitMark = explicitAction ? 1 : 0;
  row.year = AlbumUtil::getYearForAlbum(album);
  row.language = AlbumUtil::getLanguageForAlbum(album);
  row.imageUrl = AlbumUtil::getImageForAlbum(album);
  row.blob = blob;
  return insertRow(row);
}

// Takes an array in spite of its name. True means that there were albums to write, not that each
// one was stored; the posted ids show which were. addAlbumsToDB opens its own Operation inside
// this one, so Operation has to allow nesting.
bool MyLibraryDB::addAlbumToDB(const Value& albums) {
  const Operation operation(*this);
  if (!Util::isNonEmptyArray(albums)) return false;
  addAlbumsToDB(albums, true);
  return operation.result(true);
}

void MyLibraryDB::addAlbumsToDB(const Value& albums, bool explicitAction) {
  const Operation operation(*this);
  if (!Util::isNonEmptyArray(albums)) return;
  std::vector<std::string> written;
  WriteBatch batch(db());
  for (const Value& album : albums) {
    if (writeAlbum(album, explicitAction)) written.push_back(AlbumUtil::getIdForAlbum(album));
  }
  // After a failed commit no album may be reported as written, so the notification goes out with
  // an empty list.
  if (!batch.commit()) written.clear();
  notifyUIAboutEntry(0, payload(kPayloadAlbum, textArray(written)));
}

bool MyLibraryDB::removeAlbumFromDB(const Value& albumOrId) {
  const Operation operation(*this);
  const std::string id = idOfArgument(albumOrId, [](const Value& a) { return AlbumUtil::getIdForAlbum(a); });
  if (id.empty() || !deleteRow(id)) return false;
  notifyUIAboutEntry(0, payload(kPayloadAlbum, Value::array()));
  return operation.result(true);
}

Value MyLibraryDB::deleteAlbumsIfNecessary(const Value& albumIds) {
  const Operation operation(*this);
  if (!Util::isNonEmptyArray(albumIds)) return Value::array();
  WriteBatch batch(db());
  for (const Value& idValue : albumIds) {
    if (!idValue.is_string()) continue;
    const std::string id = idValue.get<std::string>();
    SqliteStatement child = prepare(kFindChild);
    // An album is deleted only when it is known to have no song or video left.
    if (!child || !child.bind(1, id)) continue;
    auto step = child.step();
    // Row means that a child exists, and a failed step proves nothing either way. Only Done, the
    // end of the search without a row, lets the deletion go ahead.
    if (step != SqliteStatement::Step::Done) continue;
    runUpdate(library_sql::kDeleteById, {id});
  }
  batch.commit();
  // Posts the ids that were asked about, whether or not their rows were deleted.
  notifyUIAboutEntry(0, payload(kPayloadAlbum, albumIds));
  return Value::array();
}

// ---- playlists

bool MyLibraryDB::writePlaylist(const Value& playlist, bool touchModified) {
  const std::string id = PlaylistUtil::getIdForPlaylist(playlist);
  // The stored record must have its contents filled in, so they are added when missing. The name,
  // image and other columns are still read from the playlist as given.
  Value stored = PlaylistUtil::isContentsAvailableForPlaylist(playlist) ? playlist
                                                                        : PlaylistUtil::setContentsForPlaylist(playlist);
  const std::string name = PlaylistUtil::getNameForPlaylist(playlist);
  const std::string image = PlaylistUtil::getImageForPlaylist(playlist);
  const std::string blob = serialise(stored, false);
  if (rowExists(id)) {
    if (touchModified) return runUpdate(kUpdatePlaylistTouched, {name, image, blob, now(), id});
    return runUpdate(kUpdatePlaylist, {name, image, blob, id});
  }
  NewRow row;
  row.id = id;
  row.type = LibraryEntityType::Playlist;
  row.name = name;
  row.dateAdded = now();
  // A new row takes its modified time from the playlist itself, even when touchModified is set;
  // only a later update stamps the current time.
  row.lastModified = PlaylistUtil::getUpdatedTimeStampForPlaylist(playlist);
  row.explicitMark = 1;
  row.year = PlaylistUtil::getYearForPlaylist(playlist);
  row.language = PlaylistUtil::getLanguageForPlaylist(playlist);
  row.imageUrl = image;
  row.blob = blob;
  return insertRow(row);
}

void MyLibraryDB::addPlaylistsToDB(const Value& playlists) {
  const Operation operation(*this);
  if (!Util::isNonEmptyArray(playlists)) return;
  std::vector<std::string> ids;
  WriteBatch batch(db());
  for (const Value& playlist : playlists) {
    if (!Util::isNonEmptyDictionary(playlist)) continue;
    const std::string id = PlaylistUtil::getIdForPlaylist(playlist);
    if (id.empty()) continue;
    ids.push_back(id);
    writePlaylist(playlist, false);
  }
  batch.commit();
  notifyUIAboutEntry(0, payload(kPayloadPlaylist, textArray(ids)));
}

bool MyLibraryDB::insertOrUpdatePlaylistToDB(const Value& playlist) {
  const Operation operation(*this);
  if (!Util::isNonEmptyDictionary(playlist)) return false;
  const std::string id = PlaylistUtil::getIdForPlaylist(playlist);
  if (id.empty() || !writePlaylist(playlist, true)) return false;
  notifyUIAboutEntry(0, payload(kPayloadPlaylist, textArray({id})));
  return operation.result(true);
}

void MyLibraryDB::updatePlaylistPlayedTimestamp(const std::string& playlistId) {
  const Operation operation(*this);
  // An update that matches no row still succeeds, so the row is looked for first. Without that
  // test, an unknown playlist would cause a notification.
  if (playlistId.empty() || !rowExists(playlistId)) return;
  if (!runUpdate(kUpdatePlayed, {now(), playlistId})) return;
  notifyUIAboutEntry(0, payload(kPayloadPlaylist, Value::array()));
}

bool MyLibraryDB::removePlaylistFromDB(const Value& playlistOrId) {
  const Operation operation(*this);
  const std::string id =
      idOfArgument(playlistOrId, [](const Value& p) { return PlaylistUtil::getIdForPlaylist(p); });
  if (id.empty() || !deleteRow(id)) return false;
  notifyUIAboutEntry(0, payload(kPayloadPlaylist, textArray({id})));
  return operation.result(true);
}

// ---- shows

MyLibraryDB::ShowWrite MyLibraryDB::writeShow(const Value& item, std::string* idOut) {
  if (!Util::isNonEmptyDictionary(item)) return ShowWrite::Skipped;
  // A saved episode is stored as its show, with the episode as the record.
  const bool episode = SongUtil::getSongType(item) == kEpisodeType;
  Value showData = item;
  std::string id;
  std::string name;
  std::string artists;
  if (episode) {
    id = EpisodeUtil::getShowIdForEpisode(item);
    name = EpisodeUtil::getShowNameForEpisode(item);
    artists = EpisodeUtil::getArtistsForEpisode(item);
  } else {
    Value details = ShowUtil::getDetailsForShow(item);
    // A show may carry its data inside a details part, which then becomes the record and the
    // source of the id and name. Without it the item itself is used.
    if (Util::isNonEmptyDictionary(details)) showData = std::move(details);
    id = ShowUtil::getIdForShow(showData);
    name = ShowUtil::getNameForShow(showData);
    artists = ShowUtil::getArtistsForShow(item);
  }
  if (id.empty()) return ShowWrite::Skipped;
  *idOut = id;
  const std::string blob = serialise(showData, false);
  // Only the record is replaced. Saving a second episode of a stored show swaps in that episode
  // and leaves the show's name, image and time added as they were.
  if (rowExists(id)) return runUpdate(kUpdateShow, {blob, id}) ? ShowWrite::Written : ShowWrite::UpdateFailed;
  NewRow row;
  row.id = id;
  row.type = LibraryEntityType::Show;
  row.name = name;
  row.primaryArtistName = artists;
  row.dateAdded = now();
  row.explicitMark = 1;
  row.year = ShowUtil::getYearForShow(item);
  row.language = ShowUtil::getLanguageForShow(item);
  row.imageUrl = ShowUtil::getImageForShow(item, true);
  row.blob = blob;
  return insertRow(row) ? ShowWrite::Written : ShowWrite::InsertFailed;
}

void MyLibraryDB::addShowsToMyLibrary(const Value& shows) {
  const Operation operation(*this);
  if (!Util::isNonEmptyArray(shows)) return;
  std::vector<std::string> ids;
  WriteBatch batch(db());
  for (const Value& item : shows) {
    std::string id;
    ShowWrite result = writeShow(item, &id);
    // A skipped item has no id to report. A failed update does not end the batch, but a failed
    // insert does, and then nothing is posted.
    if (result == ShowWrite::Skipped) continue;
    ids.push_back(id);
    if (result == ShowWrite::InsertFailed) return;  // rows written before it stay
  }
  if (!batch.commit()) return;
  notifyUIAboutEntry(0, payload(kPayloadShow, textArray(ids)));
}

bool MyLibraryDB::addShowToMyLibrary(const Value& show) {
  const Operation operation(*this);
  std::string id;
  if (writeShow(show, &id) != ShowWrite::Written) return false;
  notifyUIAboutEntry(0, payload(kPayloadShow, textArray({id})));
  return operation.result(true);
}

bool MyLibraryDB::removeShowFromDB(const Value& showOrId) {
  const Operation operation(*this);
  const std::string id = idOfArgument(showOrId, [](const Value& s) {
    // An episode is stored under its show's id, so passing an episode removes the row of the whole
    // show.
    return MediaUtil_n::mediaType(s) == MediaTypes::Episode ? EpisodeUtil::getShowIdForEpisode(s)
                                                            : ShowUtil::getIdForShow(s);
  });
  if (id.empty() || !deleteRow(id)) return false;
  notifyUIAboutEntry(0, payload(kPayloadShow, textArray({id})));
  return operation.result(true);
}

// ---- purge

bool MyLibraryDB::purgeMyLibraryDB() {
  const Operation operation(*this);
  if (!runUpdate(kPurge, {})) return false;
  // The copies and page cursors describe rows that no longer exist. They are cleared only after
  // the delete succeeds, so a failed purge leaves them matching the table.
  songs_ = MemoryCopy{};
  videos_ = MemoryCopy{};
  pageCursors_.clear();
  notifyUIAboutEntry(0, payload("", Value::array()));
  return operation.result(true);
}

}  // namespace melvo
