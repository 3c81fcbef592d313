// Old-format stored songs into the current shape (SongUtil::conformSongToNewFormatIfRequired).
//
// Songs were once stored flat: album, rights, media addresses and artist names at the top
// level, artists as comma-separated name lists with a name-to-id map ("artistMap") beside
// them. Records read back from storage pass through here before any accessor reads them.
//
// Decisions:
//  - a record that has a title but no old "song" key keeps its title;
//  - names are trimmed before they are de-duplicated, and keep the order of the name list, so
//    "A, B, A" gives two artists, in a stable order;
//  - music directors get the role "music", the role every music-director reader looks for.
#include <algorithm>
#include <string>
#include <vector>

#include "content/record_reading.h"
#include "content/song_util.h"
#include "foundation/text_helpers.h"

namespace melvo::SongUtil {

namespace {

struct MovedKey {
  const char* from;
  const char* to;
};

constexpr MovedKey kMovedKeys[] = {
    {"album", "album"},
    {"album_url", "album_url"},
    {"albumid", "album_id"},
    {"rights", "rights"},
    {"encrypted_media_path", "encrypted_media_path"},
    {"encrypted_media_url", "encrypted_media_url"},
    {"duration", "duration"},
    {"origin", "origin"},
};

enum class ArtistList { General, Primary, Featured };

struct NameListKey {
  const char* key;
  ArtistList list;
  const char* role;
  std::vector<const char*> removed;
};

const std::vector<NameListKey>& nameListKeys() {
  static const std::vector<NameListKey> kKeys = {
      {"singers", ArtistList::General, "singer", {"singers"}},
      // The starring list stays in the record; the old "starred" flag goes.
      {"starring", ArtistList::General, "starring", {"starred"}},
      {"music", ArtistList::General, "music", {"music", "music_id"}},
      {"primary_artists", ArtistList::Primary, "primary_artists", {"primary_artists", "primary_artists_id"}},
      {"featured_artists", ArtistList::Featured, "featured_artists", {"featured_artists", "featured_artists_id"}},
  };
  return kKeys;
}

// The trimmed, non-empty, distinct names of a comma-separated list, in list order.
std::vector<std::string> namesOf(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    std::string name = Util_n::trimWhitespace(text.substr(start, end - start), true);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

void convertArtists(Value& song, Value& moreInfo) {
  const Value* map = Read::member(song, "artistMap");
  if (map == nullptr || !map->is_object()) return;
  const Value oldMap = *map;
  Value general = Value::array();
  Value primary = Value::array();
  Value featured = Value::array();
  for (const NameListKey& source : nameListKeys()) {
    if (!song.contains(source.key)) continue;
    const Value& names = song[source.key];
    if (names.is_string()) {
      for (const std::string& name : namesOf(names.get_ref<const std::string&>())) {
        const Value* id = Read::member(oldMap, name);
        if (id == nullptr) continue;
        Value entry = {{"id", Read::idText(id)}, {"image", ""}, {"name", name}, {"role", source.role}};
        Value& list = source.list == ArtistList::General ? general
                      : source.list == ArtistList::Primary ? primary
                                                           : featured;
        list.push_back(std::move(entry));
      }
    }
    for (const char* key : source.removed) song.erase(key);
  }
  moreInfo["artistMap"] = {{"artists", std::move(general)},
                           {"primary_artists", std::move(primary)},
                           {"featured_artists", std::move(featured)}};
}

// A value worth keeping: anything but null and the empty text.
bool hasContent(const Value* v) {
  return v != nullptr && !v->is_null() && !(v->is_string() && v->get_ref<const std::string&>().empty());
}

void convertOldRecord(Value& song) {
  Value moreInfo = Value::object();
  for (const MovedKey& moved : kMovedKeys) {
    auto it = song.find(moved.from);
    if (it == song.end()) continue;
    moreInfo[moved.to] = *it;
    song.erase(it);
  }
  if (!moreInfo.contains("origin")) moreInfo["origin"] = "none";

  convertArtists(song, moreInfo);

  if (hasContent(Read::member(song, "label"))) {
    moreInfo["label"] = song["label"];
    song.erase("label");
  } else {
    song["label"] = "";
  }
  if (hasContent(Read::member(song, "320kbps"))) {
    moreInfo["320kbps"] = song["320kbps"];
    song.erase("320kbps");
  } else {
    moreInfo["320kbps"] = "false";
  }
  if (song.contains("cache_state")) {
    moreInfo["cache_state"] = song["cache_state"];
    song.erase("cache_state");
  } else {
    moreInfo["cache_state"] = 1;
  }
  if (song.contains("song")) {
    song["title"] = song["song"];
    song.erase("song");
  } else if (!song.contains("title")) {
    song["title"] = "";
  }
  moreInfo["starred"] = "false";
  song["more_info"] = std::move(moreInfo);
}

void fillIfMissing(Value& song, const char* key, Value value) {
  if (!song.contains(key)) song[key] = std::move(value);
}

}  // namespace

Value& conformSongToNewFormatIfRequired(Value& song) {
  if (!song.is_object() || song.empty()) return song;
  if (Read::moreInfo(song) == nullptr) convertOldRecord(song);
  song.erase("artistMap");
  if (getSongType(song).empty()) song["type"] = "song";
  fillIfMissing(song, "explicit_content", "");
  fillIfMissing(song, "list_count", 0);
  fillIfMissing(song, "play_count", 0);
  fillIfMissing(song, "list_type", "");
  fillIfMissing(song, "list", "");
  return song;
}

}  // namespace melvo::SongUtil
