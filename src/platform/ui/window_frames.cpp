#include "platform/ui/window_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/runtime/world.h"
#include "platform/ui/layer.h"
#include "platform/ui/view_painter.h"
#include "platform/ui/window.h"

namespace melvo::platform {

namespace {

// Past this many rectangles a frame draws their bounding box.
constexpr size_t kMaxFrameRects = 16;

int area(const PixelRect& r) { return r.width * r.height; }

bool touches(const PixelRect& a, const PixelRect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

PixelRect boundingBox(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect clipped(const PixelRect& r, int width, int height) {
  const int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
  const int x1 = std::clamp(r.x + r.width, 0, width), y1 = std::clamp(r.y + r.height, 0, height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The pixels a rectangle of frame points touches, with a pixel to spare on each side (what
// antialiasing reaches).
PixelRect pixelsOf(const Rect& r, float scale, int width, int height) {
  if (r.isEmpty()) return {};
  const double x0 = std::floor(static_cast<double>(r.minX()) * scale) - 1;
  const double y0 = std::floor(static_cast<double>(r.minY()) * scale) - 1;
  const double x1 = std::ceil(static_cast<double>(r.maxX()) * scale) + 1;
  const double y1 = std::ceil(static_cast<double>(r.maxY()) * scale) + 1;
  const auto at = [](double v, int most) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(most))); };
  const int left = at(x0, width), top = at(y0, height);
  return {left, top, at(x1, width) - left, at(y1, height) - top};
}

Rect pointsOf(const PixelRect& r, float scale) {
  return {r.x / scale, r.y / scale, r.width / scale, r.height / scale};
}

// The parts of `r` outside `cut` (up to four).
void subtract(const Rect& r, const Rect& cut, std::vector<Rect>& out) {
  if (r.isEmpty()) return;
  const CGFloat top = std::max(r.minY(), cut.minY()), bottom = std::min(r.maxY(), cut.maxY());
  if (r.minY() < cut.minY()) out.push_back({r.minX(), r.minY(), r.width(), std::min(r.maxY(), cut.minY()) - r.minY()});
  if (r.maxY() > cut.maxY()) out.push_back({r.minX(), std::max(r.minY(), cut.maxY()), r.width(), r.maxY() - std::max(r.minY(), cut.maxY())});
  if (bottom > top) {
    if (r.minX() < cut.minX()) out.push_back({r.minX(), top, std::min(r.maxX(), cut.minX()) - r.minX(), bottom - top});
    if (r.maxX() > cut.maxX()) out.push_back({std::max(r.minX(), cut.maxX()), top, r.maxX() - std::max(r.minX(), cut.maxX()), bottom - top});
  }
}

// Moves the pixels of `region` by (dx, dy) within it; the pixels it uncovers are left as they
// were. The strips uncovered go to `exposed`.
void movePixels(uint8_t* data, int stride, const PixelRect& region, int dx, int dy, std::vector<PixelRect>& exposed) {
  const int x0 = std::max(region.x, region.x + dx), x1 = std::min(region.x + region.width, region.x + region.width + dx);
  const int y0 = std::max(region.y, region.y + dy), y1 = std::min(region.y + region.height, region.y + region.height + dy);
  if (x1 > x0 && y1 > y0) {
    const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
    const auto row = [&](int y) {
      std::memmove(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x0) * 4,
                   data + static_cast<size_t>(y - dy) * stride + static_cast<size_t>(x0 - dx) * 4, bytes);
    };
    if (dy > 0) {
      for (int y = y1 - 1; y >= y0; --y) row(y);
    } else {
      for (int y = y0; y < y1; ++y) row(y);
    }
  }
  const int right = region.x + region.width, bottom = region.y + region.height;
  if (y0 > region.y) exposed.push_back({region.x, region.y, region.width, std::min(y0, bottom) - region.y});
  if (y1 < bottom) exposed.push_back({region.x, std::max(y1, region.y), region.width, bottom - std::max(y1, region.y)});
  if (x0 > region.x) exposed.push_back({region.x, region.y, std::min(x0, right) - region.x, region.height});
  if (x1 < right) exposed.push_back({std::max(x1, region.x), region.y, right - std::max(x1, region.x), region.height});
}

}  // namespace

std::vector<PixelRect> mergedFrameRects(std::vector<PixelRect> rects) {
  // Each rectangle in turn takes in every one kept that it touches, growing as it goes, until it
  // touches none; the kept ones never touch each other. What two rectangles touching makes one
  // ends as one in any order (a box only grows), so the result is that of merging pairs until
  // none touch; a frame of many small places (hundreds of spinners) costs their number times
  // the rectangles kept, not the cube of their number.
  std::vector<PixelRect> kept;
  kept.reserve(rects.size());
  for (PixelRect r : rects) {
    if (area(r) <= 0) continue;
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t j = 0; j < kept.size();) {
        if (!touches(kept[j], r)) {
          ++j;
          continue;
        }
        r = boundingBox(r, kept[j]);
        kept[j] = kept.back();
        kept.pop_back();
        grew = true;
      }
    }
    kept.push_back(r);
  }
  if (kept.size() > kMaxFrameRects) {
    PixelRect box = kept.front();
    for (const PixelRect& r : kept) box = boundingBox(box, r);
    kept = {box};
  }
  return kept;
}

