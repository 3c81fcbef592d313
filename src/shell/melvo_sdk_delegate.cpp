/*
 * Brings the framework up in one fixed sequence, then answers for the objects that sequence made.
 * initializeDelegate() fills the fields that the getters, the tab lookups and the volume code hand
 * out, so before it runs they give null. Connection failures take a second path:
 * throwConnectionError() leads through a hop to the main thread to a single page held in
 * connectionErrorScreen, and the home-page status observer set up in the constructor takes that
 * page down again. Analytics events are sent along the way, for start-up, host tab clicks and
 * retries.
 */
#include "shell/melvo_sdk_delegate.h"

#include <cmath>
#include <cstdlib>

#include "analytics/event_entry.h"
#include "analytics/navigation_events.h"
#include "analytics/screen_names.h"
#include "analytics/ssid.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation/value_guards.h"
#include "platform/runtime/log.h"
#include "platform/runtime/value.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/screen.h"
#include "playback/melvo_streamer.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/network_wrapper.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "shell/connection_error_view.h"

namespace melvo {

namespace {
constexpr const char* kVolumeViewName = "VolumeView";
constexpr const char* kRouteButtonName = "RouteButton";
constexpr double kVolumeViewHeight = 40;
}  // namespace

MelvoSDKDelegate::MelvoSDKDelegate(platform::World& world) : world_(world) {
  // The page goes away once a home page arrives after all, by a retry or a later refresh.
  homeStatusObserver_ = world_.notifications().addObserver(
      kFetchHomePageStatusNotification, nullptr, [this](const platform::Notification& n) {
        const Value* status = Util::get(n.userInfo, kPageStatusKey);
        // A null connectionErrorScreen means there is nothing to dismiss, and a status that is
        // absent, not text or not the success word leaves the page up.
        if (connectionErrorScreen && status != nullptr && status->is_string() && *status == kPageStatusSuccess) {
          dismissLaunchScreen();
        }
      });
}

// Defined here because `payload` is a unique_ptr to the JSON type, which must be complete where it
// is destroyed; the class header itself includes only the forward declarations.
MelvoSDKDelegate::~MelvoSDKDelegate() = default;

MelvoSDKDelegate& MelvoSDKDelegate::doorway() { return platform::World::current().service<MelvoSDKDelegate>(); }

// ---- start-up

void MelvoSDKDelegate::initializeDelegate(bool dark) {
  // The version stored by the previous run is read before anything else runs: the event
  // store stores the current version as soon as it opens, which the first event of this
  // start-up does.
  const std::optional<std::string> stored =
      platform::UserDefaults::standard().string(UserData::kCurrentAppVersionKey);
  downloadFonts();
  window = platform::Window::createForScreen();
  // The mode and style are settled before initRootVCs() below makes the first screens.
  setDisplayDefaults(dark);
  VekUserManager::viewedVekBannerPromptScreen();
  appEnteredForegroundAtleastOnce = true;
  Util::checkForPersistentServer();
  initRootVCs();
  auto& appData = AppDataState::getSingleton();
  appData.explicitInit();
  appData.monitorReachability();
  MelvoStreamer::getInstance().setupAudioSession();
  updateSession();
  VekUserManager::sharedManager().registerVekMediaSSO();
  recordInstallOrUpgrade(stored);
  blockRefresh = false;
  splashGroup.clear();
  makeVolumeView();
  recordLaunch();
  // Written only when the version is new or changed. The install or upgrade decision above used
  // the local `stored`, so this write cannot affect it.
  if (!stored || *stored != AppData::getAppVersion()) UserData::setAppVersion();
}

void MelvoSDKDelegate::downloadFonts() {
  // The app's own copies first, so no screen of this start is made in the system face while the
  // downloads run; a downloaded face of the same name then changes nothing.
  Font_n::installPackagedFonts();
  const std::string base = platform::Configuration::current().string(platform::settings::staticFileHost);
  for (const char* file : kDownloadedFontFiles) {
    // The callback captures nothing, so it stays valid however late the download ends. A failed
    // download installs nothing and the packaged face remains in use.
    world_.service<NetworkWrapper>().downloadFile(base + kFontPath + file, file,
                                                   [](bool success, const std::string& fileName) {
                                                     if (success) Font_n::installFont(fileName);
                                                   });
  }
}

void MelvoSDKDelegate::setDisplayDefaults(bool dark) {
  Settings& settings = Settings::singleton();
  settings.setIsDarkMode(dark);
  const std::optional<std::string> option = settings.getStringForKey(SK_cellSecondOption);
  // Only a missing or empty choice is set to 0; one the user already has survives each start.
  if (!option || option->empty()) Settings::setCellSecondOption(0);
  Styles_n::updateUIMode();
}

void MelvoSDKDelegate::initRootVCs() {
  const RootScreens& screens = RootScreens::current();
  // The order matters only for who exists when the next screen is made.
  auto rooted = [&screens](int tab, platform::ViewControllerPtr& screen, MelvoNCPtr& nc, const char* title) {
    // `screen` and `nc` are references to the member fields, so each call below fills a pair of
    // them.
    screen = screens.makeScreen(tab);
    nc = MelvoNC::create(screen);
    nc->setTitle(title);
  };
  rooted(RootTabHome, homeVC, homeNC, kHomeTitle);
  rooted(RootTabSearch, searchVC, searchNC, kSearchTitle);
  // This screen gets no navigation controller of its own, and the player's controller below starts
  // with an empty stack: playerVC is made but not put into it.
  vekTunesVC = screens.makeScreen(RootTabVekTunes);
  playerVC = screens.makeScreen(RootTabPlayer);
  playerNC = MelvoNC::create();
  playerNC->setTitle(kPlayerTitle);
  rooted(RootTabBrowse, browseVC, browseNC, kChannelsTitle);
  rooted(RootTabLibrary, myLibraryVC, myLibraryNC, kLibraryTitle);
  miniPlayer = screens.makeMiniPlayer();
}

void MelvoSDKDelegate::updateSession() {
  SSID& ssid = SSID::getSingleton();
  ssid.initSSID();
  const double now = world_.clock().now();
  if (ssid.sessionExpired(now)) {
    ssid.setSSID();
  } else {
    // A session still running is extended to now instead of being replaced.
    ssid.setLast_event_time(now);
  }
}

void MelvoSDKDelegate::recordInstallOrUpgrade(const std::optional<std::string>& stored) {
  std::string event;
  if (!stored) {
    event = kInstallEvent;
  } else {
    // strtod stops at a second dot, so "7.1.2" and "7.1.3" both read as 7.1 and send no event,
    // while "7.1" to "7.2" does. Text that is no number reads as 0 and is ruled out by the checks
    // for values above 0.
    const double previous = std::strtod(stored->c_str(), nullptr);
    const double current = std::strtod(AppData::getAppVersion().c_str(), nullptr);
    if (previous != current && previous > 0 && current > 0) event = kUpgradeEvent;
  }
  if (!event.empty()) Util::trackPageView(event, std::nullopt);
}

void MelvoSDKDelegate::makeVolumeView() {
  const platform::Rect bounds = platform::Screen::main().bounds();
  volumeView = platform::View::create(platform::Rect(0, 0, bounds.width(), kVolumeViewHeight));
  volumeView->accessibilityIdentifier = kVolumeViewName;
  auto route = platform::Button::create(platform::Rect(0, 0, kVolumeViewHeight, kVolumeViewHeight));
  route->accessibilityIdentifier = kRouteButtonName;
  route->setHidden(true);
  volumeView->addSubview(route);
  auto slider = platform::Slider::create(platform::Rect(0, 0, bounds.width(), kVolumeViewHeight));
  slider->setHidden(true);
  volumeView->addSubview(slider);
  volumeSlider.reset();
  // The slider is picked out by type from the view's children: the route button fails the cast and
  // the first Slider is kept. The field and the view then share ownership of it.
  for (const auto& sub : volumeView->subviews()) {
    if (auto found = std::dynamic_pointer_cast<platform::Slider>(sub)) {
      volumeSlider = found;
      break;
    }
  }
}

void MelvoSDKDelegate::recordLaunch() {
  Value params = Util_n::getAppLaunchParams();
  // Setting a key by name on a JSON array, string or number throws, so anything but an object is
  // replaced by an empty one first.
  if (!params.is_object()) params = Value::object();
  params[tracking_keys::kVekEvent] = true;
  Util_n::trackPageView(kLaunchEvent, params);
}

// ---- root screens

platform::ViewControllerPtr MelvoSDKDelegate::getRootVC(int tab) const {
  switch (tab) {
    case RootTabHome: return homeVC;
    case RootTabSearch: return searchVC;
    case RootTabPlayer: return playerVC;
    case RootTabBrowse: return browseVC;
    case RootTabLibrary: return myLibraryVC;
    case RootTabVekTunes: return vekTunesVC;
    default: return nullptr;
  }
}

platform::NavigationControllerPtr MelvoSDKDelegate::getRootNC(int tab) const {
  switch (tab) {
    case RootTabHome: return homeNC;
    case RootTabSearch: return searchNC;
    case RootTabBrowse: return browseNC;
    case RootTabLibrary: return myLibraryNC;
    // The player and VekTunes tabs also end here with null; the player's controller is reached
    // through getPlayerNavigationController().
    default: return nullptr;
  }
}

// ---- host relays

void MelvoSDKDelegate::logOutFromVekMelvo() { UserData::singleton().logOut(); }

bool MelvoSDKDelegate::isPlaying() const { return MelvoStreamer::getInstance().isPlaying(); }

void MelvoSDKDelegate::trackEventFor(HostScreenCode code) {
  const char* word = nullptr;
  switch (code) {
    case 1: word = "search_tab"; break;
    case 2: word = "browse_tab"; break;
    case 3: word = "library_tab"; break;
    // Codes other than 1 to 3 record nothing.
    default: return;
  }
  const Value entity = {{"entity_id", word}, {"entity_type", "button"}};
  Value dict = Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, nullptr);
  // `bottom` points into `dict`, so the edit below changes the event being sent. For code 2 the
  // entity is "browse_tab", and a source screen equal to kUnknownScreen becomes "host_app"; a
  // known screen name is kept.
  if (Value* bottom = dict.is_object() && dict.contains(tracking_keys::kBotSrc) ? &dict[tracking_keys::kBotSrc] : nullptr;
      bottom != nullptr && bottom->is_object()) {
    const Value* name = Util::get(*bottom, tracking_keys::kScreenName);
    if (name != nullptr && name->is_string() && *name == Util_n::kUnknownScreen) {
      (*bottom)[tracking_keys::kScreenName] = kHostScreenName;
    }
  }
  Util_n::trackPageView(kClickEvent, dict);
}

