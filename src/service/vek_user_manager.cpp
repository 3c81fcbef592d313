/*
 * Signs a user on with carrier or phone credentials, keeps the resulting carrier session and tells
 * the host the outcome by notification. requestVekLogin is the entry: it compares the credentials
 * with the stored ones, then hands over to carrierLogin or phoneLogin, whose reply handlers store
 * the session or post a failure. A carrier refusal with code 1 goes through a token verification
 * that can lead back into requestVekLogin, limited by refreshCount_. The session exists as a
 * current record, a saved record and single fields such as vToken_, and code that changes one has
 * to consider the others. Log lines carry redacted values.
 */
#include "service/vek_user_manager.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/ciphers.h"
#include "foundation/device_model.h"
#include "foundation/diagnostics.h"
#include "foundation/reply_keys.h"
#include "foundation/value_guards.h"
#include "platform/net/http_client.h"
#include "platform/net/request_log.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/launch_config.h"
#include "service/service_request.h"
#include "service/sso_util.h"
#include "service/user_data.h"

namespace melvo {

namespace {

using platform::SecureStore;
using platform::UserDefaults;

constexpr const char* kErrorKey = reply_keys::kError;
constexpr const char* kErrorsKey = "errors";
constexpr const char* kMsgKey = reply_keys::kMsg;
constexpr const char* kCodeKey = "code";
constexpr const char* kStatusKey = reply_keys::kStatus;
constexpr const char* kVekUserDataKey = "vek_user_data";
constexpr const char* kMaskedPhoneNumberKey = "masked_phone_number";
constexpr const char* kConsumptionDeviceNameKey = "consumptionDeviceName";
constexpr const char* kUniqueIdentifierKey = "uniqueIdentifier";
constexpr const char* kJsonType = "application/json";
// One fixed text stands for each hidden value, so the log shows neither its length nor its type.
constexpr const char* kRedacted = "<redacted>";
constexpr const char* kLogRule = "==================================";

// Parameters of the carrier methods.
constexpr const char* kSsoTokenParam = "ssotoken";
constexpr const char* kJTokenParam = "jtoken";
constexpr const char* kLbCookieParam = "lbCookie";
constexpr const char* kDeviceNameParam = "device_identifier_name";
constexpr const char* kDeviceValueParam = "device_identifier_value";
constexpr const char* kPlatformParam = "platform";
constexpr const char* kSubscriberIdParam = "subscriberId";
constexpr const char* kPhoneNumberParam = "phoneNumber";
constexpr const char* kTokenParam = "token";

UserDefaults& defaults() { return UserDefaults::standard(); }
SecureStore& secure() { return SecureStore::current(); }

// A record kept in the secure store as JSON text; an empty object when absent or unreadable.
Value secureRecord(const char* key) {
  auto v = secure().json(key);
  return v && v->is_object() ? std::move(*v) : Value::object();
}

void setSecureRecord(const char* key, const Value& record) { secure().setString(key, record.dump()); }

// Members whose values may appear in the file log; every other value is redacted.
bool isLoggableKey(const std::string& key) {
  // This is an allow list: a new text or number member stays hidden in the log until its key is
  // added here.
  return key == kStatusKey || key == kMsgKey || key == kCodeKey || key == kPlatformParam || key == "type";
}

// A value as the file log may show it: its shape and the loggable members, secrets replaced.
Value forLog(const Value& v, bool loggable = false) {
  // Containers are walked whatever the flag says, so an object under a loggable key still has its
  // members judged by their own names. For example {"code":1,"jtoken":"abc","l":[5,true]} becomes
  // {"code":1,"jtoken":"<redacted>","l":["<redacted>",true]}.
  if (v.is_object()) {
    Value out = Value::object();
    for (const auto& [key, member] : v.items()) out[key] = forLog(member, isLoggableKey(key));
    return out;
  }
  if (v.is_array()) {
    Value out = Value::array();
    // Array elements have no key of their own and are treated as not loggable, even when the array
    // sits under a loggable key.
    for (const auto& member : v) out.push_back(forLog(member, false));
    return out;
  }
  // Null and booleans pass under any key, which lets a log reader tell a missing value from a
  // hidden one.
  if (loggable || v.is_null() || v.is_boolean()) return v;
  return kRedacted;
}

// A request's parameters or a reply in the file log: at debug level that shape, at the default
// level nothing of the body but its length.
std::string logText(const Value& v) {
  return platform::bodyForLog(forLog(v).dump(-1, ' ', false, Value::error_handler_t::replace));
}

// The request of a carrier method as the log may show it (platform/net/request_log.h).
std::string methodUrlForLog(const std::string& method) {
  return platform::requestForLog(platform::HttpMethod::Post, Util::constructApiRequest(method, Value::object()));
}

// The payload shape for a failed login; error is placed in it unchanged, whether text or object.
Value loginFailure(const Value& error) { return {{kStatusKey, VekUserManager::kStatusFailed}, {kErrorKey, error}}; }

}  // namespace

// Restores the session from the last run. The record kept by DataManager wins, and the secure
// store copy is used only when DataManager has no object. A non-empty saved record alone makes the
// user count as logged in here; the current record has no say in it.
VekUserManager::VekUserManager(platform::World& world) : world_(world) {
  currentDAZUserData_ = secureRecord(kCurrentDazDataKey);
  isDAZCalledOnce_ = defaults().boolean(kDAZCalledOnceKey);
  auto saved = DataManager::getSavedDazUserData();
  savedDAZUserData_ = saved && saved->is_object() ? *saved : secureRecord(kSavedDazDataKey);
  if (Util::isNonEmptyDictionary(savedDAZUserData_)) {
    isVekLoggedIn_ = true;
    refreshDAZUserInfo(&savedDAZUserData_);
    printDAZUserDict(savedDAZUserData_);
  } else {
    isVekLoggedIn_ = false;
  }
  analyticsInitialized_ = false;
  refreshCount_ = 0;
}

// The manager belongs to the current World. Its request handlers capture this, so it has to
// outlive the requests it starts.
VekUserManager& VekUserManager::sharedManager() { return platform::World::current().service<VekUserManager>(); }

// ---- logging

void VekUserManager::ssologInfo(const std::string& line) { Util_n::writePersistentLog(line); }

void VekUserManager::logStep(const char* operation, const std::string& message, std::source_location where) {
  char head[160];
  // Only the head is limited to the buffer, where a long operation name would be cut. The message
  // is appended as a string and keeps its full length.
  std::snprintf(head, sizeof head, "SSO LOG ====>> %s [Line %u] ::", operation, static_cast<unsigned>(where.line()));
  ssologInfo(head + message);
}

void VekUserManager::printDAZUserDict(const Value& record) {
  // Shows only whether a value is there: an empty one prints as nothing, any other as the redacted
  // mark.
  auto mark = [](const std::string& v) { return v.empty() ? std::string() : std::string(kRedacted); };
  ssologInfo(kLogRule);
  ssologInfo("DAZ LOGIN USER JTOKEN:" + mark(SSOZLAUtil::getJToken(record)));
  ssologInfo("DAZ LOGIN USER LBCOOKIE:" + mark(SSOZLAUtil::getLBCookie(record)));
  ssologInfo("DAZ LOGIN USER SUBSCRIBER ID:" + mark(SSOZLAUtil::getSubscriberID(record)));
  ssologInfo("DAZ LOGIN USER SSOTOKEN:" + mark(SSOZLAUtil::getSSOToken(record)));
  ssologInfo("DAZ LOGIN USER UNIQUE ID:" + mark(SSOZLAUtil::getIDAMID(record)));
  ssologInfo("DAZ LOGIN USER VEK ID:" + mark(SSOZLAUtil::getVEKID(record)));
  ssologInfo("DAZ LOGIN USER PHONE NUMBER:" + mark(SSOZLAUtil::getPhoneNumber(record)));
  ssologInfo("DAZ LOGIN USER ENCRYPTED PHONE NUMBER:" + mark(SSOZLAUtil::getEncryptedPhoneNumber(record)));
}

void VekUserManager::onNotifyUserUpdate() { logStep("onNotifyUserUpdate", "user updated"); }

// ---- notifications

void VekUserManager::postLoginStatus(const Value& userInfo) {
  world_.notifications().post(kSDKUserLoginNotification, nullptr, userInfo);
}

// The error may be a text constant, a transport description or the error value taken from a reply,
// so observers must accept both strings and objects.
void VekUserManager::postLoginFailure(const Value& error) { postLoginStatus(loginFailure(error)); }

// ---- login from the host

void VekUserManager::requestVekLogin(const Value* credentials, int source) {
  // Callbacks left from an earlier completion-style login are dropped, so they cannot be answered
  // by the login that starts here.
  handler_ = nullptr;
  dazLoginhandler_ = nullptr;
  // Any source other than the phone login is a carrier login.
  const int method = source == kPhoneLogin ? kPhoneLogin : kCarrierLogin;

  // A stored login is compared only when its method is recorded too. A different method counts as
  // different credentials, so switching from phone to carrier resets the session and logs the user
  // out.
  if (defaults().boolean(kIsLoggedInKey) && defaults().exists(kLoginMethodKey)) {
    bool same = false;
    if (defaults().integer(kLoginMethodKey) == method) {
      if (method == kPhoneLogin) {
        same = secure().string(SSOZLAUtil::kPhoneNumberKey) == SSOZLAUtil::getNonVekMobileNumberID(credentials) &&
               secure().string(SSOZLAUtil::kJTokenKey) == SSOZLAUtil::getNonVekTokenID(credentials);
      } else {
        same = secure().string(SSOZLAUtil::kSubscriberIdKey) == SSOZLAUtil::getSubscriberID(credentials) &&
               secure().string(SSOZLAUtil::kJTokenKey) == SSOZLAUtil::getJToken(credentials);
      }
    }
    // The same credentials are signed in only while the content user is too: a carrier session
    // kept over a restart whose content service no longer knows the login (the launch data says
    // signed out) signs on again, rather than telling the host it is signed in while every screen
    // shows the user signed out. No logout first: there is no other user to leave.
    if (same && UserData::singleton().loggedIn()) {
      postLoginStatus({{kStatusKey, kStatusSuccess}});
      return;
    }
    // Reached for a changed login and for a repeated one whose content user is signed out. Both
    // lose the stored session, but only a changed login also calls logOut.
    resetUserInfo();
    if (!same) UserData::singleton().logOut();
  }

  // The check comes after the comparison above, so empty credentials also end a session that was
  // signed in before.
  if (!Util::isNonEmptyDictionary(credentials)) {
    postLoginFailure(kEmptyCredentialsError);
    resetUserInfo();
    return;
  }
  if (method == kPhoneLogin) {
    phoneLogin(*credentials);
  } else {
    carrierLogin(*credentials);
  }
}

// Builds the parameters shared by login and update from the session members of a record. The
// device name is passed in because the callers differ: carrierLogin sends the consumption device
// name, the others the plain device name.
Value VekUserManager::carrierParameters(const Value& record, const std::string& deviceName) const {
  return {{kSsoTokenParam, SSOZLAUtil::getSSOToken(record)},
          {kJTokenParam, SSOZLAUtil::getJToken(record)},
          {kLbCookieParam, SSOZLAUtil::getLBCookie(record)},
          {kDeviceNameParam, deviceName},
          {kDeviceValueParam, DAZDeviceSoftwareInfo::getDeviceID()},
          {kPlatformParam, DAZDeviceSoftwareInfo::getDeviceType()},
          {kSubscriberIdParam, SSOZLAUtil::getSubscriberID(record)}};
}

void VekUserManager::carrierLogin(const Value& credentials) {
  const std::string sso = SSOZLAUtil::getSSOToken(credentials);
  // These fields outlive the call on purpose: if the login is refused, handleErrorResponse sends
  // deviceInfo_ and onVerificationReply builds the second attempt from vToken_, subscriberId_ and
  // deviceInfo_.
  lbCookie_ = SSOZLAUtil::getLBCookie(credentials);
  vToken_ = SSOZLAUtil::getJToken(credentials);
  subscriberId_ = SSOZLAUtil::getSubscriberID(credentials);
  deviceInfo_ = SSOZLAUtil::getDeviceInfo(credentials);

  const std::string deviceName = DAZDeviceSoftwareInfo::getConsumptionDeviceName();
  const std::string vendorId = DAZDeviceSoftwareInfo::getDeviceID();
  const Value params = carrierParameters(credentials, deviceName);
  // The same credentials again, but under the keys of a session record instead of the request's
  // parameter names. The reply handler turns this into the stored session.
  const Value request = {{SSOZLAUtil::kSSOTokenKey, sso},
                         {SSOZLAUtil::kJTokenKey, vToken_},
                         {SSOZLAUtil::kLBCookieKey, lbCookie_},
                         {SSOZLAUtil::kSubscriberIdKey, subscriberId_},
                         {kConsumptionDeviceNameKey, deviceName},
                         {kUniqueIdentifierKey, vendorId}};

  logStep("requestVekLogin",
          "Performing user.veklogin api :" + methodUrlForLog(kVekLoginMethod) + " and params :" + logText(params));
  // The handler gets its own copy, since another login may change subscriberId_ before the reply
  // comes.
  const std::string subscriber = subscriberId_;
  API::POSTURL(
      Util::constructApiRequest(kVekLoginMethod, Value::object()), &params, true,
      [this, request, subscriber](const Value& reply) {
        logStep("requestVekLogin", "user.veklogin response:" + logText(reply));
        if (!Util::isNonEmptyDictionary(reply)) {
          postLoginFailure(kEmptyResponseError);
          resetUserInfo();
          return;
        }
        if (const Value* error = Util::get(reply, kErrorKey)) {
          logStep("requestVekLogin",
                  "user.veklogin failure , msg:" + Util::checkAndReturnString(Util::get(error, kMsgKey)));
          const Value errorCopy = *error;
          // No failure is posted at this point, because handleErrorResponse may still rescue the
          // login. It or the steps after it report the outcome.
          handleErrorResponse(&errorCopy);
          return;
        }
        logStep("requestVekLogin",
                "user.veklogin success, msg:" + Util::checkAndReturnString(Util::get(reply, kMsgKey)));
        const Value* block = Util::get(reply, kVekUserDataKey);
        // Ids and phone numbers from the reply are added to the request's values. Without a usable
        // block the request values alone become the session.
        if (Util::isNonEmptyDictionary(block)) {
          const Value record = recordWithCarrierBlock(request, *block, true);
          setCurrentSDKUser(&record);
        } else {
          setCurrentSDKUser(&request);
        }
        UserData::singleton().loginResponse(reply, kCarrierLoginType);
        secure().setString(kUserPhoneNumberKey, subscriber);
        // Recorded only after a successful reply. requestVekLogin needs this entry to recognise
        // the same login later.
        defaults().set(kLoginMethodKey, kCarrierLogin);
      },
      [this](const OptionalError& error) {
        const std::string description = error ? error->localizedDescription() : std::string(kEmptyResponseError);
        logStep("requestVekLogin", "user.veklogin error:" + description);
        postLoginFailure(description);
        resetUserInfo();
      });
}

void VekUserManager::phoneLogin(const Value& credentials) {
  const std::string mobile = SSOZLAUtil::getNonVekMobileNumberID(credentials);
  const Value params = {{kPhoneNumberParam, mobile},
                        {kTokenParam, SSOZLAUtil::getNonVekTokenID(credentials)},
                        {kDeviceNameParam, DAZDeviceSoftwareInfo::getDeviceName()},
                        {kDeviceValueParam, DAZDeviceSoftwareInfo::getDeviceID()},
                        {kPlatformParam, DAZDeviceSoftwareInfo::getDeviceType()}};
  logStep("requestVekLogin",
          "Performing user.nonVekSDKLogin api :" + methodUrlForLog(kNonVekLoginMethod) + " and params :" +
              logText(params));
  API::POSTURL(
      Util::constructApiRequest(kNonVekLoginMethod, Value::object()), &params, true,
      [this, mobile](const Value& reply) {
        logStep("requestVekLogin", "user.veklogin response:" + logText(reply));
        if (!Util::isNonEmptyDictionary(reply)) {
          postLoginFailure(kEmptyResponseError);
          resetUserInfo();
          return;
        }
        if (const Value* error = Util::get(reply, kErrorKey)) {
          // A refused phone login is reported as it came; the token verification serves carrier
          // logins only.
          postLoginFailure(*error);
          resetUserInfo();
          return;
        }
        UserData::singleton().loginResponse(reply, kCarrierLoginType);
        secure().setString(kUserPhoneNumberKey, mobile);
        defaults().set(kLoginMethodKey, kPhoneLogin);
      },
      [this](const OptionalError& error) {
        const std::string description = error ? error->localizedDescription() : std::string(kEmptyResponseError);
        logStep("requestVekLogin", "user.veklogin error:" + description);
        postLoginFailure(description);
        resetUserInfo();
      });
  // The phone login keeps no carrier session: the signed-in state lives with the user alone.
  resetUserInfo();
}

// Copies ids and phone numbers from a reply block onto a copy of base, leaving other members as
// they were. With decipher the block's number is kept as the encrypted one and its deciphered text
// becomes the phone number. Without it the number is still kept as encrypted, but the masked
// number becomes the phone number: a block with number X and masked ***12 gives encrypted X and
// phone ***12.
Value VekUserManager::recordWithCarrierBlock(const Value& base, const Value& block, bool decipher) {
  Value record = base.is_object() ? base : Value::object();
  if (const Value* uid = Util::get(block, SSOZLAUtil::kVEKIDKey)) record[SSOZLAUtil::kVEKIDKey] = *uid;
  if (const Value* unique = Util::get(block, SSOZLAUtil::kIDAMIDKey)) record[SSOZLAUtil::kIDAMIDKey] = *unique;
  const Value* phone = Util::get(block, SSOZLAUtil::kPhoneNumberKey);
  if (decipher) {
    // A block without a number stores null here, so an encrypted number from base does not
    // survive. The other branch keeps base's value in that case.
    record[SSOZLAUtil::kEncryptedPhoneNumberKey] = phone != nullptr ? *phone : Value();
    if (Util::isNonEmptyString(phone)) {
      // A number that cannot be deciphered ends up as empty text instead of stopping the login.
      const std::string clear = Util::decryptPhoneNumber(phone).value_or("");
      logStep("requestVekLogin", std::string("decryptedPhoneNumber: ") + (clear.empty() ? "" : kRedacted));
      record[SSOZLAUtil::kPhoneNumberKey] = clear;
    }
    return record;
  }
  if (Util::isNonEmptyString(phone)) {
    logStep("updateVekInfoWithCompletion", std::string("decryptedPhoneNumber: ") + kRedacted);
    record[SSOZLAUtil::kEncryptedPhoneNumberKey] = *phone;
  }
  if (const Value* masked = Util::get(block, kMaskedPhoneNumberKey); Util::isNonEmptyString(masked)) {
    logStep("updateVekInfoWithCompletion", std::string("maskedPhoneNumber: ") + kRedacted);
    record[SSOZLAUtil::kPhoneNumberKey] = *masked;
  }
  return record;
}

// ---- the stored session

void VekUserManager::setCurrentSDKUser(const Value* record) {
  // An empty or null record clears only the current record in memory; stored records, login flags
  // and fields stay. resetUserInfo is the call that clears the stored session.
  if (!Util::isNonEmptyDictionary(record)) {
    currentDAZUserData_ = Value::object();
    return;
  }
  // The record is rebuilt from known members, so anything else the caller put in it, such as the
  // device name, is not stored.
  Value n = {{SSOZLAUtil::kJTokenKey, SSOZLAUtil::getJToken(record)},
             {SSOZLAUtil::kLBCookieKey, SSOZLAUtil::getLBCookie(record)},
             {SSOZLAUtil::kSSOTokenKey, SSOZLAUtil::getSSOToken(record)},
             {SSOZLAUtil::kSubscriberIdKey, SSOZLAUtil::getSubscriberID(record)},
             {kUserTypeTitleKey, kCarrierUserType},
             {SSOZLAUtil::kPhoneNumberKey, SSOZLAUtil::getPhoneNumber(record)},
             {SSOZLAUtil::kEncryptedPhoneNumberKey, SSOZLAUtil::getEncryptedPhoneNumber(record)}};
  // The ids are copied only when present, with their original type, so a session without them has
  // no empty entries for them.
  if (const Value* uid = Util::get(record, SSOZLAUtil::kVEKIDKey)) n[SSOZLAUtil::kVEKIDKey] = *uid;
  if (const Value* unique = Util::get(record, SSOZLAUtil::kIDAMIDKey)) n[SSOZLAUtil::kIDAMIDKey] = *unique;

  currentDAZUserData_ = n;
  defaults().set(kIsLoggedInKey, true);
  UserData::singleton().setLoggedIn(true);
  setSecureRecord(kCurrentDazDataKey, n);
  setSecureRecord(kSavedDazDataKey, n);
  for (const auto& [key, value] : n.items()) {
    // Each member is also stored under its own key, which is what requestVekLogin compares with
    // new credentials. Strings are written without dump because its quotes would make that
    // comparison fail. Other types become JSON text, so a numeric id 42 is stored as 42.
    secure().setString(key, value.is_string() ? value.get<std::string>() : value.dump());
  }
  defaults().synchronize();
  savedDAZUserData_ = n;
  isVekLoggedIn_ = true;
  refreshDAZUserInfo(&n);
  printDAZUserDict(n);
  // Posted last, so observers find the stores, the records and the fields already changed.
  world_.notifications().post(kVekUserChangedNotification);
}

// Ends the session in the login flags, the secure store and both records. Single fields such as
// vToken_ keep their values; resetDAZUserInfo clears those.
void VekUserManager::resetUserInfo() {
  defaults().set(kIsLoggedInKey, false);
  UserData::singleton().setLoggedIn(false);
  secure().setString(kSavedDazDataKey, "");
  secure().setString(kCurrentDazDataKey, "");
  savedDAZUserData_ = Value::object();
  currentDAZUserData_ = Value::object();
  defaults().synchronize();
}

// Copies a record into the single fields, overwriting all eight. deviceInfo_ isn't among them;
// carrierLogin takes it from the credentials.
void VekUserManager::refreshDAZUserInfo(const Value* record) {
  vToken_ = SSOZLAUtil::getJToken(record);
  lbCookie_ = SSOZLAUtil::getLBCookie(record);
  ssoToken_ = SSOZLAUtil::getSSOToken(record);
  subscriberId_ = SSOZLAUtil::getSubscriberID(record);
  userId_ = SSOZLAUtil::getVEKID(record);
  uniqueID_ = SSOZLAUtil::getIDAMID(record);
  phoneNumber_ = SSOZLAUtil::getPhoneNumber(record);
  ePhoneNumber_ = SSOZLAUtil::getEncryptedPhoneNumber(record);
}

void VekUserManager::resetDAZUserInfo() {
  vToken_.clear();
  lbCookie_.clear();
  ssoToken_.clear();
  subscriberId_.clear();
  userId_.clear();
  uniqueID_.clear();
  phoneNumber_.clear();
  ePhoneNumber_.clear();
}

// Replaces the saved record through DataManager and brings the fields in line with it. Unlike
// setCurrentSDKUser it leaves the current record alone, sets no login flag in the defaults and
// posts no notification.
void VekUserManager::keepSavedRecord(const Value& record) {
  DataManager::savedDazUserData(record);
  savedDAZUserData_ = record;
  isVekLoggedIn_ = true;
  refreshDAZUserInfo(&record);
  printDAZUserDict(record);
}

// ---- token recovery

void VekUserManager::handleErrorResponse(const Value* error) {
  // Only code 1 starts a verification. An error with code 2, or an empty one, is answered with the
  // general try-again message.
  if (!Util::isNonEmptyDictionary(error) || Util_n::intFrom(Util::get(error, kCodeKey)) != 1) {
    postLoginFailure(kTryAgainError);
    return;
  }
  auto& configuration = platform::Configuration::current();
  ServiceRequest request;
  platform::HttpRequest& http = request.http;
  http.method = platform::HttpMethod::Post;
  http.url = configuration.string(platform::settings::carrierIdentityHost) + kTokenVerifyPath;
  http.headers.set("Content-Type", kJsonType);
  http.headers.set("Accept", kJsonType);
  http.headers.set("X-API-Key", configuration.string(platform::settings::carrierGatewayKey));
  http.headers.set("app-name", configuration.string(platform::settings::carrierAppName));
  const Value body = {{SSOZLAUtil::kDeviceInfoKey, deviceInfo_}};
  http.body = body.dump(-1, ' ', false, Value::error_handler_t::replace);
  // The status is judged with the body: a refusal carries its "errors" in a non-2xx reply.
  http.requireSuccessStatus = false;
  request.judgesErrorStatus = true;
  logStep("handleErrorResponse",
          "Performing vek tune api :" + platform::requestForLog(http.method, http.url) + " with params:" + logText(body));
  // The pointer is valid only for this call, while the reply comes later. The copy lets
  // onVerificationReply report the original refusal if no further attempt is allowed.
  const Value loginError = *error;
  request.start(nullptr, [this, loginError](ServiceReply& reply, bool) { onVerificationReply(loginError, reply); });
}

// Judges the verification in order. A reply that failed, isn't an object, or has an error status
// without errors resets the session and counts as empty. Errors are passed to the host whatever
// the status, so a 401 with errors reports those errors while a 500 with {} is reported as empty.
// A 200 with {} goes on to the next attempt.
void VekUserManager::onVerificationReply(const Value& loginError, const ServiceReply& reply) {
  const bool dictionary = reply.response.ok() && reply.json && reply.json->is_object();
  const Value* errors = dictionary ? Util::get(*reply.json, kErrorsKey) : nullptr;
  if (!dictionary || (errors == nullptr && !reply.response.isSuccessStatus())) {
    resetUserInfo();
    postLoginFailure(kEmptyResponseError);
    return;
  }
  const Value& verified = *reply.json;
  logStep("handleErrorResponse", "VEK Tune Api Success:" + logText(verified));
  if (errors != nullptr) {
    postLoginFailure(*errors);
    return;
  }
  // Breaks the circle of login, refusal and verification, which could otherwise run without end.
  // With a limit of 1, the first pass raises the count from 0 to 1 and the second reports the
  // login error.
  if (refreshCount_ >= kMaxTokenRefreshes) {
    postLoginFailure(loginError);
    return;
  }
  ++refreshCount_;
  // The SSO token and the LB cookie come from the verification reply; the other members are the
  // ones carrierLogin remembered from the refused attempt.
  const Value credentials = {{SSOZLAUtil::kSSOTokenKey, SSOZLAUtil::getSSOToken(verified)},
                             {SSOZLAUtil::kJTokenKey, vToken_},
                             {SSOZLAUtil::kLBCookieKey, SSOZLAUtil::getLBCookie(verified)},
                             {SSOZLAUtil::kSubscriberIdKey, subscriberId_},
                             {SSOZLAUtil::kDeviceInfoKey, deviceInfo_}};
  // The new attempt takes the full entry path, so the comparison with the stored login and its
  // resets apply again.
  requestVekLogin(&credentials, kCarrierLogin);
}

// ---- update

void VekUserManager::updateVekInfoWithCompletion(Completion completion, bool) {
  handler_ = nullptr;
  dazLoginhandler_ = nullptr;
  // Without a current record there is nothing to send, so the caller gets its answer at once and
  // no request is made.
  if (!Util::isNonEmptyDictionary(currentDAZUserData_)) {
    if (completion) completion(false, nullptr);
    return;
  }
  const Value params = carrierParameters(currentDAZUserData_, DAZDeviceSoftwareInfo::getDeviceName());
  logStep("updateVekInfoWithCompletion",
          "Performing user.vekupdate api :" + methodUrlForLog(kVekUpdateMethod) + " with params:" + logText(params));
  API::POSTURL(
      Util::constructApiRequest(kVekUpdateMethod, Value::object()), &params, true,
      [this, completion](const Value& reply) {
        logStep("updateVekInfoWithCompletion", "user.vekupdate api response:" + logText(reply));
        const Value* block = Util::get(reply, kVekUserDataKey);
        // Success is judged by the user data block alone; a reply without it counts as failed.
        if (!Util::isNonEmptyDictionary(block)) {
          if (completion) completion(false, nullptr);
          return;
        }
        const Value blockCopy = *block;
        // The block is merged into the current record as it stands when the reply arrives, so a
        // change made during the request is included.
        keepSavedRecord(recordWithCarrierBlock(currentDAZUserData_, blockCopy, false));
        UserData& user = UserData::singleton();
        if (user.loggedIn()) user.setLoginType(kCarrierLoginType);
        MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true);
        // Called last, when the record, login type and configuration refresh are already dealt
        // with. The pointer refers to a local copy and is valid only during the call.
        if (completion) completion(true, &blockCopy);
      },
      [this, completion](const OptionalError& error) {
        logStep("updateVekInfoWithCompletion",
                "user.vekupdate api error response:" + (error ? error->localizedDescription() : std::string()));
        if (completion) completion(false, nullptr);
      });
}

