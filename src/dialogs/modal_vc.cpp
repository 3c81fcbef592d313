/*
 * Builds a modal's layers when its view loads, animates it in and out, and turns a tap into the
 * block that runs once it has gone. viewDidLoad makes the background, then the column, then the
 * card, each step relying on the one before; `type` picks the card's frame and contents, so it
 * must be set before the view loads. Buttons and rows meet in handleAction, which leaves its
 * decision in `completion`, `cancelled` and `closePlayerFirst_`. dismiss() closes the modal, then
 * runBlocks() uses up those blocks and lets the presenter show the next waiting dialog.
 */
#include "dialogs/modal_vc.h"

#include <algorithm>
#include <cmath>

#include "analytics/tracking_dict.h"
#include "dialogs/action_sheet_contents.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_presenter.h"
#include "foundation/colors.h"
#include "foundation/text_helpers.h"
#include "foundation_ui/current_vc.h"
#include "feed_layout/layout.h"
#include "foundation_ui/text_styles.h"
#include "platform/runtime/world.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/visual_effect_view.h"
#include "platform/ui/window.h"
#include "service/settings.h"
#include "shell/nav_bar.h"

namespace melvo {

namespace {

namespace pf = platform;

// Used only where the background does not blur: the page colour with 7% of the screen behind
// showing through.
constexpr float kModalBackgroundAlpha = 0.93f;
constexpr float kSheetTopGap = 95;
constexpr float kDialogSideInset = 40;
constexpr float kCardInset = 27;
// An entering card starts at this scale, as does a sheet header's art; kModalZoomTo is the smaller
// scale a leaving card shrinks to.
constexpr float kModalZoomFrom = 0.69f;
constexpr float kModalZoomTo = 0.5f;
// Lower damping means more overshoot, so zoomed cards bounce visibly while sheets, at 0.84, settle
// almost at once.
constexpr double kModalSpringDamping = 0.62;
constexpr double kSheetSpringDamping = 0.84;
constexpr float kCancelBarGap = 27;

bool modalInDarkMode() { return Settings::singleton().isDarkMode(); }

// The key window's bottom safe-area inset (the player controls' bottom safe area).
float keyWindowBottomInset() {
  // Without a key window the inset counts as 0, which only shortens the cancel bar's travel.
  auto window = pf::Application::shared().keyWindow();
  return window ? window->safeAreaInsets().bottom : 0;
}

}  // namespace

// The callback screen is taken here, before presentation can change which screen is on top; it
// stays empty if that screen is not a MelvoVC_n.
ModalVC::ModalVC() {
  modalPresentationStyle = pf::ModalPresentationStyle::Custom;
  callbackTargetVC = std::dynamic_pointer_cast<MelvoVC_n>(Util_n::currentVC());
}

ModalVC::~ModalVC() = default;

// The delegate is set after make_shared because no shared pointer to the object exists inside its
// constructor. The delegate reference is weak, so pointing it at itself makes no ownership cycle.
std::shared_ptr<ModalVC> ModalVC::create() {
  auto modal = std::make_shared<ModalVC>();
  modal->transitioningDelegate = std::static_pointer_cast<pf::TransitioningDelegate>(modal);
  return modal;
}

std::shared_ptr<ModalVC> ModalVC::self() { return std::static_pointer_cast<ModalVC>(shared()); }

// Code 16 lies outside the sheet range, so no type is both dialog and sheet; 101 and 102 are
// neither.
bool ModalVC::isDialog(std::uint64_t code) {
  return code == ModalType::Dialog || code == ModalType::InputDialog || code == ModalType::DolbyDialog;
}

// An inclusive range, 10 to 14: a new sheet type needs a code inside it to get the slide, the rows
// and the cancel bar.
bool ModalVC::isSheet(std::uint64_t code) { return code >= ModalType::Sheet && code <= ModalType::VekTuneRequestSheet; }

// ---------------------------------------------------------------- configuration

void ModalVC::setDialogTitle(const std::string& title, const std::string& message) {
  dialogTitle_ = title;
  dialogMessage_ = message;
}

void ModalVC::addAction(const ModalAction& action) {
  ModalActionData data = action.getData();
  if (data.label.empty()) return;
  actions_.push_back(std::move(data));
}

// ---------------------------------------------------------------- loading

void ModalVC::viewDidLoad() {
  // A subclass made with make_shared is its own transitioning delegate as well.
  if (transitioningDelegate.expired()) {
    transitioningDelegate = std::static_pointer_cast<pf::TransitioningDelegate>(self());
  }
  MelvoVC_n::viewDidLoad();
  view()->setBackgroundColor(pf::Color::clearColor());
  // The larger of the two heights, so a status bar currently lower than the default does not move
  // cards up. Set before initContents, which offsets sheets and the marketing card by it.
  statusBarH_ = static_cast<float>(std::max(MelvoNavBar::getDefaultStatusBarHeight(), MelvoNavBar::getStatusBarHeight()));
  setLabelStyles();
  initBackground();
  initModalWrap();
  initContents();
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, this);
  tracking["vekEvent"] = true;
  Util_n::trackPageView(kPageViewEvent, tracking);
}

