/*
 * Turns content records into the texts, counts, colours and artist lists that are displayed. A
 * public reader usually classifies the record once, reads a field from the top level or from
 * more_info, and hands the number to a shared formatter. Fan and follower texts share their count
 * readers and thresholds, and the fan text falls back to the follower text. Durations are first
 * summed into ListTotals and then formatted, so one walk over a list can serve both plays and
 * time. Missing data gives an empty text, zero or an empty Value, depending on the reader.
 */
#include "content/display_texts.h"

#include <cstdio>

#include "content/album_artist_util.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/record_reading.h"
#include "foundation/date_helpers.h"
#include "foundation/html_entities.h"
#include "foundation/packed_list.h"
#include "foundation/text_helpers.h"

namespace melvo::MediaUtil_n {

namespace {

// How far an album's first track is followed when it is itself an album.
constexpr int kMaxAlbumDepth = 4;
// How many records ahead a walk over a list asks for the memory of the record it will read.
constexpr std::size_t kTotalsLookahead = 6;

// The result points into the record and may be null, so it must not outlive the record. The
// overload with a type serves callers that have classified the record already.
const Value* infoOf(const Value& record) { return content_detail::mediaMoreInfo(record); }
const Value* infoOf(const Value& record, int type) { return content_detail::mediaMoreInfo(record, type); }

// An artist list of the record's artistMap (more_info, or a show's details).
const Value* artistEntries(const Value& record, int type, std::string_view key) {
  // The lookups are nested without checks between them: a missing more_info or artistMap is passed
  // on as null and ends as a null list.
  return Read::list(Read::dict(infoOf(record, type), "artistMap"), key);
}

std::string plural(std::string_view word, std::int64_t n) { return Util::pluralize(word, Read::nonNegative(n)); }

// Returns tagged copies, so the caller's record keeps its entries as they were. Entries that are
// not dictionaries are dropped, and a missing list gives an empty array, not null.
Value typedArtists(const Value& record, std::string_view key) {
  Value out = Value::array();
  const Value* list = artistEntries(record, mediaType(record), key);
  if (list == nullptr) return out;
  for (const Value& entry : *list) {
    if (!entry.is_object()) continue;
    Value copy = entry;
    copy["type"] = "artist";
    out.push_back(std::move(copy));
  }
  return out;
}

// The top level wins only when it holds a non-zero count. A null or 0 there falls through to
// more_info: a top-level 0 with 7500 in more_info gives 7500.
std::int64_t countOf(const Value& record, int type, std::string_view key) {
  const Value* top = Read::member(record, key);
  if (top != nullptr && !top->is_null() && Read::count(top) != 0) return Read::count(top);
  return Read::count(Read::member(infoOf(record, type), key));
}

// The condensed number is already text, so the plural helper cannot be used on it and the "s" is
// added here from the real count: 1 gives no "s", while 0 and 12300 do.
std::string countText(std::int64_t count, std::string_view word, bool condensed) {
  if (!condensed) return plural(word, count);
  std::string text = Util_n::condenseNumber(count);
  // Two extra characters: the blank and a possible "s".
  text.reserve(text.size() + word.size() + 2);
  text += ' ';
  text += word;
  if (count != 1) text += 's';
  return text;
}

// The counts of a dictionary record of a type that shows them.
std::int64_t fanCountOf(const Value& record, int type) { return countOf(record, type, "fan_count"); }

std::int64_t followerCountOf(const Value& record, int type) {
  std::int64_t count = countOf(record, type, "follower_count");
  // A user record may carry its followers in a "followed_by" dictionary instead; this is read only
  // when both usual places gave 0.
  if (type == MediaTypes::User && count == 0) count = Read::count(Read::member(Read::dict(record, "followed_by"), "usersCount"));
  return count;
}

std::string followerLine(const Value& record, int type, bool condensed, bool alwaysShow) {
  const std::int64_t followers = followerCountOf(record, type);
  // Zero is tested by itself, so that it stays hidden even for a type whose threshold is 0. The
  // flag overrides both tests and can then give a line for zero followers.
  if ((followers == 0 || static_cast<std::uint64_t>(followers) < fanThresholdFor(type)) && !alwaysShow) return {};
  return countText(followers, "Follower", condensed);
}

// The colour text of a key: top level first, then the record's more_info.
std::string colorText(const Value& record, std::string_view key) {
  std::string text = Read::textOf(record, key);
  return text.empty() ? Read::textOf(Read::moreInfo(record), key) : text;
}

// Patterns must take long arguments, three at most; those a pattern does not use are ignored.
// Three 64-bit numbers need up to 60 characters, which leaves room in the buffer for the
// separators and unit letters.
std::string format(const char* pattern, long a, long b = 0, long c = 0) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
  return buffer;
}

}  // namespace

