#pragma once
// Errors as the service layer hands them to callers: `Error`, the platform-style error object
// (domain, code, user info), and `ApiError`, the error enum of the newer code with its user-facing
// texts through the `MelvoError` protocol.
//
// Transport errors keep the HTTP client's domain and codes; the service's own error replies
// become errors of domain "com.melvo.api.error", code 207 (see MelvoApiUtil).
#include <optional>
#include <string>
#include <variant>

#include "foundation/reply_keys.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
struct HttpError;
}

// The platform's error object.
struct Error {
  // Key of the user-info entry that holds the localised description.
  static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

  std::string domain;
  int code = 0;
  Value userInfo = Value::object();

  Error() = default;
  Error(std::string d, int c, Value info = Value::object());

  // The user-info description when it is a string, else the platform's generic text
  // "The operation couldn’t be completed. (<domain> error <code>.)".
  std::string localizedDescription() const;

  // A transport error of the HTTP client: same domain and code, its message as description.
  static Error fromHttp(const platform::HttpError& error);
  // The service was not reached, or stopped answering: the HTTP client's refused connection, no
  // such host, a connection lost, or no reply in time (not a reply that came and said no).
  bool isConnectionFailure() const;
};

using OptionalError = std::optional<Error>;

// Errors the newer code shows to the user: a title and a message.
class MelvoError {
 public:
  virtual ~MelvoError() = default;
  virtual std::string title() const = 0;
  virtual std::string message() const = 0;
};

// The error enum of the newer API models and the caller-tune pages, in case order:
// custom (wrapping any error), invalidURL, invalidParams, invalidData, unknown.
class ApiError : public MelvoError {
 public:
  enum class Case : int { custom = 0, invalidURL = 1, invalidParams = 2, invalidData = 3, unknown = 4 };

  static constexpr const char* kDomain = "MelvoSDK.ApiError";
  static constexpr const char* kTitle = "Oops! \U0001F62C";
  static constexpr const char* kMessage = "Sorry, we couldn\u2019t find that. Please try again.";
  static constexpr const char* kInvalidURLMessage = "Sorry, we couldn\u2019t find that. Please try again.\n Invalid URL";
  static constexpr const char* kInvalidParamsMessage =
      "Sorry, we couldn\u2019t find that. Please try again.\n Invalid Params";
  static constexpr const char* kInvalidDataMessage = "Sorry, we couldn\u2019t find that. Please try again.\n Invalid Data";
  // User-info key read from a wrapped error.
  static constexpr const char* kMsgKey = reply_keys::kMsg;

  static ApiError custom(Error wrapped);
  static ApiError invalidURL() { return ApiError(Case::invalidURL); }
  static ApiError invalidParams() { return ApiError(Case::invalidParams); }
  static ApiError invalidData() { return ApiError(Case::invalidData); }
  static ApiError unknown() { return ApiError(Case::unknown); }

  Case kind() const { return case_; }
  // The wrapped error of `custom`, nothing for the other cases.
  const std::optional<Error>& wrapped() const { return wrapped_; }

  std::string title() const override { return kTitle; }
  std::string message() const override;

  // As the platform error object: domain "MelvoSDK.ApiError", the case position as code, no
  // user info.
  Error toError() const;

 private:
  explicit ApiError(Case c) : case_(c) {}
  Case case_;
  std::optional<Error> wrapped_;
};

}  // namespace melvo
