#include "platform/av/player_layer.h"

#include <cmath>

#include "platform/av/player.h"
#include "platform/runtime/world.h"
#include "platform/ui/screen.h"

namespace melvo::platform {

std::shared_ptr<PlayerLayer> PlayerLayer::create(std::shared_ptr<Player> player) {
  auto layer = std::make_shared<PlayerLayer>();
  layer->player_ = player;
  return layer;
}

PlayerLayer::~PlayerLayer() {
  if (auto shown = shownOn_.lock()) shown->setShown(this, false);
}

void PlayerLayer::setPlayer(const std::shared_ptr<Player>& player) {
  player_ = player;
  updateShown();
}

std::shared_ptr<PlayerLayer> PlayerLayer::findIn(const Layer& layer) {
  for (const auto& sub : layer.sublayers()) {
    if (auto found = std::dynamic_pointer_cast<PlayerLayer>(sub)) return found;
  }
  return nullptr;
}

std::shared_ptr<VideoOutput> PlayerLayer::output() const {
  auto player = player_.lock();
  return player ? player->videoOutput() : nullptr;
}

std::optional<VideoFrame> PlayerLayer::currentFrame() const {
  auto out = output();
  return out ? out->current() : std::nullopt;
}

void PlayerLayer::superlayerChanged() { updateShown(); }

void PlayerLayer::updateShown() {
  auto out = output();
  const bool shows = out && superlayer() != nullptr;
  auto before = shownOn_.lock();
  if (before && before != out) before->setShown(this, false);
  if (!out) {
    shownOn_.reset();
    return;
  }
  out->setShown(this, shows);
  shownOn_ = out;
  if (shows) {
    // Until it is first drawn, the pictures are made for its bounds on the main screen.
    const double scale = World::exists() ? Screen::main().scale() : Screen::kDefaultScale;
    out->setBox(static_cast<int>(std::lround(bounds().width() * scale)),
                static_cast<int>(std::lround(bounds().height() * scale)), videoGravity);
  }
}

}  // namespace melvo::platform
