/*
 * Derives ids, names, numbers, lists and display texts from show, season and episode records. Show
 * readers that need the info dictionary get it through moreInfoOf, which prefers the one in
 * show_details; episode readers use the episode's own more_info, except that season and episode
 * numbers go through numberInfo. Members that are missing or of the wrong kind lead to the next
 * source or a default. Only the setters change a record passed to them, and storing show_details
 * also changes what moreInfoOf finds in that record afterwards.
 */
#include "content/show_util.h"

#include <limits>
#include <sstream>

#include "content/channel_radio_util.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/record_reading.h"
#include "content/song_util.h"
#include "foundation/date_formatter.h"
#include "foundation/date_helpers.h"
#include "foundation/html_entities.h"
#include "foundation/text_helpers.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

constexpr const char* kSeasonWord = "Season";
constexpr const char* kEnDashPrefix = " \xE2\x80\x93 ";  // " – "

// Both ends are checked before the cast, which would otherwise wrap: -1 gives 0 and 5000000000
// gives 4294967295.
std::uint32_t toUInt32(std::int64_t n) {
  if (n < 0) return 0;
  if (n > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(n);
}

// An empty text counts as missing, so callers go on to their next key, while the number 0 and
// false count as present and stop the search.
const Value* textOrNumber(const Value* record, std::string_view key) {
  const Value* v = Read::member(record, key);
  return (Read::isText(v) || Read::isNumber(v)) ? v : nullptr;
}

// A season number value as text: a text unchanged, a number through its 32-bit integer.
std::string seasonText(const Value* v) {
  // Text is not parsed, so "02" stays "02"; a number is truncated, so 2.9 becomes "2" and true
  // becomes "1".
  if (Read::isText(v)) return v->get<std::string>();
  return std::to_string(Read::clamp32(Read::integer(v)));
}

// A value as the platform writes it into a format: a text unchanged, an integer in decimal.
std::string describe(const Value* v) {
  if (v == nullptr) return {};
  if (v->is_string()) return v->get<std::string>();
  std::string id = Read::idText(v);
  // Read::idText gives "" for kinds it does not write, such as booleans, lists and objects; those
  // appear as their JSON text instead, true as "true".
  return id.empty() ? v->dump() : id;
}

const Value* episodeInfo(const Value& episode) { return Read::moreInfo(episode); }

// The info the episode numbers read: that of show_detail when it is a dict, else the episode's.
const Value* numberInfo(const Value& episode) {
  // A non-empty show_detail settles the choice: if it has no more_info the result is null, and the
  // episode's own info is not tried.
  if (const Value* detail = Read::dict(episode, "show_detail")) return Read::moreInfo(*detail);
  return episodeInfo(episode);
}

std::string joinNames(const Value& entries) {
  std::string out;
  for (const Value& entry : entries) {
    const std::string name = Read::textOf(entry, "name");
    // Nameless entries are skipped before the separator is added, so no ", " is left dangling
    // between or after names.
    if (name.empty()) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return Util::trimWhitespace(out);
}

}  // namespace

namespace ShowUtil {

// Returns a pointer into `show`, valid only while that record lives and is not changed. A
// non-empty show_details settles the source: when it lacks a more_info the result is null even if
// the show has its own. The Read lookups accept that null, so callers pass the result on
// unchecked.
const Value* moreInfoOf(const Value& show) {
  if (const Value* details = Read::dict(show, "show_details")) return Read::moreInfo(*details);
  return Read::moreInfo(show);
}

Value getMoreInfo(const Value& show) {
  const Value* m = moreInfoOf(show);
  return m != nullptr ? *m : Value::object();
}

Value getDetailsForShow(const Value& showOrEpisode) {
  const Value* details = Read::dict(showOrEpisode, "show_details");
  return details != nullptr ? *details : Value::object();
}

Value getEpisodesForShow(const Value& show) {
  const Value* list = Read::list(show, "episodes");
  return list != nullptr ? *list : Value::array();
}

Value getSeasonsForShow(const Value& show) {
  const Value* list = Read::list(show, "seasons");
  return list != nullptr ? *list : Value::array();
}

std::int64_t getSeasonCountForShow(const Value& show) {
  const Value* list = Read::list(show, "seasons");
  // A show with no season list, or an empty one, counts as having one season, not zero.
  return list != nullptr ? static_cast<std::int64_t>(list->size()) : 1;
}

std::string getIdForShow(const Value& show) {
  // Only a text id is accepted: a numeric id reads as "" and sends the search on to show_details.
  std::string id = Read::textOf(show, "id");
  return id.empty() ? Read::textOf(Read::dict(show, "show_details"), "id") : id;
}

std::string getNameForShow(const Value& show) {
  std::string title = Read::textOf(show, "title");
  return title.empty() ? Read::textOf(Read::dict(show, "show_details"), "title") : title;
}

std::string getImageForShow(const Value& show, bool asSquare) {
  // The two images live in different places, and neither stands in for the other: a missing
  // square_image gives "" even when the record has an image.
  return asSquare ? Read::textOf(moreInfoOf(show), "square_image") : Read::textOf(show, "image");
}

std::int64_t getFollowerCountForShow(const Value& show) {
  return Read::countOfTextOrNumber(Read::member(moreInfoOf(show), "follower_count"));
}

bool isUserFollowingTheShow(const Value& show) {
  return Read::flagOfTextOrNumber(Read::member(moreInfoOf(show), "is_followed"));
}

std::int32_t getNumberEpisodesInSeason(const Value& show) {
  // Unlike the follower count, a negative number is kept here; only values outside 32 bits are cut
  // to the limit.
  return Read::clamp32(Read::integer(Read::member(moreInfoOf(show), "numEpisodes")));
}

std::int32_t getNumberEpisodesInShow(const Value& show) {
  return Read::clamp32(Read::integer(Read::member(moreInfoOf(show), "total_episodes")));
}

std::string getEpisodeSortOrder(const Value& show) { return Read::textOf(moreInfoOf(show), "sort_order"); }

std::string getLanguageForShow(const Value& show) { return Read::textOf(show, "language"); }

std::string getYearForShow(const Value& show) {
  std::string year = Read::textOf(show, "year");
  // The current year is asked for only while a World exists; without one, a show that has no year
  // gives "".
  if (!year.empty() || !platform::World::exists()) return year;
  return Util::currentYearText();
}

std::uint32_t getEpisodeCountForHistory(const Value& show) {
  // Only a text is counted: "12" gives 12, but the number 12 gives 0.
  return toUInt32(Read::integerOfText(Read::member(show, "episode_count")));
}

bool isExplicitShow(const Value& show) { return Read::flagOfText(Read::member(show, "explicit_content")); }

bool isSeasonNumberAvailable(const Value& show) { return textOrNumber(moreInfoOf(show), "season_number") != nullptr; }

std::string getSeasonId(const Value& season) { return Read::textOf(season, "id"); }

// Prefers the latest season over the record's own season_number, the reverse of getSeasonNumber.
// With latest_season_sequence "5" on the record and season_number "2" in its info, this gives "5"
// and getSeasonNumber gives "2".
std::string getSeasonNumberForShow(const Value& show) {
  if (const Value* v = textOrNumber(&show, "latest_season_sequence")) return seasonText(v);
  const Value* info = moreInfoOf(show);
  if (const Value* v = textOrNumber(info, "latest_season_sequence")) return seasonText(v);
  if (const Value* v = textOrNumber(info, "season_number")) return seasonText(v);
  return "1";
}

std::string getSeasonNumber(const Value& season) {
  // The season's own number comes first here, because the latest sequence may name a different
  // season of the show.
  const Value* info = moreInfoOf(season);
  if (const Value* v = textOrNumber(info, "season_number")) return seasonText(v);
  if (const Value* v = textOrNumber(info, "latest_season_sequence")) return seasonText(v);
  if (const Value* v = textOrNumber(&season, "latest_season_sequence")) return seasonText(v);
  return "1";
}

std::string getSeasonNameForSeason(const Value& season) {
  // An empty record has to be stopped here, or the number's default would name it "Season 1".
  if (!Read::isDict(season)) return {};
  std::string title = Read::textOf(season, "title");
  if (!title.empty()) return title;
  // The number comes from the show's order of sources, so a latest_season_sequence wins over
  // season_number in this name.
  return std::string(kSeasonWord) + " " + getSeasonNumberForShow(season);
}

std::string getMetaTextForShow(const Value& show) {
  if (isSeasonNumberAvailable(show)) {
    return std::string(kSeasonWord) + " " + describe(Read::member(moreInfoOf(show), "season_number"));
  }
  // Artists are used only when there is no season number; "Season 1" is the last resort when no
  // artist has a title either.
  std::string artists = getArtistsForShow(show);
  if (!artists.empty()) return artists;
  return std::string(kSeasonWord) + " 1";
}

Value getArtistsArrayForShow(const Value& show) {
  Value result = Value::array();
  const Value* map = Read::dict(moreInfoOf(show), "artistMap");
  if (map == nullptr) return result;
  // Primary artists are added first, so an artist in both lists keeps the earlier place.
  for (const char* key : {"primary_artists", "featured_artists"}) {
    const Value* artists = Read::list(map, key);
    if (artists == nullptr) continue;
    for (const Value& artist : *artists) {
      if (!artist.is_object()) continue;
      bool seen = false;
      // Whole records are compared, not ids: two entries for one artist that differ in any member
      // are both kept. Each artist is checked against all those kept so far, so the cost grows
      // with the square of the list.
      for (const Value& kept : result) seen = seen || kept == artist;
      if (!seen) result.push_back(artist);
    }
  }
  return result;
}

std::string getArtistsForShow(const Value& show) {
  std::string out;
  for (const Value& artist : getArtistsArrayForShow(show)) {
    const std::string title = MediaUtil_n::titleFor(artist);
    if (title.empty()) continue;
    if (!out.empty()) out += ", ";
    out += title;
  }
  return out;
}

double getReleaseDateForshow(const Value& show) {
  const Value* date = Read::text(moreInfoOf(show), "release_date");
  // -1 stands for both a missing date and one the formatter cannot parse, so callers must test for
  // it before using the result as a time.
  if (date == nullptr) return -1;
  auto formatter = MelvoDateFormatter::sharedFormatter().dateFormatterWithFormat(
      Util::kReleaseDateFormat, platform::DateStyle::Medium, platform::DateStyle::None);
  const std::optional<double> seconds = formatter->dateFromString(date->get_ref<const std::string&>());
  return seconds ? *seconds : -1;
}

Value& setEpisodes(const Value& episodes, Value& show) {
  // A target that is not an object is left untouched. Otherwise any earlier list is replaced, and
  // the reference returned is the caller's own record, not a copy.
  if (show.is_object()) show["episodes"] = episodes;
  return show;
}

Value& setShowDetails(const Value& details, Value& show) {
  if (show.is_object()) show["show_details"] = details;
  return show;
}

Value& setSeasonForShow(const Value& seasons, Value& show) {
  if (show.is_object()) show["seasons"] = seasons;
  return show;
}

}  // namespace ShowUtil

namespace EpisodeUtil {

Value getMoreInfo(const Value& episode) {
  const Value* m = episodeInfo(episode);
  return m != nullptr ? *m : Value::object();
}

std::string getNameForEpisode(const Value& episode) { return Read::textOf(episode, "title"); }
std::string getIdForEpisode(const Value& episode) { return Read::textOf(episode, "id"); }
std::string getDescriptionForEpisode(const Value& episode) { return Read::textOf(episodeInfo(episode), "description"); }
std::string getDurationForEpisode(const Value& episode) { return Read::textOf(episodeInfo(episode), "duration"); }

std::string getDuration(const Value& episode) {
  const Value* duration = Read::text(episodeInfo(episode), "duration");
  if (duration == nullptr) return {};
  // The duration must be a text, or the result is "". Negative seconds are raised to 0 before
  // formatting, because the formatter is given an unsigned number.
  return MediaUtil::getTimeStringFromSeconds(Read::nonNegative(Read::integer(duration)));
}

std::string getImageForEpisode(const Value& episode) { return Read::textOf(episode, "image"); }
std::string getImageStringForEpisode(const Value& episode) { return Read::textOf(episode, "image"); }
std::string getImageUrlForEpisode(const Value& episode) { return Read::textOf(episode, "image"); }

std::string getReleaseDateForEpisode(const Value& episode) {
  // The date is read from the episode itself, whereas getReleaseDateForshow looks in the info
  // dictionary.
  const Value* date = Read::text(episode, "release_date");
  if (date == nullptr) return {};
  return Util::formatReleaseDate(date).value_or(std::string());
}

std::string getShowNameForEpisode(const Value& episode) { return Read::textOf(episodeInfo(episode), "show_title"); }
std::string getShowIdForEpisode(const Value& episode) { return Read::textOf(episodeInfo(episode), "show_id"); }

std::uint32_t getEpisodeCountForHistory(const Value& episode) {
  return toUInt32(Read::integerOfText(Read::member(episode, "episode_count")));
}

std::int64_t getPlayCount(const Value& episode) { return Read::integer(Read::member(episode, "play_count")); }

Value getArtistsArrayForEpisode(const Value& episode) {
  // Each lookup accepts the null of the one before it, so a missing more_info or artistMap ends as
  // an empty list.
  const Value* artists = Read::list(Read::dict(episodeInfo(episode), "artistMap"), "artists");
  return artists != nullptr ? *artists : Value::array();
}

std::string getArtistsForEpisode(const Value& episode) { return joinNames(getArtistsArrayForEpisode(episode)); }

Value getAdBreaksForEpisode(const Value& episode) {
  Value pieces = Value::array();
  const Value* breaks = Read::text(episodeInfo(episode), "ad_breaks");
  if (breaks == nullptr) return pieces;
  std::string_view rest = breaks->get_ref<const std::string&>();
  while (true) {
    const std::size_t comma = rest.find(',');
    // With no comma left, substr takes the whole remainder. Empty pieces are kept: "10,,20" gives
    // "10", "" and "20", and a trailing comma adds a final "".
    pieces.push_back(std::string(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return pieces;
}

bool isEpisodeFollowed(const Value& episode) { return Read::flag(Read::member(episodeInfo(episode), "is_followed")); }

bool isExplicitEpisode(const Value& episode) { return Read::flagOfText(Read::member(episode, "explicit_content")); }

std::int32_t getSeasonNumberForEpisode(const Value& episode) {
  if (const Value* detail = Read::dict(episode, "show_detail")) {
    const std::string& meta = Read::str(Read::member(detail, "meta"));
    // The number is taken from meta only when it contains this exact word, and then from what
    // follows the last blank: "Season 3" gives 3.
    if (meta.find(kSeasonWord) != std::string::npos) {
      const std::size_t lastBlank = meta.rfind(' ');
      if (lastBlank != std::string::npos) {
        const std::int64_t n = foundation_detail::leadingInteger(std::string_view(meta).substr(lastBlank + 1));
        // A 0 means no usable number was found, so the search goes on to the info dictionary.
        if (n != 0) return Read::clamp32(n);
      }
    }
  }
  const Value* info = numberInfo(episode);
  // The first member present decides, whatever its value: a season_number of 0 gives 0 and
  // season_no is not read.
  if (const Value* v = textOrNumber(info, "season_number")) return Read::clamp32(Read::integer(v));
  if (const Value* v = textOrNumber(info, "season_no")) return Read::clamp32(Read::integer(v));
  return 1;
}

std::uint64_t getNumberForEpisode(const Value& episode) {
  if (const Value* detail = Read::dict(episode, "show_detail")) {
    const Value* pos = Read::member(detail, "entity_pos");
    // A text entity_pos is passed over, and a numeric one is final even when it is 0. The fallback
    // is the opposite: episode_number counts only as text.
    if (Read::isNumber(pos)) return Read::nonNegative(Read::integer(pos));
  }
  return Read::nonNegative(Read::integerOfText(Read::member(numberInfo(episode), "episode_number")));
}

std::string getSeasonNameForEpisode(const Value& episode, bool withHyphen) {
  const Value* source = episodeInfo(episode);
  // An episode without a more_info is searched for season_title itself; an empty record gives "",
  // without even the dash.
  if (source == nullptr) source = Read::isDict(episode) ? &episode : nullptr;
  if (source == nullptr) return {};
  const std::string prefix = withHyphen ? kEnDashPrefix : "";
  if (const Value* title = Read::text(source, "season_title")) return prefix + title->get<std::string>();
  // The number is looked up from the episode, not from `source`, because it may sit in
  // show_detail: with nothing found and a hyphen asked for, the result is " – Season 1".
  return prefix + kSeasonWord + " " + std::to_string(getSeasonNumberForEpisode(episode));
}

Value& setShowDetails(const Value& source, Value& target) {
  if (!target.is_object()) return target;
  // A source whose type is not the text "episode", a missing type included, is taken as the show
  // and stored whole. For an episode, a show record is put together below from what the episode
  // says about its show.
  if (Read::textOf(source, "type") != "episode") {
    target["show_details"] = source;
    return target;
  }
  Value show = Value::object();
  show["id"] = getShowIdForEpisode(source);
  show["title"] = getShowNameForEpisode(source);
  show["type"] = "show";
  for (const char* key : {"language", "year", "image"}) {
    const Value* v = Read::member(source, key);
    // Null members are left out, so the new show lacks the key instead of holding a null.
    if (v != nullptr && !v->is_null()) show[key] = *v;
  }
  const Value* info = Read::member(source, "more_info");
  if (const Value* url = Read::member(info, "show_url"); url != nullptr && !url->is_null()) show["perma_url"] = *url;
  if (info != nullptr && info->is_object()) {
    // Works on a copy because the source must stay as it is. The erased members belong to the
    // single episode; left in, they would be read as the show's. The rest is kept because
    // moreInfoOf will read this dictionary from the target.
    Value copy = *info;
    copy.erase("description");
    copy.erase("duration");
    copy.erase("encrypted_media_url");
    show["more_info"] = std::move(copy);
  }
  target["show_details"] = std::move(show);
  return target;
}

}  // namespace EpisodeUtil

namespace MediaUtil_n {

Value getSeasons(const Value& show) { return ShowUtil::getSeasonsForShow(show); }

std::int64_t getSeasonsCount(const Value& show) {
  // A latest_season_sequence text beats the list: "5" gives 5 even when two seasons are listed. A
  // numeric one is not accepted and leaves the list to decide.
  if (const Value* latest = Read::text(show, "latest_season_sequence")) return Read::integer(latest);
  if (const Value* seasons = Read::list(show, "seasons")) return static_cast<std::int64_t>(seasons->size());
  return 1;
}

Value formatEpisodeMeta(const Value& episodes) {
  if (!episodes.is_array()) return Value::array();
  Value copies = Value::array();
  for (const Value& episode : episodes) {
    // One such entry gives up the whole run: the copies made so far are dropped and the list comes
    // back unchanged.
    if (!episode.is_object()) return episodes;  // a record that cannot take a meta
    Value copy = episode;
    const std::string date = getReleaseDate(episode);
    // The check for more than 0 also covers negative times, which the unsigned cast would turn
    // into huge lengths.
    const std::int64_t seconds = getTrackTime(episode);
    // A length of 0 means no length is known: no "0:00" in the row.
    const std::string length = seconds > 0 ? getTrackDuration(static_cast<std::uint64_t>(seconds)) : std::string();
    if (!date.empty() && !length.empty()) {
      copy["meta"] = date + "  " + Characters::middot() + "  " + length;
    } else if (!length.empty()) {
      copy["meta"] = length;
    } else {
      // Reached too when neither part is known: meta then becomes "", replacing any meta the
      // episode already had.
      copy["meta"] = date;
    }
    copies.push_back(std::move(copy));
  }
  return copies.empty() ? episodes : copies;
}

std::string getLogoForHeader(const Value& record) {
  if (!Read::isDict(record)) return {};
  std::string logo = Read::textOf(record, "header_logo");
  if (!logo.empty()) return logo;
  // The plain member lookup gives null when more_info is missing or not an object, so the outer
  // lookup needs no check of its own.
  const Value* v = Read::member(Read::member(record, "more_info"), "header_logo");
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

std::string getBackgroundForHeader(const Value& record) {
  if (!Read::isDict(record)) return {};
  const int type = mediaType(record);
  if (type == MediaTypes::Show) {
    std::string image = Read::textOf(record, "header_image");
    if (!image.empty()) return image;
    const Value* v = Read::member(Read::member(record, "more_info"), "header_image");
    // The Show case ends here: without a header image the result is "", and the record's ordinary
    // image is not used instead.
    return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
  }
  if (type == MediaTypes::Channel && channelType(record) == 1000) return imageURLFor(record);
  return {};
}

}  // namespace MediaUtil_n

}  // namespace melvo
