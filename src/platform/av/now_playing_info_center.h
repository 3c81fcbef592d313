#pragma once
// What the lock screen and the control centre show of the item playing: a dictionary written
// whole (title, artist, album, duration, elapsed time, rate...) and its artwork. A writer that
// changes one entry reads the info, changes its copy and writes the copy back. The artwork is
// not data: it is an object with bounds and an image request the system may call on any thread.
// One instance per World: platform::World::current().service<NowPlayingInfoCenter>(). Thread-safe.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "melvo/time.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/runtime/liveness.h"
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
// The key naming the play the info describes (text, any value): a new value is a new track, a
// song played again included; the same value is the same track while the elapsed time, the rate
// or the artwork are written anew. An info without it is a new track when its title, artist,
// album or length changes.
inline constexpr const char* kNowPlayingInfoPropertyPlayIdentifier = "melvoPlayIdentifier";

// What the app says its play is doing, beside the info: a desktop shows a stopped player (the
// queue played to its end) apart from a paused one. Unknown: the info's rate alone tells.
enum class NowPlayingPlaybackState { Unknown, Playing, Paused, Stopped };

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

// How the item's time runs by the writes. The info's elapsed time is written when the play state
// changes (a start, a pause, a seek), not as the item plays; from the last such write the time
// runs on at the written rate while the item really plays.
struct NowPlayingTimeline {
  double elapsed = 0;    // the elapsed time the write gave
  double rate = 0;       // the rate it gave
  MonotonicTime writtenAt;  // the World's monotonic clock at that write
  // Whether the time runs on from there: the rate is not 0 and the player named really plays
  // (decided at the write: loading, seeking and stalls hold the position where the write put it).
  bool moving = false;
  double duration = 0;   // the info's duration; 0 when it gives none
  // The time at clock time `t` as the write foretells it.
  double elapsedAt(MonotonicTime t) const { return elapsed + (moving ? (t - writtenAt).inSeconds() * rate : 0); }
  // The same, not below 0 nor past a known duration.
  double positionAt(MonotonicTime t) const;
};

class NowPlayingInfoCenter {
 public:
  NowPlayingInfoCenter() = default;
  explicit NowPlayingInfoCenter(World& world) : world_(&world) {}
  static NowPlayingInfoCenter& defaultCenter();

  // A number of the dictionary: a number, or a text that reads as one (durations arrive as
  // text, "245"); else 0.
  static double numberOf(const Value& properties, const char* key);
  // A text of the dictionary; empty when the key holds none.
  static std::string textOf(const Value& properties, const char* key);

  // Nothing when no info is set.
  std::optional<NowPlayingInfo> nowPlayingInfo() const;
  // Replaces the whole info; nothing clears it.
  void setNowPlayingInfo(std::optional<NowPlayingInfo> info);

  // Called after the writes of a turn, once the time of the last is settled (see timeline): on
  // the main loop, outside the lock (the desktop's media controls listen here). One listener; an
  // empty function removes it.
  void setWriteListener(std::function<void()> listener);

  // Set by the app as its play changes; the listener is told as after a write.
  void setPlaybackState(NowPlayingPlaybackState state);
  NowPlayingPlaybackState playbackState() const;

  // The player that plays the item the info describes, named by the app (held weakly). The info
  // says rate 1 from the moment an item starts loading; the desktop's controls let the position
  // run on only while this player really plays (see playerMoves). None set: the info's rate
  // stands as written.
  void setPlayer(std::weak_ptr<const Player> player);
  // Whether time runs for the item: the player named has a rate other than 0 and an item ready
  // to play that is likely to keep up (its first sound is there) and not waiting for data (a
  // stall); nothing when no player was named or it is gone. Main thread (it reads the player).
  std::optional<bool> playerMoves() const;

  // The time of the info's item by the writes; nothing when no info is set. A write that gives
  // the same item the elapsed time and rate of the write before (a copy with a later artwork)
  // goes on from where the time stood, rather than back to that elapsed time. Whether the time
  // runs is settled on the main loop after the write's turn (the app writes a new item's info
  // before its player holds the item); until then it is held.
  std::optional<NowPlayingTimeline> timeline() const;
  // Where the item's time stands now on the World's clock (what the desktop's media controls
  // show as its position); 0 when no info is set.
  double position() const;

  // Test recorder: every write while recording, in order.
  void startRecording();
  std::vector<std::optional<NowPlayingInfo>> writes() const;
  void clearWrites();

 private:
  MonotonicTime clockNow() const;
  // Decides whether the time of write number `write` runs (if no later write came) and tells the
  // listener. Main thread.
  void settle(std::uint64_t write);
  void settleLater(std::uint64_t write);

  World* world_ = nullptr;
  // The settling of a write, posted to the main loop, runs only while the centre lives.
  Liveness liveness_;
  std::uint64_t writeCount_ = 0;
  mutable std::mutex mutex_;
  std::optional<NowPlayingInfo> info_;
  std::optional<NowPlayingTimeline> timeline_;
  bool recording_ = false;
  std::vector<std::optional<NowPlayingInfo>> writes_;
  std::function<void()> listener_;
  std::weak_ptr<const Player> player_;
  NowPlayingPlaybackState playbackState_ = NowPlayingPlaybackState::Unknown;
};

}  // namespace melvo::platform