void ModalVC::viewDidAppear(bool animated) {
  MelvoVC_n::viewDidAppear(animated);
  // Set before the refresh below, so rows rebuilt by it already find isIntroDone() true.
  introDone_ = true;
  // Live rows already on screen start pulsing.
  if (sheetContents_) {
    sheetContents_->introFinished();
  } else if (contentTable) {
    contentTable->reloadData();
  }
}

void ModalVC::viewDidDisappear(bool animated) { MelvoVC_n::viewDidDisappear(animated); }

void ModalVC::initBackground() {
  auto root = view();
  background = pf::View::create(root->bounds());
  background->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  // Dialogs never blur, whatever the caller set. The flag itself is cleared because updateUIMode
  // reads it again to choose between tint and clear.
  if (isDialog(type)) blursBackground = false;
  // Every system this runs as blurs (the effect view needs the system of 2017 or later).
  blurSupported_ = true;
  if (!blursBackground || !blurSupported_) {
    background->setBackgroundColor(Styles_n::bgColor().withAlpha(kModalBackgroundAlpha));
  } else {
    auto blur = pf::VisualEffectView::create(modalInDarkMode() ? pf::BlurEffectStyle::Dark : pf::BlurEffectStyle::Regular,
                                             background->bounds());
    blur->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    // The blur fills the background, so it must let touches through to the tap recognizer below.
    blur->setUserInteractionEnabled(false);
    background->addSubview(blur);
    background->sendSubviewToBack(blur);
  }
  // Weak, because the modal owns the background and the background holds the recognizer; a strong
  // capture would keep the modal alive for good.
  std::weak_ptr<ModalVC> weak = self();
  auto tap = std::make_shared<pf::TapGestureRecognizer>([weak](pf::GestureRecognizer&) {
    if (auto modal = weak.lock()) modal->tapOutside();
  });
  pf::addGestureRecognizer(background, tap);
  root->addSubview(background);
}

// Limits the contents to a centred column on wide screens. A width of 821 gives (821 - 414) / 2 =
// 203.5, rounded up to a left edge of 204, and the flexible margins keep it centred on resizing.
// At 414 or less the column fills the width.
void ModalVC::initModalWrap() {
  auto root = view();
  const pf::Rect bounds = root->bounds();
  modalWrap = pf::View::create(bounds);
  if (bounds.width() > kColumnWidth) {
    modalWrap->setFrame({std::ceil((bounds.width() - kColumnWidth) / 2), bounds.minY(), kColumnWidth, bounds.height()});
    modalWrap->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                   pf::kAutoresizingFlexibleHeight);
  } else {
    modalWrap->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  }
  // Covers the column and so hides the background's recognizer there; taps beside a narrow column
  // still reach the background. It is added before the card, which therefore lies above it and
  // keeps its own touches.
  auto outside = pf::Button::create(modalWrap->bounds());
  outside->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  outside->addTarget(self(), &ModalVC::tapOutside, pf::kControlEventTouchUpInside);
  modalWrap->addSubview(outside);
  root->addSubview(modalWrap);
}

