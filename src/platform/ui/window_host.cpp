#include "platform/ui/window_host.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/graphics/drawing_context.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/text_input.h"
#include "platform/ui/view_renderer.h"

namespace melvo::platform {

namespace {

// Input and drawing belong to the main thread (the one that made the host), while the World
// lives: a call from another thread, or once the World ended (a host that ends it before its
// window host), is refused, with an error logged once per kind of call.
bool hostCallAllowed(const std::thread::id& owner, const char* call) {
  if (std::this_thread::get_id() != owner) [[unlikely]] {
    logOnce(LogLevel::Error, "ui.window_host",
            std::string("WindowHost::") + call + " called from a thread other than the main thread: refused");
    return false;
  }
  if (!World::exists()) [[unlikely]] {
    logOnce(LogLevel::Error, "ui.window_host",
            std::string("WindowHost::") + call + " called with no World (it ended before the host): refused");
    return false;
  }
  return true;
}

MonotonicTime hostTime(std::optional<MonotonicTime> time) {
  if (time) return *time;
  return World::exists() ? World::current().clock().monotonicTime() : MonotonicTime();
}

}  // namespace

WindowHost::WindowHost(std::shared_ptr<Window> window)
    : window_(std::move(window)), thread_(std::this_thread::get_id()) {
  if (!window_) {
    // makeHostWindow answers none before initializeSDK: said here, or the host's window stays
    // blank with its every call answered "nothing" and no word of why.
    logOnce(LogLevel::Error, "ui.window_host",
            "WindowHost made with no window (makeHostWindow answers none before initializeSDK): "
            "its calls do nothing");
    return;
  }
  // The window keeps its marks from now on; the host's handler is called through this one.
  window_->setFrameHandler([this] {
    if (frameRequest_) {
      auto request = frameRequest_;  // the handler may replace itself
      request();
    }
  });
}

WindowHost::~WindowHost() {
  if (!window_) return;
  window_->cancelPointers();
  window_->setPendingInputHandler(nullptr);
  window_->setFrameHandler(nullptr);
}

// --- input ---

bool WindowHost::send(const WindowEvent& event, const char* call) {
  if (!hostCallAllowed(thread_, call) || !window_) return false;
  return window_->sendEvent(event);
}

bool WindowHost::sendPointer(WindowEvent::Type type, const Point& point, int pointer, std::optional<MonotonicTime> time,
                             const char* call) {
  WindowEvent event;
  event.type = type;
  event.point = point;
  event.pointer = pointer;
  event.time = hostTime(time);
  return send(event, call);
}

void WindowHost::pointerDown(const Point& point, int pointer, std::optional<MonotonicTime> time) {
  sendPointer(WindowEvent::Type::PointerDown, point, pointer, time, "pointerDown");
}

void WindowHost::pointerMove(const Point& point, int pointer, std::optional<MonotonicTime> time) {
  sendPointer(WindowEvent::Type::PointerMove, point, pointer, time, "pointerMove");
}

void WindowHost::pointerUp(const Point& point, int pointer, std::optional<MonotonicTime> time) {
  sendPointer(WindowEvent::Type::PointerUp, point, pointer, time, "pointerUp");
}

void WindowHost::pointerCancel(int pointer, std::optional<MonotonicTime> time) {
  sendPointer(WindowEvent::Type::PointerCancel, {}, pointer, time, "pointerCancel");
}

bool WindowHost::isPointerDown(int pointer) const {
  return hostCallAllowed(thread_, "isPointerDown") && window_ && window_->isPointerDown(pointer);
}

bool WindowHost::scroll(const Point& point, const Point& delta) {
  WindowEvent event;
  event.type = WindowEvent::Type::Scroll;
  event.point = point;
  event.delta = delta;
  event.time = hostTime(std::nullopt);
  return send(event, "scroll");
}

size_t WindowHost::insertText(std::string_view utf8) {
  WindowEvent event;
  event.type = WindowEvent::Type::Text;
  event.text = utf8;
  event.time = hostTime(std::nullopt);
  return send(event, "insertText") ? text_input::characterCount(utf8) : 0;
}

bool WindowHost::pressKey(HostKey key) {
  WindowEvent event;
  event.type = WindowEvent::Type::Key;
  event.key = key;
  event.time = hostTime(std::nullopt);
  return send(event, "pressKey");
}

void WindowHost::setPendingInputHandler(std::function<void(MonotonicTime until)> handler) {
  if (!hostCallAllowed(thread_, "setPendingInputHandler") || !window_) return;
  window_->setPendingInputHandler(std::move(handler));
}

// --- frames ---

bool WindowHost::needsFrame() const { return hostCallAllowed(thread_, "needsFrame") && window_ && window_->needsFrame(); }

void WindowHost::setFrameRequestHandler(std::function<void()> handler) {
  if (!hostCallAllowed(thread_, "setFrameRequestHandler")) return;
  frameRequest_ = std::move(handler);
  if (frameRequest_ && needsFrame()) {
    auto request = frameRequest_;
    request();
  }
}

std::optional<Duration> WindowHost::secondsUntilNextFrame() const {
  if (!hostCallAllowed(thread_, "secondsUntilNextFrame")) return std::nullopt;
  if (!window_ || !window_->frames() || !World::exists()) return std::nullopt;
  return window_->frames()->nextFrameDelay(World::current().clock().monotonicTime());
}

bool WindowHost::framePixelSize(float scale, int* width, int* height) const {
  // A scale must be finite and above 0 (+inf, NaN and 0 are refused, not drawn at some other).
  if (!hostCallAllowed(thread_, "framePixelSize") || !window_ || !std::isfinite(scale) || !(scale > 0)) return false;
  int w = 0, h = 0;  // an out-argument left out (null) is not written
  if (!DrawingContext::pixelSizeFor(window_->bounds().size, scale, &w, &h)) return false;
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

bool WindowHost::drawFrame(const HostPixels& pixels, float scale, std::vector<PixelRect>* changed) {
  if (changed) changed->clear();
  if (!hostCallAllowed(thread_, "drawFrame") || !window_ || !window_->frames()) return false;
  int width = 0, height = 0;
  if (!pixels.data || !framePixelSize(scale, &width, &height)) return false;
  if (pixels.width != width || pixels.height != height || pixels.stride < width * 4 || pixels.stride % 4 != 0) {
    return false;
  }
  WindowFrames& frames = *window_->frames();
  if (pixels.format == HostPixels::Format::Native) {
    // The host's pixels are the kept frame: drawn into as they are.
    if (!frames.draw(scale, changed, pixels.data, pixels.stride)) return false;
    lastPixels_ = pixels;
    return true;
  }
  std::vector<PixelRect> written;
  if (!frames.draw(scale, &written)) return false;
  const bool holdsLast = pixels.data == lastPixels_.data && pixels.width == lastPixels_.width &&
                         pixels.height == lastPixels_.height && pixels.stride == lastPixels_.stride &&
                         pixels.format == lastPixels_.format;
  if (!holdsLast) written = {{0, 0, width, height}};
  // From the window's frame (0xXXRRGGBB words) to R, G, B, A bytes, where it was written.
  const FramePixels frame = frames.pixels();
  for (const PixelRect& r : written) {
    const size_t left = static_cast<size_t>(r.x) * 4, bytes = static_cast<size_t>(r.width) * 4;
    for (int y = r.y; y < r.y + r.height; ++y) {
      uint8_t* to = pixels.data + static_cast<size_t>(y) * static_cast<size_t>(pixels.stride) + left;
      std::memcpy(to, frame.data + static_cast<size_t>(y) * static_cast<size_t>(frame.stride) + left, bytes);
      cairoWordsToRGBA(to, static_cast<size_t>(r.width), true);
    }
  }
  lastPixels_ = pixels;
  if (changed) *changed = std::move(written);
  return true;
}

}  // namespace melvo::platform
