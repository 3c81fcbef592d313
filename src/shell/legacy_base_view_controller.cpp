/*
 * Runs the life cycle, the sliding or custom navigation bar, the notification relays and the
 * opening of detail pages for a screen. viewDidLoad reads the flags a derived screen has set and
 * builds the matching parts; viewDidAppear starts the relays and viewDidDisappear drops them.
 * Scroll positions pass through scrollForNav, which keeps navPos_ (0 for a bar in place, -44 for
 * one scrolled away) and lastOffset_ in step with the scroll view. Notifications come in through
 * weak references and go on to childVC if it answers LegacyChildRelay.
 */
#include "shell/legacy_base_view_controller.h"

#include <algorithm>

#include "foundation/colors.h"
#include "foundation/diagnostics.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/view_factory.h"
#include "library/download_manager.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "playback/player_logic.h"
#include "service/app_data_ports.h"
#include "shell/melvo_nc.h"

namespace melvo {

namespace {
constexpr double kPlainStatusBar = 20;
constexpr double kNotchedStatusBar = 44;
constexpr platform::CGFloat kSlotSide = 28;
constexpr platform::CGFloat kSlotRightMargin = 14;
// Equals kSlotSide + kSlotRightMargin (28 + 14), so a centred title ends where the right-hand slot
// begins.
constexpr platform::CGFloat kTitleSideInset = 42;
constexpr double kBarAnimationDuration = 0.4;
constexpr const char* kBackButtonAccessLabel = "backbutton";
constexpr const char* kTitleAccessLabel = "navbartitle";
constexpr const char* kSubtitleAccessLabel = "navbarsubtitle";

// Matches the two heights exactly; a screen of another height, say 844, gets the plain metrics.
bool tallPhone() {
  const auto h = platform::Screen::main().bounds().height();
  return h == 812 || h == 896;
}

// "Has a title": nothing counts, an all-space text does not.
bool hasText(const std::optional<std::string>& text) { return !text || !Util::trimWhitespace(*text).empty(); }
}  // namespace

MelvoVC::MelvoVC() = default;
MelvoVC::~MelvoVC() = default;

// The status bar check comes first: without a visible status bar the height is 0 on a tall phone
// too. With kNavBarHeight added, the top clearance is thus 44, 64 or 88.
double MelvoVC::statusBarHeight() {
  if (!platform::Application::shared().keyWindowShowsStatusBar()) return 0;
  return tallPhone() ? kNotchedStatusBar : kPlainStatusBar;
}

// The notification callbacks keep this weak form, so a registration does not by itself keep the
// screen alive.
std::weak_ptr<MelvoVC> MelvoVC::weakSelf() { return std::static_pointer_cast<MelvoVC>(shared()); }

// ---------------------------------------------------------------- life cycle

void MelvoVC::viewDidLoad() {
  // hasHeader, showGraySpinner, navScrolls and isModal have to be set before the view loads:
  // createLoader and the branches below read them here once, and setting them later does not build
  // the missing parts.
  ViewController::viewDidLoad();
  view()->setBackgroundColor(platform::Color::grey(246 / 255.0f, 1));
  view()->setTintColor(Styles_n::highlightColor());
  initAds();
  alert = platform::findPort<AlertPort>("shell");
  createLoader();
  if (navScrolls) initSlidingNavBar();
  if (isModal) {
    auto done = platform::BarButtonItem::withTitle(kDoneTitle, platform::BarButtonItemStyle::Plain);
    done->setTarget(weakSelf().lock(), &MelvoVC::dismissView);
    navigationItem().setLeftBarButtonItems({done});
  }
}

void MelvoVC::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Works in both directions: a screen with hideNavBar false brings back a bar that the previous
  // screen had hidden.
  if (auto nc = navigationController()) nc->setNavigationBarHidden(hideNavBar, true);
  // Puts the bar back at the place that belongs to the current offset, since viewWillDisappear of
  // this screen had moved it to rest.
  if (navScrolls && childScrollView) scrollForNav(*childScrollView);
}

