/*
 * Lets analytics tests record events in a world they drive themselves and then check the rows that
 * reached the database. SetUp installs the analytics layer and registers the fakes; a test records
 * through store() or quietStore() and reads back with rows(), rowsNamed() or eventNames(). Those
 * readers first let the world settle and flush the store, then open the file with a second
 * connection, so a test compares what was stored and not what is still queued.
 */
#pragma once
// Shared fixture of the analytics tests: a deterministic World with the event entry installed,
// fakes of the content model and of the module feeds, and readers of the stored rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/analytics_install.h"
#include "analytics/analytics_ports.h"
#include "analytics/event_entry.h"
#include "analytics/melvo_analytics.h"
#include "foundation/ciphers.h"
#include "foundation/content_port.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "service/api_url.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo::test {

// A content model that reads plain records: "type" words, "id"/"entity_id",
// "title"/"name"/"entity_name", "playlist_kind", "show_details", "localmediapath".
class FakeContent : public ContentPort {
 public:
  // The fallbacks in idFor and titleFor count on an absent field coming back as an empty string.
  static std::string text(const Value& v, const char* key) { return Util::checkAndReturnString(Util::get(v, key)); }
  std::string getIdForChannel(const Value& c) override { return text(c, "id"); }
  int channelType(const Value&) override { return 0; }
  bool isChannelFeatured(const Value&) override { return false; }
  std::string getUserFirstnameFromMediaObject(const Value&) override { return ""; }
  std::string getUserLastnameFromMediaObject(const Value&) override { return ""; }
  std::string getUsernameFromMediaObject(const Value&) override { return ""; }
  // Only three codes have a display name here; others give an empty string, even those that
  // getMediaTypeFromTypeStr can return, such as 20 for a playlist.
  std::string getMediaTypeDisplayString(int t) override {
    switch (t) {
      case 10: return "Song";
      case 11: return "Album";
      case 41: return "Podcast";
      default: return "";
    }
  }
  int getMediaTypeFromTypeStr(std::string_view s) override {
    // The match is exact and case-sensitive: "song" gives 10, while "Song" matches no entry and
    // gives 0.
    static const std::pair<const char*, int> kTypes[] = {
        {"song", 10}, {"album", 11}, {"playlist", 20}, {"chart", 21}, {"mix", 22}, {"artist", 30}, {"user", 31},
        {"episode", 40}, {"show", 41}, {"channel", 50}, {"radio_station", 60}, {"video", 70}};
    for (auto& [name, code] : kTypes) {
      if (s == name) return code;
    }
    return 0;
  }
  // Not a full inverse of getMediaTypeFromTypeStr: "album" becomes 11 there, but 11 becomes an
  // empty string here.
  std::string getMediaTypeString(int t) override {
    switch (t) {
      case 10: return "song";
      case 40: return "episode";
      default: return "";
    }
  }
  int mediaType(const Value& m) override { return getMediaTypeFromTypeStr(text(m, "type")); }
  // A song, code 10, counts as having video as soon as its video_url is a non-empty string; a
  // record of type "video" needs no address.
  bool hasVideo(const Value& m) override { return mediaType(m) == 70 || Util::isNonEmptyString(Util::get(m, "video_url")); }
  std::string headerTitleFor(const Value& s) override { return text(s, "title"); }
  std::string idFor(const Value& m) override {
    std::string id = text(m, "id");
    // "id" wins when both are present; "entity_id" is read only when "id" is empty.
    return id.empty() ? text(m, "entity_id") : id;
  }
  std::string titleFor(const Value& m) override {
    // The order of the keys is the order of preference, and empty text is skipped: an empty
    // "title" with a "name" of "A" gives "A".
    for (const char* key : {"title", "name", "entity_name"}) {
      std::string t = text(m, key);
      if (!t.empty()) return t;
    }
    return "";
  }
  int getPlaylistType(const Value& p) override { return static_cast<int>(Util_n::intFrom(Util::get(p, "playlist_kind"))); }
  Value getDetailsForShow(const Value& s) override {
    const Value* d = Util::get(s, "show_details");
    // Falls back to an empty object, so the caller gets a dictionary even when the details are
    // missing, empty or of another kind.
    return Util::isNonEmptyDictionary(d) ? *d : Value::object();
  }
  std::string getIdForSong(const Value& s) override { return text(s, "id"); }
  std::string getImageStringForSong(const Value&) override { return ""; }
  std::string getSongType(const Value& s) override { return text(s, "type"); }
  bool isSongAvailableForPlay(const Value&) override { return true; }
  bool localPathExistsForSong(const Value& s) override { return Util::isNonEmptyString(Util::get(s, "localmediapath")); }
  void checkIfShortieUpdated(std::uint64_t) override {}
  void checkIfVideoMappingUpdated(std::uint64_t) override {}
};

