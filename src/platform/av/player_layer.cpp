/*
 * Ties a layer to its player's video output and holds the picture it shows. A change of player,
 * superlayer or bounds goes through updateShown, which leaves the old output, tells the present
 * one whether and at what size it is shown, and takes its picture. Later pictures arrive through
 * the listener, which hops to the main loop before calling takePicture.
 */
#include "platform/av/player_layer.h"

#include <cmath>

#include "platform/av/player.h"
#include "platform/runtime/world.h"
#include "platform/ui/screen.h"

namespace melvo::platform {

// The player is set without updateShown: a new layer has no superlayer yet, and superlayerChanged
// does the rest when it gets one.
std::shared_ptr<PlayerLayer> PlayerLayer::create(std::shared_ptr<Player> player) {
  auto layer = std::make_shared<PlayerLayer>();
  layer->player_ = player;
  return layer;
}

// The output knows the layer by its bare address, so it must be told before that address goes
// stale.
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

std::optional<VideoFrame> PlayerLayer::currentFrame() const { return shown_; }

void PlayerLayer::takePicture() {
  auto out = output();
  std::optional<VideoFrame> next = out && superlayer() != nullptr ? out->current() : std::nullopt;
  // The same image with another serial or another visible part counts as a change too.
  const bool changed = next.has_value() != shown_.has_value() || (next && next->image != shown_->image) ||
                       (next && (next->serial != shown_->serial || next->shows != shown_->shows));
  shown_ = std::move(next);
  if (changed) pictureChanged();
}

void PlayerLayer::superlayerChanged() { updateShown(); }

void PlayerLayer::boundsChanged() { updateShown(); }

// A picture made for box serial 3 stops fitting once the output's box has serial 4.
bool PlayerLayer::pictureFitsBox() const {
  auto out = output();
  return out && shown_ && shown_->image && shown_->boxSerial == out->box().serial;
}

void PlayerLayer::updateShown() {
  auto out = output();
  const bool shows = out && superlayer() != nullptr;
  auto before = shownOn_.lock();
  // This also covers a player that is gone: with no output now, the old one, if still alive, is
  // told and the held picture is dropped below.
  if (before && before != out) before->setShown(this, false);
  if (!out) {
    shownOn_.reset();
    takePicture();
    return;
  }
  out->setShown(this, shows);
  shownOn_ = out;
  takePicture();
  if (shows) {
    // Until it is first drawn, the pictures are made for its bounds on the main screen.
    const double scale = World::exists() ? Screen::main().scale() : Screen::kDefaultScale;
    // Bounds of 375 by 200 at scale 2 ask for pictures of 750 by 400 pixels.
    tellBox(*out, bounds().width() * scale, bounds().height() * scale);
    if (World::exists()) listenForPictures(*out);
  }
}

void PlayerLayer::listenForPictures(VideoOutput& out) {
  // A new picture is posted from the decoding thread; the window hears of it on the main
  // thread, once for however many pictures came while the mark was on its way.
  RunLoop* main = &World::current().mainLoop();
  std::weak_ptr<const Layer> self = weak_from_this();
  // The mark is shared with the callbacks, so it stays valid if the layer is destroyed while one
  // is on its way.
  auto posted = markPosted_;
  out.setPictureListener(this, [main, self, posted] {
    if (posted->exchange(true)) return;
    main->post([self, posted] {
      // Cleared before the picture is taken: one that arrives during the taking posts again
      // instead of being missed.
      posted->store(false);
      auto layer = std::const_pointer_cast<PlayerLayer>(std::static_pointer_cast<const PlayerLayer>(self.lock()));
      if (layer) layer->takePicture();
    });
  });
}

void PlayerLayer::tellBox(VideoOutput& out, double pixelWidth, double pixelHeight) const {
  // No picture is made larger than the screen, however large the layer is drawn.
  int mostWidth = 0;
  int mostHeight = 0;
  if (World::exists()) {
    const Screen& screen = Screen::main();
    mostWidth = static_cast<int>(std::lround(screen.bounds().width() * screen.scale()));
    mostHeight = static_cast<int>(std::lround(screen.bounds().height() * screen.scale()));
  }
  out.setBox(static_cast<int>(std::lround(pixelWidth)), static_cast<int>(std::lround(pixelHeight)), videoGravity,
             mostWidth, mostHeight);
}

}  // namespace melvo::platform
