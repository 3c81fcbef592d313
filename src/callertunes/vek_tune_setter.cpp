/*
 * Asks the carrier gateway to set a song as the account's caller tune and shows the outcome as a
 * toast. setVekTune checks login, saved carrier data and phone number in that order before send
 * builds the POST. The reply is judged by the codes in its body, and an expired session is renewed
 * through the host before setVekTune runs once more. The isRefresh flag travels the whole way
 * round and stops a second retry. inFlight_ ties send to its completion, so a repeated tap sends
 * nothing while an answer is pending.
 */
#include "callertunes/vek_tune_setter.h"

#include <cstdio>
#include <source_location>

#include "analytics/melvo_analytics.h"
#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "content/song_util.h"
#include "dialogs/app_alert.h"
#include "foundation/string_encode.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "service/api_url.h"
#include "service/login_gate.h"
#include "service/service_request.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "shell/host_protocols.h"

namespace melvo {
namespace {

constexpr std::string_view kSetterDomain = "callertunes.vek_tune_setter";
constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kJsonType = "application/json";
constexpr const char* kMsisdnFetchContext = "vektune_msisdn_fetch";

// The JSON kinds of a value, member by member: what the file log may show of a reply or of the
// host's tokens (the values themselves may be secrets).
Value shapeOf(const Value& v) {
  if (v.is_object()) {
    Value out = Value::object();
    for (const auto& [key, member] : v.items()) out[key] = shapeOf(member);
    return out;
  }
  // An array is shown by its first element alone, so {"msg":"x","ids":[1,2]} becomes
  // {"msg":"string","ids":["number"]}. Keys are kept as they are.
  if (v.is_array()) return v.empty() ? Value("array") : Value::array({shapeOf(v.front())});
  return v.type_name();
}

// The replace handler keeps dump from throwing when a key holds invalid UTF-8.
std::string shapeText(const Value& v) { return shapeOf(v).dump(-1, ' ', false, Value::error_handler_t::replace); }

// One line of the carrier session's file log: "SSO LOG ====>> <operation> [Line <n>] ::<message>".
void ssoLog(const char* operation, const std::string& message,
            std::source_location where = std::source_location::current()) {
  // The default argument is evaluated at the call, so the line logged is the caller's. A long
  // operation name is cut to fit the buffer, but the message is appended outside it and stays
  // whole.
  char head[160];
  std::snprintf(head, sizeof head, "SSO LOG ====>> %s [Line %u] ::", operation, static_cast<unsigned>(where.line()));
  VekUserManager::sharedManager().ssologInfo(head + message);
}

void toast(const std::string& text, int type) { AppAlert::getSingleton().simpleAlert(text, type); }

const Value* replyData(const Value& reply) { return Util::get(Util::get(reply, "result"), "data"); }

}  // namespace

VekTuneSetter::VekTuneSetter(platform::World& /*world*/) {
  loginGate = [](int trigger, const Value& context) {
    Util::accessContentFromVC(Util::getCurrentViewController(), true, true, false, trigger, &context,
                              [](bool) {});
  };
}

VekTuneSetter& VekTuneSetter::singleton() { return platform::World::current().service<VekTuneSetter>(); }

std::string VekTuneSetter::lastWord(const std::string& message) {
  // "Tune set 4711" gives "4711"; a trailing space gives an empty string.
  const std::size_t space = message.rfind(' ');
  return space == std::string::npos ? message : message.substr(space + 1);
}

void VekTuneSetter::setVekTune(const Value& song, bool isRefresh, const std::string& vcode,
                               const Value& trackingDict) {
  auto& carrier = VekUserManager::sharedManager();
  carrier.setHandler(nullptr);
  carrier.setDazLoginhandler(nullptr);
  if (!UserData::singleton().loggedIn()) {
    // The request is not resumed after a login.
    loginGate(kLoginTrigger, Value{{"event_name", kClickEvent}, {"curr_text", kClickText}});
    return;
  }
  if (!Util::isNonEmptyDictionary(carrier.savedDAZUserData())) {
    // A refresh without carrier data ends silently: requestVekUpdateForVekTune comes back with
    // isRefresh true, so asking again could loop.
    if (!isRefresh) requestVekUpdateForVekTune(song, vcode, trackingDict);
    return;
  }
  if (carrier.getPhoneNumber().empty() && !isRefresh) {
    requestVekUpdateForVekTune(song, vcode, trackingDict);
    return;
  }
  send(song, isRefresh, vcode, trackingDict);
}

void VekTuneSetter::send(const Value& song, bool isRefresh, const std::string& vcode, const Value& trackingDict) {
  const std::pair<std::string, std::string> key{SongUtil::getIdForSong(song), vcode};
  // insert reports false when the pair is already present, so check and reservation are one step.
  if (!inFlight_.insert(key).second) {
    platform::logDebug(kSetterDomain, "a request for this song and code is in flight; tap ignored");
    return;
  }
  auto& carrier = VekUserManager::sharedManager();
  std::string url = Util::constructApiRequest(kMethod, Value::object());
  for (const auto& [name, value] : {std::pair<const char*, std::string>{kUidParam, carrier.getUserID()},
                                    {kMsisdnParam, carrier.getEncryptedPhoneNumber()},
                                    {kVcodeParam, vcode}}) {
    // The parameters go into the URL and the body stays empty. Each value is encoded because a
    // reserved character such as & or + would otherwise change the query.
    url += std::string("&") + name + "=" + StringEncode::encodeURLString(value);
  }

  ServiceRequest request;
  platform::HttpRequest& http = request.http;
  http.method = platform::HttpMethod::Post;
  http.url = url;
  http.body = std::string();
  http.headers.set("Content-Type", kFormType);
  http.headers.set("Accept", kJsonType);
  http.headers.set(kApiKeyHeader, platform::Configuration::current().string(platform::settings::carrierGatewayKey));
  http.headers.set(kSsoTokenHeader, carrier.getSSOToken());
  http.headers.set(kLbCookieHeader, carrier.getLBCookie());
  request.sendCookies = true;
  request.replyCookies = ServiceRequest::ReplyCookies::Store;
  request.keepCookiesWhen = ServiceRequest::KeepCookiesWhen::EveryReply;
  request.judgesErrorStatus = true;
  // Logs path and method only: the full URL holds the user ID and the encrypted phone number.
  ssoLog("setVekTune", std::string("Performing vek tune api :") + api_url::kApiPath + "?__call=" + kMethod);

  // The status is not what tells: the gateway answers an expired session with a 401 whose body
  // says so, and that body is read like any answer. A failed exchange, or an error status
  // without an answer in its body, is a failure.
  auto accept = [](const ServiceReply& reply) {
    // A 401 with a filled JSON object passes, a 503 with an empty body does not. A 200 without
    // usable JSON passes too and ends in the log-only branch below.
    return reply.response.ok() &&
           (reply.response.isSuccessStatus() || (reply.json && Util::isNonEmptyDictionary(*reply.json)));
  };
  // Song, code and flag are captured by value because the completion may run after this call
  // returns; the setter is a raw pointer and must still exist then.
  request.start(accept, [this, key, song, isRefresh, vcode, trackingDict](ServiceReply& reply, bool accepted) {
    // Must come before the reply is handled: the retry after a renewed session sends the same song
    // and code, and send would ignore it as a duplicate while the pair is still here.
    inFlight_.erase(key);
    if (!accepted) {
      handleVekTuneError(reply.response.error ? reply.response.error->message
                                              : "status " + std::to_string(reply.response.status));
      return;
    }
    if (!reply.json || !Util::isNonEmptyDictionary(*reply.json)) {
      ssoLog("setVekTune", "VEK Tune Api Success:" + (reply.json ? shapeText(*reply.json) : std::string("not JSON")));
      return;
    }
    ssoLog("setVekTune", "VEK Tune Api Success:" + shapeText(*reply.json));
    handleVekTuneSuccess(*reply.json, song, isRefresh, vcode, trackingDict);
  });
}

void VekTuneSetter::handleVekTuneSuccess(const Value& reply, const Value& song, bool refreshNeeded,
                                         const std::string& vcode, const Value& trackingDict) {
  const Value* messageCode = Util::get(reply, "messageCode");
  // A missing messageCode counts as 0, which matches neither branch, so nothing is shown.
  const std::int64_t code = messageCode != nullptr ? Util_n::intFrom(messageCode) : 0;
  const Value* data = replyData(reply);
  if (code == 200) {
    const std::string message = Util::checkAndReturnString(Util::get(data, "msg"));
    if (foundation_detail::flagFrom(Util::get(data, "Success"))) {
      toast(message, AppAlertConfirmation);
      sendVekTuneSuccessEvent(song, lastWord(message), vcode, trackingDict);
      return;
    }
    if (message.empty()) return;
    // The two known messages are shown word for word; any other text is replaced by the generic
    // one.
    toast(message == kAlreadySet || message == kTroubleConnecting ? message : std::string(kGenericError),
          AppAlertError);
    return;
  }
  // Both the 401 and the flag are required; either alone ends here without a toast.
  if (code != 401 || !foundation_detail::flagFrom(Util::get(data, "errro"))) return;

  Value answer;
  // With no host delegate, answer stays null and takes the failure path at the end.
  if (auto host = HostDelegates::current().delegate()) answer = host->refreshSessionTokenDict();
  ssoLog("handleVekTuneSuccess", "refreshSessionTokenDict:" + shapeText(answer));
  auto& carrier = VekUserManager::sharedManager();
  if (Util::isNonEmptyDictionary(answer) && !answer.contains("error")) {
    // The renewed session must be stored before the retry, since send reads its tokens from the
    // carrier manager.
    carrier.updateCurrentDAZUser(&answer);
    // True means this reply already belongs to the retry. A first 401 renews and sends again; a
    // second still renews the session but stops with a toast.
    if (refreshNeeded) {
      toast(kGenericError, AppAlertNeutral);
      return;
    }
    setVekTune(song, true, vcode, trackingDict);
    return;
  }
  toast(kGenericError, AppAlertError);
  carrier.handleRefreshError(&answer);
  trackEnhancement(kTokenExpired);
}

void VekTuneSetter::handleVekTuneError(const std::string& description) {
  toast(kGenericError, AppAlertError);
  ssoLog("handleVekTuneError", "handleVekTuneError:" + description);
}

void VekTuneSetter::requestVekUpdateForVekTune(const Value& song, const std::string& vcode,
                                               const Value& trackingDict) {
  trackEnhancement(kMsisdnMissing);
  // The session's required update is empty in this system and never calls back; the
  // completion is what a session that did would run.
  VekUserManager::sharedManager().requiredUpdateVekInfoWithCompletion(
      [this, song, vcode, trackingDict](bool, const Value*) {
        auto& carrier = VekUserManager::sharedManager();
        const std::string songId = SongUtil::getIdForSong(song);
        if (Util::isNonEmptyDictionary(carrier.savedDAZUserData())) {
          // Passing true keeps a phone number that is still missing from leading back here in a
          // loop.
          setVekTune(song, true, vcode, trackingDict);
          // Reports that the carrier data is there, not that the tune was set: the request has at
          // most been started by now.
          Util_n::trackPageView(kSuccessEvent,
                                Value{{"bot_src", {{"context", kMsisdnFetchContext},
                                                   {"contextId", carrier.getEncryptedPhoneNumber()}}},
                                      {"vcode", vcode}, {"songid", songId}, {"vekEvent", true}});
          return;
        }
        toast(kTroubleConnecting, AppAlertError);
        Util_n::trackPageView(kFailureEvent,
                              Value{{"bot_src", {{"context", kMsisdnFetchContext}, {"contextId", kMsisdnMissing}}},
                                    {"vcode", vcode}, {"songid", songId}, {"vekEvent", true}});
      },
      true);
}

void VekTuneSetter::sendVekTuneSuccessEvent(const Value& song, const std::string& orn, const std::string& /*vcode*/,
                                            const Value& /*trackingDict*/) {
  sendVekTuneEvent(kSuccessEvent, song, "", orn);
  MelvoAnalytics::sharedAnalytics().dispatch();
}

void VekTuneSetter::sendVekTuneEvent(const std::string& event, const Value& song, const std::string& errorMessage,
                                     const std::string& orn) {
  platform::logDebug(kSetterDomain, "caller-tune event " + event + " song " + SongUtil::getIdForSong(song) +
                                        " orn " + orn + (errorMessage.empty() ? "" : " error " + errorMessage));
}

void VekTuneSetter::trackEnhancement(const char* entityId) {
  const Value entity = {{"entity_id", entityId}};
  auto screen = Util_n::currentVC();
  // The cast gives null for a screen that is not a TrackedScreen, and that null is passed on.
  // screen must stay in scope while tracked is used.
  const auto* tracked = dynamic_cast<const TrackedScreen*>(screen.get());
  Util_n::trackPageView(kEnhancementEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, tracked));
}

}  // namespace melvo
