/*
 * Reads single fields from a sign-on dictionary without changing it. The string accessors differ
 * only in the key they pass to stringField, which does the type checks for them; getDeviceInfo
 * applies the same kind of check to a nested dictionary.
 */
#include "service/sso_util.h"

#include "foundation/value_guards.h"

namespace melvo {

// The text is returned as a copy, so it stays valid after the dictionary is gone.
std::string SSOZLAUtil::stringField(const Value* info, const char* key) {
  if (!Util::isNonEmptyDictionary(info)) return "";
  const Value* v = Util::get(info, key);
  return Util::isNonEmptyString(v) ? v->get<std::string>() : std::string();
}

Value SSOZLAUtil::getDeviceInfo(const Value* info) {
  if (!Util::isNonEmptyDictionary(info)) return Value::object();
  const Value* v = Util::get(info, kDeviceInfoKey);
  // Returned by value: changing the result does not change `info`.
  return Util::isNonEmptyDictionary(v) ? *v : Value::object();
}

std::string SSOZLAUtil::getSSOToken(const Value* info) { return stringField(info, kSSOTokenKey); }
std::string SSOZLAUtil::getLBCookie(const Value* info) { return stringField(info, kLBCookieKey); }
std::string SSOZLAUtil::getSubscriberID(const Value* info) { return stringField(info, kSubscriberIdKey); }
// Accessor and key names differ here: this one reads "vToken", getIDAMID reads "unique" and
// getVEKID reads "uid".
std::string SSOZLAUtil::getJToken(const Value* info) { return stringField(info, kJTokenKey); }
std::string SSOZLAUtil::getIDAMID(const Value* info) { return stringField(info, kIDAMIDKey); }
std::string SSOZLAUtil::getVEKID(const Value* info) { return stringField(info, kVEKIDKey); }
std::string SSOZLAUtil::getProfileID(const Value* info) { return stringField(info, kProfileIdKey); }
std::string SSOZLAUtil::getPhoneNumber(const Value* info) { return stringField(info, kPhoneNumberKey); }
std::string SSOZLAUtil::getEncryptedPhoneNumber(const Value* info) {
  return stringField(info, kEncryptedPhoneNumberKey);
}
std::string SSOZLAUtil::getNonVekTokenID(const Value* info) { return stringField(info, kNonVekTokenKey); }
std::string SSOZLAUtil::getNonVekMobileNumberID(const Value* info) { return stringField(info, kMobileNumberKey); }

}  // namespace melvo
