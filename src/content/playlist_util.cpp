/*
 * Turns playlist, chart and mix records into plain values: names, counts, kinds, an owner line and
 * id strings for requests. The readers work straight on the record through the Read helpers and
 * fall back to an empty or default value when a key is missing or of the wrong type. Records are
 * left alone except by setSongs and clearSongsForPlaylist, which write into the caller's playlist.
 * The badge functions also share one stored user default: updateForYouTimestamp saves the time
 * that shouldShowGreenBadge later compares with the record's.
 */
#include "content/playlist_util.h"

#include <algorithm>
#include <cstdlib>

#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/record_reading.h"
#include "foundation/html_entities.h"
#include "foundation/user_names.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {

constexpr const char* kDefaultUid = "kelvra_user";
// Owner names that stand for "nobody": the placeholders of the display-name rule.
constexpr std::string_view kPlaceholderOwners[] = {"User", Util::kUnknownUserName, Util::kDefaultUserName};
// This path and the next both begin with kEditorialPath, so getPlaylistOwnerString has to test for
// them before the general one.
constexpr std::string_view kArtistSelectsPath = "/editorial/artist_selects-";
constexpr std::string_view kArtistHitsPath = "/editorial/artist_hits-";
constexpr std::string_view kEditorialPath = "/editorial/";


// The platform's doubleValue of a text (leading number, 0 without one) or a number's value.
double doubleOf(const Value* v) {
  if (v == nullptr) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  // The string reference below is valid only for text, so every other kind of value leaves here
  // with 0.
  if (!Read::isText(v)) return 0;
  const std::string& s = v->get_ref<const std::string&>();
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  // strtod leaves end at the start when it finds no number: "12.5abc" gives 12.5, "abc" gives 0.
  return end == s.c_str() ? 0 : d;
}

std::string songIdText(const Value& song) {
  // Only text and number ids count. An empty result tells callers that the song has no usable id.
  const Value* id = Read::member(song, "id");
  if (id == nullptr || !(id->is_string() || id->is_number())) return {};
  return Read::idText(id);
}

// Songs with ids 12, none and 34 give "~~12~^~~34~". The separator goes before an entry, and first
// is cleared only once an id has been written, so skipped songs leave no stray "^".
std::string playlistString(const Value& songs, bool excludeDolby) {
  if (!songs.is_array()) return {};
  std::string out;
  bool first = true;
  for (const Value& song : songs) {
    if (excludeDolby && MediaUtil_n::hasDolbyContent(song)) continue;
    const std::string id = songIdText(song);
    if (id.empty()) continue;
    if (!first) out += '^';
    out += "~~";
    out += id;
    out += '~';
    first = false;
  }
  return out;
}

// Seconds from the world's clock, or 0 when no world exists, as current() is asked for only after
// that check.
double nowSeconds() {
  if (!platform::World::exists()) return 0;
  return platform::World::current().clock().now();
}

}  // namespace

