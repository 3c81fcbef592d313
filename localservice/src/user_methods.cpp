// Sign-in of the host's user: the carrier login ("user.veklogin"), the phone login
// ("user.nonVekSDKLogin"), the carrier-record update ("user.vekupdate"), the sign-up
// ("user.createV2", which signs the new account in) and the logout ("user.logout"); the
// signed-in user's own record ("user.getDetails" without uid) and message preferences
// ("user.getMessagePreference"), both refused (code 3) without that user's login cookie.
//
// A successful login answers the user record, the carrier block ("vek_user_data": uid,
// unique, the phone number enciphered under the phone key, the masked number) and the login
// cookies "I" and "P" (lasting a year, not the client's session only); it also records the
// signed-in user in the state ("user_state"), so the next launch data shows it. Login rules of
// the sample service:
//   - every carrier parameter (ssotoken, jtoken, subscriberId) must be non-empty, else code 5;
//   - an ssotoken starting with "expired" answers code 1 (the client then asks the carrier
//     identity service for a fresh token);
//   - the phone login needs phoneNumber and token.
// State keys read: "phoneDesKey" (the phone cipher key; default the service's key
// "60872315"). State keys written: "user_state", "signed_in" (the login cookies' user),
// "login_cookie" (the value of the "I" cookie that identifies that user); with a data folder
// these three outlive a restart of the service (saved_state.h).
#include <string>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {

namespace {

constexpr const char* kDefaultPhoneKey = "60872315";
constexpr const char* kExpiredPrefix = "expired";
constexpr const char* kCarrierPhone = "9876543210";
// The login outlives the client's process as a real service's does: its cookies last a year.
constexpr long kLoginCookieSeconds = 365L * 24 * 60 * 60;

std::string phoneKey(const ApiCall& call) {
  auto it = call.state.find("phoneDesKey");
  if (it != call.state.end() && it->is_string()) return it->get<std::string>();
  return kDefaultPhoneKey;
}

// "XXXXXX3210".
std::string masked(const std::string& phone) {
  if (phone.size() <= 4) return phone;
  return std::string(phone.size() - 4, 'X') + phone.substr(phone.size() - 4);
}

// A short stable id from a text, after `prefix` (appended, not joined with +: GCC 12 warns
// falsely of overlapping copies in "literal" + temporary at -O2).
std::string idFrom(const std::string& text, const char* prefix = "") {
  unsigned long hash = 5381;
  for (unsigned char c : text) hash = hash * 33 + c;
  return std::string(prefix).append(std::to_string(hash % 100000000UL));
}

Value errorReply(int code, const std::string& message) {
  return {{"status", "failure"}, {"error", {{"code", code}, {"msg", message}}}};
}

Value carrierBlock(const ApiCall& call, const std::string& subscriber, const std::string& phone) {
  return {{"uid", idFrom(subscriber, "vek")},
          {"unique", idFrom("unique:" + subscriber, "u-")},
          {"phone_number", encipherStreamUrl(phone, phoneKey(call))},
          {"masked_phone_number", masked(phone)}};
}

// The signed-in answer: the user record and the login cookies.
ApiResponse signedIn(const ApiCall& call, const std::string& userId, const std::string& name,
                     const std::string& phone, const Value* block) {
  Value user = {{"id", userId},
                {"uid", userId},
                {"username", name},
                {"firstname", "Demo"},
                {"lastname", "Listener"},
                {"registered_phone", masked(phone)}};
  Value state = user;
  state["user_logged_in"] = 1;
  if (block != nullptr) state["vek_user_data"] = *block;
  const std::string loginCookie = idFrom(userId, "i-");
  call.state["user_state"] = state;
  call.state["signed_in"] = userId;
  call.state["login_cookie"] = loginCookie;

  Value body = {{"status", "success"}, {"msg", "Logged in"}, {"data", user}};
  if (block != nullptr) body["vek_user_data"] = *block;
  ApiResponse response(body);
  const std::string lifetime = "; Max-Age=" + std::to_string(kLoginCookieSeconds);
  response.setCookies.push_back("I=" + loginCookie + "; Path=/" + lifetime + "; HttpOnly");
  response.setCookies.push_back("P=p-" + idFrom("p:" + userId) + "; Path=/" + lifetime + "; HttpOnly");
  return response;
}

bool anyEmpty(const ApiCall& call, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto value = call.param(name);
    if (!value || value->empty()) return true;
  }
  return false;
}

