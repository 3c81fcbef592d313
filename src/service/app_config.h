/*
 * Keeps the client's flags, settings and version texts behind one object and offers queries about
 * languages and launch lists as static functions. The properties made by the macro are plain
 * fields that live in memory; setters declared by hand may also write to the user defaults or post
 * a notification. Feature flags enter through parseSDKFlagInfo, and getSDKFlagInfo brings back
 * those that were saved. Because the macro leaves the access at private, hand-written members
 * after a use of it have to name their own access.
 */
#pragma once
// `AppData`, the application's configuration and state object. This file holds its
// configuration side: the events server, the bandwidth text of the diagnostics, the version
// constants, the user's content languages (user defaults and the service cookie "L"), the
// radio, surprise-me and weekly top-songs lists of the launch data, the crossfade settings,
// the debug switches, the upgrade rule, the feature flags of the launch data with their
// persisted copies, and plain properties shared with other parts of the system. The state side
// (reachability, offline modes, the carrier user) joins this class.
//
// One instance per World: AppData::getSingleton().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
// The header needs just a reference to World, so a forward declaration is enough and its header
// stays out of every includer.
class World;
}

// Posted by the three crossfade setters, each with one key in the user info: "state", "duration"
// or "gain". An observer learns from the key present which setting changed.
inline constexpr const char* kCrossfadeStateChangeNotification = "com.melvo.crossfade.statechange";
inline constexpr const char* kCrashlyticsDebugNotification = "com.melvo.crashlytics.debug";

