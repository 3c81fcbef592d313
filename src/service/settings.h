#pragma once
// The preference store: ten keyed preferences kept in the user defaults and mirrored in the
// cloud key-value store while a cloud account is present, plus the in-memory switches every
// screen reads (dark mode and its automatic and follow-device variants, explicit content,
// lyrics and annotations, autoplay, video, the second button of list rows, Dolby support,
// the home greeting). Toggles persist the new value and announce it with notifications.
//
// One instance per World (Settings::singleton()). It also serves the palette and the greeting
// through StylesPreferencesPort, which installService registers.
//
// Cloud mirroring never lets a key missing in the cloud overwrite the local value: the
// cloud copy wins only when it exists.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "foundation/styles_preferences_port.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
class Timer;
class CloudStore;
class UserDefaults;
}  // namespace platform

// Notifications posted by the toggles (no object, no user info).
inline constexpr const char* kForceRefreshNotification = "UI.forceRefresh";
inline constexpr const char* kLyricsUpdateNotification = "Settings.lyricsUpdate";
inline constexpr const char* kVideoToggledNotification = "Settings.videoToggled";
inline constexpr const char* kAutoplayChangeNotification = "Player.autoplayChange";

// Preference key indexes.
enum SettingsKey : int {
  SK_darkMode = 0,
  SK_autoDarkMode = 1,
  SK_showTabLabels = 2,
  SK_isExplicitDisabled = 3,
  SK_cellSecondOption = 4,
  SK_isAutoPlay = 5,
  SK_isLyricsEnabled = 6,
  SK_isAnnotationEnabled = 7,
  SK_deviceSettingsEnabled = 8,
  SK_isVideoEnabled = 9,
};

class Settings : public StylesPreferencesPort {
 public:
  static constexpr double kAutoModeInterval = 60.0;
  static constexpr const char* kCatchKey = "<catch>";
  static constexpr const char* kAutoPlayToggleKey = "autoPlayToggle";
  static constexpr const char* kAutoPlayKey = "autoPlay";

  // Runs the start sequence once (reads both stores, starts the night-time timer when
  // automatic dark mode is on).
  explicit Settings(platform::World& world);
  ~Settings() override;

  static Settings& singleton();
  static std::string keyFor(int index);

  // Night window: from 18.0 to 6.0 local time, both ends included.
  static bool isNightTime();
  static double nightModeStartTime() { return 18.0; }
  static double nightModeEndTime() { return 6.0; }
  static std::string nightModeStartTimeString();
  static std::string nightModeEndTimeString();

  // Toggles on the shared instance.
  static void toggleAutoDarkMode();
  static void toggleLyricsMode();
  static void toggleAnnotationLyricsMode();
  static void toggleExplicitContent();
  static void toggleVideo();
  static void toggleAutoPlay();
  static void toggleOfflineMode() {}
  static void setCellSecondOption(int option);
  void toggleUseDeviceSettings();

  static std::string getCellSecondOptionStringFromType(int type);
  int getCellSecondOptionTypeFromString(const std::optional<std::string>& text) const;

  // The two stores.
  bool getBoolForKey(int index);
  std::optional<std::string> getStringForKey(int index);
  void storeBool(bool value, int index) override;
  void storeString(const std::string& value, int index);
  bool isKeyPresentAtCloud(int index) const;
  bool getAutoPlayDefault() const;

  void startAutoModeTimer();
  void stopAutoModeTimer();
  void modeCheck();
  bool isAutoModeTimerRunning() const;
  void keyStoreChanged() {}

  // Properties (setters change memory only).
  bool isDarkMode() override { return isDarkMode_; }
  void setIsDarkMode(bool v) override { isDarkMode_ = v; }
  bool isAutoDarkMode() const { return isAutoDarkMode_; }
  void setIsAutoDarkMode(bool v) { isAutoDarkMode_ = v; }
  bool disableExplicit() const { return disableExplicit_; }
  void setDisableExplicit(bool v) { disableExplicit_ = v; }
  bool isAutoPlay() const { return isAutoPlay_; }
  void setIsAutoPlay(bool v) { isAutoPlay_ = v; }
  bool isLyricsEnabled() const { return isLyricsEnabled_; }
  void setIsLyricsEnabled(bool v) { isLyricsEnabled_ = v; }
  bool isAnnotationEnabled() const { return isAnnotationEnabled_; }
  void setIsAnnotationEnabled(bool v) { isAnnotationEnabled_ = v; }
  bool isDeviceSettingsEnabled() const { return isDeviceSettingsEnabled_; }
  void setIsDeviceSettingsEnabled(bool v) { isDeviceSettingsEnabled_ = v; }
  bool isVideoEnabled() const { return isVideoEnabled_; }
  void setIsVideoEnabled(bool v) { isVideoEnabled_ = v; }
  bool dolbySupported() const { return dolbySupported_; }
  void setDolbySupported(bool v) { dolbySupported_ = v; }
  int cellSecondOption() const { return cellSecondOption_; }
  // The plain property setter (the class method setCellSecondOption also stores and posts).
  void setCellSecondOptionProperty(int v) { cellSecondOption_ = v; }
  bool iCloudAvailable() const { return iCloudAvailable_; }
  platform::CloudStore& keyStore() { return *keyStore_; }
  std::string homeGreeting() override { return homeGreeting_; }
  void setHomeGreeting(const std::string& g) override { homeGreeting_ = g; }

 private:
  // A key present in the cloud store (asked even without an account) or the user defaults.
  bool isPresent(int index) const;
  void post(const char* name);

  platform::World& world_;
  platform::UserDefaults& defaults_;
  bool initialized_ = false;
  std::shared_ptr<platform::Timer> autoModeTimer_;
  bool iCloudAvailable_ = false;
  bool deviceDarkAtStart_ = false;
  // Read by colour calls from any thread.
  std::atomic<bool> isDarkMode_{false};
  bool isAutoDarkMode_ = false;
  bool disableExplicit_ = false;
  bool isAutoPlay_ = true;
  bool isLyricsEnabled_ = true;
  bool isAnnotationEnabled_ = true;
  bool isDeviceSettingsEnabled_ = true;
  bool isVideoEnabled_ = true;
  bool dolbySupported_ = false;
  int cellSecondOption_ = 0;
  platform::CloudStore* keyStore_ = nullptr;
  std::string homeGreeting_;
};

}  // namespace melvo
