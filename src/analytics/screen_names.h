#pragma once
// Screen and view-type names for events.
//
// The hook every screen implements: `TrackedScreen`. A screen says which kind of screen it is
// (the kinds the naming rules tell apart; a subclass answers its base's kind unless it has a
// rule of its own) and gives the few properties the rules read. The screens of the system
// derive from it (beside the view kit's ViewController) as they are built; tests use small
// stand-ins.
//
// `Util_n::getScreenName` gives the tracking name of a screen (never empty, "unknown_screen" at
// worst), `getViewTypeStr` the short word of a `ViewType` code, `getScreenId` the page id that
// a tracking dictionary carries and `getLoginTypeString` the word of a `LoginType` code.
// Screens are read on the main thread.
#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

enum class ScreenKind {
  Other,
  Home,          // HomeVC
  VideoPlayer,   // VideoPlayerVC
  Playlist,      // PlaylistVC (playlists, charts and mixes)
  Album,         // AlbumVC
  Show,          // ShowVC
  Episode,       // EpisodeVC
  Search,        // SearchVC
  Browse,        // BrowseVC
  Song,          // SongVC2
  Channel,       // ChannelVC
  Artist,        // ArtistVC
  Modal,         // ModalVC
  MyLibrary,     // MyLibraryVC
  MyLibraryList, // MyLibraryListVC
  AlbumGrid,     // AlbumGridVC
  PlaylistGrid,  // PlaylistGridVC
  ListTable,     // ListTableVC
  Grid,          // GridVC
  RadioHome,     // RadioHomeVC
  VekTunes,      // the caller-tune screens that name themselves
};

class TrackedScreen {
 public:
  virtual ~TrackedScreen() = default;
  virtual ScreenKind screenKind() const { return ScreenKind::Other; }
  // The screen's title ("" when none).
  virtual std::string screenTitle() const { return {}; }
  // A detail page (DetailVC and its subclasses: album, playlist, artist, channel, show, ...).
  virtual bool isDetailPage() const { return false; }
  // A detail page's own record (`mediaDetails`); an empty object when none. Read in place: a
  // page's record holds its whole list, and the trackers ask for it once per row shown.
  virtual const Value& mediaDetails() const {
    static const Value kNone = Value::object();
    return kNone;
  }
  // PlaylistVC: the playlist kind (1 mix).
  virtual int playlistType() const { return 0; }
  // ModalVC: its `ModalType`.
  virtual int modalType() const { return 0; }
  // MyLibraryListVC: its `ViewType`.
  virtual int viewType() const { return 0; }
  // Grid and list screens: 100 when the screen pages through search results.
  virtual int sourceType() const { return 0; }
  // ListTableVC: the `MediaType` of its entities.
  virtual int entityType() const { return 0; }
  // The caller-tune screens' own tracking name.
  virtual std::string getScreenName() const { return {}; }
};

// The screen on top (`Util_n::currentVC`) as the analytics layer sees it. The shell implements
// it; without it there is no screen.
class CurrentScreenPort {
 public:
  virtual ~CurrentScreenPort() = default;
  virtual std::shared_ptr<const TrackedScreen> currentTrackedScreen() = 0;
};

namespace Util_n {
inline constexpr const char* kUnknownScreen = "unknown_screen";
inline constexpr int kSearchSourceType = 100;

std::string getScreenName(const TrackedScreen* screen);
std::string getViewTypeStr(int viewType);
// top_src's screen_page_id when it is a non-empty text; else "".
std::string getScreenId(const Value* trackingDict);
std::string getLoginTypeString(int loginType);
// The screen on top, or nullptr.
std::shared_ptr<const TrackedScreen> currentTrackedScreen();
}  // namespace Util_n

}  // namespace melvo
