/*
 * Draws messages over the app: toasts that slide in and leave by themselves, alert boxes with
 * buttons, and a download bar at the top. A toast goes from simpleAlert through showSimpleAlert to
 * a timer set by scheduleDismiss, then out through dismissAlert, whose last step shows a toast
 * asked for meanwhile. Toasts share one box, one lifetime (`timer`) and one waiting place, and
 * simpleAlertShowing and simpleAlertAnimating decide whether a new one slides in, replaces the
 * text or waits. Timers and animation steps look the object up through getSingleton instead of
 * holding a pointer to it.
 */
#include "dialogs/app_alert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/colors.h"
#include "content/record_reading.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/view_factory.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "shell/legacy_base_view_controller.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

// Tags kept under "group" in a waiting entry; doNextAnimation compares them to pick what to show.
const char* const alertGroup_simple = "simple";
const char* const alertGroup_playerBadge = "playerBadge";

namespace {

namespace pf = platform;

constexpr std::uint32_t kAlertErrorColor = 0xFF814A;
constexpr std::uint32_t kAlertNeutralColor = 0x3E3E3E;
constexpr std::uint32_t kAlertSubtleTextColor = 0xA9A9A9;
constexpr std::uint32_t kVeilColor = 0xF6F6F6;
constexpr float kToastSidePad = 21;
constexpr float kToastTopPad = 17;
constexpr float kToastCornerRadius = 25;
constexpr float kToastAlpha = 0.96f;
constexpr float kButtonRowHeight = 48;
constexpr float kCacheBarLineHeight = 1.5f;
constexpr double kFlipDuration = 0.3;

pf::Color typeColor(int type) {
  if (type == AppAlertError) return pf::Color::fromInt(kAlertErrorColor);
  if (type == AppAlertConfirmation) return Styles_n::highlightColor();
  return pf::Color::fromInt(kAlertNeutralColor);
}

// The window of the application object; the key window before start-up.
std::shared_ptr<pf::Window> appWindow() {
  if (auto window = MelvoSDKDelegate::doorway().window) return window;
  return pf::Application::shared().keyWindow();
}

}  // namespace

// A timer left running would fire after the object is gone.
AppAlert::~AppAlert() { cancelDismissals(); }

AppAlert& AppAlert::getSingleton() { return platform::World::current().service<AppAlert>(); }

float AppAlert::statusGap() { return static_cast<float>(MelvoVC::statusBarHeight()); }

// Fired timers stay in the list until the next schedule or cancel, so only valid ones are counted.
std::size_t AppAlert::scheduledDismissals() const {
  return static_cast<std::size_t>(std::count_if(dismissTimers_.begin(), dismissTimers_.end(),
                                                [](const auto& t) { return t && t->isValid(); }));
}

// The lifetime is read here, once the toast has settled, so the slide or flip before it does not
// use any of it up.
void AppAlert::scheduleDismiss() {
  dismissTimers_.erase(std::remove_if(dismissTimers_.begin(), dismissTimers_.end(),
                                      [](const auto& t) { return !t || !t->isValid(); }),
                       dismissTimers_.end());
  dismissTimers_.push_back(pf::Timer::scheduled(timer, false, [](pf::Timer&) { AppAlert::getSingleton().dismissAlert(); }));
}

void AppAlert::cancelDismissals() {
  // The list is emptied before the timers are stopped, so it is already in its final state if
  // stopping one leads back here.
  auto timers = std::move(dismissTimers_);
  dismissTimers_.clear();
  for (auto& t : timers) {
    if (t) t->invalidate();
  }
}

// ---------------------------------------------------------------- toasts

void AppAlert::simpleAlert(const std::string& text, int type) { simpleAlert(text, type, nullptr); }

// Reads titleStr, which simpleAlert must set first; `w` and `h` are the text's size without
// padding.
std::shared_ptr<pf::Label> AppAlert::makeToastLabel(float w, float h) const {
  auto label = pf::Label::create({kToastSidePad, kToastTopPad, w, h});
  label->setNumberOfLines(0);
  label->setTextAlignment(pf::TextAlignment::Center);
  label->setAttributedText(titleStr);
  return label;
}