std::string getLanguage(const Value& record) { return Read::capitalized(Read::textOf(record, "language")); }

std::string getYear(const Value& record) {
  const Value* year = Read::member(record, "year");
  if (Read::isText(year)) return year->get<std::string>();
  if (year != nullptr && year->is_number()) return Read::idText(year);
  return {};
}

std::string getLabel(const Value& record) { return Util::convertHTMLEntities(Read::textOf(infoOf(record), "label")); }

std::string getCopyright(const Value& record) {
  // An album falls back to its first track; a "track" that is itself an album is followed only
  // a few levels, as the other readers of nested records are.
  const Value* current = &record;
  // Depth 0 is the record itself, so with a limit of 4 at most five records are looked at before
  // giving up. This bounds the walk when albums are nested in albums.
  for (int depth = 0;; ++depth) {
    const Value* info = infoOf(*current);
    if (info == nullptr) return {};
    std::string copyright = Util::convertHTMLEntities(Read::textOf(info, "copyright_text"));
    if (!copyright.empty()) return copyright;
    if (mediaType(*current) != MediaTypes::Album || depth >= kMaxAlbumDepth) return {};
    const Value* tracks = Read::list(*current, "list");
    if (tracks == nullptr) return {};
    // Moves a pointer within the caller's record and copies nothing. front() relies on Read::list
    // giving null rather than an empty list.
    current = &tracks->front();
  }
}

std::string getReleaseDate(const Value& record) {
  const Value* date = Read::text(infoOf(record), "release_date");
  if (date == nullptr) return {};
  return Util::formatReleaseDate(date).value_or(std::string());
}

std::string getDescription(const Value& record) {
  std::string description = Read::textOf(record, "description");
  return description.empty() ? Read::textOf(infoOf(record), "description") : description;
}

std::string getBadge(const Value& record) {
  std::string badge = Read::textOf(record, "badge");
  if (badge.empty()) badge = Read::textOf(infoOf(record), "badge");
  return Util::convertHTMLEntities(badge);
}

std::int64_t getTrackTime(const Value& record) { return Read::count(Read::member(infoOf(record), "duration")); }

std::int64_t trackCount(const Value& record) {
  const int type = mediaType(record);
  // These three types leave the count to PlaylistUtil; other types count the entries of their own
  // "list", and one that is missing or no array counts as 0.
  if (type == MediaTypes::Playlist || type == MediaTypes::Chart || type == MediaTypes::Mix) {
    return PlaylistUtil::getNumberOfSongsForPlaylist(record);
  }
  const Value* list = Read::member(record, "list");
  return list != nullptr && list->is_array() ? static_cast<std::int64_t>(list->size()) : 0;
}

std::string getSongCount(const Value& record) {
  const Value* info = Read::isDict(record) ? infoOf(record) : nullptr;
  if (info == nullptr) return {};
  // One song is "1 song"; none and many take the plural ("0 songs"), as every other count does.
  return plural("song", Read::integer(Read::member(info, "song_count")));
}

bool containsSongs(const Value& record) { return Read::integer(Read::member(infoOf(record), "song_count")) > 0; }

std::int64_t getFanCount(const Value& record) {
  if (!Read::isDict(record)) return 0;
  const int type = mediaType(record);
  // The type decides first: a record of a type that shows no fans gives 0 even if it carries a
  // fan_count.
  return showsFanCount(type) ? fanCountOf(record, type) : 0;
}

std::int64_t getFollowerCount(const Value& record) {
  if (!Read::isDict(record)) return 0;
  const int type = mediaType(record);
  return showsFanCount(type) ? followerCountOf(record, type) : 0;
}

OptColor getColor(const Value& record) {
  if (!Read::isDict(record)) return std::nullopt;
  const int type = mediaType(record);
  const std::string text = colorText(record, type == MediaTypes::Show ? "header_color" : "color");
  // Any colour text found settles the answer, whatever colorFromHex makes of it. The station's
  // fallback below applies only when both places had no text.
  if (!text.empty()) return Util::colorFromHex(text);
  if (type == MediaTypes::RadioStation) return Styles_n::subtleColor();
  return std::nullopt;
}

Value getEditorsNote(const Value& record) {
  const Value* note = Read::dict(record, "editors_note");
  return note != nullptr ? *note : Value::object();
}

std::string getEditorsNoteMessage(const Value& record) {
  return Read::textOf(Read::dict(record, "editors_note"), "message");
}

