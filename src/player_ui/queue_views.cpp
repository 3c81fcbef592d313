/*
 * Builds and drives two views that are told their state from outside: neither reads the queue or
 * the autoplay setting itself. The header creates its parts without frames and only colours them,
 * so setMargins has to run before they have a place; a tap goes to the player logic, and setSwitch
 * shows the outcome. The removal bar places its button at creation; setCount then picks the
 * button's title and colours, show and hide fade the bar, and a tap goes to the player screen,
 * which ends the editing.
 */
#include "player_ui/queue_views.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/animation.h"
#include "platform/ui/control.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"
#include "shell/framework_images.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr int kAutoplayTitleWeight = 3;
constexpr double kAutoplayIconSize = 28;

// Layout is computed in double and narrowed here explicitly, because braced frames accept no
// implicit narrowing.
pf::CGFloat queueF(double v) { return static_cast<pf::CGFloat>(v); }

}  // namespace

// ---------------------------------------------------------------- the autoplay header

AutoplayHeader::AutoplayHeader(const pf::Rect& frame) : Button(frame) {}

std::shared_ptr<AutoplayHeader> AutoplayHeader::create(const pf::Rect& frame) {
  return View::make<AutoplayHeader>(frame);
}

void AutoplayHeader::didCreate() {
  Button::didCreate();
  icon = pf::ImageView::create();
  icon->setImage(shell_images::templateImage(kIconImage));
  label = pf::Label::create();
  label->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  label->setFont(Font_n::size(15, kAutoplayTitleWeight));
  label->setText(kTitle);
  toggleSwitch = std::make_shared<pf::Switch>();
  toggleSwitch->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
  bevel = pf::View::create();
  bevel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  // With touches off on the parts, a tap anywhere lands on the header button. A switch that took
  // touches would flip by itself, without the action added below.
  for (const pf::ViewPtr& v : {pf::ViewPtr(icon), pf::ViewPtr(label), pf::ViewPtr(toggleSwitch), bevel}) {
    v->setUserInteractionEnabled(false);
    addSubview(v);
  }
  // Runs after the loop because it dereferences all four parts.
  updateUIMode();
  // The switch follows the setting through "Player.autoplayChange".
  addAction([](pf::Control&) { PlayerLogic::singleton().handleAutoplayTap(); }, pf::kControlEventTouchUpInside);
}

void AutoplayHeader::updateUIMode() {
  icon->setTintColor(Styles_n::itemTitleColor());
  label->setTextColor(Styles_n::itemTitleColor());
  toggleSwitch->setTintColor(Styles_n::switchBorders());
  toggleSwitch->setOnTintColor(Styles_n::highlightColor());
  bevel->setBackgroundColor(Styles_n::subtleColor());
}

void AutoplayHeader::setMargins(double m) {
  const double w = bounds().width();
  const double h = bounds().height();
  icon->setFrame({queueF(m - 6), queueF(std::ceil((h - kAutoplayIconSize) / 2)), queueF(kAutoplayIconSize),
                  queueF(kAutoplayIconSize)});
  // The label ends 84 points short of the right margin, which leaves room for the switch. With m =
  // 20 and bounds of 375 x 96 the icon sits at (14, 34), and the label starts at x 44, is 227 wide
  // and ends at 271; the switch ends at 355.
  label->setFrame({queueF(m + 24), 18, queueF(w - 2 * m - 24 - 84), queueF(h - 38)});
  const pf::Size s = pf::Switch::kSize;
  toggleSwitch->setFrame({queueF(w - m - s.width), queueF(s.height / 2 + 16), s.width, s.height});
  // Hangs from the label's frame, so the label has to be placed first: at height 96 the label ends
  // at y 76 and the line starts at 80.
  bevel->setFrame({queueF(m), label->frame().maxY() + 4, queueF(w - 2 * m), 2});
}

void AutoplayHeader::setSwitch(bool on, bool animated) { toggleSwitch->setOn(on, animated); }

// ---------------------------------------------------------------- the removal bar

VPlayerEditingControls::VPlayerEditingControls(const pf::Rect& frame) : View(frame) {}

std::shared_ptr<VPlayerEditingControls> VPlayerEditingControls::create(const pf::Rect& frame) {
  return View::make<VPlayerEditingControls>(frame);
}

