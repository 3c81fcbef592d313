#pragma once
// Tracking dictionaries (`TrackingDict`): where the user was (screen, section, item) when a
// tap, play or screen event happened. Screens build the three sources top_src (where the
// journey began), mid_src (an intermediate page) and bot_src (the item acted on) with the
// builders here, hand them to the play queue with the songs, pass them on to the screens they
// open, and finally give them to `Util_n::trackPageView(event, trackingDict)`, which stores the
// cleaned dictionary as the event's JSON detail.
//
// All operations are stateless functions; dictionary arguments are `const Value*` (nullptr,
// null, empty or not an object counts as absent) and are never changed; results are new
// values. Nothing throws. The builders read screens, so they run on the main thread; the
// dictionary helpers and trackPageView run on any thread.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo {

class TrackedScreen;

namespace tracking_keys {
inline constexpr const char* kTopSrc = "top_src";
inline constexpr const char* kMidSrc = "mid_src";
inline constexpr const char* kBotSrc = "bot_src";
inline constexpr const char* kVekEvent = "vekEvent";
inline constexpr const char* kScreenName = "screen_name";
inline constexpr const char* kScreenPageId = "screen_page_id";
inline constexpr const char* kSecType = "sec_type";
inline constexpr const char* kSecTitle = "sec_title";
inline constexpr const char* kSecPos = "sec_pos";
inline constexpr const char* kSecId = "sec_id";
inline constexpr const char* kSecName = "sec_name";
inline constexpr const char* kEntityType = "entity_type";
inline constexpr const char* kEntityName = "entity_name";
inline constexpr const char* kEntityId = "entity_id";
inline constexpr const char* kEntityPos = "entity_pos";
inline constexpr const char* kIsFeatured = "isFeatured";
inline constexpr const char* kIsBrandChannel = "isBrandChannel";
inline constexpr const char* kFeatured = "featured";
inline constexpr const char* kExtraInfo = "extraInfo";
}  // namespace tracking_keys

namespace Util_n {

// Source builders: a copy of the dictionary (a new one when absent) whose source under the key
// is replaced by one built from the section, the item and the screen.
Value appendTopSourceToDict(const Value* dict, const Value* section, const Value* entity, const TrackedScreen* parent);
Value appendMidSourceToDict(const Value* dict, const Value* section, const Value* entity, const TrackedScreen* parent);
// `screen`, when not empty, stands in place of the parent's screen name.
Value appendBottomSourceToDict(const Value* dict, const Value* section, const Value* entity,
                               const TrackedScreen* parent, std::string_view screen = {});

// What a bottom source reads of its screen, taken once: the screen's name ("" for none) and,
// on a detail page, the page's id. A list that keeps it can build its rows' sources later, as
// the screen was when it was taken.
struct BottomSourceScreen {
  std::string name;
  bool isDetailPage = false;
  std::string pageId;
  bool operator==(const BottomSourceScreen&) const = default;
};
// `screen`, when not empty, stands in place of the parent's screen name.
BottomSourceScreen bottomSourceScreen(const TrackedScreen* parent, std::string_view screen = {});
// appendBottomSourceToDict with the screen as taken.
Value appendBottomSourceToDict(const Value* dict, const Value* section, const Value* entity,
                               const BottomSourceScreen& screen);

Value fillSectionInfo(const Value* section);
Value fillEntityInfo(const Value* entity);
// "song", "album", "playlist", "mix", "artist", "user", "episode", "show", "channel",
// "radio", "video" or "".
std::string getmediaTypeForTracking(const Value* entity);

Value appendBrandBarToTopSrc(const Value* dict);
bool isBrandChannelContent(const Value* dict);
Value appendIdToTopSource(const Value* dict, const Value* entity);
// A copy of the record carrying copies of the dictionary's three sources.
Value appendTrackingKeysToOject(const Value* record, const Value* trackingDict);
// The same for a record the caller owns: the dictionary's sources are written into it in place
// (a record that is no dictionary becomes an empty one), the record itself is not copied.
void addTrackingKeysTo(Value& record, const Value* trackingDict);
// The songs with an id, each carrying copies of the three sources.
Value prepareSongs(const Value* songs, const Value* trackingDict);
// "  Add to Queue\n" -> "add_to_queue".
std::string createOptionId(std::string_view label);
std::string createOptionId(const Value* label);
// Lower case, each space replaced by "_" (no trimming).
std::string getEntityIDFromEntityName(const Value* name);

// Records the event with the cleaned dictionary as its JSON detail (no detail without one).
void trackPageView(const std::string& event, const Value* trackingDict);
// The detail trackPageView records for the dictionary. A screen that sends one dictionary again
// and again keeps it and hands it to trackPageViewWithDetail, which records the same event.
std::optional<std::string> trackingDetail(const Value* trackingDict);
void trackPageViewWithDetail(const std::string& event, const std::optional<std::string>& detail);
// What trackPageView records for the dictionary of appendBottomSourceToDict(nullptr, nullptr,
// entity, parent) with its source's position taken out and the vekEvent marker set, written
// straight from the item and the screen: a page sends it on every appearance.
std::optional<std::string> entityViewDetail(const Value* entity, const TrackedScreen* parent);
void trackEntityView(const std::string& event, const Value* entity, const TrackedScreen* parent);
inline void trackPageView(const std::string& event, const Value& trackingDict) { trackPageView(event, &trackingDict); }

}  // namespace Util_n
}  // namespace melvo
