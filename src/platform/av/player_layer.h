#pragma once
// The layer that shows a player's video. A screen adds it to a view's layer; adding it to
// another view moves it (a layer has one superlayer, so it is attached to one view at a time).
// While it is in a layer tree it shows its player: the player's pictures are decoded and
// converted to the size it is drawn at, and the renderer draws the picture the layer shows with
// the layer's gravity (player_layer_drawing.cpp). The layer takes each new picture of the output
// on the main thread, where it marks its window's damage in the same step: what its window's
// frame and snapshot draw changes only with that mark, never between a frame and its check, and
// a layer that leaves its player (none, or another) drops the picture it showed, marked too.
// Main thread only.
#include <atomic>
#include <memory>

#include "platform/av/video_output.h"
#include "platform/ui/layer.h"

namespace melvo::platform {

class Player;

class PlayerLayer : public Layer {
 public:
  static std::shared_ptr<PlayerLayer> create(std::shared_ptr<Player> player = nullptr);
  ~PlayerLayer() override;
  const char* className() const override { return "PlayerLayer"; }

  // Held weakly: the player usually owns its layer.
  std::shared_ptr<Player> player() const { return player_.lock(); }
  void setPlayer(const std::shared_ptr<Player>& player);
  VideoGravity videoGravity = VideoGravity::ResizeAspect;

  // The first PlayerLayer among the sublayers of `layer` (one level), or nullptr.
  static std::shared_ptr<PlayerLayer> findIn(const Layer& layer);

  // The picture the layer shows (nothing without a player or before its first picture): the
  // output's picture on show as the main thread last took it.
  std::optional<VideoFrame> currentFrame() const;
  // Its bounds changed in place (a layer turned for landscape): the pictures are made for the
  // new size from now on, the held one again, without waiting for the layer's next drawing.
  void boundsChanged();
  // The picture on show was made for the box the layer last told (not one of a size or turn it
  // has left); false without a picture.
  bool pictureFitsBox() const;

  bool drawsOwnContent() const override { return output() != nullptr; }
  void drawOwnContent(DrawingContext& ctx, const Rect& bounds) const override;

 protected:
  void superlayerChanged() override;

 private:
  std::shared_ptr<VideoOutput> output() const;
  // Tells the player's output whether this layer shows it, and at what size.
  void updateShown();
  // The box the pictures are made for: the size the layer is drawn at, in pixels, its gravity
  // and the screen's pixels.
  void tellBox(VideoOutput& out, double pixelWidth, double pixelHeight) const;

  std::weak_ptr<Player> player_;
  // Takes the output's picture on show, on the main thread when the output shows a new picture,
  // and marks the window.
  void listenForPictures(VideoOutput& out);
  // The layer shows the output's picture on show now (none without an output); marked when it
  // changed.
  void takePicture();

  std::optional<VideoFrame> shown_;

  std::weak_ptr<VideoOutput> shownOn_;
  std::shared_ptr<std::atomic<bool>> markPosted_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace melvo::platform
