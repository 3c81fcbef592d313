#pragma once
// Geometry in single-precision points: Point, Size, Rect, EdgeInsets and AffineTransform,
// with the helper operations the screens use (inset, offset, union, intersection, contains,
// integral, min/max/mid, emptiness). Rectangles follow the platform's rules: a rectangle with
// a negative width or height is read in its standardised form, and the "null" rectangle
// (infinite origin) is what an empty intersection gives; unions ignore it.
#include <cmath>
#include <limits>
#include <string>

#include "melvo/geometry.h"

namespace melvo::platform {

struct EdgeInsets {
  CGFloat top = 0;
  CGFloat left = 0;
  CGFloat bottom = 0;
  CGFloat right = 0;
  constexpr EdgeInsets() = default;
  constexpr EdgeInsets(CGFloat t, CGFloat l, CGFloat b, CGFloat r) : top(t), left(l), bottom(b), right(r) {}
  static constexpr EdgeInsets zero() { return {}; }
  bool operator==(const EdgeInsets&) const = default;
  CGFloat horizontal() const { return left + right; }
  CGFloat vertical() const { return top + bottom; }
};

struct Rect {
  Point origin;
  Size size;
  constexpr Rect() = default;
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr Rect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin(x, y), size(w, h) {}
  static constexpr Rect zero() { return {}; }
  // The null rectangle: the result of intersecting rectangles that do not meet.
  static constexpr Rect null() {
    return {std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity(), 0, 0};
  }
  // An unbounded rectangle (for "no limit" measuring constraints).
  static constexpr Rect infinite() {
    return {-std::numeric_limits<CGFloat>::max() / 2, -std::numeric_limits<CGFloat>::max() / 2,
            std::numeric_limits<CGFloat>::max(), std::numeric_limits<CGFloat>::max()};
  }

  bool operator==(const Rect&) const = default;  // exact: compares origin and size as stored

  bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
  // True for the null rectangle and for a zero width or height.
  bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
  // Same width and height made non-negative, origin moved accordingly.
  Rect standardized() const;

  CGFloat minX() const;
  CGFloat midX() const;
  CGFloat maxX() const;
  CGFloat minY() const;
  CGFloat midY() const;
  CGFloat maxY() const;
  CGFloat width() const { return std::fabs(size.width); }
  CGFloat height() const { return std::fabs(size.height); }
  Point center() const { return {midX(), midY()}; }

  // Moves the edges in by dx on the left and right and dy at the top and bottom (negative
  // values grow it). A rectangle that would turn negative becomes the null rectangle.
  Rect insetBy(CGFloat dx, CGFloat dy) const;
  // Moves each edge in by the matching inset (UIEdgeInsetsInsetRect).
  Rect inset(const EdgeInsets& insets) const;
  Rect offsetBy(CGFloat dx, CGFloat dy) const;
  // Smallest rectangle holding both; a null side is ignored.
  Rect unionWith(const Rect& other) const;
  // The common part, or the null rectangle when they do not meet. Rectangles that only touch
  // give a zero-width (or zero-height) rectangle on the shared edge.
  Rect intersection(const Rect& other) const;
  // True when the common part has an area (touching edges do not count).
  bool intersects(const Rect& other) const;
  // Half-open: the min edges belong to the rectangle, the max edges do not.
  bool contains(const Point& p) const;
  bool contains(const Rect& other) const;
  // Smallest rectangle with whole-number edges that holds this one.
  Rect integral() const;

  std::string description() const;
};

std::string toString(const Point& p);
std::string toString(const Size& s);
std::string toString(const Rect& r);

// a b 0 / c d 0 / tx ty 1, applied as x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  constexpr AffineTransform() = default;
  constexpr AffineTransform(CGFloat a_, CGFloat b_, CGFloat c_, CGFloat d_, CGFloat tx_, CGFloat ty_)
      : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
  static constexpr AffineTransform identity() { return {}; }
  static AffineTransform translation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
  static AffineTransform scale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(CGFloat radians);

  bool operator==(const AffineTransform&) const = default;
  bool isIdentity() const { return *this == identity(); }

  // this, then `then` (CGAffineTransformConcat(this, then)).
  AffineTransform concat(const AffineTransform& then) const;
  AffineTransform translatedBy(CGFloat tx, CGFloat ty) const;  // translation applied first
  AffineTransform scaledBy(CGFloat sx, CGFloat sy) const;       // scale applied first
  AffineTransform rotatedBy(CGFloat radians) const;             // rotation applied first
  // The inverse, or the transform itself when it cannot be inverted (as the platform does).
  AffineTransform inverted() const;

  Point apply(const Point& p) const;
  Size apply(const Size& s) const;  // no translation
  // The bounding box of the transformed rectangle.
  Rect apply(const Rect& r) const;
};

}  // namespace melvo::platform
