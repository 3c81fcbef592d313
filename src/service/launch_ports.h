#pragma once
// What the launch configuration, the data holder, the carrier sign-on and the signed-in user
// need of code built above the service layer: the library and its sync, the caller-tune
// refresher, the application object, the play-queue history and the structured analytics
// call. Each is a small port: the layer that answers it registers an implementation in the
// World at start-up (platform::setService<Port>(world, ...)); the forwarders in launch_ports:: answer
// neutrally (nothing happens, empty answers) when none is registered. Tests register
// recording fakes.
//
// The short-video and video-mapping refreshers are reached through the content model's
// ContentPort (foundation/content_port.h).
//
// Everything here is called on the main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

// The library (`MyLibrarySyncManager`, `UserPlaylistManager`, `MyLibraryImageCachedManager`,
// `PlaylistUtil`).
class LibrarySessionPort {
 public:
  // Sync state stored by a cancelled sync (a failed one stores 3).
  static constexpr int kSyncStateCancelled = 4;

  virtual ~LibrarySessionPort() = default;
  // Starts a full library sync with the service.
  virtual void syncMyLibrary() = 0;
  // The sync state stored by the previous run (0 when none; 4 = cancelled).
  virtual int getPreviousSessionState() = 0;
  virtual void setSyncState(int state) = 0;
  // Logout clean-up of the user's library and playlists.
  virtual void clearMyMusic() = 0;
  // Purges the library artwork cache (another user signed in).
  virtual void clearWholeMyLibraryImageCache() = 0;
  // The user's own playlists (followed ones left out).
  virtual Value getUserPlaylists() = 0;
  // The song ids of the favourites playlist.
  virtual std::vector<std::string> getStarredSongs() = 0;
  virtual void deletePlaylistFromDB(const Value& playlist) = 0;
  virtual bool isPlaylistFavorite(const Value& playlist) = 0;
  virtual std::int64_t getNumberOfSongsForPlaylist(const Value& playlist) = 0;
};

// The caller-tune manager (`VektuneManager`).
class VekTuneRefreshPort {
 public:
  virtual ~VekTuneRefreshPort() = default;
  // Clears the cached caller-tune data when the server stamp is newer than the stored one.
  virtual void checkIfVekTuneChanged(std::uint64_t serverStamp) = 0;
};

// The application object (`MelvoSDKDelegate`).
class AppSessionPort {
 public:
  virtual ~AppSessionPort() = default;
  // Both run after every home parse.
  virtual void processPendingCallbacks() = 0;
  virtual void prepareForWatchApp() = 0;
  // The connection-error screen (the home fetch passes 2).
  virtual void throwConnectionError(int code) = 0;
  // The home screen's first tab (asked after a login).
  virtual void showHomeFirstTab() = 0;
};

// The play queue (`QueueHistoryManager`, `PlayerLogic`).
class PlaybackSessionPort {
 public:
  virtual ~PlaybackSessionPort() = default;
  // The keep-listening entries of the stored queues, newest first (an array).
  virtual Value getRecentlyPlayedEntries() = 0;
  // Stops playback and clears the queue at logout.
  virtual void resetOnLogOut() = 0;
};

// The structured analytics call (`Util_n::trackPageView(event, trackingDict)`) and the event
// store's overflow check (`MelvoAnalytics checkToRemoveDBOnDataOverflow`).
class AnalyticsSessionPort {
 public:
  virtual ~AnalyticsSessionPort() = default;
  virtual void trackPageView(const std::string& event, const Value* trackingDict) = 0;
  virtual void checkToRemoveDBOnDataOverflow() = 0;
};

namespace launch_ports {
void syncMyLibrary();
int getPreviousSessionState();
void setSyncState(int state);
void clearMyMusic();
void clearWholeMyLibraryImageCache();
Value getUserPlaylists();  // an array
std::vector<std::string> getStarredSongs();
void deletePlaylistFromDB(const Value& playlist);
bool isPlaylistFavorite(const Value& playlist);
std::int64_t getNumberOfSongsForPlaylist(const Value& playlist);

void checkIfVekTuneChanged(std::uint64_t serverStamp);

void processPendingCallbacks();
void prepareForWatchApp();
void throwConnectionError(int code);
void showHomeFirstTab();

Value getRecentlyPlayedEntries();  // an array
void resetOnLogOut();

// Without an analytics port the event still reaches the event entry (EventTrackingPort), with
// the compact JSON of the dictionary (without "vekEvent") as its detail.
void trackPageView(const std::string& event, const Value* trackingDict);
inline void trackPageView(const std::string& event, const Value& trackingDict) {
  trackPageView(event, &trackingDict);
}
void checkToRemoveDBOnDataOverflow();
}  // namespace launch_ports

}  // namespace melvo