// Section layout codes from "type"; a few tracking names.
class FakeFeeds : public ModuleFeedsPort {
 public:
  int typeFor(const Value& section) override {
    const Value* t = Util::get(section, "type");
    // Goes through double and drops the fraction, so 100 and 100.0 both give 100. A missing or
    // non-numeric type gives 0, which getSectionTypeStringFromEnum turns into an empty string.
    return t && t->is_number() ? static_cast<int>(t->get<double>()) : 0;
  }
  std::string getSectionTypeStringFromEnum(int code) override {
    switch (code) {
      case 100: return "Cells_Standard";
      case 1100: return "SS_Basic_Double";
      case 4000: return "SS_MultipleItems";
      default: return "";
    }
  }
};

// One stored row, as the table holds it.
struct StoredRow {
  std::int64_t id = 0;
  // Optional, so that a missing value can be told from empty text; eventNames shows a missing
  // event as "<null>".
  std::optional<std::string> event, songid;
  std::int64_t ts = 0;
  std::optional<std::string> state, promode, connection_state, app_state, tz;
};

// Reads the table with a connection of its own (after the store's queued work is done).
inline std::vector<StoredRow> readRows(const std::filesystem::path& file) {
  std::vector<StoredRow> rows;
  auto db = platform::SqliteDatabase::open(file, platform::SqliteDatabase::ReadWrite);
  // A file that can't be opened and a query that can't be prepared both read as no rows, so a test
  // expecting none sees the same result as with an empty table.
  if (!db) return rows;
  auto s = db->prepare("SELECT * FROM stats ORDER BY id");
  if (!s) return rows;
  while (s.step() == platform::SqliteStatement::Step::Row) {
    StoredRow r;
    // Columns are matched by name, so their order in the table doesn't matter. An unknown column
    // is ignored, and an absent one leaves the field at its default.
    for (int c = 0; c < s.columnCount(); ++c) {
      std::string n = s.columnName(c);
      if (n == "id") r.id = s.columnInt64(c);
      if (n == "event") r.event = s.columnText(c);
      if (n == "songid") r.songid = s.columnText(c);
      if (n == "ts") r.ts = s.columnInt64(c);
      if (n == "state") r.state = s.columnText(c);
      if (n == "promode") r.promode = s.columnText(c);
      if (n == "connection_state") r.connection_state = s.columnText(c);
      if (n == "app_state") r.app_state = s.columnText(c);
      if (n == "tz") r.tz = s.columnText(c);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  test::DrivenWorld& world() { return tw.world(); }

  void SetUp() override { installFakes(); }

  // After a restart the new World needs its ports again.
  void installFakes() {
    installAnalytics(world());
    // The fixture keeps the fakes, so after a restart the new World gets the same two objects and
    // not fresh ones.
    world().setService<ContentPort>(content);
    world().setService<ModuleFeedsPort>(feeds);
    // No test reaches a real server: uploads go to a closed loopback port unless a test
    // points them at its local service.
    ApiHosts::setApiServerHostName("http://127.0.0.1:9");
  }

  MelvoAnalytics& store() { return MelvoAnalytics::sharedAnalytics(); }
  // The store with its upload timer off (for tests that move the clock by hours).
  MelvoAnalytics& quietStore() {
    MelvoAnalytics& s = store();
    s.setUploadTimerEnabled(false);
    return s;
  }
  std::filesystem::path dbPath() { return world().service<platform::Sandbox>().documents() / "statsDb.sql"; }

  std::vector<StoredRow> rows() {
    // The order matters: running the world lets pending tasks record their events, flushing
    // completes the store's writes, and only then is the file read.
    world().runUntilIdle();
    store().flush();
    return readRows(dbPath());
  }
  std::vector<StoredRow> rowsNamed(const std::string& event) {
    std::vector<StoredRow> out;
    for (auto& r : rows()) {
      // An empty optional never equals a string, so rows without an event are left out whatever
      // name is asked for.
      if (r.event == event) out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> eventNames() {
    std::vector<std::string> out;
    for (auto& r : rows()) out.push_back(r.event.value_or("<null>"));
    return out;
  }

  // Members are destroyed in reverse order, so tw goes first and the fixture still holds both
  // fakes while it is torn down.
  std::shared_ptr<FakeContent> content = std::make_shared<FakeContent>();
  std::shared_ptr<FakeFeeds> feeds = std::make_shared<FakeFeeds>();
  TestWorld tw;
};

}  // namespace melvo::test
