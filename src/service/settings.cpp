/*
 * Keeps the user's preferences in memory and in step with two stores, the local user defaults and
 * the cloud store. The constructor reads both stores once and settles the values that depend on
 * each other; the later getters return memory only. A toggle flips the field on the shared
 * instance, stores it, and only then posts its notifications, so a listener already reads the new
 * value. Dark mode has three sources, the stored choice, the night window and the device, and the
 * follow-device switch outranks the others. A repeating timer re-checks the night window while
 * automatic dark mode is on.
 */
#include "service/settings.h"

#include <array>
#include <cstdlib>

#include "foundation/appearance_port.h"
#include "foundation/colors.h"
#include "foundation/device_model.h"
#include "foundation/shell_port.h"
#include "platform/device/cloud_store.h"
#include "platform/device/device_info.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {

using platform::World;

// The position in this table is the SettingsKey number, so both must keep the same order:
// keyFor(4) gives "SK_cellSecondOption". The texts are the keys in both stores; changing one
// leaves the value saved under the old key unread.
constexpr std::array<const char*, 10> kKeys = {
    "SK_darkMode",          "SK_autoDarkMode",         "SK_showTabLabels",       "SK_isExplicitDisabled",
    "SK_cellSecondOption",  "SK_isAutoPlay",           "SK_isLyricsEnabled",     "SK_isAnnotationEnabled",
    "SK_deviceSettingsEnabled", "SK_isVideoEnabled"};

// These four texts are themselves the stored values of SK_cellSecondOption. A changed text would
// make an already stored choice read back as 0.
constexpr const char* kOptionNone = "None";
constexpr const char* kOptionDownload = "Download";
constexpr const char* kOptionLike = "Like";
constexpr const char* kOptionSetVekTune = "Set VekTune";
// The dot makes the clock text readable as a decimal number: half past six in the evening is
// "18.30" and parses to 18.3.
constexpr const char* kNightClockPattern = "HH.mm";

// The boolean value of a stored object, as the platform reads one: a boolean, a non-zero
// number, or a text starting with Y, y, T, t or a non-zero digit.
bool boolValue(const std::optional<Value>& v) {
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    // Only the first character after the blanks decides, so " yes" is true, while "05" is false
    // although the number 5 would be true.
    std::size_t i = s.find_first_not_of(" \t\n");
    if (i == std::string::npos) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
  }
  return false;
}

std::optional<std::string> nonEmptyString(const std::optional<Value>& v) {
  if (v && v->is_string() && !v->get_ref<const std::string&>().empty()) return v->get<std::string>();
  return std::nullopt;
}

// Today's date at the hour, in the locale's short time style.
std::string todayAt(int hour) {
  const double now = World::current().clock().now();
  // The day is written and read back with the same fixed pattern and locale, so only the final
  // text follows the user's locale. For hour 6 the parsed text is the day followed by " 06:00".
  const std::string day = platform::formatDate(now, "yyyy-MM-dd", platform::kPosixLocale);
  char hh[8];
  std::snprintf(hh, sizeof hh, " %02d:00", hour);
  const auto date = platform::parseDate(day + hh, "yyyy-MM-dd HH:mm", platform::kPosixLocale);
  if (!date) return "";
  return platform::localizedStringFromDate(*date, platform::DateStyle::None, platform::DateStyle::Short);
}

}  // namespace

