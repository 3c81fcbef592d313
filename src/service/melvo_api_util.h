#pragma once
// Reading the reply envelope of the content service (`ApiReply`).
//
// A reply is, as a rule, a dictionary whose optional "status" is "success", "error" or
// "failure"; "data" (or "results", "modules") carries the payload and "error" {"msg", "code"}
// the failure. Some methods answer with an array or the record itself, without envelope keys.
// The request layer hands replies over unchanged; callers read them with these helpers or by
// their own keys. Nothing here throws: unexpected shapes give false, nothing, "" or the reply.
#include <functional>
#include <optional>
#include <string>

#include "foundation/reply_keys.h"
#include "platform/runtime/value.h"
#include "service/api_error.h"

namespace melvo {

class MelvoApiUtil {
 public:
  // The error domain and code of an error reply turned into an error object.
  static constexpr const char* kApiErrorDomain = "com.melvo.api.error";
  static constexpr int kApiErrorCode = 207;
  // User-info key of the reply's message.
  static constexpr const char* kMessageKey = "message";

  // Envelope keys and status values.
  static constexpr const char* kStatusKey = reply_keys::kStatus;
  static constexpr const char* kDataKey = reply_keys::kData;
  static constexpr const char* kErrorKey = reply_keys::kError;
  static constexpr const char* kMsgKey = reply_keys::kMsg;
  static constexpr const char* kStatusSuccess = reply_keys::kSuccess;
  static constexpr const char* kStatusError = reply_keys::kStatusError;
  static constexpr const char* kStatusFailure = reply_keys::kFailure;

  // True when the reply is a non-empty dictionary whose status is exactly "error" or "failure".
  static bool checkAndReturnApiError(const Value* reply);
  static bool checkAndReturnApiError(const Value& reply) { return checkAndReturnApiError(&reply); }

  // The error object (domain "com.melvo.api.error", code 207, {"message": msg}) of an error
  // reply whose error member is a non-empty dictionary with a non-empty msg; nothing otherwise.
  static OptionalError checkAndReturnNSError(const Value* reply);
  static OptionalError checkAndReturnNSError(const Value& reply) { return checkAndReturnNSError(&reply); }

  // As checkAndReturnNSError; when it makes an error it first queues msg as an error toast.
  static OptionalError showAndReturnNSError(const Value* reply);
  static OptionalError showAndReturnNSError(const Value& reply) { return showAndReturnNSError(&reply); }

  // The "message" of an error of the API domain when it is a non-empty string; "" otherwise.
  static std::string getErrorMessage(const Error* error);
  static std::string getErrorMessage(const OptionalError& error) {
    return getErrorMessage(error ? &*error : nullptr);
  }

  // The payload of a success reply: its data member unless missing or null (then the whole
  // reply); every other reply is returned as it is. A missing reply gives null.
  static Value getSuccessDataFrom(const Value* reply);
  static Value getSuccessDataFrom(const Value& reply) { return getSuccessDataFrom(&reply); }

  // Does nothing; the completion is never called.
  static void checkAndReturnApiError(const Value* reply, const std::function<void(OptionalError)>& completion) {}
};

}  // namespace melvo
