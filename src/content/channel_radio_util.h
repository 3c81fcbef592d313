#pragma once
// Readers of channel and radio-station records, and of the lists of a channel page reply.
//
// Channel kinds: two codes exist side by side. The page code (ChannelUtil::
// getChannelTypeForChannel) reads more_info.sub_type and gives 3 for anything unknown; the
// list code (MediaUtil_n::channelType) reads the top-level sub_type, only when the record has a
// more_info dictionary, and gives 0 for anything unknown. Reading rules:
// content/record_reading.h.
#include <cstdint>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace ChannelKind {
inline constexpr int None = 0;
inline constexpr int Mood = 1;
inline constexpr int Genre = 2;
inline constexpr int MusicPlus = 3;
inline constexpr int Brand = 1000;
}  // namespace ChannelKind

namespace ChannelUtil {
// "title", whatever its kind (null when missing).
Value getNameForChannel(const Value& channel);
Value getMoreInfo(const Value& channel);
// "id" as text (a number in decimal).
std::string getIdForChannel(const Value& channel);
std::string getImageForChannel(const Value& channel);
std::string getLanguageForChannel(const Value& channel);
// "perma_url" as it is when it is a string; "".
std::string getPermaUrlForChannel(const Value& channel);
Value getRadioTagsForChannel(const Value& channel);
std::string getChannelTypeStringForChannel(const Value& channel);
int getChannelTypeForChannel(const Value& channel);
bool isBrandChannel(const Value& channel);
bool isUserFollowingTheChannel(const Value& channel);
std::int64_t getFollowerCountForChannel(const Value& channel);
bool isChannelAvailable(const Value& channel);
bool isChannelFeatured(const Value& channel);
// more_info.badge trimmed and upper-cased; "" when empty or "NONE".
std::string getChannelBadge(const Value& channel);
std::string getChannelOptionalText(const Value& channel);
// The call-to-action label; "Know More" without one.
std::string getChannelCallToActionText(const Value& channel);
std::string getChannelCallToActionUrl(const Value& channel);
bool getChannelRadioSupport(const Value& channel);
// more_info.editors_note when both its title and message are text; {}.
Value getEditorsNote(const Value& channel);

// Lists of a channel page reply ([] when missing).
Value getWhatsNewForChannel(const Value& reply);
Value getQuickStationsForChannel(const Value& reply);
Value getTopPlaylistsForChannel(const Value& reply);
Value getTopSongsForChannel(const Value& reply);
Value getNewAndNotableForChannel(const Value& reply);
Value getExclusiveContentForChannel(const Value& reply);
Value getTopShowsForChannel(const Value& reply);
}  // namespace ChannelUtil

namespace RadioUtil {
inline constexpr const char* kServiceStationName = "@MelvoRadio";
Value getMoreInfo(const Value& station);
std::string getIdForRadioStation(const Value& station);
std::string getNameForRadioStation(const Value& station);
std::string getImageForRadioStation(const Value& station);
std::string getColorForRadioStation(const Value& station);
std::string getFeaturedStationTypeForRadioStation(const Value& station);
// "station_type", then more_info.featured_station_type.
std::string getStationTypeForRadioStation(const Value& station);
std::string getLanguageForRadioStation(const Value& station);
// more_info.query first, then "query".
std::string getQueryForRadioStation(const Value& station);
std::string getDescriptionForRadioStation(const Value& station);
std::string getDisplayTextForRadioStation(const Value& station);
Value getRadioTagsForRadioStation(const Value& station);
std::string getSourceViewForRadioStation(const Value& station);
bool isAutoPlayRadio(const Value& station);
bool isMixedQueueRadio(const Value& station);
}  // namespace RadioUtil

namespace MediaUtil_n {
// The list code of a channel (see above).
int channelType(const Value& channel);
// more_info.is_featured read as a flag (text or number).
bool isChannelFeatured(const Value& channel);
}  // namespace MediaUtil_n

}  // namespace melvo
