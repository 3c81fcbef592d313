#pragma once
// MyLibraryDB: the on-device store of the user's personal library, one SQLite file
// (Documents/myLibrary.sql) with one table `myLibrary`. It knows nothing of the service: the
// facade (MyLibraryManager) calls it from its serial queue. Rows hold the songs, videos,
// albums, artists, playlists and shows the user saved and the items that came along with them
// (`explicit` 0); song and video rows are also kept as in-memory copies once a full read or a
// paging by name has seen them all, and the writers keep those copies in step.
//
// Every statement binds its values; no value is ever written into statement text. Reads hand
// out new values the caller owns, except the full read of the songs: it hands out the records
// of the song copy themselves, shared and never changed (library_records.h). No method throws;
// failures give the neutral answer each method names.
//
// Not thread-safe by itself: the in-memory copies are plain fields, so calls must not overlap
// (the facade's queue sees to that). The file is opened by the first call that needs it, not
// when the store is made: the facade asks for that on its queue as soon as it exists, so the
// opening (a seed copy, a check, perhaps a migration and its syncs) stays off the caller's
// thread and every call queued after it finds the store open.
#include <atomic>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/library_records.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class SqliteDatabase;
class SqliteStatement;
class StoreConnection;
}  // namespace platform

// The values of the `type` column.
namespace LibraryEntityType {
inline constexpr int Song = 0;
inline constexpr int Playlist = 1;
inline constexpr int Album = 2;
inline constexpr int Artist = 3;
inline constexpr int Show = 4;
inline constexpr int Video = 5;
inline constexpr int Episode = 6;
inline constexpr int NotStored = 100;
}  // namespace LibraryEntityType

class MyLibraryDB {
 public:
  static constexpr const char* kDatabaseFileName = "myLibrary.sql";
  // The empty library shipped with the application, copied in place on first launch.
  static constexpr const char* kSeedResource = "seed/myLibrary.sql";
  static constexpr const char* kUpdatedNotification = "com.melvo.mylibrary.Updated";
  static constexpr const char* kSongObjectVersionKey = "song_object_version";
  static constexpr const char* kNullText = "<null>";
  static constexpr const char* kLogDomain = "library.db";

  static constexpr int kLetterPageSize = 20;
  static constexpr int kNamePageSize = 100;
  static constexpr int kNameRangeSize = 5000;
  static constexpr int kListLimit = 1000;

  explicit MyLibraryDB(platform::World& world);
  ~MyLibraryDB();
  MyLibraryDB(const MyLibraryDB&) = delete;
  MyLibraryDB& operator=(const MyLibraryDB&) = delete;

  // The World's one store.
  static MyLibraryDB& sharedDB();

  // ---- file, schema, migration
  const std::filesystem::path& databasePath() const { return databasePath_; }
  // Whether the connection is open with a usable table (opening the file if no call has yet).
  bool isOpen() const;
  // Copies the seed file in place when no database file exists (a failed copy is ignored).
  void createMyLibraryDatabase();
  // Migrates an existing table, creates a missing one.
  void checkAndCreateMyLibraryTable();
  // Only the store's own column names are accepted (anything else answers false / does nothing).
  bool checkIfColumnExists(const std::string& column);
  void AddNewColumnsIntoDB();
  void addColumn(const std::string& column);
  // MediaType -> LibraryEntityType (100 for anything not stored).
  static int getDBMediaType(int mediaType);
  // Posts "com.melvo.mylibrary.Updated" with the payload, later, on the main queue.
  void notifyUIAboutEntry(int entry, const Value& userInfo);

