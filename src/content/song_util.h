#pragma once
// Readers of song records.
#include <cstdint>
#include <string>

#include "platform/runtime/value.h"

namespace melvo::SongUtil {

// "id", else "entity_id" (non-empty texts); "" when none.
std::string getIdForSong(const Value& song);
// "image" when a non-empty text; "".
std::string getImageStringForSong(const Value& song);
// "type" when a non-empty text ("song", "episode", ...); "".
std::string getSongType(const Value& item);
// more_info.rights.code read as an integer; 2 (not playable) when missing.
std::int64_t getRightsCodeForSong(const Value& song);
// A non-empty record whose rights code is neither 1 nor 2.
bool isSongAvailableForPlay(const Value& song);
// "localmediapath" is a non-empty text other than "none" (any case).
bool localPathExistsForSong(const Value& song);

}  // namespace melvo::SongUtil
