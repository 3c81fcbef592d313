#include "platform/av/player_layer.h"

#include "platform/av/player.h"

namespace melvo::platform {

std::shared_ptr<PlayerLayer> PlayerLayer::create(std::shared_ptr<Player> player) {
  auto layer = std::make_shared<PlayerLayer>();
  layer->player_ = player;
  return layer;
}

std::shared_ptr<PlayerLayer> PlayerLayer::findIn(const Layer& layer) {
  for (const auto& sub : layer.sublayers()) {
    if (auto found = std::dynamic_pointer_cast<PlayerLayer>(sub)) return found;
  }
  return nullptr;
}

}  // namespace melvo::platform