void MelvoSDKDelegate::handleCurrentVekTuneData(const Value& info) {
  // Data that fails the check is dropped and observers hear nothing.
  if (!Util_n::runSanityOnVekTuneParams(&info)) return;
  world_.notifications().post(kCurrentVekTuneNotification, nullptr, info);
}

// Success travels as the number 1 or 0, not as a boolean: a failure without text posts {"success":
// 0, "error": ""}.
void MelvoSDKDelegate::deactiveVekTuneResponse(bool success, const std::optional<std::string>& errorMsg) {
  // An absent text is sent as an empty one: the screen reads "error" as text.
  Value info = {{"success", success ? 1 : 0}, {"error", errorMsg.value_or("")}};
  world_.notifications().post(kDeactivateResponseNotification, nullptr, info);
}

// ---- connection error

void MelvoSDKDelegate::throwConnectionError(int reason) {
  (void)reason;
  displayErrorMessage();
}

void MelvoSDKDelegate::displayErrorMessage() {
  if (world_.mainLoop().isMainThread()) {
    displayConnectionAlert();
    return;
  }
  // The posted task captures the World, not `this`, and looks the delegate up when it runs, so it
  // does nothing if the World no longer has one. The World itself must outlive the task.
  world_.mainLoop().post([&world = world_] {
    if (world.hasService<MelvoSDKDelegate>()) world.service<MelvoSDKDelegate>().displayConnectionAlert();
  });
}

