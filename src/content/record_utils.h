#pragma once
// Readers of channel, playlist and show records used across the system.
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace ChannelUtil {
// The channel's "id" (a number as decimal text); "" when none.
std::string getIdForChannel(const Value& channel);
}  // namespace ChannelUtil

namespace PlaylistUtil {
// Playlist kinds.
inline constexpr int kKindPlaylist = 0;
inline constexpr int kKindMix = 1;
inline constexpr int kKindChart = 2;
inline constexpr int kKindMixed = 3;
// The kind of a playlist record (its "type" text, overridden by more_info.playlist_type when
// the record has a type text) or of a bare type text: "mix" 1, "chart" 2, "mixed" 3, else 0.
int getPlaylistType(const Value& playlistOrType);
// "title", else "listname", else "displayname", with HTML references decoded; "" when none.
std::string getNameForPlaylist(const Value& playlist);
}  // namespace PlaylistUtil

namespace ShowUtil {
// "show_details" when it is a non-empty dictionary, else an empty dictionary.
Value getDetailsForShow(const Value& showOrEpisode);
// The more_info of show_details when that is a dictionary, else the record's own; {} when none.
Value getMoreInfo(const Value& show);
// "title", else show_details "title"; "" when none.
std::string getNameForShow(const Value& show);
}  // namespace ShowUtil

}  // namespace melvo
