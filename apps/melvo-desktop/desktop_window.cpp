// The window's X connection and its errors come from SDL's window information (X11's headers),
// which a host may include before the SDK's public headers.
#include "desktop_window.h"

#include <SDL_syswm.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "melvo/doorway.h"
#include "melvo/host_window.h"
#include "melvo/world.h"

namespace melvo::desktop {

namespace pf = platform;

namespace {

// The desktop's scale when none is given: GDK_SCALE, as the desktop sets it for its programs.
float desktopScaleFromEnvironment() {
  const char* value = std::getenv("GDK_SCALE");
  if (value == nullptr) return 1;
  const float scale = std::strtof(value, nullptr);
  return scale > 0 && scale <= 8 ? scale : 1;
}

// The X window of the desktop window that is open, and whether the window system destroyed it
// (xdotool windowclose, a window manager's kill): requests on it then fail with BadWindow or
// BadDrawable, which Xlib's own handler answers by ending the program (exit 1).
::Window openXWindow = 0;
bool xWindowGone = false;
// A read of the window's pixels failed (a window not shown answers BadMatch).
bool xReadFailed = false;
XErrorHandler previousXHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (openXWindow != 0 && error->resourceid == openXWindow &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    xWindowGone = true;
    return 0;
  }
  if (error->request_code == X_GetImage) {
    xReadFailed = true;
    return 0;
  }
  return previousXHandler ? previousXHandler(display, error) : 0;
}

// The pasteboard's text for a one-line field: what the desktop's clipboard holds, or nothing.
std::string clipboardText() {
  if (!SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return {};
  std::string out(text);
  SDL_free(text);
  return out;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const pf::Size& points, float scale, std::string* error) {
  float units = scale > 0 ? scale : desktopScaleFromEnvironment();
  // A window taller than the display could not be used: it is made to fit, unless the scale
  // was asked for.
  SDL_Rect usable;
  if (scale <= 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const float fit =
        std::min(usable.w / static_cast<float>(points.width), usable.h / static_cast<float>(points.height));
    if (fit < units) units = std::max(0.25f, fit);
  }
  std::unique_ptr<DesktopWindow> self(new DesktopWindow());
  self->unitsPerPoint_ = units;
  const int width = static_cast<int>(std::lround(points.width * units));
  const int height = static_cast<int>(std::lround(points.height * units));
  self->window_ = SDL_CreateWindow("Melvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (self->window_ == nullptr) {
    if (error) *error = std::string("no window: ") + SDL_GetError();
    return nullptr;
  }
  // What a window manager offers when the window is resized: the screens' least and most size.
  const auto inUnits = [&](float value) { return static_cast<int>(std::lround(value * self->unitsPerPoint_)); };
  SDL_SetWindowMinimumSize(self->window_, inUnits(melvo::kHostWindowMinimumWidth),
                           inUnits(melvo::kHostWindowMinimumHeight));
  SDL_SetWindowMaximumSize(self->window_, inUnits(melvo::kHostWindowMaximumWidth),
                           inUnits(melvo::kHostWindowMaximumHeight));
  // The frames are drawn by the CPU at the window's pixel size and copied into the window's own
  // framebuffer (shared memory on X11, memory offscreen), of which only the rectangles a frame
  // wrote go to the display. Not through a renderer: SDL's software renderer sends the whole
  // window at every present, and the GL renderer SDL would pick adds a GL stack for the copy, on
  // a machine without a GPU a software GL with threads of its own (17 more threads on 8 cores,
  // 3.5 times the CPU time a frame); the framebuffer SDL would emulate with a texture the same.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(self->window_) == nullptr) {
    if (error) *error = std::string("no framebuffer for the window: ") + SDL_GetError();
    return nullptr;
  }
  int drawableWidth = width, drawableHeight = height;
  self->windowPixels(&drawableWidth, &drawableHeight);
  // A high-density display gives the window more pixels than window units: the frames are drawn
  // at that many pixels per point, so each frame pixel is one pixel of the display.
  self->pixelScale_ = units * static_cast<float>(drawableWidth) / static_cast<float>(std::max(1, width));
  // On X11: the window destroyed by the window system ends the program as its close does (its
  // DestroyNotify comes as a window-system event; the errors of requests already on their way to
  // the gone window are taken here instead of ending the program).
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(self->window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    self->xDisplay_ = info.info.x11.display;
    openXWindow = info.info.x11.window;
    xWindowGone = false;
    previousXHandler = XSetErrorHandler(onXError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  return self;
}

DesktopWindow::~DesktopWindow() {
  if (frame_) SDL_FreeSurface(frame_);
  if (window_) SDL_DestroyWindow(window_);
  // The errors of destroying a window that is gone already are taken now; the handler stays for
  // any that come later (SDL's own end), so none ends the program with 1.
  if (xDisplay_ != nullptr) XSync(static_cast<Display*>(xDisplay_), False);
}

bool DesktopWindow::isGone() const { return xDisplay_ != nullptr && xWindowGone; }

void DesktopWindow::fitToWindow(pf::WindowHost& host) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (!host.window() || width <= 0 || height <= 0) return;
  melvo::resizeHostWindow(*host.window(), static_cast<float>(width) / unitsPerPoint_,
                          static_cast<float>(height) / unitsPerPoint_);
  host.framePixelSize(pixelScale_, &frameWidth_, &frameHeight_);
  // The last frame at its new place until the next is drawn.
  showAgain();
}

void DesktopWindow::windowPixels(int* width, int* height) const {
  const SDL_Surface* surface = SDL_GetWindowSurface(window_);
  *width = surface ? surface->w : 0;
  *height = surface ? surface->h : 0;
}

SDL_Rect DesktopWindow::framePlace(int frameWidth, int frameHeight) const {
  int width = 0, height = 0;
  windowPixels(&width, &height);
  if (frameWidth <= 0 || frameHeight <= 0) return {0, 0, width, height};
  // One pixel a frame pixel, evenly smaller where the window is smaller than the frame; centred.
  const double fit = std::min({1.0, static_cast<double>(width) / frameWidth, static_cast<double>(height) / frameHeight});
  const int w = static_cast<int>(std::lround(frameWidth * fit)), h = static_cast<int>(std::lround(frameHeight * fit));
  return {(width - w) / 2, (height - h) / 2, w, h};
}

bool DesktopWindow::drawAndShow(pf::WindowHost& host) {
  lastSend_ = 0;
  int width = 0, height = 0;
  if (!host.framePixelSize(pixelScale_, &width, &height)) return false;
  frameWidth_ = width;
  frameHeight_ = height;
  if (!frame_ || width != pixelWidth_ || height != pixelHeight_) {
    if (frame_) SDL_FreeSurface(frame_);
    // New pixels: the window draws the whole frame into them (they are not the last frame's).
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // The window draws in its own format, 32-bit words 0xXXRRGGBB in the machine's order:
    // SDL's RGB888 (XRGB8888), copied as it is where the window's framebuffer has that format.
    frame_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
    if (!frame_) return false;
    SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
    pixelWidth_ = width;
    pixelHeight_ = height;
    wholeDue_ = true;
  }
  const pf::HostPixels target{pixels_.data(), width, height, width * 4, pf::HostPixels::Format::Native};
  if (!host.drawFrame(target, pixelScale_, &changed_)) return false;
  const Uint64 began = SDL_GetPerformanceCounter();
  const bool shown = present(changed_);
  lastSend_ = static_cast<double>(SDL_GetPerformanceCounter() - began) / static_cast<double>(SDL_GetPerformanceFrequency());
  return shown;
}

bool DesktopWindow::present(const std::vector<pf::PixelRect>& rects) {
  SDL_Surface* shown = SDL_GetWindowSurface(window_);
  if (!frame_ || !shown) return false;
  // The frame as it is (its size may be the last one's while a new size waits for its frame).
  SDL_Rect place = framePlace(pixelWidth_, pixelHeight_);
  const bool pixelForPixel = place.w == pixelWidth_ && place.h == pixelHeight_;
  // A new framebuffer (SDL makes one when the window takes a new size, at the same address at
  // times) holds nothing of the frame yet.
  if (wholeDue_ || shown != shownOn_ || shown->w != shownWidth_ || shown->h != shownHeight_ || !pixelForPixel) {
    // Until the whole window went out, every next present tries again.
    wholeDue_ = true;
    // Around the frame, where the window is larger than the screens' most size: a dark margin.
    if (place.w < shown->w || place.h < shown->h) SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 0x2A, 0x2A, 0x2A));
    if ((pixelForPixel ? SDL_BlitSurface(frame_, nullptr, shown, &place)
                       : SDL_BlitScaled(frame_, nullptr, shown, &place)) != 0) {
      return false;
    }
    if (SDL_UpdateWindowSurface(window_) != 0) return false;
    wholeDue_ = false;
    shownOn_ = shown;
    shownWidth_ = shown->w;
    shownHeight_ = shown->h;
    return true;
  }
  if (rects.empty()) return true;
  // Only the rectangles the frame wrote go to the window and on to the display.
  sent_.clear();
  for (const pf::PixelRect& r : rects) {
    SDL_Rect from{r.x, r.y, r.width, r.height};
    SDL_Rect to{place.x + r.x, place.y + r.y, r.width, r.height};
    if (SDL_BlitSurface(frame_, &from, shown, &to) != 0) {
      wholeDue_ = true;
      return false;
    }
    sent_.push_back(to);
  }
  // Rectangles that did not go out are sent with the whole window next time.
  if (SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size())) == 0) return true;
  wholeDue_ = true;
  return false;
}

