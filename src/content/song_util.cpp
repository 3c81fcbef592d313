/*
 * Reads song records, and media records in general, through const references, while a few editors
 * write into the song in place. The readers look at the top level or in more_info, where the
 * rights and the artistMap lie, and answer a missing value with an empty text, an empty container,
 * null or a default. The artist readers build on artistList, and bestArtist chains several of them
 * into one line. The MediaUtil functions that serve both kinds of record choose between
 * EpisodeUtil and SongUtil by the record's type. No changing state is kept between calls.
 */
#include "content/song_util.h"

#include <cctype>
#include <cstdio>

#include "content/album_artist_util.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/record_reading.h"
#include "content/show_util.h"
#include "content/video_data.h"
#include "foundation/html_entities.h"
#include "foundation/reply_keys.h"
#include "foundation/text_helpers.h"
#include "platform/runtime/log.h"

namespace melvo {

namespace {

// isSongPlayable refuses this code, so a song with no rights at all counts as neither available
// nor playable.
constexpr std::int64_t kRightsCodeMissing = 2;
constexpr const char* kEnDashPrefix = " \xE2\x80\x93 ";  // " – "
// Limits how far bestArtist follows first entries of nested lists: depths 0 to 3 may go one
// deeper, depth 4 may not and falls through to the singers.
constexpr int kMaxAlbumDepth = 4;

const Value* rights(const Value& song) { return Read::dict(Read::moreInfo(song), "rights"); }
// The code of a song's rights, given them.
std::int64_t rightsCodeOf(const Value* songRights) {
  const Value* code = Read::member(songRights, "code");
  // A code is taken as text or as a number; a missing code, null or any other kind counts as
  // missing.
  if (!(Read::isText(code) || Read::isNumber(code))) return kRightsCodeMissing;
  return Read::integer(code);
}
const Value* artistMap(const Value& song) { return Read::dict(Read::moreInfo(song), "artistMap"); }

std::string infoText(const Value& song, std::string_view key) { return Read::textOf(Read::moreInfo(song), key); }

// The entries of an artist list of the song's artistMap, "NULL" artists left out.
Value artistList(const Value& song, std::string_view key, bool typed) {
  // The result is a new array, so callers can change it without touching the song. A missing list
  // gives an empty array rather than null, which lets callers loop without a check.
  Value out = Value::array();
  const Value* list = Read::list(artistMap(song), key);
  if (list == nullptr) return out;
  for (const Value& entry : *list) {
    if (!entry.is_object() || content_detail::isNullArtist(entry)) continue;
    if (typed) {
      // The song is const here, so the type is set on a copy, where it replaces any type the entry
      // already had.
      Value copy = entry;
      copy["type"] = MediaUtil_n::getMediaTypeString(MediaTypes::Artist);
      out.push_back(std::move(copy));
    } else {
      out.push_back(entry);
    }
  }
  return out;
}

// Filters the full artist list by its role text, compared exactly, and keeps the list's order and
// repeats. With Anna as "singer" and Ben as "music", the role "singer" gives ["Anna"]. Only text
// names are pushed, so the result can go straight to getArtistStringFromArray.
Value namesOfRole(const Value& song, std::string_view role) {
  Value names = Value::array();
  for (const Value& artist : SongUtil::getArtistsForSong(song)) {
    const Value* r = Read::text(artist, "role");
    const Value* name = Read::text(artist, "name");
    if (r == nullptr || name == nullptr || r->get_ref<const std::string&>() != role) continue;
    names.push_back(*name);
  }
  return names;
}

// The text names of the entries of an artist list, each after a blank and the later ones after
// a comma, the whole trimmed; with `skipNullArtists` the "NULL" entries are left out.
std::string artistString(const Value* entries, bool skipNullArtists) {
  // For the names A and B the loop builds " A, B", and the final trim takes off the leading blank
  // to leave "A, B".
  if (entries == nullptr || !entries->is_array()) return {};
  std::string out;
  bool first = true;
  for (const Value& entry : *entries) {
    if (skipNullArtists && entry.is_object() && content_detail::isNullArtist(entry)) continue;
    const Value* name = Read::text(entry, "name");
    // An entry without a text name is passed over before the separator is written, so it leaves no
    // stray comma, even at the head of the list.
    if (name == nullptr) continue;
    if (!first) out += ',';
    out += ' ';
    out += name->get_ref<const std::string&>();
    first = false;
  }
  return Util::trimWhitespace(out);
}

std::string withPrefix(std::string_view prefix, std::string text) {
  if (!prefix.empty()) text.insert(0, prefix);
  return text;
}

// Tries the primary artists, then the featured ones, then the first entry of the record's "list",
// as an album carries its songs, and the singers last. When that first entry is followed, its
// result is final even if empty, so the outer record's singers are not tried. The prefix is added
// where the names are found and not again on the way out, so nesting never doubles it.
std::string bestArtist(const Value& record, bool withHyphen, int depth) {
  if (!record.is_object()) return {};
  const std::string_view prefix = withHyphen ? kEnDashPrefix : "";
  std::string names = SongUtil::getPrimaryArtistNamesForSong(record);
  if (names.empty()) names = SongUtil::getFeaturedArtistNamesForSong(record);
  if (!names.empty()) return withPrefix(prefix, Util::convertHTMLEntities(std::move(names)));
  const Value* songs = Read::list(record, "list");
  // Taking front() needs a non-empty list, so this relies on Read::list giving nothing for an
  // empty one.
  if (songs != nullptr && Read::isDict(&songs->front()) && depth < kMaxAlbumDepth) {
    return bestArtist(songs->front(), withHyphen, depth + 1);
  }
  names = SongUtil::getSingersForSong(record);
  return names.empty() ? std::string() : withPrefix(prefix, Util::convertHTMLEntities(std::move(names)));
}

// Length as the platform counts it (UTF-16 code units) of the UTF-8 sequence starting at i.
std::size_t sequenceLength(unsigned char lead) {
  // The result is the number of bytes, told from the lead byte alone: 0xC3 shifted right by 5 is
  // 6, so the sequence has 2 bytes. A byte that cannot start a sequence counts as 1, so the loops
  // in takeUnits and unitCount always move forward.
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

// Takes the longest start of the text that fits into the given number of UTF-16 units without
// splitting a UTF-8 sequence. The flag behind cut is written on each call, so the pointer must not
// be null.
std::string takeUnits(const std::string& text, std::size_t units, bool* cut) {
  std::size_t i = 0;
  std::size_t counted = 0;
  while (i < text.size()) {
    // A sequence broken off at the end of the text is shortened to the bytes that are there, which
    // keeps i from running past the end.
    const std::size_t len = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    // Four-byte sequences hold the characters above U+FFFF, which take two UTF-16 units. With 38
    // of 39 units used, such a character no longer fits and the text ends at 38.
    const std::size_t width = len == 4 ? 2 : 1;
    if (counted + width > units) break;
    counted += width;
    i += len;
  }
  *cut = i < text.size();
  return text.substr(0, i);
}

// Must measure in the same way as takeUnits, because getLyricsSnippet decides with this count
// whether to cut and then cuts with the other.
std::size_t unitCount(const std::string& text) {
  std::size_t i = 0;
  std::size_t counted = 0;
  while (i < text.size()) {
    const std::size_t len = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    counted += len == 4 ? 2 : 1;
    i += len;
  }
  return counted;
}

// Shared end of both rights editors. It works on a copy of more_info and puts the whole copy back,
// so the other members of more_info survive, and a song without one gets a new one.
Value& writeRights(Value rightsValue, Value& song) {
  if (!song.is_object()) return song;
  const Value* m = Read::moreInfo(song);
  Value moreInfo = m != nullptr ? *m : Value::object();
  // An empty song takes no rights: {} comes out as {"more_info": {}}, and the value passed in is
  // dropped.
  if (!song.empty()) {
    if (!rightsValue.is_object()) rightsValue = Value::object();
    // Set as text on each write, so a value that the caller's rights held under this key does not
    // survive.
    rightsValue["delete_cached_object"] = "false";
    moreInfo["rights"] = std::move(rightsValue);
  }
  song["more_info"] = std::move(moreInfo);
  return song;
}

}  // namespace

namespace SongUtil {

std::string getIdForSong(const Value& song) { return Read::firstText(song, {reply_keys::kId, "entity_id"}); }
std::string getNameForSong(const Value& song) { return Read::firstText(song, {"title", "entity_name"}); }
std::string getLanguageForSong(const Value& song) { return Read::textOf(song, "language"); }
std::string getYearForSong(const Value& song) { return Read::textOf(song, "year"); }
std::string getPermaUrlForSong(const Value& song) { return Read::textOf(song, "perma_url"); }
std::string getImageStringForSong(const Value& song) { return Read::textOf(song, "image"); }
std::string getSongType(const Value& item) { return Read::textOf(item, "type"); }
std::string getSourceViewForSong(const Value& song) { return Read::textOf(song, "source_view"); }
std::string getQidForSong(const Value& song) { return Read::textOf(song, "qid"); }
std::string getEncPartialForSong(const Value& song) { return Read::textOf(song, "encpartial"); }
std::string getLocalMediaPathForSong(const Value& song) { return Read::textOf(song, "localmediapath"); }
std::string getLocalImagePathForSong(const Value& song) { return Read::textOf(song, "localimagepath"); }

std::string getLabelForSong(const Value& song) {
  std::string label = Read::textOf(song, "label");
  return label.empty() ? infoText(song, "label") : label;
}

std::string getAlbumForSong(const Value& song) { return infoText(song, "album"); }
std::string getAlbumIdForSong(const Value& song) { return infoText(song, "album_id"); }
std::string getAlbumUrlForSong(const Value& song) { return infoText(song, "album_url"); }
std::string getPermaUrlForAlbumFromSong(const Value& song) { return infoText(song, "album_url"); }
std::string getEncryptedMediaUrlForSong(const Value& song) { return infoText(song, "encrypted_media_url"); }
std::string getEncryptedMediaPathForSong(const Value& song) { return infoText(song, "encrypted_media_path"); }
std::string getCopyrightForSong(const Value& song) { return infoText(song, "copyright_text"); }
std::string getDurationForSong(const Value& song) { return infoText(song, "duration"); }

// Gives the value in whatever kind it is stored, and null when it is missing, so a caller must
// check the kind before reading it as text.
Value getShowTitle(const Value& song) {
  const Value* v = Read::member(Read::moreInfo(song), "show_title");
  return v != nullptr ? *v : Value();
}

std::string getLyricsId(const Value& song) { return infoText(song, "lyrics_id"); }

std::string getLyricsSnippet(const Value& song) {
  const std::string snippet = infoText(song, "lyrics_snippet");
  if (snippet.empty()) return {};
  // Counted in UTF-16 units: a snippet of 39 stays whole and one of 40 is cut to 39. The dots are
  // added in both cases, so a non-empty snippet ends with them even when nothing was cut.
  if (unitCount(snippet) < 40) return snippet + "...";
  bool cut = false;
  return takeUnits(snippet, 39, &cut) + "...";
}

std::string getPrimaryArtistNamesForSong(const Value& song) {
  return artistString(Read::list(artistMap(song), "primary_artists"), true);
}

std::string getFeaturedArtistNamesForSong(const Value& song) {
  return artistString(Read::list(artistMap(song), "featured_artists"), true);
}

// Takes the ids from the same filtered list as getPrimaryArtistsForSong, so "NULL" artists add no
// id.
std::string getPrimaryArtistIdsForSongTypeString(const Value& song) {
  return getArtistIdStringFromArtistMap(artistList(song, "primary_artists", false));
}

std::string getSingersForSong(const Value& song) { return getArtistStringFromArray(getSingersForSongInArray(song)); }
std::string getActorsForSong(const Value& song) { return getArtistStringFromArray(getActorsForSongInArray(song)); }
std::string getMusicDirectorsForSong(const Value& song) {
  return getArtistStringFromArray(getMusicDirectorsForSongInArray(song));
}

std::string getBestArtist(const Value& record, bool withHyphen) {
  // A malformed record that makes a reader throw is logged and answered with an empty text, so
  // callers need no handler of their own for exceptions derived from std::exception.
  try {
    return bestArtist(record, withHyphen, 0);
  } catch (const std::exception& e) {
    platform::logDebug("content.song_util", std::string("no best artist: ") + e.what());
    return {};
  }
}

std::string getFullMeta(const Value& song) {
  if (!Read::isDict(song)) return {};
  return Util::convertHTMLEntities(getAlbumForSong(song)) + getBestArtist(song, true);
}

// Returns the id of the first artist whose name matches exactly, case included. A match without a
// text id is passed over and the search goes on, so a later entry of the same name can still
// answer. Without a match the result is empty.
std::string getIdForArtistName(const std::string& name, const Value& song) {
  for (const Value& artist : getArtistsForSong(song)) {
    const Value* n = Read::member(artist, "name");
    const Value* id = Read::text(artist, reply_keys::kId);
    if (n != nullptr && n->is_string() && n->get_ref<const std::string&>() == name && id != nullptr) {
      return id->get<std::string>();
    }
  }
  return {};
}

std::string getMediaVideoUrl(const Value& song, double screenHeightPixels, double screenWidthPixels) {
  const std::string address = getEncryptedMediaUrlForSong(song);
  if (address.empty()) return {};
  // The guard avoids dividing by a zero width; the ratio 0 then picks the last shape.
  const double ratio = screenWidthPixels > 0 ? screenHeightPixels / screenWidthPixels : 0;
  // A screen of 1920 by 1080 has the ratio 1.78 and gives "_169_c.m3u8" after the address. Exactly
  // 2.0 already gives "_199", while exactly 1.7 still gives "_sas".
  const char* shape = ratio >= 2.0 ? "_199" : (ratio > 1.7 ? "_169" : "_sas");
  return address + shape + "_c" + ".m3u8";
}

// Always gives a text: the stored reason with Read::capitalized applied, or the fixed text when
// the rights hold no reason.
std::string getRightsReasonForSong(const Value& song) {
  const Value* reason = Read::text(rights(song), "reason");
  if (reason == nullptr) return kRightsReasonNotFound;
  return Read::capitalized(reason->get_ref<const std::string&>());
}

// Returns a copy, so changing the result leaves the song as it was. A missing more_info gives an
// empty object; getRightsForSong and getArtistMapForSong follow the same rule.
Value getMoreInfo(const Value& song) {
  const Value* m = Read::moreInfo(song);
  return m != nullptr ? *m : Value::object();
}

Value getRightsForSong(const Value& song) {
  const Value* r = rights(song);
  return r != nullptr ? *r : Value::object();
}

Value getArtistMapForSong(const Value& song) {
  const Value* map = artistMap(song);
  return map != nullptr ? *map : Value::object();
}

Value getArtistsForSong(const Value& song) { return artistList(song, "artists", true); }
Value getPrimaryArtistsForSong(const Value& song) { return artistList(song, "primary_artists", false); }
Value getFeaturedArtistsForSong(const Value& song) { return artistList(song, "featured_artists", false); }

Value getPrimaryArtistIdsForSongTypeArray(const Value& song) {
  return getArtistIdFromArtistMap(artistList(song, "primary_artists", false));
}

// The three role words must match those that convertArtists in song_conversion.cpp writes. With a
// different word here, converted songs would give an empty list.
Value getSingersForSongInArray(const Value& song) { return namesOfRole(song, "singer"); }
Value getActorsForSongInArray(const Value& song) { return namesOfRole(song, "starring"); }
Value getMusicDirectorsForSongInArray(const Value& song) { return namesOfRole(song, "music"); }

Value getVideoMappingsForSong(const Value& song) {
  const Value* list = Read::list(Read::moreInfo(song), "video_mappings");
  return list != nullptr ? *list : Value::array();
}

std::string getImageUrlForSong(const Value& song) { return getImageStringForSong(song); }

Value getOrigin(const Value& song) {
  const Value* v = Read::member(Read::moreInfo(song), "origin");
  return v != nullptr ? *v : Value();
}

Value getPartner(const Value& song) {
  const Value* v = Read::member(Read::moreInfo(song), "partner_id");
  return v != nullptr ? *v : Value();
}

Value getReferrerId(const Value& song) {
  const Value* v = Read::isDict(song) ? Read::member(song, "referrer_id") : nullptr;
  return v != nullptr ? *v : Value();
}

// Makes an album record out of what the song knows about its album. The image, the year and the
// artists are the song's own, and the artist line is built once and stored under both "meta" and
// "artists".
Value getAlbumDetailsForSong(const Value& song) {
  if (!Read::isDict(song)) return Value::object();
  const std::string artists = getPrimaryArtistNamesForSong(song);
  Value album = {
      {reply_keys::kId, getAlbumIdForSong(song)},
      {"title", getAlbumForSong(song)},
      {"meta", artists},
      {"artists", artists},
      {"image", getImageStringForSong(song)},
      {"year", getYearForSong(song)},
      {"type", "album"},
      {"perma_url", getPermaUrlForAlbumFromSong(song)},
  };
  // The two times are carried over only when present and become numbers whichever way they were
  // stored, so the text "1700000000" and the number give the same value.
  for (const char* key : {"added_ts", "played_ts"}) {
    const Value* ts = Read::member(song, key);
    if (ts == nullptr || ts->is_null()) continue;
    if (ts->is_number()) {
      album[key] = ts->get<double>();
    } else if (ts->is_string()) {
      // strtod gives 0 for a text that does not start with a number, so the key is then present
      // with 0.
      album[key] = std::strtod(ts->get_ref<const std::string&>().c_str(), nullptr);
    }
  }
  return album;
}

Value getSongFromDictionary(const Value& dictionary, const std::string& songId) {
  const Value* v = Read::member(dictionary, songId);
  return v != nullptr && v->is_object() ? *v : Value::object();
}

// Prefers "results" to "songs" and treats null like a missing key, so {"results": null, "songs":
// [...]} still gives the songs. The value is returned in whatever kind it has, and is null when
// neither key helps.
Value getSongsForHistory(const Value& reply) {
  if (const Value* v = Read::member(reply, "results"); v != nullptr && !v->is_null()) return *v;
  if (const Value* v = Read::member(reply, "songs"); v != nullptr && !v->is_null()) return *v;
  return Value();
}

// Here the result is always an object, empty when the entry has neither key, unlike the null of
// getSongsForHistory.
Value getSongForHistory(const Value& entry) {
  if (const Value* v = Read::dict(entry, "media")) return *v;
  if (const Value* v = Read::dict(entry, "song")) return *v;
  return Value::object();
}

std::int64_t getRightsCodeForSong(const Value& song) { return rightsCodeOf(rights(song)); }

bool isSongAvailable(const Value& song) { return getRightsCodeForSong(song) == 0; }

// Wider than isSongAvailable, which takes 0 alone: code 3 is playable but not available, while 1
// and 2 are neither.
bool isSongPlayable(const Value& song) {
  const std::int64_t code = getRightsCodeForSong(song);
  return code != 1 && code != 2;
}

bool isSongAvailableForPlay(const Value& song) {
  if (!Read::isDict(song)) return false;
  // The explicit setting comes before the rights, so a song with code 0 is still refused while
  // explicit content is disabled.
  if (MediaUtil_n::isExplicit(song) && display_context::disableExplicit()) return false;
  return isSongPlayable(song);
}

bool isSongCacheable(const Value& song) {
  // Every row of a song list asks: its rights are looked up once for both of their members.
  const Value* songRights = rights(song);
  // All three must hold: code 0, no video and the "cacheable" flag. The code is tested first, so a
  // song without rights ends here before the other lookups.
  return rightsCodeOf(songRights) == 0 && !MediaUtil_n::hasVideo(song) &&
         Read::flag(Read::member(songRights, "cacheable"));
}

std::int64_t getPlayCount(const Value& song) { return Read::integer(Read::member(song, "play_count")); }

std::int64_t getFavouriteForSong(const Value& song) { return Read::integer(Read::member(Read::moreInfo(song), "favourite")); }

// Reads "cachestate", the key that removeCacheStateForSong erases. getCacheStateForSong reads the
// separate key "cache_state", which that removal leaves alone.
std::int32_t getSavedCacheStateForSong(const Value& song) {
  return Read::clamp32(Read::integerOfTextOrNumber(Read::member(song, "cachestate")));
}

std::int32_t getCacheStateForSong(const Value& song) {
  return Read::clamp32(Read::integerOfTextOrNumber(Read::member(song, "cache_state")));
}

std::int32_t checkLocalCacheState(const Value&) { return 0; }

bool hasLyrics(const Value& song) { return Read::flag(Read::member(Read::moreInfo(song), "has_lyrics")); }
bool get320Kbps(const Value& song) { return Read::flag(Read::member(Read::moreInfo(song), "320kbps")); }

bool getMulti_bitrateInfo(const Value& song) {
  const Value* v = Read::member(Read::moreInfo(song), "multi_br");
  // Missing or null means yes here, so only a stored value can turn this flag off.
  if (v == nullptr || v->is_null()) return true;
  return Read::flag(v);
}

bool isExplicitSong(const Value& song) { return Read::flagOfText(Read::member(song, "explicit_content")); }
bool isVekTransferredSong(const Value& song) { return Read::text(song, "qid") != nullptr; }

// Judges the stored text only and does not look at the disk: an empty path or "none" in any letter
// case means there is no path, anything else counts as one.
bool localPathExistsForSong(const Value& song) {
  const std::string path = getLocalMediaPathForSong(song);
  if (path.empty()) return false;
  // Only a text of four characters can be "none", and the fixed loop below relies on that length.
  if (path.size() != 4) return true;
  static constexpr char kNone[] = "none";
  for (std::size_t i = 0; i < 4; ++i) {
    // tolower is defined only for unsigned char values and EOF, so the cast is needed for bytes of
    // 0x80 and above.
    if (std::tolower(static_cast<unsigned char>(path[i])) != kNone[i]) return true;
  }
  return false;
}

bool isLongFormContent(const Value& song) {
  const std::string type = getSongType(song);
  // A record without a type is not long form; any type other than "song" and "video" is, so
  // "episode" gives true.
  return !type.empty() && type != "song" && type != "video";
}

bool isBrandChannelContent(const Value& song) { return getSourceViewForSong(song) == "brandchannel"; }

// Starts from a copy of the present rights, so members such as "reason" and "cacheable" stay when
// only the code changes. The code is stored in the kind it was given.
Value& updateRightsCode(const Value& code, Value& song) {
  const Value* r = rights(song);
  Value rightsValue = r != nullptr ? *r : Value::object();
  rightsValue["code"] = code;
  return writeRights(std::move(rightsValue), song);
}

// Replaces the rights as a whole: a member missing from the new value is gone afterwards, unlike
// with updateRightsCode.
Value& updateRightsObject(const Value& rightsValue, Value& song) { return writeRights(rightsValue, song); }

// The three removers erase one top-level key and return the same record for chaining; a key that
// is not there changes nothing.
Value& removeLocalMediaPathForSong(Value& song) {
  if (Read::isDict(song)) song.erase("localmediapath");
  return song;
}

Value& removeLocalImagePathForSong(Value& song) {
  if (Read::isDict(song)) song.erase("localimagepath");
  return song;
}

Value& removeCacheStateForSong(Value& song) {
  if (Read::isDict(song)) song.erase("cachestate");
  return song;
}

std::string getArtistStringFromArray(const Value& names) {
  if (!names.is_array()) return {};
  std::string out;
  bool first = true;
  for (const Value& name : names) {
    if (!first) out += ", ";
    if (name.is_string()) out += name.get_ref<const std::string&>();
    first = false;
  }
  return Util::trimWhitespace(out);
}

// Unlike the primary and featured name readers, this keeps "NULL" entries, so a caller that wants
// them out must filter the list first.
std::string getArtistStringFromArtistMap(const Value& entries) { return artistString(&entries, false); }

// Keeps text and number ids and brings both to text, so the results can be joined and compared
// alike. Entries without such an id are left out, so positions need not line up with those of the
// input.
Value getArtistIdFromArtistMap(const Value& entries) {
  Value ids = Value::array();
  if (!entries.is_array()) return ids;
  for (const Value& entry : entries) {
    const Value* id = Read::member(entry, reply_keys::kId);
    if (id == nullptr || !(id->is_string() || id->is_number())) continue;
    ids.push_back(Read::idText(id));
  }
  return ids;
}

std::string getArtistIdStringFromArtistMap(const Value& entries) {
  std::string out;
  bool first = true;
  for (const Value& id : getArtistIdFromArtistMap(entries)) {
    if (!first) out += ',';
    // Reading each id as a string relies on getArtistIdFromArtistMap having made text of them all.
    // The ids 12 and 34 give "12,34", without the blank used between names.
    out += id.get_ref<const std::string&>();
    first = false;
  }
  return Util::trimWhitespace(out);
}

}  // namespace SongUtil

namespace MediaUtil {

namespace {
constexpr const char* kEpisodeType = "episode";

// more_info wins and the top level fills in when it has no text there. nameFromTopFirst uses the
// opposite order, so the two give different answers for a user who carries different values in
// both places.
std::string nameFromMoreInfoFirst(const Value& user, const char* key) {
  if (!Read::isDict(user)) return {};
  const Value* m = Read::member(user, "more_info");
  std::string name = Read::textOf(m, key);
  return name.empty() ? Read::textOf(user, key) : name;
}

std::string nameFromTopFirst(const Value& user, const char* key) {
  if (!Read::isDict(user)) return {};
  std::string name = Read::textOf(user, key);
  return name.empty() ? Read::textOf(Read::member(user, "more_info"), key) : name;
}
}  // namespace

std::string getTypeForMediaObject(const Value& record) { return Read::textOf(record, "type"); }

// Only "episode" goes to the episode reader, and every other type is read as a song. A record
// without a type gives an empty text even when it has a title; the album and duration readers
// below follow the same rule.
std::string getNameForMedia(const Value& record) {
  const std::string type = getTypeForMediaObject(record);
  if (type.empty()) return {};
  return type == kEpisodeType ? EpisodeUtil::getNameForEpisode(record) : SongUtil::getNameForSong(record);
}

std::string getAlbumForMedia(const Value& record) {
  const std::string type = getTypeForMediaObject(record);
  if (type.empty()) return {};
  return type == kEpisodeType ? EpisodeUtil::getShowNameForEpisode(record) : SongUtil::getAlbumForSong(record);
}

std::string getDurationForMedia(const Value& record) {
  const std::string type = getTypeForMediaObject(record);
  if (type.empty()) return {};
  return type == kEpisodeType ? EpisodeUtil::getDurationForEpisode(record) : SongUtil::getDurationForSong(record);
}

// Differs from its neighbours in that a record without a type is still read as a song.
std::string getSingersForMedia(const Value& record) {
  if (!Read::isDict(record)) return {};
  return getTypeForMediaObject(record) == kEpisodeType ? EpisodeUtil::getArtistsForEpisode(record)
                                                       : SongUtil::getSingersForSong(record);
}

// Both types are named here, so an album or a playlist gives no image instead of being read as a
// song.
std::string getImageForMedia(const Value& record) {
  const std::string type = getTypeForMediaObject(record);
  if (type == kEpisodeType) return EpisodeUtil::getImageForEpisode(record);
  if (type == "song") return SongUtil::getImageStringForSong(record);
  return {};
}

Value getMoreInfo(const Value& record) { return SongUtil::getMoreInfo(record); }

std::string getUserFirstnameFromMediaObject(const Value& user) { return nameFromMoreInfoFirst(user, "firstname"); }
std::string getUserLastnameFromMediaObject(const Value& user) { return nameFromMoreInfoFirst(user, "lastname"); }
std::string getUsernameFromMediaObject(const Value& user) { return nameFromTopFirst(user, "username"); }
std::string getUIdFromMediaObject(const Value& user) { return nameFromTopFirst(user, "uid"); }
std::string getSourceView(const Value& record) { return Read::textOf(record, "source_view"); }
std::string getRightsReasonForMedia(const Value& record) { return SongUtil::getRightsReasonForSong(record); }

// The text must match exactly, in lower case. Anything not in the table, the empty text included,
// gives 999.
std::int32_t getMediaType(const std::string& typeText) {
  static const std::pair<const char*, std::int32_t> kCodes[] = {
      {"album", 0}, {"artist", 1}, {"channel", 2}, {"episode", 3}, {"playlist", 5},
      {"show", 6},  {"song", 7},   {"station", 8}, {"mix", 9},
  };
  for (const auto& [text, code] : kCodes) {
    if (typeText == text) return code;
  }
  return 999;
}

// Hours appear only when there are some, and the leading part is not padded: 3661 gives "1:01:01",
// 61 gives "1:01" and 5 gives "0:05".
std::string getTimeStringFromSeconds(std::uint64_t seconds) {
  if (seconds == 0) return "0:00";
  const std::uint64_t hours = seconds / 3600;
  const std::uint64_t minutes = (seconds / 60) % 60;
  const std::uint64_t secs = seconds % 60;
  char buffer[64];
  if (hours > 0) {
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(secs));
  } else if (minutes > 0) {
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(secs));
  } else {
    std::snprintf(buffer, sizeof buffer, "0:%02llu", static_cast<unsigned long long>(secs));
  }
  return buffer;
}

// Adds up the durations in more_info of all records and writes the sum in words or as a clock
// text.
std::string getDuration(const Value& records, bool longForm) {
  if (!Read::isList(&records)) return longForm ? "0 Hours 0 Minutes" : "0:00";
  std::int64_t sum = 0;
  // The sum is built with Read::addClamped in 64 bits and brought to 32 bits only after the loop,
  // so the division below works on a value in range.
  for (const Value& record : records) sum = Read::addClamped(sum, Read::integer(Read::text(Read::moreInfo(record), "duration")));
  const std::int32_t total = Read::clamp32(sum);
  // Each step takes the remainder of the one before: 90061 seconds give 1 day with 3661 left, then
  // 1 hour, 1 minute and 1 second.
  const std::int32_t days = total / 86400;
  const std::int32_t rest = total - days * 86400;
  const std::int32_t hours = rest / 3600;
  const std::int32_t minutes = (rest % 3600) / 60;
  const std::int32_t secs = rest % 60;
  auto plural = [](const char* word, std::int32_t n) {
    // A negative count becomes 0 first, since the cast to unsigned would turn it into a huge
    // number.
    return Util::pluralize(word, n < 0 ? 0 : static_cast<std::uint64_t>(n));
  };
  if (longForm) {
    // The wording starts at the largest unit that is not zero. With days the seconds are left out,
    // so 90061 names 1 day, 1 hour and 1 minute, while 3661 names 1 hour, 1 minute and 1 second.
    if (days != 0) return plural("Day", days) + ", " + plural("Hour", hours) + ", " + plural("Minute", minutes);
    if (hours != 0) return plural("Hour", hours) + ", " + plural("Minute", minutes) + ", " + plural("Second", secs);
    return plural("Minute", minutes) + ", " + plural("Second", secs);
  }
  char buffer[64];
  if (hours != 0) {
    std::snprintf(buffer, sizeof buffer, "%i:%02i:%02i", hours, minutes, secs);
  } else if (minutes != 0) {
    std::snprintf(buffer, sizeof buffer, "%i:%02i", minutes, secs);
  } else {
    std::snprintf(buffer, sizeof buffer, "0:%02i", secs);
  }
  return buffer;
}

}  // namespace MediaUtil

}  // namespace melvo
