#pragma once
// The renderer's inside (see view_renderer.h): the walk over views and layers, and the
// drawing of the kit's own classes, shared by view_renderer.cpp and kit_drawing.cpp.
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/geometry.h"
#include "platform/text/attributed_string.h"
#include "platform/text/paragraph_style.h"
#include "platform/text/text_measurer.h"

namespace melvo::platform {

class Layer;
class View;
class Window;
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
  // Drawing a window's frame: each layer drawn records where its subtree lies in the frame
  // (Layer::frameDrawnRect), which the next frame's damage starts from.
  bool recordsFrame = false;
  // Drawing a part of a window's frame (the context's clip: `frameClip`, frame points): a
  // subtree that did not change for this frame (Layer::frameChangedIn and frameChangedBelowIn
  // are not `frame`) and whose place in the last frame lies outside the clip draws nothing
  // there, and is skipped. 0: every subtree is walked.
  uint64_t frame = 0;
  Rect frameClip;

 private:
  // Whether the layer's subtree is skipped (see `frame`).
  bool unchangedOutside(const Layer& layer) const;
  void paintLayer(const Layer& layer, const View* view);
  void paintFreeLayer(const Layer& layer);
  // Recording a frame: what can show of the frame at the layer being drawn (the clips of the
  // layers above that mask to their bounds), in frame points.
  Rect frameVisible_ = Rect::infinite();
  // Inside a subtree that changed for the frame: nothing under it is skipped.
  bool insideChanged_ = false;
};

// --- for the window's frames (window_frames.cpp) ---
// The moment drawn animations show: the World's time, or the moment held by a frame being
// drawn. A frame draws its damage rectangle by rectangle, and the clock runs on meanwhile;
// drawn at each rectangle's own time, a moving layer would leave pixels in one rectangle where
// the place recorded from a later one does not reach, and the next frame would not clear them.
double presentationTime();
// Holds the moment for the drawing of one frame (main thread).
class PresentationMoment {
 public:
  explicit PresentationMoment(double moment);
  ~PresentationMoment();
  PresentationMoment(const PresentationMoment&) = delete;
  PresentationMoment& operator=(const PresentationMoment&) = delete;

 private:
  bool held_;
  double before_;
};
// The layer above in the drawing: a free layer's superlayer, a view's superview's layer.
const Layer* drawingParentOf(const Layer& layer);
// Where the layer's subtree shows in the window's frame now, in frame points; null when it
// does not show (hidden, in another tree).
Rect frameExtentNow(const Layer& layer, const Window& window);
// The earliest wait until a drawn animation of the layer moves its look (0: now; -1: none).
// `drawnAt`: when the last frame was drawn (an animation that ended after it counts as running).
double layerAnimatedLookWait(const Layer& layer, double now, double drawnAt);
// The earliest such wait in the layer's subtree, hidden layers left out.
double subtreeAnimatedLookWait(const Layer& layer, double now, double drawnAt);
// Whether the layer has an animation of a property the picture draws mid-way.
bool hasDrawnAnimation(const Layer& layer);
// Whether the layer and every layer above it shows (none hidden) in the window.
bool showsInWindow(const Layer& layer, const Window& window);
// What a frame of the window finds, walking the layers that show: those with a drawn animation,
// and those drawn whole or not at all (they cast a shadow, or drew a picture or a gradient:
// Layer::frameSampled).
struct FrameWalk {
  std::vector<const Layer*> animated;
  std::vector<const Layer*> drawnWhole;
  // Layers clipping to rounded corners: each corner is drawn whole or not at all (Cairo
  // rasterises the arc of a clip path a level differently where a damage rectangle cuts it).
  std::vector<const Layer*> roundedClips;
};
void walkFrameLooks(const Window& window, FrameWalk& out);
// A scroll the frame may draw by moving pixels: the layer's bounds' origin alone moved from
// `from`; its place in the frame (`region`, whole pixels at the scale) and how far what shows
// there moves (`by`, frame points, whole pixels). False when moving pixels would not give the
// picture (translucent, rounded, animated, transformed, part-pixel).
bool frameScrollMove(const Layer& layer, Point from, const Window& window, float scale, Rect* region, Point* by);
// The places in the last frame of everything drawn after the layer over it (later siblings of
// it and of each layer above it).
void framePlacesAbove(const Layer& layer, std::vector<Rect>& out);
// Moves the recorded places of the layer's subtree (not the layer's own) by the offset.
void shiftFramePlaces(const Layer& layer, Point by);
// Draws the window (its tree, then the status bar) into the context, recording places. With a
// frame number (see ViewPainter::frame), what did not change and lies outside the clip is
// skipped.
void paintWindowFrame(DrawingContext& ctx, Window& window, uint64_t frame = 0);
// The status bar's rectangle in the frame, and a number for how it looks (-1: hidden).
Rect statusBarRect(const Window& window);
int statusBarLook(const Window& window);

// The kit's classes the painter draws in a way of their own, found once for each object (kept
// with its layer): a dynamic cast for each class at each frame cost more than the drawing.
enum class KitKind : uint8_t {
  Unknown,
  Other,
  Label,
  ImageView,
  Button,
  TextField,
  TextView,
  Switch,
  Slider,
  ActivityIndicator,
  PageControl,
  SegmentedControl,
  ProgressView,
  VisualEffect,
  NavigationBar,
  TabBar,
  Table,
};
KitKind kitKindOf(const View& view);
enum class LayerKind : uint8_t { Unknown, Plain, Gradient, Shape };
LayerKind layerKindOf(const Layer& layer);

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
