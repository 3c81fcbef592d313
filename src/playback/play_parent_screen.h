#pragma once
// `PlayParentScreen`: what the play roads (contextual play, the item dispatch, fetch-then-act)
// read of the screen a tap happened on. The screens are built far above playback; each screen
// that lists playable items implements this beside its base class and answers the questions
// of its kind (an album page its album, a channel page its songs, ...). Every question has a
// neutral default, so a screen answers only what it shows. Read synchronously on the main
// thread during the tap.
//
// The tracking builders (analytics) read a `TrackedScreen`; a screen that is both is found
// from here with `trackedScreenOf`.
#include <memory>
#include <optional>
#include <string>

#include "content/availability.h"
#include "platform/runtime/value.h"

namespace melvo {

class TrackedScreen;
class PlayParentScreen;
using PlayParentScreenPtr = std::shared_ptr<PlayParentScreen>;

class PlayParentScreen {
 public:
  virtual ~PlayParentScreen() = default;

  // ---- every screen
  // The screen code (`ViewType`).
  virtual int viewType() const = 0;
  // The screen's own tracking dictionary (`topSrcData`); {} when none.
  virtual Value topSrcData() const { return Value::object(); }
  // The screen as the in-library test sees it; nothing for a screen that is no page.
  virtual std::optional<ParentScreenFacts> parentScreenFacts() const { return std::nullopt; }

  // ---- detail pages: album (6), playlist, chart and mix (7, 9, 700, 701), show (10), artist (1400)
  // The page's own record (`mediaDetails`), read in place; an empty object when none.
  virtual const Value& mediaDetails() const {
    static const Value kNone = Value::object();
    return kNone;
  }
  virtual Value getAlbumData() const { return Value(); }
  virtual Value getShowData() const { return Value(); }
  // A playlist page (`PlaylistVC`): it plays and queues its own list.
  virtual bool isPlaylistPage() const { return false; }
  virtual void setCurrentPage() {}
  virtual void songPlayTappedWithTracking(const Value& /*tracking*/) {}
  virtual void playTappedWithTracking(const Value& /*tracking*/) {}
  virtual void addTappedWithTracking(const Value& /*tracking*/, unsigned /*through*/) {}
  virtual std::string playlistId() const { return {}; }
  // The chart language the page shows, when it has one.
  virtual std::optional<std::string> currentLanguage() const { return std::nullopt; }
  // An artist page (`ArtistVC`): asks for the artist's longer song list.
  virtual bool isArtistPage() const { return false; }
  virtual void fetchLongerSongList(const Value& /*songs*/, bool /*shuffle*/) {}

  // ---- list screens
  // History (407).
  virtual Value getVisibleSongs() const { return Value::array(); }
  // A single-source list (`ListTableVC`: 1000, 12000, 12010, 12040).
  virtual bool isListTable() const { return false; }
  virtual Value getEntities() const { return Value::array(); }
  virtual Value entityData() const { return Value::object(); }
  // Channel pages (1200, 1201, 1204).
  virtual Value getAllSongs() const { return Value::array(); }
  virtual Value getChannelData() const { return Value::object(); }
  // The artist's song list (14001): its groups and the screen that opened it.
  virtual Value groupData() const { return Value::array(); }
  virtual PlayParentScreenPtr parentVC() const { return nullptr; }
  // An artist page opened from the library (14003).
  virtual Value librarySongs() const { return Value::array(); }
};

// The screen as the tracking builders read it; nullptr when it is not one.
const TrackedScreen* trackedScreenOf(const PlayParentScreen* screen);

}  // namespace melvo
