#pragma once
// `BaseApiModel.ResponseStatus`: how a reply dictionary of the service reads to the newer API
// models (service/base_api_model.h).
//
//   status "success"                 success, or contentOver when the payload list is empty
//   status "failure" with "message"  error (domain "Error", code -1, description: the message)
//   status "failure" without it      unknown
//   status "error", "error" a non-empty dictionary of strings with "msg":
//                                    contentOver for msg "content_over", else error (domain
//                                    "Error", code -1, user info: that dictionary)
//   status "error" otherwise         unknown
//   no status or another one         contentOver for {}, else as "success"
//
// The payload is "data" when present (whatever its value), else "results", else a one-element
// list holding "modules"; it counts as a list only when it is an array.
#include <string>

#include "platform/runtime/value.h"
#include "service/api_error.h"

namespace melvo {

class ResponseStatus {
 public:
  enum class Case { error, success, contentOver, unknown };

  static constexpr const char* kErrorDomain = "Error";
  static constexpr int kErrorCode = -1;
  static constexpr const char* kContentOver = "content_over";

  ResponseStatus() = default;
  // `ResponseStatus(json)`: the classification of a reply dictionary (anything that is not a
  // dictionary reads as an empty one).
  explicit ResponseStatus(const Value& json);

  static ResponseStatus error(Error e);
  static ResponseStatus success() { return ResponseStatus(Case::success); }
  static ResponseStatus contentOver() { return ResponseStatus(Case::contentOver); }
  static ResponseStatus unknown() { return ResponseStatus(Case::unknown); }

  Case kind() const { return case_; }
  // The error of `error`; nothing for the other cases.
  const OptionalError& errorValue() const { return error_; }

  // Same payload-free case, or both `error` with equal errors (domain, code and user info).
  bool operator==(const ResponseStatus& other) const;
  bool operator!=(const ResponseStatus& other) const { return !(*this == other); }

  // "error", "success", "contentOver", "unknown" (for test output).
  std::string name() const;

 private:
  explicit ResponseStatus(Case c) : case_(c) {}
  Case case_ = Case::unknown;
  OptionalError error_;
};

}  // namespace melvo
