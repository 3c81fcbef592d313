/*
 * Maps kinds of pages and media to the numeric codes that identify screens, using pure functions
 * with no state. The channel functions chain: the page code worked out from a channel type is the
 * input for the codes of the lists and grids opened from that page.
 */
#include "shell/screen_identity.h"

#include "foundation/view_type.h"

namespace melvo::screen_identity {

namespace {
constexpr int kShowMediaType = 41;
}

int playlistPageCode(int playlistType) {
  switch (playlistType) {
    case 2: return ViewType::ChartPage;
    case 1: return ViewType::MixPage;
    case 3: return ViewType::HistoryMixPage;
    default: return ViewType::PlaylistPage;
  }
}

int channelPageCode(int channelType) {
  switch (channelType) {
    case 1: return ViewType::ChannelPageMood;
    case 2: return ViewType::ChannelPageGenre;
    case 3: return ViewType::ChannelPageMusicPlus;
    case 1000: return ViewType::ChannelPageBrand;
    default: return ViewType::ChannelPage;
  }
}

// Takes the page code, not the raw channel type. Type 2 first becomes ChannelPageGenre, which
// gives 12000 here; passing the 2 itself would fall to 12040.
int channelTopSongsCode(int channelCode) {
  if (channelCode == ViewType::ChannelPageGenre) return kChannelTopSongsGenre;
  if (channelCode == ViewType::ChannelPageMood) return kChannelTopSongsMood;
  return kChannelTopSongsOther;
}

int channelMoreGridCode(int channelCode, int mediaType) {
  // Shows are tested before the page code, so media type 41 opened from a genre page gives 12030
  // and not 12001.
  if (mediaType == kShowMediaType) return kChannelMoreShows;
  if (channelCode == ViewType::ChannelPageGenre) return kChannelMoreGridGenre;
  if (channelCode == ViewType::ChannelPageMood) return kChannelMoreGridMood;
  return kChannelMoreGridOther;
}

int searchMoreCode(int mediaType) {
  switch (mediaType) {
    case 30: return ViewType::SearchMoreArtists;
    case 11: return ViewType::SearchMoreAlbums;
    case 10: return ViewType::SearchMoreSongs;
    case 20: return ViewType::SearchMorePlaylists;
    case 40: return ViewType::SearchMoreEpisodes;
    case 41: return ViewType::SearchMoreShows;
    case 70: return ViewType::SearchMoreVideos;
    default: return 0;
  }
}

int searchCode(bool inPlaylistBuilder) {
  return inPlaylistBuilder ? ViewType::PlaylistBuilderSearch : ViewType::Search;
}

int artistPageCode(bool fromLibrary) { return fromLibrary ? ViewType::LibraryArtistPage : ViewType::ArtistPage; }

}  // namespace melvo::screen_identity
