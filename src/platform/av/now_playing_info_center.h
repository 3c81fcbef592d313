#pragma once
// What the lock screen and the control centre show of the item playing: a dictionary written
// whole (title, artist, album, duration, elapsed time, rate...) and its artwork. A writer that
// changes one entry reads the info, changes its copy and writes the copy back. The artwork is
// not data: it is an object with bounds and an image request the system may call on any thread.
// One instance per World: platform::World::current().service<NowPlayingInfoCenter>(). Thread-safe.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"

namespace melvo::platform {

class World;
class Player;

// Keys of the info dictionary.
inline constexpr const char* kMediaItemPropertyTitle = "title";
inline constexpr const char* kMediaItemPropertyArtist = "artist";
inline constexpr const char* kMediaItemPropertyAlbumTitle = "albumTitle";
inline constexpr const char* kMediaItemPropertyPlaybackDuration = "playbackDuration";
inline constexpr const char* kNowPlayingInfoPropertyElapsedPlaybackTime = "MPNowPlayingInfoPropertyElapsedPlaybackTime";
inline constexpr const char* kNowPlayingInfoPropertyPlaybackRate = "MPNowPlayingInfoPropertyPlaybackRate";

class MediaItemArtwork {
 public:
  using RequestHandler = std::function<ImagePtr(Size)>;
  MediaItemArtwork(Size bounds, RequestHandler handler) : bounds_(bounds), handler_(std::move(handler)) {}
  Size bounds() const { return bounds_; }
  // The image for a size (what the handler answers; nullptr when it has none).
  ImagePtr imageWithSize(Size size) const { return handler_ ? handler_(size) : nullptr; }

 private:
  Size bounds_;
  RequestHandler handler_;
};

struct NowPlayingInfo {
  Value properties = Value::object();
  std::shared_ptr<const MediaItemArtwork> artwork;  // MPMediaItemPropertyArtwork
};

class NowPlayingInfoCenter {
 public:
  NowPlayingInfoCenter() = default;
  explicit NowPlayingInfoCenter(World&) {}
  static NowPlayingInfoCenter& defaultCenter();

  // Nothing when no info is set.
  std::optional<NowPlayingInfo> nowPlayingInfo() const;
  // Replaces the whole info; nothing clears it.
  void setNowPlayingInfo(std::optional<NowPlayingInfo> info);

  // Called after every write, on the writer's thread and outside the lock (the desktop's media
  // controls listen here). One listener; an empty function removes it.
  void setWriteListener(std::function<void()> listener);

  // The player that plays the item the info describes, named by the app (held weakly). The info
  // says rate 1 from the moment an item starts loading; the desktop's controls let the position
  // run on only while this player really plays (see playerMoves). None set: the info's rate
  // stands as written.
  void setPlayer(std::weak_ptr<const Player> player);
  // Whether time runs for the item: the player named has a rate other than 0 and an item ready
  // to play; nothing when no player was named or it is gone. Main thread (it reads the player).
  std::optional<bool> playerMoves() const;

  // Test recorder: every write while recording, in order.
  void startRecording();
  std::vector<std::optional<NowPlayingInfo>> writes() const;
  void clearWrites();

 private:
  mutable std::mutex mutex_;
  std::optional<NowPlayingInfo> info_;
  bool recording_ = false;
  std::vector<std::optional<NowPlayingInfo>> writes_;
  std::function<void()> listener_;
  std::weak_ptr<const Player> player_;
};

}  // namespace melvo::platform
