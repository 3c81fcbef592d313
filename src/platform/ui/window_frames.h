#pragma once
// The frames of a window a host shows: what changed since the last frame (its damage), the
// animations that move its picture, when the last frame was drawn, and the frame itself, kept
// from one frame to the next in the host's format so that a frame draws only what changed.
//
// Marks. A layer or view that changes what it shows tells its window (Layer::pictureChanged,
// View::pictureChanged): the layer joins the frame's changed layers, and the place its subtree
// took in the frame drawn last (recorded while that frame was drawn) is damaged at once. When the
// frame is drawn, each changed layer's place now is damaged too. A subtree that leaves the window
// damages its last place as it goes; one that joins it is searched for animations. A layout
// asked for only asks for a frame: what the layout pass moves marks itself.
// Every property a layer or view draws changes through a setter that marks it (a mask's marks
// are its layer's; a bar's items and looks mark the bar); nothing is compared at a frame.
//
// A scroll (a layer whose bounds' origin alone moved, by whole pixels, opaque, not animated,
// with nothing translucent above it) moves the pixels it showed and damages the strip it
// uncovers and what is drawn over it (the bars).
//
// The frame: Cairo's 32-bit words for an opaque picture, native byte order, 0xXXRRGGBB (X:
// padding), rows `stride` bytes apart. On a little-endian machine that is B, G, R, X in memory,
// which SDL takes as a texture without conversion. Each rectangle of the damage (whole pixels,
// none touching another) is cleared to black and drawn in turn with it alone as the clip: one
// clip of several rectangles changes how Cairo rounds what crosses their edges (a hairline
// crossing two of them came out a level off). All of them show the animations at the moment
// the frame began, though the clock runs on while they are drawn. Pictures and gradients on
// whole pixels are made once at their size and copied into place (DrawingContext::drawImage,
// fillLinearGradient), so neither the clip nor where a transparency layer's surface begins
// changes their pixels; what is still sampled in place (pictures and gradients off whole pixels)
// is drawn whole. A rectangle skips the subtrees that did not change for the frame and lay
// outside it in the last one (their recorded places). The pixels equal the window's snapshot at
// that scale.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/view_painter.h"

namespace melvo::platform {

class Layer;
class View;
class Window;

// What the frames keep of each layer between frames (where its subtree was drawn, whether its
// content was sampled, the frame it changed for) lives here, in the frames, keyed by the layer:
// a layer keeps nothing of its window's frames. A frame is drawn at one moment, given to every
// function that draws or places its layers.
// A rectangle of a frame's pixels.
using FrameRect = PixelRect;

// The frame a window keeps (see above). Valid until the next frame is drawn.
struct FramePixels {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  float scale = 0;
};

// The rectangles with each overlapping or touching pair made one (their bounding box), empty
// ones left out; past 16 of them, one box of them all.
std::vector<FrameRect> mergedFrameRects(std::vector<FrameRect> rects);

// How many pixels of the frame differ from the picture (a snapshot: straight R, G, B, A bytes) of
// the same size, and where the first lies; every pixel when the sizes differ.
size_t framePixelsDiffering(const FramePixels& frame, const Image& picture, int* firstX = nullptr,
                            int* firstY = nullptr);

class WindowFrames {
 public:
  explicit WindowFrames(Window& window);
  ~WindowFrames();
  WindowFrames(const WindowFrames&) = delete;
  WindowFrames& operator=(const WindowFrames&) = delete;

  // --- marks (from the setters, on the main thread) ---
  // What the layer shows changed (itself or its subtree).
  void markLayer(const Layer& layer);
  // The layer's subtree joined the window (animations may come with it).
  void markJoined(const Layer& layer);
  // The layer's subtree is about to leave the window: its place in the last frame.
  void markLeaving(const Layer& layer);
  // A layer's bounds' origin alone moved (a scroll), from `from`.
  void markScrolled(const Layer& layer, Point from);
  // A frame is wanted though nothing was damaged yet (a layout pass is due).
  void requestFrame();
  // Everything is to be drawn again (a frame handler came, the window's size changed).
  void markAll();