// Makes the first saved record out of the current one and a reply block. An existing saved record
// is not overwritten here; if the current subscriber differs from subscriberId_, an update request
// is started instead.
void VekUserManager::checkAndSaveCurrentDAZUser(const Value* block) {
  if (!Util::isNonEmptyDictionary(block) || !Util::isNonEmptyDictionary(currentDAZUserData_)) return;
  if (Util::isNonEmptyDictionary(savedDAZUserData_)) {
    if (SSOZLAUtil::getSubscriberID(currentDAZUserData_) != subscriberId_) updateVekInfo(false);
    return;
  }
  keepSavedRecord(recordWithCarrierBlock(currentDAZUserData_, *block, false));
}

// Takes over only the LB cookie and the SSO token from a refresh; the subscriber, the ids and the
// J token stay.
void VekUserManager::updateCurrentDAZUser(const Value* refresh) {
  Value current = currentDAZUserData_.is_object() ? currentDAZUserData_ : Value::object();
  current[SSOZLAUtil::kLBCookieKey] = SSOZLAUtil::getLBCookie(refresh);
  current[SSOZLAUtil::kSSOTokenKey] = SSOZLAUtil::getSSOToken(refresh);
  currentDAZUserData_ = current;
  isVekLoggedIn_ = true;
  isDAZCalledOnce_ = true;
  // Stored so that the constructor finds the flag set on the next start.
  defaults().set(kDAZCalledOnceKey, true);
  // Both records must carry the same fresh tokens, so an existing saved record is changed too. If
  // there is none, none is created, and isVekFullDataAvailable stays false.
  if (Util::isNonEmptyDictionary(savedDAZUserData_)) {
    Value saved = savedDAZUserData_;
    saved[SSOZLAUtil::kLBCookieKey] = current[SSOZLAUtil::kLBCookieKey];
    saved[SSOZLAUtil::kSSOTokenKey] = current[SSOZLAUtil::kSSOTokenKey];
    DataManager::savedDazUserData(saved);
    savedDAZUserData_ = saved;
    refreshDAZUserInfo(&saved);
  }
  world_.notifications().post(kVekUserChangedNotification);
}

