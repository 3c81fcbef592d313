/*
 * Reads the status, error text and payload out of a reply without changing it. One status test
 * feeds the boolean check, and the message lookup built on it feeds both functions that make an
 * error object; getErrorMessage later reads back the text stored in such an object. The payload
 * reader works apart from these and hands the reply back when it finds no success payload.
 */
#include "service/melvo_api_util.h"

#include "foundation/value_guards.h"
#include "service/app_data_ports.h"

namespace melvo {

namespace {

bool isErrorStatus(const Value* reply) {
  if (!Util::isNonEmptyDictionary(reply)) return false;
  const Value* status = Util::get(reply, MelvoApiUtil::kStatusKey);
  if (!Util::isNonEmptyString(status)) return false;
  const auto& text = status->get_ref<const std::string&>();
  return text == MelvoApiUtil::kStatusError || text == MelvoApiUtil::kStatusFailure;
}

// The reply's error.msg when the reply is an error reply that carries one.
std::optional<std::string> errorMessage(const Value* reply) {
  // An error status alone is not enough: {"status":"error"} without error.msg gives nothing here,
  // while checkAndReturnApiError still answers true for it.
  if (!isErrorStatus(reply)) return std::nullopt;
  const Value* error = Util::get(reply, MelvoApiUtil::kErrorKey);
  if (!Util::isNonEmptyDictionary(error)) return std::nullopt;
  const Value* msg = Util::get(error, MelvoApiUtil::kMsgKey);
  if (!Util::isNonEmptyString(msg)) return std::nullopt;
  return msg->get<std::string>();
}

Error apiError(const std::string& message) {
  return Error(MelvoApiUtil::kApiErrorDomain, MelvoApiUtil::kApiErrorCode, Value{{MelvoApiUtil::kMessageKey, message}});
}

}  // namespace

bool MelvoApiUtil::checkAndReturnApiError(const Value* reply) { return isErrorStatus(reply); }

OptionalError MelvoApiUtil::checkAndReturnNSError(const Value* reply) {
  auto msg = errorMessage(reply);
  if (!msg) return std::nullopt;
  return apiError(*msg);
}

OptionalError MelvoApiUtil::showAndReturnNSError(const Value* reply) {
  auto msg = errorMessage(reply);
  if (!msg) return std::nullopt;
  app_ports::simpleAlert(*msg, AppAlertError);
  return apiError(*msg);
}

std::string MelvoApiUtil::getErrorMessage(const Error* error) {
  // An error of another domain gives "" even when its user info has a "message" of its own.
  if (error == nullptr || error->domain != kApiErrorDomain) return "";
  const Value* message = Util::get(error->userInfo, kMessageKey);
  return Util::isNonEmptyString(message) ? message->get<std::string>() : std::string();
}

Value MelvoApiUtil::getSuccessDataFrom(const Value* reply) {
  if (reply == nullptr) return Value();
  if (!Util::isNonEmptyDictionary(reply)) return *reply;
  const Value* status = Util::get(reply, kStatusKey);
  if (!Util::isNonEmptyString(status) || status->get_ref<const std::string&>() != kStatusSuccess) return *reply;
  const Value* data = Util::get(reply, kDataKey);
  // {"status":"success","data":[]} gives [], since an empty payload is still a payload; with data
  // null the caller gets the whole envelope.
  if (data == nullptr || data->is_null()) return *reply;
  return *data;
}

}  // namespace melvo
