#pragma once
// A window shown by a host: the host's events become the kit's input, and the window's
// pictures go into pixels the host owns when the window asks for them.
//
// Input, in window points (the window's own coordinates), on the main thread:
// - pointerDown/Move/Up/Cancel: a mouse button held down, or a finger, is a touch. Each is
//   told apart by the host's pointer id; a move with no pointer down (hovering) does nothing.
//   Taps, long presses, swipes, pans and a scroll view's drag and flick behave as with a finger.
//   A navigation bar draws its back button, items and title view itself: a click (down and up
//   on the same one, as the last frame drew them) taps it, or the control or field of an item's
//   or the title's view under the pointer.
// - scroll: a wheel step or a trackpad's delta scrolls the scroll view under the point.
// - insertText / pressKey: typing into the field that has the focus (the first responder);
//   Return submits it (a search bar searches), Backspace deletes the character before the end,
//   Escape closes the sheet presented on top (an alert by its cancel action, a controller with
//   an escape action of its own by that, ViewController::accessibilityPerformEscape, another as
//   a swipe down dismisses it unless it is modal in presentation), or else goes back as the top
//   screen's back button does.
// Every event is stamped with the World's clock, as the kit's own touches are: a real World's
// steady clock, so that a long press fires and a flick's velocity is measured in real time, and
// a deterministic World's virtual clock, which a test advances between events.
//
// Frames: whatever changes what the window shows (a layout, a view asking to be displayed, a
// view moved, shown, hidden or recoloured, a screen presented or dismissed, an animation
// added) marks the window as needing a frame, and the first mark after a frame calls the
// host's frame-request handler (once; the host draws when it likes, typically at its next
// display refresh). While an animation the picture shows runs, secondsUntilNextFrame() says
// when its next step is due. drawFrame lays the window out and draws it, as its snapshot, into
// the host's pixels. While nothing changes, nothing is asked for.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/graphics/geometry.h"
#include "platform/ui/responder.h"
#include "platform/ui/window.h"

namespace melvo::platform {

// The keys a desktop user expects of the screens.
enum class HostKey { Return, Backspace, Escape };

// Pixels the host owns: rows top to bottom, `stride` bytes from the start of one row to the
// start of the next (at least width * 4), 4 bytes a pixel in the order R, G, B, A. The window
// is opaque: A is always 255.
struct HostPixels {
  uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

class WindowHost {
 public:
  // Drives the window (made by the host, with a World in place, on the main thread). The host
  // keeps its window: the WindowHost holds it for its own life and lets it go after.
  explicit WindowHost(std::shared_ptr<Window> window);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  const std::shared_ptr<Window>& window() const { return window_; }

  // --- input ---
  // A pointer goes down at the point: a touch begins on the view hit there (none when the
  // point hits no view). A second down of a pointer that is already down first lifts it.
  void pointerDown(const Point& point, int pointer = 0);
  void pointerMove(const Point& point, int pointer = 0);
  // The pointer lifts at the point (moving there first when it moved since).
  void pointerUp(const Point& point, int pointer = 0);
  // The host took the pointer away (the window lost the mouse grab, a gesture of its own).
  void pointerCancel(int pointer = 0);
  // Whether a pointer is down.
  bool isPointerDown(int pointer = 0) const;

  // Scrolls the nearest scroll view under the point (the view hit there or its nearest
  // ancestor that scrolls along the delta) by `delta` points: a positive y shows what lies
  // further down, a positive x what lies further right, as a finger dragging the content the
  // other way does, within the content's edges. The scroll view's delegate hears a drag
  // (begin, the move, the end, no deceleration). False when nothing scrolled.
  bool scroll(const Point& point, const Point& delta);

  // Types the text (UTF-8) at the end of the field that has the focus, character by
  // character as a keyboard does. Answers the characters accepted (0: no field has it).
  size_t insertText(std::string_view utf8);
  // One key. False when the key did nothing (no field has the focus, nothing to close or go
  // back from).
  bool pressKey(HostKey key);

  // --- frames ---
  // Whether the picture may have changed since the last frame drawn (true before the first).
  bool needsFrame() const;
  // Called on the main thread when the window comes to need a frame after one was drawn (and
  // at once when it needs one already). Replacing it drops the old one; an empty function stops.
  void setFrameRequestHandler(std::function<void()> handler);
  // How long until an animation the picture shows needs its next frame: 0 while one runs, the
  // time until one begins when one waits for its delay, -1 when none runs and the last frame
  // drawn shows every animation's end (an animation that ended after that frame still asks for
  // the one that shows its end).
  double secondsUntilNextFrame();
  // The pixel size of a frame at the scale (pixels per point); false when the window cannot
  // be drawn at it (empty, too large, a scale not above 0).
  bool framePixelSize(float scale, int* width, int* height) const;
  // Lays the window out and draws it at the scale into the host's pixels, which must be
  // framePixelSize(scale) large: what the window's snapshot at that scale shows, pixel for
  // pixel. The window no longer needs a frame afterwards. False (nothing written) when the
  // size does not match or the window cannot be drawn.
  bool drawFrame(const HostPixels& pixels, float scale);

 private:
  std::shared_ptr<Window> window_;
  std::unordered_map<int, TouchPtr> pointers_;
  std::function<void()> frameRequest_;
  // The World's time when the last frame was drawn (before its drawing began).
  double frameDrawnAt_ = -std::numeric_limits<double>::infinity();
  // Clicks that began on a part a navigation bar draws itself, by pointer: the bar and the
  // part's kind and index.
  struct BarClick {
    std::weak_ptr<View> bar;
    int kind = 0;
    size_t index = 0;
  };
  std::unordered_map<int, BarClick> barClicks_;
};

}  // namespace melvo::platform
