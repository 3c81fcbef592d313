#pragma once
// What the play queue needs of layers built above playback: the dialogs (the duplicate question,
// the unavailable dialog, the playlist and save-queue sheets), the downloaded-song store, the
// playlist action queue and fetch-then-act of the library, and the player screen and the detail page in front. Each is a small port: the layer
// that answers it registers an implementation in its install function
// (platform::setService<Port>(world, ...)). The forwarders in `playback_ports` answer neutrally (nothing
// shown, no record, nothing done) and log once at warning level when no port is registered; a port
// that throws gets the same neutral answer, and a warning names the call.
// All calls are made on the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::platform {
class PlayerLayer;
}  // namespace melvo::platform

namespace melvo {

// Styles of a dialog action (`ModalActionStyle`).
enum QueueDialogActionStyle : int { QueueDialogActionHighlight = 1, QueueDialogActionSubtle = 3 };

// One action of a dialog: its label, its style and what choosing it does.
struct QueueDialogAction {
  std::string label;
  int style = QueueDialogActionHighlight;
  std::function<void()> completion;
};

// A dialog of the plain kind (`ModalVC` of type 0) with a title, a message and actions in order.
struct QueueDialog {
  std::string title;
  std::string message;
  std::vector<QueueDialogAction> actions;
};

// The dialogs layer (`ModalUtil`, `ModalVC`).
class QueueDialogsPort {
 public:
  virtual ~QueueDialogsPort() = default;
  // Presents the dialog animated over the current screen.
  virtual void showDialog(const QueueDialog& dialog) = 0;
  // "%@ Unavailable" for the item's kind, with "Learn More" and "Okay".
  virtual void showUnavailableModal(const Value& item) = 0;
  // The add-to-playlist sheet for a playlist record over the current screen.
  virtual void showPlaylistModal(const Value& playlist) = 0;
  // The save-queue-as-playlist sheet for a list of items.
  virtual void showSaveQueueModal(const Value& items) = 0;
};

// The library's song stores as the queue reads them.
class LibrarySongsPort {
 public:
  virtual ~LibrarySongsPort() = default;
  // The downloaded-song store's record of a song id (`CachedSongDB getSingleSong:`): the song
  // record with its "cachestate", "localmediapath"...; not a non-empty object when the id is not
  // stored.
  virtual Value getDownloadedSong(const std::string& songId) = 0;
  // Every song of the downloaded-song store that finished downloading (`getSongs:onlyCached:`).
  virtual Value getDownloadedSongs() = 0;
  // The ids of every song that finished downloading, read at once, so that a long list asks
  // getDownloadedSong only for the songs among them; nothing when the store cannot say (the
  // list then asks song by song).
  virtual std::optional<std::unordered_set<std::string>> downloadedSongIds() { return std::nullopt; }
  // Library play's rolling queue (mode 1): `count` songs drawn after the playing one, and a
  // new draw of a full batch from the playing one (after a shuffle or an offline change).
  virtual void extendLibraryQueue(std::size_t /*count*/) {}
  virtual void restartLibraryQueue(std::function<void()> /*completion*/) {}
  // How many songs are fully downloaded.
  virtual std::int64_t countDownloadedSongs() { return 0; }
};

// `FetchAction`: what fetch-then-act does with the fetched record (other values do nothing).
namespace FetchAction {
inline constexpr int Play = 1;
inline constexpr int AddToQueue = 2;
inline constexpr int AddToPlaylist = 3;
inline constexpr int Like = 4;
inline constexpr int Station = 5;
inline constexpr int Share = 7;
inline constexpr int LikeAgain = 9;
inline constexpr int PlayNext = 10;
}  // namespace FetchAction

// The library's fetch-then-act (`RemoteFetcher`): the player's roads hand it items they hold
// only partly (a history row, a song without rights).
class RemoteFetchPort {
 public:
  virtual ~RemoteFetchPort() = default;
  // Fetches the record of the id as a `FetchContentType` and acts on it when the reply comes;
  // `fromEntity` is carried along, `extras` is the tracking of the action. `completion` is the
  // one a queue action would have had with the whole record (a video queued next: the skip to it).
  virtual void fetchEntity(const std::string& entityId, int contentType, int action, const Value* fromEntity,
                           const Value* extras, const std::function<void()>& completion) = 0;
};

// The library's queue of playlist requests (`PlaylistUpdateManager`).
class PlaylistActionsPort {
 public:
  virtual ~PlaylistActionsPort() = default;
  // Drops the pending play and add-to-queue operations of the queued playlist requests.
  virtual void removePlayAndAddToQueue() = 0;
  // Queues a playlist request: the rest of the playlist is paged from its "p" with its "n",
  // and its actions are applied to each page in order.
  virtual void addPlaylistActions(const Value& /*request*/) {}
};

// The player screen (`VideoPlayerVC`), when one exists.
class PlayerScreenPort {
 public:
  virtual ~PlayerScreenPort() = default;
  // Ends the bulk editing of the queue list; with `viaCancel` the selection is dropped, not
  // removed.
  virtual void endBulkEditingViaCancel(bool viaCancel) = 0;
  // The header shows the partner clip's extra data (keyed by song id); the watermark follows
  // the clip that plays.
  virtual void updateHeader(const Value& /*extraData*/) {}
  virtual void updateWatermark() {}
  // The looping clip's video layer, handed over when the clip is put into its player.
  virtual void addVideoLayer(const std::shared_ptr<platform::PlayerLayer>& /*layer*/) {}
  // The playing video item turned out to hold no video stream and plays as audio (the content
  // mode is 0 again): the screen shows the artwork and the audio controls instead of its video.
  virtual void showNowPlayingAsAudio() {}
};

// The player screen's controls and art pager, when a player screen exists.
class PlayerControlsPort {
 public:
  virtual ~PlayerControlsPort() = default;
  // Redraws the buffering display from the streamer's state (the flag is the caller's).
  virtual void showBuffering(bool buffering) = 0;
  virtual void resetProgressBar() = 0;
  virtual void updateProgressBar() = 0;
  virtual void updateButtonStates() = 0;
  // The art pager slides to the next (previous) art and calls `playNext` (`playPrevious`) of
  // the play queue when the slide ends; false when there is no art pager to slide.
  virtual bool animateToNext() = 0;
  virtual bool animateToPrevious() = 0;
  // The art pager shows the queue as it is now.
  virtual void updateArtPager() = 0;
};

// The detail pages (`DetailVC`).
class DetailPagePort {
 public:
  virtual ~DetailPagePort() = default;
  // The entity record of the detail page in front (`mediaDetails`), as loaded so far; null when
  // the screen in front is no detail page.
  virtual Value currentMediaDetails() = 0;
};

namespace playback_ports {
void showDialog(const QueueDialog& dialog);
void showUnavailableModal(const Value& item);
void showPlaylistModal(const Value& playlist);
void showSaveQueueModal(const Value& items);
Value getDownloadedSong(const std::string& songId);
Value getDownloadedSongs();
std::optional<std::unordered_set<std::string>> downloadedSongIds();
void fetchEntity(const std::string& entityId, int contentType, int action, const Value* fromEntity,
                 const Value* extras, const std::function<void()>& completion = {});
void removePlayAndAddToQueue();
void addPlaylistActions(const Value& request);
void extendLibraryQueue(std::size_t count);
void restartLibraryQueue(std::function<void()> completion = {});
std::int64_t countDownloadedSongs();
void endBulkEditingViaCancel(bool viaCancel);
void updateHeader(const Value& extraData);
void updateWatermark();
void addVideoLayer(const std::shared_ptr<platform::PlayerLayer>& layer);
void showNowPlayingAsAudio();
Value currentMediaDetails();
void showBuffering(bool buffering);
void resetProgressBar();
void updateProgressBar();
void updateButtonStates();
bool animateToNext();
bool animateToPrevious();
void updateArtPager();
}  // namespace playback_ports

}  // namespace melvo