size_t framePixelsDiffering(const FramePixels& frame, const Image& picture, int* firstX, int* firstY) {
  const auto& p = picture.pixels();
  if (!frame.data || frame.width != p.width || frame.height != p.height) {
    return static_cast<size_t>(std::max(0, p.width)) * static_cast<size_t>(std::max(0, p.height));
  }
  size_t differing = 0;
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* row = frame.data + static_cast<size_t>(y) * static_cast<size_t>(frame.stride);
    const uint8_t* want = p.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(p.width) * 4;
    for (int x = 0; x < frame.width; ++x) {
      uint32_t word;
      std::memcpy(&word, row + static_cast<size_t>(x) * 4, 4);
      const uint8_t* rgba = want + static_cast<size_t>(x) * 4;
      const bool same = rgba[0] == ((word >> 16) & 0xFF) && rgba[1] == ((word >> 8) & 0xFF) && rgba[2] == (word & 0xFF) &&
                        rgba[3] == 255;
      if (same) continue;
      if (differing++ == 0) {
        if (firstX) *firstX = x;
        if (firstY) *firstY = y;
      }
    }
  }
  return differing;
}

WindowFrames::WindowFrames(Window& window) : window_(window) {}

WindowFrames::~WindowFrames() = default;

void WindowFrames::setHandler(std::function<void()> handler) {
  handler_ = std::move(handler);
  if (handler_ && needsFrame_) {
    auto request = handler_;  // the handler may replace itself
    request();
  }
}

void WindowFrames::wanted() {
  if (needsFrame_ || drawing_) return;
  needsFrame_ = true;
  if (handler_) {
    auto request = handler_;  // the handler may replace itself
    request();
  }
}

WindowFrames::Marked& WindowFrames::mark(const Layer& layer) {
  auto [it, added] = marked_.try_emplace(&layer);
  // A layer that went since and left its address to a new one is the new one.
  if (added || it->second.layer.expired()) {
    it->second = Marked{};
    it->second.layer = layer.weak_from_this();
  }
  wanted();
  return it->second;
}

void WindowFrames::markLayer(const Layer& layer) { mark(layer).other = true; }

void WindowFrames::markJoined(const Layer& layer) {
  Marked& m = mark(layer);
  m.other = true;
  m.joined = true;
}

void WindowFrames::markLeaving(const Layer& layer) {
  if (const Rect place = drawnPlace(records_, layer); !place.isNull()) damage_.push_back(place);
  forgetFramePlaces(layer, records_);
  wanted();
}

void WindowFrames::markScrolled(const Layer& layer, Point from) {
  Marked& m = mark(layer);
  if (m.scrolled || m.other) return;  // the first origin since the frame is the one drawn
  m.scrolled = true;
  m.scrolledFrom = from;
}

void WindowFrames::requestFrame() { wanted(); }

void WindowFrames::markAll() {
  all_ = true;
  wanted();
}

std::optional<Duration> WindowFrames::nextFrameDelay(MonotonicTime now) const {
  std::optional<Duration> best;
  const auto consider = [&](std::optional<Duration> wait) { best = earlierWait(best, wait); };
  for (const auto& weak : animating_) {
    if (auto layer = weak.lock(); layer && showsInWindow(*layer, window_)) {
      consider(layerAnimatedLookWait(*layer, now, lastFrameAt_));
    }
  }
  // What changed since the last frame may have brought animations in.
  for (const auto& [key, marked] : marked_) {
    auto layer = marked.layer.lock();
    if (!layer || !showsInWindow(*layer, window_)) continue;
    consider(marked.joined ? subtreeAnimatedLookWait(*layer, now, lastFrameAt_)
                           : layerAnimatedLookWait(*layer, now, lastFrameAt_));
  }
  return best;
}

FramePixels WindowFrames::pixels() const {
  if (!frame_) return {};
  return {frame_, width_, height_, stride_, scale_};
}

