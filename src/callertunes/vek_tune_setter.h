#pragma once
// Setting a caller tune for the phone number of the signed-in carrier account: the one request
// "vektune.setVekTune" (a POST straight to the API host with the carrier session's tokens in
// headers and the gateway key), and the toast that shows its answer. An expired carrier session
// is renewed through the host (`refreshSessionTokenDict`) and the request retried once.
//
// These are the caller-tune operations of the carrier session (`VekUserManager`), which lives in
// the service layer below; they live here, one instance per World, and read the session afresh
// on every call.
//
// Sound behaviour beyond the bare protocol:
// - one request per song and code is in flight at a time: a second tap meanwhile is ignored;
// - a reply with a status outside 200-299 is a transport failure (the generic error toast),
//   not an answer to evaluate;
// - the file log never gets the phone number, a token, the reply body or the host's token
//   dictionary: those lines show the JSON shape only.
// Main thread only.
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
}

class VekTuneSetter {
 public:
  static constexpr const char* kMethod = "vektune.setVekTune";
  static constexpr const char* kUidParam = "uid";
  static constexpr const char* kMsisdnParam = "msisdn";
  static constexpr const char* kVcodeParam = "vcode";
  static constexpr const char* kApiKeyHeader = "api-key";
  static constexpr const char* kSsoTokenHeader = "ssotoken";
  static constexpr const char* kLbCookieHeader = "lbcookie";

  static constexpr const char* kGenericError = "Hey there! Looks like there\u2019s an issue, try again soon.";
  static constexpr const char* kAlreadySet = "Alert - This VekTune has already been set for your number.";
  static constexpr const char* kTroubleConnecting =
      "There seems to be some trouble connecting, please try again later.";

  static constexpr int kLoginTrigger = 3;
  static constexpr const char* kClickEvent = "iphone:vektune:::click;";
  static constexpr const char* kClickText = "set vek tune";
  static constexpr const char* kSuccessEvent = "iphone:success";
  static constexpr const char* kFailureEvent = "iphone:failure";
  static constexpr const char* kEnhancementEvent = "iphone:vektune_enhancement";
  static constexpr const char* kTokenExpired = "token_expired";
  static constexpr const char* kMsisdnMissing = "msisdn_missing";

  explicit VekTuneSetter(platform::World& world);
  static VekTuneSetter& singleton();

  // Starts the request for the song's tune `vcode`; everything else happens asynchronously.
  // isRefresh: false for the user's request, true for the single retry.
  void setVekTune(const Value& song, bool isRefresh, const std::string& vcode, const Value& trackingDict);

  // The reply rules, for a reply that is a non-empty dictionary.
  void handleVekTuneSuccess(const Value& reply, const Value& song, bool refreshNeeded, const std::string& vcode,
                            const Value& trackingDict);
  // A transport failure (no reply, or a status outside 200-299).
  void handleVekTuneError(const std::string& description);
  // The carrier data or the phone number is missing.
  void requestVekUpdateForVekTune(const Value& song, const std::string& vcode, const Value& trackingDict);
  void sendVekTuneSuccessEvent(const Value& song, const std::string& orn, const std::string& vcode,
                               const Value& trackingDict);
  // The caller-tune event hook: records nothing in this system (a debug log line only).
  void sendVekTuneEvent(const std::string& event, const Value& song, const std::string& errorMessage,
                        const std::string& orn);

  // The text after the last space of a message (the whole message without one).
  static std::string lastWord(const std::string& message);
  // Whether a request for the song and code is in flight.
  bool isInFlight(const std::string& songId, const std::string& vcode) const {
    return inFlight_.count({songId, vcode}) != 0;
  }

  // The login gate the request hands over to without a signed-in user (trigger, context).
  // Replaceable so that a test can see what the gate was given.
  std::function<void(int trigger, const Value& context)> loginGate;

 private:
  void send(const Value& song, bool isRefresh, const std::string& vcode, const Value& trackingDict);
  void trackEnhancement(const char* entityId);

  std::set<std::pair<std::string, std::string>> inFlight_;
};

}  // namespace melvo
