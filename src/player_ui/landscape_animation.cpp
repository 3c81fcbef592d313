/*
 * Builds a hint view in code, keeps it at zero opacity and plays one timed keyframe sequence over
 * it. The nib factory creates the parts and their layout; awakeFromNib then adds the gradient and
 * hides the lot. animate brings the parts in, turns the phone sideways twice and fades everything
 * out, while disappear can cut in and restore the hidden, upright state. The keyframe and
 * completion closures hold the view weakly, so a running sequence does not keep it alive.
 */
#include "player_ui/landscape_animation.h"

#include <numbers>

#include "foundation_ui/view_extensions.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kHintWidth = 375;
constexpr pf::CGFloat kHintHeight = 300;
constexpr pf::CGFloat kHintPhoneSize = 60;
constexpr pf::CGFloat kHintArrowSize = 24;

// The parts are public pointers that stay empty in a hint made by its constructor alone, so a
// missing one is passed over.
void hintFade(const pf::ViewPtr& view, pf::CGFloat alpha) {
  if (view) view->setAlpha(alpha);
}

void hintArrows(LandscapeAnimation& hint, pf::CGFloat alpha) {
  hintFade(hint.leftArrow, alpha);
  hintFade(hint.rightArrow, alpha);
}

// The phone a quarter turn sideways, or upright.
void hintTurn(LandscapeAnimation& hint, bool sideways) {
  if (hint.centre) {
    hint.centre->setTransform(sideways ? pf::AffineTransform::rotation(static_cast<pf::CGFloat>(std::numbers::pi / 2))
                                       : pf::AffineTransform::identity());
  }
}

}  // namespace

std::shared_ptr<LandscapeAnimation> LandscapeAnimation::nibInstance() {
  return pf::NibRegistry::shared().load<LandscapeAnimation>(kNibName);
}

void LandscapeAnimation::registerNib() {
  pf::NibRegistry::shared().registerView(kNibName, [] {
    // The frame is the design size the offsets are worked out in: with the centre at (187.5, 150)
    // the phone spans x 157.5 to 217.5, and the arrows start at 123.5 and 227.5, each 10 points
    // clear of it.
    auto hint = View::make<LandscapeAnimation>(pf::Rect{0, 0, kHintWidth, kHintHeight});
    const pf::CGFloat cx = kHintWidth / 2;
    const pf::CGFloat cy = kHintHeight / 2;
    hint->centre = pf::ImageView::create({cx - kHintPhoneSize / 2, cy - kHintPhoneSize / 2, kHintPhoneSize, kHintPhoneSize});
    hint->leftArrow = pf::ImageView::create(
        {cx - kHintPhoneSize / 2 - 10 - kHintArrowSize, cy - kHintArrowSize / 2, kHintArrowSize, kHintArrowSize});
    hint->rightArrow =
        pf::ImageView::create({cx + kHintPhoneSize / 2 + 10, cy - kHintArrowSize / 2, kHintArrowSize, kHintArrowSize});
    hint->title = pf::Label::create({20, cy + kHintPhoneSize / 2 + 16, kHintWidth - 40, 20});
    hint->title->setTextAlignment(pf::TextAlignment::Center);
    hint->title->setTextColor(pf::Color::whiteColor());
    for (const pf::ViewPtr& part : std::vector<pf::ViewPtr>{hint->leftArrow, hint->rightArrow, hint->centre, hint->title}) {
      // Width and height are not flexible, so resizing the hint moves the parts but keeps their
      // sizes.
      part->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
      hint->addSubview(part);
    }
    return hint;
  });
}

void LandscapeAnimation::awakeFromNib() {
  View::awakeFromNib();
  ViewExtension::addGradiant(*this, {pf::Color::blackColor().withAlpha(0.8f), pf::Color::blackColor().withAlpha(0)},
                             ViewExtension::Point::top(), ViewExtension::Point::bottom(), 0, false);
  resetAndHideAll();
}

// Also undoes the phone's turn, since the sequence may be cut off while it lies sideways; the next
// run then starts from upright.
void LandscapeAnimation::resetAndHideAll() {
  for (const pf::ViewPtr& part : std::vector<pf::ViewPtr>{leftArrow, rightArrow, centre, title}) {
    if (part) part->setAlpha(0);
  }
  setAlpha(0);
  if (centre) centre->setTransform(pf::AffineTransform::identity());
}

void LandscapeAnimation::disappear() {
  layer().removeAllAnimations();
  resetAndHideAll();
}

void LandscapeAnimation::animate() {
  std::weak_ptr<LandscapeAnimation> weak = std::static_pointer_cast<LandscapeAnimation>(shared());
  // Each keyframe lasts one step and acts only while the hint still exists.
  const auto key = [weak](double start, void (*change)(LandscapeAnimation&)) {
    // Start and length are fractions of the whole: key(6) begins at 6/22 of 11 seconds, so 3
    // seconds in, and lasts half a second. kSteps has to be floating point, as 1 / kSteps would be
    // 0 with an integer.
    View::addKeyframe(start / kSteps, 1 / kSteps, [weak, change] {
      if (auto self = weak.lock()) change(*self);
    });
  };
  View::animateKeyframes(
      kDuration, kDelay, pf::kKeyframeCalculationCubic,
      [key] {
        key(0, [](LandscapeAnimation& h) { h.setAlpha(1); });
        key(1, [](LandscapeAnimation& h) { hintFade(h.centre, 1); });
        key(2, [](LandscapeAnimation& h) {
          hintArrows(h, 1);
          hintFade(h.title, 1);
        });
        key(4, [](LandscapeAnimation& h) { hintArrows(h, 0); });
        // Sideways by 3.5 seconds, held until 5, upright again by 5.5.
        key(6, [](LandscapeAnimation& h) { hintTurn(h, true); });
        key(10, [](LandscapeAnimation& h) { hintTurn(h, false); });
        key(12, [](LandscapeAnimation& h) { hintArrows(h, 1); });
        key(14, [](LandscapeAnimation& h) { hintArrows(h, 0); });
        key(16, [](LandscapeAnimation& h) { hintTurn(h, true); });
        // Fades out from 10 to 10.5 seconds, so the last half second of the 11 shows nothing.
        key(20, [](LandscapeAnimation& h) {
          hintFade(h.title, 0);
          hintFade(h.centre, 0);
          h.setAlpha(0);
        });
      },
      [weak](bool) {
        // No keyframe reverses the second turn; the phone is set upright here, after the fade-out
        // in a full run.
        if (auto self = weak.lock()) hintTurn(*self, false);
      });
}

}  // namespace melvo
