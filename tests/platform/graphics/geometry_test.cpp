/*
 * Checks rectangle and affine-transform arithmetic against values worked out by hand, without any
 * drawing. Rectangle edges and pair operations run from tables of named cases, whose names
 * SCOPED_TRACE adds to a failure; the rest are direct assertions. Two rules run through the
 * expectations: a negative size covers the same area as its positive form, and a null rectangle
 * differs from an empty one that still has a position.
 */
#include "platform/graphics/geometry.h"

#include <gtest/gtest.h>

#include <numbers>

namespace melvo::platform {
namespace {

// Expected edges are written out instead of computed, so a mistake in the accessors cannot hide in
// the table. For {10, 20, -30, -40} the x edges are 10 - 30 = -20 and 10, with the middle at -5.
struct EdgeCase {
  const char* name;
  Rect r;
  float minX, midX, maxX, minY, midY, maxY;
  bool empty;
};

TEST(GeometryTest, EdgesOfRectangles) {
  const EdgeCase cases[] = {
      {"plain", {10, 20, 30, 40}, 10, 25, 40, 20, 40, 60, false},
      {"negative size reads standardised", {10, 20, -30, -40}, -20, -5, 10, -20, 0, 20, false},
      {"zero width", {5, 5, 0, 10}, 5, 5, 5, 5, 10, 15, true},
      {"zero height", {5, 5, 10, 0}, 5, 10, 15, 5, 5, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(c.r.minX(), c.minX);
    EXPECT_FLOAT_EQ(c.r.midX(), c.midX);
    EXPECT_FLOAT_EQ(c.r.maxX(), c.maxX);
    EXPECT_FLOAT_EQ(c.r.minY(), c.minY);
    EXPECT_FLOAT_EQ(c.r.midY(), c.midY);
    EXPECT_FLOAT_EQ(c.r.maxY(), c.maxY);
    EXPECT_EQ(c.r.isEmpty(), c.empty);
  }
  EXPECT_TRUE(Rect::null().isNull());
  EXPECT_TRUE(Rect::null().isEmpty());
}

struct PairCase {
  const char* name;
  Rect a, b;
  Rect intersection;  // Rect::null() when they do not meet
  bool intersects;
  Rect unionRect;
};

// Touching edges are the subtle case: x runs 0 to 10 and 10 to 20, so intersection gives a
// zero-width rectangle at x = 10, not null, while intersects says false.
TEST(GeometryTest, IntersectionAndUnion) {
  const PairCase cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true, {0, 0, 15, 15}},
      {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true, {0, 0, 10, 10}},
      {"apart", {0, 0, 10, 10}, {20, 0, 5, 5}, Rect::null(), false, {0, 0, 25, 10}},
      {"touching edge gives zero width", {0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}, false, {0, 0, 20, 10}},
      {"null side is ignored by union", {1, 2, 3, 4}, Rect::null(), Rect::null(), false, {1, 2, 3, 4}},
      {"negative sizes", {10, 10, -10, -10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true, {0, 0, 15, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rect i = c.a.intersection(c.b);
    if (c.intersection.isNull()) {
      EXPECT_TRUE(i.isNull()) << i.description();
    } else {
      EXPECT_EQ(i, c.intersection) << i.description();
    }
    EXPECT_EQ(c.a.intersects(c.b), c.intersects);
    EXPECT_EQ(c.b.intersects(c.a), c.intersects);
    EXPECT_EQ(c.a.unionWith(c.b), c.unionRect) << c.a.unionWith(c.b).description();
    EXPECT_EQ(c.b.unionWith(c.a), c.unionRect);
  }
}

TEST(GeometryTest, ContainsIsHalfOpen) {
  Rect r{0, 0, 10, 10};
  const std::pair<Point, bool> points[] = {
      {{0, 0}, true}, {{9.99f, 9.99f}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-0.01f, 5}, false}};
  for (const auto& [p, inside] : points) EXPECT_EQ(r.contains(p), inside) << toString(p);
  // A rectangle contains itself although its right and bottom edges are outside for points, so
  // this cannot be answered by testing corners as points.
  EXPECT_TRUE(r.contains(Rect{0, 0, 10, 10}));
  EXPECT_TRUE(r.contains(Rect{2, 2, 3, 3}));
  EXPECT_FALSE(r.contains(Rect{2, 2, 9, 3}));
  EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
}

TEST(GeometryTest, InsetOffsetIntegral) {
  EXPECT_EQ(Rect(0, 0, 100, 50).insetBy(10, 5), Rect(10, 5, 80, 40));
  EXPECT_EQ(Rect(0, 0, 100, 50).insetBy(-10, -5), Rect(-10, -5, 120, 60));
  EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull()) << "an inset past the middle gives the null rect";
  // The insets run top, left, bottom, right: the width is 100 - 2 - 4 = 94 and the height 50 - 1 -
  // 3 = 46.
  EXPECT_EQ(Rect(0, 0, 100, 50).inset(EdgeInsets(1, 2, 3, 4)), Rect(2, 1, 94, 46));
  EXPECT_EQ(Rect(1, 2, 3, 4).offsetBy(10, -2), Rect(11, 0, 3, 4));
  // The edges are rounded outwards, not the size: x from 0.5 to 10.7 becomes 0 to 11, y from 1.2
  // to 4.5 becomes 1 to 5.
  EXPECT_EQ(Rect(0.5f, 1.2f, 10.2f, 3.3f).integral(), Rect(0, 1, 11, 4));
  EXPECT_EQ(Rect(-0.5f, -1.5f, 1, 1).integral(), Rect(-1, -2, 2, 2));
}

TEST(GeometryTest, AffineTransforms) {
  auto t = AffineTransform::translation(10, 20);
  EXPECT_EQ(t.apply(Point{1, 2}), Point(11, 22));
  auto s = AffineTransform::scale(2, 3);
  EXPECT_EQ(s.apply(Point{1, 2}), Point(2, 6));
  // Scale first, then translate.
  EXPECT_EQ(s.concat(t).apply(Point{1, 2}), Point(12, 26));
  // translatedBy applies the translation before the existing transform.
  EXPECT_EQ(s.translatedBy(1, 1).apply(Point{0, 0}), Point(2, 3));
  auto r = AffineTransform::rotation(std::numbers::pi_v<float> / 2);
  Point p = r.apply(Point{1, 0});
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 1, 1e-6);
  auto inv = s.concat(t).inverted();
  Point back = inv.apply(Point{12, 26});
  EXPECT_NEAR(back.x, 1, 1e-5);
  EXPECT_NEAR(back.y, 2, 1e-5);
  EXPECT_EQ(AffineTransform::scale(0, 1).inverted(), AffineTransform::scale(0, 1)) << "singular stays as is";
  // Bounding box of a rotated rectangle.
  Rect rr = r.apply(Rect{0, 0, 10, 5});
  // A quarter turn sends (x, y) to (-y, x), so x spans -5 to 0 and y 0 to 10.
  EXPECT_NEAR(rr.minX(), -5, 1e-5);
  EXPECT_NEAR(rr.width(), 5, 1e-5);
  EXPECT_NEAR(rr.height(), 10, 1e-5);
  // The flip used to draw bitmaps upright.
  AffineTransform flip{1, 0, 0, -1, 0, 100};
  EXPECT_EQ(flip.apply(Point{3, 0}), Point(3, 100));
  EXPECT_TRUE(AffineTransform::identity().isIdentity());
}

}  // namespace
}  // namespace melvo::platform
