#pragma once
// SongUtil: the reading layer over playable records (songs above all, also the episodes and
// videos that stand in the queue, the downloaded-song store, the library and the history):
// plain reads with their fallbacks, the play rules of one song (available, playable, available
// for play, cacheable), the artist lines, the album record of a song, the lyrics snippet, the
// editors of rights and download keys, and the conversion of old-format stored records.
//
// MediaUtil: the older accessor namespace the now-playing info, the user-name helpers and the
// player's time labels use; it reads a record as a song or as an episode by its "type".
//
// Every reader takes any value and answers "", 0, false, {} or [] when the value is missing or
// of the wrong kind. Reading rules: content/record_reading.h.
#include <cstdint>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace SongUtil {

inline constexpr const char* kRightsReasonNotFound = "not found";

// ---- texts
std::string getIdForSong(const Value& song);
std::string getNameForSong(const Value& song);
std::string getLanguageForSong(const Value& song);
std::string getYearForSong(const Value& song);
std::string getPermaUrlForSong(const Value& song);
std::string getImageStringForSong(const Value& song);
std::string getSongType(const Value& item);
std::string getSourceViewForSong(const Value& song);
std::string getQidForSong(const Value& song);
std::string getEncPartialForSong(const Value& song);
std::string getLocalMediaPathForSong(const Value& song);
std::string getLocalImagePathForSong(const Value& song);
std::string getLabelForSong(const Value& song);
std::string getAlbumForSong(const Value& song);
std::string getAlbumIdForSong(const Value& song);
std::string getAlbumUrlForSong(const Value& song);
std::string getPermaUrlForAlbumFromSong(const Value& song);
std::string getEncryptedMediaUrlForSong(const Value& song);
std::string getEncryptedMediaPathForSong(const Value& song);
std::string getCopyrightForSong(const Value& song);
std::string getDurationForSong(const Value& song);
// more_info.show_title whatever its kind (null when missing).
Value getShowTitle(const Value& song);
std::string getLyricsId(const Value& song);
// The first 39 characters of a snippet of 40 or more, then "..." (also after a short one).
std::string getLyricsSnippet(const Value& song);
std::string getPrimaryArtistNamesForSong(const Value& song);
std::string getFeaturedArtistNamesForSong(const Value& song);
std::string getPrimaryArtistIdsForSongTypeString(const Value& song);
std::string getSingersForSong(const Value& song);
std::string getActorsForSong(const Value& song);
std::string getMusicDirectorsForSong(const Value& song);
// The artist line under a title: [" – "]primary names, else featured names, else the best
// artist line of an album's first song, else the singers; HTML references decoded.
std::string getBestArtist(const Value& record, bool withHyphen);
// Album name directly followed by the best artist line with its " – " prefix.
std::string getFullMeta(const Value& song);
// The id of the first artist named exactly so (with a text id).
std::string getIdForArtistName(const std::string& name, const Value& song);
// The enciphered address + screen-shape suffix + "_c.m3u8" ("_199" for a height/width ratio
// of 2 or more, "_169" above 1.7, "_sas" otherwise); "".
std::string getMediaVideoUrl(const Value& song, double screenHeightPixels, double screenWidthPixels);
// The rights reason with each word capitalised; "not found".
std::string getRightsReasonForSong(const Value& song);

// ---- other reads
Value getMoreInfo(const Value& song);
Value getRightsForSong(const Value& song);
Value getArtistMapForSong(const Value& song);
// more_info.artistMap.artists without entries whose id or name is "NULL", each a copy typed
// "artist"; [] when none is left.
Value getArtistsForSong(const Value& song);
Value getPrimaryArtistsForSong(const Value& song);
Value getFeaturedArtistsForSong(const Value& song);
Value getPrimaryArtistIdsForSongTypeArray(const Value& song);
Value getSingersForSongInArray(const Value& song);
Value getActorsForSongInArray(const Value& song);
Value getMusicDirectorsForSongInArray(const Value& song);
Value getVideoMappingsForSong(const Value& song);
std::string getImageUrlForSong(const Value& song);
Value getOrigin(const Value& song);
Value getPartner(const Value& song);
Value getReferrerId(const Value& song);
// The album record of a song (id, title, meta, artists, image, year, type "album",
// perma_url, added_ts / played_ts as doubles when present); {}.
Value getAlbumDetailsForSong(const Value& song);
Value getSongFromDictionary(const Value& dictionary, const std::string& songId);
// "results", else "songs" (null when neither).
Value getSongsForHistory(const Value& reply);
// "media", else "song" (dictionaries); {}.
Value getSongForHistory(const Value& entry);