void AppAlert::simpleAlert(const std::string& text, int type, const pf::ViewControllerPtr& /*vc*/) {
  // Nothing to say: no box.
  if (text.empty()) return;
  // The box is built once and used again for later toasts. Its button follows the box's size, so a
  // tap can dismiss the toast before its time.
  if (!simpleAlertView) {
    simpleAlertView = pf::View::create();
    auto tap = pf::Button::create(simpleAlertView->bounds());
    tap->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    tap->addAction([](pf::Control&) { AppAlert::getSingleton().dismissAlert(); }, pf::kControlEventTouchUpInside);
    simpleAlertView->addSubview(tap);
  }
  // While a toast leaves, a new one waits in a single place: if A and then B are asked for during
  // the exit, only B follows. The lifetime is not part of the entry; it stays in `timer`.
  if (simpleAlertAnimating) {
    nextAlert = Value{{"group", alertGroup_simple}, {"title", text}, {"type", type}};
    return;
  }
  if (timer == 0) timer = kDefaultLifetime;

  const pf::Color box = typeColor(type);
  // White at 0.9 on the neutral grey; at full strength on the error's orange and on the
  // confirmation's teal, where 0.9 would read under 2:1.
  const pf::Color textColor =
      type == AppAlertError || type == AppAlertConfirmation ? pf::Color::whiteColor() : pf::Color::whiteColor().withAlpha(0.9f);
  pf::TextAttributes attributes;
  attributes.font = Font::normalFont(14);
  attributes.foregroundColor = textColor;
  titleStr = pf::AttributedString(text, attributes);
  // Rounding up keeps a fraction of a point from forcing a line break. A text 120.3 wide and 17
  // high gives w = 121 and a box of 163 by 51; in an app width of 400 it starts at ceil(118.5) =
  // 119.
  const float w = std::min(std::ceil(Util::attributedStringWidth(titleStr)), kToastMaxTextWidth);
  const float h = Util::multilineAttributedStringHeight(titleStr, kToastMaxTextWidth);

  simpleAlertStartY = kToastTop;
  const float boxWidth = w + 2 * kToastSidePad;
  const float boxHeight = h + 2 * kToastTopPad;
  const float appWidth = static_cast<float>(Util::getAppWidth());
  // A fresh toast starts from its place; one replaced in place keeps its slide offset.
  if (!simpleAlertShowing) simpleAlertView->setTransform(pf::AffineTransform::identity());
  simpleAlertView->setUntransformedFrame({std::ceil((appWidth - boxWidth) / 2), simpleAlertStartY, boxWidth, boxHeight});
  simpleAlertView->setBackgroundColor(box);
  auto& layer = simpleAlertView->layer();
  layer.setCornerRadius(kToastCornerRadius);
  // Half a point is one pixel on a 2x screen; other scales get a full point.
  layer.setBorderWidth(pf::Screen::main().scale() == 2 ? 0.5f : 1.0f);
  layer.setBorderColor(pf::Color::blackColor().withAlpha(0.17f));
  layer.setShadowColor(pf::Color::blackColor().withAlpha(0.21f));
  layer.setShadowOffset({0, 2});
  layer.setShadowOpacity(1);
  layer.setShadowRadius(1);
  // Opaque: at the alert box's 0.96 the row text under a toast showed through its colour.
  simpleAlertView->setAlpha(1);

  if (simpleAlertShowing) {
    // A toast already up flips to the new text in place, and its time starts again when the flip
    // ends. A slide still running is not stopped and sets a timer at its own end too; the first to
    // fire dismisses the toast and cancels the other.
    cancelDismissals();
    auto boxView = simpleAlertView;
    auto oldLabel = simpleAlertLabel;
    simpleAlertLabel = makeToastLabel(w, h);
    auto newLabel = simpleAlertLabel;
    pf::View::transition(
        boxView, kFlipDuration, pf::kAnimationTransitionFlipFromBottom,
        [boxView, oldLabel, newLabel] {
          if (oldLabel) oldLabel->removeFromSuperview();
          boxView->addSubview(newLabel);
        },
        [](bool) { AppAlert::getSingleton().scheduleDismiss(); });
    return;
  }
  // The exit takes only the box off the window, so the last toast's label is still inside it.
  if (simpleAlertLabel) simpleAlertLabel->removeFromSuperview();
  simpleAlertLabel = makeToastLabel(w, h);
  simpleAlertView->addSubview(simpleAlertLabel);
  // The key window, else the application object's window (a host that has not shown it yet).
  auto window = pf::Application::shared().keyWindow();
  if (!window) window = MelvoSDKDelegate::doorway().window;
  if (!window) {
    // With no window at all there is no toast; nothing waits for it.
    platform::logDebug("dialogs", "toast skipped: no key window");
    return;
  }
  window->addSubview(simpleAlertView);
  simpleAlertShowing = true;
  showSimpleAlert();
}

