// Tilt following of the player's video, the rotate-to-landscape hint, the status bar and the
// click of a module header.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "analytics/tracking_dict.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/av/player_layer.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/application.h"
#include "player_ui/landscape_animation.h"
#include "player_ui/lyrics_views_port.h"
#include "player_ui/player_tilt.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"

namespace melvo {

namespace {

namespace pf = platform;

double tiltRadians(double degrees) { return degrees / player_tilt::kDegreesPerRadian; }

}  // namespace

double player_tilt::displayAngle(const pf::Acceleration3& gravity, double sticky, double lastAngle) {
  // Only the pull within the screen's plane counts; z is left out.
  const double gx = gravity.x;
  const double gy = gravity.y;
  // Below about 0.32 g in the plane the direction is mostly noise, so the last angle decides: 50
  // degrees becomes a quarter turn, 40 becomes 0, 200 becomes three quarters.
  if (gx * gx + gy * gy < 0.1) {
    const double c = lastAngle * kDegreesPerRadian;
    if (c >= 45 && c <= 180) return kQuarterTurn;
    if (c > 180 && c < 315) return kThreeQuarterTurn;
    return 0;
  }
  // Maps gravity to 0...360 degrees: straight down the screen (0, -1) gives 360, (-1, 0) gives 90,
  // (1, 0) gives 270. Upright therefore lies on the seam, which is why the next test looks at both
  // ends.
  const double phi = (std::atan2(gx, gy) + std::numbers::pi) * kDegreesPerRadian;
  const double s = sticky;
  if (phi > 360 - s || phi < s) return 0;
  if (phi < 180 && phi > 90 - s) return kQuarterTurn;
  if (phi >= 180 && phi < 270 + s) return kThreeQuarterTurn;
  // Stretches the span between the sticky zones over the full quarter, so the video doesn't jump
  // on leaving a zone. With sticky 10, a tilt of 10 gives 0, 30 gives about 25.7 and 80 gives 90.
  // `sticky` has to stay below 45, or the divisor reaches zero.
  if (phi <= 90 - s) return tiltRadians((phi - s) * 90 / (90 - 2 * s));
  // The mirror case: with sticky 10, 280 gives 270 and 350 gives 360, the same picture as the 0
  // returned beyond it.
  return tiltRadians(270 + (phi - 270 - s) * 90 / (90 - 2 * s));
}

player_tilt::LayerGeometry player_tilt::layerGeometry(const pf::Rect& frame, double angle) {
  const double d = angle * kDegreesPerRadian;
  double zoom = 1;
  if (d >= 0 && d <= 360) {
    // Zoom rises and falls once per quarter: 22.5 and 67.5 degrees both give 1.3. A full turn
    // counts as the end of the fourth quarter and gives 1; an angle outside 0...360 keeps 1.
    const double q = std::min(3.0, std::floor(d / 90));
    const double r = d - q * 90;
    zoom = r <= 45 ? 1 + (kMaximumZoom - 1) * r / 45 : kMaximumZoom - (kMaximumZoom - 1) * (r - 45) / 45;
  }
  const double w = frame.width();
  const double h = frame.height();
  const double c = std::abs(std::cos(angle));
  const double s = std::abs(std::sin(angle));
  LayerGeometry geometry;
  geometry.rotation = pf::AffineTransform::rotation(static_cast<pf::CGFloat>(angle));
  // A 320 x 180 frame becomes 180 x 320 at a quarter turn, which the rotation lays back over 320 x
  // 180; at 45 degrees both sides are about 566.
  geometry.size = {static_cast<pf::CGFloat>((c * w + s * h) * zoom), static_cast<pf::CGFloat>((s * w + c * h) * zoom)};
  geometry.zoom = zoom;
  return geometry;
}

// ---------------------------------------------------------------- tilt following

void VideoPlayerVC::addGyroTo(const std::shared_ptr<pf::Layer>& layer, const pf::ViewPtr&, const pf::Rect& frame) {
  if (!layer || !motionManager->isGyroAvailable || !motionManager->isDeviceMotionAvailable) return;
  gyroLayer = layer;
  motionManager->deviceMotionUpdateInterval = kMotionInterval;
  std::weak_ptr<VideoPlayerVC> weak = selfPtr();
  std::weak_ptr<pf::Layer> weakLayer = layer;
  // The handler holds player and layer weakly, so running updates keep neither alive. `frame` is a
  // copy of the upright frame: sizing from the layer's current bounds would build each turn on the
  // last one.
  motionManager->startDeviceMotionUpdates([weak, weakLayer, frame](const pf::DeviceMotion& motion) {
    auto self = weak.lock();
    auto target = weakLayer.lock();
    if (!self || !target) return;
    const double angle = player_tilt::displayAngle(motion.gravity, self->stickyAngle, self->currentAngle);
    // Becomes the next update's last angle, which a phone lying flat falls back on.
    self->currentAngle = angle;
    self->setControlsSideAndUpdate(angle);
    const auto geometry = player_tilt::layerGeometry(frame, angle);
    const pf::Rect bounds = target->bounds();
    // Size goes through the bounds and the turn through the transform, because a rotated layer's
    // frame is only its bounding box.
    target->setBounds({bounds.origin, geometry.size});
    target->setTransform(geometry.rotation);
    // The pictures are made for the part the turned layer shows, not the upright one's.
    if (auto* video = dynamic_cast<pf::PlayerLayer*>(target.get()); video && !(bounds.size == geometry.size)) {
      video->boundsChanged();
    }
  });
}

void VideoPlayerVC::removeGyroTo(const std::shared_ptr<pf::Layer>& layer, const pf::ViewPtr&) {
  if (!motionManager->isGyroAvailable || !motionManager->isDeviceMotionAvailable) return;
  // Stopped before the reset, so that no later update turns the layer again.
  motionManager->stopDeviceMotionUpdates();
  if (layer) layer->setTransform(pf::AffineTransform::identity());
  gyroLayer.reset();
  // Without a turning video the player stands upright again.
  controlsSide = 0;
  // Cleared so that a flat phone starts from upright the next time. The status bar and landscape
  // controls are not touched here.
  currentAngle = 0;
}

void VideoPlayerVC::setControlsSideAndUpdate(double angle) {
  // Exact comparison works because displayAngle returns these very constants when it snaps.
  const bool quarter = angle == player_tilt::kQuarterTurn;
  const bool threeQuarters = angle == player_tilt::kThreeQuarterTurn;
  if (quarter || threeQuarters) {
    controlsSide = quarter ? 2 : 3;
    // Checked first because this runs on every motion update; the stored flag also keeps the hint
    // from playing later.
    if (!pf::UserDefaults::standard().boolean(kViewedInLandscapeKey)) {
      pf::UserDefaults::standard().set(kViewedInLandscapeKey, true);
    }
    // A screen without the hint skips it.
    if (auto hint = getLandscapeAnimationView()) hint->disappear();
    hideStatusBar = true;
    setVideoArtistViewHidden(true);
    enterFullscreen();
  } else if (angle == 0) {
    controlsSide = 0;
    hideStatusBar = false;
    hideLanscapeControls();
    setVideoArtistViewHidden(false);
  } else {
    // Part-way through a turn the landscape controls stay away until the angle snaps. 30 degrees
    // gives side 0, 180 gives side 1.
    controlsSide = angle > player_tilt::kQuarterTurn && angle < player_tilt::kThreeQuarterTurn ? 1 : 0;
    hideStatusBar = true;
    hideLanscapeControls();
    setVideoArtistViewHidden(true);
  }
  setNeedsStatusBarAppearanceUpdate();
  if (lyricsView) lyricsView->keepClearOfStatusBar();
}

void VideoPlayerVC::showLandscapeHintIfNeeded() {
  // Without a hint view the played flag stays unset, so a later call can still play it.
  if (landscapeHintPlayed || !landscapeAnimation) return;
  if (pf::UserDefaults::standard().boolean(kViewedInLandscapeKey)) return;
  landscapeHintPlayed = true;
  landscapeAnimation->animate();
}

// ---------------------------------------------------------------- the module header's click

void VideoPlayerVC::clickedWithHeader(const Value& header) {
  const Value* extra = Util::get(header, "extra_data");
  const bool hasExtra = extra != nullptr && extra->is_object();
  // A missing or non-string entry reads as empty text, so the fields below need no checks of their
  // own.
  const auto text = [&](const char* key) {
    const Value* v = hasExtra ? Util::get(*extra, key) : nullptr;
    return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
  };
  const Value name(text("logo_text"));
  Value entity{{"entity_name", name},
               {"entity_type", "button"},
               {"entity_id", name.get<std::string>().empty() ? std::string() : Util_n::getEntityIDFromEntityName(&name)}};
  // The playing item is attached only while the player is the screen in front; otherwise an empty
  // object goes along.
  const Value item = Util_n::currentVC().get() == this ? PlayerLogic::singleton().getNowPlaying() : Value::object();
  Value extraInfo = Value::object();
  if (hasExtra) {
    extraInfo["partner_app_installed"] = pf::Application::shared().canOpenURL(text("app_link")) ? "true" : "false";
    extraInfo["partner_name"] = text("partner_id");
  }
  Value dict = Util_n::appendBottomSourceToDict(nullptr, &header, &item, this);
  // A reference into `dict`, so the writes below land in what is tracked. An absent "bot_src" is
  // inserted as null and then made an object.
  Value& bottom = dict["bot_src"];
  if (!bottom.is_object()) bottom = Value::object();
  bottom["extraInfo"] = extraInfo;
  // Copied last, so the button's name, type and id win over entries of the same key already in the
  // source.
  for (auto it = entity.begin(); it != entity.end(); ++it) bottom[it.key()] = it.value();
  Util_n::trackPageView(kClickEvent, dict);
}

}  // namespace melvo
