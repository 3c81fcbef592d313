/*
 * Keeps the application's flags as plain in-memory fields, read and written through small
 * accessors; the inline setters neither check a value nor tell anyone of a change. Code that needs
 * the consequences of a switch, such as going offline, must go through `AppDataState`, which sets
 * the fields here and then does the work. Several fields have two getters under different names,
 * so a change to one field can reach callers that use the other name. The language, radio,
 * surprise-me and top-songs operations are static and can be called without an instance in hand.
 */
#pragma once
// `AppData`, the application's configuration and state object. This file holds its
// configuration side: the events server, the bandwidth text of the diagnostics, the version
// constants, the user's content languages (user defaults and the service cookie "L"), the
// radio, surprise-me and weekly top-songs lists of the launch data, the crossfade settings,
// the debug switches, the upgrade rule, the feature flags of the launch data with their
// persisted copies, and plain properties shared with other parts of the system. The state side
// (reachability, offline modes, the carrier user) is driven by `AppDataState`
// (service/app_data.h) through the state fields kept here.
//
// One instance per World: AppData::getSingleton().
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
// A forward declaration is enough because the class below holds only a reference to the World;
// code that calls into the World includes its full header.
class World;
}

inline constexpr const char* kCrossfadeStateChangeNotification = "com.melvo.crossfade.statechange";
inline constexpr const char* kCrashlyticsDebugNotification = "com.melvo.crashlytics.debug";

// The reference member world_ rules out assignment, so an AppData can't be replaced in place. To
// start over, the fields are reset one by one, as AppDataState::explicitInit() does for the
// offline, reachability and download flags.
class AppData {
 public:
  // User-default keys.
  static constexpr const char* kCurrentLanguagesKey = "currentLanguages";
  // Differs from kCurrentLanguagesKey only by the missing final "s", so a mistyped key addresses
  // the other stored value without any error.
  static constexpr const char* kLegacyLanguageKey = "currentLanguage";
  // The name of a cookie, not a user-default key, though it stands among them.
  static constexpr const char* kLanguageCookieName = "L";
  // A language value, like kEnglish, and not a key. Both are spelled in lower case, so an exact
  // comparison needs the same spelling.
  static constexpr const char* kDefaultLanguage = "hindi";
  static constexpr const char* kEnglish = "english";
  // The strings of these keys belong to the stored data: renaming one leaves the value already
  // saved behind under the old name.
  static constexpr const char* kAfEnabledKey = "af_enabled_key";
  static constexpr const char* kCleverTapEnabledKey = "cleverTap_enabled_key";
  static constexpr const char* kDolbyEnabledKey = "dolby_enabled";
  static constexpr const char* kHomepodEnabledKey = "homepod_enabled";
  static constexpr const char* kUpdateVekRequiredKey = "updateVekRequired_key";
  static constexpr const char* kRegisterDeviceTimeKey = "registerDevice_last_time";
  static constexpr const char* kCrossfadeEnableKey = "CrossfadeEnable";
  static constexpr const char* kCrossfadeDurationKey = "CrossfadeDuration";
  static constexpr const char* kCrossfadeGainChangeKey = "CrossfadeGainChange";
  static constexpr const char* kAllowCrashKey = "kAllowCrashlyticsCrash";
  static constexpr const char* kPersistentEventLogKey = "persistentEventLog";
  static constexpr const char* kUpdateScreenShownKey = "update_screen_shown";
  static constexpr const char* kUpdateUrlKey = "update_url";
  // In seconds, going by the parameter of setCrossFadeDuration().
  static constexpr int kDefaultCrossfadeDuration = 10;
  static constexpr int kDefaultCrossfadeGainChange = 40;

  // Takes the World by reference and keeps it that way, so `world` must outlive this object.
  explicit AppData(platform::World& world);
  static AppData& getSingleton();

  // ---- class operations
  static std::string getBitrate();
  // The version strings are literals and change only with the source. getAppVersion() gives "8.6"
  // while getReadableAppVersion() and getPartnerAppVersion() give "1.2.0", so it matters which one
  // a caller shows or compares.
  static std::string getAppVersion() { return "8.6"; }
  static std::string getBuildNumber() { return "120"; }
  static std::string getPartnerAppVersion() { return "1.2.0"; }
  static std::string getReadableAppVersion() { return "1.2.0"; }
  static std::string getFreeDiskSpaceString() { return ""; }
  static bool shouldShowBanner() { return false; }

  static void setLanguages(const std::vector<std::string>& languages);
  static void setLanguage(const std::string& language);
  static std::vector<std::string> getLanguagesArray();
  static std::string getLanguage();
  static std::string getLanguagesStringWithFormatting(bool formatted);
  static bool isRadioSupportedFor(const std::string& language);
  static bool isRadioSupported();
  static std::string getSupportedRadioLanguagesList();
  static std::vector<Value> getSurpriseMeIDsArray();
  static bool isAnySurpriseMe(const Value* id);
  static Value getTop15s();
  static std::vector<Value> getTop15IDsArray();
  static bool isAnyTop15(const Value* id);
  static std::string getLangugageOfTop15ID(const Value* id);
  static bool isVideoSupported() { return true; }