void MelvoSDKDelegate::displayConnectionAlert() {
  // A further failure while the page is up is passed to that page, so two never stack.
  if (connectionErrorScreen) {
    connectionErrorScreen->retryFailed();
    return;
  }
  connectionErrorScreen = ConnectionErrorView::create();
}

void MelvoSDKDelegate::clearConnectionAlert() {
  if (!connectionErrorScreen) return;
  connectionErrorScreen->removeFromSuperview();
  // Besides releasing the page, the reset lets the next failure create a new one, since
  // displayConnectionAlert() tests this field.
  connectionErrorScreen.reset();
}

void MelvoSDKDelegate::retryDefaultConfigOnError() {
  Util::trackPageView(kRetryEvent, std::nullopt);
  // The page stays up during the retry; the success status or clearConnectionAlert() removes it.
  AppDataState::getSingleton().fetchInitData();
}

void MelvoSDKDelegate::alertViewClickedButtonAtIndex(long buttonIndex, long cancelButtonIndex) {
  if (buttonIndex != cancelButtonIndex) retryDefaultConfigOnError();
}

// ---- flags and pending handlers

bool MelvoSDKDelegate::consumePendingForegroundEvent() {
  const bool pending = pendingForegroundEvent;
  // Reading clears the flag, so one pending event is reported to one caller and the next call gets
  // false.
  if (pending) pendingForegroundEvent = false;
  return pending;
}

void MelvoSDKDelegate::clearPendingCallbacks() {
  // deeplinkHandlerAfterLaunch and searchVCHandler are left alone, so isDeeplinkHandlerActive()
  // answers the same after this call.
  deeplinkHandler = nullptr;
  shortcutHandler = nullptr;
}

void MelvoSDKDelegate::processPendingSearchCallbacks() {
  if (!searchVCHandler) return;
  // The handler leaves the field before it runs, so it may store a new searchVCHandler, which then
  // waits for the next call. The explicit null is needed because a moved-from std::function is not
  // guaranteed to be empty.
  auto handler = std::move(searchVCHandler);
  searchVCHandler = nullptr;
  handler();
}

}  // namespace melvo
