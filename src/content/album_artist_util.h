#pragma once
// Readers of album and artist records, and the album rules other parts rely on: the artist
// line (with the "Various Artists" clean-up), the best one-line meta text, the play count,
// playability, and the album record built from one of its songs. Reading rules:
// content/record_reading.h.
#include <cstdint>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace AlbumUtil {
std::string getIdForAlbum(const Value& album);
// Read in place (valid while the album is): a caller that keeps it copies it.
const std::string& getNameForAlbum(const Value& album);
Value getSongsForAlbum(const Value& album);
// The same read in place (an empty array when the album has no song list).
const Value& songsOf(const Value& album);
std::string getImageForAlbum(const Value& album);
std::string getYearForAlbum(const Value& album);
std::string getLanguageForAlbum(const Value& album);
std::string getCopyrightForAlbum(const Value& album);
// "origin", more_info origin, else the album name.
std::string getReferrerForAlbum(const Value& album);
// more_info.song_count, else list_count, else the length of the list.
std::int64_t getNumberOfSongsForAlbum(const Value& album);
// "more_info" whatever it is (null when missing).
Value getMoreInfo(const Value& album);
// perma_url contains "/english/" (any case).
bool isAlbumInEnglish(const Value& album);
bool isExplicitAlbum(const Value& album);
Value getPrimaryArtistsForSong(const Value& album);
Value getArtistsForSong(const Value& album);
// Names trimmed, empty ones skipped, joined with ", ".
std::string getArtistStringFromArtistMap(const Value& artists);
std::string getArtistNamesForAlbum(const Value& album);
// "artists" without ", Various Artists" / "Various Artists, ", else the primary artists' line.
std::string getPrimaryArtistNamesForAlbum(const Value& album);
std::string getArtistStringForAlbum(const Value& album);
// Primary names, artist names, more_info music, or the language capitalised; decoded.
std::string getBestMeta(const Value& album);
// play_count when above 99, else the sum of the songs' play counts.
std::int64_t getPlayCount(const Value& album);
// Offline: a song is cached; in any mode: a song's rights code is neither 1 nor 2.
bool isAlbumPlayable(const Value& album);
// Editors (in place; the album is returned).
Value& setSongs(const Value& songs, Value& album);
// The album made from one of its songs (id, title, type, language, year, image, label,
// perma_url, music, more_info with available rights).
Value& setAlbumDetails(const Value& song, Value& album);
}  // namespace AlbumUtil

namespace ArtistUtil {
std::string getNameForArtist(const Value& artist);
std::string getImageForArtist(const Value& artist);
std::string getIdForArtist(const Value& artist);
std::string getDominantTypeForArtist(const Value& artist);
std::string getRoleForArtist(const Value& artist);
std::string getAlbumsUrlForArtist(const Value& artist);
std::int32_t getSongCountForArtist(const Value& artist);
std::int64_t getFollowerCount(const Value& artist);
// "following" (text); when that is not text, "is_followed" (text or number).
bool isArtistFollowed(const Value& artist);
bool isArtistVerified(const Value& artist);
}  // namespace ArtistUtil

namespace content_detail {
// An artist entry standing for nobody: its id or name is "NULL".
bool isNullArtist(const Value& entry);
// The names of the dictionaries of an artist list, trimmed, empty ones left out, joined with
// ", "; with `clean` each is also decoded by cleanString, with `skipNullArtists` the "NULL"
// entries are left out. "" when `artists` is not a list.
std::string artistNameLine(const Value* artists, bool clean, bool skipNullArtists);
}  // namespace content_detail

}  // namespace melvo