void DesktopWindow::showAgain() {
  wholeDue_ = true;
  present({});
}

std::optional<std::vector<uint8_t>> DesktopWindow::shownPixels(int* width, int* height) {
  const SDL_Surface* shown = SDL_GetWindowSurface(window_);
  if (!frame_ || !shown || shown != shownOn_ || wholeDue_) return std::nullopt;
  const SDL_Rect place = framePlace(pixelWidth_, pixelHeight_);
  std::optional<std::vector<uint8_t>> out;
  if (xDisplay_ != nullptr) {
    out = xPixels(place);
  } else {
    out.emplace(static_cast<std::size_t>(place.w) * static_cast<std::size_t>(place.h) * 4);
    const auto* first = static_cast<const uint8_t*>(shown->pixels) + static_cast<std::ptrdiff_t>(place.y) * shown->pitch +
                        static_cast<std::ptrdiff_t>(place.x) * shown->format->BytesPerPixel;
    if (SDL_ConvertPixels(place.w, place.h, shown->format->format, first, shown->pitch, SDL_PIXELFORMAT_RGBA32,
                          out->data(), place.w * 4) != 0) {
      out.reset();
    }
  }
  if (out) {
    *width = place.w;
    *height = place.h;
  }
  return out;
}

std::optional<std::vector<uint8_t>> DesktopWindow::xPixels(const SDL_Rect& place) const {
  auto* display = static_cast<Display*>(xDisplay_);
  xReadFailed = false;
  XImage* image = XGetImage(display, openXWindow, place.x, place.y, static_cast<unsigned>(place.w),
                            static_cast<unsigned>(place.h), AllPlanes, ZPixmap);
  if (image == nullptr || xReadFailed) {
    if (image) XDestroyImage(image);
    return std::nullopt;
  }
  std::vector<uint8_t> out(static_cast<std::size_t>(place.w) * static_cast<std::size_t>(place.h) * 4);
  // A 32-bit image in the machine's byte order converts at once; any other pixel by pixel.
  const bool machineOrder = (SDL_BYTEORDER == SDL_LIL_ENDIAN) == (image->byte_order == LSBFirst);
  const Uint32 format = image->bits_per_pixel == 32 && machineOrder
                            ? SDL_MasksToPixelFormatEnum(32, static_cast<Uint32>(image->red_mask),
                                                         static_cast<Uint32>(image->green_mask),
                                                         static_cast<Uint32>(image->blue_mask), 0)
                            : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN);
  if (format == SDL_PIXELFORMAT_UNKNOWN ||
      SDL_ConvertPixels(place.w, place.h, format, image->data, image->bytes_per_line, SDL_PIXELFORMAT_RGBA32,
                        out.data(), place.w * 4) != 0) {
    // A channel of the pixel: its mask's bits moved down to eight.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
      if (mask == 0) return uint8_t{0};
      int shift = 0;
      while (((mask >> shift) & 1) == 0) ++shift;
      const unsigned long most = mask >> shift;
      return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / most);
    };
    uint8_t* to = out.data();
    for (int y = 0; y < place.h; ++y) {
      for (int x = 0; x < place.w; ++x, to += 4) {
        const unsigned long pixel = XGetPixel(image, x, y);
        to[0] = channel(pixel, image->red_mask);
        to[1] = channel(pixel, image->green_mask);
        to[2] = channel(pixel, image->blue_mask);
        to[3] = 0xFF;
      }
    }
  }
  XDestroyImage(image);
  return out;
}

