// The signed-in side of `UserData`: login replies, the launch data's user state, logout and
// sign-up.
#include "service/user_data.h"

#include <cstdint>

#include "foundation/disk_cache.h"
#include "foundation/reply_keys.h"
#include "foundation/value_guards.h"
#include "platform/net/cookie_storage.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/app_data_ports.h"
#include "service/data_manager.h"
#include "service/event_tracking_port.h"
#include "service/launch_config.h"
#include "service/launch_ports.h"
#include "service/melvo_api_util.h"
#include "service/settings.h"
#include "service/vek_user_manager.h"

namespace melvo {

namespace {

using platform::CookieStorage;
using platform::UserDefaults;

constexpr const char* kErrorKey = reply_keys::kError;
constexpr const char* kMsgKey = reply_keys::kMsg;
constexpr const char* kUserDataKey = reply_keys::kData;
constexpr const char* kRequireOtpKey = "require_otp";
constexpr const char* kVekUserDataKey = "vek_user_data";
constexpr const char* kUsernameKey = "username";
constexpr const char* kFirstnameKey = "firstname";
constexpr const char* kRegisteredPhoneKey = "registered_phone";
constexpr const char* kHeaderEnrichedPhoneKey = "header_enriched_phone";
constexpr const char* kIdKey = reply_keys::kId;
constexpr const char* kFbidKey = "fbid";
constexpr const char* kEmailKey = "email";
constexpr const char* kPasswordKey = "password";
constexpr const char* kUserGlobalConfigKey = "global_config";
constexpr const char* kVekTunesStampKey = "vektunes_last_updated_at";
constexpr const char* kTypeKey = "type";
constexpr const char* kLoginType = "login";
constexpr const char* kLogoutType = "logout";
constexpr const char* kBotSrcKey = "bot_src";
constexpr const char* kContextKey = "context";
constexpr const char* kContextIdKey = "context_id";
// Used by logOutUser(), while loginResponse() and logoutResponse() send the same text under
// kContextIdKey. The two spellings are separate keys in the tracking data.
constexpr const char* kLogoutContextIdKey = "contextId";
constexpr const char* kErrorMsgKey = "error_msg";
constexpr const char* kVekEventKey = "vekEvent";
constexpr const char* kUnknownContext = "unknown";
constexpr int kSetCallerTuneRowOption = 3;
// Equal to kSetCallerTuneRowOption in number but unrelated to it: this one is an alert type for
// actionAlert(), the other a value of cellSecondOption().
constexpr int kErrorAlertType = 3;

UserDefaults& userDefaults() { return UserDefaults::standard(); }

// A missing value, a non-string and an empty string all give the fallback, so callers need no type
// check before reading a reply field.
std::string stringOr(const Value* v, std::string fallback = "") {
  return Util::isNonEmptyString(v) ? v->get<std::string>() : std::move(fallback);
}

// The caller picks the key for the id because login and logout events differ there. With no
// errorMessage the error_msg key is left out altogether rather than sent empty.
Value loginTracking(const std::string& context, const char* idKey, const std::string& contextId,
                    const std::optional<std::string>& errorMessage) {
  Value source = {{kContextKey, context}, {idKey, contextId}};
  if (errorMessage) source[kErrorMsgKey] = *errorMessage;
  return {{kBotSrcKey, source}, {kVekEventKey, true}};
}

bool isLoginCookie(const platform::Cookie& c) {
  return c.name == UserData::kLoginCookieI || c.name == UserData::kLoginCookieP;
}

void deleteLoginCookiesFrom(CookieStorage& store) {
  for (const auto& cookie : store.all()) {
    if (isLoginCookie(cookie)) store.remove(cookie);
  }
}

}  // namespace

// The text goes into the tracking events. A loginType_ of 0, its value at start and after a failed
// login, falls to the default and reads "unknown".
std::string UserData::loginTypeText(int type) {
  switch (type) {
    case kLoginEmail:
      return "email";
    case kLoginPhone:
      return "phone";
    case kLoginFacebook:
      return "fb";
    case kLoginCarrier:
      return "vek";
    case kLoginApple:
      return "apple";
    default:
      return "unknown";
  }
}

// Does nothing when no World exists, since the notification centre is reached through the current
// one. State changes made before the call still stand in that case.
void UserData::postNotification(const char* name, const Value& userInfo, const void* object) {
  if (!platform::World::exists()) return;
  platform::World::current().notifications().post(name, object, userInfo);
}

// Used by both failure paths, a rejected login reply and a failed sign-up, so that a refused name
// and password do not stay in memory for a later writeCredentialsToKeychain().
void UserData::forgetSignUpCredentials() {
  signupUsername_.clear();
  keyChainPassword_.clear();
}

// ---- login

void UserData::loginResponse(const Value& reply, int loginType, bool skipOtpVerification) {
  if (Util::get(reply, kErrorKey) != nullptr) {
    // Runs before the credentials are forgotten, so the callback can still read signupUsername().
    if (loginErrorCallback_) loginErrorCallback_();
    forgetSignUpCredentials();
    // The text is looked up one level down, in the error's own message field. The alert and the
    // failure event below share the result, including the fallback.
    const std::string message = stringOr(Util::get(Util::get(reply, kErrorKey), kMsgKey), kTryAgainMessage);
    app_ports::actionAlert(kLoginFailedTitle, message, Value::array(), kErrorAlertType);
    // Resets the field only. The event below reads the parameter of nearly the same name, so it
    // still reports the login type that was tried.
    loginType_ = 0;
    launch_ports::trackPageView(kFailureEvent,
                                loginTracking(kLoginType, kContextIdKey, loginTypeText(loginType), message));
    return;
  }

  // The user record may be wrapped in the reply or be the reply itself. If the wrapper is absent
  // or empty the whole reply is taken, and anything that is not an object becomes an empty one, so
  // userData_ stays a dictionary.
  const Value* data = Util::get(reply, kUserDataKey);
  Value user = Util::isNonEmptyDictionary(data) ? *data : reply;
  if (!user.is_object()) user = Value::object();
  userData_ = user;
  if (loginCallback_) loginCallback_();
  // A reply that still needs a one-time password stops here: userData_ is filled and the login
  // callback has run, but loggedIn_ and sessionChanges_ are untouched. Passing skipOtpVerification
  // as true carries on to the full sign-in.
  if (foundation_detail::flagFrom(Util::get(user, kRequireOtpKey)) && !skipOtpVerification) return;

  loggedIn_ = true;
  ++sessionChanges_;
  launch_ports::showHomeFirstTab();

  // The callback captures loginType by value and reaches the user through the singleton, so it
  // does not depend on this call's locals still existing when it runs.
  MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(
      true, [loginType](bool success, const Value* launch) {
        if (!success) return;
        auto& carrier = VekUserManager::sharedManager();
        // Read once, before updateVekInfo(), so that both conditions below judge the same carrier
        // record.
        const bool carrierRecord = Util::isNonEmptyDictionary(carrier.currentDAZUserData());
        if (loginType != kLoginCarrier && carrierRecord && Util::isNonEmptyDictionary(launch)) {
          carrier.updateVekInfo(false);
          AppData::getSingleton().setVekUpdateRequired(false);
        }
        const Value* stamp = Util::get(Util::get(launch, kUserGlobalConfigKey), kVekTunesStampKey);
        // The signed-in state is tested again here because the user may have logged out while the
        // launch configuration was being fetched.
        if (stamp != nullptr && !stamp->is_null() && UserData::singleton().loggedIn() && carrierRecord) {
          // An unsigned stamp is passed on in its full 64-bit range; other forms are converted
          // through intFrom() first.
          launch_ports::checkIfVekTuneChanged(stamp->is_number_unsigned()
                                                  ? stamp->get<std::uint64_t>()
                                                  : static_cast<std::uint64_t>(Util_n::intFrom(stamp)));
        }
      });

  // Has to come before the login-name comparison below, because it sets loggedInUsername_. The
  // record is already unwrapped, and the method accepts that form too.
  setLoggedInStateFromLogin(user);

  // The carrier block is looked up in the whole reply, not in the unwrapped user record;
  // setLoggedInState() looks for it inside the user state instead.
  if (const Value* block = Util::get(reply, kVekUserDataKey); Util::isNonEmptyDictionary(block)) {
    isVekUser_ = true;
    const Value blockCopy = *block;
    VekUserManager::sharedManager().checkAndSaveCurrentDAZUser(&blockCopy);
  }

  writeCredentialsToKeychain();
  userReady_ = 1;

  // The login name may be an e-mail address or a phone number: it is kept in the secure store.
  auto& secure = platform::SecureStore::current();
  const std::string stored = secure.string(kCurrLoginNameKey).value_or("");
  // An absent stored name reads as "", so two empty names cause no write. With "ana" stored and an
  // empty new name the values differ, and "" is written over the old one.
  if (loggedInUsername_ != stored && (!stored.empty() || !loggedInUsername_.empty())) {
    secure.setString(kCurrLoginNameKey, loggedInUsername_);
  }
  userDefaults().set(kLastNotificationFetchKey, "0");

  const std::string lastUser = userDefaults().string(kLastLoggedUserKey).value_or("");
  const std::string userId = foundation_detail::idText(Util::get(user, kIdKey));
  // The cache is cleared only when both ids are known and differ: "12" then "34" clears it, while
  // a missing last user or a record without an id leaves it alone.
  if (!lastUser.empty() && !userId.empty() && lastUser != userId) launch_ports::clearWholeMyLibraryImageCache();

  // The saved copy carries no phone numbers or carrier block (those are secrets).
  Value saved = user;
  if (loginType == kLoginFacebook && Util::isNonEmptyDictionary(data)) {
    saved = *data;
    // For this login type the saved copy carries the user name as fbid as well, or null when there
    // is none. userData_ is not changed by this.
    saved[kFbidKey] = Util::get(*data, kUsernameKey) != nullptr ? *Util::get(*data, kUsernameKey) : Value();
  }
  // Must stay ahead of the save below. It works on the copy, so userData_ keeps the full record in
  // memory.
  secret_fields::strip(saved);
  Util::saveDataToDisk(kLoggedInUserDataFile, kNewUserDetailsKey, saved);

  postNotification(kUserNotification, {{"status", "success"}, {kTypeKey, kLoginType}});
  // Kept for the logout events, which report how the session was started.
  loginType_ = loginType;
  launch_ports::trackPageView(kSuccessEvent,
                              loginTracking(kLoginType, kContextIdKey, loginTypeText(loginType), std::nullopt));
}

// The user name is set first because it is the fallback for the display name: user name "ana"
// without a first name shows "ana". A record without a registered phone leaves the earlier number
// in place.
void UserData::applyUserNames(const Value& user) {
  loggedInUsername_ = stringOr(Util::get(user, kUsernameKey));
  displayName_ = stringOr(Util::get(user, kFirstnameKey), loggedInUsername_);
  if (const Value* phone = Util::get(user, kRegisteredPhoneKey); Util::isNonEmptyString(phone)) {
    userRegisteredPhone_ = phone->get<std::string>();
  }
}

// Resets the second row option to 0 when it is the caller-tune one and that feature is off. Other
// options are left as chosen. Both sign-in paths call this, as the feature may differ between
// users.
void UserData::applyRowOptionRule() {
  Settings& settings = Settings::singleton();
  if (settings.cellSecondOption() == kSetCallerTuneRowOption && !AppData::getSingleton().isVekTuneEnabled()) {
    settings.setCellSecondOptionProperty(0);
  }
}

// Takes a wrapped or a bare user record. It leaves userData_ and sessionChanges_ to
// loginResponse(), so calling it alone updates the names and flags but not the stored record.
void UserData::setLoggedInStateFromLogin(const Value& d) {
  const Value* data = Util::get(d, kUserDataKey);
  const Value& user = Util::isNonEmptyDictionary(data) ? *data : d;
  applyUserNames(user);
  loggedIn_ = true;
  userReady_ = 1;
  applyRowOptionRule();
  postNotification(kLoggedInStatusChangedNotification);
  postNotification(kSettingsRefreshNotification, Value(), this);
}

// Applies the state without touching sessionChanges_, which moves only on login replies and
// logouts. The notice is posted even if nothing changed, so observers should read the state
// afresh.
void UserData::setLoggedInState(const Value* userState) {
  // A user state that is not a dictionary cannot be read: only the notice follows.
  const bool readable = userState == nullptr || userState->is_null() || userState->is_object();
  if (readable) {
    // Any value other than 1 counts as signed out. The dereferences in the else branch rely on
    // this: a null state must not read as 1.
    if (Util_n::intFrom(Util::get(userState, launch_keys::kUserLoggedIn)) != 1) {
      userData_ = Value::object();
      loggedIn_ = false;
      userRegisteredPhone_.reset();
    } else {
      userData_ = *userState;
      applyUserNames(*userState);
      loggedIn_ = true;
      userReady_ = 1;
      if (const Value* block = Util::get(userState, kVekUserDataKey); Util::isNonEmptyDictionary(block)) {
        isVekUser_ = true;
        const Value blockCopy = *block;
        VekUserManager::sharedManager().checkAndSaveCurrentDAZUser(&blockCopy);
      }
      applyRowOptionRule();
    }
    // Outside the signed-in branch on purpose of scope: the header-enriched number is taken for a
    // signed-out user too, and an absent one keeps the earlier value.
    if (const Value* phone = Util::get(userState, kHeaderEnrichedPhoneKey); Util::isNonEmptyString(phone)) {
      headerEnrichedPhone_ = phone->get<std::string>();
    }
  }
  postNotification(kLoggedInStatusChangedNotification);
}

// ---- logout

void UserData::deleteLoginCoookie() {
  // Login cookies are then removed from both the shared and the app-group store; one left in
  // either would still carry the old session.
  deleteDuplicateCookies();
  deleteLoginCookiesFrom(CookieStorage::shared());
  deleteLoginCookiesFrom(CookieStorage::appGroup());
}

void UserData::logOut() {
  userReady_ = 0;
  // The service must see the login cookies to end the session, so the request is made before
  // they are deleted. Its outcome does not matter: the local logout follows either way.
  API::POST(kLogoutMethod, nullptr, true, nullptr, nullptr);
  logOutUser();
}

// The local half of a logout, which needs no reply from the service. The cookies go first, so the
// launch data requested by fetchInitData() is asked for without them.
void UserData::logOutUser() {
  deleteLoginCoookie();
  // loggedInUsername_ keeps its text, but getLoggedInUserName() answers "" from here on because it
  // checks this flag.
  loggedIn_ = false;
  // Lets code that noted the count before a request recognise that its reply belongs to an ended
  // session.
  ++sessionChanges_;
  userReady_ = 1;
  userRegisteredPhone_.reset();
  userDefaults().set(kLastNotificationFetchKey, "0");
  AppDataState::getSingleton().fetchInitData();
  launch_ports::clearMyMusic();
  DataManager::savedCurrentData(nullptr, DataManager::kHomeSourceApiDataKey);
  clearUserSelectedBitrate();
  postNotification(kUserNotification, {{"status", "success"}, {kTypeKey, kLogoutType}});
  postNotification(kSDKLogoutNotification, {{"status", "success"}});
  Util::saveDataToDisk(kLoggedInUserDataFile, kUserDetailsKey, nullptr);
  launch_ports::trackPageView(kSuccessEvent,
                              loginTracking(kLogoutType, kLogoutContextIdKey, loginTypeText(loginType_), std::nullopt));
}

void UserData::logoutResponse(const Value& reply) {
  const Value tracking = loginTracking(kLogoutType, kContextIdKey, loginTypeText(loginType_), std::nullopt);
  const Value* status = Util::get(reply, "status");
  // Only the exact text "success" ends the session. Any other reply is tracked as a failure and
  // leaves cookies, flags and stored values as they were.
  if (!Util::isNonEmptyString(status) || status->get_ref<const std::string&>() != "success") {
    launch_ports::trackPageView(kFailureEvent, tracking);
    return;
  }
  deleteLoginCoookie();
  loggedIn_ = false;
  ++sessionChanges_;
  userReady_ = 1;
  userRegisteredPhone_.reset();
  launch_ports::showHomeFirstTab();
  userDefaults().set(kLastNotificationFetchKey, "0");
  AppDataState::getSingleton().fetchInitData();
  launch_ports::clearMyMusic();
  DataManager::savedCurrentData(nullptr, DataManager::kHomeSourceApiDataKey);
  clearUserSelectedBitrate();
  launch_ports::resetOnLogOut();
  postNotification(kUserNotification, {{"status", "success"}, {kTypeKey, kLogoutType}});
  launch_ports::trackPageView(kSuccessEvent, tracking);
}

// ---- queries

std::string UserData::getLoggedInUserName() const { return loggedIn_ ? loggedInUsername_ : std::string(); }

std::string UserData::getUsersLoggedInState() const { return loggedIn_ ? kLoggedInText : kLoggedOutText; }

// Hard offline is tested first, so it wins if both modes are reported at once.
std::string UserData::getUsersConnectionState() const {
  auto& state = AppDataState::getSingleton();
  if (state.isHardOfflineMode()) return "Hard_Offline";
  if (state.isSoftOfflineMode()) return "Soft_Offline";
  return "Online";
}

// Callers get a copy, and an empty dictionary rather than null when there is no carrier block.
Value UserData::getVekUserData() const {
  const Value* block = Util::get(userData_, kVekUserDataKey);
  return Util::isNonEmptyDictionary(block) ? *block : Value::object();
}

// The enriched number comes first. Enriched "111" with registered "222" gives both, two equal
// numbers give one, and the comparison is by exact text. A registered number alone is returned in
// either state, but an enriched number alone only while signed in.
std::vector<std::string> UserData::getAvailablePhoneNumbers() const {
  const std::string enriched = headerEnrichedPhone_.value_or("");
  const std::string registered = userRegisteredPhone_.value_or("");
  if (!enriched.empty() && !registered.empty()) {
    if (enriched == registered) return {enriched};
    return {enriched, registered};
  }
  if (!registered.empty()) return {registered};
  if (!enriched.empty() && loggedIn_) return {enriched};
  return {};
}

// Replaces the whole record without merging. Empty or non-dictionary data is ignored, and the
// names and loggedIn_ are not derived again.
void UserData::updateUserdata(const Value& data) {
  if (Util::isNonEmptyDictionary(data)) userData_ = data;
}

// ---- sign-up

void UserData::signUp(const std::string& username, const std::string& password, const std::string&) {
  userReady_ = 0;
  // Both values are held in fields because the outcome arrives later: a successful loginResponse()
  // calls writeCredentialsToKeychain(), and a failure forgets them.
  signupUsername_ = username;
  keyChainPassword_ = password;
  // The user name is sent as the e-mail address as well.
  const Value params = {{kUsernameKey, username}, {kPasswordKey, password}, {kEmailKey, username}};
  // A reply that is not a non-empty dictionary names no account: it fails the sign-up instead
  // of signing in a user with an empty record.
  auto failed = [](const OptionalError& error) {
    UserData& self = UserData::singleton();
    if (self.loginErrorCallback_) self.loginErrorCallback_();
    self.forgetSignUpCredentials();
    std::string message = MelvoApiUtil::getErrorMessage(error);
    if (message.empty()) message = kTryAgainMessage;
    app_ports::actionAlert(kSignupFailedTitle, message, Value::array(), kErrorAlertType);
    // The error's description is appended to the event name. Without an error, as for an unusable
    // reply, the event ends in "fail;(null)".
    event_tracking::trackPageView(std::string(kSignUpFailEvent) +
                                  (error ? error->localizedDescription() : std::string("(null)")));
    launch_ports::trackPageView(kFailureEvent, loginTracking(kLoginType, kContextIdKey, kUnknownContext, message));
  };
  API::POST(
      kSignUpMethod, &params, true,
      [failed](const Value& reply) {
        if (!Util::isNonEmptyDictionary(reply)) {
          failed(std::nullopt);
          return;
        }
        // From here a sign-up is handled as an e-mail login, so an error inside the reply and a
        // one-time-password request follow the same rules.
        UserData::singleton().loginResponse(reply, kLoginEmail);
        event_tracking::trackPageView(kSignUpSuccessEvent);
      },
      failed);
}

std::string UserData::getUserImage(double) {
  // No social-network sign-in exists in this system, so there is never a profile picture.
  return "";
}

// ---- library

std::uint32_t UserData::songsInLibrary() const {
  // Adds up playlist sizes, so a song in two playlists counts twice. The favourite playlist takes
  // its size from the starred songs: 5 starred and one other playlist of 7 songs give 12. Starred
  // songs count only through a favourite playlist in the list.
  std::uint32_t total = 0;
  const std::size_t starred = launch_ports::getStarredSongs().size();
  for (const auto& playlist : launch_ports::getUserPlaylists()) {
    const std::int64_t count = launch_ports::isPlaylistFavorite(playlist)
                                   ? static_cast<std::int64_t>(starred)
                                   : launch_ports::getNumberOfSongsForPlaylist(playlist);
    total += static_cast<std::uint32_t>(count);
  }
  return total;
}

std::size_t UserData::getNumOfStarredSongs() const { return launch_ports::getStarredSongs().size(); }

void UserData::deletePlaylist(const Value& playlist) { launch_ports::deletePlaylistFromDB(playlist); }

// ---- bitrate

void UserData::clearUserSelectedBitrate() {
  // Removing the stored choice and turning automatic on go together, so no old bitrate is left to
  // return if automatic is later turned off.
  if (userDefaults().exists(kUserSelectedBitrateKey)) userDefaults().remove(kUserSelectedBitrateKey);
  setAutoBitrate(true);
}

// Changes the flag alone; a stored kUserSelectedBitrateKey value is left as it is.
void UserData::setAutoBitrate(bool on) { userDefaults().set(kAutoNetworkBitrateKey, on); }

}  // namespace melvo
