#pragma once
// The texts cells, detail headers, the song information sheet and the player show for an item:
// language, year, label, dates, counts, durations, artist lines, colours and editors' notes.
// English texts; counts through the plural helpers ("1 Fan", "2 Fans", "1,200 Plays") and the
// condensed numbers ("12.3K").
#include <cstdint>
#include <string>

#include "foundation/colors.h"
#include "platform/runtime/value.h"

namespace melvo::MediaUtil_n {

// ---- plain readers
// "language" capitalised.
std::string getLanguage(const Value& record);
// "year" as text (a number in decimal).
std::string getYear(const Value& record);
std::string getLabel(const Value& record);
// more_info copyright_text; an album without one takes its first track's.
std::string getCopyright(const Value& record);
// more_info release_date in the medium date style of the current locale.
std::string getReleaseDate(const Value& record);
// "description", else more_info "description" (not decoded).
std::string getDescription(const Value& record);
std::string getBadge(const Value& record);
// more_info duration in seconds.
std::int64_t getTrackTime(const Value& record);
std::int64_t trackCount(const Value& record);
// "1 song", else "N songs" (a negative count reads 0) for a more_info song_count; "" without more_info.
std::string getSongCount(const Value& record);
bool containsSongs(const Value& record);
std::int64_t getFanCount(const Value& record);
std::int64_t getFollowerCount(const Value& record);
// "header_color" of a show, "color" of anything else (top level, then more_info); a station
// without one takes the subtle colour of the current mode.
OptColor getColor(const Value& record);
Value getEditorsNote(const Value& record);
std::string getEditorsNoteMessage(const Value& record);
bool hasEditorsNote(const Value& record);
bool hasEditorsPickContent(const Value& record);
Value getEditorsPick(const Value& record);

// ---- formatted counts and durations
// The sums over a track list, added in one walk: its records' "play_count" and more_info
// "duration" (each sum clamped as the single readers clamp). `isList`: the list had entries.
struct ListTotals {
  std::int64_t playCount = 0;
  std::int64_t seconds = 0;
  bool isList = false;
};
ListTotals listTotals(const Value& tracks);
// "<n> Plays" from 5000 plays on (always with the flag); an album's plays are its tracks'.
std::string playCountStr(const Value& record, bool alwaysShow);
// Fans ("Listener" for artists) from the type's threshold on, else the follower text.
std::string fanCountStr(const Value& record, bool condensed, bool alwaysShow);
std::string followerCountStr(const Value& record, bool condensed, bool alwaysShow);
// "0:00", "0:59", "1:00", "1:01:01".
std::string getTrackDuration(std::uint64_t seconds);
std::string getTotalDuration(const Value& tracks, bool longForm);
std::string getTotalDuration(const Value& tracks, bool longForm, bool rounding);
// The same of a list summed already.
std::string totalDurationText(const ListTotals& totals, bool longForm, bool rounding);

// ---- artist lists and lines
Value getPrimaryArtists(const Value& record);
Value getAllArtists(const Value& record, bool excludingPrimaryArtists);
std::string getPrimaryArtistsString(const Value& record);
std::string getAllArtistsString(const Value& record);

}  // namespace melvo::MediaUtil_n

namespace melvo::content_detail {
// The same for a dictionary record already classified as `mediaType`.
std::string fanCountStr(const Value& record, int mediaType, bool condensed, bool alwaysShow);
std::string getPrimaryArtistsString(const Value& record, int mediaType);
}  // namespace melvo::content_detail