bool WindowFrames::takeTarget(float scale, uint8_t* target, int stride) {
  int width = 0, height = 0;
  if (!(scale > 0) || !DrawingContext::pixelSizeFor(window_.bounds().size, scale, &width, &height)) return false;
  if (!target) {
    // The window's own buffer, made once for its size (what it holds is drawn over).
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (own_.size() != bytes) own_.assign(bytes, 0);
    target = own_.data();
    stride = width * 4;
  }
  if (width != width_ || height != height_ || scale != scale_ || target != frame_ || stride != stride_) {
    frame_ = target;
    stride_ = stride;
    width_ = width;
    height_ = height;
    scale_ = scale;
    all_ = true;
  }
  return true;
}

void WindowFrames::collectDamage(MonotonicTime moment, Damage& damage) {
  damage.before = std::move(damage_);  // places in the last frame
  std::vector<std::pair<std::shared_ptr<const Layer>, Point>> scrolls;
  for (const auto& [key, marked] : marked_) {
    auto layer = marked.layer.lock();
    if (!layer) continue;
    if (marked.scrolled && !marked.other) {
      scrolls.emplace_back(layer, marked.scrolledFrom);
      continue;
    }
    damage.before.push_back(drawnPlace(records_, *layer));
    damage.after.push_back(frameExtentAt(*layer, window_, moment));
  }
  moveScrolls(std::move(scrolls), moment, damage);
}

// Scrolls: the pixels move; what they uncover, what lies over them, and the last frame's places
// that moved with them are drawn.
void WindowFrames::moveScrolls(std::vector<std::pair<std::shared_ptr<const Layer>, Point>> scrolls,
                               MonotonicTime moment, Damage& damage) {
  for (const auto& [layer, from] : scrolls) {
    Rect region;
    Point by;
    PixelRect move;
    int dx = 0, dy = 0;
    bool moves = frameScrollMove(*layer, from, window_, scale_, moment, &region, &by);
    if (moves) {
      move = {static_cast<int>(std::lround(region.minX() * scale_)), static_cast<int>(std::lround(region.minY() * scale_)),
              static_cast<int>(std::lround(region.width() * scale_)),
              static_cast<int>(std::lround(region.height() * scale_))};
      move = clipped(move, width_, height_);
      dx = static_cast<int>(std::lround(by.x * scale_));
      dy = static_cast<int>(std::lround(by.y * scale_));
      moves = area(move) > 0 && std::abs(dx) < move.width && std::abs(dy) < move.height;
      for (const PixelRect& other : damage.moved) moves = moves && !touches(other, move);
    }
    if (!moves) {
      damage.before.push_back(drawnPlace(records_, *layer));
      damage.after.push_back(frameExtentAt(*layer, window_, moment));
      continue;
    }
    movePixels(frame_, stride_, move, dx, dy, damage.pixels);
    damage.moved.push_back(move);
    const Rect moved = pointsOf(move, scale_);
    // A place of the last frame inside the region now lies where its pixels went.
    std::vector<Rect> outside;
    for (const Rect& place : damage.before) {
      const Rect inside = place.intersection(moved);
      if (inside.isEmpty()) {
        outside.push_back(place);
        continue;
      }
      damage.after.push_back(inside.offsetBy(by.x, by.y).intersection(moved));
      subtract(place, moved, outside);
    }
    damage.before = std::move(outside);
    std::vector<Rect> above;
    framePlacesAbove(*layer, records_, above);
    if (statusBar_) above.push_back(statusBarRect(window_));
    // What is drawn over the region moved with it: drawn again where it is and where it went.
    for (const Rect& place : above) {
      const Rect inside = place.intersection(moved);
      if (inside.isEmpty()) continue;
      damage.after.push_back(inside);
      damage.after.push_back(inside.offsetBy(by.x, by.y).intersection(moved));
    }
    shiftFramePlaces(*layer, by, records_);
  }
}

