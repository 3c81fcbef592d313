// Drawing a player layer: the picture on show, placed in the bounds by the layer's gravity and
// clipped to them. The size the layer is drawn at becomes the size the pictures are converted
// to, so a picture is scaled once, by the converter, not again here.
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
  out->setBox(static_cast<int>(std::lround(bounds.width() * sx)), static_cast<int>(std::lround(bounds.height() * sy)),
              videoGravity);
  const auto frame = out->current();
  if (!frame || !frame->image) return;
  const Rect placed = videoRectIn(bounds, frame->aspect, videoGravity);
  ctx.saveState();
  ctx.clip(bounds);
  ctx.drawImage(*frame->image, placed);
  ctx.restoreState();
}

}  // namespace melvo::platform