Settings::Settings(World& world) : world_(world), defaults_(platform::UserDefaults::standard()) {
  initialized_ = true;
  auto& cloud = world.service<platform::CloudStore>();
  iCloudAvailable_ = cloud.identityPresent();
  // Must be set before the first read below: getBoolForKey and isPresent both go through this
  // pointer.
  keyStore_ = &cloud;
  deviceDarkAtStart_ = world.service<platform::DeviceInfo>().darkAppearance();

  isDarkMode_ = getBoolForKey(SK_darkMode);
  isAutoDarkMode_ = getBoolForKey(SK_autoDarkMode);
  // Automatic mode replaces the stored dark choice in memory only; SK_darkMode keeps what was
  // saved.
  if (isAutoDarkMode_) {
    isDarkMode_ = isNightTime();
    startAutoModeTimer();
  }
  // With no stored value the switch starts as on and is written at once, so later starts find the
  // key present.
  if (isPresent(SK_deviceSettingsEnabled)) {
    isDeviceSettingsEnabled_ = getBoolForKey(SK_deviceSettingsEnabled);
  } else {
    isDeviceSettingsEnabled_ = true;
    storeBool(true, SK_deviceSettingsEnabled);
  }
  // Comes last so that the device wins over both the stored choice and the night window. At 20:00
  // with automatic mode on, a light device still gives false here.
  if (isDeviceSettingsEnabled_) isDarkMode_ = deviceDarkAtStart_;

  disableExplicit_ = getBoolForKey(SK_isExplicitDisabled);
  isLyricsEnabled_ = isPresent(SK_isLyricsEnabled) ? getBoolForKey(SK_isLyricsEnabled) : true;
  isAnnotationEnabled_ = isPresent(SK_isAnnotationEnabled) ? getBoolForKey(SK_isAnnotationEnabled) : true;
  // Annotations need lyrics. Only memory changes, so the stored annotation choice is kept for a
  // later start with lyrics on.
  if (!isLyricsEnabled_) isAnnotationEnabled_ = false;
  isAutoPlay_ = isPresent(SK_isAutoPlay) ? getBoolForKey(SK_isAutoPlay) : getAutoPlayDefault();
  isVideoEnabled_ = isPresent(SK_isVideoEnabled) ? getBoolForKey(SK_isVideoEnabled) : true;
  cellSecondOption_ = getCellSecondOptionTypeFromString(getStringForKey(SK_cellSecondOption));
  dolbySupported_ = Util_n::isDolbySupported();
}

// The timer's callback holds a bare `this`, so it has to be stopped before the object goes away.
Settings::~Settings() { stopAutoModeTimer(); }

Settings& Settings::singleton() { return World::current().service<Settings>(); }

std::string Settings::keyFor(int index) {
  // The cast turns a negative index into a very large number, so one comparison rejects both ends:
  // -1 and 10 both give kCatchKey.
  if (static_cast<unsigned>(index) >= kKeys.size()) return kCatchKey;
  return kKeys[static_cast<unsigned>(index)];
}

bool Settings::isNightTime() {
  const std::string text = platform::formatDate(World::current().clock().now(), kNightClockPattern,
                                                platform::kPosixLocale);
  const float t = std::strtof(text.c_str(), nullptr);
  // The window crosses midnight, hence "or" instead of "and". 18.00 and 06.00 are inside, 17.59
  // and 06.01 outside; seconds are not in the text, so the whole minute of 06:00 counts as night.
  return t >= static_cast<float>(nightModeStartTime()) || t <= static_cast<float>(nightModeEndTime());
}

std::string Settings::nightModeStartTimeString() { return todayAt(static_cast<int>(nightModeStartTime())); }
std::string Settings::nightModeEndTimeString() { return todayAt(static_cast<int>(nightModeEndTime())); }

// Reading can also write: when the cloud holds a different value, that value is copied into the
// user defaults and returned. With local false and cloud true the result is true, and the defaults
// hold true afterwards.
bool Settings::getBoolForKey(int index) {
  const std::string key = keyFor(index);
  if (key.empty()) return false;
  const bool local = defaults_.boolean(key);
  if (iCloudAvailable_) {
    const auto cloudValue = keyStore_->get(key);
    // A key the cloud does not hold never overwrites the local value.
    if (!cloudValue) return local;
    const bool cloud = boolValue(cloudValue);
    if (cloud != local) {
      defaults_.set(key, cloud);
      defaults_.synchronize();
    }
    return cloud;
  }
  return local;
}

