#pragma once
// The renderer's inside (see view_renderer.h): the walk over views and layers, and the
// drawing of the kit's own classes, shared by view_renderer.cpp and kit_drawing.cpp.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "melvo/time.h"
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

// What a layer shows at a moment (the World's time): its model values, or where a running
// animation has them then.
struct LayerLook {
  Rect bounds;
  Point position;
  Point anchorPoint;
  AffineTransform transform;
  float opacity = 1;
  std::optional<Color> backgroundColor;
};
LayerLook presentedLook(const Layer& layer, MonotonicTime moment);
// The layer's corner radius as drawn in the bounds: no more than half their width or height.
CGFloat cornerRadiusWithin(const Layer& layer, const Rect& bounds);
// The World's time now (0 without a World): the moment a picture drawn now shows.
MonotonicTime momentNow();

// What a window's frames keep of a layer from one frame to the next (WindowFrames holds them;
// a layer holds nothing of its frames).
struct LayerFrameRecord {
  // Where the layer's subtree lay in the frame drawn last, in frame points (null: not shown).
  Rect drawn = Rect::null();
  // Whether its own content drew a picture or a gradient when last drawn (such content is drawn
  // whole or not at all: DrawingContext::sampledDraws).
  bool sampled = false;
  // The frame (a number of the window's frames) for which the layer was marked changed, and the
  // one for which a layer under it was: its place recorded in the last frame may not be where it
  // draws in that one.
  uint64_t changedIn = 0;
  uint64_t changedBelowIn = 0;
};
using FrameRecords = std::unordered_map<const Layer*, LayerFrameRecord>;
// The layer's record (null: none kept).
const LayerFrameRecord* recordOf(const FrameRecords& records, const Layer& layer);
// Where the layer's subtree lay in the last frame (null when none is recorded).
Rect drawnPlace(const FrameRecords& records, const Layer& layer);

class ViewPainter {
  // First: `measurer` refers to what it holds.
  std::shared_ptr<TextMeasurer> measurerHolder_;

 public:
  // Draws the animations as they stand at `moment` (the World's time).
  ViewPainter(DrawingContext& ctx, MonotonicTime moment);
  // The view's subtree; `placed`: in its superview's space (its position, anchor point and
  // transform applied), else with its bounds at the current origin.
  void paintView(const View& view, bool placed);

  DrawingContext& ctx;
  TextMeasurer& measurer;
  // The moment the picture shows (one for all of a frame's rectangles: the clock runs on while
  // they are drawn, and a moving layer drawn at each rectangle's own time would leave pixels in
  // one rectangle where the place recorded from a later one does not reach).
  const MonotonicTime moment;
  // One device pixel in points.
  CGFloat hairline = 1;
  // When set, each text and template picture the kit draws is also recorded here.
  InkMarks* inks = nullptr;
  // Draws texts without their runs' background colour (the ink's mask: only the glyphs).
  bool glyphsOnly = false;
  // Drawing a window's frame: each layer drawn records here where its subtree lies in the frame,
  // which the next frame's damage starts from. Null: nothing is recorded.
  FrameRecords* records = nullptr;
  // Drawing a part of a window's frame (the context's clip: `frameClip`, frame points): a
  // subtree that did not change for this frame (its record's changedIn and changedBelowIn are
  // not `frame`) and whose place in the last frame lies outside the clip draws nothing there,
  // and is skipped. 0: every subtree is walked.
  uint64_t frame = 0;
  Rect frameClip;

 private:
  // Whether the layer's subtree is skipped (see `frame`).
  bool unchangedOutside(const Layer& layer) const;
  // Whether the layer was marked changed for the frame being drawn.
  bool changedInFrame(const Layer& layer) const;
  // Whether the layer shows as it looks; a layer that does not is recorded as drawn nowhere.
  bool drawable(const Layer& layer, const LayerLook& look) const;
  // The layer (its view's, when given) in its superlayer's space, its look presented once.
  void paintPlaced(const Layer& layer, const View* view);
  void paintLayer(const Layer& layer, const View* view, const LayerLook& look);
  // Recording a frame: what can show of the frame at the layer being drawn (the clips of the
  // layers above that mask to their bounds), in frame points.
  Rect frameVisible_ = Rect::infinite();
  // Inside a subtree that changed for the frame: nothing under it is skipped.
  bool insideChanged_ = false;
};