// Frames and fills the card by type. With a 390 by 844 column and a status bar of 47, a sheet
// starts at y 47 + 95 = 142 and is 702 high, ending at the bottom edge; a marketing card starts at
// 74 and is 743 high, ending 27 above it. A type without a branch, such as ContentCard, keeps a
// zero frame.
void ModalVC::initContents() {
  const pf::Rect column = modalWrap->bounds();
  const float x = column.minX();
  const float y = column.minY();
  const float w = column.width();
  const float h = column.height();
  const float s = statusBarH_;
  pf::Rect card = pf::Rect::zero();
  if (isSheet(type)) {
    card = {x + 20, y + s + kSheetTopGap, w - 40, h - (s + kSheetTopGap)};
    // animateTransition reads this both on entering and on leaving, so a caller's own value does
    // not survive for a sheet.
    animationType = kSlideUpAnimation;
  } else if (isDialog(type)) {
    const float width = w - 2 * kDialogSideInset;
    // Capped so that the dialog still fits with the keyboard up. In a column 844 high, a height of
    // 201 gives y = 321.5, rounded up to 322.
    const float height = std::min(getDialogHeight(width), static_cast<float>(Layout::keyboardSafeMaxHeight()));
    card = {x + kDialogSideInset, std::ceil((h - height) / 2), width, height};
  } else if (type == ModalType::MarketingCard) {
    card = {x + kCardInset, y + s + kCardInset, w - 2 * kCardInset, h - (s + 2 * kCardInset)};
  }
  contentsWrap = pf::View::create(card);
  contentsWrap->setBackgroundColor(Styles_n::bgColor());
  const float radius = isDialog(type) ? 6 : 3;
  contentsWrap->layer().setCornerRadius(radius);
  contentsWrap->layer().setBorderColor(Styles_n::surfaceEdgeColor());
  contentsWrap->layer().setBorderWidth(1);
  modalWrap->addSubview(contentsWrap);
  // Records the card's frame before the contents are built, since building a sheet may resize the
  // card to its rows.
  storeContentValues();

  // Sheets bring their own table, so contentScroller stays null for them.
  if (isSheet(type)) {
    initSheetContents();
  } else {
    contentScroller = std::make_shared<pf::ScrollView>(contentsWrap->bounds());
    contentScroller->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    contentScroller->setBackgroundColor(Styles_n::bgColor());
    // The clipping sits on the scroller, not on the card: clipping the card would cut off its
    // shadow as well.
    contentScroller->setClipsToBounds(true);
    contentScroller->layer().setCornerRadius(type == ModalType::ContentCard ? 0 : radius);
    contentScroller->showsVerticalScrollIndicator = false;
    contentScroller->showsHorizontalScrollIndicator = false;
    contentScroller->bounces = false;
    contentScroller->alwaysBounceVertical = false;
    contentScroller->alwaysBounceHorizontal = false;
    contentsWrap->addSubview(contentScroller);
    if (isDialog(type)) initDialogContents();
  }

  // The standard shadow goes on first; the radius and opacity below then adjust it, stronger in
  // dark mode and stronger for dialogs than for other cards.
  Layout::addSoftShadowTo(contentsWrap.get());
  const bool dark = modalInDarkMode();
  float factor;
  if (isDialog(type)) {
    contentsWrap->layer().setShadowRadius(2 * Styles_n::softShadowRadius);
    factor = dark ? 2.0f : 1.25f;
  } else {
    factor = dark ? 1.0f : 0.5f;
  }
  contentsWrap->layer().setShadowOpacity(Styles_n::softShadowOpacity * factor);
}

void ModalVC::storeContentValues() {
  contentH_ = contentsWrap ? contentsWrap->frame().height() : 0;
  contentY_ = contentsWrap ? contentsWrap->frame().minY() : 0;
}

void ModalVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  // Stops before view() is used; viewDidLoad applies the current colours itself later.
  if (!isViewLoaded()) return;
  // Repeated after the base class's update so that clear has the last word and the screen behind
  // stays visible.
  view()->setBackgroundColor(pf::Color::clearColor());
  if (!background) return;
  if (!blursBackground) {
    background->setBackgroundColor(Styles_n::bgColor().withAlpha(kModalBackgroundAlpha));
  } else {
    background->setBackgroundColor(pf::Color::clearColor());
    background->setAlpha(1);
  }
}

// ---------------------------------------------------------------- choosing and closing

void ModalVC::handleActionAt(std::size_t index) {
  // A tap whose index lies outside the actions is ignored.
  if (index >= actions_.size()) return;
  // A copy, so the record stays valid even if the action's block changes the list.
  const ModalActionData action = actions_[index];
  handleAction(&action);
}

