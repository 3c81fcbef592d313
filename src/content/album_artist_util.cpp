/*
 * Reads album and artist records held as loosely typed values, and can fill in an album from one
 * of its songs. Many readers try several places in a fixed order and move on when one gives
 * nothing. The artist lines end in artistNameLine, and getBestMeta and getArtistStringForAlbum
 * stack those lines as fallbacks. Play count and playability walk songsOf and leave the per-song
 * answer to SongUtil. Apart from setSongs and setAlbumDetails, the functions leave the record they
 * are given unchanged.
 */
#include "content/album_artist_util.h"

#include "content/display_context.h"
#include "content/record_reading.h"
#include "content/song_util.h"
#include "foundation/html_entities.h"
#include "foundation/reply_keys.h"
#include "foundation/text_helpers.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {

// The comma and space belong to the match, so cutting "A, Various Artists" leaves "A" with no
// stray separator. A line that is just "Various Artists" matches neither constant and stays.
constexpr std::string_view kVariousArtistsTail = ", Various Artists";
constexpr std::string_view kVariousArtistsHead = "Various Artists, ";
// The id or name of an artist entry that stands for nobody.
constexpr std::string_view kNullArtistName = "NULL";


// Null for any other type, which lets a caller tell "no usable count here, try the next place"
// from a real count of 0.
const Value* textOrNumber(const Value* record, std::string_view key) {
  const Value* v = Read::member(record, key);
  return (Read::isText(v) || Read::isNumber(v)) ? v : nullptr;
}

}  // namespace