  bool needsFrame() const { return needsFrame_; }
  // Called with the first mark after a frame (and at once when one is wanted).
  void setHandler(std::function<void()> handler);

  // How long until an animation the picture shows needs its next frame, at the World's time
  // `now`: 0 while one runs, the time until one begins when they all wait for their delay; none
  // when none runs and the last frame drawn shows every animation's end (one that ended after
  // that frame still counts as running). Answers, changes nothing.
  std::optional<Duration> nextFrameDelay(MonotonicTime now) const;

  // Lays the window out and draws what changed into the kept frame at the scale (the whole
  // frame when it is the first, of another size or scale, or in other pixels). The frame is
  // the window's own buffer, or `target` (rows `stride` bytes apart, framePixelSize large) when
  // given: pixels the last frame was drawn into hold it still, so only what changed is drawn
  // there. `changed` (when given) gets the pixel rectangles written. False when the window
  // cannot be drawn at the scale.
  bool draw(float scale, std::vector<FrameRect>* changed, uint8_t* target = nullptr, int stride = 0);
  // The frame drawn last (empty before the first).
  FramePixels pixels() const;

 private:
  struct Marked {
    std::weak_ptr<const Layer> layer;
    bool joined = false;
    bool other = false;  // changed other than by a scroll
    bool scrolled = false;
    Point scrolledFrom;
  };
  // What a frame draws: the places of the last frame and of this one to draw again (frame
  // points), pixels to draw (the strips scrolls uncovered), and the regions whose pixels moved.
  struct Damage {
    std::vector<Rect> before;
    std::vector<Rect> after;
    std::vector<PixelRect> pixels;
    std::vector<PixelRect> moved;
  };
  Marked& mark(const Layer& layer);
  void wanted();
  // The frame's pixels for its size and scale: false when the window cannot be drawn so.
  bool takeTarget(float scale, uint8_t* target, int stride);
  // The animations that move the picture at the moment (kept for nextFrameDelay) mark their
  // layers; the marked layers' places go to the damage, or, for a scroll, its pixels move.
  void collectDamage(MonotonicTime moment, Damage& damage);
  void moveScrolls(std::vector<std::pair<std::shared_ptr<const Layer>, Point>> scrolls, MonotonicTime moment,
                   Damage& damage);
  // The damage as pixel rectangles, grown to what is drawn whole or not at all.
  std::vector<PixelRect> damagedPixels(const Damage& damage, const FrameWalk& walk, MonotonicTime moment);
  // Draws each rectangle alone into the kept frame, at the moment.
  void paintRects(const std::vector<PixelRect>& rects, MonotonicTime moment);

  Window& window_;
  bool needsFrame_ = true;
  bool all_ = true;
  bool drawing_ = false;
  std::function<void()> handler_;
  // The places of the last frame damaged so far (frame points), and the layers marked since.
  std::vector<Rect> damage_;
  std::unordered_map<const Layer*, Marked> marked_;
  // What the last frame drew of each layer.
  FrameRecords records_;
  // The number of the frame being drawn in parts (LayerFrameRecord::changedIn).
  uint64_t frameNumber_ = 0;
  // The layers with animations that moved the picture at the last frame.
  std::vector<std::weak_ptr<const Layer>> animating_;
  // When the last frame was drawn; before any reading while none was (every animation ended after it).
  MonotonicTime lastFrameAt_ = MonotonicTime::at(-std::numeric_limits<double>::infinity());
  // The ink of the status bar the last frame drew (none: it drew none).
  std::optional<StatusBarInk> statusBar_;
  // The kept frame: the window's own buffer (own_), or the host's pixels the last frame was
  // drawn into.
  std::vector<uint8_t> own_;
  uint8_t* frame_ = nullptr;
  int stride_ = 0;
  int width_ = 0, height_ = 0;
  float scale_ = 0;
};

}  // namespace melvo::platform
