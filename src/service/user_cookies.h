#pragma once
// `UserData`, the signed-in user object. This file holds the small stores around the user:
// the clean-up of the shared cookie store (including the duplicate-cookie sweep), the user
// names kept as keychain items, flags and values in the user defaults (download pause, first
// library sync, tutorials seen, app version), the push token (kept in the secure store), the
// onboarding pages and the caller-tune tab highlight rule. The signed-in state itself joins
// this class.
//
// One instance per World: UserData::singleton().
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
}

class UserData {
 public:
  static constexpr const char* kDownloadingPausedKey = "downloadingPaused";
  static constexpr const char* kInitialLibrarySyncKey = "initialLibrarySync";
  static constexpr const char* kTutorialsKey = "tutorials";
  static constexpr const char* kCurrentAppVersionKey = "currentAppVersion";
  static constexpr const char* kDeviceTokenKey = "DeviceToken";
  static constexpr const char* kVekTuneOpenKey = "vtopen_start_time";
  static constexpr const char* kVekTuneSetKey = "vtset_start_time";
  static constexpr const char* kVideoTabOpenKey = "videoTabOpen_start_time";
  static constexpr const char* kVideoWatchedKey = "videoWatched_start_time";
  static constexpr const char* kDuplicateCookiesEvent = "ios:application:duplicatecookies::;";
  // The keychain items of user names: generic passwords of this service, synchronizable.
  static constexpr const char* kCredentialsService = "";
  static constexpr const char* kGarbageCookieDomain = "garbage.melvo.invalid";

  UserData() = default;
  explicit UserData(platform::World&) {}
  static UserData& singleton();

  // Cookies.
  void clearAllCookies();
  void deleteDuplicateCookies();
  void setGarbageCookie();

  // Keychain: [{"username", "modificationDate"}], newest first.
  Value getSavedCredentialsFromKeyChain();
  void writeCredentialsToKeychain();
  void writeCredentialsToKeychain(const std::string& username, const std::string& password);
  void updateKeychainItemWithUsername(const std::string& username, const std::string& password);
  // The user name given at sign-up (set by the sign-up flow).
  const std::string& signupUsername() const { return signupUsername_; }
  void setSignupUsername(std::string name) { signupUsername_ = std::move(name); }

  // User-default accessors.
  static void setPauseStateOfDownloading(bool paused);
  static bool isUserPausedDownloading();
  static void finishInitialLibrarySyncing(bool done);
  static bool isInitialLibrarySyncCompleted();
  static void setTutorialViewed(const std::string& name);
  static bool didViewTutorial(const std::string& name);
  static void setAppVersion();
  static std::string getAppVersion();
  // The push token: a secret, so it is kept in the secure store (as JSON text).
  static void setDeviceToken(const Value& token);
  static std::optional<Value> getDeviceToken();
  static void setPendingSongsWhenPaused(std::int32_t count);
  static std::int32_t getPendingSongsWhenPaused();
  static Value getOnboardPages();

  // Time stamps and the highlight rules.
  static void updateVekTuneOpenTS();
  static void updateVekTuneSetTS();
  static void updateVideoTabOpenTS();
  static void updateVideoWatchedTS();
  static bool shouldHighlightVekTune();
  static bool shouldHighlightVideoTab() { return false; }

 private:
  std::string signupUsername_;
  std::int32_t pendingSongsWhenPaused_ = 0;
};

}  // namespace melvo
