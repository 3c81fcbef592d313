/*
 * Copies what the World's now-playing center holds into a plain struct for the host, and answers
 * nothing when there is no World, the caller is off the main thread or no info is set.
 */
#include "sdk/now_playing_details.h"

#include <string>

#include "platform/av/now_playing_info_center.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"

namespace melvo {

std::optional<NowPlayingDetails> nowPlayingDetails() {
  // Asked before current(), so a host may call this with no World in existence.
  if (!platform::World::exists()) return std::nullopt;
  platform::World& world = platform::World::current();
  if (!world.mainLoop().isMainThread()) {
    platform::logOnce(platform::LogLevel::Error, "sdk.now_playing",
                      "nowPlayingDetails called from a thread other than the main thread: refused");
    return std::nullopt;
  }
  const auto& center = world.service<platform::NowPlayingInfoCenter>();
  const auto info = center.nowPlayingInfo();
  if (!info) return std::nullopt;
  const Value& p = info->properties;
  using platform::NowPlayingInfoCenter;
  NowPlayingDetails details;
  details.title = NowPlayingInfoCenter::textOf(p, platform::kMediaItemPropertyTitle);
  details.artist = NowPlayingInfoCenter::textOf(p, platform::kMediaItemPropertyArtist);
  details.album = NowPlayingInfoCenter::textOf(p, platform::kMediaItemPropertyAlbumTitle);
  details.duration = NowPlayingInfoCenter::numberOf(p, platform::kMediaItemPropertyPlaybackDuration);
  details.elapsed = NowPlayingInfoCenter::numberOf(p, platform::kNowPlayingInfoPropertyElapsedPlaybackTime);
  details.rate = NowPlayingInfoCenter::numberOf(p, platform::kNowPlayingInfoPropertyPlaybackRate);
  // Elapsed and rate above are the published properties, while the position is asked of the center
  // itself, so elapsed and position need not be equal.
  details.position = center.position();
  return details;
}

}  // namespace melvo
