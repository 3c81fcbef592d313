#pragma once
// Content records (`MediaObject`s) are the service's own JSON dictionaries; their type-specific
// details sit under "more_info". These are the shared readers: the integer content code
// (MediaType) and its string tables, the id and display title of any record, section titles,
// channel kinds and user names. Every reader takes any value and answers neutrally ("", 0,
// false, an empty object) for a record of the wrong kind; nothing throws.
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo {

// MediaType codes.
namespace MediaTypes {
inline constexpr int None = 0;
inline constexpr int Song = 10;
inline constexpr int Album = 11;
inline constexpr int Playlist = 20;
inline constexpr int Chart = 21;
inline constexpr int Mix = 22;
inline constexpr int Artist = 30;
inline constexpr int User = 31;
inline constexpr int Episode = 40;
inline constexpr int Show = 41;
inline constexpr int Channel = 50;
inline constexpr int RadioStation = 60;
inline constexpr int Video = 70;
inline constexpr int DeepLink = 80;
inline constexpr int Search = 100;
inline constexpr int NativeAd = 1000;
inline constexpr int ViewMore = 2300;
}  // namespace MediaTypes

namespace MediaUtil_n {

// The MediaType of a type text (exact, case-sensitive); 0 for anything else.
int getMediaTypeFromTypeStr(std::string_view typeText);
int getMediaTypeFromTypeStr(const Value* typeText);
// The type text the service writes for a MediaType ("" for none).
std::string getMediaTypeString(int mediaType);
// The display word of a MediaType ("Podcast" for shows; "" for none).
std::string getMediaTypeDisplayString(int mediaType);

// The record's MediaType: from "type" (a playlist of chart kind is a chart), else from
// "entity_type", else that of its "show_details"; 0 when unknown.
int mediaType(const Value& record);
// The record's id by its MediaType (artists and users try their own id keys first; numbers
// become text); "" when none.
std::string idFor(const Value& record);
// The display title by MediaType, with HTML character references decoded; "" when none.
std::string titleFor(const Value& record);
// A module section's "title", decoded; "" when none.
std::string headerTitleFor(const Value& section);
// A video on a phone (this system runs as a phone).
bool hasVideo(const Value& record);
// "explicit_content" is a non-empty text whose flag reading is true (a number does not count).
bool isExplicit(const Value& record);
// "more_info" when it is a non-empty dictionary, else an empty one (shows: see ShowUtil).
Value getMoreInfo(const Value& record);

// Channel kind from the top-level "sub_type": "mood" 1, "genre" 2, "music_plus" 3, "brand"
// 1000, other 0; 0 when the channel has no more_info dictionary.
int channelType(const Value& channel);
// more_info.is_featured read as a flag (text or number).
bool isChannelFeatured(const Value& channel);

}  // namespace MediaUtil_n

namespace MediaUtil {
// more_info "firstname" when a non-empty text, else the top-level one, else "".
std::string getUserFirstnameFromMediaObject(const Value& user);
std::string getUserLastnameFromMediaObject(const Value& user);
// The top-level "username" when a non-empty text, else the one in more_info, else "".
std::string getUsernameFromMediaObject(const Value& user);
}  // namespace MediaUtil

}  // namespace melvo