void MelvoVC::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // The flag is still set when a disappearance began but viewDidDisappear did not follow, as after
  // a cancelled back swipe. The observers are then still in place, and adding them again would
  // relay each notification twice.
  if (!isSwipingToDismiss_) {
    auto& center = platform::World::current().notifications();
    auto weak = weakSelf();
    auto on = [&](const char* name, void (MelvoVC::*handler)(const platform::Notification&)) {
      relayObservers_.push_back(center.addObserver(name, nullptr, [weak, handler](const platform::Notification& n) {
        if (auto self = weak.lock()) ((*self).*handler)(n);
      }));
    };
    on(DownloadManager::kStatusChangeNotification, &MelvoVC::downloadStatusChanged);
    on(DownloadManager::kSongDeletedNotification, &MelvoVC::cachedSongDeleted);
    on(PlayerLogic::kNowPlayingChange, &MelvoVC::nowPlayingChanged);
    platform::Application::shared().beginReceivingRemoteControlEvents();
    becomeFirstResponder();
  }
  // Repeats the hiding without animation, in case the transition left the bar visible.
  if (hideNavBar) {
    if (auto nc = navigationController()) nc->setNavigationBarHidden(true, false);
  }
  isSwipingToDismiss_ = false;
}

// Only hides: a screen that shows its bar is left as it is.
void MelvoVC::viewDidAppearafterSwipeCancel(bool) {
  if (!hideNavBar) return;
  if (auto nc = navigationController()) nc->setNavigationBarHidden(true, false);
}

void MelvoVC::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Stays set until viewDidDisappear or viewDidAppear clears it; whichever comes first tells
  // whether the screen really left.
  isSwipingToDismiss_ = true;
  // Keeping lastOffset_ matters here: with it equal to the current offset, the navOnly call below
  // sees a delta of 0 and simply sets the bar to its resting place, leaving the scroll view's
  // frame and offset alone.
  resetNavPos(true);
  if (childScrollView) scrollForNav(*childScrollView, true);
  if (auto nc = navigationController()) {
    auto top = nc->topViewController();
    // Another MelvoVC sets the bar for itself in viewWillAppear. A controller of a different class
    // may not, so a hidden bar is shown again for it.
    if (top && dynamic_cast<MelvoVC*>(top.get()) == nullptr && nc->isNavigationBarHidden()) {
      nc->setNavigationBarHidden(false, true);
    }
  }
}

void MelvoVC::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  isSwipingToDismiss_ = false;
  platform::Application::shared().endReceivingRemoteControlEvents();
  resignFirstResponder();
  // Pairs with the registration in viewDidAppear; an empty list is also what hasRelayObservers
  // reports as no relays.
  relayObservers_.clear();
}

// Each call to front goes above the one before, so the final order is offline view, then tabs,
// then bar on top. Views with another parent are skipped, and viewIfLoaded keeps this from loading
// the view just to sort it.
void MelvoVC::restackViews() {
  auto v = viewIfLoaded();
  if (!v) return;
  auto front = [&](const platform::ViewPtr& sub) {
    if (sub && sub->superviewPtr() == v.get()) v->bringSubviewToFront(sub);
  };
  if (offlineView && !offlineView->isHidden()) front(offlineView);
  front(tabs_OLD);
  front(navBar);
}

// ---------------------------------------------------------------- sliding bar

void MelvoVC::initSlidingNavBar() {
  // The bar here belongs to the navigation controller, unlike the one addNavBar creates. The
  // starting offset is minus the clearance, the resting offset of content inset by the bar: -64
  // with a 20-point status bar.
  if (auto nc = navigationController()) navBar = nc->navigationBarPtr();
  navPos_ = 0;
  topClearance_ = topClearanceHeight();
  lastOffset_ = -topClearance_;
}

// With keepOffset false the next scrollForNav measures from the resting offset instead of the last
// one seen. The scroll view's frame is not moved here; that is left to scrollForNav.
void MelvoVC::resetNavPos(bool keepOffset) {
  navPos_ = 0;
  if (!keepOffset) lastOffset_ = -topClearance_;
  if (childScrollView) {
    childScrollView->scrollIndicatorInsets = {static_cast<platform::CGFloat>(topClearance_), 0,
                                              static_cast<platform::CGFloat>(kNavBarHeight), 0};
  }
}

double MelvoVC::scrollForNav(platform::ScrollView& s) { return scrollForNav(s, false); }

