#pragma once
// `VekUserManager`, the carrier single-sign-on session of the host's user. The host hands over
// carrier credentials (or a phone number and token); this object turns them into a login with
// the content service ("user.veklogin" / "user.nonVekSDKLogin"), keeps the carrier-user record
// that results, tells the host the outcome through "com.melvoSDK.user.login", recovers from an
// expired carrier token by asking the carrier identity service for a fresh one (at most four
// times in the life of the session object), and refreshes the record with "user.vekupdate".
// The signed-in user itself (UserData) is driven from here.
//
// Where things are kept:
// - user defaults: "sdk.isLoggedIn", "vekmelvoSDKLoginMethod" (0 carrier, 1 phone),
//   "DAZCalledOnce", the prompt and alert flags;
// - secure store (tokens and phone numbers are secrets): the current and saved records
//   ("currentDazData", "savedDAZUserData", "dazUserData"), their flat copies ("vToken",
//   "lbCookie", "ssoToken", "subscriberId", "userTypeTitle", "uid", "unique", "phone_number",
//   "encrypt_phone_number") and "vekmelvoSDKUserPhoneNumber".
// Lines written to the persistent file log never carry a token, an id or a phone number.
//
// Every failure reaches the host as "com.melvoSDK.user.login" {"status": "failed", "error": ...}.
//
// The identity service: host, gateway key ("X-API-Key", 36 characters) and registered app name
// ("app-name") are settings (carrierIdentityHost, carrierGatewayKey, carrierAppName).
//
// One instance per World: VekUserManager::sharedManager(). Main thread only.
#include <cstdint>
#include <functional>
#include <source_location>
#include <string>

#include "foundation/reply_keys.h"
#include "platform/runtime/value.h"

namespace melvo {

struct ServiceReply;

namespace platform {
class World;
}

inline constexpr const char* kSDKUserLoginNotification = "com.melvoSDK.user.login";

class VekUserManager {
 public:
  // Login sources.
  static constexpr int kCarrierLogin = 0;
  static constexpr int kPhoneLogin = 1;
  // Verifications of a fresh carrier token a session object makes at most.
  static constexpr int kMaxTokenRefreshes = 4;
  static constexpr int kCarrierLoginType = 4;

  static constexpr const char* kVekLoginMethod = "user.veklogin";
  static constexpr const char* kNonVekLoginMethod = "user.nonVekSDKLogin";
  static constexpr const char* kVekUpdateMethod = "user.vekupdate";
  static constexpr const char* kTokenVerifyPath = "/v3/dip/user/authtoken/verify";

  // Notification texts.
  static constexpr const char* kStatusFailed = "failed";
  static constexpr const char* kStatusSuccess = reply_keys::kSuccess;
  static constexpr const char* kEmptyCredentialsError = "MelvoSDKEmptyUserCredentials";
  static constexpr const char* kEmptyResponseError = "Empty response";
  static constexpr const char* kTryAgainError = "Please try again.";

  // Stores.
  static constexpr const char* kIsLoggedInKey = "sdk.isLoggedIn";
  static constexpr const char* kCurrentDazDataKey = "currentDazData";
  static constexpr const char* kSavedDazDataKey = "savedDAZUserData";
  static constexpr const char* kLoginMethodKey = "vekmelvoSDKLoginMethod";
  static constexpr const char* kUserPhoneNumberKey = "vekmelvoSDKUserPhoneNumber";
  static constexpr const char* kDAZCalledOnceKey = "DAZCalledOnce";
  static constexpr const char* kUserTypeTitleKey = "userTypeTitle";
  static constexpr const char* kCarrierUserType = "2";
  static constexpr const char* kWelcomePromptKey = "WelcomeVekMelvoPromptShowed";
  static constexpr const char* kWelcomeLibraryPromptKey = "WelcomeVekMelvoLibraryPromptShowed";
  static constexpr const char* kIntegrationAlert3Key = "IntegrationAlertType3";
  static constexpr const char* kIntegrationAlert4Key = "IntegrationAlertType4";

  using Completion = std::function<void(bool success, const Value* reply)>;

  explicit VekUserManager(platform::World& world);
  static VekUserManager& sharedManager();

  // ---- the host's login: credentials (`VekUserInfo`), source 1 phone, else carrier
  void requestVekLogin(const Value* credentials, int source);
  void requestVekLogin(const Value& credentials, int source) { requestVekLogin(&credentials, source); }
  // Stores the session record of a successful carrier login.
  void setCurrentSDKUser(const Value* record);
  // The record update ("user.vekupdate"); the flag is ignored.
  void updateVekInfo(bool) { updateVekInfoWithCompletion(nullptr, false); }
  void updateVekInfoWithCompletion(Completion completion, bool refresh);
  // A token refresh the host obtained ({"ssoToken", "lbCookie"}).
  void updateCurrentDAZUser(const Value* refresh);
  void handleRefreshError(const Value* info);
  // The carrier block ("vek_user_data") of a login reply or of the launch data's user state.
  void checkAndSaveCurrentDAZUser(const Value* vekUserData);
  void refreshDAZUserInfo(const Value* record);
  void resetDAZUserInfo();
  // Forgets the session.
  void resetUserInfo();
  // A login with the stored current record.
  void requestVekLogin() { requestVekLoginWithCompletion(nullptr, false); }
  void requestVekLoginWithCompletion(Completion completion, bool refreshToken);

  // Developer console.
  void clearSSOData();
  void deleteMobileFromDAZUserInfo();

