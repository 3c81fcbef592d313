#pragma once
// The arithmetic of tilt following: the phone's gravity turned into the angle the video is
// shown at, and the size and rotation of the video layer at that angle.
#include "platform/device/motion.h"
#include "platform/graphics/geometry.h"

namespace melvo::player_tilt {

inline constexpr double kDegreesPerRadian = 57.2957795131;
inline constexpr double kQuarterTurn = 1.5707963267948966;
inline constexpr double kThreeQuarterTurn = 4.71238898038469;
inline constexpr double kMaximumZoom = 1.6;

// The display angle in radians. Upright within `sticky` degrees shows straight; from `sticky`
// to 90 - `sticky` degrees of tilt the video turns continuously to a quarter turn (or down from
// a full turn to three quarters the other way) and snaps beyond. A phone lying flat keeps the
// last angle, snapped to 0, a quarter or three quarters.
double displayAngle(const platform::Acceleration3& gravity, double sticky, double lastAngle);

struct LayerGeometry {
  platform::AffineTransform rotation;
  platform::Size size;
  double zoom = 1;
};
// The rotated bounding box of `frame`, zoomed so that the turned video keeps covering its
// area (1.0 at each quarter turn, 1.6 half-way between).
LayerGeometry layerGeometry(const platform::Rect& frame, double angle);

}  // namespace melvo::player_tilt