double VPlayerEditingControls::height() { return kBarHeight + VPlayerControls::bottomSafeArea(); }

void VPlayerEditingControls::didCreate() {
  View::didCreate();
  setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  setBackgroundColor(Styles_n::bgColor());
  remove = Styles_n::newAlertButton();
  const double bh = remove->frame().height();
  // Centred in kBarHeight rather than in the bounds, which keeps the button clear of the bottom
  // safe area. The styled button's own height is kept: at 44 high in a bar 375 wide it lands at x
  // 83, y 24.
  remove->setFrame({queueF(std::ceil((bounds().width() - kButtonWidth) / 2)), queueF(std::floor((kBarHeight - bh) / 2)),
                    queueF(kButtonWidth), queueF(bh)});
  remove->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  remove->addTarget(std::static_pointer_cast<VPlayerEditingControls>(shared()), &VPlayerEditingControls::removeTapped,
                    pf::kControlEventTouchUpInside);
  addSubview(remove);
  // Gives the button its first title and colours, so it needs `remove` to exist already.
  setCount(0);
  bevel = pf::View::create({0, 0, bounds().width(), 0.5f});
  bevel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  bevel->setBackgroundColor(Styles_n::bevelColor());
  addSubview(bevel);
}

void VPlayerEditingControls::setCount(std::size_t count) {
  currentCount_ = count;
  if (count == 0) {
    remove->setTitle(std::string(kCancelTitle));
    applyCancelColors();
    return;
  }
  char title[32];
  // The cast matches the %i of the format, which takes an int and not a size_t. The longest int
  // still fits the 32 bytes; a count of 3 gives "Remove 3".
  std::snprintf(title, sizeof title, kRemoveTitle, static_cast<int>(count));
  remove->setTitle(std::string(title));
  remove->setTitleColor(pf::Color::whiteColor());
  const pf::Color alert = Styles_n::alertColor();
  remove->setBackgroundImage(Util_n::imageFromColor(alert), pf::kControlStateNormal);
  // A colour without a tap variant is used for the pressed state too.
  remove->setBackgroundImage(Util_n::imageFromColor(Styles_n::tapColor(alert).value_or(alert)),
                             pf::kControlStateHighlighted);
}

void VPlayerEditingControls::applyCancelColors() {
  remove->setTitleColor(Styles_n::fillColor());
  const pf::Color subtle = Styles_n::subtleColor();
  remove->setBackgroundImage(Util_n::imageFromColor(subtle), pf::kControlStateNormal);
  remove->setBackgroundImage(Util_n::imageFromColor(Styles_n::tapColor(subtle).value_or(subtle)),
                             pf::kControlStateHighlighted);
}

void VPlayerEditingControls::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  // The count check keeps a change of look during a selection from painting "Remove" in the Cancel
  // colours.
  if (currentCount_ == 0) applyCancelColors();
}

void VPlayerEditingControls::show() {
  // A new bar already counts as shown, so this does nothing until hide() has run once.
  if (!isHidden_) return;
  // Flipped before the fade starts, since the completion of a hide still in progress reads it.
  isHidden_ = false;
  setUserInteractionEnabled(true);
  std::weak_ptr<pf::View> weak = shared();
  pf::View::animate(kFade, 0, pf::kAnimationCurveLinear, [weak] {
    if (auto bar = weak.lock()) bar->setAlpha(1);
  });
}

void VPlayerEditingControls::hide() {
  if (isHidden_) return;
  isHidden_ = true;
  std::weak_ptr<VPlayerEditingControls> weak = std::static_pointer_cast<VPlayerEditingControls>(shared());
  pf::View::animate(
      kFade, 0, pf::kAnimationCurveLinear,
      [weak] {
        if (auto bar = weak.lock()) bar->setAlpha(0);
      },
      // A bar shown again before the fade ended keeps taking touches.
      [weak](bool) {
        if (auto bar = weak.lock(); bar && bar->isHidden_) bar->setUserInteractionEnabled(false);
      });
}

void VPlayerEditingControls::removeTapped() {
  if (auto player = std::dynamic_pointer_cast<VideoPlayerVC>(MelvoSDKDelegate::doorway().getPlayerVC())) {
    // Both looks of the button end here with false; "Cancel" differs only in that nothing is
    // selected.
    player->endBulkEditingViaCancel(false);
  }
}

}  // namespace melvo