// Records the choice, then either closes or runs the block at once. An action without a block
// leaves the caller's `completion` in place, and clearing `cancelled` ensures a choice is not also
// reported as a cancellation.
void ModalVC::handleAction(const ModalActionData* action) {
  if (action == nullptr) return;
  buttonTapped_ = true;
  if (action->action) completion = action->action;
  cancelled = nullptr;
  if (auto top = std::dynamic_pointer_cast<MelvoVC_n>(Util_n::currentVC()); top && top->isPlayer) {
    // With the player on top, an action that pushes a screen makes dismiss() close the player
    // before the block runs; otherwise the new screen would open beneath it.
    closePlayerFirst_ = action->pushingVC;
  }
  if (action->isSaveButton) {
    // A modal without an input field counts as having an empty name, as does a name of blanks
    // alone.
    const std::string text = dialogInput ? dialogInput->text() : std::string();
    if (Util_n::trimWhitespace(text).empty()) {
      AppAlert::getSingleton().simpleAlert(kNameMissingToast, AppAlertError);
      return;
    }
  }
  if (action->shouldDismissParentVC) {
    dismiss();
  } else if (completion) {
    completion();
  }
}

void ModalVC::tapOutside() {
  // Ignored once a button has been tapped: it would otherwise erase the chosen block while the
  // modal is still closing.
  if (!tapOutsideToDismiss || buttonTapped_) return;
  completion = nullptr;
  dismiss();
}

bool ModalVC::accessibilityPerformEscape() {
  if (modalCancel) {
    dismissCancelTapped();
  } else {
    tapOutside();
  }
  // Reports the gesture as handled even when tapOutside refused to close, so it is not passed on
  // to another screen.
  return true;
}

// Leaves only `cancelled` to run. Unlike tapOutside, it works whatever `tapOutsideToDismiss` says.
void ModalVC::dismissCancelTapped() {
  completion = nullptr;
  dismiss();
}

// Clears both blocks, yet still goes through runBlocks(), so a dialog waiting its turn is
// presented.
void ModalVC::dismissWithoutCallbacks() {
  completion = nullptr;
  cancelled = nullptr;
  dismiss();
}

void ModalVC::dismiss() {
  if (type == ModalType::VekTuneSheet) {
    if (auto* preview = dynamic_cast<ModalSheetHeaderView*>(header.get())) preview->flushPlayerData();
  }
  auto presenter = presentingViewController();
  // A modal that is not presented keeps its blocks, and none of them runs.
  if (!presenter) return;
  std::weak_ptr<ModalVC> weak = self();
  presenter->dismiss(true, [weak] {
    auto modal = weak.lock();
    if (!modal) return;
    auto top = Util_n::currentVC();
    if (top && modal->closePlayerFirst_) {
      // Retargeted before the player closes, because the block may push on this screen and the
      // player is about to go. The blocks then wait for the second dismissal.
      modal->callbackTargetVC = std::dynamic_pointer_cast<MelvoVC_n>(Util_n::currentNonPlayerVC());
      top->dismiss(true, [weak] {
        if (auto m = weak.lock()) m->runBlocks();
      });
    } else {
      modal->runBlocks();
    }
  });
}

// Takes both blocks out of the members before calling either, so a block that leads back here
// cannot run twice.
void ModalVC::runBlocks() {
  auto done = std::move(completion);
  auto gone = std::move(cancelled);
  // Needed after the move: a moved-from std::function is left in an unspecified state, not surely
  // empty.
  completion = nullptr;
  cancelled = nullptr;
  if (done) done();
  if (gone) gone();
  // A dialog that waited for this one may come now.
  ModalPresenter::presentNext();
}

// ---------------------------------------------------------------- transitions

std::shared_ptr<pf::AnimatedTransitioning> ModalVC::animationControllerForPresented(const pf::ViewControllerPtr&,
                                                                                    const pf::ViewControllerPtr&,
                                                                                    const pf::ViewControllerPtr&) {
  // The modal animates both directions itself, so this is how animateTransition learns which one
  // it is: 0 entering, 1 leaving.
  transitionType_ = 0;
  return std::static_pointer_cast<pf::AnimatedTransitioning>(self());
}

std::shared_ptr<pf::AnimatedTransitioning> ModalVC::animationControllerForDismissed(const pf::ViewControllerPtr&) {
  transitionType_ = 1;
  return std::static_pointer_cast<pf::AnimatedTransitioning>(self());
}

