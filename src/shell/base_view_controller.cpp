/*
 * Shared screen behaviour that subclasses extend: it sets up the navigation bar, main table,
 * loader and refresh control, and keeps them in step with the UI mode, login and offline states.
 * viewDidLoad records those states, viewWillAppear compares them with the live values and runs the
 * update hook for what changed, and observers call the same hooks while the screen shows. Download
 * and now-playing notifications redraw visible media rows through reloadRows. Scrolling moves the
 * bar and the view in handleScroll, which resettingNavBar_ pauses while the screen leaves. View
 * times are taken on appearing and disappearing and kept until postScreenViewTimeEvents clears
 * them.
 */
#include "shell/base_view_controller.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "analytics/event_entry.h"
#include "analytics/tracking_dict.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "library/download_manager.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "playback/player_logic.h"
#include "service/app_data_state.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "shell/faux_nav.h"
#include "shell/framework_images.h"
#include "shell/pull_to_refresh.h"
#include "shell/row_kinds.h"
#include "shell/segment_tabs.h"

namespace melvo {

namespace {

constexpr const char* kBaseViewControllerLogDomain = "shell";
constexpr const char* kSongIdKey = "songid";
constexpr const char* kTypeKey = "type";
constexpr const char* kIdKey = "id";
constexpr const char* kLoginType = "login";
constexpr const char* kLogoutType = "logout";

// These three read the services at the moment of the call, while the members isDarkMode_,
// isLoggedIn_ and isOfflineMode_ hold what the screen last applied. A difference between the two
// means an update was missed.
bool liveDarkMode() { return Settings::singleton().isDarkMode(); }
bool liveOffline() { return AppDataState::getSingleton().isInOfflineMode(); }
bool liveLoggedIn() { return UserData::singleton().loggedIn(); }
// A screen's view time is an interval: measured by the monotonic clock, so a wall clock set
// back or forward while the screen shows does not change it.
platform::MonotonicTime viewClockNow() { return platform::World::current().clock().monotonicTime(); }

// The string under the key of a notification's user info, "" when absent or not a string.
std::string userInfoString(const platform::Notification& n, const char* key) {
  const Value* v = Util::isNonEmptyDictionary(n.userInfo) ? Util::get(n.userInfo, key) : nullptr;
  return Util::isNonEmptyString(v) ? v->get<std::string>() : std::string();
}

Value copyOfSource(const Value& source) {
  // Anything but a filled dictionary becomes an empty object, so callers get an object in either
  // case.
  return Util::isNonEmptyDictionary(source) ? source : Value::object();
}

// Sets the state on both the controller and its bar view, without animation; a missing controller
// is ignored, so callers need no check.
void showBar(platform::NavigationController* nc, bool shown) {
  if (nc == nullptr) return;
  nc->setNavigationBarHidden(!shown, false);
  nc->navigationBar().setHidden(!shown);
}

// The share event's subject by MediaType ("" for types that send none).
std::string shareSubject(int mediaType) {
  // The word becomes part of the event name in postShareEvent, where an empty word stops the
  // event.
  switch (mediaType) {
    case 10: return "song";
    case 11: return "album";
    case 20:
    case 21:
    case 22: return "playlist";
    case 30: return "artist_detail";
    case 40: return "episode";
    case 41: return "show";
    case 50: return "channel";
    default: return "";
  }
}

}  // namespace

MelvoVC_n::MelvoVC_n() = default;
MelvoVC_n::~MelvoVC_n() = default;

// Needs the screen to be owned by a shared pointer already, so it cannot serve in the constructor.
std::weak_ptr<MelvoVC_n> MelvoVC_n::weakSelf() {
  return std::static_pointer_cast<MelvoVC_n>(shared());
}

// ---------------------------------------------------------------- lifecycle

void MelvoVC_n::viewDidLoad() {
  ViewController::viewDidLoad();
  // Remembered so that the first layout pass at this same width does not count as a resize.
  builtForWidth_ = view()->bounds().width();
  view()->setBackgroundColor(Styles_n::bgColor());
  // The loader and the measuring bar are made when something first reads them: most screens
  // show no loader, and the bar is never on screen (many screens read nothing of it).
  loader.makeOnRead([weak = weakSelf()]() -> std::shared_ptr<platform::ActivityIndicator> {
    auto self = weak.lock();
    return self ? self->makeLoader() : nullptr;
  });
  navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle(Styles_n::backButtonLabel()));
  if (auto nc = navigationController()) {
    if (!navBar) {
      // A bar not laid out yet has the size it will take: the screen's width, its own height.
      auto bounds = nc->navigationBar().bounds();
      if (bounds.isEmpty()) {
        const auto width = platform::Screen::main().bounds().width();
        bounds = {0, 0, width, nc->navigationBar().sizeThatFits({width, 0}).height};
      }
      // Kept apart from the bar so that navBarHeight can answer without making it.
      navBarBounds_ = bounds;
      navBar.makeOnRead([bounds] { return MelvoNavBar::create(bounds); });
    }
    if (navScrolls) initNavScrolling();
    // A title the screen has already set wins over the controller's.
    if (title().empty()) setTitle(nc->title());
  }
  rowHeights.clear();
  sectionHeaderHeights.clear();
  scrollerOffsets = Value::object();
  tabInsetAdjustment = 0;
  isDarkMode_ = liveDarkMode();
  isLoggedIn_ = liveLoggedIn();
  // Unlike the two states above, this starts at false rather than at the live value: a screen
  // first shown offline therefore differs in viewWillAppear and runs updateOfflineMode, while one
  // shown online does not.
  isOfflineMode_ = false;
}

