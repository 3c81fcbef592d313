/*
 * Decides which rows an options sheet offers, and in which order, from the item's media type and
 * state and from the OptionPlace where the sheet was opened. Nothing is played or opened here: a
 * row carries an OptionKind, and runOption() acts on it once the row is chosen. The standard,
 * search, history and offline lists are alternatives, and the code that shows the sheet picks one
 * of them. Small builders fill the fields that rows of one sort share, and the list functions then
 * adjust single fields. The order of the push_back calls is the order on screen.
 */
#include "dialogs/options_sheet_rows.h"

#include <initializer_list>

#include "content/album_artist_util.h"
#include "content/availability.h"
#include "content/channel_radio_util.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "playback/radio_ports.h"

namespace melvo {

namespace {

namespace MT = MediaTypes;

// Held as plain ints in OptionRow; addOptionRows() casts the style when it builds the action.
constexpr int kStyleHighlight = 1;
constexpr int kStyleAlert = 2;
constexpr int kStyleGreyed = 4;
constexpr int kAccessoryDisclosure = 1;

bool oneOf(int value, std::initializer_list<int> set) {
  for (int v : set) {
    if (v == value) return true;
  }
  return false;
}

// A plain row reaches the sheet through the short addAction(), which passes on label and icon
// alone and uses the sheet's own style. A divider, style or accessory set on such a row would be
// lost.
OptionRow plainRow(OptionKind kind, const char* label, const char* icon) {
  OptionRow row;
  row.kind = kind;
  row.label = label;
  row.icon = icon;
  row.plain = true;
  return row;
}

OptionRow playRow(OptionKind kind) {
  OptionRow row;
  row.kind = kind;
  row.label = options_sheet::kPlayNow;
  row.icon = options_sheet::kIconPlay;
  row.style = kStyleHighlight;
  row.isPlay = true;
  return row;
}

// The divider is left to the caller, because which page row comes first, and so carries the line,
// depends on the rows before it.
OptionRow pageRow(OptionKind kind, std::string label, const char* icon, bool divider) {
  OptionRow row;
  row.kind = kind;
  row.label = std::move(label);
  row.icon = icon;
  row.divider = divider;
  row.pushing = true;
  row.accessory = kAccessoryDisclosure;
  return row;
}

// An item without a tune keeps its row, greyed, instead of losing it.
OptionRow vekTuneRow(OptionKind kind, const Value& item) {
  OptionRow row;
  row.kind = kind;
  row.label = options_sheet::kSetVekTune;
  row.icon = options_sheet::kIconVekTune;
  row.style = radio_ports::isVekTuneAvailable(item) ? 0 : kStyleGreyed;
  return row;
}

}  // namespace

// An absent or null marker, "", false and 0 all mean a full record, and so does an array or
// object. A non-empty string marks a reduced copy whatever it says, even "false" or "0".
bool options_sheet::isFullRecord(const Value& item) {
  const Value* mini = Util::get(item, "mini_obj");
  if (mini == nullptr || mini->is_null()) return true;
  if (mini->is_string()) return mini->get_ref<const std::string&>().empty();
  if (mini->is_boolean()) return !mini->get<bool>();
  if (mini->is_number()) return mini->get<double>() == 0;
  return true;
}

// The tests are independent apart from the first pair, so an item collects the rows of all the
// tests it passes. Dolby content gets no queueing and no radio rows.
std::vector<OptionRow> options_sheet::standardRows(const Value& item, const OptionPlace& place) {
  std::vector<OptionRow> rows;
  const int mt = MediaUtil_n::mediaType(item);
  const bool dolby = MediaUtil_n::hasDolbyContent(item);
  const bool unavailable = MediaUtil_n::isUnavailable(item);

  // A live item gets this row in place of "Play Now", also on the player.
  if (MediaUtil_n::isLive(item)) {
    OptionRow live;
    live.kind = OptionKind::ListenLive;
    live.label = kListenLive;
    live.icon = kIconLive;
    live.style = kStyleHighlight;
    live.isLive = true;
    rows.push_back(live);
  } else if (!place.onPlayer && !(oneOf(mt, {MT::Song, MT::Episode}) && unavailable) &&
             !oneOf(mt, {MT::Artist, MT::Channel, MT::RadioStation})) {
    // Unavailable songs and episodes do not get here, but an unavailable video does. Artists,
    // channels and radio stations are left to the radio row below.
    rows.push_back(playRow(OptionKind::PlayNow));
  }
  if (oneOf(mt, {MT::Song, MT::Video}) && place.vekUserAvailable) rows.push_back(vekTuneRow(OptionKind::SetVekTune, item));
  if (!place.onPlayer && oneOf(mt, {MT::Song, MT::Video, MT::Episode, MT::Playlist, MT::Mix, MT::Chart, MT::Album}) &&
      !dolby) {
    rows.push_back(plainRow(OptionKind::PlayNext, kPlayNext, kIconPlayNext));
  }
  // On the player, queueing is offered just for section 2, the autoplay list. Without an index
  // path the section is -1, so the player then gets no such row.
  if ((!place.onPlayer || place.section == 2) &&
      oneOf(mt, {MT::Album, MT::Playlist, MT::Mix, MT::Chart, MT::Episode, MT::Song, MT::Video}) && !dolby) {
    rows.push_back(plainRow(OptionKind::AddToQueue, kAddToQueue, kIconAddQueue));
  }
  // The media type is tested first, so the channel type is asked for channels alone.
  const bool musicPlusChannel = mt == MT::Channel && ChannelUtil::getChannelTypeForChannel(item) == ChannelKind::MusicPlus;
  if (oneOf(mt, {MT::Artist, MT::Channel, MT::Song, MT::RadioStation, MT::Video}) && !dolby && !musicPlusChannel) {
    rows.push_back(plainRow(OptionKind::PlayRadio, kPlayRadio, kIconRadio));
  }
  // Needs songs in the record itself: an empty or not yet filled list gets no radio row.
  if (oneOf(mt, {MT::Playlist, MT::Chart, MT::Mix}) && !dolby &&
      !(mt == MT::Playlist && PlaylistUtil::isHistoryMix(item)) && !PlaylistUtil::getSongsForPlaylist(item).empty()) {
    rows.push_back(plainRow(OptionKind::PlaylistRadio, kPlaylistRadio, kIconRadio));
  }
  if (mt == MT::Album && !dolby && !AlbumUtil::getSongsForAlbum(item).empty()) {
    rows.push_back(plainRow(OptionKind::AlbumRadio, kAlbumRadio, kIconRadio));
  }
  if (mt == MT::Song) {
    // On the song's own page a details row would lead back to the same page, so it is dropped and
    // "More From Album" takes over the divider. On an album page the details row stands alone;
    // elsewhere both appear, with the line on the first.
    const bool ownPage = place.viewType == ViewType::SongPage && place.pageItemId == MediaUtil_n::idFor(item);
    if (!ownPage) rows.push_back(pageRow(OptionKind::SongDetails, kSongDetails, kIconSong, true));
    if (place.viewType != ViewType::AlbumPage) {
      rows.push_back(pageRow(OptionKind::MoreFromAlbum, kMoreFromAlbum, kIconAlbum, ownPage));
    }
  }
  if (mt == MT::Album) {
    const Value artists = MediaUtil_n::getPrimaryArtists(item);
    for (std::size_t i = 0; i < artists.size(); ++i) {
      const Value& artist = artists[i];
      const std::string title = MediaUtil_n::titleFor(artist);
      // An artist without an id or a title is skipped: the row would have no page to open or no
      // name to show.
      if (MediaUtil_n::idFor(artist).empty() || title.empty()) continue;
      OptionRow row = pageRow(OptionKind::MoreBy, kMoreBy + title, kIconArtist, i == 0);
      // runOption() opens the page from this record, not from the album the sheet is about.
      row.modalData = artist;
      rows.push_back(row);
    }
  }
  if (mt == MT::Episode) {
    // Offered when the caller passed no view. If one was passed, this row is missing and "More
    // Episodes" carries the divider instead.
    if (!place.viewGiven) rows.push_back(pageRow(OptionKind::ViewEpisodeDetails, kViewEpisodeDetails, kIconShow, true));
    if (place.viewType != ViewType::ShowPage && place.viewType != kShowEpisodeListViewType) {
      rows.push_back(pageRow(OptionKind::MoreEpisodes, kMoreEpisodes, kIconShow, place.viewGiven));
    }
  }
  // Section 1 implies an index path, since the section is -1 without one; removeFromPlayer() needs
  // that path to know what to remove.
  if (place.onPlayer && place.section == 1) {
    OptionRow remove;
    remove.kind = OptionKind::RemoveFromPlayer;
    remove.label = kRemoveFromPlayer;
    remove.icon = kIconRemove;
    remove.style = kStyleAlert;
    rows.push_back(remove);
  }
  return rows;
}

// Starts with the play row for any item, without the availability test of standardRows(). The
// divider goes to the tune row if there is one, otherwise to the details row. A video gets no
// details row.
std::vector<OptionRow> options_sheet::searchRows(const Value& item, const OptionPlace& place) {
  std::vector<OptionRow> rows{playRow(OptionKind::SearchPlayNow)};
  const int mt = MediaUtil_n::mediaType(item);
  const bool vekTune = oneOf(mt, {MT::Song, MT::Video}) && place.vekUserAvailable;
  if (vekTune) {
    OptionRow row = vekTuneRow(OptionKind::SearchVekTune, item);
    row.divider = true;
    row.pushing = true;
    rows.push_back(row);
  }
  if (mt != MT::Video) {
    OptionRow details = pageRow(OptionKind::SearchDetails, kDetails, kIconSong, !vekTune);
    // Removes the disclosure mark that pageRow() sets; the row still counts as pushing a page.
    details.accessory = 0;
    rows.push_back(details);
  }
  return rows;
}

std::vector<OptionRow> options_sheet::historyRows() { return {playRow(OptionKind::PlayNow)}; }

// The toggle names the state it leads to: offline, the row offers to go online. Label and icon
// name are both built from that same word.
std::vector<OptionRow> options_sheet::offlineRows(const Value& item, const OptionPlace& place) {
  const std::string word = place.offline ? kOnline : kOffline;
  OptionRow toggle = plainRow(OptionKind::ToggleOffline, "", "");
  toggle.label = kGo + word;
  toggle.icon = kIconGo + word;
  std::vector<OptionRow> rows{toggle};
  const int mt = MediaUtil_n::mediaType(item);
  // Queueing is limited to songs and episodes in this one cache state, and is not offered on the
  // player.
  if (!place.onPlayer && oneOf(mt, {MT::Episode, MT::Song}) && SongUtil::checkLocalCacheState(item) == 3) {
    rows.push_back(plainRow(OptionKind::AddToQueue, kAddToQueue, kIconAddQueue));
  }
  return rows;
}

}  // namespace melvo
