// The sign-on credential accessors read one field each and never pass on a wrong kind.
#include "service/sso_util.h"

#include <gtest/gtest.h>

namespace melvo {
namespace {

using Reader = std::string (*)(const Value*);

// Pairs an accessor with the one key it may read, so a single loop can put all of them through the
// same inputs.
struct Field {
  const char* key;
  Reader read;
};

// Accessor names do not always match their keys: getJToken reads vToken, getVEKID reads uid and
// getIDAMID reads unique.
const Field kFields[] = {
    {"ssoToken", SSOZLAUtil::getSSOToken},          {"lbCookie", SSOZLAUtil::getLBCookie},
    {"subscriberId", SSOZLAUtil::getSubscriberID},  {"vToken", SSOZLAUtil::getJToken},
    {"unique", SSOZLAUtil::getIDAMID},              {"uid", SSOZLAUtil::getVEKID},
    {"profileId", SSOZLAUtil::getProfileID},        {"phone_number", SSOZLAUtil::getPhoneNumber},
    {"encrypt_phone_number", SSOZLAUtil::getEncryptedPhoneNumber},
    {"nonVekToken", SSOZLAUtil::getNonVekTokenID},  {"mobileNumber", SSOZLAUtil::getNonVekMobileNumberID},
};

TEST(SSOZLAUtilTest, StringFieldsAreReadOnlyWhenTheyAreNonEmptyText) {
  for (const auto& f : kFields) {
    const Value good = {{f.key, "v"}};
    EXPECT_EQ(f.read(&good), "v") << f.key;
    // A single space is non-empty text and comes back untrimmed.
    const Value blank = {{f.key, " "}};
    EXPECT_EQ(f.read(&blank), " ") << f.key;
    for (const Value& wrong : {Value(), Value(42), Value(""), Value::array({"v"}), Value::object()}) {
      // The extra entry keeps the record itself non-empty, so the result depends on the field's
      // own value.
      const Value record = {{f.key, wrong}, {"other", "x"}};
      EXPECT_EQ(f.read(&record), "") << f.key << " " << wrong.dump();
    }
    // Here the record is at fault: null, empty, a list around a valid record, or bare text. Each
    // reads as an empty string, as does a null pointer.
    for (const Value& notRecord : {Value(), Value::object(), Value::array({Value{{f.key, "v"}}}), Value("v")}) {
      EXPECT_EQ(f.read(&notRecord), "") << f.key;
    }
    EXPECT_EQ(f.read(nullptr), "") << f.key;
  }
}

TEST(SSOZLAUtilTest, DeviceInfoIsANonEmptyDictionaryOrANewEmptyOne) {
  const Value info = {{"model", "x"}};
  EXPECT_EQ(SSOZLAUtil::getDeviceInfo(Value{{"deviceInfo", info}}), info);
  // A list holding a valid dictionary is not unwrapped; it gives an empty object like the other
  // wrong kinds.
  for (const Value& wrong : {Value(), Value::object(), Value("x"), Value::array({info})}) {
    EXPECT_EQ(SSOZLAUtil::getDeviceInfo(Value{{"deviceInfo", wrong}}), Value::object()) << wrong.dump();
  }
  EXPECT_EQ(SSOZLAUtil::getDeviceInfo(nullptr), Value::object());
}

}  // namespace
}  // namespace melvo
