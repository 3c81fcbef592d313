#pragma once
// The rows of an item's options sheet as data: which rows a sheet offers for an item in a
// place, in their order, with their label, icon and row settings. `ModalUtil`'s options sheet
// (options_sheet.cpp) turns each row into a `ModalAction` whose block does what the row's
// `OptionKind` names. Pure functions of the item and the place; nothing is shown here.
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

// What a row does when chosen.
enum class OptionKind {
  ListenLive,          // "Listen Live Now": the click event only
  PlayNow,             // play the item (queue replaced)
  SetVekTune,          // the caller-tune prompt
  PlayNext,
  AddToQueue,
  PlayRadio,           // a station from the item (a song or video from its full record)
  PlaylistRadio,       // a station from the playlist, chart or mix
  AlbumRadio,          // a station from the album
  SongDetails,         // the song page
  MoreFromAlbum,       // the song's album page
  MoreBy,              // an album's primary artist page (the artist record in modalData)
  ViewEpisodeDetails,  // the episode page
  MoreEpisodes,        // the episode's show page
  RemoveFromPlayer,    // a row of the player's play queue leaves it
  SearchPlayNow,       // the search screen's play
  SearchVekTune,       // the caller-tune prompt from the search screen
  SearchDetails,       // the item's own page from the search screen
  ToggleOffline,       // "Go Online" / "Go Offline"
};

// One row. `plain` rows are added with `addAction:icon:handler:` and take the sheet's default
// style and no other setting.
struct OptionRow {
  OptionKind kind = OptionKind::PlayNow;
  std::string label;
  std::string icon;
  bool plain = false;
  int style = 0;  // ModalActionStyle
  bool divider = false;
  bool pushing = false;
  bool isPlay = false;
  bool isLive = false;
  int accessory = 0;  // ModalActionAccessory
  Value modalData = Value::object();
};

// Where the sheet was opened, as the row rules read it.
struct OptionPlace {
  bool viewGiven = false;  // a screen was passed by the caller (not found as the screen on top)
  bool onPlayer = false;   // the screen is the full player
  long section = -1;       // the row's section on the player (-1: no index path)
  int viewType = 0;        // the screen's `ViewType`
  std::string pageItemId;  // the id of the record the screen shows (`mediaDetails`), "" when none
  bool vekUserAvailable = false;
  bool offline = false;  // the offline sheet: the user-chosen or implicit offline mode is on
};

namespace options_sheet {

inline constexpr const char* kListenLive = "Listen Live Now";
inline constexpr const char* kPlayNow = "Play Now";
inline constexpr const char* kSetVekTune = "Set VekTune";
inline constexpr const char* kPlayNext = "Play Next";
inline constexpr const char* kAddToQueue = "Add to Queue";
inline constexpr const char* kPlayRadio = "Play Radio";
inline constexpr const char* kPlaylistRadio = "Playlist Radio";
inline constexpr const char* kAlbumRadio = "Album Radio";
inline constexpr const char* kSongDetails = "Song Details & Lyrics";
inline constexpr const char* kMoreFromAlbum = "More from Album";
inline constexpr const char* kMoreBy = "More by ";
inline constexpr const char* kViewEpisodeDetails = "View Episode Details";
inline constexpr const char* kMoreEpisodes = "More Episodes";
inline constexpr const char* kRemoveFromPlayer = "Remove from Player";
inline constexpr const char* kDetails = "Details";
inline constexpr const char* kGo = "Go ";
inline constexpr const char* kOnline = "Online";
inline constexpr const char* kOffline = "Offline";

inline constexpr const char* kIconLive = "Icon Live";
inline constexpr const char* kIconPlay = "Mini Player Play";
inline constexpr const char* kIconVekTune = "Icon VekTune Available";
inline constexpr const char* kIconPlayNext = "Icon Play Next";
inline constexpr const char* kIconAddQueue = "Icon Add Queue";
inline constexpr const char* kIconRadio = "Icon Radio";
inline constexpr const char* kIconSong = "Icon Song";
inline constexpr const char* kIconAlbum = "Icon Album";
inline constexpr const char* kIconArtist = "Icon Artist";
inline constexpr const char* kIconShow = "Icon Show";
inline constexpr const char* kIconRemove = "Icon Remove";
inline constexpr const char* kIconGo = "Icon Go ";

// The `ViewType` of the show's episode list.
inline constexpr int kShowEpisodeListViewType = 1000;

// The standard sheet (a feed, list, detail page or the player).
std::vector<OptionRow> standardRows(const Value& item, const OptionPlace& place);
// The search screen's sheet.
std::vector<OptionRow> searchRows(const Value& item, const OptionPlace& place);
// A row of the listening history.
std::vector<OptionRow> historyRows();
// The offline sheet.
std::vector<OptionRow> offlineRows(const Value& item, const OptionPlace& place);

// The song or video is a full record with its rights (not a reduced copy): the station can
// start from it without fetching it first.
bool isFullRecord(const Value& item);

}  // namespace options_sheet

}  // namespace melvo
