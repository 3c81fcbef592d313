/*
 * Turns screens and numeric codes into the fixed words that events carry. A screen's kind is
 * looked at first, then for some kinds a property such as the modal type, then the title, with one
 * constant as the last resort. The screen on top comes from a port looked up at each call; when
 * there is none the result is null, which the naming accepts. Nothing here keeps state between
 * calls.
 */
#include "analytics/screen_names.h"

#include <exception>

#include "analytics/tracking_dict.h"
#include "foundation/content_port.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/text/locale.h"

namespace melvo::Util_n {

namespace {
// The fixed locale keeps the case mapping independent of the device's language; Turkish rules, for
// one, would turn "I" into a dotless letter.
std::string lower(const std::string& text) { return platform::lowercase(text, platform::kPosixLocale); }
}  // namespace

std::string getScreenName(const TrackedScreen* screen) {
  if (!screen) return kUnknownScreen;
  const std::string title = screen->screenTitle();
  switch (screen->screenKind()) {
    case ScreenKind::Home:
      return "home_screen_music";
    case ScreenKind::VideoPlayer:
      return "player_screen";
    case ScreenKind::Playlist:
      return screen->playlistType() == 1 ? "mix_screen" : "playlist_screen";
    case ScreenKind::Album:
      return "album_screen";
    case ScreenKind::Show:
      return "show_detail";
    case ScreenKind::Episode:
      return "episode_screen";
    case ScreenKind::Search:
      return "search_screen";
    case ScreenKind::Browse:
      return "browse_screen";
    case ScreenKind::Song:
      return "song_screen";
    case ScreenKind::Channel:
      return "channel_screen";
    case ScreenKind::Artist:
      return "artist_screen";
    case ScreenKind::Modal:
      // Every branch of this inner switch must return: a break would leave only the inner switch
      // and run on into the MyLibrary case. The same holds for the view types below.
      switch (screen->modalType()) {
        case 13:
          return "vektune_dialog_screen";
        case 14:
          return "vektune_request_dialog_screen";
        case 15:
          return "vektune_ratecap_modal";
        case 12:
          return "player_modal_screen";
        default:
          return "modal_screen";
      }
    case ScreenKind::MyLibrary:
      return "library_screen";
    case ScreenKind::MyLibraryList:
      switch (screen->viewType()) {
        case 400:
          return "songs_library_list_screen";
        case 401:
          return "albums_library_list_screen";
        case 402:
          return "artists_library_list_screen";
        case 403:
          return "playlists_library_list_screen";
        case 404:
          return "shows_library_list_screen";
        case 405:
          return "download_library_screen";
        default:
          return "_library_list_screen";
      }
    case ScreenKind::AlbumGrid:
      return screen->sourceType() == kSearchSourceType ? "search_albums_list_screen" : "albums_list_screen";
    case ScreenKind::PlaylistGrid:
      return screen->sourceType() == kSearchSourceType ? "search_playlists_list_screen" : "playlists_list_screen";
    case ScreenKind::ListTable: {
      // With a display string of "Song" this gives "songs_list_screen", or
      // "search_songs_list_screen" when the source type is 100.
      std::string name = lower(content_port::getMediaTypeDisplayString(screen->entityType())) + "s_list_screen";
      return screen->sourceType() == kSearchSourceType ? "search_" + name : name;
    }
    case ScreenKind::Grid:
    case ScreenKind::RadioHome:
      // An untitled grid has nothing to build a name from, so it drops through to the unknown name
      // at the end.
      if (!title.empty()) return lower(createOptionId(title)) + "_list_screen";
      break;
    case ScreenKind::VekTunes: {
      std::string own = screen->getScreenName();
      // The screen's own name is used as it stands, without lowercasing; an empty one falls back
      // to the title.
      if (!own.empty()) return own;
      break;
    }
    case ScreenKind::Other:
      break;
  }
  // Only the case changes here, so "Top Charts" becomes "top charts_screen" with its space kept.
  if (!title.empty()) return lower(title) + "_screen";
  return kUnknownScreen;
}

// Codes without a word, such as 8 or 400, give "", so unlike getScreenName the result can be
// empty.
std::string getViewTypeStr(int viewType) {
  switch (viewType) {
    case 1:
    case 2:
      return "home";
    case 3:
      return "player";
    case 4:
      return "library";
    case 5:
      return "song";
    case 6:
      return "album";
    case 7:
      return "playlist";
    case 9:
      return "chart";
    case 10:
      return "show";
    case 11:
      return "episode";
    case 12:
      return "channel";
    case 103:
      return "radio";
    case 104:
      return "browse";
    case 408:
      return "fanqrcodes";
    case 700:
      return "mix";
    case 701:
      return "history";
    case 1400:
      return "artist";
    case 1401:
      return "user";
    default:
      return "";
  }
}

// Goes down two levels and gives "" as soon as one is not a non-empty dictionary. The checks must
// stay ahead of the dereferences.
std::string getScreenId(const Value* trackingDict) {
  if (!isNonEmptyDictionary(trackingDict)) return "";
  const Value* top = get(*trackingDict, "top_src");
  if (!isNonEmptyDictionary(top)) return "";
  return Util::checkAndReturnString(get(*top, "screen_page_id"));
}

std::string getLoginTypeString(int loginType) {
  switch (loginType) {
    case 1:
      return "email";
    case 2:
      return "phone";
    case 3:
      return "fb";
    case 4:
      return "vek";
    case 5:
      return "apple";
    default:
      return "unknown";
  }
}

// A missing port and a port that throws a std::exception both read as "no screen", so an event can
// still be named. Hold the returned pointer while using the raw one that getScreenName takes.
std::shared_ptr<const TrackedScreen> currentTrackedScreen() {
  auto* port = platform::findPort<CurrentScreenPort>("analytics");
  if (!port) return nullptr;
  try {
    return port->currentTrackedScreen();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace melvo::Util_n