namespace content_detail {

// An exact, case-sensitive match made on the raw text: "null" or " NULL" is still taken for a real
// artist.
bool isNullArtist(const Value& entry) {
  const Value* id = Read::text(entry, reply_keys::kId);
  const Value* name = Read::text(entry, "name");
  return (id != nullptr && id->get_ref<const std::string&>() == kNullArtistName) ||
         (name != nullptr && name->get_ref<const std::string&>() == kNullArtistName);
}

std::string artistNameLine(const Value* artists, bool clean, bool skipNullArtists) {
  std::string out;
  if (artists == nullptr || !artists->is_array()) return out;
  for (const Value& artist : *artists) {
    // The dictionary test comes first because isNullArtist reads members of the entry.
    if (!artist.is_object() || (skipNullArtists && isNullArtist(artist))) continue;
    std::string name = Util::trimWhitespace(Read::member(artist, "name"));
    if (clean) name = Util_n::cleanString(name);
    // Tested after trimming and decoding, so a name that ends up empty adds no separator: " A ", "
    // " and "B" give "A, B".
    if (name.empty()) continue;
    // Looks at the text built so far, not at the position in the list, so a skipped first entry
    // leaves no leading comma.
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace content_detail

namespace AlbumUtil {

std::string getIdForAlbum(const Value& album) { return Read::firstText(album, {"id", "album_id", "entity_id"}); }
const std::string& getNameForAlbum(const Value& album) { return Read::firstTextRef(album, {"title", "entity_name"}); }

const Value& songsOf(const Value& album) {
  // Static, so the returned reference outlives the call when the album has no list.
  static const Value kNoSongs = Value::array();
  const Value* list = Read::list(album, "list");
  return list != nullptr ? *list : kNoSongs;
}

// Copies the whole list; code that only loops over the songs can use songsOf.
Value getSongsForAlbum(const Value& album) { return songsOf(album); }

std::string getImageForAlbum(const Value& album) { return Read::textOf(album, "image"); }
std::string getYearForAlbum(const Value& album) { return Read::textOf(album, "year"); }
std::string getLanguageForAlbum(const Value& album) { return Read::textOf(album, "language"); }
std::string getCopyrightForAlbum(const Value& album) { return Read::textOf(Read::moreInfo(album), "copyright_text"); }

std::string getReferrerForAlbum(const Value& album) {
  std::string origin = Read::textOf(album, "origin");
  if (origin.empty()) origin = Read::textOf(Read::moreInfo(album), "origin");
  return origin.empty() ? getNameForAlbum(album) : origin;
}

// A count that is present as text or number ends the search even when it is 0: song_count 0 with a
// list of 12 songs gives 0, not 12.
std::int64_t getNumberOfSongsForAlbum(const Value& album) {
  if (const Value* v = textOrNumber(Read::moreInfo(album), "song_count")) return Read::integer(v);
  if (const Value* v = textOrNumber(&album, "list_count")) return Read::integer(v);
  if (const Value* list = Read::list(album, "list")) return static_cast<std::int64_t>(list->size());
  return 0;
}

Value getMoreInfo(const Value& album) {
  const Value* m = Read::member(album, "more_info");
  return m != nullptr ? *m : Value();
}

bool isAlbumInEnglish(const Value& album) {
  const Value* url = Read::text(album, "perma_url");
  if (url == nullptr) return false;
  // The slashes make it match a whole path segment: "/English/x" counts, "/english-hits/x" does
  // not.
  return platform::lowercase(url->get_ref<const std::string&>()).find("/english/") != std::string::npos;
}

bool isExplicitAlbum(const Value& album) { return Read::flagOfText(Read::member(album, "explicit_content")); }

// Hands back "primary_artists" whatever its type, so a caller must check for an array before
// walking it. getArtistsForSong differs: it gives an empty array for anything but a list.
Value getPrimaryArtistsForSong(const Value& album) {
  const Value* map = Read::dict(Read::moreInfo(album), "artistMap");
  const Value* v = Read::member(map, "primary_artists");
  return v != nullptr ? *v : Value::array();
}

Value getArtistsForSong(const Value& album) {
  const Value* v = Read::list(Read::dict(Read::moreInfo(album), "artistMap"), "artists");
  return v != nullptr ? *v : Value::array();
}

// Joins without decoding and keeps "NULL" entries. HTML entities therefore survive in the line
// until a caller such as getBestMeta converts them.
std::string getArtistStringFromArtistMap(const Value& artists) {
  return content_detail::artistNameLine(&artists, false, false);
}

std::string getArtistNamesForAlbum(const Value& album) { return getArtistStringFromArtistMap(getArtistsForSong(album)); }

std::string getPrimaryArtistNamesForAlbum(const Value& album) {
  // When "artists" is text, the artist map is not consulted, even if the clean-up leaves nothing.
  // Every occurrence is cut, so "A, Various Artists, B" becomes "A, B".
  if (const Value* artists = Read::text(album, "artists")) {
    std::string line = Read::replaceAll(artists->get<std::string>(), kVariousArtistsTail, "");
    return Read::replaceAll(std::move(line), kVariousArtistsHead, "");
  }
  const Value primary = getPrimaryArtistsForSong(album);
  return primary.is_array() ? getArtistStringFromArtistMap(primary) : std::string();
}

std::string getArtistStringForAlbum(const Value& album) {
  std::string names = getPrimaryArtistNamesForAlbum(album);
  return names.empty() ? getArtistNamesForAlbum(album) : names;
}

std::string getBestMeta(const Value& album) {
  if (!Read::isDict(album)) return {};
  std::string meta = getPrimaryArtistNamesForAlbum(album);
  if (meta.empty()) meta = getArtistNamesForAlbum(album);
  if (meta.empty()) meta = Read::textOf(Read::moreInfo(album), "music");
  if (meta.empty()) meta = Read::capitalized(getLanguageForAlbum(album));
  // Converted once at the end, so whichever source supplied the text gets the same treatment.
  return Util::convertHTMLEntities(meta);
}

std::int64_t getPlayCount(const Value& album) {
  const Value* count = Read::member(album, "play_count");
  if (count != nullptr && !count->is_null()) {
    const std::int64_t n = Read::integer(count);
    // A small stored count is dropped, not added: play_count 40 with songs at 30 and 25 gives 55,
    // and with no songs gives 0.
    if (n > 99) return n;
  }
  std::int64_t sum = 0;
  for (const Value& song : songsOf(album)) {
    // The clamped addition keeps a very large total from overflowing.
    if (Read::isDict(song)) sum = Read::addClamped(sum, SongUtil::getPlayCount(song));
  }
  return sum;
}

bool isAlbumPlayable(const Value& album) {
  const Value& songs = songsOf(album);
  // Offline, one cached song settles the answer whatever its rights code. If none is cached, the
  // rights loop below still decides. An album without songs passes through both loops and gives
  // false.
  if (display_context::isInOfflineMode()) {
    for (const Value& song : songs) {
      if (SongUtil::checkLocalCacheState(song) != 0) return true;
    }
  }
  for (const Value& song : songs) {
    const std::int64_t code = SongUtil::getRightsCodeForSong(song);
    if (code != 1 && code != 2) return true;
  }
  return false;
}

Value& setSongs(const Value& songs, Value& album) {
  if (album.is_object()) album["list"] = songs;
  return album;
}

// Overwrites id, title and type on an existing dictionary; an album of any other type is returned
// untouched.
Value& setAlbumDetails(const Value& song, Value& album) {
  if (!album.is_object()) return album;
  album["id"] = SongUtil::getAlbumIdForSong(song);
  album["title"] = SongUtil::getAlbumForSong(song);
  album["type"] = "album";
  for (const char* key : {"language", "year", "image", "label"}) {
    const Value* v = Read::member(song, key);
    // A missing or null field in the song is skipped, so the album keeps the value it already had.
    if (v != nullptr && !v->is_null()) album[key] = *v;
  }
  const Value* songInfo = Read::member(song, "more_info");
  if (const Value* url = Read::member(songInfo, "album_url"); url != nullptr && !url->is_null()) {
    album["perma_url"] = *url;
  }
  // Built fresh and assigned over the old more_info at the end, so other entries the album held
  // there are lost. The rights are fixed values, not the song's own: code "0" is the one
  // MediaUtil_n::isAvailable accepts.
  Value moreInfo = {{"rights", {{"cacheable", "true"}, {"code", "0"}}}};
  if (const Value* label = Read::member(song, "label"); label != nullptr && !label->is_null()) {
    moreInfo["label"] = *label;
  }
  if (const Value* music = Read::member(songInfo, "music"); music != nullptr && !music->is_null()) {
    album["music"] = *music;
    // Written in both places because getBestMeta looks for "music" inside more_info, not at the
    // top level.
    moreInfo["music"] = *music;
  }
  album["more_info"] = std::move(moreInfo);
  return album;
}

}  // namespace AlbumUtil

namespace ArtistUtil {

// In this and the next two readers the order of the keys is the priority when a record carries
// more than one of them.
std::string getNameForArtist(const Value& artist) { return Read::firstText(artist, {"title", "name", "entity_name"}); }
std::string getImageForArtist(const Value& artist) { return Read::firstText(artist, {"image", "image_url"}); }
std::string getIdForArtist(const Value& artist) {
  return Read::firstText(artist, {"id", "artistid", "artistId", "entity_id"});
}
std::string getDominantTypeForArtist(const Value& artist) { return Read::textOf(artist, "dominantType"); }
std::string getRoleForArtist(const Value& artist) { return Read::textOf(artist, "role"); }
std::string getAlbumsUrlForArtist(const Value& artist) { return Read::textOf(Read::dict(artist, "urls"), "albums"); }

std::int32_t getSongCountForArtist(const Value& artist) {
  // Clamped to 32 bits, so an oversized count stops at the limit instead of wrapping round.
  return Read::clamp32(Read::integerOfText(Read::member(artist, "song_count")));
}

std::int64_t getFollowerCount(const Value& artist) {
  return Read::countOfTextOrNumber(Read::member(artist, "follower_count"));
}

bool isArtistFollowed(const Value& artist) {
  // A text "following" decides alone, even when "is_followed" says otherwise.
  if (const Value* following = Read::text(artist, "following")) return Read::flag(following);
  return Read::flagOfTextOrNumber(Read::member(artist, "is_followed"));
}

bool isArtistVerified(const Value& artist) { return Read::flagOfTextOrNumber(Read::member(artist, "isVerified")); }

}  // namespace ArtistUtil

}  // namespace melvo
