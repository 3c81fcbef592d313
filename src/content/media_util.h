#pragma once
// Content records (`MediaObject`s) are the service's own JSON dictionaries; their type-specific
// details sit under "more_info" (`MediaMoreInfo`). Screens, the queue and the stores hold the
// dictionaries themselves and read them only through the accessor namespaces of this folder
// (MediaUtil_n, MediaUtil, SongUtil, AlbumUtil, ArtistUtil, PlaylistUtil, ShowUtil,
// EpisodeUtil, ChannelUtil, RadioUtil). Reading rules: content/record_reading.h.
//
// This header: the integer content code (MediaType) with its tables, the fetch code, the tag
// codes, the type sets the display rules consult, and the small readers every other rule
// builds on. Every reader takes any value and answers neutrally ("", 0, false, an empty
// object or array) for a record of the wrong kind; nothing throws.
//
// MediaUtil_n is a namespace reopened by module_sections.h, availability.h, display_texts.h,
// video_data.h and the record headers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// FetchContentType: the content code of fetch-then-act requests.
namespace FetchContentTypes {
inline constexpr int Album = 0;
inline constexpr int Playlist = 1;
inline constexpr int Chart = 2;
inline constexpr int Show = 3;
inline constexpr int Channel = 4;
inline constexpr int Artist = 5;
inline constexpr int Song = 6;
inline constexpr int Mix = 7;
inline constexpr int Episode = 8;
inline constexpr int Video = 9;
inline constexpr int None = 10;
}  // namespace FetchContentTypes

// InlineTagType: the badge drawn before a title (3, 4 and 5 are never produced here).
namespace InlineTagTypes {
inline constexpr int None = 0;
inline constexpr int Explicit = 1;
inline constexpr int NativeAd = 2;
inline constexpr int Dolby = 6;
inline constexpr int RatingU = 7;
inline constexpr int RatingUA7 = 8;
inline constexpr int RatingUA13 = 9;
inline constexpr int RatingUA16 = 10;
inline constexpr int RatingA = 11;
}  // namespace InlineTagTypes

namespace MediaUtil_n {

// ---- MediaType tables
// The MediaType of a type text (exact, case-sensitive); 0 for anything else.
int getMediaTypeFromTypeStr(std::string_view typeText);
int getMediaTypeFromTypeStr(const Value* typeText);
// The type text the service writes for a MediaType ("" for none and unknown codes).
std::string getMediaTypeString(int mediaType);
// The display word ("Podcast" for shows, "Radio" for stations; "" for none).
std::string getMediaTypeDisplayString(int mediaType);
// "Track" for 0, "Episode" for episodes and shows, "Song" for everything else.
std::string getTrackType(int mediaType);
int getContentTypeFromMediaType(int mediaType);
int getMediaTypeFromContentType(int fetchContentType);

// ---- classification
// From "type" (a playlist of chart kind is a chart), else "entity_type", else the MediaType of
// a non-empty "show_details"; 0 when unknown.
int mediaType(const Value& record);
// InlineTagType: 2 native ad, 6 Dolby, a video's age rating, 1 explicit, else 0.
int tagType(const Value& record);
// The age rating of more_info.content_category ("U" 7 ... "A" 11); 1 for an explicit record
// without a known rating; 0.
int contentCategory(const Value& record);
// more_info.is_dolby_content as a flag (text or number).
bool hasDolbyContent(const Value& record);
bool isLive(const Value& record);
// "explicit_content" is text whose flag reading is true (a number does not count).
bool isExplicit(const Value& record);

// ---- type sets
bool isPerson(const Value& record);
bool isPersonType(int mediaType);
bool isFollowable(int mediaType);
// Always false: follow state is read from the page showing the item.
bool isFollowed(const Value& record);
bool usesWideArt(const Value& record);
bool cropSquareArtForWidescreen(const Value& record);
bool showsPlayCount(const Value& record);
bool showsFanCount(int mediaType);
// 30, 50, 21, 60, 31, 41, 20.
const std::vector<int>& fanCountTypes();
// The count at or above which a fan or follower count is shown.
std::uint64_t fanThresholdFor(int mediaType);
bool showsCopyright(int mediaType);
// Section types drawn as text tiles (2000, 2100, 2200).
bool isTextCell(int sectionType);

// ---- shared readers
// more_info when it is a non-empty dictionary, else {} (a show reads its show_details first).
Value getMoreInfo(const Value& record);
// "list" when it is a non-empty array, else [].
Value getTrackListFrom(const Value& record);
// The same read in place (an empty array when there is no list).
const Value& trackListOf(const Value& record);

}  // namespace MediaUtil_n

namespace content_detail {
// The more_info the MediaUtil_n readers use (see getMoreInfo), without a copy; nullptr when
// there is none.
const Value* mediaMoreInfo(const Value& record, int mediaType);
const Value* mediaMoreInfo(const Value& record);
// Asks for the memory a record's members lie in (nothing for anything but an object): a walk
// over a long list asks for a record a few steps before it reads it, so the lines of several
// records arrive together instead of one after the other.
void prefetchRecord(const Value& record) noexcept;
}  // namespace content_detail

}  // namespace melvo
