// The carrier identity service's token verification, POST /v3/dip/user/authtoken/verify with a
// JSON body {"deviceInfo": {...}} and the headers "X-API-Key" (the gateway key) and "app-name".
// It answers a fresh {"ssoToken", "lbCookie"}; a wrong key or app name answers 401 with
// {"errors": [...]}. The handler is registered under the path itself.
//
// State keys read: "carrierGatewayKey" and "carrierAppName" (when set, the headers must match
// them). State key written: "carrierVerifications" (a count).
#include <string>

#include "melvo/localservice/method_table.h"
#include "platform/runtime/json_reader.h"

namespace melvo::localservice {

namespace {

std::string stateString(const ApiCall& call, const char* key) {
  auto it = call.state.find(key);
  return it != call.state.end() && it->is_string() ? it->get<std::string>() : std::string();
}

ApiResponse verify(const ApiCall& call) {
  const std::string key = stateString(call, "carrierGatewayKey");
  const std::string app = stateString(call, "carrierAppName");
  if ((!key.empty() && call.request.header("X-API-Key").value_or("") != key) ||
      (!app.empty() && call.request.header("app-name").value_or("") != app)) {
    ApiResponse denied(Value{{"errors", Value::array({{{"code", "401"}, {"message", "Unauthorized"}}})}});
    denied.status = 401;
    return denied;
  }
  auto body = platform::readJson(call.request.body);
  if (!body || !body->is_object() || !body->contains("deviceInfo")) {
    ApiResponse bad(Value{{"errors", Value::array({{{"code", "400"}, {"message", "deviceInfo missing"}}})}});
    bad.status = 400;
    return bad;
  }
  long long count = 0;
  if (auto it = call.state.find("carrierVerifications"); it != call.state.end() && it->is_number_integer()) {
    count = it->get<long long>();
  }
  ++count;
  call.state["carrierVerifications"] = count;
  return Value{{"ssoToken", "sso-fresh-" + std::to_string(count)}, {"lbCookie", "lb-fresh-" + std::to_string(count)}};
}

}  // namespace

void registerCarrierMethods(MethodTable& table) { table.add(kCarrierTokenVerifyPath, verify); }

}  // namespace melvo::localservice