  // ---- instance operations
  void parseTrackingServer(const Value& launchData);
  // Reads the same field as trackingServer(). Both return a copy, so text a caller already holds
  // stays unchanged when setTrackingServer() runs later.
  std::string getTrackingServer() const { return trackingServer_; }
  void parseSDKFlagInfo(const Value& globalConfig);
  // Returns nothing despite its name. AppDataState::explicitInit() calls it once per start-up,
  // before it reads the event-log switch.
  void getSDKFlagInfo();
  // Shares its field with af_enabled(). The next three getters likewise share theirs with
  // cleverTap_enabled(), vek_analytics_enabled() and dolby_enabled(), so each pair always agrees.
  bool isAppsflyerEnable() const { return af_enabled_; }
  bool isCleverTapEnabled() const { return cleverTap_enabled_; }
  bool isVekAnalyticsEnabled() const { return vek_analytics_enabled_; }
  bool isdDolby_enabled() const { return dolby_enabled_; }
  // Has no flag of its own: it follows vekUserAvailable_, which AppDataState::vekUserChanged()
  // refreshes when the user changes.
  bool isVekTuneEnabled() const { return vekUserAvailable_; }
  bool isVekUpdateRequired() const { return updateVekRequired_; }
  void setVekUpdateRequired(bool value);
  double last_registerdevice_time() const { return lastRegisterDeviceTime_; }
  void setLast_registerdevice_time(double seconds);
  void setCrossFade(bool on);
  void setCrossFadeDuration(int seconds);
  void setCrossFadeGainChange(int gain);
  // Not const, so it can't be called through a const AppData; isCrossFadeOn() can, and returns the
  // field as it stands.
  bool crossFadeEnabled();
  int getCrossFadeDuration() const;
  int getCrossFadeGainChange() const;
  void allowCrashForDebugging(bool allow);
  bool getCrashStateForDebugging() const;
  void showCacheStatus(std::int32_t count);
  // Has no effect, but AppDataState::goOfflineModal() calls it in hard offline mode, so it must
  // stay callable.
  void hideCacheStatus() {}
  void setupABTestingBuckets(const Value&) {}
  // The same field as isDownloading(), so setIsDownloading() changes both answers.
  bool isCacheing() const { return isDownloading_; }
  bool isRadioMode() const { return radioMode_; }
  bool isUpgradeNeeded(const Value* globalConfig) const;
  bool needToShowUpgradeScreen(const Value* updateConfig);
  bool isCrossFadeOn() const { return isCrossFadeOn_; }