void MelvoVC_n::addLoader() { loader = makeLoader(); }

std::shared_ptr<platform::ActivityIndicator> MelvoVC_n::makeLoader() {
  auto made = platform::ActivityIndicator::create();
  made->setHidesWhenStopped(true);
  // The style is set once updateUIMode has run; before that the indicator keeps its default.
  if (loaderStyle_) made->setStyle(*loaderStyle_);
  auto v = view();
  // Under the screen's other views, where one made with the view would lie.
  v->insertSubview(made, 0);
  // Centred on the view (a constraint pair on the platform; no solver here, so the centre is
  // kept by the flexible margins).
  made->sizeToFit();
  made->setCenter({v->bounds().midX(), v->bounds().midY()});
  made->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin | platform::kAutoresizingFlexibleRightMargin |
                            platform::kAutoresizingFlexibleTopMargin | platform::kAutoresizingFlexibleBottomMargin);
  return made;
}

// Asking for the height does not make the bar: a bar already made gives its own height, one still
// pending gives the recorded bounds, and a screen without a bar gives 0.
platform::CGFloat MelvoVC_n::navBarHeight() const {
  if (const auto& made = navBar.ifMade()) return made->bounds().height();
  return navBar && navBarBounds_ ? navBarBounds_->height() : 0;
}

void MelvoVC_n::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  auto nc = navigationController();
  showBar(nc.get(), true);
  // A screen nested in a parent may sit under a second navigation controller, whose bar is
  // switched together with its own.
  std::shared_ptr<platform::NavigationController> parentNc;
  if (auto p = parent()) parentNc = p->navigationController();
  showBar(parentNc.get(), true);

  // Must be settled before the insets are refreshed, because updateInsets chooses the bottom inset
  // by it.
  isModal_ = isBeingPresented() || (nc && nc->isBeingPresented());
  if (isModal_) refreshInsetsIfManaged();
  if (!isPlayer) addAppearanceObservers();

  // Appearance observers are dropped while the screen is hidden, so changes made in that time are
  // caught up here by comparing the recorded states with the live ones.
  if (liveDarkMode() != isDarkMode_) updateUIMode();
  if (liveOffline() != isOfflineMode_) updateOfflineMode();
  if (liveLoggedIn() != isLoggedIn_) {
    // A notification is built by hand so that overrides of updateUserState receive the user-info
    // type they would read from a posted one.
    platform::Notification n;
    n.name = UserData::kUserNotification;
    n.userInfo = Value{{kTypeKey, liveLoggedIn() ? kLoginType : kLogoutType}};
    updateUserState(&n);
  }
}

