/*
 * Turns song records into id texts or filtered arrays in one pass, keeping input order and no
 * state between calls. The record functions take ids, types and playability from content_port or
 * straight from the "id" field, while the text functions split or count at commas.
 * getPlaylistStringFromString links the two formats by splitting an id list and writing each part
 * as a playlist entry. A Value of the wrong kind is treated as an empty list.
 */
#include "foundation/song_list.h"

#include <exception>

#include "foundation/content_port.h"
#include "foundation/reply_keys.h"
#include "foundation/value_guards.h"
#include "platform/crypto/digest.h"

namespace melvo::Util {

namespace {

constexpr int kMediaTypeSong = 10;
constexpr int kMediaTypeVideo = 70;
constexpr const char* kIdKey = reply_keys::kId;
constexpr const char* kImageKey = "image";
constexpr const char* kIsFollowedKey = "is_followed";
constexpr const char* kSongTypeSong = "song";

void appendPlaylistEntry(std::string& out, std::string_view id) {
  out += "~~";
  out += id;
  out += "~";
}

}  // namespace

namespace {

// Appends the id of a song or video record to the id list being built.
void appendContentsId(const Value& item, std::string& out, bool& first) {
  const int type = content_port::mediaType(item);
  if (type != kMediaTypeSong && type != kMediaTypeVideo) return;
  const std::string id = foundation_detail::idText(get(item, kIdKey));
  // The id is tested before the comma is written, so a skipped record leaves no stray comma: ids
  // "1a", "" and "2b" give "1a,2b".
  if (id.empty()) return;
  if (!first) out += ',';
  out += id;
  first = false;
}

}  // namespace

std::string getContentsStringFromSongArray(const Value& songs) {
  if (!songs.is_array()) return {};
  std::string out;
  bool first = true;
  for (const Value& item : songs) appendContentsId(item, out, first);
  return out;
}

std::string getContentsStringFromSongs(const std::vector<std::shared_ptr<Value>>& songs) {
  std::string out;
  bool first = true;
  for (const auto& item : songs) {
    if (item) appendContentsId(*item, out, first);
  }
  return out;
}

std::vector<std::string> arrayFromSongList(std::string_view idList) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = idList.find(',', from);
    if (comma == std::string_view::npos) {
      // The rest after the last comma is a part even when empty, so n commas give n + 1 parts:
      // "1a," gives "1a" and "".
      parts.emplace_back(idList.substr(from));
      break;
    }
    parts.emplace_back(idList.substr(from, comma - from));
    from = comma + 1;
  }
  return parts;
}

std::vector<std::string> arrayFromSongList(const Value* idList) {
  if (idList == nullptr || !idList->is_string()) return {};
  return arrayFromSongList(std::string_view(idList->get_ref<const std::string&>()));
}

std::size_t numSongsIn(std::string_view idList) {
  // A leading comma makes this count differ from the split: ",1a" counts 0 here, while
  // arrayFromSongList gives two parts.
  if (idList.empty() || idList.front() == ',') return 0;
  std::size_t count = 1;
  for (char c : idList) count += c == ',' ? 1 : 0;
  return count;
}

std::size_t numSongsIn(const Value* idList) {
  if (!isNonEmptyString(idList)) return 0;
  return numSongsIn(std::string_view(idList->get_ref<const std::string&>()));
}

std::string getPlaylistString(const Value& songs) {
  if (!songs.is_array()) return {};
  std::string out;
  for (const Value& item : songs) {
    // An item without an id would otherwise write a meaningless entry into stored contents.
    const std::string id = foundation_detail::idText(get(item, kIdKey));
    if (id.empty()) continue;
    // An entry is at least "~~~" long, so a non-empty text means that one was already written and
    // a separator is due.
    if (!out.empty()) out += '^';
    appendPlaylistEntry(out, id);
  }
  return out;
}

std::string getPlaylistStringFromString(std::string_view idList) {
  std::string out;
  bool first = true;
  // Unlike getPlaylistString, this keeps empty parts: "1a,,2b" gives "~~1a~^~~~^~~2b~", and ""
  // gives the single entry "~~~".
  for (const std::string& id : arrayFromSongList(idList)) {
    if (!first) out += '^';
    appendPlaylistEntry(out, id);
    first = false;
  }
  return out;
}

std::string getPlaylistStringFromString(const Value* idList) {
  if (idList == nullptr || !idList->is_string()) return {};
  return getPlaylistStringFromString(std::string_view(idList->get_ref<const std::string&>()));
}

std::string getUniqueHistoryIdFromSongs(const Value& songs) {
  std::string ids;
  if (songs.is_array()) {
    // The order of the songs is part of the identity, since the digest is taken over the joined
    // text: "1a" then "2b" hashes "1a2b".
    for (const Value& song : songs) ids += content_port::getIdForSong(song);
  }
  return platform::crypto::sha1Hex(ids);
}

Value createMiniSongObjArray(const Value& songs) {
  Value out = Value::array();
  if (!songs.is_array()) return out;
  for (const Value& song : songs) {
    // Skipped elements leave no placeholder, so indexes in the result need not match those in
    // songs.
    if (!isNonEmptyDictionary(song)) continue;
    out.push_back(Value{{kIdKey, content_port::getIdForSong(song)},
                        {kImageKey, content_port::getImageStringForSong(song)}});
  }
  return out;
}

Value getPlayableSongs(const Value& songs) {
  Value out = Value::array();
  if (!songs.is_array()) return out;
  for (const Value& song : songs) {
    if (content_port::isSongAvailableForPlay(song)) out.push_back(song);
  }
  return out;
}

Value getPlayableTracksInfo(const Value& songs, std::int64_t startingIndex) {
  Value playable = Value::array();
  bool haveSongs = false;
  bool haveEpisodes = false;
  unsigned long skipCount = 0;
  if (songs.is_array()) {
    std::int64_t index = 0;
    for (const Value& song : songs) {
      if (content_port::isSongAvailableForPlay(song)) {
        if (content_port::getSongType(song) == kSongTypeSong) {
          haveSongs = true;
        } else {
          haveEpisodes = true;
        }
        playable.push_back(song);
      } else if (index < startingIndex) {
        // Subtracting this count from startingIndex gives the place in the filtered array. With
        // items 0 and 2 unplayable and a start of 3, the count is 2 and item 3 stands at index 1.
        // An unplayable item at startingIndex itself is not counted.
        ++skipCount;
      }
      // The index advances for unplayable items too, because startingIndex refers to the
      // unfiltered list.
      ++index;
    }
  }
  return Value{{kPlayableSongsKey, std::move(playable)},
               {kHaveSongsKey, haveSongs},
               {kHaveEpisodesKey, haveEpisodes},
               {kSkipCountKey, std::to_string(skipCount)}};
}

bool isFollowing(const Value& item) { return foundation_detail::flagFrom(get(item, kIsFollowedKey)); }

}  // namespace melvo::Util