ApiResponse vekLogin(const ApiCall& call) {
  if (anyEmpty(call, {"ssotoken", "jtoken", "subscriberId"})) return errorReply(5, "Invalid carrier credentials");
  const std::string sso = call.paramOr("ssotoken", "");
  if (sso.rfind(kExpiredPrefix, 0) == 0) return errorReply(1, "Carrier token expired");
  const std::string subscriber = call.paramOr("subscriberId", "");
  const Value block = carrierBlock(call, subscriber, kCarrierPhone);
  return signedIn(call, idFrom(subscriber, "u"), idFrom(subscriber, "vek_"), kCarrierPhone, &block);
}

ApiResponse nonVekLogin(const ApiCall& call) {
  if (anyEmpty(call, {"phoneNumber", "token"})) return errorReply(5, "Invalid phone login");
  const std::string phone = call.paramOr("phoneNumber", "");
  return signedIn(call, idFrom(phone, "u"), phone, phone, nullptr);
}

ApiResponse vekUpdate(const ApiCall& call) {
  if (anyEmpty(call, {"jtoken", "subscriberId"})) return errorReply(5, "Invalid carrier credentials");
  const std::string subscriber = call.paramOr("subscriberId", "");
  return Value{{"status", "success"}, {"vek_user_data", carrierBlock(call, subscriber, kCarrierPhone)}};
}

// A new account signed in at once; every field must be non-empty, else code 5.
ApiResponse createUser(const ApiCall& call) {
  if (anyEmpty(call, {"username", "password", "email"})) return errorReply(5, "Invalid sign-up details");
  const std::string name = call.paramOr("username", "");
  return signedIn(call, idFrom("account:" + name, "u"), name, "", nullptr);
}

// Ends the session of the user whose login cookie the request carries; a request without it
// (or with another user's) ends nothing, as a login that overtook it must stay signed in.
ApiResponse logout(const ApiCall& call) {
  auto expected = call.state.find("login_cookie");
  if (expected != call.state.end() && expected->is_string()) {
    auto sent = call.request.cookies.find("I");
    if (sent == call.request.cookies.end() || sent->second != expected->get<std::string>()) {
      return Value{{"status", "success"}};
    }
  }
  call.state.erase("user_state");
  call.state.erase("signed_in");
  call.state.erase("login_cookie");
  return Value{{"status", "success"}};
}

// The record of the user whose login cookie the request carries; nullptr for none.
const Value* requestingUser(const ApiCall& call) {
  auto expected = call.state.find("login_cookie");
  auto user = call.state.find("user_state");
  if (expected == call.state.end() || !expected->is_string() || user == call.state.end()) return nullptr;
  auto sent = call.request.cookies.find("I");
  if (sent == call.request.cookies.end() || sent->second != expected->get<std::string>()) return nullptr;
  return &*user;
}

ApiResponse userDetails(const ApiCall& call) {
  if (call.param("uid")) return errorReply(4, "Unknown user");
  const Value* user = requestingUser(call);
  if (user == nullptr) return errorReply(3, "Please log in");
  Value record = *user;
  record.erase("user_logged_in");
  record.erase("vek_user_data");
  record["type"] = "user";
  return record;
}

ApiResponse messagePreference(const ApiCall& call) {
  if (requestingUser(call) == nullptr) return errorReply(3, "Please log in");
  return Value{{"status", "success"},
               {"data", {{"email", {{"newsletter", true}, {"recommendations", true}}},
                         {"push", {{"new_releases", true}, {"followed_artists", true}}}}}};
}

}  // namespace

void registerUserMethods(MethodTable& table) {
  table.add("user.veklogin", vekLogin);
  table.add("user.nonVekSDKLogin", nonVekLogin);
  table.add("user.vekupdate", vekUpdate);
  table.add("user.logout", logout);
  table.add("user.createV2", createUser);
  table.add("user.getDetails", userDetails);
  table.add("user.getMessagePreference", messagePreference);
}

}  // namespace melvo::localservice
