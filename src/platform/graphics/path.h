#pragma once
// A vector path (the bezier-path stand-in): lines, cubic curves, rectangles, rounded
// rectangles and ellipses. Used for fills, clips, shadow paths and shape masks.
#include <vector>

#include "platform/graphics/geometry.h"

namespace melvo::platform {

class Path {
 public:
  enum class Op { Move, Line, Curve, Close };
  struct Element {
    Op op;
    Point points[3];  // Move/Line: [0]; Curve: control 1, control 2, end
  };

  Path() = default;
  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, CGFloat cornerRadius);
  // Only the corners given (bit 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
  static Path roundedRect(const Rect& r, unsigned corners, Size radii);
  static Path ellipse(const Rect& r);

  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point end, Point control1, Point control2);
  // Quarter-circle arcs are approximated by cubics.
  void addArc(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
  void close();
  void append(const Path& other);
  void apply(const AffineTransform& t);

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  // Bounding box of all points, control points included (the null rectangle when empty).
  Rect bounds() const;
  bool operator==(const Path&) const;

 private:
  std::vector<Element> elements_;
};

enum RectCorner : unsigned {
  kCornerTopLeft = 1u << 0,
  kCornerTopRight = 1u << 1,
  kCornerBottomLeft = 1u << 2,
  kCornerBottomRight = 1u << 3,
  kAllCorners = 0xFu,
};

}  // namespace melvo::platform