DesktopWindow::Placing DesktopWindow::placing() const {
  if (frameWidth_ <= 0) return {1, unitsPerPoint_, 0, 0};
  int units = 0, unitsHigh = 0, pixels = 0, pixelsHigh = 0;
  SDL_GetWindowSize(window_, &units, &unitsHigh);
  windowPixels(&pixels, &pixelsHigh);
  const SDL_Rect place = framePlace();
  return {units > 0 ? static_cast<double>(pixels) / units : 1,
          pixelScale_ * static_cast<double>(place.w) / frameWidth_, place.x, place.y};
}

pf::Point DesktopWindow::toPoints(int x, int y) const {
  const Placing p = placing();
  return {static_cast<pf::CGFloat>((x * p.pixelsPerUnit - p.x) / p.pixelsPerPoint),
          static_cast<pf::CGFloat>((y * p.pixelsPerUnit - p.y) / p.pixelsPerPoint)};
}

SDL_Point DesktopWindow::toUnits(const pf::Point& point) const {
  const Placing p = placing();
  return {static_cast<int>(std::lround((point.x * p.pixelsPerPoint + p.x) / p.pixelsPerUnit)),
          static_cast<int>(std::lround((point.y * p.pixelsPerPoint + p.y) / p.pixelsPerUnit))};
}

