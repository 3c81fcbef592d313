#pragma once
// Stream keys of a bottom source (what a tap will stream: the item itself or a radio station),
// the sanity pass every tracking dictionary goes through before it becomes an event (only
// twenty keys of each source reach the events server), the check of the caller-tune data the
// host hands in, and the parameter form of the carrier analytics service.
//
// Stateless; dictionary results are new values and the arguments are not changed. Any thread.
#include <string>
#include <string_view>

#include "platform/runtime/value.h"
#include "platform/storage/configuration.h"

namespace melvo {

namespace tracking_keys {
inline constexpr const char* kStreamEntityType = "stream_entity_type";
inline constexpr const char* kStreamEntityName = "stream_entity_name";
inline constexpr const char* kStreamEntityId = "stream_entity_id";
inline constexpr const char* kStreamEntityPos = "stream_entity_pos";
// The keys of a source that the sanity pass keeps.
inline constexpr const char* kAllowedSourceKeys[] = {
    "sec_id",      "sec_pos",        "sec_title", "sec_type",          "screen_name",
    "stream_entity_type", "stream_entity_name", "stream_entity_id", "entity_id", "entity_name",
    "entity_pos",  "entity_type",    "screen_page_id", "context",      "context_id",
    "contextId",   "extraInfo",      "error_msg", "param1",            "search_query",
};
}  // namespace tracking_keys

namespace Util_n {
inline constexpr const char* kVekAnalyticsVersion = "0.9.18";
// The carrier analytics application key: a setting of the deployment (nine decimal digits).
inline constexpr std::string_view kVekAnalyticsAppKeySetting = platform::settings::vekAnalyticsAppKey;

// bot_src gains the item's stream keys (type word, title, id), each when a non-empty text.
Value appendStreamingInfoToDict(const Value* dict, const Value* item);
// The same on the caller's dictionary, in place (one that is not a non-empty dictionary becomes
// an empty one first): a tracking dictionary, and a long title it may carry, is not copied.
void appendStreamingInfo(Value& dict, const Value* item);
// The same from a radio station (stationType, stationName, stationId).
Value appendStreaminginfoToDict(const Value* dict, const Value* station);
Value createStreamingInfoForItem(const Value* item);
// What createStreamingInfoForItem reads of an item (type word, title, id; "" for none), so a
// caller that keeps the info can ask cheaply whether it still holds, and make it from these.
struct StreamingTexts {
  std::string type;
  std::string name;
  std::string id;
  bool operator==(const StreamingTexts&) const = default;
};
StreamingTexts streamingTextsForItem(const Value* item);
Value streamingInfoFrom(const StreamingTexts& texts);
// The stream keys written over `source` from texts a caller keeps (each when non-empty), as
// streamingInfoFrom makes them: a page that holds its entity's title once writes it from there.
void writeStreamingInfo(Value& source, const std::string& type, const std::string& name, const std::string& id);
// The same taking the texts over: a title of a megabyte moves into the source, not copied.
void writeStreamingInfo(Value& source, StreamingTexts&& texts);
Value extractStreamingDictFromBottomSrc(const Value* dict);
Value removeStreamingInfoFromBottomSrc(const Value* dict);
// Keeps only the allowed keys inside top_src, mid_src and bot_src; top-level keys pass.
Value runSanityOnTrackingParams(const Value* dict);
// The host's current caller-tune data is usable: a non-empty "vcode" text.
bool runSanityOnVekTuneParams(const Value* vekTune);
bool isVEKMarkerPresent(const Value* dict);
Value modifyParamsForVEKAnalytics(const Value* params);
}  // namespace Util_n

}  // namespace melvo