void VekUserManager::handleRefreshError(const Value* info) {
  logStep("handleRefreshError", "handleRefreshError");
  const Value* error = Util::get(info, kErrorKey);
  if (error == nullptr) return;
  // The status may sit in the error's userInfo or directly in the error; the nested one wins when
  // both exist.
  const Value* status = Util::get(Util::get(error, "userInfo"), "statuscode");
  if (status == nullptr) status = Util::get(error, "statuscode");
  // The sign is ignored, so 400 and -400 both count as a rejected session. With another status the
  // stored data stays and no new sign-on starts.
  if (std::llabs(static_cast<long long>(Util_n::intFrom(status))) != 400) return;
  // The old data is removed before the new sign-on begins; in the other order the removal could
  // hit what the sign-on has just stored.
  removeDAZDataFromKeychain();
  performDAZ();
  logStep("handleRefreshError", "handleRefreshError -> performDAZ");
}

// Logs in with the current record when there is one. Without it, a plain login stores the
// completion in handler_ and starts performDAZ, so the answer comes later. A token refresh has
// nothing to refresh and is answered with false at once.
void VekUserManager::requestVekLoginWithCompletion(Completion completion, bool refreshToken) {
  if (!Util::isNonEmptyDictionary(currentDAZUserData_)) {
    if (!refreshToken) {
      handler_ = completion;
      performDAZ();
    } else if (completion) {
      completion(false, nullptr);
    }
    return;
  }
  const Value params = carrierParameters(currentDAZUserData_, DAZDeviceSoftwareInfo::getDeviceName());
  API::POSTURL(
      Util::constructApiRequest(kVekLoginMethod, Value::object()), &params, true,
      [completion](const Value& reply) {
        if (!Util::isNonEmptyDictionary(reply)) {
          if (completion) completion(false, nullptr);
          return;
        }
        if (Util::get(reply, kErrorKey) != nullptr) return;  // the (empty) error handler
        UserData::singleton().loginResponse(reply, kCarrierLoginType);
        // The pointer refers to the handler's own reply, so a completion that needs the data later
        // has to copy it.
        if (completion) completion(true, &reply);
      },
      [completion](const OptionalError&) {
        if (completion) completion(false, nullptr);
      });
}