std::optional<std::string> Settings::getStringForKey(int index) {
  const std::string key = keyFor(index);
  if (key.empty()) return std::string();
  const auto localValue = defaults_.get(key);
  if (iCloudAvailable_) {
    const auto cloudValue = keyStore_->get(key);
    if (!cloudValue) return localValue && localValue->is_string() ? std::optional(localValue->get<std::string>()) : std::nullopt;
    const auto cloud = nonEmptyString(cloudValue);
    const auto local = nonEmptyString(localValue);
    // The local copy is replaced only when both texts are non-empty and differ. An empty cloud
    // text therefore never erases a local one, though it is still what the caller gets.
    if (cloud && local && *cloud != *local) {
      defaults_.set(key, *cloud);
      defaults_.synchronize();
    }
    return cloudValue->is_string() ? std::optional(cloudValue->get<std::string>()) : std::nullopt;
  }
  return localValue && localValue->is_string() ? std::optional(localValue->get<std::string>()) : std::nullopt;
}

void Settings::storeBool(bool value, int index) {
  const std::string key = keyFor(index);
  // The cloud copy has to be written along with the local one: getBoolForKey prefers the cloud, so
  // a value stored only locally would be undone by the next read.
  if (iCloudAvailable_) {
    keyStore_->set(key, value);
    keyStore_->synchronize();
  }
  defaults_.set(key, value);
  defaults_.synchronize();
}

void Settings::storeString(const std::string& value, int index) {
  // An empty text is ignored and the previously stored value stays in both stores.
  if (value.empty()) return;
  const std::string key = keyFor(index);
  if (iCloudAvailable_) {
    keyStore_->set(key, value);
    keyStore_->synchronize();
  }
  defaults_.set(key, value);
  defaults_.synchronize();
}

bool Settings::isKeyPresentAtCloud(int index) const {
  const std::string key = keyFor(index);
  return !key.empty() && keyStore_->contains(key);
}

// Tells "never chosen" from "stored as false", which getBoolForKey alone cannot; the constructor
// needs this to apply defaults that are true.
bool Settings::isPresent(int index) const {
  return isKeyPresentAtCloud(index) || defaults_.exists(keyFor(index));
}

// Used only while SK_isAutoPlay has no stored value. It looks for kAutoPlayKey inside the
// dictionary under kAutoPlayToggleKey; a missing dictionary, key or value means on, and a stored 0
// means off.
bool Settings::getAutoPlayDefault() const {
  const auto dict = defaults_.get(kAutoPlayToggleKey);
  if (!dict || !dict->is_object()) return true;
  auto it = dict->find(kAutoPlayKey);
  if (it == dict->end() || it->is_null()) return true;
  return boolValue(*it);
}

void Settings::startAutoModeTimer() {
  // Stopping first keeps a second call from leaving two timers running.
  stopAutoModeTimer();
  autoModeTimer_ = platform::Timer::scheduled(world_.mainLoop(), kAutoModeInterval, true,
                                              [this](platform::Timer&) { modeCheck(); });
}

void Settings::stopAutoModeTimer() {
  if (autoModeTimer_) autoModeTimer_->invalidate();
  autoModeTimer_.reset();
}

bool Settings::isAutoModeTimerRunning() const { return autoModeTimer_ && autoModeTimer_->isValid(); }

void Settings::modeCheck() {
  if (isDeviceSettingsEnabled_) return;
  // This does not set isDarkMode_ itself but leaves the switch to the shell. While the two still
  // differ, each tick asks again, kAutoModeInterval later.
  if (isNightTime() != isDarkMode_) shell_port::currentVCToggleUIMode();
}

void Settings::post(const char* name) { world_.notifications().post(name); }