// ---- numbers and flags
// more_info.rights.code (text or number) read as an integer; 2 when missing.
std::int64_t getRightsCodeForSong(const Value& song);
bool isSongAvailable(const Value& song);
bool isSongPlayable(const Value& song);
// Not explicit while explicit content is hidden, and playable.
bool isSongAvailableForPlay(const Value& song);
// Rights code 0, not a video, and rights.cacheable.
bool isSongCacheable(const Value& song);
std::int64_t getPlayCount(const Value& song);
std::int64_t getFavouriteForSong(const Value& song);
std::int32_t getSavedCacheStateForSong(const Value& song);
std::int32_t getCacheStateForSong(const Value& song);
// Always 0: no song counts as locally cached.
std::int32_t checkLocalCacheState(const Value& song);
bool hasLyrics(const Value& song);
bool get320Kbps(const Value& song);
// more_info.multi_br; true when missing.
bool getMulti_bitrateInfo(const Value& song);
bool isExplicitSong(const Value& song);
bool isVekTransferredSong(const Value& song);
bool localPathExistsForSong(const Value& song);
bool isLongFormContent(const Value& song);
bool isBrandChannelContent(const Value& song);

// ---- editors (change the record in place and return it; a non-object is left alone)
Value& updateRightsCode(const Value& code, Value& song);
Value& updateRightsObject(const Value& rights, Value& song);
Value& removeLocalMediaPathForSong(Value& song);
Value& removeLocalImagePathForSong(Value& song);
Value& removeCacheStateForSong(Value& song);

// ---- artist strings
std::string getArtistStringFromArray(const Value& names);
std::string getArtistStringFromArtistMap(const Value& entries);
Value getArtistIdFromArtistMap(const Value& entries);
std::string getArtistIdStringFromArtistMap(const Value& entries);

// ---- stored records
// Turns a record of the old flat format (album, rights, media addresses and artist name lists
// at the top level) into the current shape in place, and fills the keys every stored song
// carries. A record already in the current shape keeps its more_info; converting twice changes
// nothing. Returns the record.
Value& conformSongToNewFormatIfRequired(Value& song);

}  // namespace SongUtil

namespace MediaUtil {
// "type" when text; "".
std::string getTypeForMediaObject(const Value& record);
std::string getNameForMedia(const Value& record);
std::string getAlbumForMedia(const Value& record);
std::string getDurationForMedia(const Value& record);
std::string getSingersForMedia(const Value& record);
std::string getImageForMedia(const Value& record);
Value getMoreInfo(const Value& record);
// more_info "firstname" when text, else the top-level one.
std::string getUserFirstnameFromMediaObject(const Value& user);
std::string getUserLastnameFromMediaObject(const Value& user);
// The top-level "username" when text, else the one in more_info.
std::string getUsernameFromMediaObject(const Value& user);
std::string getUIdFromMediaObject(const Value& user);
std::string getSourceView(const Value& record);
std::string getRightsReasonForMedia(const Value& record);
// The legacy type code: "album" 0, "artist" 1, "channel" 2, "episode" 3, "playlist" 5,
// "show" 6, "song" 7, "station" 8, "mix" 9, else 999.
std::int32_t getMediaType(const std::string& typeText);
// "0:00", "0:59", "1:01", "1:01:01".
std::string getTimeStringFromSeconds(std::uint64_t seconds);
// The summed durations of a list: "1 Day, 1 Hour, 0 Minutes" / "1:00:00".
std::string getDuration(const Value& records, bool longForm);
}  // namespace MediaUtil

}  // namespace melvo
