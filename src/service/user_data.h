#pragma once
// `UserData`, the signed-in user object. This file holds the small stores around the user:
// the clean-up of the shared cookie store (including the duplicate-cookie sweep), the user
// names kept as keychain items, flags and values in the user defaults (download pause, first
// library sync, tutorials seen, app version), the push token (kept in the secure store), the
// onboarding pages and the caller-tune tab highlight rule. The signed-in state (login replies,
// the launch data's user state, logout, sign-up) is implemented in user_data.cpp.
//
// One instance per World: UserData::singleton().
#include <cstdint>
#include <mutex>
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

  // ---- signed-in user (user_data.cpp)
  static constexpr const char* kLoggedInUserDataFile = "loggedInUserData";
  static constexpr const char* kNewUserDetailsKey = "new_user_details_info";
  static constexpr const char* kUserDetailsKey = "user_details_info";
  static constexpr const char* kCurrLoginNameKey = "curr_login_name";
  static constexpr const char* kLastNotificationFetchKey = "last_notification_fetch";
  static constexpr const char* kLastLoggedUserKey = "last_logged_user";
  static constexpr const char* kUserSelectedBitrateKey = "UserSelectedBitrate";
  static constexpr const char* kAutoNetworkBitrateKey = "autoNetworkBitrate";
  static constexpr const char* kViewedLanguageSelectorKey = "viewedLanguageSelector";
  static constexpr const char* kStreamToFacebookKey = "StreamToFacebook";
  static constexpr const char* kLoginCookieI = "I";
  static constexpr const char* kLoginCookieP = "P";
  static constexpr const char* kLogoutMethod = "user.logout";
  static constexpr const char* kSignUpMethod = "user.createV2";
  static constexpr const char* kUserNotification = "com.melvo.user";
  static constexpr const char* kSDKLogoutNotification = "com.melvoSDK.user.logout";
  static constexpr const char* kLoggedInStatusChangedNotification = "UserLoggedInStatusChanged";
  static constexpr const char* kSettingsRefreshNotification = "com.melvo.settings.refreshView";
  static constexpr const char* kLoginFailedTitle = "Oops, login failed!";
  static constexpr const char* kSignupFailedTitle = "Oops, Signup failed!";
  static constexpr const char* kTryAgainMessage = "Please try again.";
  static constexpr const char* kSuccessEvent = "iphone:success";
  static constexpr const char* kFailureEvent = "iphone:failure";
  static constexpr const char* kSignUpSuccessEvent = "iphone:login:sign_up::success;";
  static constexpr const char* kSignUpFailEvent = "iphone:login:sign_up::fail;";
  static constexpr const char* kLoggedInText = "logged In";
  static constexpr const char* kLoggedOutText = "logged Out";
  // Login types.
  static constexpr int kLoginEmail = 1;
  static constexpr int kLoginPhone = 2;
  static constexpr int kLoginFacebook = 3;
  static constexpr int kLoginCarrier = 4;
  static constexpr int kLoginApple = 5;

  UserData() = default;
  explicit UserData(platform::World&) {}
  static UserData& singleton();
  static UserData& getSingleton() { return singleton(); }

  // A login reply of any login (the carrier session hands every reply here).
  void loginResponse(const Value& reply, int loginType) { loginResponse(reply, loginType, false); }
  void loginResponse(const Value& reply, int loginType, bool skipOtpVerification);
  // Sends "user.logout" with the login cookies, then logs out locally.
  void logOut();
  void logOutUser();
  // The duplicate-cookie sweep, then every "I" and "P" cookie of both cookie stores.
  void deleteLoginCoookie();
  void logoutResponse(const Value& reply);
  // The launch data's user state.
  void setLoggedInState(const Value* userState);
  void setLoggedInStateFromLogin(const Value& user);
  std::string getLoggedInUserName() const;
  std::string getUsersLoggedInState() const;
  std::string getUsersConnectionState() const;
  Value getVekUserData() const;
  std::vector<std::string> getAvailablePhoneNumbers() const;
  void updateUserdata(const Value& data);
  void signUp(const std::string& username, const std::string& password, const std::string& confirmation);
  static std::string getUserImage(double size);
  std::uint32_t songsInLibrary() const;
  std::size_t getNumOfStarredSongs() const;
  void deletePlaylist(const Value& playlist);
  // Settings screens: forget the chosen bitrate and choose automatically again.
  void clearUserSelectedBitrate();
  static void setAutoBitrate(bool on);
  // ---- the streaming bitrate in kbps (user_bitrate.cpp)
  // The stored "UserSelectedBitrate" when automatic choice is off and one is stored (and reads
  // above 0), else defaultNetworkBitrate().
  static int getUserSelectedBitrate();
  // "autoNetworkBitrate" when stored; never stored: forgets any chosen bitrate and answers true.
  static bool getAutoBitrate();
  // 96 off cellular; on cellular the launch configuration's stream bitrate of the network type
  // (2G/CDMA "2g" else 12, 3G "3g" else 48, LTE "4g" else 48, others 96); an entry of 0 or
  // less counts as missing.
  static int defaultNetworkBitrate();
  // "Auto" while automatic; else the "bitrates_map" name of the first "available_bitrates"
  // entry (a decimal text or a number) equal to the effective bitrate; "" when none matches.
  static std::string getUserStreamingRateString();
  // The "bitrates_map" key of an "available_bitrates" entry: a decimal text as it is, an
  // integer in decimal; nothing for any other entry.
  static std::optional<std::string> bitrateMapKey(const Value& entry);
  // 16 -> 12; 128 -> 96; 320 -> 320; anything else 48.
  static int mappedAudioQualityFromMP3ToAAC(int kbps);
  // 12 -> 16; 96 and 160 -> 128; 320 -> 320; anything else 64.
  static int mappedAudioQualityFromAACToMP3(int kbps);
  static void setUserSelectedBitrate(int kbps);
  // Songs are cached at 160 kbps, "Normal"; never over cellular (the setter does nothing).
  static int getUserCacheQuality();
  static std::string getUserCacheQualityString();
  static void shouldCacheOverCellular(bool) {}
  static bool canCacheOverCellular() { return false; }
  // "StreamToFacebook": "enabled" / "disabled"; absent or "" reads as enabled.
  static void shouldStreamToFacebook(bool enabled);
  static bool isStreamToFacebookEnabled();
  // "viewedLanguageSelector": the music-language selector was shown; absent or null reads NO.
  static void languagesSetter(bool viewed);
  static bool languagesSet();

  // Empty in this system.
  void logIn(const std::string&, const std::string&) {}
  void checkAppleSignIn() {}
  void addSong(const Value&, const Value&, int) {}
  static int numCachedSongs() { return 0; }
  static int numCachedSongsQueued() { return 0; }
  static void cacheSongs(const Value&, const std::string&, const Value*) {}
  static void cacheSongs(const Value& songs, const std::string& via) { cacheSongs(songs, via, nullptr); }
  static bool readyToDownloadSongs(const Value&, const std::string&, const Value*) { return false; }
  static bool connectionOkayForCache() { return false; }
  bool isHandlingNeedForClearDownloads(const Value&) { return false; }
  void handleClearDownloadsThroughApi(const Value&) {}
  void handleClearDownloads(const Value&) {}
  void showClearPrompt(const Value&) {}
  void clearDownloads(const Value&, const std::string&) {}

  // Properties.
  const Value& userData() const { return userData_; }
  void setUserData(Value v) { userData_ = std::move(v); }
  bool loggedIn() const { return loggedIn_; }
  void setLoggedIn(bool v) { loggedIn_ = v; }
  // Counts the local sign-ins and sign-outs (a login reply taken, a logout): a reply asked for
  // before the count changed speaks of a session that is no longer the user's.
  std::uint64_t sessionChanges() const { return sessionChanges_; }
  std::uint64_t userReady() const { return userReady_; }
  void setUserReady(std::uint64_t v) { userReady_ = v; }
  std::int32_t loginType() const { return loginType_; }
  void setLoginType(std::int32_t v) { loginType_ = v; }
  // "email", "phone", "fb", "vek", "apple", else "unknown".
  static std::string loginTypeText(int type);
  bool isVekUser() const { return isVekUser_; }
  void setIsVekUser(bool v) { isVekUser_ = v; }
  bool fbLogin() const { return fbLogin_; }
  bool isFBConnect() const { return isFBConnect_; }
  bool qrCode_enabled() const { return qrCodeEnabled_; }
  const std::string& loggedInUsername() const { return loggedInUsername_; }
  const std::string& displayName() const { return displayName_; }
  // The song-record format version from the launch configuration (null when none was given).
  const Value& song_version() const { return songVersion_; }
  void setSong_version(const Value* v) { songVersion_ = v != nullptr ? *v : Value(); }
  // The sign-up credentials in progress (the user name is the one written to the keychain).
  const std::string& keyChainUsername() const { return signupUsername_; }
  // Told of a login's success or failure (nothing in this system sets them).
  void setLoginCallback(std::function<void()> callback) { loginCallback_ = std::move(callback); }
  void setLoginErrorCallback(std::function<void()> callback) { loginErrorCallback_ = std::move(callback); }
  const std::optional<std::string>& getUserRegisteredPhone() const { return userRegisteredPhone_; }
  void setUserRegisteredPhone(std::optional<std::string> v) { userRegisteredPhone_ = std::move(v); }
  const std::optional<std::string>& getHeaderEnrichedPhone() const { return headerEnrichedPhone_; }
  void setHeaderEnrichedPhone(std::optional<std::string> v) { headerEnrichedPhone_ = std::move(v); }
  bool isShowingClearDownloadPrompt = false;
  bool fetchingPlaylistSongsInUI = false;
  bool fetchingPlaylistSongsInBackground = false;
  Value libraryContext = Value::object();

  // ---- the library-play state kept for the application (user_data_stores.cpp)
  static constexpr const char* kMyLibraryLoadedKey = "myLibraryLoaded";
  static constexpr const char* kLibraryContextKey = "libraryContext";
  // The queue's disk-cache file, which also keeps the library song that was playing.
  static constexpr const char* kPlayerDataFile = "playerData";
  static constexpr const char* kCurrentlyPlayingSongIdKey = "currentlyPlayingSongId";
  // Marks the library as loaded and keeps the library context and the song's id.
  void saveLibraryPlayerState(const Value& song);
  void removeLibraryPlayerState();
  // Stored on the main queue, where the flag is read.
  void setFetchingPlaylistSongsInBackground(bool fetching);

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
  // User name, display name and registered phone of a user dictionary; the row-option rule.
  void applyUserNames(const Value& user);
  void applyRowOptionRule();
  void forgetSignUpCredentials();
  void postNotification(const char* name, const Value& userInfo = Value(), const void* object = nullptr);

  std::string signupUsername_;
  std::int32_t pendingSongsWhenPaused_ = 0;
  // Orders the library-play state's writes (callers come from the library's queues too).
  std::mutex libraryLock_;

  Value userData_ = Value::object();
  bool loggedIn_ = false;
  std::uint64_t sessionChanges_ = 0;
  std::uint64_t userReady_ = 0;
  std::int32_t loginType_ = 0;
  bool isVekUser_ = false;
  bool fbLogin_ = false;
  bool isFBConnect_ = false;
  bool qrCodeEnabled_ = false;
  std::string loggedInUsername_;
  std::string displayName_;
  Value songVersion_ = "";
  std::string keyChainPassword_;
  std::function<void()> loginCallback_;
  std::function<void()> loginErrorCallback_;
  std::optional<std::string> userRegisteredPhone_;
  std::optional<std::string> headerEnrichedPhone_;
};

}  // namespace melvo