void AppAlert::showSimpleAlert() {
  auto box = simpleAlertView;
  if (!box) return;
  // The slide of an earlier toast that left before its end does not move or time this one.
  const std::uint64_t slide = ++slideGeneration_;
  // The frame stays put and a transform does the moving, with an overshoot that settles: for a box
  // 51 high and a status gap of 20, d is 71 and the offsets run 83, 65, 77, 73. The height comes
  // from bounds(), which a transform does not change.
  const float d = box->bounds().height() + statusGap();
  auto step = [box](float ty) { return [box, ty] { box->setTransform(pf::AffineTransform::translation(0, ty)); }; };
  // Checked after each leg: once a later slide or a dismissal has raised the counter, this slide
  // stops and starts no lifetime.
  auto current = [slide] { return AppAlert::getSingleton().slideGeneration_ == slide; };
  pf::View::animate(0.15, step(d + 12), [d, step, current](bool) {
    if (!current()) return;
    pf::View::animate(0.15, step(d - 6), [d, step, current](bool) {
      if (!current()) return;
      pf::View::animate(0.2, step(d + 6), [d, step, current](bool) {
        if (!current()) return;
        pf::View::animate(0.2, step(d + 2), [current](bool) {
          if (current()) AppAlert::getSingleton().scheduleDismiss();
        });
      });
    });
  });
}

void AppAlert::dismissAlert() {
  // Done even when no exit starts below, so no older timer is left to cut the next toast short.
  cancelDismissals();
  if (!simpleAlertView) return;
  // One exit at a time: a second one's end would take away the toast the first one's end shows.
  // A toast asked for before this dismissal and waiting behind the exit is over with it: a wait
  // toast whose reply came while another toast left would otherwise show after the reply, over
  // what it brought, for the whole of its long lifetime.
  if (simpleAlertAnimating) {
    if (nextAlert && Util::checkAndReturnString(Util::get(*nextAlert, "group")) == alertGroup_simple) {
      nextAlert.reset();
      // The lifetime may have been set for the dropped toast and must not pass to another.
      timer = kDefaultLifetime;
    }
    return;
  }
  // A toast taken away while it still slides in: the rest of its slide times no dismissal of
  // whatever shows next.
  ++slideGeneration_;
  simpleAlertAnimating = true;
  auto box = simpleAlertView;
  // Both legs are measured from this centre: 12 down, then up past it. For the box 51 high with a
  // gap of 20, `rise` is 83, which undoes the slide's final 73 and goes 10 further. The centre is
  // not put back, since simpleAlert sets the whole frame anew.
  const pf::Point c = box->center();
  const float rise = box->bounds().height() + statusGap() + 12;
  pf::View::animate(
      0.3, 0, pf::kAnimationCurveEaseOut, [box, c] { box->setCenter({c.x, c.y + 12}); },
      [box, c, rise](bool) {
        pf::View::animate(0.15, [box, c, rise] { box->setCenter({c.x, c.y - rise}); },
                          [box](bool) {
                            AppAlert& layer = AppAlert::getSingleton();
                            box->removeFromSuperview();
                            // Both flags must be down before the waiting toast is shown. With
                            // simpleAlertAnimating still up, simpleAlert would only queue it
                            // again; with simpleAlertShowing up, it would flip a box that has left
                            // the window.
                            layer.simpleAlertShowing = false;
                            layer.simpleAlertAnimating = false;
                            box->setTransform(pf::AffineTransform::identity());
                            if (layer.nextAlert) layer.doNextAnimation(*layer.nextAlert);
                          });
      });
  // Reset as the exit begins, not in its last step, so a lifetime set for a toast asked for during
  // the exit is still there when that toast shows.
  timer = kDefaultLifetime;
}

