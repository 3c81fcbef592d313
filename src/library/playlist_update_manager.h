#pragma once
// PlaylistUpdateManager: the rest of a long playlist, fetched page by page in the background
// for the actions the user asked for before all its songs had loaded (play it, add it to the
// queue, download it, follow it, add its songs to other playlists). Requests are worked
// through one at a time in the order they came; each page's songs are queued or downloaded as
// the page arrives, and the whole-playlist actions run once the last page has arrived.
//
// A `PlaylistActionRequest` is a dictionary: "playlistData" (the playlist, its "list" holding
// the songs loaded so far), "p" (the first page to fetch), "n" (the page size) and "actions"
// (a list of {"operation": code, "params": {...}}, performed in order).
//
// Every field is touched only on the serial queue "com.melvo.com.playlistQueue". Each fetch is
// tagged with the request it belongs to: a page that arrives after its request was dropped
// is not applied to the next one. Requests are held in memory only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class DispatchQueue;
}  // namespace platform

// `PlaylistActionOperation`.
namespace PlaylistActionOperations {
inline constexpr int AddToQueue = 1;
inline constexpr int AddToPlaylists = 2;
inline constexpr int Follow = 3;
inline constexpr int AddToLibrary = 4;
inline constexpr int Download = 5;
inline constexpr int Play = 6;
}  // namespace PlaylistActionOperations

class PlaylistUpdateManager {
 public:
  static constexpr const char* kQueueLabel = "com.melvo.com.playlistQueue";
  static constexpr const char* kDetailsMethod = "playlist.getDetails";
  static constexpr const char* kSaveErrorToast = "Oops! Error saving playlist!";
  static constexpr const char* kSavedToast = "Playlist Saved";

  explicit PlaylistUpdateManager(platform::World& world);
  ~PlaylistUpdateManager();
  PlaylistUpdateManager(const PlaylistUpdateManager&) = delete;
  PlaylistUpdateManager& operator=(const PlaylistUpdateManager&) = delete;

  static PlaylistUpdateManager& sharedManager();

  void addPlaylistActions(const Value& request);
  // Strips the play and add-to-queue operations of every queued request.
  void removePlayAndAddToQueue();
  // Strips the first action with the code of every queued request.
  void removeActionFromOperationQueue(int operation);
  // Starts the first request when idle.
  void handlePagination();

  // Waits until the queue's work queued so far has run (tests).
  void flush();
  // Snapshots taken on the queue (tests, diagnostics).
  std::size_t pendingRequests();
  bool paginationOngoing();

 private:
  struct Queued {
    std::uint64_t serial = 0;
    Value request;
  };
  void start();
  void fetch();
  void pageArrived(std::uint64_t serial, const Value& page);
  // False when the request was dropped or none is left.
  bool perform(const Value& page);
  void finish();
  void reset();
  void stripPlayAndAddToQueue();
  void addToQueue(const Value& songs);
  void download(const Value& songs);
  void addToLibrary();
  void addToPlaylists(const Value& params);

  std::shared_ptr<platform::DispatchQueue> playlistQueue_;
  std::shared_ptr<void> onlineObserver_;

  std::deque<Queued> operations_;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t currentSerial_ = 0;
  Value totalSongs_;
  Value playlistData_;
  bool paginationOngoing_ = false;
  bool endReached_ = false;
  bool isMixed_ = false;
  bool isChart_ = false;
  std::uint64_t itemsPerFetch_ = 0;
  std::uint64_t page_ = 0;
  std::string playlistId_;
  std::string playlistName_;
};

}  // namespace melvo
