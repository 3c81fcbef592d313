#include "service/launch_config.h"

#include <cstdint>
#include <cstdio>

#include "foundation/content_port.h"
#include "foundation/diagnostics.h"
#include "foundation/page_sizes.h"
#include "foundation/value_guards.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/data_counters.h"
#include "service/data_manager.h"
#include "service/event_tracking_port.h"
#include "service/launch_ports.h"
#include "service/melvo_api_util.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"

namespace melvo {

namespace {

using platform::UserDefaults;
using namespace launch_keys;

constexpr const char* kUpdateConfigKey = "update_config";
constexpr const char* kSongObjectVersionKey = "song_object_version";
constexpr const char* kVekTunesStampKey = "vektunes_last_updated_at";
constexpr const char* kVideoDataStampKey = "video_data_update";
constexpr const char* kVideoMappingStampKey = "video_mapping_data_update";

std::string formatDouble(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

std::string pageSizeText() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%i", Util_n::getItemsPerFetchForHomeList());
  return buf;
}

bool usableEstimate(double v) { return v != 0 && v != -1; }

// A launch that failed leaves the home screen empty; the log says why, so that a host pointed at
// the wrong service (or at one that is down) is told so. The host is named, not the URL.
void reportLaunchFailure(const std::string& why) {
  platform::logWarning("service.launch", std::string("the launch request ") + MelvoDefaultConfig::kLaunchMethod + " to " +
                                             ApiHosts::apiServerHostName() + " failed: " + why);
}

// A launch that failed while home has nothing to show (no home data saved by an earlier run):
// the connection-error page with its Retry, which fetches the launch data again, instead of an
// empty home. With saved data the home screen keeps showing it.
// While the saved copies are still being read (a launch refused at once by a service that is
// down), this is decided once they are: home shows the saved home then.
void showConnectionErrorOverEmptyHome() {
  DataManager::sharedManager().whenSavedCopiesReady([] {
    if (Util::isNonEmptyDictionary(DataManager::sharedManager().homepageData())) return;
    launch_ports::throwConnectionError(DataManager::kConnectionErrorCode);
  });
}

// What came back, when nothing usable did: the transport's error (after the status, when a reply
// came), or what the reply was (its status, a body that does not read).
std::string launchErrorText(const OptionalError& error, const API::ReplyFacts& reply) {
  if (!error) return reply.describe();
  const std::string text = error->localizedDescription() + " (" + error->domain + " " + std::to_string(error->code) + ")";
  return reply.status > 0 ? "HTTP " + std::to_string(reply.status) + ", then " + text : text;
}

std::string launchReplyText(const Value& reply, const API::ReplyFacts& facts) {
  const std::string status = "HTTP " + std::to_string(facts.status) + ": ";
  if (!Util::isNonEmptyDictionary(reply)) return status + "the reply is not a launch object";
  return status + "the service answered with an error";
}

// A stamp is present when the key holds anything but null; it is read as an unsigned 64-bit
// number (text and fractions as integers, negative values wrap as the platform's reading does).
std::optional<std::uint64_t> stampOf(const Value* globalConfig, const char* key) {
  const Value* v = Util::get(globalConfig, key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  return static_cast<std::uint64_t>(Util_n::intFrom(v));
}

}  // namespace

void postHomePageStatus(const char* status) {
  platform::World::current().notifications().post(kFetchHomePageStatusNotification, nullptr,
                                                  Value{{kPageStatusKey, status}});
}

MelvoDefaultConfig::MelvoDefaultConfig(platform::World& world) : world_(world) {}

MelvoDefaultConfig& MelvoDefaultConfig::sharedDefaultConfig() {
  return platform::World::current().service<MelvoDefaultConfig>();
}

bool MelvoDefaultConfig::isUsableReply(const Value& reply) {
  return Util::isNonEmptyDictionary(reply) && !MelvoApiUtil::checkAndReturnApiError(reply);
}

MelvoDefaultConfig::Ask MelvoDefaultConfig::nextAsk() { return {++lastRequest_, UserData::singleton().sessionChanges()}; }

bool MelvoDefaultConfig::isCurrent(const Ask& ask) const {
  return ask.request >= lastApplied_ && ask.session == UserData::singleton().sessionChanges();
}

bool MelvoDefaultConfig::takeReply(const Ask& ask) {
  if (!isCurrent(ask)) return false;
  lastApplied_ = ask.request;
  return true;
}

// ---- launch fetch

void MelvoDefaultConfig::refreshAsyncDefaultConfigAtAppLaunch() {
  auto& defaults = UserDefaults::standard();
  Value params = Value::object();
  if (!defaults.boolean(kFirstTimeLaunchKey)) {
    params[kFetchFreshParam] = "1";
    defaults.set(kFirstTimeLaunchKey, true);
  }
  const double estimate = DataCounters::getAverageBitRate();
  if (usableEstimate(estimate)) {
    params[kMeasuredBitrateKey] = formatDouble(estimate);
  } else if (defaults.exists(kMeasuredBitrateKey)) {
    const double saved = defaults.number(kMeasuredBitrateKey);
    defaults.remove(kMeasuredBitrateKey);
    if (usableEstimate(saved)) params[kMeasuredBitrateKey] = formatDouble(saved);
  }
  params[kPowerupParam] = "true";
  params[kPageParam] = "1";
  params[kPageSizeParam] = pageSizeText();
  const std::string url = Util::constructApiRequest(kLaunchMethod, params);

  postHomePageStatus(kPageStatusFetching);
  event_tracking::trackPageView(kRequestedEvent);

  const Ask ask = nextAsk();
  API::GETURLWithFacts(
      url, true, true,
      [this, ask](Value reply, const API::ReplyFacts& facts) {
        event_tracking::trackPageView(kReceivedEvent);
        // A newer launch reply is already in force, or the user signed in or out since: the
        // home screen has been told by the newer reply, or will be by the fetch of that change.
        if (!isCurrent(ask)) return;
        // Nothing the apply step could use: the home screen stops waiting, the saved data stays.
        if (!isUsableReply(reply)) {
          reportLaunchFailure(launchReplyText(reply, facts));
          showConnectionErrorOverEmptyHome();
          postHomePageStatus(kPageStatusFailure);
          return;
        }
        const Value* global = Util::get(reply, kGlobalConfig);
        AppData& appData = AppData::getSingleton();
        if (appData.isUpgradeNeeded(global)) {
          const Value* update = Util::get(global, kUpdateConfigKey);
          if (!Util::isNonEmptyDictionary(update)) {
            // A forced upgrade: the reply is not applied. The saved copies stay, so the home
            // screen keeps what it shows (there is no upgrade screen to replace it).
            Util::showHardUpgrade(update != nullptr ? *update : Value(), true);
            postHomePageStatus(kPageStatusFailure);
            return;
          }
          appData.needToShowUpgradeScreen(update);
        }
        takeReply(ask);
        successAsyncDefaultConfigAtAppLaunch(DataManager::shareReply(std::move(reply)), false);
        launch_ports::checkToRemoveDBOnDataOverflow();
      },
      [this](const OptionalError& error, const API::ReplyFacts& facts) {
        reportLaunchFailure(launchErrorText(error, facts));
        errorAsyncDefaultConfigAtAppLaunch(error);
        event_tracking::trackPageView(kFailedEvent);
        showConnectionErrorOverEmptyHome();
        postHomePageStatus(kPageStatusFailure);
      },
      API::LongLists::Packed);
}

void MelvoDefaultConfig::successAsyncDefaultConfigAtAppLaunch(const Value& data) {
  successAsyncDefaultConfigAtAppLaunch(data, false);
  launch_ports::checkToRemoveDBOnDataOverflow();
}

void MelvoDefaultConfig::keepCopyForNetwork(const SharedConfig& data) {
  switch (AppDataState::getNetworkStatus()) {
    case ReachableViaWWAN:
      DataManager::replaceHeld(defaultConfigWWAN_, data);
      DataManager::replaceHeld(defaultConfig_, defaultConfigWWAN_);
      break;
    case ReachableViaWiFi:
      DataManager::replaceHeld(defaultConfigWIFI_, data);
      DataManager::replaceHeld(defaultConfig_, defaultConfigWIFI_);
      break;
    default:
      break;
  }
}

void MelvoDefaultConfig::syncLibrary(bool withEvent) {
  if (UserData::isInitialLibrarySyncCompleted()) {
    launch_ports::syncMyLibrary();
  } else if (launch_ports::getPreviousSessionState() == LibrarySessionPort::kSyncStateCancelled) {
    // A sync the user cancelled stays off until the library asks for one.
    launch_ports::setSyncState(LibrarySessionPort::kSyncStateCancelled);
  } else {
    launch_ports::syncMyLibrary();
    if (withEvent) event_tracking::trackPageView(kInitSyncEvent, std::string(kInitSyncDetail));
  }
}

void MelvoDefaultConfig::startRefreshers(const Value* global) {
  if (auto stamp = stampOf(global, kVekTunesStampKey); stamp && VekUserManager::sharedManager().isVekUserAvailable()) {
    launch_ports::checkIfVekTuneChanged(*stamp);
  }
  if (auto stamp = stampOf(global, kVideoDataStampKey)) content_port::checkIfShortieUpdated(*stamp);
  if (auto stamp = stampOf(global, kVideoMappingStampKey)) content_port::checkIfVideoMappingUpdated(*stamp);
}

void MelvoDefaultConfig::onRequiredVekUpdate(bool success, const Value* reply) {
  AppData& appData = AppData::getSingleton();
  if (success && Util::isNonEmptyDictionary(reply) && foundation_detail::flagFrom(Util::get(reply, kFetchLaunchKey))) {
    refreshAsyncDefaultConfig(true, [](bool, const Value*) { AppData::getSingleton().setVekUpdateRequired(false); });
    return;
  }
  appData.setVekUpdateRequired(false);
}

void MelvoDefaultConfig::successAsyncDefaultConfigAtAppLaunch(const Value& data, bool fromLocalData) {
  successAsyncDefaultConfigAtAppLaunch(DataManager::share(data), fromLocalData);
}

void MelvoDefaultConfig::successAsyncDefaultConfigAtAppLaunch(SharedConfig shared, bool fromLocalData) {
  const Value& data = *shared;
  // 1-2. Saved copy, copy of the network type. The copies of a start are written together a few
  // seconds later; a first copy (none saved yet) is written with the home data at once (6), so a
  // first start ended sooner still leaves the next offline start its home.
  const bool firstCopy = !DataManager::hasSavedLaunchData();
  DataManager::savedCurrentLaunchData(shared);
  keepCopyForNetwork(shared);
  // 3-5. Events server and feature flags.
  const Value* global = Util::get(data, kGlobalConfig);
  const Value globalCopy = global != nullptr ? *global : Value();
  AppData& appData = AppData::getSingleton();
  appData.parseTrackingServer(data);
  appData.parseSDKFlagInfo(globalCopy);
  // 6-7. Home data, user state, the success notice; experiments.
  DataManager::sharedManager().parseHomepageData(shared, fromLocalData);
  if (firstCopy) DataManager::writeSavedCopiesNow();
  appData.setupABTestingBuckets(data);
  // 8. Carrier update after an app upgrade.
  UserData& user = UserData::singleton();
  if (user.loggedIn() && appData.isVekUpdateRequireOnAppUpgrade() &&
      !UserDefaults::standard().exists(AppData::kUpdateVekRequiredKey)) {
    appData.setVekUpdateRequired(true);
  }
  // 9. The host shares the session cookies through its app-group store.
  auto& group = platform::CookieStorage::appGroup();
  for (const auto& cookie : platform::CookieStorage::shared().all()) group.set(cookie);
  // 10. Fresh data of a signed-in user.
  if (!fromLocalData && user.loggedIn()) {
    VekUserManager::sharedManager().setPerformAutoLogin(false);
    syncLibrary(true);
    if (appData.isVekUpdateRequired()) {
      VekUserManager::sharedManager().requiredUpdateVekInfoWithCompletion(
          [this](bool success, const Value* reply) { onRequiredVekUpdate(success, reply); }, false);
    }
    user.checkAppleSignIn();
  }
  // 11. Song record format version.
  const Value* songVersion = Util::get(global, kSongObjectVersionKey);
  user.setSong_version(songVersion);
  if (fromLocalData) return;
  // 13-14.
  appData.setAppLaunched(true);
  if (user.loggedIn()) startRefreshers(&globalCopy);
}

// ---- refresh

void MelvoDefaultConfig::refreshAsyncDefaultConfig(bool force, Handler handler) {
  Value params = Value::object();
  const double estimate = DataCounters::getAverageBitRate();
  if (usableEstimate(estimate)) params[kMeasuredBitrateKey] = formatDouble(estimate);
  params[kPageParam] = "1";
  params[kPageSizeParam] = pageSizeText();
  const std::string url = Util::constructApiRequest(kLaunchMethod, params);

  postHomePageStatus(kPageStatusFetching);

  const int status = AppDataState::getNetworkStatus();
  SharedConfig* copy = nullptr;
  if (status == ReachableViaWWAN) {
    copy = &defaultConfigWWAN_;
  } else if (status == ReachableViaWiFi) {
    copy = &defaultConfigWIFI_;
  } else {
    // No network: the home screen is told, nothing is requested.
    postHomePageStatus(kPageStatusFailure);
    if (handler) handler(false, nullptr);
    return;
  }
  DataManager::replaceHeld(defaultConfig_, *copy);
  if (*copy && !force) {
    // The copy in memory is in force; nothing is fetched, so the home screen stops waiting.
    postHomePageStatus(kPageStatusFailure);
    return;
  }
  const Ask ask = nextAsk();
  API::GETURLWithFacts(
      url, true, false,
      [this, handler, ask](Value reply, const API::ReplyFacts& facts) {
        if (!isUsableReply(reply)) {
          reportLaunchFailure(launchReplyText(reply, facts));
          postHomePageStatus(kPageStatusFailure);
          if (handler) handler(false, nullptr);
          return;
        }
        if (!takeReply(ask)) {
          if (handler) handler(false, nullptr);
          return;
        }
        auto shared = DataManager::shareReply(std::move(reply));
        successAsyncDefaultConfig(shared, false);
        if (handler) handler(true, shared.get());
      },
      [this, handler](const OptionalError& error, const API::ReplyFacts& facts) {
        reportLaunchFailure(launchErrorText(error, facts));
        errorAsyncDefaultConfig(error);
        postHomePageStatus(kPageStatusFailure);
        if (handler) handler(false, nullptr);
      },
      API::LongLists::Packed);
  DataManager::sharedManager().fetchBrowsepageData();
}

void MelvoDefaultConfig::successAsyncDefaultConfig(const Value& data, bool fromLocalData) {
  successAsyncDefaultConfig(DataManager::share(data), fromLocalData);
}

void MelvoDefaultConfig::successAsyncDefaultConfig(SharedConfig data, bool fromLocalData) {
  // A first copy is written at once, as at launch.
  const bool firstCopy = !DataManager::hasSavedLaunchData();
  DataManager::savedCurrentLaunchData(data);
  keepCopyForNetwork(data);
  DataManager& manager = DataManager::sharedManager();
  manager.parseHomepageData(data, fromLocalData);
  if (firstCopy) DataManager::writeSavedCopiesNow();
  UserData& user = UserData::singleton();
  if (user.loggedIn()) syncLibrary(false);
  if (!Util::isNonEmptyString(user.song_version())) {
    if (auto version = manager.getGlobalConfigVal(kSongObjectVersionKey)) user.setSong_version(&*version);
  }
}

void MelvoDefaultConfig::takeSaved(SharedConfig saved) { DataManager::replaceHeld(defaultConfig_, std::move(saved)); }

void MelvoDefaultConfig::holdAs(const SharedConfig& value, const SharedConfig& held) {
  for (SharedConfig* copy : {&defaultConfig_, &defaultConfigWIFI_, &defaultConfigWWAN_}) {
    if (*copy == value) DataManager::replaceHeld(*copy, held);
  }
}

void MelvoDefaultConfig::loadOfflineConfig() {
  takeSaved(DataManager::getSharedSavedLaunchData());
  // Without a saved copy there is nothing to apply (and nothing to save again).
  if (!defaultConfig_) return;
  // Held here: applying it replaces the copy in force.
  const SharedConfig data = defaultConfig_;
  successAsyncDefaultConfig(data, true);
}

std::optional<Value> MelvoDefaultConfig::getCurrentDefaultConfig() {
  takeSaved(DataManager::getSharedSavedLaunchData());
  return valueOf(defaultConfig_);
}

bool MelvoDefaultConfig::defaultConfigPresent() {
  takeSaved(DataManager::getSharedSavedLaunchData());
  return defaultConfig_ && !defaultConfig_->is_null();
}

}  // namespace melvo