namespace PlaylistUtil {

std::string getIdForPlaylist(const Value& playlist) { return MediaUtil_n::idFor(playlist); }

std::string getNameForPlaylist(const Value& playlist) {
  return Util::convertHTMLEntities(Read::firstText(playlist, {"title", "listname", "displayname"}));
}

std::string getSubtitleForPlaylist(const Value& playlist) {
  std::string subtitle = Read::textOf(playlist, "subtitle");
  if (subtitle.empty()) subtitle = Read::textOf(Read::moreInfo(playlist), "subtitle");
  return Util::convertHTMLEntities(subtitle);
}

std::string getLanguageForPlaylist(const Value& playlist) { return Read::textOf(playlist, "language"); }
std::string getYearForPlaylist(const Value& playlist) { return Read::textOf(playlist, "year"); }
std::string getImageForPlaylist(const Value& playlist) { return Read::textOf(playlist, "image"); }
std::string getPermaUrlForPlaylist(const Value& playlist) { return Read::textOf(playlist, "perma_url"); }

// A result of 0 also means "no known time"; shouldShowGreenBadge and updateForYouTimestamp both
// test for it.
double getUpdatedTimeStampForPlaylist(const Value& playlist) {
  const Value* v = Read::member(Read::moreInfo(playlist), "last_updated");
  if (!(Read::isText(v) || Read::isNumber(v))) return 0;
  return doubleOf(v);
}

std::string getPlaylistTypeString(const Value& playlist) { return Read::textOf(playlist, "type"); }

bool isHistoryMix(const Value& playlist) { return Read::isDict(playlist) && Read::flag(Read::member(playlist, "isMixed")); }

Value getMoreInfo(const Value& playlist) {
  const Value* m = Read::moreInfo(playlist);
  return m != nullptr ? *m : Value::object();
}

// Returns a copy of the whole list, or an empty array that can be looped over without a check. The
// counting functions read the list in place instead.
Value getSongsForPlaylist(const Value& playlist) {
  const Value* list = Read::list(playlist, "list");
  return list != nullptr ? *list : Value::array();
}

std::int64_t getNumberOfVideosForPlaylist(const Value& playlist) {
  return Read::integerOfText(Read::member(Read::moreInfo(playlist), "video_count"));
}

std::string getContentsForPlaylist(const Value& playlist) { return Read::textOf(Read::moreInfo(playlist), "contents"); }

bool isContentsAvailableForPlaylist(const Value& playlist) { return Read::text(Read::moreInfo(playlist), "contents") != nullptr; }

// Only a text count is read; a follower_count stored as a number gives 0.
std::int64_t getFollowerCountForPlaylist(const Value& playlist) {
  const Value* v = Read::member(Read::moreInfo(playlist), "follower_count");
  return Read::isText(v) ? Read::count(v) : 0;
}

bool isPlaylistFollowed(const Value& playlist) { return Read::flag(Read::member(Read::moreInfo(playlist), "is_followed")); }

std::string getUidForPlaylist(const Value& playlist) {
  const Value* uid = Read::text(Read::moreInfo(playlist), "uid");
  return uid != nullptr ? uid->get<std::string>() : std::string(kDefaultUid);
}

std::string getUsernameForPlaylist(const Value& playlist) {
  const Value* m = Read::moreInfo(playlist);
  // The record's own "username" is a fallback for an empty one in more_info, and is not tried when
  // more_info is absent.
  if (m == nullptr) return {};
  std::string name = Read::textOf(m, "username");
  return name.empty() ? Read::textOf(playlist, "username") : name;
}

bool isPlaylistFavorite(const Value& playlist) { return Read::flag(Read::member(Read::moreInfo(playlist), "favourite")); }
bool isShareAllowedForPlaylist(const Value& playlist) { return Read::flag(Read::member(Read::moreInfo(playlist), "share")); }
bool isArtistPlaylist(const Value& playlist) { return Read::flag(Read::member(Read::moreInfo(playlist), "artist_playlist")); }
bool isForYouPlaylist(const Value& playlist) {
  return Read::flagOfTextOrNumber(Read::member(Read::moreInfo(playlist), "isFY"));
}

// Repeated strings give repeated codes: "VideoPlaylist", "Other", "DolbyPlaylist" becomes 2, 1.
Value getSubTypesOfPlaylist(const Value& playlist) {
  Value codes = Value::array();
  const Value* types = Read::list(Read::moreInfo(playlist), "sub_types");
  if (types == nullptr) return codes;
  for (const Value& t : *types) {
    if (!t.is_string()) continue;
    const std::string& s = t.get_ref<const std::string&>();
    if (s == "DolbyPlaylist") codes.push_back(PlaylistSubType::Dolby);
    else if (s == "VideoPlaylist") codes.push_back(PlaylistSubType::Video);
    else if (s == "VideoAudioPlaylist") codes.push_back(PlaylistSubType::VideoAudio);
  }
  return codes;
}

int getPlaylistType(const Value& playlistOrType) {
  // The starting value covers arguments that are neither record nor text, and records without a
  // text "type". The view points into the argument's own strings, so it must not outlive this
  // call.
  std::string_view kind = "playlist";
  if (playlistOrType.is_object()) {
    if (const Value* type = Read::text(playlistOrType, "type")) {
      kind = type->get_ref<const std::string&>();
      if (const Value* override = Read::text(Read::moreInfo(playlistOrType), "playlist_type")) {
        kind = override->get_ref<const std::string&>();
      }
    }
  } else if (playlistOrType.is_string()) {
    kind = playlistOrType.get_ref<const std::string&>();
  }
  if (kind == "mix") return PlaylistKind::Mix;
  if (kind == "chart") return PlaylistKind::Chart;
  if (kind == "mixed") return PlaylistKind::History;
  return PlaylistKind::Playlist;
}

// Not the inverse of getPlaylistType for History: this writes "history", while that function
// recognises "mixed" and would read "history" as a plain playlist.
std::string getPlaylistTypeStringFromEnum(int kind) {
  switch (kind) {
    case PlaylistKind::Mix: return "mix";
    case PlaylistKind::Chart: return "chart";
    case PlaylistKind::History: return "history";
    default: return "playlist";
  }
}

std::int64_t getNumberOfSongsForPlaylist(const Value& playlist) {
  if (!Read::isDict(playlist)) return 0;
  const Value* listCount = Read::member(playlist, "list_count");
  // A text "0" is treated as undeclared and falls through to the list, so "0" with three loaded
  // songs gives 3. A numeric 0 is taken at its word by the next line.
  if (Read::isText(listCount) && listCount->get_ref<const std::string&>() != "0") return Read::integer(listCount);
  if (Read::isNumber(listCount)) return Read::integer(listCount);
  if (const Value* list = Read::list(playlist, "list")) return static_cast<std::int64_t>(list->size());
  return Read::integerOfText(Read::member(Read::moreInfo(playlist), "song_count"));
}

std::int64_t getNumberOfAudiosForPlaylist(const Value& playlist) {
  if (!Read::isDict(playlist)) return 0;
  // The list comes first here, unlike in getNumberOfSongsForPlaylist: with list_count "50" and 20
  // songs in the list, this gives 20 and the other 50.
  if (const Value* list = Read::list(playlist, "list")) return static_cast<std::int64_t>(list->size());
  if (const Value* songCount = Read::text(Read::moreInfo(playlist), "song_count")) return Read::integer(songCount);
  return Read::integerOfTextOrNumber(Read::member(playlist, "list_count"));
}

// The caller's playlist is changed, and the returned value is a separate copy of it, so later
// edits to one don't reach the other.
Value setSongs(const Value& songs, Value& playlist) {
  if (!Read::isDict(playlist)) return Value::object();
  playlist["list"] = songs;
  return playlist;
}

// Leaves an empty list under "list" and doesn't touch list_count, so getNumberOfSongsForPlaylist
// can still report the declared number afterwards.
Value clearSongsForPlaylist(Value& playlist) { return setSongs(Value::array(), playlist); }

// All or nothing: ids 12 and 34 give "12,34", but one song without an id returns the copy
// unchanged, with whatever contents it already had. playlistString, by contrast, skips such songs.
Value setContentsForPlaylist(const Value& playlist) {
  if (!Read::isDict(playlist)) return Value::object();
  Value copy = playlist;
  std::string joined;
  const Value songs = getSongsForPlaylist(playlist);
  bool first = true;
  for (const Value& song : songs) {
    const std::string id = songIdText(song);
    if (id.empty()) return copy;  // a song without id: no contents at all
    if (!first) joined += ',';
    joined += id;
    first = false;
  }
  if (joined.empty()) return copy;
  // Contents are added only where the playlist already has more_info; none is created to hold
  // them.
  if (Read::moreInfo(playlist) == nullptr) return copy;
  copy["more_info"]["contents"] = joined;
  return copy;
}

std::string getPlaylistString(const Value& songs) { return playlistString(songs, false); }
std::string getPlaylistStringExcludeDolby(const Value& songs) { return playlistString(songs, true); }

bool shouldShowGreenBadge(const Value& playlist) {
  if (display_context::isInOfflineMode() || !isForYouPlaylist(playlist)) return false;
  const double updated = getUpdatedTimeStampForPlaylist(playlist);
  // Without a known update time there is nothing to compare, so the badge shows.
  if (updated <= 0) return true;
  double seen = 0;
  if (platform::World::exists()) seen = platform::UserDefaults::standard().number(kUnconsumedDotTimestampKey);
  // Any difference counts, not just a newer time. With 900 stored and 1000 in the record the badge
  // shows; once updateForYouTimestamp has stored 1000, it doesn't.
  return updated != seen;
}

void updateForYouTimestamp(const Value& playlist) {
  if (!isForYouPlaylist(playlist) || !platform::World::exists()) return;
  const double updated = getUpdatedTimeStampForPlaylist(playlist);
  // A missing time is not stored, so it can't overwrite the last one seen. The key is the same for
  // every For You playlist, so the latest call wins.
  if (updated > 0) platform::UserDefaults::standard().set(kUnconsumedDotTimestampKey, updated);
}

std::string getForYouUpdationDate(const Value& playlist) {
  if (!isForYouPlaylist(playlist)) return {};
  // Caps a time that lies ahead of the clock: last_updated 2000 with the clock at 1500 formats
  // 1500.
  const double date = std::min(getUpdatedTimeStampForPlaylist(playlist), nowSeconds());
  return platform::localizedStringFromDate(date, platform::DateStyle::Long, platform::DateStyle::None);
}

}  // namespace PlaylistUtil

