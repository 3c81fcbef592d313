/*
 * Builds outlines as a flat list of move, line, curve and close elements, which the other
 * operations transform, measure and compare. The rectangle, rounded rectangle and ellipse builders
 * run clockwise in a y-down space and turn round parts into cubic curves. Drawing calls on an
 * empty path first add a move, so a list begun through them starts with a point.
 */
#include "platform/graphics/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace melvo::platform {

namespace {
// Cubic control distance for a quarter circle.
constexpr CGFloat kKappa = 0.5522847498f;
}  // namespace

Path Path::rect(const Rect& r0) {
  Path p;
  if (r0.isNull()) return p;
  Rect r = r0.standardized();
  p.moveTo({r.minX(), r.minY()});
  p.lineTo({r.maxX(), r.minY()});
  p.lineTo({r.maxX(), r.maxY()});
  p.lineTo({r.minX(), r.maxY()});
  p.close();
  return p;
}

Path Path::roundedRect(const Rect& r, CGFloat radius) { return roundedRect(r, kAllCorners, {radius, radius}); }

Path Path::roundedRect(const Rect& r0, unsigned corners, Size radii) {
  if (r0.isNull()) return {};
  Rect r = r0.standardized();
  // Each radius is limited to half its own side, so opposite corners cannot overlap. A 100 x 40
  // rectangle with radius 30 gets corners 30 wide but only 20 high.
  CGFloat rx = std::clamp(radii.width, 0.0f, r.width() / 2);
  CGFloat ry = std::clamp(radii.height, 0.0f, r.height() / 2);
  if (rx <= 0 || ry <= 0 || corners == 0) return rect(r);
  auto has = [&](unsigned c) { return (corners & c) != 0; };
  Path p;
  CGFloat x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  CGFloat kx = rx * kKappa, ky = ry * kKappa;
  // Clockwise in a y-down space, starting after the top-left corner.
  p.moveTo({has(kCornerTopLeft) ? x0 + rx : x0, y0});
  if (has(kCornerTopRight)) {
    p.lineTo({x1 - rx, y0});
    p.curveTo({x1, y0 + ry}, {x1 - rx + kx, y0}, {x1, y0 + ry - ky});
  } else {
    p.lineTo({x1, y0});
  }
  if (has(kCornerBottomRight)) {
    p.lineTo({x1, y1 - ry});
    p.curveTo({x1 - rx, y1}, {x1, y1 - ry + ky}, {x1 - rx + kx, y1});
  } else {
    p.lineTo({x1, y1});
  }
  if (has(kCornerBottomLeft)) {
    p.lineTo({x0 + rx, y1});
    p.curveTo({x0, y1 - ry}, {x0 + rx - kx, y1}, {x0, y1 - ry + ky});
  } else {
    p.lineTo({x0, y1});
  }
  // With a square top-left corner nothing is added here: the path began at that corner, and
  // close() supplies the left edge.
  if (has(kCornerTopLeft)) {
    p.lineTo({x0, y0 + ry});
    p.curveTo({x0 + rx, y0}, {x0, y0 + ry - ky}, {x0 + rx - kx, y0});
  }
  p.close();
  return p;
}

Path Path::ellipse(const Rect& r0) {
  if (r0.isNull()) return {};
  Rect r = r0.standardized();
  CGFloat rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
  CGFloat kx = rx * kKappa, ky = ry * kKappa;
  Path p;
  p.moveTo({cx + rx, cy});
  p.curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
  p.curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
  p.curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
  p.curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
  p.close();
  return p;
}

void Path::moveTo(Point pt) { elements_.push_back({Op::Move, {pt, {}, {}}}); }
void Path::lineTo(Point pt) {
  if (elements_.empty()) moveTo(pt);
  elements_.push_back({Op::Line, {pt, {}, {}}});
}
void Path::curveTo(Point end, Point c1, Point c2) {
  // With no current point the curve starts at its first control point.
  if (elements_.empty()) moveTo(c1);
  elements_.push_back({Op::Curve, {c1, c2, end}});
}
void Path::close() {
  if (!elements_.empty()) elements_.push_back({Op::Close, {}});
}

void Path::addArc(Point center, CGFloat radius, CGFloat start, CGFloat end, bool clockwise) {
  // Written as a negated comparison so that a NaN radius is refused too.
  if (!(radius > 0) || !std::isfinite(start) || !std::isfinite(end)) return;
  constexpr CGFloat twoPi = 2 * std::numbers::pi_v<CGFloat>;
  // In a y-down space, "clockwise" means increasing angles.
  CGFloat sweep = end - start;
  // Whole turns are added until the sweep has the sign of the direction: clockwise from 0 to -1
  // becomes -1 + 6.283 = 5.283. Equal angles stay at 0 and draw no turn.
  if (clockwise) {
    while (sweep < 0) sweep += twoPi;
  } else {
    while (sweep > 0) sweep -= twoPi;
  }
  if (std::fabs(sweep) > twoPi) sweep = clockwise ? twoPi : -twoPi;
  // No piece spans more than about a quarter turn, which keeps the cubic close to the circle: a
  // sweep of 5.283 needs ceil(3.36) = 4 pieces of 1.32.
  int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi_v<CGFloat> / 2))));
  CGFloat step = sweep / static_cast<CGFloat>(segments);
  Point first{center.x + radius * std::cos(start), center.y + radius * std::sin(start)};
  // An existing path is joined to the start of the arc by a straight line; callers wanting a
  // separate figure must move there first.
  if (elements_.empty()) moveTo(first); else lineTo(first);
  // For a quarter turn this is 4/3 x tan(pi / 8) = 0.5523, the same as kKappa. A negative step
  // makes k negative, which turns the control points to the other direction.
  CGFloat k = 4.0f / 3.0f * std::tan(step / 4);
  CGFloat a = start;
  for (int i = 0; i < segments; ++i) {
    CGFloat b = a + step;
    Point p0{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
    Point p3{center.x + radius * std::cos(b), center.y + radius * std::sin(b)};
    Point c1{p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a)};
    Point c2{p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b)};
    elements_.push_back({Op::Curve, {c1, c2, p3}});
    a = b;
  }
}

void Path::append(const Path& other) { elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end()); }

void Path::apply(const AffineTransform& t) {
  for (auto& e : elements_) {
    for (auto& p : e.points) p = t.apply(p);
  }
}

Rect Path::bounds() const {
  Rect r = Rect::null();
  for (const auto& e : elements_) {
    // Only the points an element uses may count, as the unused ones would stretch the box to
    // places the path never visits.
    int n = e.op == Op::Curve ? 3 : (e.op == Op::Close ? 0 : 1);
    for (int i = 0; i < n; ++i) r = r.unionWith(Rect{e.points[i], Size{}});
  }
  return r;
}

// Compares element by element, so the same outline built from another start or in the other
// direction is unequal.
bool Path::operator==(const Path& o) const {
  if (elements_.size() != o.elements_.size()) return false;
  for (size_t i = 0; i < elements_.size(); ++i) {
    const auto& a = elements_[i];
    const auto& b = o.elements_[i];
    if (a.op != b.op) return false;
    for (int k = 0; k < 3; ++k) {
      if (!(a.points[k] == b.points[k])) return false;
    }
  }
  return true;
}

}  // namespace melvo::platform
