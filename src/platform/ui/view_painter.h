#pragma once
// The renderer's inside (see view_renderer.h): the walk over views and layers, and the
// drawing of the kit's own classes, shared by view_renderer.cpp and kit_drawing.cpp.
#include <memory>
#include <optional>

#include "platform/graphics/color.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/text/paragraph_style.h"
#include "platform/text/text_measurer.h"

namespace melvo::platform {

class Layer;
class View;
struct InkMarks;

// What a layer shows now: its model values, or where a running animation has them.
struct LayerLook {
  Rect bounds;
  Point position;
  Point anchorPoint;
  AffineTransform transform;
  float opacity = 1;
  std::optional<Color> backgroundColor;
};
LayerLook presentedLook(const Layer& layer);

class ViewPainter {
  // First: `measurer` refers to what it holds.
  std::shared_ptr<TextMeasurer> measurerHolder_;

 public:
  explicit ViewPainter(DrawingContext& ctx);
  // The view's subtree; `placed`: in its superview's space (its position, anchor point and
  // transform applied), else with its bounds at the current origin.
  void paintView(const View& view, bool placed);
  // A view that is not in the tree (a bar's title view or custom item) drawn with its bounds'
  // size at the rectangle's origin. It is laid out first: no window's layout pass reaches it.
  void paintDetached(View& view, Point origin);

  DrawingContext& ctx;
  TextMeasurer& measurer;
  // One device pixel in points.
  CGFloat hairline = 1;
  // When set, each text and template picture the kit draws is also recorded here.
  InkMarks* inks = nullptr;
  // Draws texts without their runs' background colour (the ink's mask: only the glyphs).
  bool glyphsOnly = false;

 private:
  void paintLayer(const Layer& layer, const View* view);
  void paintFreeLayer(const Layer& layer);
  Rect extentOf(const Layer& layer, const View* view, int depth) const;
};

// The kit's own content of the view's class, drawn in its bounds' space: before the subviews
// (text, images, controls, bars) and after them (table separators).
void drawKitContent(ViewPainter& painter, const View& view);
void drawKitOverlay(ViewPainter& painter, const View& view);
// True when the view's class draws content of its own (or may, through a `draw` override).
bool drawsOwnContent(const View& view);

// One line of laid-out text: truncated to `width` with an ellipsis by a truncating mode when
// it does not fit or `forceTruncation` (more text was left out), else drawn as it is.
void drawTextLineFitting(ViewPainter& painter, const AttributedString& text, const TextLine& line, Point origin,
                         CGFloat width, LineBreakMode mode, bool forceTruncation);

}  // namespace melvo::platform
