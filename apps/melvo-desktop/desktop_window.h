#pragma once
// The desktop window (SDL2) that shows the SDK's window: the frames the SDK draws into the host's
// pixels go to the window's own framebuffer (SDL's window surface), the rectangles a frame wrote
// and no more, and the mouse, the wheel and the keys become the SDK's public input (WindowHost).
// Main thread only.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "melvo/host_window.h"
#include "melvo/window_host.h"

namespace melvo::desktop {

class DesktopWindow {
 public:
  // How far a wheel notch scrolls, in points.
  static constexpr double kWheelStepPoints = melvo::kWheelPointsPerNotch;

  // The window for `points` (the SDK window's size in points) at the desktop's scale: `scale`
  // when above 0, else GDK_SCALE when set, else 1; made smaller when that would not fit on the
  // display (a scale given is kept). A window manager may resize it within the host window's
  // least and most size (melvo/host_window.h). Nothing (with the reason) when SDL cannot make it.
  static std::unique_ptr<DesktopWindow> open(const platform::Size& points, float scale, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Pixels per point of the frames (the desktop's scale, times the display's own when SDL gives
  // the window more pixels than window units, as on a high-density display).
  float pixelScale() const { return pixelScale_; }
  Uint32 windowId() const { return SDL_GetWindowID(window_); }
  // Window units (what SDL's mouse events count) per point.
  float unitsPerPoint() const { return unitsPerPoint_; }
  // Where a point of the SDK window lies in window units, through the frame's place.
  SDL_Point toUnits(const platform::Point& point) const;

  // The window took a new size (a window manager, or a size forced on it): the SDK window takes
  // it in points, within its least and most size, and the frame is shown at one pixel a frame
  // pixel, centred where the window is larger than the most size and made smaller evenly where it
  // is smaller than the least; clicks are taken back through the same placing.
  void fitToWindow(platform::WindowHost& host);
  // Draws what changed of the SDK window's frame and shows the rectangles it wrote (the whole
  // window when it must: the first frame, a new size or place, an uncovered window). False when
  // it could not.
  bool drawAndShow(platform::WindowHost& host);
  // How long the last drawAndShow took to send its pixels to the window (wall clock, seconds).
  double lastSendSeconds() const { return lastSend_; }
  // Shows the whole last frame again (the desktop uncovered the window, it took a new size).
  void showAgain();
  // The pixels the window shows of the frame now (R, G, B, A a pixel, rows top to bottom), where
  // it places the frame: on X11 read back from the X server (what the person sees, so a
  // rectangle the window wrote but never sent shows as missing), elsewhere from the window's
  // framebuffer. Nothing when they cannot be read (an X window not shown).
  std::optional<std::vector<uint8_t>> shownPixels(int* width, int* height);

  // Whether the window system destroyed the window (X11: xdotool windowclose); the program
  // then ends as when the window is closed.
  bool isGone() const;
  // The SDK's input for one SDL event of this window. Answers false for the event that closes
  // the window, or asks the program to quit, or tells that the window was destroyed. Ctrl+V and
  // Shift+Insert paste the clipboard's text into the field with the focus as one change. Pointer events carry SDL's stamps, turned into the
  // World's clock (the event's age on SDL's clock taken from the World's now), so a click is a
  // tap however late the loop sees it. The first call also gives the host the way to the mouse
  // events still in SDL's queue (WindowHost::setPendingInputHandler).
  bool deliver(const SDL_Event& event, platform::WindowHost& host);

 private:
  DesktopWindow() = default;
  platform::Point toPoints(int x, int y) const;
  // Where a frame of `width` x `height` pixels shows in the window's pixels: centred, evenly
  // smaller where the window is smaller than the frame (the whole window before the first frame).
  SDL_Rect framePlace(int width, int height) const;
  SDL_Rect framePlace() const { return framePlace(frameWidth_, frameHeight_); }
  // The window's pixel size (its framebuffer's).
  void windowPixels(int* width, int* height) const;
  // Sends `rects` of the frame (frame pixels) to the window, or the whole window (its margin
  // and the frame at its place) when one is due.
  bool present(const std::vector<platform::PixelRect>& rects);
  // The X server's pixels of `place` (window pixels) as R, G, B, A.
  std::optional<std::vector<uint8_t>> xPixels(const SDL_Rect& place) const;
  // The window's pixels a window unit and a point, and the frame's place in them.
  struct Placing {
    double pixelsPerUnit, pixelsPerPoint;
    int x, y;
  };
  Placing placing() const;
  // An SDL event stamp on the World's clock.
  platform::MonotonicTime worldTime(Uint32 stamp) const;
  // Delivers the mouse events in SDL's queue stamped up to `until` (World clock), in order.
  void deliverPendingPointer(platform::WindowHost& host, platform::MonotonicTime until);
  void pasteClipboard(platform::WindowHost& host);

  SDL_Window* window_ = nullptr;
  // pixels_ as a surface, the source of what is sent to the window.
  SDL_Surface* frame_ = nullptr;
  // The window surface the whole frame was last sent to, and its size: another one (SDL makes a
  // new one when the window takes a new size) holds nothing of it yet.
  SDL_Surface* shownOn_ = nullptr;
  int shownWidth_ = 0, shownHeight_ = 0;
  // The next present sends the whole window (its margin too), not only the frame's rectangles.
  bool wholeDue_ = true;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  float pixelScale_ = 1;
  float unitsPerPoint_ = 1;
  // The pixel size of the SDK window's frame at its size now (fitToWindow, drawAndShow).
  int frameWidth_ = 0, frameHeight_ = 0;
  // The window's frame, in its own format: the window draws into it what changed.
  std::vector<uint8_t> pixels_;
  // The pixel rectangles the last frame wrote, and where they show in the window.
  std::vector<platform::PixelRect> changed_;
  std::vector<SDL_Rect> sent_;
  double lastSend_ = 0;
  bool mouseDown_ = false;
  // The host that has this window's pending-input handler.
  platform::WindowHost* pendingFor_ = nullptr;
  // X11's connection (Display*), when the window is on X11: its errors for a window that is gone
  // are taken (isGone).
  void* xDisplay_ = nullptr;
};

}  // namespace melvo::desktop