pf::MonotonicTime DesktopWindow::worldTime(Uint32 stamp) const {
  // SDL's ticks wrap after 49 days: the age is the difference taken on the wrap.
  const auto age = static_cast<int32_t>(SDL_GetTicks() - stamp);
  return melvo::worldClockNow() - std::chrono::milliseconds(age);
}

void DesktopWindow::deliverPendingPointer(pf::WindowHost& host, pf::MonotonicTime until) {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) == 1 &&
         worldTime(event.common.timestamp) <= until) {
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL) != 1) return;
    deliver(event, host);
  }
}

bool DesktopWindow::deliver(const SDL_Event& event, pf::WindowHost& host) {
  if (pendingFor_ != &host) {
    pendingFor_ = &host;
    host.setPendingInputHandler([this, &host](pf::MonotonicTime until) { deliverPendingPointer(host, until); });
  }
  if (event.type == SDL_WINDOWEVENT && event.window.windowID == windowId() &&
      event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    fitToWindow(host);
    return true;
  }
  switch (event.type) {
    case SDL_QUIT:
      return false;
    case SDL_SYSWMEVENT:
      // The window destroyed by the window system (not closed by the person): the same end.
      if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && openXWindow != 0 && x.xdestroywindow.window == openXWindow) {
          xWindowGone = true;
          return false;
        }
      }
      return !isGone();
    case SDL_WINDOWEVENT:
      if (event.window.windowID != windowId()) return true;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) showAgain();
      // A press the window no longer sees the end of is taken back.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
        mouseDown_ = false;
        SDL_CaptureMouse(SDL_FALSE);
        host.pointerCancel(0, worldTime(event.window.timestamp));
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.windowID != windowId() || event.button.button != SDL_BUTTON_LEFT) return true;
      mouseDown_ = true;
      // Moves and the release outside the window still belong to the press.
      SDL_CaptureMouse(SDL_TRUE);
      host.pointerDown(toPoints(event.button.x, event.button.y), 0, worldTime(event.button.timestamp));
      return true;
    case SDL_MOUSEMOTION:
      if (event.motion.windowID != windowId() || !mouseDown_) return true;
      host.pointerMove(toPoints(event.motion.x, event.motion.y), 0, worldTime(event.motion.timestamp));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (event.button.windowID != windowId() || event.button.button != SDL_BUTTON_LEFT || !mouseDown_) return true;
      mouseDown_ = false;
      SDL_CaptureMouse(SDL_FALSE);
      host.pointerUp(toPoints(event.button.x, event.button.y), 0, worldTime(event.button.timestamp));
      return true;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.windowID != windowId()) return true;
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      // A notch away from the user shows what lies above: the content moves down.
      const pf::Point delta{static_cast<pf::CGFloat>(event.wheel.preciseX * flip * kWheelStepPoints),
                            static_cast<pf::CGFloat>(-event.wheel.preciseY * flip * kWheelStepPoints)};
      host.scroll(toPoints(event.wheel.mouseX, event.wheel.mouseY), delta);
      return true;
    }
    case SDL_TEXTINPUT:
      if (event.text.windowID != windowId()) return true;
      host.insertText(event.text.text);
      return true;
    case SDL_KEYDOWN:
      if (event.key.windowID != windowId()) return true;
      switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          host.pressKey(pf::HostKey::Return);
          break;
        case SDLK_BACKSPACE:
          host.pressKey(pf::HostKey::Backspace);
          break;
        case SDLK_ESCAPE:
          host.pressKey(pf::HostKey::Escape);
          break;
        // Paste: the clipboard's text goes in as one change (Ctrl+V, and Shift+Insert as X
        // programs take it).
        case SDLK_v:
          if ((event.key.keysym.mod & KMOD_CTRL) && !(event.key.keysym.mod & (KMOD_ALT | KMOD_GUI))) {
            pasteClipboard(host);
          }
          break;
        case SDLK_INSERT:
          if ((event.key.keysym.mod & KMOD_SHIFT) && !(event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
            pasteClipboard(host);
          }
          break;
        // A play key that reaches the window (no desktop service took it for the media
        // controls) plays or pauses, as the desktop's controls do.
        case SDLK_AUDIOPLAY: {
          auto& doorway = MelvoSDKDoorway::doorway();
          doorway.changePlayerPlaybackState(!doorway.isMelvoPlaying());
          break;
        }
        default:
          break;
      }
      return true;
    default:
      return true;
  }
}

void DesktopWindow::pasteClipboard(pf::WindowHost& host) {
  const std::string text = clipboardText();
  if (!text.empty()) host.insertText(text);
}

}  // namespace melvo::desktop
