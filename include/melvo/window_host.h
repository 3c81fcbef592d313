#pragma once
// A window shown by a host: the host's events become the kit's input, and the window's
// pictures go into pixels the host owns when the window asks for them.
//
// Input, in window points (the window's own coordinates), on the main thread. The host is a
// thin adapter: each call becomes one event of the window's one dispatch (Window::sendEvent).
// - pointerDown/Move/Up/Cancel: a mouse button held down, or a finger, is a touch. Each is
//   told apart by the host's pointer id; a move with no pointer down (hovering) does nothing.
//   The touch goes to the view hit under the point: taps, long presses, swipes, pans and a
//   scroll view's drag and flick behave as with a finger. A navigation bar's title view and
//   its items' custom views are views of the tree (its subviews); of what the bar draws itself
//   (back button, items' titles and pictures) it answers which lies under the touch, and down
//   and up on the same one taps it.
// - scroll: a wheel step or a trackpad's delta scrolls the scroll view under the point.
// - insertText / pressKey: typing goes to the text input of the first responder (the field
//   with the focus, which draws a caret): the text goes in as one change (a key or a paste of
//   any size at once), Return submits (a search bar searches), Backspace deletes the character
//   before the end; the field shows the change in the next frame. Keys go only to a field the
//   window shows: one that kept the focus while its screen went (a tab left) takes nothing.
//   With nothing focused, the field that had the focus last takes it back while it still
//   shows. Escape runs the escape
//   road of the responder chain (Responder::performEscape) from the first responder, else
//   from the screen on top: a dialog closes its own way, a sheet presented on top is
//   dismissed (unless modal in presentation), an alert takes its cancel action, a navigation
//   stack goes back as its back button does.
// Each pointer call takes the time the window system stamped on its event, on the World's
// clock (a host converts its system's stamps consistently, e.g. the event's age subtracted
// from the World's now); none given means now. What a touch is (a tap, a long press, a swipe,
// a flick's speed) is decided by those stamps, not by when the loop handled the events: a
// down and up 0.06 s apart are a tap even when the loop sees the up a second late. A host
// whose events may wait in its queue while the loop is busy gives setPendingInputHandler, so
// that before the kit decides by the clock alone (a press held long enough) it delivers
// what it already holds. A real World's clock is steady, so a long press fires and a flick's
// velocity is measured in real time; a deterministic World's is virtual, moved on by a test.
//
// Thread: every call (input, frames, drawing) is for the thread that made the host. From another
// thread the call is refused (nothing happens; false, 0 or nothing is answered) and an error
// is logged once; the check is a thread id comparison. So is a call once the World has ended (a
// host that ends its World before its window host): the host is then only to be dropped.
//
// Frames: whatever changes what the window shows (a layout, a view asking to be displayed, a
// view moved, shown, hidden or recoloured, a screen presented or dismissed, an animation
// added) marks the window as needing a frame, and the first mark after a frame calls the
// host's frame-request handler (once; the host draws when it likes, typically at its next
// display refresh). While an animation the picture shows runs, secondsUntilNextFrame() says
// when its next step is due. drawFrame lays the window out and draws what changed since the
// last frame, clipped to it, into the host's pixels (best in the window's own format: drawn
// there directly), and says which pixel rectangles it wrote, so the host updates only those.
// While nothing changes, nothing is asked for.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "melvo/export.h"
#include "melvo/geometry.h"
#include "melvo/time.h"

namespace melvo::platform {

// The window a WindowHost drives: the root of the SDK's views on screen.
class Window;

// The keys a desktop user expects of the screens. A value outside the list is ignored.
enum class HostKey { Return, Backspace, Escape };

// One event of the host's window system, in window points (the window's own coordinates),
// stamped with the time the window system gave it, on the World's clock.
struct WindowEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, PointerCancel, Scroll, Text, Key };
  Type type = Type::PointerDown;
  Point point;      // pointer events and Scroll
  int pointer = 0;  // pointer events: the host's pointer id
  Point delta;      // Scroll
  std::string_view text;  // Text (UTF-8)
  HostKey key = HostKey::Return;  // Key
  MonotonicTime time;
};

// Pixels the host owns: rows top to bottom, `stride` bytes from the start of one row to the
// start of the next (at least width * 4), 4 bytes a pixel. The window is opaque.
// - RGBA: the bytes R, G, B, A (A is always 255).
// - Native: the window's own frame format, 32-bit words 0xXXRRGGBB in the machine's byte order
//   (Cairo's opaque ARGB32; X unspecified), which SDL takes as XRGB8888 or ARGB8888 as they
//   are. The window draws into them directly: no conversion, no copy.
struct HostPixels {
  enum class Format { RGBA, Native };
  uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  Format format = Format::RGBA;
};

