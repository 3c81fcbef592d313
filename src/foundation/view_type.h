#pragma once
// Screen codes (`ViewType`): every screen of the shell carries one in `viewType`. Playback
// reads the code of the screen a tap comes from, analytics names screens by it and the content
// model's meta line varies with the code of the screen on top.
//
// The shell is built far above the layers that ask for the current screen's code, so the
// question goes through CurrentViewTypePort: the shell registers it in the World at start-up
// (platform::setService<CurrentViewTypePort>(world, ...)); without it the answer is 0, a screen without a
// code of its own.
#include "platform/runtime/log.h"
#include "platform/runtime/port_lookup.h"

namespace melvo {

namespace ViewType {
inline constexpr int None = 0;
inline constexpr int Home = 1;
inline constexpr int Search = 2;
// Not a screen: what the rows shown in the player's context (mini player, queue rows, video
// carousel, callout) stand for when they ask for a meta line.
inline constexpr int PlayerContext = 3;
inline constexpr int Library = 4;
inline constexpr int SongPage = 5;
inline constexpr int AlbumPage = 6;
inline constexpr int PlaylistPage = 7;
inline constexpr int ChartPage = 9;
inline constexpr int ShowPage = 10;
inline constexpr int EpisodePage = 11;
inline constexpr int ChannelPage = 12;
inline constexpr int Settings = 15;
inline constexpr int PlaylistBuilderSearch = 20;
inline constexpr int GeneralGrid = 25;
inline constexpr int NewReleases = 100;
inline constexpr int BrowsePlaylists = 101;
inline constexpr int BrowseCharts = 102;
inline constexpr int RadioHome = 103;
inline constexpr int Browse = 104;
inline constexpr int CallerTunes = 120;
inline constexpr int SearchMoreArtists = 200;
inline constexpr int SearchMoreAlbums = 201;
inline constexpr int SearchMoreSongs = 202;
inline constexpr int SearchMorePlaylists = 203;
inline constexpr int SearchMoreEpisodes = 205;
inline constexpr int SearchMoreShows = 206;
inline constexpr int SearchMoreVideos = 207;
inline constexpr int Player = 301;
inline constexpr int LibraryAlbumList = 401;
inline constexpr int LibraryArtistList = 402;
inline constexpr int LibraryPlaylistList = 403;
inline constexpr int DownloadsList = 405;
inline constexpr int History = 407;
inline constexpr int MixPage = 700;
inline constexpr int HistoryMixPage = 701;
inline constexpr int ShowEpisodeList = 1000;
inline constexpr int ChannelPageGenre = 1200;
inline constexpr int ChannelPageMood = 1201;
inline constexpr int ChannelPageMusicPlus = 1203;
inline constexpr int ChannelPageBrand = 1204;
inline constexpr int SettingsSubview = 1501;
inline constexpr int ArtistPage = 1400;
inline constexpr int UserProfile = 1401;
inline constexpr int ArtistAlbums = 14000;
inline constexpr int ArtistSongs = 14001;
inline constexpr int LibraryArtistPage = 14003;
}  // namespace ViewType

class CurrentViewTypePort {
 public:
  virtual ~CurrentViewTypePort() = default;
  // The `viewType` of the screen now in front (the player while it is open, else the top
  // screen of the current tab); 0 when there is none.
  virtual int currentViewType() = 0;
};

namespace view_type {
// The current screen's code through the registered port; 0 without a World or a port, or when the
// port throws (logged as a warning).
inline int current() {
  auto* port = platform::findPort<CurrentViewTypePort>("foundation");
  if (port == nullptr) return ViewType::None;
  return platform::guardedCall("foundation", "the current screen's view type", ViewType::None,
                               [port] { return port->currentViewType(); });
}
}  // namespace view_type

}  // namespace melvo
