/*
 * Builds the records and the base class that the library tests share. The free functions return a
 * fresh value on each call, which a test may change before handing it to the store. LibraryTest
 * then looks at results by two routes: columns through its own SQLite connection, independent of
 * the store's readers and in-memory copies, and posts through the recording started in SetUp.
 * Because updates() empties that recording, a test calls it once before the step it is interested
 * in and once after.
 */
#pragma once
// Records of the shapes the service sends, a store on a fresh sandbox, a second connection to
// look at the file directly, and the library-updated posts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/library_db.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/sqlite.h"
#include "support/test_world.h"

namespace melvo::test {

// The artist ids go under more_info.artistMap.primary_artists and the album id under
// more_info.album_id. The writers' tests expect these in the primary_artist_id and parent_id
// columns, so a changed default here changes what they see.
inline Value songRecord(const std::string& id, const std::string& title, std::vector<std::string> artistIds = {"ar1"},
                        const std::string& albumId = "al1", const std::string& type = "song",
                        const std::string& year = "2020") {
  // Starting from an array keeps the field a list, even when a test passes no artists.
  Value primary = Value::array();
  for (const auto& a : artistIds) primary.push_back(Value{{"id", a}, {"name", "Artist " + a}});
  return Value{{"id", id},
               {"title", title},
               {"type", type},
               {"year", year},
               {"language", "english"},
               {"image", "https://img.example/" + id + ".jpg"},
               {"more_info",
                {{"album_id", albumId}, {"album", "Album " + albumId}, {"artistMap", {{"primary_artists", primary}}}}}};
}

// Differs from a song only in its type. The album id is open to the caller, since a video can be
// the child that keeps an album.
inline Value videoRecord(const std::string& id, const std::string& title, const std::string& albumId = "al1") {
  return songRecord(id, title, {"ar1"}, albumId, "video");
}

// The artist's name is stored under title, while the artist entries inside a song use name.
inline Value artistRecord(const std::string& id, const std::string& name) {
  return Value{{"id", id}, {"title", name}, {"type", "artist"}, {"image", "https://img.example/" + id + ".jpg"}};
}

// Unlike a song, an album gives its artist as plain text under artists; the writers' tests find it
// in primary_artist_name.
inline Value albumRecord(const std::string& id, const std::string& title) {
  return Value{{"id", id},       {"title", title}, {"type", "album"},
               {"year", "2019"}, {"artists", "Artist ar1"},
               {"image", "https://img.example/" + id + ".jpg"},
               {"more_info", {{"song_count", "3"}, {"rights", {{"code", "1"}}}}}};
}

// A lastUpdated of 0 leaves the key out, which makes a playlist without a time of its own.
// Otherwise std::to_string writes six decimals: 1700000000.4 becomes "1700000000.400000".
inline Value playlistRecord(const std::string& id, const std::string& title, double lastUpdated = 0) {
  Value more = {{"contents", "s1,s2"}};
  if (lastUpdated > 0) more["last_updated"] = std::to_string(lastUpdated);
  return Value{{"id", id}, {"title", title}, {"type", "playlist"}, {"image", "https://img.example/p.jpg"},
               {"more_info", more}};
}

inline Value showRecord(const std::string& id, const std::string& title) {
  return Value{{"id", id}, {"title", title}, {"type", "show"}, {"image", "https://img.example/" + id + ".jpg"},
               {"more_info", {{"square_image", "https://img.example/sq.jpg"}}},
               {"perma_url", "https://example/show/" + id}};
}

// The show's id and title sit in more_info and there is no image, so a writer that wants the show
// has to look there and not at the episode's own id.
inline Value episodeRecord(const std::string& id, const std::string& showId, const std::string& showTitle) {
  return Value{{"id", id},
               {"title", "Episode " + id},
               {"type", "episode"},
               {"more_info", {{"show_id", showId}, {"show_title", showTitle}}}};
}

// Appending one by one gives a list for any number of items, so a single record is never taken for
// the list itself.
inline Value records(std::initializer_list<Value> items) {
  Value out = Value::array();
  for (const auto& i : items) out.push_back(i);
  return out;
}

class LibraryTest : public WorldTest {
 protected:
  MyLibraryDB& db() { return world().service<MyLibraryDB>(); }

  // A connection of the test's own to the store's file (which the store makes on its first call).
  platform::SqliteDatabase& raw() {
    // Opened on first use and kept for the rest of the test, so the column helpers share one
    // connection.
    if (!raw_) {
      db().isOpen();
      raw_ = platform::SqliteDatabase::open(db().databasePath());
    }
    return *raw_;
  }
  // One integer or text of the row with the id (nullopt when the row or the value is missing).
  std::optional<std::int64_t> intColumn(const std::string& column, const std::string& id) {
    // A placeholder can stand for a value but not for a column name, so the column is joined into
    // the text and must be a literal from the test. A misspelt column fails to prepare and gives
    // nullopt, the same answer as a missing row.
    auto s = raw().prepare("SELECT " + column + " FROM myLibrary WHERE id = ?");
    if (!s || !s.bind(1, id) || s.step() != platform::SqliteStatement::Step::Row || s.isNull(0)) return std::nullopt;
    return s.columnInt64(0);
  }
  std::optional<std::string> textColumn(const std::string& column, const std::string& id) {
    auto s = raw().prepare("SELECT " + column + " FROM myLibrary WHERE id = ?");
    if (!s || !s.bind(1, id) || s.step() != platform::SqliteStatement::Step::Row) return std::nullopt;
    return s.columnText(0);
  }
  std::int64_t rowCount() {
    auto s = raw().prepare("SELECT count(*) FROM myLibrary");
    // -1 can't be mistaken for a real count, so a failed query breaks a comparison with 0.
    return s && s.step() == platform::SqliteStatement::Step::Row ? s.columnInt64(0) : -1;
  }

  // The library-updated posts delivered so far (runs the main loop first).
  std::vector<Value> updates() {
    world().runUntilIdle();
    std::vector<Value> out;
    for (const auto& n : world().notifications().recorded()) {
      if (n.name == MyLibraryDB::kUpdatedNotification) out.push_back(n.userInfo);
    }
    // Clears the whole recording, including posts with other names that were skipped above. A
    // second call with nothing in between returns an empty list.
    world().notifications().clearRecorded();
    return out;
  }

  // Recording starts before the test body, so even a test's first write is caught. A subclass with
  // a SetUp of its own has to call this one.
  void SetUp() override { world().notifications().startRecording(); }

  static std::vector<std::string> ids(const Value& list) {
    // An item without an id shows up as "?" and keeps its place, so a comparison fails visibly
    // instead of the list being shorter.
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.value("id", std::string("?")));
    return out;
  }
  static std::vector<std::string> ids(const SharedRecords& list) { return ids(valuesOf(list)); }
  static std::vector<std::string> titles(const SharedRecords& list) { return titles(valuesOf(list)); }
  static std::vector<std::string> titles(const Value& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.value("title", std::string("?")));
    return out;
  }

 private:
  std::unique_ptr<platform::SqliteDatabase> raw_;
};

}  // namespace melvo::test