class MELVO_API WindowHost {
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
  // `time`: when the window system stamped the event, a reading of the World's monotonic clock
  // (melvo/host_window.h: worldClockNow() less the event's age; none: now).
  void pointerDown(const Point& point, int pointer = 0, std::optional<MonotonicTime> time = std::nullopt);
  void pointerMove(const Point& point, int pointer = 0, std::optional<MonotonicTime> time = std::nullopt);
  // The pointer lifts at the point (moving there first when it moved since).
  void pointerUp(const Point& point, int pointer = 0, std::optional<MonotonicTime> time = std::nullopt);
  // The host took the pointer away (the window lost the mouse grab, a gesture of its own).
  void pointerCancel(int pointer = 0, std::optional<MonotonicTime> time = std::nullopt);
  // Whether a pointer is down.
  bool isPointerDown(int pointer = 0) const;
  // Called (on the main thread) when the kit is about to decide what a touch is by the clock
  // alone (a press held long enough to be a long press, a double tap's wait over): the host
  // delivers, through the calls above, the pointer events it already holds that were stamped
  // up to `until` (a reading of the World's clock), in order, and leaves the rest. None (the
  // default): the kit decides by the clock. An empty function removes it.
  void setPendingInputHandler(std::function<void(MonotonicTime until)> handler);

  // Scrolls the nearest scroll view under the point (the view hit there or its nearest
  // ancestor that scrolls along the delta) by `delta` points: a positive y shows what lies
  // further down, a positive x what lies further right, as a finger dragging the content the
  // other way does, within the content's edges. The scroll view's delegate hears a drag
  // (begin, the move, the end, no deceleration). False when nothing scrolled.
  bool scroll(const Point& point, const Point& delta);

  // Types the text (UTF-8) at the end of the field that has the focus, as one change (a key,
  // or a paste of any size, applied at once at a cost linear in its length). Answers the
  // characters accepted (0: no field has the focus, or it refused the change).
  size_t insertText(std::string_view utf8);
  // One key (Return, Backspace, Escape; any other value is ignored). False when the key did
  // nothing (no field has the focus, nothing to close or go back from, a key not in the list).
  bool pressKey(HostKey key);

  // --- frames ---
  // Whether the picture may have changed since the last frame drawn (true before the first).
  bool needsFrame() const;
  // Called on the main thread when the window comes to need a frame after one was drawn (and
  // at once when it needs one already). Replacing it drops the old one; an empty function stops.
  void setFrameRequestHandler(std::function<void()> handler);
  // How long until an animation the picture shows needs its next frame: zero while one runs,
  // the time until one begins when one waits for its delay, none when none runs and the last
  // frame drawn shows every animation's end (an animation that ended after that frame still asks
  // for the one that shows its end). Asking changes nothing.
  std::optional<Duration> secondsUntilNextFrame() const;
  // The pixel size of a frame at the scale (pixels per point); false when the window cannot
  // be drawn at it (empty, too large, a scale not above 0 or not finite). A null `width` or
  // `height` is not written.
  bool framePixelSize(float scale, int* width, int* height) const;
  // Lays the window out and draws it at the scale into the host's pixels, which must be
  // framePixelSize(scale) large: what the window's snapshot at that scale shows, pixel for
  // pixel. Pixels the host gave to the last drawFrame (the same data, size, stride and format,
  // untouched since) are taken to hold that frame: only what changed since is drawn (or, in
  // RGBA, copied from the frame the window keeps), and `changed` (when given) gets the pixel
  // rectangles written (none when nothing changed). Other pixels get the whole frame (one
  // rectangle). The window no longer needs a frame afterwards. False (nothing written) when the
  // size does not match or the window cannot be drawn.
  bool drawFrame(const HostPixels& pixels, float scale, std::vector<PixelRect>* changed = nullptr);

 private:
  bool send(const WindowEvent& event, const char* call);
  bool sendPointer(WindowEvent::Type type, const Point& point, int pointer, std::optional<MonotonicTime> time,
                   const char* call);
  std::shared_ptr<Window> window_;
  // The thread that made the host: input and drawing belong to it.
  std::thread::id thread_;
  std::function<void()> frameRequest_;
  // The pixels of the last drawFrame (in RGBA: what was copied there).
  HostPixels lastPixels_;
};

}  // namespace melvo::platform
