#include "sdk/now_playing_details.h"

#include "platform/av/now_playing_info_center.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

std::string nowPlayingText(const Value& properties, const char* key) {
  const auto it = properties.find(key);
  return it != properties.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<NowPlayingDetails> nowPlayingDetails() {
  if (!platform::World::exists()) return std::nullopt;
  const auto& center = platform::World::current().service<platform::NowPlayingInfoCenter>();
  const auto info = center.nowPlayingInfo();
  if (!info) return std::nullopt;
  const Value& p = info->properties;
  using platform::NowPlayingInfoCenter;
  NowPlayingDetails details;
  details.title = nowPlayingText(p, platform::kMediaItemPropertyTitle);
  details.artist = nowPlayingText(p, platform::kMediaItemPropertyArtist);
  details.album = nowPlayingText(p, platform::kMediaItemPropertyAlbumTitle);
  details.duration = NowPlayingInfoCenter::numberOf(p, platform::kMediaItemPropertyPlaybackDuration);
  details.elapsed = NowPlayingInfoCenter::numberOf(p, platform::kNowPlayingInfoPropertyElapsedPlaybackTime);
  details.rate = NowPlayingInfoCenter::numberOf(p, platform::kNowPlayingInfoPropertyPlaybackRate);
  details.position = center.position();
  return details;
}

}  // namespace melvo
