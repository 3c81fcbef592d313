/*
 * Builds the service layer's error values and chooses the text shown for them. Transport errors
 * enter through fromHttp, custom can wrap the result in an ApiError, and message then looks in the
 * wrapped user info before falling back on localizedDescription.
 */
#include "service/api_error.h"

#include "platform/net/http_client.h"

namespace melvo {

Error::Error(std::string d, int c, Value info) : domain(std::move(d)), code(c), userInfo(std::move(info)) {
  // Null or an array given as info is replaced by an empty object, so the lookups by key find an
  // object.
  if (!userInfo.is_object()) userInfo = Value::object();
}

std::string Error::localizedDescription() const {
  if (userInfo.is_object()) {
    auto it = userInfo.find(kLocalizedDescriptionKey);
    if (it != userInfo.end() && it->is_string()) return it->get<std::string>();
  }
  return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

Error Error::fromHttp(const platform::HttpError& error) {
  Value info = Value::object();
  // An empty message adds no entry, so localizedDescription builds the generic text instead of
  // returning "".
  if (!error.message.empty()) info[kLocalizedDescriptionKey] = error.message;
  return Error(error.domain, error.codeValue(), std::move(info));
}

bool Error::isConnectionFailure() const {
  using platform::HttpErrorCode;
  // Codes mean something only within their domain, so an equal number from another domain must not
  // match.
  if (domain != platform::kHttpErrorDomain) return false;
  for (const HttpErrorCode unreached : {HttpErrorCode::CannotConnect, HttpErrorCode::CannotFindHost,
                                        HttpErrorCode::ConnectionLost, HttpErrorCode::TimedOut}) {
    if (code == static_cast<int>(unreached)) return true;
  }
  return false;
}

ApiError ApiError::custom(Error wrapped) {
  ApiError e(Case::custom);
  e.wrapped_ = std::move(wrapped);
  return e;
}

std::string ApiError::message() const {
  switch (case_) {
    case Case::custom: {
      if (!wrapped_) return "";
      if (wrapped_->userInfo.is_object()) {
        auto it = wrapped_->userInfo.find(kMsgKey);
        if (it != wrapped_->userInfo.end() && it->is_string()) return it->get<std::string>();
      }
      return wrapped_->localizedDescription();
    }
    case Case::invalidURL:
      return kInvalidURLMessage;
    case Case::invalidParams:
      return kInvalidParamsMessage;
    case Case::invalidData:
      return kInvalidDataMessage;
    case Case::unknown:
      return kMessage;
  }
  return kMessage;
}

// The wrapped error is not carried over: custom gives just code 0, invalidData code 3.
Error ApiError::toError() const { return Error(kDomain, static_cast<int>(case_)); }

}  // namespace melvo
