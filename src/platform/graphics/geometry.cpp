/*
 * Does the arithmetic behind rectangles and affine transforms. Most rectangle operations read
 * their edges through standardized(), so a negative width or height means the same area measured
 * from the opposite corner. Union, intersection, integral and the transformed bounding box work on
 * edges and turn them back into origin and size at the end. Transforms are combined through
 * concat, where the left operand acts on a point first.
 */
#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cstdio>

namespace melvo::platform {

Rect Rect::standardized() const {
  if (isNull()) return *this;
  Rect r = *this;
  // The origin moves before the sign flips, because it needs the negative width: x 10 with width
  // -4 becomes x 6 with width 4.
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}

CGFloat Rect::minX() const { return standardized().origin.x; }
CGFloat Rect::minY() const { return standardized().origin.y; }
CGFloat Rect::maxX() const {
  Rect s = standardized();
  return s.origin.x + s.size.width;
}
CGFloat Rect::maxY() const {
  Rect s = standardized();
  return s.origin.y + s.size.height;
}
CGFloat Rect::midX() const {
  Rect s = standardized();
  return s.origin.x + s.size.width / 2;
}
CGFloat Rect::midY() const {
  Rect s = standardized();
  return s.origin.y + s.size.height / 2;
}

Rect Rect::insetBy(CGFloat dx, CGFloat dy) const {
  if (isNull()) return *this;
  Rect s = standardized();
  s.origin.x += dx;
  s.origin.y += dy;
  s.size.width -= 2 * dx;
  s.size.height -= 2 * dy;
  // Only a negative size turns null. Width 10 with dx 5 leaves an empty rectangle of width 0,
  // while dx 6 gives -2 and so null.
  if (s.size.width < 0 || s.size.height < 0) return null();
  return s;
}

Rect Rect::inset(const EdgeInsets& in) const {
  // UIEdgeInsetsInsetRect does plain arithmetic: no standardising, no null result.
  return {origin.x + in.left, origin.y + in.top, size.width - in.left - in.right, size.height - in.top - in.bottom};
}

Rect Rect::offsetBy(CGFloat dx, CGFloat dy) const {
  if (isNull()) return *this;
  Rect s = standardized();
  s.origin.x += dx;
  s.origin.y += dy;
  return s;
}

Rect Rect::unionWith(const Rect& other) const {
  // With both sides null the result is null too, since standardized() hands a null rectangle back
  // unchanged.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  CGFloat x0 = std::min(minX(), other.minX());
  CGFloat y0 = std::min(minY(), other.minY());
  CGFloat x1 = std::max(maxX(), other.maxX());
  CGFloat y1 = std::max(maxY(), other.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  CGFloat x0 = std::max(minX(), other.minX());
  CGFloat y0 = std::max(minY(), other.minY());
  CGFloat x1 = std::min(maxX(), other.maxX());
  CGFloat y1 = std::min(maxY(), other.maxY());
  // The comparison is strict so that touching survives: spans 0 to 10 and 10 to 20 give a width of
  // 0 at x 10, which intersects() then rejects as empty.
  if (x1 < x0 || y1 < y0) return null();
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

bool Rect::contains(const Point& p) const {
  if (isNull()) return false;
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  // Both ends are inclusive here, unlike the point test, so a rectangle contains itself.
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

Rect Rect::integral() const {
  if (isNull()) return *this;
  // Edges are rounded, not the size: 0.5 to 1.5 becomes 0 to 2, where rounding the width of 1
  // alone would cut off part of the span.
  CGFloat x0 = std::floor(minX());
  CGFloat y0 = std::floor(minY());
  CGFloat x1 = std::ceil(maxX());
  CGFloat y1 = std::ceil(maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

std::string Rect::description() const { return toString(*this); }

namespace {
std::string fmt(CGFloat v) {
  char buf[48];
  // %g keeps six significant digits, so 1234567 prints as 1.23457e+06.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}
}  // namespace

std::string toString(const Point& p) { return "{" + fmt(p.x) + ", " + fmt(p.y) + "}"; }
std::string toString(const Size& s) { return "{" + fmt(s.width) + ", " + fmt(s.height) + "}"; }
std::string toString(const Rect& r) { return "{" + toString(r.origin) + ", " + toString(r.size) + "}"; }

AffineTransform AffineTransform::rotation(CGFloat radians) {
  CGFloat c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
  // Order matters: translation by 10 followed by scale 2 gives tx 20, the reverse gives 10.
  return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
          c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::translatedBy(CGFloat x, CGFloat y) const {
  return translation(x, y).concat(*this);
}
AffineTransform AffineTransform::scaledBy(CGFloat sx, CGFloat sy) const { return scale(sx, sy).concat(*this); }
AffineTransform AffineTransform::rotatedBy(CGFloat r) const { return rotation(r).concat(*this); }

AffineTransform AffineTransform::inverted() const {
  CGFloat det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return *this;
  CGFloat ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The offset is undone through the inverted matrix: scale 2 with tx 10 gives ia 0.5 and tx -5,
  // taking 16 back to 3.
  return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Point AffineTransform::apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

Size AffineTransform::apply(const Size& s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

Rect AffineTransform::apply(const Rect& r) const {
  // An infinite origin multiplied by a zero coefficient would give NaN.
  if (r.isNull()) return r;
  Rect s = r.standardized();
  // Under rotation any corner can become the extreme one, so all four are mapped.
  Point pts[4] = {apply(Point{s.minX(), s.minY()}), apply(Point{s.maxX(), s.minY()}),
                  apply(Point{s.minX(), s.maxY()}), apply(Point{s.maxX(), s.maxY()})};
  CGFloat x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (const auto& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace melvo::platform
