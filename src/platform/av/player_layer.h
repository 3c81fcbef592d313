#pragma once
// The layer that shows a player's video. A screen adds it to a view's layer; adding it to
// another view moves it (a layer has one superlayer, so it is attached to one view at a time).
// Video tracks are demuxed and timed, not drawn: the layer holds the player and its geometry.
#include <memory>

#include "platform/ui/layer.h"

namespace melvo::platform {

class Player;

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

class PlayerLayer : public Layer {
 public:
  static std::shared_ptr<PlayerLayer> create(std::shared_ptr<Player> player = nullptr);
  const char* className() const override { return "PlayerLayer"; }

  // Held weakly: the player usually owns its layer.
  std::shared_ptr<Player> player() const { return player_.lock(); }
  void setPlayer(const std::shared_ptr<Player>& player) { player_ = player; }
  VideoGravity videoGravity = VideoGravity::ResizeAspect;

  // The first PlayerLayer among the sublayers of `layer` (one level), or nullptr.
  static std::shared_ptr<PlayerLayer> findIn(const Layer& layer);

 private:
  std::weak_ptr<Player> player_;
};

}  // namespace melvo::platform
