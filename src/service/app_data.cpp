/*
 * Answers questions about languages, launch lists, feature flags and crossfade from the launch
 * data in DataManager, the user defaults and the cookie store. Launch lists come through
 * config_launch_data, which drops unusable entries from the string lists and gives an empty object
 * for a missing global configuration. The user's language list decides the radio and top-15
 * answers, so changing it changes theirs. Setters store first and then, where a notification
 * belongs to the change, post it, so an observer that reads the setting back finds the new value.
 */
#include "service/app_data.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "foundation/string_encode.h"
#include "foundation/value_guards.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"
#include "service/config_cookies.h"
#include "service/data_manager.h"
#include "service/data_counters.h"

namespace melvo {

namespace {

using platform::UserDefaults;

UserDefaults& defaults() { return UserDefaults::standard(); }

constexpr const char* kMeasuredBitrateKey = "meas_bitrate";
constexpr const char* kCrossFadeKey = "crossFade";
constexpr const char* kStateKey = "state";
constexpr const char* kDurationKey = "duration";
constexpr const char* kGainKey = "gain";
constexpr const char* kTrackingServerKey = "tracking_server";
constexpr const char* kPingServerKey = "ping_server";
constexpr const char* kRandomSongsKey = "random_songs_listid";
constexpr const char* kListIdKey = "listid";
constexpr const char* kAppVersionKey = "app_version";
constexpr const char* kUrlKey = "url";
constexpr const char* kFrequencyKey = "frequency";
constexpr const char* kAbTestKey = "ab_test_exp";
constexpr const char* kFeatureIdKey = "feature-id";
constexpr const char* kVariantKey = "variant";
constexpr const char* kExpIdKey = "exp_id";
constexpr const char* kGlobalConfigKey = "global_config";

// Keeps empty pieces: "a,,b" gives three items and an empty text gives one empty item, so the
// result has at least one element.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

// The double value of a number or a numeric text (leading number; 0 without one).
double doubleValue(const Value* v) {
  if (v == nullptr) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return std::strtod(v->get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}

// The flag rule of af_enabled, carriers_available, cf_enabled and clevertap: a non-empty
// text equal to "true" in any case.
std::optional<bool> textFlag(const Value& config, const char* key) {
  // Has three outcomes. A missing key or a value that is not text, a JSON boolean included, gives
  // nullopt and lets the caller choose the default; an empty text is a plain false. So an absent
  // "clevertap" leaves that flag on, while an empty one turns it off.
  const Value* v = Util::get(config, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  if (!Util::isNonEmptyString(v)) return false;
  return platform::lowercase(v->get_ref<const std::string&>(), platform::kPosixLocale) == "true";
}

// The flag rule of force_https, dolby_enabled and is_homepod_enabled: exactly "true", or a
// value that is not text and reads as true (a true boolean, a non-zero number).
bool strictFlag(const Value& config, const char* key) {
  const Value* v = Util::get(config, key);
  if (v == nullptr) return false;
  // Text is compared as it stands: "TRUE" is off here, though textFlag would take it as on.
  if (v->is_string()) return v->get_ref<const std::string&>() == "true";
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  return false;
}

std::string formatBitrate(double v) {
  char buf[64];
  // snprintf stops at the buffer size, so a huge value is cut short and not written past the end.
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

void post(const char* name, Value userInfo) {
  platform::World::current().notifications().post(name, nullptr, userInfo);
}

// Lets the id queries turn away an absent id before they compare. It has to run first, because
// they dereference the pointer afterwards.
bool isNothing(const Value* id) {
  return id == nullptr || id->is_null() || (id->is_string() && id->get_ref<const std::string&>().empty());
}

}  // namespace

// ---- the launch data, as the launch data holder keeps it

namespace config_launch_data {
namespace {
// Drops unusable entries one by one, so a single bad value does not cost the whole list. Something
// other than an array gives an empty list.
std::vector<std::string> stringsOf(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    if (Util::isNonEmptyString(v)) out.push_back(v.get<std::string>());
  }
  return out;
}
}  // namespace

Value getLaunchData() { return DataManager::sharedManager().getLaunchData(); }
Value getGlobalConfig() {
  // Read in place: the launch data holds every home list, and only this member is wanted.
  const Value* g = Util::get(DataManager::sharedManager().appLaunchData(), kGlobalConfigKey);
  // Returns a copy, which stays valid when the launch data is replaced later. In the empty object
  // further lookups simply find nothing.
  return g != nullptr && g->is_object() ? *g : Value::object();
}
std::vector<std::string> getSupportedRadioLanguages() {
  return stringsOf(DataManager::sharedManager().getSupportedRadioLanguages());
}
std::vector<std::string> getSupportedLanguages() { return stringsOf(DataManager::sharedManager().getSupportedLanguages()); }
Value getTop15s() { return DataManager::sharedManager().getTop15s(); }
}  // namespace config_launch_data

// ---- AppData

AppData::AppData(platform::World& world) : world_(world) {
  // The feature flags are not loaded here; they keep their initial values until getSDKFlagInfo or
  // parseSDKFlagInfo runs.
  updateVekRequired_ = defaults().boolean(kUpdateVekRequiredKey);
  // A missing value and a stored 0 both mean "never".
  const double registered = defaults().number(kRegisterDeviceTimeKey);
  if (registered != 0) lastRegisterDeviceTime_ = registered;
  eventLogEnabled_ = defaults().boolean(kPersistentEventLogKey);
}

AppData& AppData::getSingleton() { return platform::World::current().service<AppData>(); }

std::string AppData::getBitrate() {
  const double estimate = DataCounters::getAverageBitRate();
  // Both 0 and -1 count as no measurement. The stored bitrate is then tried under the same rule,
  // and with neither the text is empty.
  if (estimate != 0 && estimate != -1) return formatBitrate(estimate);
  if (defaults().exists(kMeasuredBitrateKey)) {
    const double stored = defaults().number(kMeasuredBitrateKey);
    if (stored != 0 && stored != -1) return formatBitrate(stored);
  }
  return "";
}

// Writes the list to both places that getLanguagesArray reads: the user defaults, which it asks
// first, and the service cookie. The items "hindi" and "english" are stored as "hindi,english", so
// a name must not contain a comma or it would come back as two.
void AppData::setLanguages(const std::vector<std::string>& languages) {
  const std::string joined = join(languages, ",");
  defaults().set(kCurrentLanguagesKey, joined);
  defaults().synchronize();
  platform::CookieStorage::shared().set(service_cookies::makeCookie(kLanguageCookieName, joined));
}

void AppData::setLanguage(const std::string& language) { setLanguages({language}); }

std::vector<std::string> AppData::getLanguagesArray() {
  // The first source that gives a list wins, and nothing is merged in from the later ones: the
  // stored list, then the cookie, then the list built below.
  if (auto stored = defaults().get(kCurrentLanguagesKey); stored && Util::isNonEmptyString(*stored)) {
    return split(stored->get<std::string>(), ',');
  }
  for (const auto& cookie : platform::CookieStorage::shared().all()) {
    if (cookie.name != kLanguageCookieName || cookie.value.empty()) continue;
    if (auto decoded = StringEncode::decodeString(cookie.value)) return split(*decoded, ',');
    // Reached when the first non-empty cookie of this name cannot be decoded. The search ends
    // there, and the built list is used.
    break;
  }
  // Starts from the default and adds English if the launch data supports it, then the legacy
  // choice. With English supported and a legacy value "tamil", the result is hindi, english,
  // tamil.
  std::vector<std::string> out{kDefaultLanguage};
  for (const auto& l : config_launch_data::getSupportedLanguages()) {
    if (l == kEnglish) {
      out.emplace_back(kEnglish);
      break;
    }
  }
  if (auto legacy = defaults().get(kLegacyLanguageKey); legacy && Util::isNonEmptyString(*legacy)) {
    out.push_back(legacy->get<std::string>());
  }
  return out;
}

std::string AppData::getLanguage() {
  const auto all = getLanguagesArray();
  return all.empty() ? std::string() : all.front();
}

// The formatted text is for display, with capitalized names and a space after each comma. The
// plain one has the same form as the stored list.
std::string AppData::getLanguagesStringWithFormatting(bool formatted) {
  auto languages = getLanguagesArray();
  if (formatted) {
    for (auto& l : languages) l = platform::capitalized(l);
  }
  std::string out = join(languages, formatted ? ", " : ",");
  return out.empty() ? kDefaultLanguage : out;
}

bool AppData::isRadioSupportedFor(const std::string& language) {
  for (const auto& r : config_launch_data::getSupportedRadioLanguages()) {
    // Both sides are lowered, so "Hindi" in the launch data matches "hindi" in the user's list.
    if (platform::lowercase(r, platform::kPosixLocale) == platform::lowercase(language, platform::kPosixLocale)) {
      return true;
    }
  }
  return false;
}

// One supported language among the user's is enough.
bool AppData::isRadioSupported() {
  for (const auto& l : getLanguagesArray()) {
    if (isRadioSupportedFor(l)) return true;
  }
  return false;
}

std::string AppData::getSupportedRadioLanguagesList() {
  std::vector<std::string> items;
  for (const auto& r : config_launch_data::getSupportedRadioLanguages()) items.push_back(platform::capitalized(r));
  if (items.empty()) return "";
  std::string out = items[0];
  for (std::size_t i = 1; i < items.size(); ++i) {
    // `i + 1 < size` fails just for the last item, which gets " and ": three names give "A, B and
    // C", two give "A and B", and one stands alone.
    out += (i + 1 < items.size() ? ", " : " and ") + items[i];
  }
  return out;
}

std::vector<Value> AppData::getSurpriseMeIDsArray() {
  std::vector<Value> out;
  // Kept in a named local because `lists`, `entry` and `id` point into it; a lookup in a temporary
  // would leave them dangling.
  const Value global = config_launch_data::getGlobalConfig();
  const Value* lists = Util::get(global, kRandomSongsKey);
  if (lists == nullptr || !lists->is_object()) return out;
  for (const auto& [key, entry] : lists->items()) {
    // Ids are copied with their JSON type, whether text or number. An entry without an id is
    // passed over.
    if (const Value* id = Util::get(entry, kListIdKey); id != nullptr && !id->is_null()) out.push_back(*id);
  }
  return out;
}

bool AppData::isAnySurpriseMe(const Value* id) {
  if (isNothing(id)) return false;
  for (const auto& v : getSurpriseMeIDsArray()) {
    // The comparison covers the type as well: the text "12" does not equal the number 12.
    if (v == *id) return true;
  }
  return false;
}

Value AppData::getTop15s() { return config_launch_data::getTop15s(); }

std::vector<Value> AppData::getTop15IDsArray() {
  std::vector<Value> out;
  // Must stay alive through the loop, as the ids found are pointers into this copy.
  const Value top = getTop15s();
  for (const auto& l : getLanguagesArray()) {
    // The ids come out in the order of the user's languages, and a language without a list is
    // passed over, so positions here do not match positions in the language list.
    if (const Value* id = Util::get(Util::get(top, l), kListIdKey); id != nullptr && !id->is_null()) out.push_back(*id);
  }
  return out;
}

bool AppData::isAnyTop15(const Value* id) {
  if (isNothing(id)) return false;
  for (const auto& v : getTop15IDsArray()) {
    if (v == *id) return true;
  }
  return false;
}

std::string AppData::getLangugageOfTop15ID(const Value* id) {
  const auto languages = getLanguagesArray();
  // A missing id falls back to the user's first language, while an id that belongs to none of the
  // lists gives "". Callers can thus tell the two apart.
  if (isNothing(id)) return languages.empty() ? std::string() : languages.front();
  const Value top = getTop15s();
  for (const auto& l : languages) {
    if (const Value* listId = Util::get(Util::get(top, l), kListIdKey); listId != nullptr && *listId == *id) return l;
  }
  return "";
}

void AppData::parseTrackingServer(const Value& launchData) {
  // tracking_server is preferred and ping_server is the fallback. When neither holds usable text,
  // the address set earlier is kept.
  if (const Value* t = Util::get(launchData, kTrackingServerKey); Util::isNonEmptyString(t)) {
    trackingServer_ = t->get<std::string>();
  } else if (const Value* p = Util::get(launchData, kPingServerKey); Util::isNonEmptyString(p)) {
    trackingServer_ = p->get<std::string>();
  }
}

void AppData::parseSDKFlagInfo(const Value& config) {
  af_enabled_ = textFlag(config, "af_enabled").value_or(false);
  // Saved for getSDKFlagInfo in a later run. The carrier, crossfade and force_https flags get no
  // such copy and last as long as this object or until the next parse.
  defaults().set(kAfEnabledKey, af_enabled_);
  carriersAvailable_ = textFlag(config, "carriers_available").value_or(false);
  crossFadeEnabledFromBE_ = textFlag(config, "cf_enabled").value_or(false);
  // The one flag here that is on by default; turning it off takes a text other than "true".
  cleverTap_enabled_ = textFlag(config, "clevertap").value_or(true);
  defaults().set(kCleverTapEnabledKey, cleverTap_enabled_);
  force_https_ = strictFlag(config, "force_https");
  dolby_enabled_ = strictFlag(config, "dolby_enabled");
  defaults().set(kDolbyEnabledKey, dolby_enabled_);
  homepod_enabled_ = strictFlag(config, "is_homepod_enabled");
  defaults().set(kHomepodEnabledKey, homepod_enabled_);
}

void AppData::getSDKFlagInfo() {
  af_enabled_ = defaults().exists(kAfEnabledKey) && defaults().boolean(kAfEnabledKey);
  vek_analytics_enabled_ = false;
  // The test is turned round compared with its neighbours: a missing copy means on, and only a
  // stored false switches it off.
  cleverTap_enabled_ = !defaults().exists(kCleverTapEnabledKey) || defaults().boolean(kCleverTapEnabledKey);
  homepod_enabled_ = defaults().exists(kHomepodEnabledKey) && defaults().boolean(kHomepodEnabledKey);
}

void AppData::setVekUpdateRequired(bool value) {
  updateVekRequired_ = value;
  // Field and store change together, so the constructor of a later run finds the value that is in
  // use now.
  defaults().set(kUpdateVekRequiredKey, value);
  defaults().synchronize();
}

void AppData::setLast_registerdevice_time(double seconds) {
  lastRegisterDeviceTime_ = seconds;
  // The constructor takes a stored 0 as no registration, so a 0 written here reads as -1 in the
  // next run.
  defaults().set(kRegisterDeviceTimeKey, seconds);
}

void AppData::setCrossFade(bool on) {
  // Stored as a dictionary and not as a bare boolean; crossFadeEnabled looks for the same inner
  // key, so the two must change together.
  defaults().set(kCrossfadeEnableKey, Value{{kCrossFadeKey, on}});
  post(kCrossfadeStateChangeNotification, Value{{kStateKey, on}});
}

void AppData::setCrossFadeDuration(int seconds) {
  defaults().set(kCrossfadeDurationKey, seconds);
  defaults().synchronize();
  post(kCrossfadeStateChangeNotification, Value{{kDurationKey, seconds}});
}

void AppData::setCrossFadeGainChange(int gain) {
  defaults().set(kCrossfadeGainChangeKey, gain);
  defaults().synchronize();
  post(kCrossfadeStateChangeNotification, Value{{kGainKey, gain}});
}

bool AppData::crossFadeEnabled() {
  const auto stored = defaults().get(kCrossfadeEnableKey);
  if (!stored) {
    // Clears the remembered choice too, or isCrossFadeOn would go on giving an earlier answer
    // after the stored value is gone.
    isCrossFadeOn_ = false;
    return false;
  }
  const Value* on = Util::get(*stored, kCrossFadeKey);
  // The switch may be stored as a boolean or as a number, and any non-zero number is on. Other
  // types count as off.
  isCrossFadeOn_ = on != nullptr && ((on->is_boolean() && on->get<bool>()) || (on->is_number() && on->get<double>() != 0));
  // The user's choice alone is not enough: the flag taken from "cf_enabled" must be on as well.
  return isCrossFadeOn_ && crossFadeEnabledFromBE_;
}

int AppData::getCrossFadeDuration() const {
  return defaults().exists(kCrossfadeDurationKey) ? static_cast<int>(defaults().integer(kCrossfadeDurationKey))
                                                  : kDefaultCrossfadeDuration;
}

int AppData::getCrossFadeGainChange() const {
  return defaults().exists(kCrossfadeGainChangeKey) ? static_cast<int>(defaults().integer(kCrossfadeGainChangeKey))
                                                    : kDefaultCrossfadeGainChange;
}

void AppData::allowCrashForDebugging(bool allow) {
  defaults().set(kAllowCrashKey, allow);
  post(kCrashlyticsDebugNotification, Value{{kStateKey, allow}});
}

bool AppData::getCrashStateForDebugging() const { return defaults().boolean(kAllowCrashKey); }

void AppData::showCacheStatus(std::int32_t count) {
  // Both fields are set together: the count for songsLeft, and the mark that isCacheing reports.
  songsLeft_ = count;
  isDownloading_ = true;
}

bool AppData::isUpgradeNeeded(const Value* config) const {
  if (!Util::isNonEmptyDictionary(config)) return false;
  const Value* version = Util::get(config, kAppVersionKey);
  // The version may be a number or a non-empty text; with anything else no upgrade is asked for.
  if (!Util::isNonEmptyString(version) && !(version != nullptr && version->is_number())) return false;
  // Measured against the build number and not the app version. With build 120, a configured "121"
  // needs an upgrade, while "120" and "8.7" do not.
  return doubleValue(version) > std::strtod(getBuildNumber().c_str(), nullptr);
}

bool AppData::needToShowUpgradeScreen(const Value* config) {
  if (!Util::isNonEmptyDictionary(config)) return false;
  const Value* url = Util::get(config, kUrlKey);
  const Value* frequency = Util::get(config, kFrequencyKey);
  if (url == nullptr || frequency == nullptr || url->is_null() || frequency->is_null()) return false;
  const double shown = defaults().number(kUpdateScreenShownKey);
  const std::string stored = defaults().string(kUpdateUrlKey).value_or("");
  const double now = world_.clock().now();
  // A url that is not text is turned into its JSON text, so it can still be stored and compared.
  const std::string urlText = url->is_string() ? url->get<std::string>() : url->dump();
  // `frequency` counts days of 86400 seconds. With 2 and a last showing at 1000000, the screen
  // stays away up to and including 1172800. A different url skips the wait, and so does a first
  // run with nothing stored.
  if (!stored.empty() && stored == urlText && doubleValue(frequency) * 86400 + shown >= now) return false;
  // Records the showing before the answer is returned, so call this only when a true result will
  // really bring up the screen; otherwise that showing is lost until the wait is over.
  defaults().set(kUpdateScreenShownKey, now);
  defaults().set(kUpdateUrlKey, urlText);
  return true;
}

Value Util_n::getABTestArray() {
  Value out = Value::array();
  // Read in place: every analytics event asks, and the launch data holds every home list.
  const Value* experiments = Util::get(DataManager::sharedManager().appLaunchData(), kAbTestKey);
  // A missing or empty dictionary gives an empty array, not null, so the caller can use the result
  // as a list either way.
  if (!Util::isNonEmptyDictionary(experiments)) return out;
  std::set<std::string> features;
  for (const auto& [id, exp] : experiments->items()) {
    if (id.empty() || !Util::isNonEmptyDictionary(exp)) continue;
    const Value* feature = Util::get(exp, kFeatureIdKey);
    if (Util::isNonEmptyString(feature)) {
      // insert reports false in `second` for a feature already seen, so the first experiment met
      // for it is kept and later ones are dropped. An experiment without a usable feature-id skips
      // this test and is listed.
      if (!features.insert(feature->get<std::string>()).second) continue;
    }
    Value entry = {{kExpIdKey, id}};
    // An entry without a usable variant goes out with its exp_id alone, so readers must not count
    // on the variant key.
    if (const Value* variant = Util::get(exp, kVariantKey); Util::isNonEmptyString(variant)) entry[kVariantKey] = *variant;
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace melvo