// Makes a getter that returns a copy, a setter that takes its argument by value and moves it in,
// and a private field with a trailing underscore. Class code may use that field directly and so
// bypass the setter. A type containing a comma outside parentheses would be split into two macro
// arguments.
#define MELVO_APPDATA_PROPERTY(Type, name, Setter, initial) \
 public:                                                    \
  Type name() const { return name##_; }                     \
  void Setter(Type value) { name##_ = std::move(value); }   \
                                                            \
 private:                                                   \
  Type name##_ = initial;

// Static functions look up the current World's services at each call, while instance functions
// work on this object's fields. The constructor reads back the Vek update mark, the time of device
// registration and the event log switch; other saved values are read when they are asked for.
class AppData {
 public:
  // User-default keys.
  static constexpr const char* kCurrentLanguagesKey = "currentLanguages";
  // Read as the last source in getLanguagesArray, after the newer key and the cookie have given
  // nothing. setLanguages does not write it.
  static constexpr const char* kLegacyLanguageKey = "currentLanguage";
  static constexpr const char* kLanguageCookieName = "L";
  // Heads the list when no language is stored, so it is also what getLanguage then returns.
  static constexpr const char* kDefaultLanguage = "hindi";
  static constexpr const char* kEnglish = "english";
  // The texts of these keys name values already stored on devices; changing one makes the client
  // lose what was saved under the old text.
  static constexpr const char* kAfEnabledKey = "af_enabled_key";
  static constexpr const char* kCleverTapEnabledKey = "cleverTap_enabled_key";
  static constexpr const char* kDolbyEnabledKey = "dolby_enabled";
  static constexpr const char* kHomepodEnabledKey = "homepod_enabled";
  static constexpr const char* kUpdateVekRequiredKey = "updateVekRequired_key";
  static constexpr const char* kRegisterDeviceTimeKey = "registerDevice_last_time";
  // Holds a dictionary with the switch inside it, unlike the two keys below, which hold plain
  // integers.
  static constexpr const char* kCrossfadeEnableKey = "CrossfadeEnable";
  static constexpr const char* kCrossfadeDurationKey = "CrossfadeDuration";
  static constexpr const char* kCrossfadeGainChangeKey = "CrossfadeGainChange";
  static constexpr const char* kAllowCrashKey = "kAllowCrashlyticsCrash";
  static constexpr const char* kPersistentEventLogKey = "persistentEventLog";
  static constexpr const char* kUpdateScreenShownKey = "update_screen_shown";
  static constexpr const char* kUpdateUrlKey = "update_url";
  // Used when nothing is stored. The getter tests for existence, so a stored 0 stays 0 and is not
  // replaced by this value.
  static constexpr int kDefaultCrossfadeDuration = 10;
  static constexpr int kDefaultCrossfadeGainChange = 40;

  explicit AppData(platform::World& world);
  static AppData& getSingleton();

  // ---- class operations
  static std::string getBitrate();
  static std::string getAppVersion() { return "8.6"; }
  // Must remain numeric text: isUpgradeNeeded turns it into a number to compare with the
  // configured version, and text without a leading number would count as 0, so that any positive
  // version would ask for an upgrade.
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
  std::string getTrackingServer() const { return trackingServer_; }
  // Sets its flags afresh at each call: a key missing from the configuration puts its flag back to
  // the default, which is on for cleverTap and off for the others.
  void parseSDKFlagInfo(const Value& globalConfig);
  // Loads the copies that parseSDKFlagInfo saved, so these flags have values without a
  // configuration at hand.
  void getSDKFlagInfo();
  bool isAppsflyerEnable() const { return af_enabled_; }
  bool isCleverTapEnabled() const { return cleverTap_enabled_; }
  bool isVekAnalyticsEnabled() const { return vek_analytics_enabled_; }
  bool isdDolby_enabled() const { return dolby_enabled_; }
  bool isVekTuneEnabled() const { return vekUserAvailable_; }
  bool isVekUpdateRequired() const { return updateVekRequired_; }
  void setVekUpdateRequired(bool value);
  // Gives -1 until a time is known, so test for it before computing an age from the result.
  double last_registerdevice_time() const { return lastRegisterDeviceTime_; }
  void setLast_registerdevice_time(double seconds);
  void setCrossFade(bool on);
  void setCrossFadeDuration(int seconds);
  void setCrossFadeGainChange(int gain);
  // Not const, because it refreshes isCrossFadeOn_ from the user defaults. The result also needs
  // the flag crossFadeEnabledFromBE; isCrossFadeOn gives the user's own choice as last read here.
  bool crossFadeEnabled();
  int getCrossFadeDuration() const;
  int getCrossFadeGainChange() const;
  void allowCrashForDebugging(bool allow);
  bool getCrashStateForDebugging() const;
  void showCacheStatus(std::int32_t count);
  void hideCacheStatus() {}
  void setupABTestingBuckets(const Value&) {}
  bool isCacheing() const { return isDownloading_; }
  bool isRadioMode() const { return radioMode_; }
  bool isUpgradeNeeded(const Value* globalConfig) const;
  // Not a pure question: a true answer is recorded in the user defaults as a showing of the
  // screen.
  bool needToShowUpgradeScreen(const Value* updateConfig);
  bool isCrossFadeOn() const { return isCrossFadeOn_; }

  // ---- plain properties
  MELVO_APPDATA_PROPERTY(bool, dataReady, setDataReady, false)
  MELVO_APPDATA_PROPERTY(bool, reachabilityReady, setReachabilityReady, false)
  MELVO_APPDATA_PROPERTY(bool, isDownloading, setIsDownloading, false)
  MELVO_APPDATA_PROPERTY(std::int32_t, songsLeft, setSongsLeft, 0)
  MELVO_APPDATA_PROPERTY(bool, carriersAvailable, setCarriersAvailable, false)
  MELVO_APPDATA_PROPERTY(std::int32_t, requestedSongs, setRequestedSongs, 0)
  MELVO_APPDATA_PROPERTY(bool, af_enabled, setAf_enabled, false)
  MELVO_APPDATA_PROPERTY(bool, crossFadeEnabledFromBE, setCrossFadeEnabledFromBE, false)
  MELVO_APPDATA_PROPERTY(bool, explicitOfflineMode, setExplicitOfflineMode, false)
  MELVO_APPDATA_PROPERTY(bool, implicitOfflineMode, setImplicitOfflineMode, false)
  MELVO_APPDATA_PROPERTY(bool, radioMode, setRadioMode, false)
  MELVO_APPDATA_PROPERTY(bool, appLaunched, setAppLaunched, false)
  MELVO_APPDATA_PROPERTY(bool, internetReach, setInternetReach, false)
  MELVO_APPDATA_PROPERTY(std::string, trackingServer, setTrackingServer, "")
  MELVO_APPDATA_PROPERTY(std::string, shareModalVariant, setShareModalVariant, "")
  MELVO_APPDATA_PROPERTY(std::string, shareTriggerVariant, setShareTriggerVariant, "")
  MELVO_APPDATA_PROPERTY(bool, vek_analytics_enabled, setVek_analytics_enabled, false)
  MELVO_APPDATA_PROPERTY(bool, cleverTap_enabled, setCleverTap_enabled, true)
  MELVO_APPDATA_PROPERTY(bool, isAppUpgrade, setIsAppUpgrade, false)
  MELVO_APPDATA_PROPERTY(bool, isVekUpdateRequireOnAppUpgrade, setIsVekUpdateRequireOnAppUpgrade, false)
  MELVO_APPDATA_PROPERTY(bool, force_https, setForce_https, false)
  MELVO_APPDATA_PROPERTY(bool, dolby_enabled, setDolby_enabled, false)
  MELVO_APPDATA_PROPERTY(bool, homepod_enabled, setHomepod_enabled, false)
  MELVO_APPDATA_PROPERTY(bool, deletemsisdn, setDeletemsisdn, false)
  MELVO_APPDATA_PROPERTY(bool, hackcrbt, setHackcrbt, false)
  MELVO_APPDATA_PROPERTY(bool, hackssolib, setHackssolib, false)
  MELVO_APPDATA_PROPERTY(Value, nowPlaying, setNowPlaying, Value::object())
  MELVO_APPDATA_PROPERTY(std::int64_t, melvoAppState, setMelvoAppState, 0)
  MELVO_APPDATA_PROPERTY(bool, eventLogEnabled, setEventLogEnabled, false)
  // Whether a carrier user is available (kept by the state side; the caller-tune feature
  // follows it).
  MELVO_APPDATA_PROPERTY(bool, vekUserAvailable, setVekUserAvailable, false)

 private:
  // Held as a reference, so the World must outlive this object. It supplies the clock for the
  // upgrade screen rule.
  platform::World& world_;
  bool updateVekRequired_ = false;
  double lastRegisterDeviceTime_ = -1;
  bool isCrossFadeOn_ = false;
};

#undef MELVO_APPDATA_PROPERTY

namespace Util_n {
// The experiments of the launch data for the event upload: [{"exp_id", "variant"}...], one per
// feature-id.
Value getABTestArray();
}  // namespace Util_n

}  // namespace melvo