  // ---- writes
  bool addSongsToDB(const Value& songs, bool explicitAction);
  bool addVideosToDB(const Value& videos, bool explicitAction);
  bool addSongToDB(const Value& song);
  bool addVideoToDB(const Value& video);
  bool updateSongToDB(const Value& song);
  bool removeSongsFromDB(const Value& songs, bool explicitAction);
  bool removeVideosFromDB(const Value& videos, bool explicitAction);
  void removeSongFromDB(const Value& song);
  void removeMediaFromDB(const Value& video);
  // `songCountDict`: artist id -> count as decimal text; nullptr for none.
  void addArtistsToDB(const Value& artists, bool explicitAction, const Value* songCountDict);
  // Counts the song for each of its artists that has a row; answers the artists without one.
  Value checkExistingArtistsInDB(const Value& artists, const Value& song);
  void removeArtistsFromDB(const Value& artistIds, bool explicitAction);
  bool addAlbum(const Value& album, bool explicitAction);
  bool addAlbumToDB(const Value& albums);
  void addAlbumsToDB(const Value& albums, bool explicitAction);
  // An album id (text) or an album item.
  bool removeAlbumFromDB(const Value& albumOrId);
  // Deletes the given albums that no song or video row names as parent; answers [].
  Value deleteAlbumsIfNecessary(const Value& albumIds);
  void addPlaylistsToDB(const Value& playlists);
  bool insertOrUpdatePlaylistToDB(const Value& playlist);
  void updatePlaylistPlayedTimestamp(const std::string& playlistId);
  // A playlist id (text) or a playlist item.
  bool removePlaylistFromDB(const Value& playlistOrId);
  void addShowsToMyLibrary(const Value& shows);
  bool addShowToMyLibrary(const Value& show);
  // A show id (text), a show item or an episode item (its show is removed).
  bool removeShowFromDB(const Value& showOrId);
  bool purgeMyLibraryDB();

  // ---- reads: letter index (pages of 20 in letter order: ASCII letters, digits, the rest)
  Value getMediasFromIndex(int offset, int mediaType);
  Value getSongsFromIndex(int offset);
  Value getVideosFromIndex(int offset);
  Value getAlbumsFromIndex(int offset);
  Value getArtistsFromIndex(int offset);
  Value getShowsFromIndex(int offset);
  // First character -> count as decimal text; digits summed under "#".
  Value getMediaCountGroupedByIndices(int mediaType);
  Value getSongCountGroupedByIndices();
  Value getAlbumCountGroupedByIndices();
  Value getArtistCountGroupedByIndices();
  Value getShowCountGroupedByIndices();
  Value getAlphaIndex(int entityType);

  // ---- reads: lists, lookups, counts
  Value getArtistsFromDB();
  // nullopt for an empty id; {} when there is no row.
  std::optional<Value> getArtistFromDB(const std::string& artistId);
  Value getExplicitIdsforArtist();
  Value getAlbumsFromDB();
  std::optional<Value> getSingleAlbum(const std::string& albumId);
  Value getExplicitIdsforAlbums();
  bool checkIfAlbumExistsInDB(const std::string& id);
  Value getPlaylistFromDB();
  std::optional<Value> getSinglePlaylist(const std::string& playlistId);
  Value getAllPlaylistForSync();
  // more_info.contents of a playlist, else "" (reads only its argument).
  static std::string getContentsForPlaylist(const Value& playlist);
  Value getShowFromDB();
  std::optional<Value> getSingleShow(const std::string& showId);
  Value getSongsFromAlbum(const std::string& albumId);
  std::int64_t getSongsCountForAlbumFromDB(const std::string& albumId);
  std::int64_t getMediaCountForAlbumFromDB(const std::string& albumId, int mediaType);
  // Songs whose primary artists include the artist, newest year first.
  Value getSongsForArtistInDB(const std::string& artistId);
  Value checkExistingSongsInDB(const Value& songs);
  Value getIdsforEntryType(int entityType);
  // -1 when the rows cannot be counted.
  std::int64_t getEntityCount(int entityType);
  std::int64_t getMediaCount(int mediaType);
  bool isEntityAvailable(const std::string& id);
  // Rows of the type whose name contains the text (ASCII letters without regard to case).
  Value searchItemFromDB(const std::string& text, int entityType);

