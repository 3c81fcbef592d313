#include "lyrics/lyrics_install.h"

#include <memory>

#include "analytics/analytics_ports.h"
#include "lyrics/lyrics_manager.h"
#include "platform/runtime/world.h"

namespace melvo {

namespace {

class LyricsAnswers : public LyricsPort {
 public:
  bool hasLyrics(const Value& song) override { return LyricsManager::sharedManager().hasLyrics(song); }
};

}  // namespace

void installLyrics(platform::World& world) {
  world.setService<LyricsPort>(std::make_shared<LyricsAnswers>());
}

}  // namespace melvo
