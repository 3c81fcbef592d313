#pragma once
// The pan: begins once a finger moved kMinimumDistance points from where it went down (and
// the delegate lets it begin), changes with every move and ends when the fingers lift.
// translation(in:) is the movement since the start (or since setTranslation), velocity(in:)
// the speed of the last move in points per second of the World's clock.
// The screen-edge pan begins only for touches that start within kEdgeWidth of its edges;
// the swipe recognises a quick straight move in one of its directions.
#include "platform/ui/gesture_recognizer.h"

namespace melvo::platform {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr CGFloat kMinimumDistance = 10;

  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "PanGestureRecognizer"; }

  size_t minimumNumberOfTouches = 1;
  size_t maximumNumberOfTouches = 1000;

  // In the coordinates of the view (nullptr: the window); the direction of the movement in
  // that view.
  Point translation(const View* view) const;
  void setTranslation(const Point& translation, const View* view);
  Point velocity(const View* view) const;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

 protected:
  // Subclasses may refuse a touch sequence from its first touch (in window coordinates).
  virtual bool acceptsStart(const Point& windowPoint) const { (void)windowPoint; return true; }

 private:
  Point centroid() const;
  Point start_;      // window coordinates
  Point current_;    // window coordinates
  Point previous_;
  MonotonicTime currentTime_;
  MonotonicTime previousTime_;
  Point velocity_;   // window coordinates per second
  bool refused_ = false;
};

enum RectEdgeMask : unsigned {
  kEdgeNone = 0,
  kEdgeTop = 1u << 0,
  kEdgeLeft = 1u << 1,
  kEdgeBottom = 1u << 2,
  kEdgeRight = 1u << 3,
  kEdgeAll = 0xFu,
};

class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  static constexpr CGFloat kEdgeWidth = 20;
  using PanGestureRecognizer::PanGestureRecognizer;
  const char* className() const override { return "ScreenEdgePanGestureRecognizer"; }
  unsigned edges = kEdgeLeft;

 protected:
  bool acceptsStart(const Point& windowPoint) const override;
};

enum SwipeDirection : unsigned {
  kSwipeRight = 1u << 0,
  kSwipeLeft = 1u << 1,
  kSwipeUp = 1u << 2,
  kSwipeDown = 1u << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr CGFloat kMinimumDistance = 50;
  static constexpr Duration kMaximumDuration = std::chrono::milliseconds(500);
  using GestureRecognizer::GestureRecognizer;
  const char* className() const override { return "SwipeGestureRecognizer"; }
  unsigned direction = kSwipeRight;
  int numberOfTouchesRequired = 1;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  void check(bool final);
  Point start_;
  MonotonicTime startTime_;
};

}  // namespace melvo::platform
