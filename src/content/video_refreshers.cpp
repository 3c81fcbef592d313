#include "content/video_refreshers.h"

#include <charconv>
#include <exception>

#include "platform/storage/user_defaults.h"

namespace melvo {

std::uint64_t VideoDataRefresher::lastCheck() const {
  const std::optional<std::string> text = platform::UserDefaults::standard().string(lastCheckKey_);
  if (!text || text->empty()) return 0;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return 0;
  return value;
}

bool VideoDataRefresher::isRefreshDue(std::uint64_t serverStamp) const {
  return static_cast<std::int64_t>(lastCheck()) < static_cast<std::int64_t>(serverStamp);
}

void VideoDataRefresher::checkIfUpdated(std::uint64_t serverStamp) {
  if (!isRefreshDue(serverStamp)) return;
  ++runsStarted_;
}

ShortieObjectManager& ShortieObjectManager::sharedManager() {
  return platform::World::current().service<ShortieObjectManager>();
}

VideoMappingManager& VideoMappingManager::sharedManager() {
  return platform::World::current().service<VideoMappingManager>();
}

}  // namespace melvo
