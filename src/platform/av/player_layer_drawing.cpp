// Drawing a player layer: the picture it shows (taken on the main thread), placed in the bounds by the layer's gravity and
// clipped to them. The size the layer is drawn at becomes the size the pictures are converted
// to, so a picture is scaled once, by the converter, not again here; a picture holding only the
// part of the video that shows is drawn where that part lies.
#include <cmath>

#include "platform/av/player_layer.h"
#include "platform/graphics/drawing_context.h"

namespace melvo::platform {

void PlayerLayer::drawOwnContent(DrawingContext& ctx, const Rect& bounds) const {
  auto out = output();
  if (!out) return;
  const AffineTransform t = ctx.currentTransform();
  const double sx = std::hypot(double(t.a), double(t.b)) * ctx.scale();
  const double sy = std::hypot(double(t.c), double(t.d)) * ctx.scale();
  tellBox(*out, bounds.width() * sx, bounds.height() * sy);
  const auto& frame = shown_;
  if (!frame || !frame->image) return;
  const Rect placed = videoRectIn(bounds, frame->aspect, videoGravity);
  const Rect part{placed.minX() + frame->shows.minX() * placed.width(), placed.minY() + frame->shows.minY() * placed.height(),
                  frame->shows.width() * placed.width(), frame->shows.height() * placed.height()};
  ctx.saveState();
  ctx.clip(bounds);
  ctx.drawImage(*frame->image, part);
  ctx.restoreState();
}

}  // namespace melvo::platform