// ---- developer console

void VekUserManager::clearSSOData() {
  currentDAZUserData_ = Value::object();
  savedDAZUserData_ = Value::object();
  DataManager::savedCurrentData(nullptr, DataManager::kDazUserDataKey);
  performAutoLogin_ = false;
  resetDAZUserInfo();
  // Printed after the clearing, so the log confirms that the values are empty.
  printDAZUserDict(savedDAZUserData_);
}

void VekUserManager::deleteMobileFromDAZUserInfo() {
  // The fields are filled from the saved record first, as doing it afterwards would bring the
  // numbers back. Only memory changes: the saved record keeps its numbers, and the next
  // refreshDAZUserInfo with it restores them.
  refreshDAZUserInfo(&savedDAZUserData_);
  phoneNumber_.clear();
  ePhoneNumber_.clear();
}

// ---- queries

bool VekUserManager::isVekUserAvailable() const {
  // The keychain is asked only when there is no current record in memory.
  return Util::isNonEmptyDictionary(currentDAZUserData_) || isUserAvailableInKeychain();
}

bool VekUserManager::isVekFullDataAvailable() const { return Util::isNonEmptyDictionary(savedDAZUserData_); }

// No saved record counts as different; a saved one without a current one does not. Otherwise both
// subscriber ids must be present and unequal: 7 and 8 give true, 7 and an empty id give false.
bool VekUserManager::isVekUserDifferent() const {
  if (!Util::isNonEmptyDictionary(savedDAZUserData_)) return true;
  if (!Util::isNonEmptyDictionary(currentDAZUserData_)) return false;
  const std::string saved = SSOZLAUtil::getSubscriberID(savedDAZUserData_);
  const std::string current = SSOZLAUtil::getSubscriberID(currentDAZUserData_);
  return !saved.empty() && !current.empty() && saved != current;
}

// ---- prompts

void VekUserManager::viewedVekBannerPromptScreen() {
  for (const char* key : {kWelcomePromptKey, kWelcomeLibraryPromptKey}) {
    // Only a prompt in state 1 moves on to 2. Missing or other values stay, so a second call
    // changes nothing.
    if (defaults().string(key).value_or("") == "1") defaults().set(key, "2");
  }
}

void VekUserManager::viewedAllPromptScreen() {
  defaults().set(kIntegrationAlert3Key, true);
  defaults().set(kIntegrationAlert4Key, true);
}

}  // namespace melvo