void MelvoVC_n::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  auto v = viewIfLoaded();
  if (!v) return;
  // A screen built for one width and shown at another (a window resized, or larger than the
  // screen it was built on) measures and lays out its rows again, as a tablet does on rotation.
  if (const platform::CGFloat width = v->bounds().width(); width != builtForWidth_) {
    // A negative width stands for a view not built yet; its first real width is recorded without
    // laying the rows out again.
    const bool built = builtForWidth_ >= 0;
    builtForWidth_ = width;
    if (built && width > 0) orientationChange();
  }
  if (!navScrolls || !navBar) return;
  // The bar's height is added once: a pass that finds the height already grown keeps it.
  auto frame = v->frame();
  // Example with a bar 44 high: a view of 600 is recorded as 600 and grown to 644. The next pass
  // finds 644, keeps 600 as the base and changes nothing. If the view is then set to 700, that
  // becomes the new base and it grows to 744.
  if (!grownFromHeight_ || frame.size.height != grownToHeight_) grownFromHeight_ = frame.size.height;
  grownToHeight_ = *grownFromHeight_ + navBar->bounds().height();
  if (frame.size.height != grownToHeight_) {
    frame.size.height = grownToHeight_;
    v->setFrame(frame);
  }
}

void MelvoVC_n::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Cleared before the handleScroll call below, which returns at once while the flag is set.
  resettingNavBar_ = false;
  view_start_time = viewClockNow();
  if (showNavShadow && childScrollView) handleScroll(childScrollView.get());
  // Done on the first appearance only. These observers are kept when the screen disappears, so a
  // second pass would make each handler run twice.
  if (!alwaysOnListeners_) {
    alwaysOnListeners_ = true;
    addLifetimeObservers();
  }
}

void MelvoVC_n::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Puts the bar back at rest and makes handleScroll ignore scrolling during the transition, until
  // viewDidDisappear or viewDidAppear lifts the flag.
  if (navScrolls) resetScrollingNav();
  if (!isPlayer) appearObservers_.clear();
  showBar(navigationController().get(), false);
  std::shared_ptr<platform::NavigationController> parentNc;
  if (auto p = parent()) parentNc = p->navigationController();
  showBar(parentNc.get(), false);
  view_end_time = viewClockNow();
}

void MelvoVC_n::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  resettingNavBar_ = false;
}

platform::StatusBarStyle MelvoVC_n::preferredStatusBarStyle() const {
  // The clock and battery stand over the same header as the screen's own bar: where the bar's
  // items take an ink of their own (white over art, black on a light header), the mode's ink
  // could vanish into that header, so they take the bar's.
  if (fauxNav && !fauxNav->isHidden() && fauxNav->customTintColor()) {
    return Styles_n::isDarkColor(*fauxNav->customTintColor()) ? platform::StatusBarStyle::DarkContent
                                                              : platform::StatusBarStyle::LightContent;
  }
  return liveDarkMode() ? platform::StatusBarStyle::LightContent : platform::StatusBarStyle::DarkContent;
}

// Observes the notification for the screen (held weakly) with a token kept in `tokens`.
template <class Handler>
static void observe(std::vector<platform::NotificationCenter::Token>& tokens, const std::weak_ptr<MelvoVC_n>& weak,
             const char* name, Handler handler) {
  tokens.push_back(platform::World::current().notifications().addObserver(
      name, nullptr, [weak, handler](const platform::Notification& n) {
        // The lock keeps the screen alive for the length of the handler; once the screen is gone
        // the notification is ignored.
        if (auto self = weak.lock()) handler(*self, n);
      }));
}

void MelvoVC_n::addAppearanceObservers() {
  // Clearing first keeps one set of observers even if the screen appears twice without
  // disappearing in between.
  appearObservers_.clear();
  appearObservers_.reserve(5);
  auto weak = weakSelf();
  auto on = [&](const char* name, auto handler) { observe(appearObservers_, weak, name, handler); };
  on(kUIModeUpdateNotification, [](MelvoVC_n& s, const platform::Notification&) { s.updateUIMode(); });
  on(kKeyboardUpdateNotification, [](MelvoVC_n& s, const platform::Notification&) { s.updateKeyboard(); });
  on(UserData::kUserNotification, [](MelvoVC_n& s, const platform::Notification& n) { s.updateUserState(&n); });
  // The offline and online notifications share one hook, which reads the live state instead of
  // trusting which of the two arrived.
  on(kAppDataOfflineNotification, [](MelvoVC_n& s, const platform::Notification&) { s.updateOfflineMode(); });
  on(kAppDataOnlineNotification, [](MelvoVC_n& s, const platform::Notification&) { s.updateOfflineMode(); });
}