// An unknown group does nothing. A type or count that is missing or not a number becomes 0.
void AppAlert::doNextAnimation(const Value& entry) {
  const std::string group = Util::checkAndReturnString(Util::get(entry, "group"));
  if (group == alertGroup_simple) {
    const std::string title = Util::checkAndReturnString(Util::get(entry, "title"));
    const Value* type = Util::get(entry, "type");
    const int code = type != nullptr && type->is_number() ? type->get<int>() : 0;
    simpleAlert(title, code);
    // `entry` can refer to the value inside nextAlert, so the reset comes after its last use.
    nextAlert.reset();
  } else if (group == alertGroup_playerBadge) {
    const Value* count = Util::get(entry, "count");
    showPlayerBadge(count != nullptr && count->is_number() ? count->get<int>() : 0);
    nextBadge.reset();
  }
}

// ---------------------------------------------------------------- action alerts

void AppAlert::actionAlert(const std::string& title, const std::string& subtitle, const Value& buttons, int type) {
  // One alert at a time: a second request is dropped, not queued, until the first one's exit has
  // ended and let go of its views.
  if (actionAlertView && actionFill) return;
  const pf::Color color = typeColor(type);
  pf::TextAttributes titleStyle;
  titleStyle.font = Font::normalFont(15);
  titleStyle.foregroundColor = pf::Color::whiteColor();
  pf::TextAttributes subtitleStyle;
  subtitleStyle.font = Font::normalFont(13);
  subtitleStyle.foregroundColor = pf::Color::fromInt(kAlertSubtleTextColor);
  // Without buttons a single one is supplied; having no selector, it just dismisses. This also
  // keeps `n` above 0 for the division below.
  Value specs = Util::isNonEmptyArray(buttons) ? buttons : Value::array({Value{{"label", kOkayLabel}, {"highlight", "0"}}});

  const pf::AttributedString titleText(title, titleStyle);
  const pf::AttributedString subtitleText(subtitle, subtitleStyle);
  const float tH = Util::multilineAttributedStringHeight(titleText, kToastMaxTextWidth);
  const float sH = Util::multilineAttributedStringHeight(subtitleText, kToastMaxTextWidth);
  // 59.5 is the header's extra 25.5 plus 17 above and 17 below the subtitle. With tH 18 and sH 32
  // the height is ceil(157.5) = 158: the header ends at 43.5, the subtitle runs from 60.5 to 92.5
  // and the buttons start at 110.
  const float H = std::ceil(tH + 59.5f + sH + kButtonRowHeight);
  const float W = kActionAlertWidth;
  const float appWidth = static_cast<float>(Util::getAppWidth());
  const float screenHeight = static_cast<float>(Util::getScreenHeight());

  auto box = pf::View::create({std::floor((appWidth - W) / 2), std::floor((screenHeight - H) / 2), W, H});
  box->setBackgroundColor(pf::Color::whiteColor());
  box->layer().setCornerRadius(6);
  box->layer().setShadowColor(pf::Color::blackColor().withAlpha(0.21f));
  box->layer().setShadowOffset({0, 2});
  box->layer().setShadowOpacity(1);
  box->layer().setShadowRadius(1);
  box->setAlpha(0);

  auto veil = pf::View::create({0, 0, appWidth, screenHeight});
  veil->setBackgroundColor(pf::Color::fromInt(kVeilColor, 0.62f));
  veil->setAlpha(0);

  const float headerHeight = tH + 25.5f;
  auto headerLabel = pf::Label::create({0, 0, W, headerHeight});
  headerLabel->setBackgroundColor(color);
  headerLabel->setNumberOfLines(0);
  headerLabel->setTextAlignment(pf::TextAlignment::Center);
  headerLabel->setAttributedText(titleText);
  headerLabel->layer().setCornerRadius(5.5f);
  headerLabel->setClipsToBounds(true);
  // The label's rounding applies to all four corners. This strip of the same colour, behind its
  // last 12 points, fills the two lower ones, so the header meets the white with a straight edge.
  auto strip = pf::View::create({0, headerHeight - 12, W, 12});
  strip->setBackgroundColor(color);
  box->addSubview(strip);
  box->sendSubviewToBack(strip);
  box->addSubview(headerLabel);

  if (!subtitleText.empty()) {
    auto subtitleLabel = pf::Label::create({kToastSidePad, headerHeight + kToastTopPad, kToastMaxTextWidth, sH});
    subtitleLabel->setNumberOfLines(0);
    subtitleLabel->setTextAlignment(pf::TextAlignment::Center);
    subtitleLabel->setAttributedText(subtitleText);
    box->addSubview(subtitleLabel);
  }

  const float hairline = Util::hairline();
  const std::size_t n = specs.size();
  const float buttonWidth = n == 1 ? W : W / static_cast<float>(n);
  actionButtons.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const Value& spec = specs[i];
    const std::string label = Util::checkAndReturnString(Util::get(spec, "label"));
    const bool highlight = Read::flag(Util::get(spec, "highlight"));
    auto button = Util::newFlatButton(label, {static_cast<float>(i) * buttonWidth, H - kButtonRowHeight, buttonWidth, kButtonRowHeight},
                                      pf::Color::clearColor(), pf::Color::clearColor(), color,
                                      pf::Color::fromInt(kAlertSubtleTextColor),
                                      highlight ? Font::semiboldFont(15) : Font::normalFont(15));
    if (i > 0) {
      auto line = pf::View::create({0, 0, hairline, kButtonRowHeight});
      line->setBackgroundColor(pf::Color::blackColor().withAlpha(0.1f));
      button->addSubview(line);
    }
    // A named method runs only when the screen registered it; any other button dismisses.
    std::function<void()> method;
    const Value* selector = Util::get(spec, "selector");
    if (selector != nullptr && selector->is_string()) {
      if (auto* target = dynamic_cast<AlertSelectorTarget*>(parentVC.lock().get())) {
        method = target->alertSelector(selector->get<std::string>());
      }
    }
    // A registered method runs alone: the alert stays up until dismissActionAlert is called. An
    // empty function from alertSelector counts as not registered.
    if (method) {
      button->addAction([method](pf::Control&) { method(); }, pf::kControlEventTouchUpInside);
    } else {
      button->addAction([](pf::Control&) { AppAlert::getSingleton().dismissActionAlert(); },
                        pf::kControlEventTouchUpInside);
    }
    box->addSubview(button);
    actionButtons.push_back(button);
  }
  auto rule = pf::View::create({0, H - kButtonRowHeight, W, hairline});
  rule->setBackgroundColor(pf::Color::blackColor().withAlpha(0.1f));
  box->addSubview(rule);

  actionAlertView = box;
  actionFill = veil;
  if (auto window = appWindow()) {
    window->addSubview(veil);
    window->addSubview(box);
  }
  // The box pops up in 0.5 s, from almost nothing to 1.2, back to 0.9, then to 1. The start is not
  // 0 because a scale of 0 has no inverse. The veil goes to alpha 1, but its colour is only 0.62
  // opaque, so the screen still shows through.
  scale = pf::AffineTransform::scale(0.001f, 0.001f);
  box->setTransform(scale);
  pf::View::animate(
      0.2,
      [box, veil] {
        veil->setAlpha(1);
        box->setAlpha(kToastAlpha);
        AppAlert::getSingleton().scale = pf::AffineTransform::scale(1.2f, 1.2f);
        box->setTransform(AppAlert::getSingleton().scale);
      },
      [box](bool) {
        pf::View::animate(
            0.15,
            [box] {
              AppAlert::getSingleton().scale = pf::AffineTransform::scale(0.9f, 0.9f);
              box->setTransform(AppAlert::getSingleton().scale);
            },
            [box](bool) {
              pf::View::animate(0.15, [box] {
                AppAlert::getSingleton().scale = pf::AffineTransform::scale(1, 1);
                box->setTransform(AppAlert::getSingleton().scale);
              });
            });
      });
}