  // ---- plain properties
  bool dataReady() const { return dataReady_; }
  void setDataReady(bool value) { dataReady_ = value; }
  // False from explicitInit() until the first network status has been processed, whatever that
  // status is. The change to true is what lets the launch fetch begin; setting it from elsewhere
  // would make processReachability() skip that step.
  bool reachabilityReady() const { return reachabilityReady_; }
  void setReachabilityReady(bool value) { reachabilityReady_ = value; }
  bool isDownloading() const { return isDownloading_; }
  void setIsDownloading(bool value) { isDownloading_ = value; }
  std::int32_t songsLeft() const { return songsLeft_; }
  void setSongsLeft(std::int32_t value) { songsLeft_ = value; }
  bool carriersAvailable() const { return carriersAvailable_; }
  void setCarriersAvailable(bool value) { carriersAvailable_ = value; }
  std::int32_t requestedSongs() const { return requestedSongs_; }
  void setRequestedSongs(std::int32_t value) { requestedSongs_ = value; }
  bool af_enabled() const { return af_enabled_; }
  void setAf_enabled(bool value) { af_enabled_ = value; }
  bool crossFadeEnabledFromBE() const { return crossFadeEnabledFromBE_; }
  void setCrossFadeEnabledFromBE(bool value) { crossFadeEnabledFromBE_ = value; }
  // The hard offline mode. The setter changes only this flag: it neither writes the user default
  // nor switches the views, which AppDataState::setHardOffline() and unsetHardOffline() take care
  // of as far as each goes.
  bool explicitOfflineMode() const { return explicitOfflineMode_; }
  void setExplicitOfflineMode(bool value) { explicitOfflineMode_ = value; }
  // The soft offline mode, entered when the offline timer runs out or at once through
  // setImplicitOfflineImmediate(). It can be true together with explicitOfflineMode(), and then
  // the hard mode decides whether the application may go back online by itself.
  bool implicitOfflineMode() const { return implicitOfflineMode_; }
  void setImplicitOfflineMode(bool value) { implicitOfflineMode_ = value; }
  bool radioMode() const { return radioMode_; }
  void setRadioMode(bool value) { radioMode_ = value; }
  bool appLaunched() const { return appLaunched_; }
  void setAppLaunched(bool value) { appLaunched_ = value; }
  // A separate flag that AppDataState::isConnected() doesn't read; that method asks the
  // NetworkWrapper.
  bool internetReach() const { return internetReach_; }
  void setInternetReach(bool value) { internetReach_ = value; }
  std::string trackingServer() const { return trackingServer_; }
  void setTrackingServer(std::string value) { trackingServer_ = std::move(value); }
  std::string shareModalVariant() const { return shareModalVariant_; }
  void setShareModalVariant(std::string value) { shareModalVariant_ = std::move(value); }
  std::string shareTriggerVariant() const { return shareTriggerVariant_; }
  void setShareTriggerVariant(std::string value) { shareTriggerVariant_ = std::move(value); }
  bool vek_analytics_enabled() const { return vek_analytics_enabled_; }
  void setVek_analytics_enabled(bool value) { vek_analytics_enabled_ = value; }
  bool cleverTap_enabled() const { return cleverTap_enabled_; }
  void setCleverTap_enabled(bool value) { cleverTap_enabled_ = value; }
  bool isAppUpgrade() const { return isAppUpgrade_; }
  void setIsAppUpgrade(bool value) { isAppUpgrade_ = value; }
  bool isVekUpdateRequireOnAppUpgrade() const { return isVekUpdateRequireOnAppUpgrade_; }
  void setIsVekUpdateRequireOnAppUpgrade(bool value) { isVekUpdateRequireOnAppUpgrade_ = value; }
  bool force_https() const { return force_https_; }
  void setForce_https(bool value) { force_https_ = value; }
  bool dolby_enabled() const { return dolby_enabled_; }
  void setDolby_enabled(bool value) { dolby_enabled_ = value; }
  bool homepod_enabled() const { return homepod_enabled_; }
  void setHomepod_enabled(bool value) { homepod_enabled_ = value; }
  bool deletemsisdn() const { return deletemsisdn_; }
  void setDeletemsisdn(bool value) { deletemsisdn_ = value; }
  bool hackcrbt() const { return hackcrbt_; }
  void setHackcrbt(bool value) { hackcrbt_ = value; }
  bool hackssolib() const { return hackssolib_; }
  void setHackssolib(bool value) { hackssolib_ = value; }
  Value nowPlaying() const { return nowPlaying_; }
  void setNowPlaying(Value value) { nowPlaying_ = std::move(value); }
  std::int64_t melvoAppState() const { return melvoAppState_; }
  void setMelvoAppState(std::int64_t value) { melvoAppState_ = value; }
  bool eventLogEnabled() const { return eventLogEnabled_; }
  // Changes the switch for this run only. explicitInit() loads it from the user default
  // kPersistentEventLogKey, and this setter doesn't write it back.
  void setEventLogEnabled(bool value) { eventLogEnabled_ = value; }
  // Whether a carrier user is available (kept by the state side; the caller-tune feature
  // follows it).
  bool vekUserAvailable() const { return vekUserAvailable_; }
  void setVekUserAvailable(bool value) { vekUserAvailable_ = value; }

 private:
  platform::World& world_;
  bool dataReady_ = false;
  bool reachabilityReady_ = false;
  bool isDownloading_ = false;
  std::int32_t songsLeft_ = 0;
  bool carriersAvailable_ = false;
  std::int32_t requestedSongs_ = 0;
  bool af_enabled_ = false;
  bool crossFadeEnabledFromBE_ = false;
  bool explicitOfflineMode_ = false;
  bool implicitOfflineMode_ = false;
  bool radioMode_ = false;
  bool appLaunched_ = false;
  bool internetReach_ = false;
  std::string trackingServer_ = "";
  std::string shareModalVariant_ = "";
  std::string shareTriggerVariant_ = "";
  bool vek_analytics_enabled_ = false;
  // The one flag here that starts as true, so it counts as enabled until something turns it off.
  bool cleverTap_enabled_ = true;
  bool isAppUpgrade_ = false;
  bool isVekUpdateRequireOnAppUpgrade_ = false;
  bool force_https_ = false;
  bool dolby_enabled_ = false;
  bool homepod_enabled_ = false;
  bool deletemsisdn_ = false;
  bool hackcrbt_ = false;
  bool hackssolib_ = false;
  // Starts as an object and not as a default-made Value, so readers meet the same kind of value
  // before the first song is set.
  Value nowPlaying_ = Value::object();
  std::int64_t melvoAppState_ = 0;
  bool eventLogEnabled_ = false;
  bool vekUserAvailable_ = false;
  bool updateVekRequired_ = false;
  // Stays at -1 until a time is set, which keeps "no time yet" apart from a real time of 0 or
  // more.
  double lastRegisterDeviceTime_ = -1;
  bool isCrossFadeOn_ = false;
};

namespace Util_n {
// The experiments of the launch data for the event upload: [{"exp_id", "variant"}...], one per
// feature-id.
Value getABTestArray();
}  // namespace Util_n

}  // namespace melvo
