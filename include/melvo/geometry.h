#pragma once
// Points and sizes of the SDK's screens: a window's coordinates, in points (a host's pixels
// divided by its scale), x to the right and y down from the window's top left corner.
namespace melvo::platform {

using CGFloat = float;

struct Point {
  CGFloat x = 0;
  CGFloat y = 0;
  constexpr Point() = default;
  constexpr Point(CGFloat x_, CGFloat y_) : x(x_), y(y_) {}
  static constexpr Point zero() { return {}; }
  bool operator==(const Point&) const = default;
  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Size {
  CGFloat width = 0;
  CGFloat height = 0;
  constexpr Size() = default;
  constexpr Size(CGFloat w, CGFloat h) : width(w), height(h) {}
  static constexpr Size zero() { return {}; }
  bool operator==(const Size&) const = default;
};

// A rectangle of a bitmap's pixels (a frame's, in pixels, not points).
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

}  // namespace melvo::platform