  // ---- reads served from the in-memory copies once they are complete
  // Every song: in table order when read from the table (which loads the copy), in the copy's
  // order by title once loaded. The records are the copy's own, shared: none is copied.
  SharedRecords getSongsFromDB();
  Value getMediaFromDB(int mediaType);
  Value getAllSongIdsFromDB();
  Value getAllMediaIdsFor(int mediaType);
  Value getSongsFromIdsInDB(const Value& ids);
  Value getMediaFromIdsInDB(const Value& ids, int mediaType);
  std::optional<Value> getSingleSong(const std::string& songId);
  // {} for an empty id or a type that is not stored; nullopt when there is no such item.
  std::optional<Value> getSingleMedia(const std::string& id, int mediaType);
  std::int64_t getSongsCount();
  // The next page by name (100) after `after` (nullopt: start over). Continuing with the name of
  // the last item of the previous page carries on exactly after that item, so items whose
  // names tie are neither skipped nor repeated.
  Value getNextSongsFromDB(const std::optional<std::string>& after);
  Value getNextSongsFromDB(const std::optional<std::string>& after, const std::optional<std::string>& till);
  // nullopt for a type that is not stored.
  std::optional<Value> getNextMediaFromDB(const std::optional<std::string>& after, int mediaType);
  std::optional<Value> getNextMediaFromDB(const std::optional<std::string>& after,
                                          const std::optional<std::string>& till, int mediaType);
  std::optional<Value> fetchLibrarySongFromID(const std::string& id, bool updateCache);
  std::optional<Value> fetchLibraryVideoFromID(const std::string& id, bool updateCache);

  // Whether the song (video) copy is complete and serves reads (tests, diagnostics).
  bool songsLoaded() const { return songs_.loaded; }
  bool videosLoaded() const { return videos_.loaded; }

  // The last good copy of the file, which a damaged file is made again from. Changes are counted
  // (`changes`, from any thread) and `onChange`, when set, hears of each; keepLastGoodCopy takes
  // the copy when anything changed since the last one (on the store's queue).
  std::uint64_t changes() const { return changes_.load(); }
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  bool keepLastGoodCopy();
  // At open: takes the copy when there is none or it is older than the file (the last run ended
  // before it could take one), so the copy is of a file that just passed its check.
  bool keepLastGoodCopyIfBehind();

 private:
  struct Row;
  struct NewRow;
  struct LookupResult;
  class WriteBatch;
  // An in-memory entry with the row number it came from (the tie-break of the name order). The
  // record is shared with the lists handed out, so an edit puts a new record in place instead
  // of changing this one.
  struct MemoryEntry {
    std::shared_ptr<const Value> item;
    std::int64_t seqnum = 0;
  };
  // An entry's place in the order by name: (name without ASCII case, row number) and where the
  // entry stands in the copy's list.
  struct NameKey {
    std::string name;
    std::int64_t seqnum = 0;
    std::size_t at = 0;
  };
  struct MemoryCopy {
    bool loaded = false;                             // complete: reads are served from it
    std::optional<std::vector<MemoryEntry>> list;    // nullopt: absent
    // The list in the order by name, made by the first page that needs it and dropped by every
    // edit of the list (nullopt: not made).
    std::optional<std::vector<NameKey>> byName;
  };
  // Where the previous page by name ended, so the next one can go on from that exact row.
  struct PageCursor {
    std::string name;
    std::int64_t seqnum = 0;
  };
  enum class Kind { Song, Video };