void MelvoVC_n::addLifetimeObservers() {
  lifetimeObservers_.reserve(lifetimeObservers_.size() + 4);
  auto weak = weakSelf();
  auto on = [&](const char* name, auto handler) { observe(lifetimeObservers_, weak, name, handler); };
  on(kForceRefreshNotification, [](MelvoVC_n& s, const platform::Notification&) { s.forceRefresh(); });
  on(DownloadManager::kStatusChangeNotification,
     [](MelvoVC_n& s, const platform::Notification& n) { s.downloadUpdate(n); });
  on(DownloadManager::kSongDeletedNotification,
     [](MelvoVC_n& s, const platform::Notification& n) { s.downloadUpdate(n); });
  // isPlayer is read here once, at the first appearance, so it has to be set before then.
  if (!isPlayer) {
    on(PlayerLogic::kNowPlayingChange, [](MelvoVC_n& s, const platform::Notification& n) { s.nowPlayingUpdate(n); });
  }
}

// ---------------------------------------------------------------- shared parts

void MelvoVC_n::initMainTable() {
  auto v = view();
  mainTable = platform::TableView::create(v->bounds(), platform::TableViewStyle::Grouped);
  auto self = std::static_pointer_cast<MelvoVC_n>(shared());
  // The table gets this screen as both delegate and data source, so subclasses supply rows by
  // overriding the table methods.
  mainTable->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
  mainTable->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
  mainTable->showsVerticalScrollIndicator = !navScrolls;
  mainTable->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  mainTable->setBackgroundColor(Styles_n::bgColor());
  mainTable->setSeparatorColor(platform::Color::clearColor());
  mainTable->setTableHeaderView(platform::View::create({0, 0, 0, kTableHeaderHeight}));
  // Has to be set before the insets are refreshed, since refreshInsetsIfManaged returns when there
  // is no scroll view.
  childScrollView = mainTable;
  refreshInsetsIfManaged();
  v->addSubview(mainTable);
}

void MelvoVC_n::refreshInsetsIfManaged() {
  if (!childScrollView || navScrolls || isPlayer) return;
  updateInsets(childScrollView.get());
}

// A null argument means the screen's own scroll view. Only the scroll indicator's bottom inset
// changes, not the content inset: 0 on a modal screen, otherwise the height of the mini player.
void MelvoVC_n::updateInsets(platform::ScrollView* scrollView) {
  platform::ScrollView* target = scrollView != nullptr ? scrollView : childScrollView.get();
  if (target == nullptr || isPlaylistBuilder || navScrolls || isPlayer) return;
  auto insets = target->scrollIndicatorInsets;
  insets.bottom = isModal_ ? 0 : kMiniPlayerHeight;
  target->scrollIndicatorInsets = insets;
}

void MelvoVC_n::updateInsetsForPlaylistBuilderBar(platform::ScrollView& scrollView) {
  auto content = scrollView.contentInset();
  content.bottom = 0;
  scrollView.setContentInset(content);
  scrollView.scrollIndicatorInsets.bottom = 0;
}

void MelvoVC_n::addCancelButton() { addCancelButton(kCancelLabel); }

void MelvoVC_n::addCancelButton(const std::string& label) {
  // The button is made once. A later call puts the same button back in the bar and keeps its first
  // label.
  if (!navCancel) {
    const std::string text = label.empty() ? kCancelLabel : label;
    const auto font = Font_n::navBarButton();
    // Rounded up and given one spare point so the label is not cut off: a measured width of 47.3
    // gives 48 + 1 = 49.
    const float width = std::ceil(Util::stringWidth(text, font)) + 1.0f;
    const platform::CGFloat height = navBarHeight();
    navCancel = platform::Button::create({0, 0, width, height});
    navCancel->titleLabel()->setFont(font);
    navCancel->setTitleColor(Styles_n::navBtnColor(), platform::kControlStateNormal);
    // A mode switch sets the tap colour for the highlighted state; both carry it from the start.
    navCancel->setTitleColor(Styles_n::navBtnTapColor(), platform::kControlStateSelected);
    navCancel->setTitleColor(Styles_n::navBtnTapColor(), platform::kControlStateHighlighted);
    navCancel->setTitleEdgeInsets({1, -2, 0, 0});
    navCancel->setTitle(text, platform::kControlStateNormal);
  }
  navigationItem().setLeftBarButtonItems({platform::BarButtonItem::withCustomView(navCancel)});
}

