#pragma once
// Whether an item can be played now and why not: list rows, tiles and sheets grey out an
// unavailable item, say why, and pick the greyed twin of their cell. Also the rights readers,
// the in-library test of the screen showing an item and the all-songs-downloaded test.
//
// Rights: more_info.rights with "code" (0 may be played; 1 and 2 not; missing reads as 2),
// "reason" (text for the user) and "cacheable".
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

// The screen an item is shown on, as the in-library test needs it (the screens are built
// above this layer and describe themselves with this).
struct ParentScreenFacts {
  enum class Kind {
    Other,             // any screen that is not a page
    DetailPage,        // a detail page (album, artist, show, ...)
    PlaylistPage,      // the playlist detail page
    ModuleScreen,      // a module screen
    SingleSourceList,  // a single-source list page: never counts as a page here
  };
  Kind kind = Kind::Other;
  bool isFollowed = false;      // the page's own item is followed
  bool isUserPlaylist = false;  // playlist page: it shows a playlist the user owns
};

namespace MediaUtil_n {

inline constexpr const char* kUnavailableSuffix = "Unavailable";
inline constexpr const char* kUnknownUnavailableReuseId = "UnknownUnavailable";
inline constexpr const char* kReasonExplicit = "Explicit";
inline constexpr const char* kReasonOffline = "Offline";
inline constexpr const char* kReasonUnavailable = "Unavailable";

// more_info.rights when a non-empty dictionary; {}.
Value getRights(const Value& record);
// more_info.rights.code (text or number) as an integer; 2 when missing.
std::int64_t getRightsCode(const Value& record);
bool isAvailable(const Value& record);
// The item is shown greyed (rights, explicit content hidden, offline).
bool isUnavailable(const Value& record);
// The same for a record whose mediaType the caller has read already (a row classifies its item
// first): the answer isUnavailable(record) gives.
bool isUnavailable(const Value& record, int mediaType);
// The text on a greyed item: the rights reason, "Explicit", "Offline" or "Unavailable".
std::string unavailableReason(const Value& record);
// "<id>Unavailable"; "UnknownUnavailable" for an empty id.
std::string unavailableReuseId(const std::string& reuseId);
bool inLibrary(const Value& record);
bool inLibrary(const Value& record, const std::optional<ParentScreenFacts>& screen);
// Every song of an album, playlist, chart or mix is stored on the device.
bool isDownloaded(const Value& record);
bool songListDownloaded(const Value& songs);

}  // namespace MediaUtil_n

}  // namespace melvo
