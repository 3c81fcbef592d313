#include "playback/queue_refresh.h"

#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"

namespace melvo {

Value PlayerQueueVideoRefresh::getFullQueue() {
  return PlayerLogic::exists() ? PlayerLogic::singleton().getFullQueue() : Value::array();
}

void PlayerQueueVideoRefresh::updateShortiInPlayerQueue(const Value& shortieInfo) {
  platform::DispatchQueue::main().async([shortieInfo] {
    // A queue nobody has made yet holds no copies; the stored one is read when it is made.
    if (PlayerLogic::exists()) PlayerLogic::singleton().updateShortiInPlayerQueue(shortieInfo);
  });
}

}  // namespace melvo