void MelvoVC_n::addOptionsButton() {
  if (!navOptions) {
    // The bar's height serves as both sides of the button, so without a navigation bar the button
    // has no size.
    const platform::CGFloat side = navBarHeight();
    navOptions = platform::Button::create({0, 0, side, side});
    navOptions->setImage(shell_images::templateImage(kOptionsImage), platform::kControlStateNormal);
    navOptions->setTintColor(Styles_n::navBtnColor());
    navOptions->imageView()->setContentMode(platform::ContentMode::Center);
    navOptions->setImageEdgeInsets({0, 18, 0, 0});
  }
  navigationItem().setRightBarButtonItems({platform::BarButtonItem::withCustomView(navOptions)});
}

void MelvoVC_n::enableRefreshAction(std::function<void()> action) {
  // Needs the scroll view to exist, so call it after initMainTable. A second call does nothing,
  // and the first action stays in force.
  if (!action || refresh || !childScrollView) return;
  refresh = MelvoRefresh::create();
  refresh->addRefreshTo(std::static_pointer_cast<MelvoVC_n>(shared()), std::move(action));
}

// ---------------------------------------------------------------- update hooks

void MelvoVC_n::forceRefresh() { updateUIMode(); }

void MelvoVC_n::toggleUIMode() { Styles_n::toggleUIMode(); }

void MelvoVC_n::updateUIMode() {
  // Recorded first, because the loader style below depends on it and viewWillAppear compares
  // against it.
  isDarkMode_ = liveDarkMode();
  auto nc = navigationController();
  if (nc) nc->setNeedsStatusBarAppearanceUpdate();
  if (auto v = viewIfLoaded()) v->setBackgroundColor(Styles_n::bgColor());
  if (nc) nc->view()->setBackgroundColor(Styles_n::bgColor());
  if (mainTable) {
    // The player's table keeps its own background, but its rows are still reloaded to take the new
    // colours.
    if (!isPlayer) mainTable->setBackgroundColor(Styles_n::bgColor());
    mainTable->reloadData();
  }
  if (navCancel) {
    navCancel->setTitleColor(Styles_n::navBtnColor(), platform::kControlStateNormal);
    navCancel->setTitleColor(Styles_n::navBtnTapColor(), platform::kControlStateHighlighted);
  }
  if (navOptions) navOptions->setTintColor(Styles_n::navBtnColor());
  if (refresh) refresh->updateUIMode();
  // The style is stored even when no loader exists yet, and makeLoader applies it later; ifMade
  // avoids making a loader just to colour it.
  loaderStyle_ = isDarkMode_ ? platform::ActivityIndicatorStyle::White : platform::ActivityIndicatorStyle::Gray;
  if (const auto& made = loader.ifMade()) made->setStyle(*loaderStyle_);
}

void MelvoVC_n::updateUserState(const platform::Notification* notification) {
  if (notification == nullptr) return;
  isLoggedIn_ = liveLoggedIn();
  // The insets are refreshed only when the notification names a type; without one just the login
  // state is recorded.
  if (!userInfoString(*notification, kTypeKey).empty()) refreshInsetsIfManaged();
}

void MelvoVC_n::updateOfflineMode() {
  isOfflineMode_ = liveOffline();
  // Pulling to refresh is switched off while offline and back on when online.
  if (refresh) refresh->enableRefresh(!isOfflineMode_);
}

void MelvoVC_n::orientationChange() {
  iPadRefreshLayout();
  if (mainTable) mainTable->reloadData();
}

void MelvoVC_n::iPadRefreshLayout() {
  if (sortTabs) sortTabs->refreshTabs();
  if (fauxNav && fauxNav->hasViewTabs) fauxNav->iPadRefreshLayout();
}

// ---------------------------------------------------------------- row refresh