bool hasEditorsNote(const Value& record) {
  const Value* note = Read::dict(record, "editors_note");
  if (note == nullptr) return false;
  // A note dictionary without a title or message counts as no note, although getEditorsNote still
  // returns it.
  return !titleFor(*note).empty() || Read::text(note, "message") != nullptr;
}

bool hasEditorsPickContent(const Value& record) { return Read::dict(record, "content") != nullptr; }

Value getEditorsPick(const Value& record) {
  // A "content" dictionary on the record itself wins; otherwise the first entry of the note's
  // content list is taken, provided it is an object. Later entries are not tried.
  if (const Value* content = Read::dict(record, "content")) return *content;
  const Value* list = Read::list(Read::dict(record, "editors_note"), "content");
  if (list != nullptr && list->front().is_object()) return list->front();
  return Value::object();
}

ListTotals listTotals(const Value& tracks) {
  ListTotals totals;
  // Tested before the plain path, which takes a direct reference to the array and so needs an
  // ordinary list. Both paths must add the same fields in the same way, or the totals would depend
  // on how a list is stored.
  if (packed_list::isPacked(tracks)) {
    // A long list held packed is summed one built track at a time, never built whole.
    totals.isList = true;
    const std::size_t n = packed_list::size(tracks);
    for (std::size_t i = 0; i < n; ++i) {
      const Value track = packed_list::at(tracks, i);
      totals.playCount = Read::addClamped(totals.playCount, Read::count(Read::member(track, "play_count")));
      totals.seconds = Read::addClamped(totals.seconds, getTrackTime(track));
    }
    return totals;
  }
  if (!Read::isList(&tracks)) return totals;
  totals.isList = true;
  const auto& records = tracks.get_ref<const Value::array_t&>();
  const std::size_t n = records.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A long list lies far beyond the caches: each record is asked for a few steps ahead.
    if (i + kTotalsLookahead < n) content_detail::prefetchRecord(records[i + kTotalsLookahead]);
    const Value& track = records[i];
    totals.playCount = Read::addClamped(totals.playCount, Read::count(Read::member(track, "play_count")));
    totals.seconds = Read::addClamped(totals.seconds, getTrackTime(track));
  }
  return totals;
}

std::string playCountStr(const Value& record, bool alwaysShow) {
  if (!showsPlayCount(record)) return {};
  // An album's own play_count is not consulted; its tracks are summed, which costs a walk over the
  // list on each call.
  const std::int64_t count = mediaType(record) == MediaTypes::Album ? listTotals(trackListOf(record)).playCount
                                                                    : Read::count(Read::member(record, "play_count"));
  // 4999 plays stay hidden and 5000 are shown. With the flag even a count of 0 gives a text.
  if (count <= 4999 && !alwaysShow) return {};
  return plural("Play", count);
}

std::string fanCountStr(const Value& record, bool condensed, bool alwaysShow) {
  if (!Read::isDict(record)) return {};
  return content_detail::fanCountStr(record, mediaType(record), condensed, alwaysShow);
}

std::string followerCountStr(const Value& record, bool condensed, bool alwaysShow) {
  if (!Read::isDict(record)) return {};
  const int type = mediaType(record);
  if (!showsFanCount(type)) return {};
  return followerLine(record, type, condensed, alwaysShow);
}

// Only the leading unit is left unpadded: 65 gives "1:05" and 3725 gives "1:02:05". Hours do not
// roll over into days, so 90000 gives "25:00:00".
std::string getTrackDuration(std::uint64_t seconds) {
  if (seconds == 0) return "0:00";
  const auto h = static_cast<long>(seconds / 3600);
  const auto m = static_cast<long>((seconds / 60) % 60);
  const auto r = static_cast<long>(seconds % 60);
  if (h >= 1) return format("%ld:%02ld:%02ld", h, m, r);
  if (m >= 1) return format("%ld:%02ld", m, r);
  return format("0:%02ld", r);
}

// The short overload keeps the seconds, as rounding is off.
std::string getTotalDuration(const Value& tracks, bool longForm) { return getTotalDuration(tracks, longForm, false); }

std::string getTotalDuration(const Value& tracks, bool longForm, bool rounding) {
  return totalDurationText(listTotals(tracks), longForm, rounding);
}

