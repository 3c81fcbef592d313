#pragma once
// Readers of show (podcast), season and episode records: season numbers and names, episode
// numbers, the show's artist and meta lines, release dates, and the show record made from an
// episode. A show may carry its details twice, at the top level and inside "show_details";
// the show info (ShowUtil::getMoreInfo) is the more_info of show_details when that is a
// non-empty dictionary, else the record's own. Reading rules: content/record_reading.h.
#include <cstdint>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace ShowUtil {

// The show info without a copy; nullptr when it is not a non-empty dictionary.
const Value* moreInfoOf(const Value& show);

Value getMoreInfo(const Value& show);
Value getDetailsForShow(const Value& showOrEpisode);
Value getEpisodesForShow(const Value& show);
Value getSeasonsForShow(const Value& show);
// The number of seasons; 1 without a season list.
std::int64_t getSeasonCountForShow(const Value& show);
std::string getIdForShow(const Value& show);
std::string getNameForShow(const Value& show);
// With the square flag the show info's square_image only (no fall back to "image").
std::string getImageForShow(const Value& show, bool asSquare);
std::int64_t getFollowerCountForShow(const Value& show);
bool isUserFollowingTheShow(const Value& show);
std::int32_t getNumberEpisodesInSeason(const Value& show);
std::int32_t getNumberEpisodesInShow(const Value& show);
std::string getEpisodeSortOrder(const Value& show);
std::string getLanguageForShow(const Value& show);
// "year", else the current year ("yyyy").
std::string getYearForShow(const Value& show);
std::uint32_t getEpisodeCountForHistory(const Value& show);
bool isExplicitShow(const Value& show);
bool isSeasonNumberAvailable(const Value& show);
std::string getSeasonId(const Value& season);

// Season number of a show: latest_season_sequence (top level, then show info), then show info
// season_number, else "1".
std::string getSeasonNumberForShow(const Value& show);
// Season number of a season record: show info season_number, then latest_season_sequence
// (show info, then top level), else "1".
std::string getSeasonNumber(const Value& season);
// "title", else "Season <n>".
std::string getSeasonNameForSeason(const Value& season);
// "Season <n>", else the artist line, else "Season 1".
std::string getMetaTextForShow(const Value& show);
// Primary then featured artists of the show info, without repeats.
Value getArtistsArrayForShow(const Value& show);
std::string getArtistsForShow(const Value& show);
// The show info's release_date ("yyyy-MM-dd", calendar year) as seconds since 1970; -1 when
// missing or not a date.
double getReleaseDateForshow(const Value& show);

// Editors: write the key into the show in place and return it.
Value& setEpisodes(const Value& episodes, Value& show);
Value& setShowDetails(const Value& details, Value& show);
Value& setSeasonForShow(const Value& seasons, Value& show);

}  // namespace ShowUtil

namespace EpisodeUtil {

Value getMoreInfo(const Value& episode);
std::string getNameForEpisode(const Value& episode);
std::string getIdForEpisode(const Value& episode);
std::string getDescriptionForEpisode(const Value& episode);
// more_info "duration" unchanged.
std::string getDurationForEpisode(const Value& episode);
// The duration as a time text ("1:01:01").
std::string getDuration(const Value& episode);
std::string getImageForEpisode(const Value& episode);
std::string getImageStringForEpisode(const Value& episode);
std::string getImageUrlForEpisode(const Value& episode);
// The top-level release_date written in the medium date style.
std::string getReleaseDateForEpisode(const Value& episode);
std::string getShowNameForEpisode(const Value& episode);
std::string getShowIdForEpisode(const Value& episode);
std::uint32_t getEpisodeCountForHistory(const Value& episode);
std::int64_t getPlayCount(const Value& episode);
Value getArtistsArrayForEpisode(const Value& episode);
std::string getArtistsForEpisode(const Value& episode);
// more_info.ad_breaks split at ",".
Value getAdBreaksForEpisode(const Value& episode);
bool isEpisodeFollowed(const Value& episode);
bool isExplicitEpisode(const Value& episode);

// The season: show_detail.meta "... Season N", else season_number / season_no of the info of
// show_detail or of the episode, else 1.
std::int32_t getSeasonNumberForEpisode(const Value& episode);
// show_detail.entity_pos, else episode_number (text) of the info; 0.
std::uint64_t getNumberForEpisode(const Value& episode);
// [" – "]season_title, else [" – "]"Season <n>".
std::string getSeasonNameForEpisode(const Value& episode, bool withHyphen);
// The target's show_details: a show made from an episode source, or the source itself.
Value& setShowDetails(const Value& source, Value& target);

}  // namespace EpisodeUtil

namespace MediaUtil_n {
Value getSeasons(const Value& show);
// latest_season_sequence (text), else the number of seasons, else 1.
std::int64_t getSeasonsCount(const Value& show);
// Copies of the episodes with "meta" = "<date>  ·  <duration>".
Value formatEpisodeMeta(const Value& episodes);
std::string getLogoForHeader(const Value& record);
std::string getBackgroundForHeader(const Value& record);
}  // namespace MediaUtil_n

}  // namespace melvo
