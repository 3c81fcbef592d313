#pragma once
// Conversions between lists of song records and the compact id texts the service and the
// stores use:
//   id list            "1a,2b,3c"        (ids joined by ",", no blanks)
//   playlist contents  "~~1a~^~~2b~"     (each id as "~~<id>~", joined by "^")
//   history id         the SHA-1 hex digest of the ids concatenated without separators
// plus filters that keep the playable songs. Song fields are read through the content model's
// port (content_port), so these answer neutrally when no content model is registered.
// Nothing here fails: wrong input gives "", 0, false or an empty array.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::Util {

// Keys of the playable-tracks info.
inline constexpr const char* kHaveSongsKey = "have_songs";
inline constexpr const char* kHaveEpisodesKey = "have_episodes";
inline constexpr const char* kPlayableSongsKey = "playable_songs";
inline constexpr const char* kSkipCountKey = "skip_count";

// The "id" values of the songs and videos of the list (other kinds and items without an id
// are left out), in order, joined by ","; "" when there is none.
std::string getContentsStringFromSongArray(const Value& songs);
// The same of records that stand elsewhere (a queue's shared records), read where they stand;
// null entries are left out.
std::string getContentsStringFromSongs(const std::vector<std::shared_ptr<Value>>& songs);

// The parts between commas, in order ("" gives one empty part); empty when absent.
std::vector<std::string> arrayFromSongList(std::string_view idList);
std::vector<std::string> arrayFromSongList(const Value* idList);
inline std::vector<std::string> arrayFromSongList(const Value& idList) { return arrayFromSongList(&idList); }
inline std::vector<std::string> arrayFromSongList(const std::string& idList) {
  return arrayFromSongList(std::string_view(idList));
}
inline std::vector<std::string> arrayFromSongList(const char* idList) {
  return idList == nullptr ? std::vector<std::string>() : arrayFromSongList(std::string_view(idList));
}

// The number of comma-separated parts; 0 when not a non-empty string or when the first part is
// empty (the text begins with ",").
std::size_t numSongsIn(std::string_view idList);
std::size_t numSongsIn(const Value* idList);
inline std::size_t numSongsIn(const Value& idList) { return numSongsIn(&idList); }
inline std::size_t numSongsIn(const std::string& idList) { return numSongsIn(std::string_view(idList)); }
inline std::size_t numSongsIn(const char* idList) {
  return idList == nullptr ? 0 : numSongsIn(std::string_view(idList));
}

// Each item's "id" in the playlist contents format, joined by "^" (items without an id are
// left out).
std::string getPlaylistString(const Value& songs);

// The parts of an id list, each in the playlist contents format, joined by "^".
std::string getPlaylistStringFromString(std::string_view idList);
std::string getPlaylistStringFromString(const Value* idList);
inline std::string getPlaylistStringFromString(const Value& idList) {
  return getPlaylistStringFromString(&idList);
}
inline std::string getPlaylistStringFromString(const std::string& idList) {
  return getPlaylistStringFromString(std::string_view(idList));
}
inline std::string getPlaylistStringFromString(const char* idList) {
  return idList == nullptr ? std::string() : getPlaylistStringFromString(std::string_view(idList));
}

// 40 lower-case hex digits; an empty list gives the digest of "".
std::string getUniqueHistoryIdFromSongs(const Value& songs);

// [{"id": ..., "image": ...}] for every element that is a non-empty dictionary.
Value createMiniSongObjArray(const Value& songs);

// The songs that may be played now, in order.
Value getPlayableSongs(const Value& songs);

// {"playable_songs": [...], "have_songs": bool, "have_episodes": bool, "skip_count": "<n>"}:
// have_songs when a playable item has the song type "song", have_episodes when one has any
// other type, skip_count the unplayable items at indexes below startingIndex.
Value getPlayableTracksInfo(const Value& songs, std::int64_t startingIndex);

// The flag reading of the item's "is_followed"; false when absent.
bool isFollowing(const Value& item);

// No songs are stored offline in this system.
inline std::size_t numOfflineSongsIn(const Value&) { return 0; }
inline std::size_t getNumOfflineSongsIn(const Value&) { return 0; }
inline bool isOfflineSongsAvailableInPlaylist(const Value&) { return false; }
inline bool isOfflineSongsInPlaylist(const Value&) { return false; }

}  // namespace melvo::Util