std::vector<PixelRect> WindowFrames::damagedPixels(const Damage& damage, const FrameWalk& walk, MonotonicTime moment) {
  std::vector<PixelRect> pixels = damage.pixels;
  for (const Rect& r : damage.before) pixels.push_back(pixelsOf(r, scale_, width_, height_));
  for (const Rect& r : damage.after) pixels.push_back(pixelsOf(r, scale_, width_, height_));
  if (pixels.empty()) return pixels;  // nothing to grow: a frame with no damage walks no places
  // A layer drawn whole or not at all: a shadow is blurred from all of what casts it, and a
  // picture's or a gradient's pixels depend on where the clip lets each row begin. Such a layer
  // that the damage touches is drawn whole; what that adds may touch another, so again.
  std::vector<PixelRect> places;
  places.reserve(walk.drawnWhole.size());
  for (const Layer* layer : walk.drawnWhole) {
    const Rect place = drawnPlace(records_, *layer).unionWith(frameExtentAt(*layer, window_, moment));
    places.push_back(pixelsOf(place, scale_, width_, height_));
  }
  // The corners of a rounded clip, where it was and where it is: each drawn whole or not at all.
  for (const Layer* layer : walk.roundedClips) {
    const CGFloat r = cornerRadiusWithin(*layer, layer->bounds());
    for (const Rect& place : {drawnPlace(records_, *layer), frameExtentAt(*layer, window_, moment)}) {
      if (place.isEmpty()) continue;
      const CGFloat side = std::min({r + 1, place.width(), place.height()});
      for (const Point corner : {Point{place.minX(), place.minY()}, Point{place.maxX() - side, place.minY()},
                                 Point{place.minX(), place.maxY() - side}, Point{place.maxX() - side, place.maxY() - side}}) {
        places.push_back(pixelsOf({corner.x, corner.y, side, side}, scale_, width_, height_));
      }
    }
  }
  for (bool grew = true; grew;) {
    grew = false;
    pixels = mergedFrameRects(std::move(pixels));
    for (const PixelRect& place : places) {
      if (area(place) <= 0) continue;
      bool touched = false, whole = false;
      for (const PixelRect& r : pixels) {
        touched = touched || (r.x < place.x + place.width && place.x < r.x + r.width && r.y < place.y + place.height &&
                              place.y < r.y + r.height);
        whole = whole || (r.x <= place.x && r.y <= place.y && r.x + r.width >= place.x + place.width &&
                          r.y + r.height >= place.y + place.height);
      }
      if (touched && !whole) {
        pixels.push_back(place);
        grew = true;
      }
    }
  }
  return pixels;
}

void WindowFrames::paintRects(const std::vector<PixelRect>& rects, MonotonicTime moment) {
  // The layers changed for this frame, and those above them: their places in the last frame may
  // not be where they draw now, so each rectangle walks them; an unchanged subtree whose place
  // lies outside the rectangle is skipped. A whole frame walks everything.
  uint64_t frame = 0;
  if (!all_) {
    frame = ++frameNumber_;
    for (const auto& [key, marked] : marked_) {
      auto layer = marked.layer.lock();
      if (!layer) continue;
      records_[layer.get()].changedIn = frame;
      for (const Layer* above = drawingParentOf(*layer); above; above = drawingParentOf(*above)) {
        LayerFrameRecord& record = records_[above];
        if (record.changedBelowIn == frame) break;
        record.changedBelowIn = frame;
      }
    }
  }
  if (rects.empty()) return;
  DrawingContext ctx(frame_, width_, height_, stride_, scale_);
  for (const PixelRect& r : rects) {
    ctx.saveState();
    ctx.clipToPixelsCleared({r});
    paintWindowFrame(ctx, window_, records_, frame, moment);
    ctx.restoreState();
  }
}

bool WindowFrames::draw(float scale, std::vector<FrameRect>* changed, uint8_t* target, int stride) {
  window_.layoutIfNeeded();
  if (!takeTarget(scale, target, stride)) return false;
  drawing_ = true;
  // Taken before drawing: an animation that ends while the frame is drawn gets one more. Every
  // rectangle of the frame shows the animations at this one moment.
  const MonotonicTime moment = World::exists() ? World::current().clock().monotonicTime() : lastFrameAt_;

  // The animations that move the picture now.
  FrameWalk walk;
  walkFrameLooks(window_, records_, walk);
  animating_.clear();
  for (const Layer* layer : walk.animated) {
    if (layerAnimatedLookWait(*layer, moment, lastFrameAt_) == Duration()) mark(*layer).other = true;
    animating_.push_back(layer->weak_from_this());
  }
  Damage damage;
  if (const auto look = statusBarLook(window_); look != statusBar_) {
    damage.after.push_back(statusBarRect(window_));
    statusBar_ = look;
  }
  std::vector<PixelRect> rects;
  if (all_) {
    damage_.clear();
    rects = {{0, 0, width_, height_}};
  } else {
    collectDamage(moment, damage);
    rects = damagedPixels(damage, walk, moment);
  }
  paintRects(rects, moment);
  if (changed) {
    std::vector<PixelRect> written = rects;
    written.insert(written.end(), damage.moved.begin(), damage.moved.end());
    *changed = mergedFrameRects(std::move(written));
  }

  marked_.clear();
  all_ = false;
  needsFrame_ = false;
  drawing_ = false;
  lastFrameAt_ = moment;
  return true;
}

}  // namespace melvo::platform