  // Writes the rows the copies held into the file made after damage, those it does not have.
  void writeHeldRows(const std::vector<std::pair<Kind, MemoryEntry>>& held);
  // Opening: through the store connection, with the table made or migrated on each new file.
  void open();
  platform::SqliteDatabase* db() const;
  bool prepareTable(platform::SqliteDatabase& db);
  void migrateColumns(platform::SqliteDatabase& db);
  void addColumnTo(platform::SqliteDatabase& db, const std::string& column);
  void ensureTypeIndex(platform::SqliteDatabase& db);
  // Damage met during a run. Every public call is one operation (nested calls join it): a
  // write answers false when any statement met damage or an I/O error of the file, and when the
  // outermost call ends the file is set aside, its readable rows move to a new one, the copies
  // are dropped, the screens told and a new sync asked for.
  class Operation;
  bool fileFailed() const;
  void recoverIfDamaged();
  // Statements.
  platform::SqliteStatement prepare(const char* sql);
  // A statement kept prepared from call to call, by its text (one of the store's constants),
  // reset and its values cleared; nullptr when it cannot be prepared. For the reads a screen
  // repeats (a page by name per page shown): preparing costs as much as reading a page's index.
  // Each use is one whole run, and its user resets it when done, so no read left part-way
  // holds the file; the next use finds it reset in any case.
  platform::SqliteStatement* kept(const char* sql);
  LookupResult lookup(const std::string& id);
  bool rowExists(const std::string& id);
  bool insertRow(const NewRow& row, std::int64_t* seqnum = nullptr);
  // Deletes the row with the id (none there is no failure); false when the statement failed.
  bool deleteRow(const std::string& id);
  bool runUpdate(const char* sql, const std::vector<Value>& values, int* changed = nullptr);
  bool bindValues(platform::SqliteStatement& statement, const std::vector<Value>& values);
  // Rows of a prepared select, each read by `read` (the whole row when null); false when a step
  // failed.
  template <class F>
  bool eachRow(platform::SqliteStatement& statement, F&& onRow, Row (*read)(const platform::SqliteStatement&) = nullptr);
  // The entries `entryOf` makes of the rows (with an id) a select gives for the bound values.
  template <class Entry, class... Args>
  Value rowsAsList(const char* sql, Entry&& entryOf, const Args&... values);
  // Row decoding.
  std::optional<Value> decodeBlob(const Row& row);
  std::optional<Value> mediaEntry(const Row& row, bool withAddedTime);
  Value artistEntry(const Row& row);
  Value albumEntry(const Row& row);
  Value showEntry(const Row& row);
  std::optional<Value> playlistEntry(const Row& row);
  std::string serialise(const Value& item, bool withSongVersion) const;
  double now() const;
  // Shared bodies.
  MemoryCopy& copyOf(Kind kind) { return kind == Kind::Song ? songs_ : videos_; }
  // The new row of a song or video item.
  NewRow mediaRow(const Value& item, const std::string& id, int type, bool explicitMark);
  bool addMediaBatch(const Value& items, bool explicitAction, Kind kind);
  bool addSingleMedia(const Value& item, Kind kind);
  bool removeMediaBatch(const Value& items, Kind kind);
  void removeSingleMedia(const Value& item, Kind kind);
  bool writeAlbum(const Value& album, bool explicitAction);
  bool writePlaylist(const Value& playlist, bool touchModified);
  enum class ShowWrite { Written, UpdateFailed, InsertFailed, Skipped };
  ShowWrite writeShow(const Value& item, std::string* idOut);
  Value letterPage(int entityType, int offset);
  Value letterCounts(int entityType);
  SharedRecords fullLoad(int entityType);
  Value idsOf(int entityType);
  Value itemsWithIds(const Value& ids, int entityType);
  std::optional<Value> singleItem(const std::string& id, int entityType);
  std::int64_t countOf(int entityType);
  Value pageByName(const std::optional<std::string>& after, const std::optional<std::string>& till, int entityType);
  // The copy's order by name (made when absent).
  const std::vector<NameKey>& nameOrder(MemoryCopy& copy);
  // The table's index of the order by name, made once per open store (pages read from the
  // table go straight to their first row instead of sorting the kind's rows).
  void ensureNameIndex();
  // Memory copy edits.
  void insertSorted(MemoryCopy& copy, MemoryEntry entry);
  std::optional<MemoryEntry> takeEntry(MemoryCopy& copy, const std::string& id);
  void dropEntries(MemoryCopy& copy, const std::vector<std::string>& ids);
  static SharedRecords recordsOf(const std::vector<MemoryEntry>& entries);
  std::optional<Value> fetchFromCopy(MemoryCopy& copy, const std::string& id, bool updateCache);
  MemoryCopy* copyForType(int entityType);

  platform::World& world_;
  std::filesystem::path databasePath_;
  std::filesystem::path seedPath_;
  // Set by open(), run once by the first db() (from any thread: a second caller waits for it).
  mutable std::once_flag opened_;
  std::unique_ptr<platform::StoreConnection> store_;
  bool tableReady_ = false;
  void noteChanged();
  std::atomic<std::uint64_t> changes_{0};
  std::uint64_t changesCopied_ = 0;
  std::function<void()> onChange_;
  int operationDepth_ = 0;
  MemoryCopy songs_;
  MemoryCopy videos_;
  std::map<int, PageCursor> pageCursors_;
  bool nameIndexReady_ = false;
  // The statements kept(): made on the connection of store_ (declared after it, so finalised
  // before it closes) and dropped before that connection is replaced.
  std::map<const char*, platform::SqliteStatement> keptStatements_;
};

}  // namespace melvo