void AppAlert::dismissActionAlert() {
  if (!actionAlertView && !actionFill) return;
  auto box = actionAlertView;
  auto veil = actionFill;
  // The box swells for 0.2 s, then shrinks and fades in another 0.2. The members stay set until
  // the end, which keeps a new actionAlert out while this one leaves.
  pf::View::animate(
      0.2,
      [box] {
        if (box) box->setTransform(pf::AffineTransform::scale(1.12f, 1.12f));
      },
      [box, veil](bool) {
        pf::View::animate(
            0.2,
            [box, veil] {
              if (veil) veil->setAlpha(0);
              if (box) {
                box->setAlpha(0);
                box->setTransform(pf::AffineTransform::scale(0.001f, 0.001f));
              }
            },
            [box, veil](bool) {
              if (veil) veil->removeFromSuperview();
              if (box) box->removeFromSuperview();
              AppAlert& layer = AppAlert::getSingleton();
              // Only the alert this exit began with is forgotten.
              if (layer.actionAlertView == box) layer.actionAlertView.reset();
              if (layer.actionFill == veil) layer.actionFill.reset();
              layer.actionButtons.clear();
            });
      });
}

// ---------------------------------------------------------------- download bar

pf::AttributedString AppAlert::cacheBarText(int songsRemaining) const {
  // The fixed words take 40 characters and an int at most 11, so 96 bytes are enough.
  char text[96];
  std::snprintf(text, sizeof text, "Download In Progress... %i Songs Remaining", songsRemaining);
  pf::TextAttributes style;
  style.font = Font::normalFont(11);
  style.foregroundColor = pf::Color::whiteColor();
  pf::AttributedString out(text, style);
  // `dim` sets a colour and no font, and goes only on the part that matches kCacheBarPrefix, so
  // the rest of the line stands out in full white.
  pf::TextAttributes dim;
  dim.foregroundColor = pf::Color::whiteColor().withAlpha(0.57f);
  out.addAttributes(dim, out.find(kCacheBarPrefix));
  return out;
}