void MelvoVC_n::reloadRows(platform::TableView& table, const std::vector<platform::IndexPath>& rows) {
  // A table being edited is left alone, so the row under edit is not replaced.
  if (table.isEditing()) return;
  // Reloading by index path can throw when the paths no longer fit the data. A full reload does
  // not depend on them, so it is the fallback.
  try {
    table.beginUpdates();
    table.reloadRows(rows, platform::TableViewRowAnimation::None);
    table.endUpdates();
  } catch (const std::exception& e) {
    platform::logDebug(kBaseViewControllerLogDomain, std::string("row reload failed, reloading the table: ") + e.what());
    table.reloadData();
  }
}

// Looks only at the rows on screen. If one shows the notified song, just that row is reloaded; if
// media rows show but none matches, or no song id came, the whole table is; with no media row on
// screen nothing happens.
void MelvoVC_n::downloadUpdate(const platform::Notification& notification) {
  if (!mainTable) return;
  const std::string songId = userInfoString(notification, kSongIdKey);
  bool mediaRowVisible = false;
  std::optional<platform::IndexPath> match;
  for (const auto& cell : mainTable->visibleCells()) {
    if (std::string(cell->className()) != kMediaCellClassName) continue;
    mediaRowVisible = true;
    const auto* row = dynamic_cast<const MediaRow*>(cell.get());
    // A cell can carry the media class name without being a MediaRow; it then has an empty id and
    // matches nothing, but still counts as a visible media row.
    const std::string mediaId = row != nullptr ? row->getMediaId() : std::string();
    if (!songId.empty() && !mediaId.empty() && songId == mediaId) {
      match = mainTable->indexPathForCell(*cell);
      break;
    }
  }
  if (!mediaRowVisible) return;
  if (!match) {
    mainTable->reloadData();
    return;
  }
  reloadRows(*mainTable, {*match});
}

// Unlike downloadUpdate this gathers several rows, since both the row that starts playing and the
// one that stops have to be redrawn.
void MelvoVC_n::nowPlayingUpdate(const platform::Notification&) {
  const Value& nowPlaying = PlayerLogic::singleton().getNowPlaying();
  if (!Util::isNonEmptyDictionary(nowPlaying)) return;
  const Value* idValue = Util::get(nowPlaying, kIdKey);
  const std::string nowPlayingId = Util::isNonEmptyString(idValue) ? idValue->get<std::string>() : std::string();
  if (!mainTable) return;
  bool mediaRowVisible = false;
  std::vector<platform::IndexPath> rows;
  for (const auto& cell : mainTable->visibleCells()) {
    const std::string kind = cell->className();
    bool collect = false;
    if (kind == kMediaCellClassName) {
      mediaRowVisible = true;
      const auto* row = dynamic_cast<const MediaRow*>(cell.get());
      const std::string mediaId = row != nullptr ? row->getMediaId() : std::string();
      if (!nowPlayingId.empty() && !mediaId.empty()) {
        // When playback moves from song "a" to song "b", row "b" matches by id and row "a" is
        // still flagged as playing, so both are reloaded together.
        collect = mediaId == nowPlayingId || (row != nullptr && row->getNowPlaying());
      }
    } else if (kind == kCenteredCellClassName) {
      // Centered cells are reloaded on a change of song without comparing ids, but they do not
      // count as media rows: with nothing but them on screen, the method returns below.
      collect = true;
    }
    if (collect) {
      if (auto path = mainTable->indexPathForCell(*cell)) rows.push_back(*path);
    }
  }
  if (!mediaRowVisible) return;
  if (rows.empty()) {
    mainTable->reloadData();
    return;
  }
  reloadRows(*mainTable, rows);
}

// ---------------------------------------------------------------- scrolling

void MelvoVC_n::initNavScrolling() {
  lastOffset_ = 0;
  navPos_ = 0;
  scrollViewStart_ = 0;
  // The bar's resting position is just under the status bar; handleScroll moves it between here
  // and one bar height above.
  navStart_ = MelvoNavBar::getDefaultStatusBarHeight();
}