double ModalVC::transitionDuration(const pf::TransitionContext*) {
  // Single precision, as the duration is declared.
  return static_cast<double>(static_cast<float>(kTransitionDuration));
}

// Entering has two stages: the background fades in over d / 2 (0.105 s for 0.21), then the card
// moves over d. Leaving is a single stage. The view must have loaded, as modalWrap is used
// unchecked.
void ModalVC::animateTransition(const pf::TransitionContextPtr& context) {
  const double d = transitionDuration(context.get());
  auto root = view();
  // The animation keeps the transition's context until it completes it.
  auto complete = [context](bool) { context->completeTransition(!context->transitionWasCancelled()); };
  if (transitionType_ == 0) {
    root->setAlpha(0);
    if (auto from = context->viewController(pf::TransitionKey::From); from && from->isViewLoaded()) {
      root->setFrame(from->view()->frame());
    }
    if (auto container = context->containerView()) container->addSubview(root);
    // Hides the column so that the first stage shows the background alone.
    modalWrap->setAlpha(0);
    std::weak_ptr<ModalVC> weak = self();
    pf::View::animate(
        d / 2, [root] { root->setAlpha(1); },
        [weak, d, complete](bool) {
          auto modal = weak.lock();
          if (!modal) return;
          auto wrap = modal->modalWrap;
          auto card = modal->contentsWrap;
          if (modal->animationType == kSlideUpAnimation) {
            auto* sheetHeader = dynamic_cast<ModalSheetHeaderView*>(modal->header.get());
            // Only a ModalSheetHeaderView has art to zoom; another header just fades in.
            pf::ViewPtr art = sheetHeader != nullptr ? sheetHeader->headerImageView() : nullptr;
            auto top = modal->header;
            if (modal->hasHeader && top) {
              if (art) art->setTransform(pf::AffineTransform::scale(kModalZoomFrom, kModalZoomFrom));
              top->setAlpha(0);
            }
            // The card starts lower by its own height, so one 702 high rises 702 points into
            // place.
            card->setTransform(pf::AffineTransform::translation(0, card->frame().height()));
            auto cancel = modal->modalCancel;
            // Pushed below the screen's edge: an inset of 34 gives 34 + 27 = 61 points.
            if (cancel) cancel->setTransform(pf::AffineTransform::translation(0, keyWindowBottomInset() + kCancelBarGap));
            pf::View::animate(
                d, 0, kSheetSpringDamping, 0, pf::kAnimationCurveLinear,
                [wrap, card, cancel] {
                  wrap->setAlpha(1);
                  card->setTransform(pf::AffineTransform::identity());
                  if (cancel) cancel->setTransform(pf::AffineTransform::identity());
                },
                complete);
            // The header follows the card, starting 0.4 d later (0.084 s) and running 1.25 d. It
            // passes no completion handler, since the card's animation already completes the
            // transition and that must happen once.
            if (modal->hasHeader && top) {
              pf::View::animate(
                  1.25 * d, 0.4 * d, kModalSpringDamping, 0, pf::kAnimationCurveLinear,
                  [art, top] {
                    if (art) art->setTransform(pf::AffineTransform::identity());
                    top->setAlpha(1);
                  },
                  nullptr);
            }
          } else {
            // Scales the whole column, not just the card, and the leaving animation does the same.
            wrap->setTransform(pf::AffineTransform::scale(kModalZoomFrom, kModalZoomFrom));
            pf::View::animate(
                d, 0, kModalSpringDamping, 0, pf::kAnimationCurveLinear,
                [wrap] {
                  wrap->setAlpha(1);
                  wrap->setTransform(pf::AffineTransform::identity());
                },
                complete);
          }
        });
    return;
  }
  auto wrap = modalWrap;
  const bool slides = animationType == kSlideUpAnimation;
  pf::View::animate(
      d,
      [root, wrap, slides] {
        root->setAlpha(0);
        // Slides by the column's height rather than the card's, so everything in the column, the
        // cancel bar included, leaves the screen together.
        wrap->setTransform(slides ? pf::AffineTransform::translation(0, wrap->frame().height())
                                  : pf::AffineTransform::scale(kModalZoomTo, kModalZoomTo));
      },
      complete);
}

}  // namespace melvo