// While the bar moves, the scroll view's frame moves with it, and the offset is corrected by the
// same delta so that the content does not travel twice. With navOnly just the bar is placed.
// Returns navPos_, between -44 and 0, or 0 when navScrolls is off.
double MelvoVC::scrollForNav(platform::ScrollView& s, bool navOnly) {
  if (!navScrolls) return 0;
  const double y = s.contentOffset().y;
  platform::Point o = s.contentOffset();
  const double delta = lastOffset_ - y;
  // Scrolling down past the resting offset. With clearance 64, last offset -64 and y = -54, delta
  // is -10: the bar goes to -10 and the offset is put back to -64, as the frame rises by those 10
  // points. At the -44 limit the offset is no longer corrected and the content scrolls normally.
  if (lastOffset_ < y && y + topClearance_ > 0) {
    navPos_ = std::min(navPos_ + delta, 0.0);
    if (navPos_ < -kNavBarHeight) {
      navPos_ = -kNavBarHeight;
    } else if (lastOffset_ < 1 && y == 0) {
      navPos_ = 0;
    } else {
      o.y += static_cast<platform::CGFloat>(delta);
    }
  } else if (lastOffset_ >= y && navPos_ < 0 &&
             y < static_cast<float>(s.contentSize().height - platform::Screen::main().bounds().height())) {
    // Scrolling back up brings the bar in from any depth: with navPos_ -44, last offset 100 and y
    // = 90, the bar moves to -34 and the offset returns to 100. The condition above leaves out
    // offsets at the end of the content, where a bounce also moves upwards.
    navPos_ += delta;
    if (navPos_ > 0) {
      navPos_ = 0;
    } else {
      o.y += static_cast<platform::CGFloat>(delta);
    }
  }
  if (!navOnly) {
    // The bottom inset shrinks from 44 to 0 as the frame rises by up to 44, so the lower end of
    // the indicator stays at the same height on screen.
    s.scrollIndicatorInsets = {static_cast<platform::CGFloat>(topClearance_), 0,
                               static_cast<platform::CGFloat>(navPos_ + kNavBarHeight), 0};
  }
  if (navBar) {
    auto f = navBar->frame();
    f.origin.y = static_cast<platform::CGFloat>(navPos_ + statusBarHeight());
    navBar->setFrame(f);
  }
  if (!navOnly) {
    auto f = s.frame();
    f.origin.y = static_cast<platform::CGFloat>(navPos_);
    s.setFrame(f);
    // The write must not come back through the scroll handler.
    auto delegate = s.scrollDelegate();
    s.setDelegate(std::weak_ptr<platform::ScrollViewDelegate>());
    s.setContentOffset(o);
    s.setDelegate(delegate);
  }
  // Read back after the write, so the corrected offset is the base of the next delta; keeping y
  // would count the same movement again.
  lastOffset_ = s.contentOffset().y;
  return navPos_;
}

bool MelvoVC::scrollViewShouldScrollToTop(platform::ScrollView&) {
  // With navPos_ at 0 the upward branch of scrollForNav does not run, so the bar stays in place
  // during the scroll to the top.
  if (navScrolls) resetNavPos(true);
  return true;
}

// ---------------------------------------------------------------- custom bar