// Moves the bar against the scroll direction, fades it and shifts the view with it. The refresh
// control is told of the scroll even on screens whose bar stays fixed.
void MelvoVC_n::handleScroll(platform::ScrollView* scrollView) {
  if (scrollView == nullptr || resettingNavBar_) return;
  if (navScrolls && navBar) {
    const auto frame = navBar->frame();
    const double h = frame.height();
    const double o = scrollView->contentOffset().y;
    const auto inset = scrollView->contentInset();
    double p;
    // At or above the top the bar is fully shown, and at the bottom fully hidden, so the bounce at
    // either end does not move it back and forth.
    if (o <= -inset.top) {
      p = navStart_;
    } else if (o + scrollView->frame().height() >= scrollView->contentSize().height + inset.bottom) {
      p = navStart_ - h;
    } else {
      // Example with a resting position of 20 and a height of 44, so a range of -24 to 20:
      // scrolling from 100 to 130 moves the bar from 20 to -10, and another 30 would give -40,
      // which is held at -24.
      p = frame.minY() - (o - lastOffset_);
      if (p < navStart_ - h) p = navStart_ - h;
      if (p > navStart_) p = navStart_;
    }
    navPos_ = p;
    auto moved = frame;
    moved.origin.y = static_cast<platform::CGFloat>(p);
    navBar->setFrame(moved);
    // The fade is the hidden share of the bar times the factor, capped at 1; a bar without height
    // gives 0 instead of a division by zero.
    const double f = h > 0 ? std::min(1.0, (navStart_ - p) / h * kNavFadeFactor) : 0;
    navBar->setFade(f);
    if (auto v = viewIfLoaded()) {
      auto vf = v->frame();
      // The view rises by at most one bar height, which is what viewWillLayoutSubviews added to
      // it, so its lower edge does not come up short.
      vf.origin.y = static_cast<platform::CGFloat>(scrollViewStart_ - h * f);
      v->setFrame(vf);
    }
    lastOffset_ = o;
  }
  if (refresh) refresh->scrollViewDidScroll(*scrollView);
}

void MelvoVC_n::resetScrollingNav() {
  // Set before the bar is moved, so that scroll callbacks from here on cannot shift it again.
  resettingNavBar_ = true;
  if (navBar) {
    auto frame = navBar->frame();
    frame.origin.y = static_cast<platform::CGFloat>(navStart_);
    navBar->setFrame(frame);
    navBar->setFade(0);
  }
  navPos_ = navStart_;
}

bool MelvoVC_n::isTableAtTop() const {
  if (!std::dynamic_pointer_cast<platform::TableView>(childScrollView)) return false;
  // Side scrollers count too: a remembered sideways offset, or a reset still running, means the
  // screen is not at its top. Collection views get false from the check above.
  return !resetScrollOffsets && scrollerOffsets.empty() && childScrollView->contentOffset().y <= 0;
}

// Works in two stages. Away from the top it scrolls up and leaves the side scrollers alone; called
// again at the top, it rewinds the visible side scrollers of a table.
void MelvoVC_n::scrollToTop() {
  if (!childScrollView) return;
  try {
    const auto offset = childScrollView->contentOffset();
    // The resting offset is minus the top inset: with an inset of 64, an offset of -64 gives 0 and
    // counts as the top, while -20 gives 44 and does not.
    const bool notAtTop = offset.y + childScrollView->contentInset().top > 0;
    if (auto cv = std::dynamic_pointer_cast<platform::CollectionView>(childScrollView)) {
      if (notAtTop) cv->scrollToItem(platform::IndexPath::forItem(0, 0), platform::kCollectionViewScrollPositionTop, true);
      return;
    }
    auto table = std::dynamic_pointer_cast<platform::TableView>(childScrollView);
    if (!table) return;
    if (notAtTop) {
      // Row 0 of section 0 must exist before it can be scrolled to, so an empty table is left
      // where it is.
      if (table->numberOfSections() > 0 && numberOfRows(*table, 0) >= 1) {
        table->scrollToRow(platform::IndexPath::forRow(0, 0), platform::TableViewScrollPosition::Top, true);
      }
      return;
    }
    for (const auto& cell : table->visibleCells()) {
      const auto* row = dynamic_cast<const SideScrollerRow*>(cell.get());
      if (row == nullptr) continue;
      auto cv = row->scrollerCollectionView();
      if (!cv) continue;
      // A scroller that really has to move sets the flag, and the stored offsets are then cleared
      // when its animation ends. If none has to move, no animation would report back, so they are
      // cleared right after the loop.
      if (cv->contentOffset().x > 0) resetScrollOffsets = true;
      cv->scrollRectToVisible({0, 0, 1, 1}, true);
    }
    if (!resetScrollOffsets) scrollerOffsets = Value::object();
  } catch (const std::exception& e) {
    platform::logDebug(kBaseViewControllerLogDomain, std::string("scroll to top stopped: ") + e.what());
  }
}

