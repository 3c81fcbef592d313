#pragma once
// Media events: what happens to the playing item (opened, paused, resumed, seeked, progress,
// ended, failed, unloaded) recorded as "iphone:player<name>" with the tracking sources of the
// playing item by player mode and the player's global parameters; and the skip click.
//
// The play queue (`PlayerLogic`, in the playback layer) implements PlayerLogicPort and
// registers it in the World; its `logEvent`, `updateGlobalPrams` and `logSwipeEvent` call the
// functions here. The events are built and recorded on the main thread: a call from another
// thread (the streamer's progress reports) is handed to the main loop, where the queue's state
// is read, so the content is the same as if it had been called there.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

class PlayerLogicPort {
 public:
  virtual ~PlayerLogicPort() = default;
  virtual bool isEmpty() = 0;
  virtual Value nowPlaying() = 0;
  // 0 queue, 1 library rolling queue, 2 radio.
  virtual int playerMode() = 0;
  // 0 audio, 1 episode, 2 video.
  virtual int playerContentMode() = 0;
  virtual bool isShuffle() = 0;
  virtual bool isAutoplay() = 0;
  virtual unsigned podcastSpeed() = 0;
  virtual Value libraryContext() = 0;
  virtual Value radioStation() = 0;
  // `PlayerLogic radioModeFor:` (0: the autoplay radio).
  virtual int radioModeFor(const Value& station) = 0;
  virtual Value globalParams() = 0;
  virtual void setGlobalParams(Value params) = 0;
  // Partner-video data kept for the playing item (an object; empty when none).
  virtual Value getThirdPartyVideosExtraData() = 0;
  // The streamer: current bitrate in kbps as decimal text, and the current media URL's extension.
  virtual std::string getCurrentAudioQuality() = 0;
  virtual std::string getCurrentlyAudioFormat() = 0;
};

namespace media_events {
inline constexpr const char* kEventPrefix = "iphone:player";
inline constexpr const char* kMediaOpened = ":mediaopened::;";
inline constexpr const char* kMediaPaused = ":mediapaused::;";
inline constexpr const char* kMediaResumed = ":mediaresumed::;";
inline constexpr const char* kMediaSeek = ":mediaseek::;";
inline constexpr const char* kProgress = ":progress::;";
inline constexpr const char* kMediaEnd = ":mediaend::;";
inline constexpr const char* kMediaFailed = ":mediafailed::;";
inline constexpr const char* kMediaLoad = ":mediaload::;";
inline constexpr const char* kMediaUnload = ":mediaunload::;";
inline constexpr const char* kClickEvent = "iphone:click;";
inline constexpr const char* kLibraryStationType = "station";
inline constexpr const char* kLibraryStationName = "My Library Player";
inline constexpr const char* kAutoplayScreen = "autoplay";
inline constexpr const char* kOfflineScreen = "offline";

// Whether a passed name is a media event (carries the carrier-analytics marker).
bool isMediaEvent(const std::string& name);
// Recomputes the queue's global parameters (when something is queued).
void updateGlobalPrams();
// Records one media event; `params` are the caller's keys (nullptr: none).
void logEvent(const std::string& name, const Value* params);
// Records the skip to the next or previous item as a click.
void logSwipeEvent(const std::string& name, const std::string& type);
// The dictionary logEvent would record right now (main thread); nothing when nothing plays
// or the mode is unknown. For the playback layer's own checks and tests.
std::optional<Value> buildEventParams(PlayerLogicPort& player, const std::string& name, const Value* params);
}  // namespace media_events

namespace MediaEventUtil {
Value getGlobalParamsForMedia(const Value* item, bool shuffle, int playerMode, int contentMode, bool lyricsOpen,
                              bool autoPlay, unsigned playerSpeed, const std::string& liked);
}  // namespace MediaEventUtil

}  // namespace melvo
