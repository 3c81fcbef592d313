// Setting a caller tune: "vektune.setVekTune", a POST with an empty body whose query carries
// "uid", "msisdn" (enciphered, as the client holds it) and "vcode", and whose headers carry the
// gateway key ("api-key"), the carrier session's "ssotoken" and "lbcookie". The body says what
// happened, and the HTTP status is its "messageCode" (the gateway answers a refused session with
// a 401 that still carries the body):
//   {"messageCode": 200, "result": {"data": {"Success": true, "msg": "... <order number>"}}}
//   {"messageCode": 200, "result": {"data": {"Success": false, "msg": "..."}}}  refused
//   {"messageCode": 401, "result": {"data": {"errro": true, "message": "..."}}}  session expired
// A code the catalogue does not offer (a song's more_info "vcode" or a "multiple_tunes" entry's
// "vcode") is refused; so is the code already set for the same user.
//
// State keys read: "carrierGatewayKey" (when set, "api-key" must match it; else a 401 without
// "errro"). State key written: "vektunes" (user id to the code set), "vektuneOrders" (a count).
#include <string>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {

namespace {

constexpr const char* kAlreadySetMessage = "Alert - This VekTune has already been set for your number.";

ApiResponse vekTuneAnswer(int messageCode, Value data) {
  ApiResponse answer(Value{{"messageCode", messageCode}, {"result", {{"data", std::move(data)}}}});
  answer.status = messageCode;
  return answer;
}

// Whether a song of the catalogue offers the code.
bool catalogueOffers(const Catalogue& catalogue, const std::string& vcode) {
  for (const Value* song : catalogue.ofType("song")) {
    const Value& moreInfo = song->contains("more_info") ? (*song)["more_info"] : Value();
    if (!moreInfo.is_object()) continue;
    if (moreInfo.value("vcode", Value()) == vcode) return true;
    const Value tunes = moreInfo.value("multiple_tunes", Value::array());
    if (!tunes.is_array()) continue;
    for (const Value& tune : tunes) {
      if (tune.is_object() && tune.value("vcode", Value()) == vcode) return true;
    }
  }
  return false;
}

ApiResponse setVekTune(const ApiCall& call) {
  const auto keyIt = call.state.find("carrierGatewayKey");
  const std::string key = keyIt != call.state.end() && keyIt->is_string() ? keyIt->get<std::string>() : "";
  if (!key.empty() && call.request.header("api-key").value_or("") != key) {
    return vekTuneAnswer(401, {{"errro", false}, {"message", "Invalid api key"}});
  }
  const std::string uid = call.request.query.count("uid") ? call.request.query.at("uid") : "";
  const std::string msisdn = call.request.query.count("msisdn") ? call.request.query.at("msisdn") : "";
  const std::string vcode = call.request.query.count("vcode") ? call.request.query.at("vcode") : "";
  if (call.request.header("ssotoken").value_or("").empty() || uid.empty() || msisdn.empty()) {
    return vekTuneAnswer(401, {{"errro", true}, {"message", "Session expired"}});
  }
  if (vcode.empty() || !catalogueOffers(call.catalogue, vcode)) {
    return vekTuneAnswer(200, {{"Success", false}, {"msg", "This VekTune is not available."}});
  }
  Value& set = call.state["vektunes"];
  if (!set.is_object()) set = Value::object();
  if (set.value(uid, "") == vcode) return vekTuneAnswer(200, {{"Success", false}, {"msg", kAlreadySetMessage}});
  set[uid] = vcode;
  Value& orders = call.state["vektuneOrders"];
  const long long order = (orders.is_number_integer() ? orders.get<long long>() : 0) + 1;
  orders = order;
  return vekTuneAnswer(200, {{"Success", true},
                             {"msg", "Your VekTune request is placed. Order number VT" + std::to_string(order)}});
}

}  // namespace

void registerVekTuneSetMethods(MethodTable& table) { table.add("vektune.setVekTune", setVekTune); }

}  // namespace melvo::localservice