// --- for the window's frames (window_frames.cpp) ---
// The layer above in the drawing: a free layer's superlayer, a view's superview's layer.
const Layer* drawingParentOf(const Layer& layer);
// Where the layer's subtree shows in the window's frame at the moment, in frame points; null
// when it does not show (hidden, in another tree).
Rect frameExtentAt(const Layer& layer, const Window& window, MonotonicTime moment);
// The earliest wait until a drawn animation of the layer moves its look (0: now; none: no
// animation will). `drawnAt`: when the last frame was drawn (an animation that ended after it
// counts as running).
std::optional<Duration> layerAnimatedLookWait(const Layer& layer, MonotonicTime now, MonotonicTime drawnAt);
// The earliest such wait in the layer's subtree, hidden layers left out.
std::optional<Duration> subtreeAnimatedLookWait(const Layer& layer, MonotonicTime now, MonotonicTime drawnAt);
// The earlier of two waits (none: no wait).
inline std::optional<Duration> earlierWait(std::optional<Duration> a, std::optional<Duration> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}
// Whether the layer has an animation of a property the picture draws mid-way.
bool hasDrawnAnimation(const Layer& layer);
// Whether the layer and every layer above it shows (none hidden) in the window.
bool showsInWindow(const Layer& layer, const Window& window);
// What a frame of the window finds, walking the layers that show: those with a drawn animation,
// and those drawn whole or not at all (they cast a shadow, or drew a picture or a gradient:
// LayerFrameRecord::sampled).
struct FrameWalk {
  std::vector<const Layer*> animated;
  std::vector<const Layer*> drawnWhole;
  // Layers clipping to rounded corners: each corner is drawn whole or not at all (Cairo
  // rasterises the arc of a clip path a level differently where a damage rectangle cuts it).
  std::vector<const Layer*> roundedClips;
};
void walkFrameLooks(const Window& window, const FrameRecords& records, FrameWalk& out);
// A scroll the frame may draw by moving pixels: the layer's bounds' origin alone moved from
// `from`; its place in the frame (`region`, whole pixels at the scale) and how far what shows
// there moves (`by`, frame points, whole pixels). False when moving pixels would not give the
// picture (translucent, rounded, animated, transformed, part-pixel).
bool frameScrollMove(const Layer& layer, Point from, const Window& window, float scale, MonotonicTime moment,
                     Rect* region, Point* by);
// The places in the last frame of everything drawn after the layer over it (later siblings of
// it and of each layer above it).
void framePlacesAbove(const Layer& layer, const FrameRecords& records, std::vector<Rect>& out);
// Moves the recorded places of the layer's subtree (not the layer's own) by the offset.
void shiftFramePlaces(const Layer& layer, Point by, FrameRecords& records);
// Forgets the records of the layer's subtree (it leaves the window).
void forgetFramePlaces(const Layer& layer, FrameRecords& records);
// Draws the window (its tree, then the status bar) at the moment into the context, recording
// places. With a frame number (see ViewPainter::frame), what did not change and lies outside
// the clip is skipped.
void paintWindowFrame(DrawingContext& ctx, Window& window, FrameRecords& records, uint64_t frame,
                      MonotonicTime moment);
// The status bar's rectangle in the frame, and the ink it is drawn in (none: hidden).
enum class StatusBarInk { Dark, Light };
Rect statusBarRect(const Window& window);
std::optional<StatusBarInk> statusBarLook(const Window& window);

// The kit's classes the painter draws in a way of their own, found once for each class (kept by
// its type): a dynamic cast for each class at each frame cost more than the drawing.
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
// The kind found by casts (kit_drawing.cpp); kitKindOf keeps it for the class.
KitKind findKitKind(const View& view);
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