std::string totalDurationText(const ListTotals& totals, bool longForm, bool rounding) {
  // Something that is no list gets this fixed text. A list whose tracks add up to 0 seconds goes
  // on to the last branch and reads "0h 00s" in the short form.
  if (!totals.isList) return longForm ? "0 Hours 0 Minutes" : "0h 0m";
  const long total = Read::clamp32(totals.seconds);
  // Each unit is taken from what the larger ones leave: 90061 seconds are 1 day, 1 hour, 1 minute
  // and 1 second, shown as "1d 1h 01m".
  long days = total / 86400;
  long hours = (total - 86400 * days) / 3600;
  long rest = total - 86400 * days - 3600 * hours;
  long minutes = rest / 60;
  const long secs = rest % 60;
  // Rounds to the nearest minute, but only from one hour on, because shorter totals show their
  // seconds anyway: 3599 stays "59m 59s". The carry must run from minutes to hours to days: 86399
  // is 23h 59m 59s, becomes 60 minutes, then 24 hours, and ends as "1d 0h 00m".
  if (rounding && (days != 0 || hours != 0)) {
    if (secs >= 30) ++minutes;
    if (minutes == 60) {
      minutes = 0;
      ++hours;
    }
    if (hours == 24) {
      hours = 0;
      ++days;
    }
  }
  // This tests the values after the carry, so a total rounded up to a full day takes the day form.
  // Seconds are left out here with or without rounding.
  if (days != 0) {
    if (longForm) return plural("Day", days) + ", " + plural("Hour", hours) + ", " + plural("Minute", minutes);
    return format("%ldd %ldh %02ldm", days, hours, minutes);
  }
  if (hours != 0) {
    if (longForm) {
      std::string text = plural("Hour", hours) + ", " + plural("Minute", minutes);
      // With rounding the seconds are already folded into the minutes, so showing them would count
      // them twice: 5430 reads "1h 31m" rounded and "1h 30m 30s" otherwise.
      if (!rounding) text += ", " + plural("Second", secs);
      return text;
    }
    std::string text = format("%ldh %02ldm", hours, minutes);
    if (!rounding) text += format(" %02lds", secs);
    return text;
  }
  if (minutes != 0) {
    if (longForm) return plural("Minute", minutes) + ", " + plural("Second", secs);
    return format("%ldm %02lds", minutes, secs);
  }
  // Below a minute the zero unit is still written: 45 seconds give "0h 45s" in the short form.
  if (longForm) return plural("Minute", 0) + ", " + plural("Second", secs);
  return format("0h %02lds", secs);
}

Value getPrimaryArtists(const Value& record) { return typedArtists(record, "primary_artists"); }

// Primary artists are removed by comparing whole entries, not ids or names. Both lists are tagged
// the same way by typedArtists, so the tag cannot make them differ, but an entry that differs in
// any other field is kept. The order of the "artists" list is preserved.
Value getAllArtists(const Value& record, bool excludingPrimaryArtists) {
  Value all = typedArtists(record, "artists");
  if (!excludingPrimaryArtists) return all;
  const Value primary = getPrimaryArtists(record);
  Value kept = Value::array();
  for (Value& artist : all) {
    bool isPrimary = false;
    for (const Value& p : primary) isPrimary = isPrimary || p == artist;
    // Moving is fine as `all` is a local copy and the comparison with the primary artists is
    // finished.
    if (!isPrimary) kept.push_back(std::move(artist));
  }
  return kept;
}

std::string getPrimaryArtistsString(const Value& record) {
  return content_detail::getPrimaryArtistsString(record, mediaType(record));
}

std::string getAllArtistsString(const Value& record) {
  return content_detail::artistNameLine(artistEntries(record, mediaType(record), "artists"), false, false);
}

}  // namespace melvo::MediaUtil_n

namespace melvo::content_detail {

std::string fanCountStr(const Value& record, int type, bool condensed, bool alwaysShow) {
  using namespace MediaUtil_n;
  if (!showsFanCount(type)) return {};
  const std::int64_t fans = fanCountOf(record, type);
  // Too few fans lead to the follower text, not to nothing. The flag is passed as false there
  // because this branch is reached only without it, so followers must meet the threshold too.
  if ((fans == 0 || static_cast<std::uint64_t>(fans) < fanThresholdFor(type)) && !alwaysShow) {
    return followerLine(record, type, condensed, false);
  }
  return countText(fans, type == MediaTypes::Artist ? "Listener" : "Fan", condensed);
}

std::string getPrimaryArtistsString(const Value& record, int type) {
  using namespace MediaUtil_n;
  std::string line = content_detail::artistNameLine(artistEntries(record, type, "primary_artists"), true, false);
  // When the primary artists yield no names, the line is built from the full "artists" list, with
  // the same arguments getAllArtistsString uses.
  return line.empty() ? content_detail::artistNameLine(artistEntries(record, type, "artists"), false, false) : line;
}

}  // namespace melvo::content_detail
