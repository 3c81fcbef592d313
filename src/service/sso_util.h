#pragma once
// `SSOZLAUtil`: reads one field each out of a carrier sign-on user dictionary (`VekUserInfo`:
// the credentials the host hands over, a stored copy of them, or the carrier block of a login
// reply). Every read of such a dictionary in the sign-on session goes through these, so a
// missing, empty or wrongly typed field reaches a request or a comparison only as "" (or an
// empty dictionary).
//
// String accessors: the value under the key when the argument is a non-empty dictionary and
// the value is a string of at least one character (returned unchanged, blanks included);
// "" in every other case (numbers are not turned into text). getDeviceInfo: the value under
// "deviceInfo" when it is a non-empty dictionary, else a new empty dictionary.
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

class SSOZLAUtil {
 public:
  static constexpr const char* kSSOTokenKey = "ssoToken";
  static constexpr const char* kLBCookieKey = "lbCookie";
  static constexpr const char* kSubscriberIdKey = "subscriberId";
  static constexpr const char* kDeviceInfoKey = "deviceInfo";
  static constexpr const char* kJTokenKey = "vToken";
  static constexpr const char* kIDAMIDKey = "unique";
  static constexpr const char* kVEKIDKey = "uid";
  static constexpr const char* kProfileIdKey = "profileId";
  static constexpr const char* kPhoneNumberKey = "phone_number";
  static constexpr const char* kEncryptedPhoneNumberKey = "encrypt_phone_number";
  static constexpr const char* kNonVekTokenKey = "nonVekToken";
  static constexpr const char* kMobileNumberKey = "mobileNumber";

  static std::string getSSOToken(const Value* info);
  static std::string getLBCookie(const Value* info);
  static std::string getSubscriberID(const Value* info);
  static Value getDeviceInfo(const Value* info);
  static std::string getJToken(const Value* info);
  static std::string getIDAMID(const Value* info);
  static std::string getVEKID(const Value* info);
  static std::string getProfileID(const Value* info);
  static std::string getPhoneNumber(const Value* info);
  static std::string getEncryptedPhoneNumber(const Value* info);
  static std::string getNonVekTokenID(const Value* info);
  static std::string getNonVekMobileNumberID(const Value* info);

  static std::string getSSOToken(const Value& info) { return getSSOToken(&info); }
  static std::string getLBCookie(const Value& info) { return getLBCookie(&info); }
  static std::string getSubscriberID(const Value& info) { return getSubscriberID(&info); }
  static Value getDeviceInfo(const Value& info) { return getDeviceInfo(&info); }
  static std::string getJToken(const Value& info) { return getJToken(&info); }
  static std::string getIDAMID(const Value& info) { return getIDAMID(&info); }
  static std::string getVEKID(const Value& info) { return getVEKID(&info); }
  static std::string getProfileID(const Value& info) { return getProfileID(&info); }
  static std::string getPhoneNumber(const Value& info) { return getPhoneNumber(&info); }
  static std::string getEncryptedPhoneNumber(const Value& info) { return getEncryptedPhoneNumber(&info); }
  static std::string getNonVekTokenID(const Value& info) { return getNonVekTokenID(&info); }
  static std::string getNonVekMobileNumberID(const Value& info) { return getNonVekMobileNumberID(&info); }

 private:
  static std::string stringField(const Value* info, const char* key);
};

}  // namespace melvo
