// What the streamer asks of the play queue.
#include "analytics/media_events.h"
#include "playback/player_logic.h"

namespace melvo {

void PlayerLogic::logEvent(const std::string& name, const Value* params) { media_events::logEvent(name, params); }

}  // namespace melvo
