#pragma once
// Readers and editors of playlist, chart and mix records: the kind, names, counts, the
// contents list, the id string of playlist-editing requests, the For You badge and the owner
// line. Reading rules: content/record_reading.h.
#include <cstdint>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

// What getPlaylistType gives.
namespace PlaylistKind {
inline constexpr int Playlist = 0;
inline constexpr int Mix = 1;
inline constexpr int Chart = 2;
inline constexpr int History = 3;  // read from "mixed", written as "history"
}  // namespace PlaylistKind

// Elements of getSubTypesOfPlaylist.
namespace PlaylistSubType {
inline constexpr int Dolby = 1;
inline constexpr int Video = 2;
inline constexpr int VideoAudio = 3;
}  // namespace PlaylistSubType

namespace PlaylistUtil {

// User default: the last-update time (seconds since 1970, a double) of the For You playlist
// the user has seen.
inline constexpr const char* kUnconsumedDotTimestampKey = "unconsumedDotTimestamp";

std::string getIdForPlaylist(const Value& playlist);
// "title", "listname", "displayname" (text), HTML references decoded.
std::string getNameForPlaylist(const Value& playlist);
// "subtitle", else more_info "subtitle", decoded.
std::string getSubtitleForPlaylist(const Value& playlist);
std::string getLanguageForPlaylist(const Value& playlist);
std::string getYearForPlaylist(const Value& playlist);
std::string getImageForPlaylist(const Value& playlist);
std::string getPermaUrlForPlaylist(const Value& playlist);
// more_info.last_updated (text or number) as seconds since 1970; 0.
double getUpdatedTimeStampForPlaylist(const Value& playlist);
std::string getPlaylistTypeString(const Value& playlist);
// The flag "isMixed".
bool isHistoryMix(const Value& playlist);
Value getMoreInfo(const Value& playlist);
Value getSongsForPlaylist(const Value& playlist);
// more_info.video_count (text only).
std::int64_t getNumberOfVideosForPlaylist(const Value& playlist);
std::string getContentsForPlaylist(const Value& playlist);
bool isContentsAvailableForPlaylist(const Value& playlist);
std::int64_t getFollowerCountForPlaylist(const Value& playlist);
bool isPlaylistFollowed(const Value& playlist);
// more_info.uid; "kelvra_user" when missing.
std::string getUidForPlaylist(const Value& playlist);
std::string getUsernameForPlaylist(const Value& playlist);
bool isPlaylistFavorite(const Value& playlist);
bool isShareAllowedForPlaylist(const Value& playlist);
bool isArtistPlaylist(const Value& playlist);
bool isForYouPlaylist(const Value& playlist);
// PlaylistSubType codes of more_info.sub_types, in order (unknown strings add nothing).
Value getSubTypesOfPlaylist(const Value& playlist);

// The kind of a record ("type", overridden by more_info.playlist_type only when "type" is
// text) or of a bare type text: "mix" 1, "chart" 2, "mixed" 3, else 0.
int getPlaylistType(const Value& playlistOrType);
// "playlist", "mix", "chart", "history"; "playlist" for any other code.
std::string getPlaylistTypeStringFromEnum(int kind);

// Declared tracks: list_count (text other than "0", or a number), else the list's length,
// else more_info.song_count (text).
std::int64_t getNumberOfSongsForPlaylist(const Value& playlist);
// All tracks: the list's length, else more_info.song_count (text), else list_count.
std::int64_t getNumberOfAudiosForPlaylist(const Value& playlist);

// Editors: change the playlist in place and return it (a new empty dictionary, the argument
// untouched, when the playlist is not a non-empty dictionary).
Value setSongs(const Value& songs, Value& playlist);
Value clearSongsForPlaylist(Value& playlist);
// A copy of the playlist whose more_info.contents holds the ids of its songs joined by ",".
Value setContentsForPlaylist(const Value& playlist);

// The id string of playlist-editing requests: "~~<id>~" per song joined by "^"; songs without
// an id are left out. "" for anything but a list.
std::string getPlaylistString(const Value& songs);
// The same without the Dolby songs.
std::string getPlaylistStringExcludeDolby(const Value& songs);

// For You badge.
bool shouldShowGreenBadge(const Value& playlist);
void updateForYouTimestamp(const Value& playlist);
// The long-style date (current locale, no time) of the earlier of last_updated and now.
std::string getForYouUpdationDate(const Value& playlist);

}  // namespace PlaylistUtil

namespace MediaUtil_n {
// The owner line of a playlist: the owner's display name ("VekMelvo" for editorial artwork
// without owner); the current user's own name only when allowed; "" when none.
std::string getPlaylistOwnerString(const Value& playlist, bool allowingOwner);
Value getSubTypesOfPlaylist(const Value& playlist);
}  // namespace MediaUtil_n

}  // namespace melvo
