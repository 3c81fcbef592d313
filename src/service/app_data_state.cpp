/*
 * Drives the network and offline state of the application: the flags live in `AppData`, while the
 * timers, the last status and the once-only latches are kept here. Status reports enter at
 * processReachability(), which tells the observers, the streamer and the search socket, and lets
 * the first report start the launch fetch. The ways into offline mode meet in goOfflineModal() and
 * the way back is goOnline(), which undoes the flags and the latch. explicitInit() has to run
 * before monitorReachability(), because it clears the flags that make the launch fetch happen
 * once.
 */
#include "service/app_data_state.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/device/device_info.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"
#include "service/app_data.h"
#include "service/app_data_ports.h"
#include "service/data_counters.h"
#include "service/data_manager.h"
#include "service/event_tracking_port.h"
#include "service/launch_config.h"
#include "service/network_wrapper.h"
#include "service/search_socket.h"
#include "service/vek_user_manager.h"
#include "foundation/value_guards.h"

namespace melvo {

using platform::RadioAccessTechnology;
using platform::Telephony;

namespace {

// The major system version ("14.2" gives 14); 0 when unreadable.
int systemMajorVersion() {
  const std::string version = platform::World::current().service<platform::DeviceInfo>().systemVersion();
  int major = 0;
  for (char c : version) {
    if (c < '0' || c > '9') break;
    major = major * 10 + (c - '0');
    // Stops a long run of digits before it can overflow: a further digit is added only to a value
    // of at most 1000, so the result never exceeds 10009.
    if (major > 1000) break;
  }
  return major;
}

// The entry of the data service (systems from 13 on, when one is named), else the first entry
// that `usable` accepts. Nothing when there is no such entry.
template <class T, class Pred>
std::optional<T> chooseEntry(const std::vector<std::pair<std::string, T>>& entries, Pred usable) {
  if (entries.empty()) return std::nullopt;
  const std::string dataService = Telephony::shared().dataServiceIdentifier();
  // With a data service named, its entry is returned without asking `usable`, so a provider with
  // an empty carrier name can come back from here.
  if (systemMajorVersion() >= 13 && !dataService.empty()) {
    for (const auto& [service, value] : entries) {
      if (service == dataService) return value;
    }
    // No fallback to another entry: with services A and B listed and C named for data, the answer
    // is nothing, since A or B would describe a line that doesn't carry the data.
    return std::nullopt;
  }
  for (const auto& [service, value] : entries) {
    if (usable(value)) return value;
  }
  return std::nullopt;
}

std::optional<platform::CarrierProvider> currentProvider() {
  return chooseEntry(Telephony::shared().serviceSubscriberCellularProviders(),
                     [](const platform::CarrierProvider& p) { return !p.carrierName.empty(); });
}

}  // namespace

AppDataState::AppDataState(platform::World& world) : world_(world) {}

AppDataState::~AppDataState() {
  // A timer left running would fire after this object is gone, and its callback would then ask the
  // World for the singleton.
  if (offlineTimer_) offlineTimer_->invalidate();
  if (onlineTimer_) onlineTimer_->invalidate();
}

AppDataState& AppDataState::getSingleton() { return platform::World::current().service<AppDataState>(); }

AppData& AppDataState::appData() const { return world_.service<AppData>(); }

// ---- start-up and reachability

void AppDataState::explicitInit() {
  AppData& data = appData();
  data.setImplicitOfflineMode(false);
  data.setExplicitOfflineMode(false);
  // launchStarted_ and the reachability flag below are cleared together because the launch fetch
  // depends on both. With launchStarted_ still true observeValueForKeyPath() returns at once; with
  // the flag still true processReachability() never calls it.
  launchStarted_ = false;
  data.setReachabilityReady(false);
  MelvoDefaultConfig::sharedDefaultConfig();
  DataManager::sharedManager();
  app_ports::createVekTuneManager();
  offlineViewsSet_ = false;
  data.setIsDownloading(false);
  isOnlineTimerRunning_ = false;
  data.getSDKFlagInfo();
  data.setEventLogEnabled(platform::UserDefaults::standard().boolean(AppData::kPersistentEventLogKey));
  app_ports::createUserPlaylistManager();
  // An empty name, as without a usable provider, isn't passed on, so it can't overwrite a carrier
  // set earlier.
  if (const std::string carrier = getCarrierNameForNetwork(); !carrier.empty()) app_ports::setCarrier(carrier);
  // Registers for later changes only; vekUserChanged() isn't run by this line.
  vekUserObserver_ = world_.notifications().addObserver(kVekUserChangedNotification, nullptr,
                                                        [this](const platform::Notification&) { vekUserChanged(); });
}

// Can run more than once: goOnline() calls it again each time it finds no network.
void AppDataState::monitorReachability() {
  auto& wrapper = world_.service<NetworkWrapper>();
  wrapper.startMonitoring();
  wrapper.setReachabilityStatusChangeBlock([](NetworkWrapper::NetworkReachabilityStatus status) {
    AppDataState::getSingleton().processReachability(static_cast<int>(status), false);
  });
}

// Handles one status report. For example, WiFi, NotReachable, WiFi: the second report marks the
// time of the loss, and the third posts the WiFi notification, restarts the song and, in soft
// offline mode, goes back online. A status that is neither reachable nor NotReachable skips both
// branches but is still remembered and passed on.
void AppDataState::processReachability(int status, bool forceHandle) {
  DataCounters::internetChanged(status);
  if (status == ReachableViaWiFi || status == ReachableViaWWAN) {
    // The network is back, so a pending countdown is dropped; a loss shorter than
    // kOfflineTimerInterval thus doesn't lead to soft offline mode.
    stopOfflineTimerExpiry();
    // A repeated status gets no second notification or restart; `forceHandle` makes it take the
    // full path all the same.
    if (lastStatus_ == status && !forceHandle) {
      app_ports::resetSongAfterConnLost();
    } else {
      world_.notifications().post(
          kNetworkReachabilityNotification, &appData(),
          Value{{kNetworkReachabilityKey, status == ReachableViaWiFi ? kNetworkReachabilityWiFi : kNetworkReachabilityWWAN}});
      if (lastStatus_ == NotReachable) app_ports::restartSongAfterConnLost();
      // Only the soft mode ends by itself when the network returns; a hard offline mode stays
      // until it is unset.
      if (isSoftOfflineMode() && !isHardOfflineMode() && lastStatus_ == NotReachable) onlineTimerExpiry();
      app_ports::resetSongAfterConnLost();
    }
  } else if (status == NotReachable) {
    app_ports::setConnLostTime();
  }
  // Stored only now because the checks above compare the new status with the previous one.
  lastStatus_ = status;
  if (!appData().reachabilityReady()) {
    appData().setReachabilityReady(true);
    observeValueForKeyPath();
  }
  WebSocketMelvo::sharedManager().processReachability(status);
}

void AppDataState::observeValueForKeyPath() {
  if (!appData().reachabilityReady() || launchStarted_) return;
  // Set before the network check, so a first report of NotReachable also uses up the launch fetch.
  // The configuration refresh in goOnline() doesn't depend on this latch.
  launchStarted_ = true;
  // An undetermined status counts as a network here.
  if (!isInOfflineMode() && getNetworkStatus() != NotReachable) fetchInitData();
}

void AppDataState::fetchInitData() {
  appData().setDataReady(false);
  MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfigAtAppLaunch();
  DataManager::sharedManager().fetchBrowsepageData();
}

void AppDataState::vekUserChanged() { appData().setVekUserAvailable(VekUserManager::sharedManager().isVekUserAvailable()); }

void AppDataState::monitorCanUseCellularData() {
  // Looks at the restriction once, at the time of the call, and stays silent for every state but
  // Restricted. The dialog is posted to the main loop because the port forwarders belong to the
  // main thread.
  if (Telephony::shared().restrictedState() != platform::CellularDataRestriction::Restricted) return;
  world_.mainLoop().post([] { app_ports::showRestrictedDatatModal(); });
}

// ---- network facts

int AppDataState::getNetworkStatus() {
  // The cast relies on NetworkReachabilityStatus and the plain constants such as ReachableViaWiFi
  // having the same numbers.
  return static_cast<int>(NetworkWrapper::sharedInstance().getCurrentReachabilityStatus());
}

bool AppDataState::isConnected() { return NetworkWrapper::sharedInstance().isReachable(); }

std::string AppDataState::generationFor(RadioAccessTechnology technology) {
  switch (technology) {
    case RadioAccessTechnology::GPRS:
    case RadioAccessTechnology::Edge:
      return "2G";
    case RadioAccessTechnology::WCDMA:
    case RadioAccessTechnology::HSDPA:
    case RadioAccessTechnology::HSUPA:
    case RadioAccessTechnology::eHRPD:
      return "3G";
    case RadioAccessTechnology::CDMA1x:
    case RadioAccessTechnology::CDMAEVDORev0:
    case RadioAccessTechnology::CDMAEVDORevA:
    case RadioAccessTechnology::CDMAEVDORevB:
      return "CDMA";
    case RadioAccessTechnology::LTE:
      return "LTE";
    default:
      // A technology not listed gives the same empty text as having no cellular connection, so
      // callers can't tell the two apart.
      return "";
  }
}

std::string AppDataState::getCurrentNetworkType() {
  if (getNetworkStatus() != ReachableViaWWAN) return "";
  // Accepts any entry, so without a named data service the first one listed decides.
  auto technology = chooseEntry(Telephony::shared().serviceCurrentRadioAccessTechnology(),
                                [](RadioAccessTechnology) { return true; });
  return technology ? generationFor(*technology) : std::string();
}

std::string AppDataState::getCurrentNetworkString() {
  switch (getNetworkStatus()) {
    case ReachableViaWWAN:
      return getCurrentNetworkType();
    case ReachableViaWiFi:
      return "WIFI";
    default:
      return "";
  }
}

std::string AppDataState::getCarrierNameForNetwork() {
  auto provider = currentProvider();
  return provider ? provider->carrierName : std::string();
}

std::string AppDataState::getCountryCode() {
  auto provider = currentProvider();
  return provider ? provider->isoCountryCode : std::string();
}

std::optional<std::string> AppDataState::getCountryName() {
  const std::string code = getCountryCode();
  if (code.empty()) return std::nullopt;
  // Builds a locale from the region alone, with no language, since only the country's name is
  // wanted. The name comes in the user's language: code "in" under an English locale gives
  // "India".
  icu::Locale region("", code.c_str());
  icu::UnicodeString name;
  region.getDisplayCountry(icu::Locale(platform::currentLocale().c_str()), name);
  if (name.isEmpty()) return std::nullopt;
  std::string out;
  name.toUTF8String(out);
  return out;
}

// ---- offline modes

bool AppDataState::isInOfflineMode() const { return isHardOfflineMode() || isSoftOfflineMode(); }
bool AppDataState::isHardOfflineMode() const { return appData().explicitOfflineMode(); }
bool AppDataState::isSoftOfflineMode() const { return appData().implicitOfflineMode(); }

void AppDataState::setHardOffline() {
  platform::UserDefaults::standard().set(kIsInOfflineModeKey, kOfflineModeOn);
  appData().setExplicitOfflineMode(true);
  // The hard mode replaces the soft one. Both flags must be set before goOfflineModal(), which
  // reads isHardOfflineMode().
  appData().setImplicitOfflineMode(false);
  goOfflineModal();
}

// Clears the stored switch and the flag only. The notification, the tabs and the views are left to
// goOnline(), which calls this as one of its steps.
void AppDataState::unsetHardOffline() {
  platform::UserDefaults::standard().set(kIsInOfflineModeKey, kOfflineModeOff);
  appData().setExplicitOfflineMode(false);
}

void AppDataState::setImplicitOffline() {
  // A call during a running countdown is ignored, so repeated failures don't keep pushing the
  // offline switch further away.
  if (isInOfflineMode() || isOfflineTimerRunning_) return;
  if (offlineTimer_) offlineTimer_->invalidate();
  offlineTimer_ = platform::Timer::scheduled(world_.mainLoop(), kOfflineTimerInterval, false,
                                             [](platform::Timer&) { AppDataState::getSingleton().offlineTimerExpiry(); });
  isOfflineTimerRunning_ = true;
}

void AppDataState::setImplicitOfflineImmediate() {
  if (isInOfflineMode()) return;
  appData().setImplicitOfflineMode(true);
  // Ends a pending countdown, which would otherwise run goOfflineModal() a second time.
  stopOfflineTimerExpiry();
  if (!isHardOfflineMode()) goOfflineModal();
}

void AppDataState::unsetImplicitOffline() {
  appData().setImplicitOfflineMode(false);
  // In hard offline mode only the soft flag goes; the application stays offline.
  if (!isHardOfflineMode()) goOnline();
}

void AppDataState::offlineTimerExpiry() {
  isOfflineTimerRunning_ = false;
  offlineTimer_.reset();
  appData().setImplicitOfflineMode(true);
  // The check matters because setHardOffline() leaves a running countdown alone: the hard mode may
  // have been entered meanwhile, and its offline views are then already handled.
  if (!isHardOfflineMode()) goOfflineModal();
}

// Also called directly by processReachability() when the network returns, so onlineTimer_ may well
// be empty here.
void AppDataState::onlineTimerExpiry() {
  isOnlineTimerRunning_ = false;
  onlineTimer_.reset();
  unsetImplicitOffline();
}

void AppDataState::stopOfflineTimerExpiry() {
  isOfflineTimerRunning_ = false;
  if (offlineTimer_) {
    offlineTimer_->invalidate();
    offlineTimer_.reset();
  }
}

void AppDataState::stopOnlineTimerExpiry() {
  isOnlineTimerRunning_ = false;
  if (onlineTimer_) {
    onlineTimer_->invalidate();
    onlineTimer_.reset();
  }
}

void AppDataState::goOfflineModal() {
  // Without saved launch data there is nothing to show offline, so the user gets an alert and the
  // switch is turned round into goOnline().
  if (const auto saved = DataManager::getSharedSavedLaunchData(); !saved || !Util::isNonEmptyDictionary(*saved)) {
    app_ports::actionAlert(kGoOnlineTitle, kGoOnlineSubtitle, Value::array(), AppAlertConfirmation);
    goOnline();
    return;
  }
  // The costly part of the switch runs once per offline period, until goOnline() clears the latch.
  // The tabs and the page view below are repeated on each call.
  if (!offlineViewsSet_) {
    offlineViewsSet_ = true;
    goOfflineDirect();
    if (isHardOfflineMode()) appData().hideCacheStatus();
    app_ports::cancelSyncMyLibrary();
  }
  updateTabsForOffline(true);
  event_tracking::trackPageView(kWentOfflineEvent);
}

void AppDataState::goOfflineDirect() {
  // Loads the saved configuration and home first, so observers of the notification find the
  // offline data in place.
  initOfflineMode();
  world_.notifications().post(kAppDataOfflineNotification);
}

void AppDataState::initOfflineMode() {
  MelvoDefaultConfig::sharedDefaultConfig().loadOfflineConfig();
  // As held: a saved home of thousands of items is applied without a copy unpacked on this turn.
  DataManager::SharedValue home = DataManager::getSharedSavedHomeData();
  if (home && Util::isNonEmptyDictionary(*home)) DataManager::sharedManager().parseHomepageData(std::move(home), true);
}

void AppDataState::goOnline() {
  // Without a network the flags and the latch stay as they are, so the application remains in its
  // present mode. An undetermined status passes this check.
  if (getNetworkStatus() == NotReachable) {
    app_ports::simpleAlert(kConnectionNotAvailable, AppAlertNeutral);
    monitorReachability();
    return;
  }
  // Both offline flags are down before the notification goes out, so an observer that asks
  // isInOfflineMode() gets false.
  appData().setImplicitOfflineMode(false);
  MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true);
  unsetHardOffline();
  world_.notifications().post(kAppDataOnlineNotification);
  // Lets the next goOfflineModal() do the full switch again.
  offlineViewsSet_ = false;
  updateTabsForOffline(false);
}

}  // namespace melvo