void MelvoVC_n::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) {
  // The first side scroller to finish clears the stored offsets and the flag; the end of other
  // scroll animations is ignored.
  if (dynamic_cast<SideScrollerCollection*>(&scrollView) != nullptr && resetScrollOffsets) {
    scrollerOffsets = Value::object();
    resetScrollOffsets = false;
  }
}

void MelvoVC_n::scrollViewWillBeginDragging(platform::ScrollView& scrollView) {
  if (refresh) refresh->scrollViewWillBeginDragging(scrollView);
}

void MelvoVC_n::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool) {
  if (refresh) refresh->scrollViewDidEndDragging(scrollView);
}

// Zero rows by default, so a screen that shows no table need not override this or cellForRow.
long MelvoVC_n::numberOfRows(platform::TableView&, long) { return 0; }

platform::TableViewCellPtr MelvoVC_n::cellForRow(platform::TableView&, const platform::IndexPath&) {
  return nullptr;
}

// ---------------------------------------------------------------- identity and events

Value MelvoVC_n::getTopSourceDict() const { return copyOfSource(topSrcData); }
Value MelvoVC_n::getMidSourceDict() const { return copyOfSource(midSrcData); }
Value MelvoVC_n::getDeeplinkTopSourceDict() const { return copyOfSource(topSrcDataDeepLink); }

std::optional<double> MelvoVC_n::getScreenViewTime() const {
  if (!view_start_time || !view_end_time) return std::nullopt;
  // The result is in milliseconds: from 12.5 s to 15 s gives 2500. It stays empty until the screen
  // has both appeared and begun to disappear.
  return view_end_time->seconds() * 1000 - view_start_time->seconds() * 1000;
}

void MelvoVC_n::postScreenViewTimeEvents() {
  const std::optional<double> ms = getScreenViewTime();
  // A missing or non-finite time becomes 0, as converting a non-finite number to an integer is
  // undefined. Fractions are cut off, so 0.9 ms also counts as 0 and sends no event.
  const auto d = ms && std::isfinite(*ms) ? static_cast<std::int64_t>(*ms) : 0;
  if (d >= 1) {
    Value dict = Value::object();
    dict[kEventParamsKey] = Value{{kDurationKey, std::to_string(d)}};
    dict = Util_n::appendBottomSourceToDict(&dict, nullptr, nullptr, this);
    Util_n::trackPageView(kViewTimeEvent, dict);
  }
  // Both times are cleared even when nothing was sent, so one stay on the screen is not reported
  // twice.
  view_end_time.reset();
  view_start_time.reset();
}

// Builds the event from the media type and the outcome: a song shared with the outcome "click"
// gives "iphone:share:song:partner_share:click;" followed by a space and the text. The id goes in
// the detail.
void MelvoVC_n::postShareEvent(const Value& entity, const std::string& text, const char* outcome) {
  const int type = MediaUtil_n::mediaType(entity);
  const Value subject = Util::isNonEmptyDictionary(entity) ? entity : Value::object();
  const std::string detail = "id:" + MediaUtil_n::idFor(subject);
  const std::string word = shareSubject(type);
  if (word.empty()) return;
  const std::string event = "iphone:share:" + word + ":partner_share:" + outcome + ";";
  Util::trackPageView(event + " " + text, detail);
}

void MelvoVC_n::postShareClick(const Value& entity, const std::string& text) { postShareEvent(entity, text, "click"); }
// The success and fail variants take the text first and the entity second, the reverse of
// postShareClick.
void MelvoVC_n::postShareEventSuccess(const std::string& text, const Value& entity) {
  postShareEvent(entity, text, "success");
}
void MelvoVC_n::postShareEventFail(const std::string& text, const Value& entity) {
  postShareEvent(entity, text, "fail");
}

}  // namespace melvo
