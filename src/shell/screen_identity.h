#pragma once
// The codes (`ViewType`) screens take from what they show or where they were opened: playlist
// and channel pages by their kind, the lists and grids opened from a channel page by that
// page's code, and the search "more" screens by the section's MediaType. The fixed codes of the
// other screens are foundation/view_type.h.
namespace melvo::screen_identity {

// Codes of the lists and grids opened from a channel page.
inline constexpr int kChannelTopSongsGenre = 12000;
inline constexpr int kChannelTopSongsMood = 12010;
inline constexpr int kChannelTopSongsOther = 12040;
inline constexpr int kChannelMoreGridGenre = 12001;
inline constexpr int kChannelMoreGridMood = 12011;
inline constexpr int kChannelMoreGridOther = 12041;
inline constexpr int kChannelMoreShows = 12030;

// Playlist type 0 ordinary 7, 2 chart 9, 1 700, 3 701 (others: 7).
int playlistPageCode(int playlistType);
// Channel type 1 1201, 2 1200, 3 1203, 1000 1204; other types keep 12.
int channelPageCode(int channelType);
// The "Top Songs" list opened from a channel page of the code.
int channelTopSongsCode(int channelCode);
// The grid of more items of the MediaType opened from a channel page of the code.
int channelMoreGridCode(int channelCode, int mediaType);
// The search "more" screen of the section's MediaType; 0 for a type without one.
int searchMoreCode(int mediaType);
// The search tab, or search inside the add-songs-to-playlist builder.
int searchCode(bool inPlaylistBuilder);
// The artist page, or the artist page opened from the library's artist list.
int artistPageCode(bool fromLibrary);

}  // namespace melvo::screen_identity