  // ---- queries
  bool isVekUserAvailable() const;
  bool isDAZAvailable() const { return true; }
  bool isVekFullDataAvailable() const;
  bool isVekUserDifferent() const;
  bool isUserAvailableInKeychain() const { return false; }
  bool onUserLoggedOut() const { return true; }
  std::string getJToken() const { return vToken_; }
  std::string getLBCookie() const { return lbCookie_; }
  std::string getSSOToken() const { return ssoToken_; }
  std::string getSubscriberID() const { return subscriberId_; }
  std::string getUserID() const { return userId_; }
  std::string getUniqueID() const { return uniqueID_; }
  std::string getPhoneNumber() const { return phoneNumber_; }
  std::string getEncryptedPhoneNumber() const { return ePhoneNumber_; }
  int refreshCount() const { return refreshCount_; }
  bool isDAZCalledOnce() const { return isDAZCalledOnce_; }
  const Value& deviceInfo() const { return deviceInfo_; }

  // Prompt flags.
  static void viewedVekBannerPromptScreen();
  void viewedAllPromptScreen();

  // File log: the line goes to the persistent log (while it is switched on). Callers pass
  // texts without secrets; printDAZUserDict writes only whether each field is set.
  void ssologInfo(const std::string& line);
  void printDAZUserDict(const Value& record);

  // ---- plain properties
  bool isVekLoggedIn() const { return isVekLoggedIn_; }
  void setIsVekLoggedIn(bool v) { isVekLoggedIn_ = v; }
  const Value& savedDAZUserData() const { return savedDAZUserData_; }
  void setSavedDAZUserData(Value v) { savedDAZUserData_ = std::move(v); }
  const Value& currentDAZUserData() const { return currentDAZUserData_; }
  void setCurrentDAZUserData(Value v) { currentDAZUserData_ = std::move(v); }
  bool analyticsInitialized() const { return analyticsInitialized_; }
  void setAnalyticsInitialized(bool v) { analyticsInitialized_ = v; }
  bool performAutoLogin() const { return performAutoLogin_; }
  void setPerformAutoLogin(bool v) { performAutoLogin_ = v; }
  const Completion& handler() const { return handler_; }
  void setHandler(Completion c) { handler_ = std::move(c); }
  const Completion& dazLoginhandler() const { return dazLoginhandler_; }
  void setDazLoginhandler(Completion c) { dazLoginhandler_ = std::move(c); }
  void setSSORefreshBody(Value body) { ssoRefreshBody_ = std::move(body); }
  bool isVekTuneInProcess() const { return isVekTuneInProcess_; }
  void setIsVekTuneInProcess(bool v) { isVekTuneInProcess_ = v; }
  const std::string& reqVekTuneSongId() const { return reqVekTuneSongId_; }
  void setReqVekTuneSongId(std::string id) { reqVekTuneSongId_ = std::move(id); }

  // ---- empty in this system
  void registerVekMediaSSO() {}
  void performDAZAndAutoLogin(const Value&) {}
  void performDAZ() {}
  void removeVekUser() {}
  void removeCurrentAppVekUser() {}
  void getUserFromKeychain() {}
  void requestVekLogout() {}
  void handleErrorResponseWithRefresh(const Value&, bool, Completion) {}
  void registerVekMediaAnalytics() {}
  void startAnalyticsSession() {}
  void trackVekEvent(const std::string&, const Value&) {}
  void removeDAZDataFromKeychain() {}
  void requiredUpdateVekInfoWithCompletion(Completion, bool) {}
  void onNotifyUserUpdate();

  // Token recovery for the "error" object of a carrier login reply.
  void handleErrorResponse(const Value* error);

 private:
  void carrierLogin(const Value& credentials);
  void phoneLogin(const Value& credentials);
  void postLoginStatus(const Value& userInfo);
  void postLoginFailure(const Value& error);
  // The record `base` with "uid", "unique" and the phone numbers of a reply's carrier block.
  Value recordWithCarrierBlock(const Value& base, const Value& block, bool decipher);
  // Saves a record as the saved one (secure store and memory), copies and prints it.
  void keepSavedRecord(const Value& record);
  // A verification reply whose JSON carries "errors" takes the errors path whatever its status;
  // any other reply that is not a 2xx JSON dictionary resets the session.
  void onVerificationReply(const Value& loginError, const ServiceReply& reply);
  Value carrierParameters(const Value& record, const std::string& deviceName) const;
  // One file-log line "SSO LOG ====>> <operation> [Line <n>] ::<message>", n being the line of
  // the call in this program's source.
  void logStep(const char* operation, const std::string& message,
               std::source_location where = std::source_location::current());

  platform::World& world_;
  std::string vToken_, lbCookie_, ssoToken_, subscriberId_;
  std::string userId_, uniqueID_, phoneNumber_, ePhoneNumber_;
  Value deviceInfo_ = Value::object();
  int refreshCount_ = 0;
  bool isDAZCalledOnce_ = false;
  Value ssoRefreshBody_ = Value::object();
  bool isVekLoggedIn_ = false;
  bool analyticsInitialized_ = false;
  bool performAutoLogin_ = false;
  Value savedDAZUserData_ = Value::object();
  Value currentDAZUserData_ = Value::object();
  Completion handler_;
  Completion dazLoginhandler_;
  bool isVekTuneInProcess_ = false;
  std::string reqVekTuneSongId_;
};

}  // namespace melvo
