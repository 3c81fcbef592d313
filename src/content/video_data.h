#pragma once
// The moving pictures a record can carry, all inside its more_info: video items themselves
// (MediaType 70) and full videos mapped to a song ("videos"), the short looping clip played
// behind a song ("shortie") and clips of outside video providers ("third_party_videos", whose
// first entry is the one used). These readers say whether a record has such pictures, whether
// the player opens its video layer for it, and where the addresses and thumbnails are.
// Flags here are read from text or numbers (content/record_reading.h).
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace melvo::MediaUtil_n {

bool hasVideo(const Value& record);
// A video item, or video_available / "third_party_video_avilable" (the key as the service
// spells it for this test).
bool isVideoAvailable(const Value& record);
// The same for a record whose mediaType the caller has read already.
bool isVideoAvailable(const Value& record, int mediaType);
// more_info holds video_available with a non-null value.
bool isVideoAvailableKeyAvailable(const Value& record);
// The player shows its video layer: never offline; a video item always; a song with a looping
// clip only while video is enabled.
bool isVideo(const Value& record);
std::string getVideoAvailableThumbnail(const Value& record);
// A copy of the first entry of "videos" carrying is_primary, else of the first entry; {}.
Value getPrimaryVideoData(const Value& record);
std::string getVideoUrl(const Value& record);
// A video item's thumbnail_url, else its image; else the primary video entry's image.
std::string getVideoThumbnail(const Value& record);
bool hasThirdPartyVideosData(const Value& record);
bool isThirdPartyVideosAvailable(const Value& record);
// The first clip entry (whatever it is); {} when there is none.
Value getThirdPartyVideosData(const Value& record);
std::string getThirdPartyVideosURL(const Value& record);
std::string getThirdPartyVideosThumbnail(const Value& record);
bool hasShortie(const Value& record);
Value getShortieData(const Value& record);
std::string getShortieUrl(const Value& record);
std::string getShortieThumbnail(const Value& record);
bool hasLoopingVideo(const Value& record);
std::string getLoopingVideoThumbnail(const Value& record);
// more_info video_thumbnail / video_url as strings (an empty string kept); nothing when
// missing or not a string.
std::optional<std::string> videoThumbnailFor(const Value* record);
std::optional<std::string> videoURLFor(const Value* record);

}  // namespace melvo::MediaUtil_n

namespace melvo::content_detail {
// hasLoopingVideo of a record whose MediaType is known.
bool hasLoopingVideo(const Value& record, int mediaType);
}  // namespace melvo::content_detail