void MelvoVC::addNavBar() {
  auto v = view();
  if (auto nc = navigationController()) {
    nc->interactivePopGestureRecognizer().setDelegate(
        std::static_pointer_cast<platform::GestureRecognizerDelegate>(weakSelf().lock()));
  }
  const platform::CGFloat width = v->bounds().width();
  navBar = platform::View::create({0, 0, width, static_cast<platform::CGFloat>(topClearanceHeight())});
  navBar->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);

  const bool retina2 = platform::Screen::main().scale() == 2;
  // Half a point is one pixel at scale 2; other scales use a full point. The shadow view starts
  // that far above the bar's lower edge, so the hairline lies on the bar and 2 points hang below
  // it (0.5 + 2 = 2.5, or 1 + 2 = 3).
  const platform::CGFloat p = retina2 ? 0.5f : 1.0f;
  const platform::CGFloat barH = navBar->bounds().height();
  navShadow = platform::View::create({0, barH - p, width, retina2 ? 2.5f : 3.0f});
  navShadow->setBackgroundColor(platform::Color::grey(0, 0.12f));
  navShadow->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  auto hairline = platform::View::create({0, 0, width, p});
  hairline->setBackgroundColor(platform::Color::grey(0, 0.21f));
  hairline->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  navShadow->addSubview(hairline);
  navShadow->setUserInteractionEnabled(false);
  navShadow->setHidden(true);
  navBar->addSubview(navShadow);

  auto back = Util::modalBackButton(std::string());
  back->accessibilityLabel = kBackButtonAccessLabel;
  back->addTarget(weakSelf().lock(), &MelvoVC::dismissView, platform::kControlEventTouchUpInside);
  navBar->addSubview(back);

  // The 28-point slot is centred in the 44-point row below the status bar, 8 points down: 20 + 8 =
  // 28, or 44 + 8 = 52.
  rightNavBarItem = platform::View::create(
      {width - kSlotSide - kSlotRightMargin, tallPhone() ? 52.0f : 28.0f, kSlotSide, kSlotSide});
  rightNavBarItem->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
  navBar->addSubview(rightNavBarItem);

  hasTitle = hasSubtitle = true;
  const platform::CGFloat inner = width - 2 * kTitleSideInset;
  titleView = platform::View::create({0, static_cast<platform::CGFloat>(statusBarHeight()), inner, 44});
  titleView->setUserInteractionEnabled(false);
  titleView->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  // Inset by 42 on both sides, the label stays centred on the bar: at width 320 it runs from 42 to
  // 278, with its middle at 160.
  title = platform::Label::create({kTitleSideInset, 0, inner, 33});
  title->setTextAlignment(platform::TextAlignment::Center);
  title->setFont(Font::normalFont(17));
  title->setTextColor(platform::Color::whiteColor());
  title->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  title->accessibilityLabel = kTitleAccessLabel;
  subtitle = platform::Label::create({kTitleSideInset, 18, inner, 24.75f});
  subtitle->setTextAlignment(platform::TextAlignment::Center);
  subtitle->setFont(Font::normalFont(11));
  subtitle->setTextColor(platform::Color::grey(1, 0.48f));
  subtitle->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  subtitle->accessibilityLabel = kSubtitleAccessLabel;
  titleView->addSubview(title);
  titleView->addSubview(subtitle);
  // The title starts invisible; showTitle or setTitleAlpha brings it in, for instance as the
  // content scrolls.
  titleView->setAlpha(0);
  navBar->addSubview(titleView);

  if (navColor) {
    navBar->setBackgroundColor(*navColor);
    navShadow->setHidden(false);
  }
  v->addSubview(navBar);
  v->bringSubviewToFront(navBar);
}

// Passes an empty string rather than nothing, because nothing would count as a subtitle and
// shorten the title's row.
void MelvoVC::setNavBarTitle(const std::optional<std::string>& text) { setNavBarTitle(text, std::string()); }

void MelvoVC::setNavBarTitle(const std::optional<std::string>& text, const std::optional<std::string>& sub) {
  // Both flags are recorded before the check for a bar, so they are right even on a screen that
  // has not called addNavBar.
  hasTitle = hasText(text);
  hasSubtitle = hasText(sub);
  if (!title || !subtitle || !navBar) return;
  const platform::CGFloat inner = navBar->bounds().width() - 2 * kTitleSideInset;
  // Without a title both labels are cleared, even if a subtitle was passed.
  if (!hasTitle) {
    for (const auto& label : {title, subtitle}) {
      label->setText("");
      label->accessibilityValue = "";
    }
    return;
  }
  // A lone title fills the 44-point row; with a subtitle it takes 31 points, and the subtitle runs
  // from 19 to 42.25 beneath it.
  title->setFrame({title->frame().minX(), -1, inner, hasSubtitle ? 31.0f : 44.0f});
  title->setText(text.value_or(""));
  title->accessibilityValue = text.value_or("");
  title->setFont(Font::normalFont(16));
  if (!hasSubtitle) return;
  subtitle->setFrame({title->frame().minX(), 19, title->frame().width(), 0.75f * 31});
  subtitle->setText(sub.value_or(""));
  subtitle->accessibilityValue = sub.value_or("");
}

void MelvoVC::setTitleAlpha(float alpha) {
  if (titleView) titleView->setAlpha(alpha);
}

void MelvoVC::setNavBarColor(const platform::Color& color, bool animated) {
  auto bar = navBar;
  if (!bar) return;
  platform::View::animate(animated ? kBarAnimationDuration : 0, [bar, color] { bar->setBackgroundColor(color); });
}

