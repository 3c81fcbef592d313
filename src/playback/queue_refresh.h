#pragma once
// The play queue's answer to the video-data refreshers of the content model: the unshuffled
// queue, and the refreshed video fields, which reach the queue on the main thread (the
// refreshers call from a background queue; the queue belongs to the main thread).
#include "content/video_refreshers.h"

namespace melvo {

class PlayerQueueVideoRefresh final : public VideoRefreshQueuePort {
 public:
  Value getFullQueue() override;
  void updateShortiInPlayerQueue(const Value& shortieInfo) override;
};

}  // namespace melvo