void Settings::toggleAutoDarkMode() {
  auto& s = singleton();
  s.isAutoDarkMode_ = !s.isAutoDarkMode_;
  s.storeBool(s.isAutoDarkMode_, SK_autoDarkMode);
  s.stopAutoModeTimer();
  if (s.isAutoDarkMode_) s.startAutoModeTimer();
  // Switching automatic mode on at the wrong time of day hands over to the shell and returns
  // without the update and notification below. Switching it off leaves the current mode as it is.
  if (s.isAutoDarkMode_ && isNightTime() != s.isDarkMode_) {
    shell_port::currentVCToggleUIMode();
    return;
  }
  shell_port::currentVCUpdateUIMode();
  s.post(kUIModeUpdateNotification);
}

void Settings::toggleUseDeviceSettings() {
  isDeviceSettingsEnabled_ = !isDeviceSettingsEnabled_;
  storeBool(isDeviceSettingsEnabled_, SK_deviceSettingsEnabled);
  // Leaving the device's mode returns to the stored choice, not to the night window. If automatic
  // mode is on, the next modeCheck corrects a mismatch.
  isDarkMode_ = isDeviceSettingsEnabled_ ? world_.service<platform::DeviceInfo>().darkAppearance()
                                         : getBoolForKey(SK_darkMode);
  appearance_port::updateUIMode();
  post(kUIModeUpdateNotification);
}

void Settings::toggleLyricsMode() {
  auto& s = singleton();
  s.isLyricsEnabled_ = !s.isLyricsEnabled_;
  s.storeBool(s.isLyricsEnabled_, SK_isLyricsEnabled);
  // Clears annotations in memory only; SK_isAnnotationEnabled is not rewritten.
  if (!s.isLyricsEnabled_) s.isAnnotationEnabled_ = false;
  s.post(kForceRefreshNotification);
  s.post(kLyricsUpdateNotification);
}

void Settings::toggleAnnotationLyricsMode() {
  auto& s = singleton();
  s.isAnnotationEnabled_ = !s.isAnnotationEnabled_;
  s.storeBool(s.isAnnotationEnabled_, SK_isAnnotationEnabled);
  s.post(kForceRefreshNotification);
}

void Settings::toggleExplicitContent() {
  auto& s = singleton();
  s.disableExplicit_ = !s.disableExplicit_;
  s.storeBool(s.disableExplicit_, SK_isExplicitDisabled);
  s.post(kForceRefreshNotification);
}

void Settings::toggleVideo() {
  auto& s = singleton();
  s.isVideoEnabled_ = !s.isVideoEnabled_;
  s.storeBool(s.isVideoEnabled_, SK_isVideoEnabled);
  s.post(kForceRefreshNotification);
  s.post(kVideoToggledNotification);
}

void Settings::toggleAutoPlay() {
  auto& s = singleton();
  s.isAutoPlay_ = !s.isAutoPlay_;
  // From the first toggle on the key is present, so later starts no longer ask getAutoPlayDefault.
  s.storeBool(s.isAutoPlay_, SK_isAutoPlay);
  s.post(kAutoplayChangeNotification);
}

void Settings::setCellSecondOption(int option) {
  auto& s = singleton();
  s.cellSecondOption_ = option;
  // The choice is stored as text, and 0 becomes "None" rather than an empty text, which
  // storeString would ignore.
  s.storeString(getCellSecondOptionStringFromType(option), SK_cellSecondOption);
  s.post(kForceRefreshNotification);
}

std::string Settings::getCellSecondOptionStringFromType(int type) {
  switch (type) {
    case 1: return kOptionDownload;
    case 2: return kOptionLike;
    case 3: return kOptionSetVekTune;
    default: return kOptionNone;
  }
}

// The reverse of getCellSecondOptionStringFromType. The comparison is case-sensitive, and "None",
// a missing text and an unknown one all give 0.
int Settings::getCellSecondOptionTypeFromString(const std::optional<std::string>& text) const {
  if (!text || text->empty()) return 0;
  if (*text == kOptionDownload) return 1;
  if (*text == kOptionLike) return 2;
  if (*text == kOptionSetVekTune) return 3;
  return 0;
}

}  // namespace melvo