namespace MediaUtil_n {

std::string getPlaylistOwnerString(const Value& playlist, bool allowingOwner) {
  if (!Read::isDict(playlist)) return {};
  static const Value kNoMoreInfo = Value::object();
  const Value* moreInfo = Read::moreInfo(playlist);
  // The helper takes a reference, so a record without more_info passes the shared empty object.
  std::string name = Util::getUsernameFrom(moreInfo != nullptr ? *moreInfo : kNoMoreInfo, true);
  for (std::string_view placeholder : kPlaceholderOwners) {
    if (name == placeholder) name.clear();
  }
  if (!allowingOwner && !name.empty()) {
    const Value user = display_context::currentUserData();
    // Both names come from the same helper with the same flag, so they are compared in the same
    // form.
    if (Read::isDict(user) && name == Util::getUsernameFrom(user, true)) name.clear();
  }
  // An artist playlist that still has a name keeps it here, before the artwork rules below can
  // replace it.
  if (PlaylistUtil::isArtistPlaylist(playlist) && !name.empty()) return name;
  const std::string image = imageURLFor(playlist);
  // Artwork under these two paths also matches the editorial path, so without this early return
  // the name would be replaced by the editorial one.
  if (image.find(kArtistSelectsPath) != std::string::npos || image.find(kArtistHitsPath) != std::string::npos) {
    return name;
  }
  if (image.find(kEditorialPath) != std::string::npos) name = Util::kEditorialUserName;
  return name;
}

Value getSubTypesOfPlaylist(const Value& playlist) { return PlaylistUtil::getSubTypesOfPlaylist(playlist); }

}  // namespace MediaUtil_n

}  // namespace melvo