void AppAlert::showCacheBar() {
  // This holds back only the showing: a bar already in view stays until hideCacheBar.
  if (blockCache) return;
  const float g = statusGap();
  // Built on the first call and then kept, with the width and height of that moment. It starts
  // lifted by its own height, so with a gap of 20 it slides from -20 to 0 into the status bar's
  // strip.
  if (!cacheBar) {
    const float width = static_cast<float>(Util::getAppWidth());
    cacheBar = pf::View::create({0, 0, width, g});
    cacheBar->setBackgroundColor(pf::Color::clearColor());
    auto line = pf::View::create({0, 0, width, kCacheBarLineHeight});
    line->setBackgroundColor(pf::Color::whiteColor());
    cacheBar->addSubview(line);
    cacheBarLabel = pf::Label::create(cacheBar->bounds());
    cacheBarLabel->setTextAlignment(pf::TextAlignment::Center);
    cacheBarLabel->setAttributedText(cacheBarText(0));
    cacheBar->addSubview(cacheBarLabel);
    cacheBar->setTransform(pf::AffineTransform::translation(0, -g));
    if (auto window = appWindow()) window->addSubview(cacheBar);
  }
  auto bar = cacheBar;
  pf::View::animate(0.15, [bar] { bar->setTransform(pf::AffineTransform::identity()); });
}

void AppAlert::hideCacheBar() {
  if (!cacheBar) return;
  auto bar = cacheBar;
  const float g = statusGap();
  // The bar is moved up, not removed, so the next showCacheBar has only to slide it back.
  pf::View::animate(0.15, [bar, g] { bar->setTransform(pf::AffineTransform::translation(0, -g)); });
}

void AppAlert::updateCacheBar(int songsRemaining) {
  // Before the first showCacheBar there is no label and the count is not kept: the bar opens with
  // 0 until the next update.
  if (!cacheBar || !cacheBarLabel) return;
  cacheBarLabel->setAttributedText(cacheBarText(songsRemaining));
}

}  // namespace melvo