void MelvoVC::showNavBarShadow(bool show, bool animate) {
  auto s = navShadow;
  if (!s) return;
  // Unhidden before the animation starts, since a fade-in on a hidden view would not be seen.
  s->setHidden(!show);
  platform::View::animate(animate ? kBarAnimationDuration : 0, [s, show] { s->setAlpha(show ? 1 : 0); });
}

// ---------------------------------------------------------------- relays

void MelvoVC::relay(const platform::Notification& n, void (LegacyChildRelay::*method)(const platform::Notification&)) {
  // The cast goes sideways from the view controller to the relay interface, so a missing child or
  // one that does not implement it gives null and the notification is dropped.
  if (auto* child = dynamic_cast<LegacyChildRelay*>(childVC.get())) (child->*method)(n);
}

void MelvoVC::downloadStatusChanged(const platform::Notification& n) {
  relay(n, &LegacyChildRelay::downloadStatusChanged_LOCAL);
}
void MelvoVC::cachedSongDeleted(const platform::Notification& n) { relay(n, &LegacyChildRelay::cachedSongDeleted_LOCAL); }
void MelvoVC::nowPlayingChanged(const platform::Notification& n) { relay(n, &LegacyChildRelay::nowPlayingChanged_LOCAL); }

// ---------------------------------------------------------------- navigation

void MelvoVC::loadEntity(const std::string& id, int type, const EntityProperties& properties) {
  loadEntity(id, type, properties, false);
}

void MelvoVC::loadEntity(const std::string& id, int type, const EntityProperties& properties, bool inModal) {
  if (id.empty()) return;
  EntityPageRequest request;
  request.type = type;
  request.id = id;
  // The caller's source wins if it has entries, otherwise this screen's own is passed on. The next
  // line makes sure the page gets an object, even if topSrcData was set to something else.
  request.topSrcData = Util::isNonEmptyDictionary(properties.topSrcDict) ? properties.topSrcDict : topSrcData;
  if (!request.topSrcData.is_object()) request.topSrcData = Value::object();
  switch (type) {
    case 5: break;
    case 6: request.name = properties.name; break;
    case 7:
    case 9:
    case 700:
    case 701:
      request.playlistType = type == 9 ? 2 : type == 700 ? 1 : type == 701 ? 3 : 0;
      request.name = properties.name;
      request.language = properties.language;
      request.history = properties.history;
      break;
    case 10:
      request.name = properties.name;
      request.seasonId = properties.seasonNumber;
      request.referralType = properties.referralType;
      break;
    case 12: break;
    // An unknown type ends here, before a page is made.
    default: return;
  }
  auto* pages = platform::findPort<EntityPagePort>("shell");
  if (pages == nullptr) return;
  auto page = pages->makeEntityPage(request);
  auto nc = navigationController();
  if (!page || !nc) return;
  if (inModal) {
    // A modal page needs its own navigation controller, as it does not join this screen's stack.
    nc->present(MelvoNC::create(page), true);
  } else {
    nc->push(page, true);
  }
}

// Takes the controller just below the top of the stack, index 1 of 3 for example, so it is this
// screen's parent only while this screen is on top. Null for a root screen or a parent of another
// class.
std::shared_ptr<MelvoVC> MelvoVC::getParentVC() const {
  auto nc = navigationController();
  if (!nc) return nullptr;
  const auto& stack = nc->viewControllers();
  if (stack.size() < 2) return nullptr;
  return std::dynamic_pointer_cast<MelvoVC>(stack[stack.size() - 2]);
}

int MelvoVC::getParentViewType() const {
  auto parentVC = getParentVC();
  // 0 stands both for no parent and for a parent whose viewType was never set.
  return parentVC ? parentVC->viewType : 0;
}

void MelvoVC::dismissView() {
  // isModal has to match how the screen was opened: the Done button and the custom back button
  // both end here.
  if (isModal) {
    dismiss(true);
  } else if (auto nc = navigationController()) {
    nc->pop(true);
  }
}

void MelvoVC::hidePopover(bool animated) {
  if (popover) popover->dismiss(animated);
}

void MelvoVC::showUnavailableModal() { Util::showUnavailableModalIn(this, kRightsInfoUrl); }

}  // namespace melvo
