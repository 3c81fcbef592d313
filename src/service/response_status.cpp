/*
 * Sorts a service reply into one of four cases by looking at its status first and its payload
 * second. The constructor handles "failure" and "error" in branches that return early; what
 * remains is judged by whether the payload list has items. The error case is built through the
 * error() factory, so the case and its error value are set together.
 */
#include "service/response_status.h"

#include "foundation/reply_keys.h"
#include "foundation/value_guards.h"

namespace melvo {

namespace {

constexpr const char* kStatusKey = reply_keys::kStatus;
constexpr const char* kDataKey = reply_keys::kData;
constexpr const char* kStatusResultsKey = "results";
constexpr const char* kModulesKey = "modules";
constexpr const char* kMessageKey = "message";
constexpr const char* kErrorKey = reply_keys::kError;
constexpr const char* kMsgKey = reply_keys::kMsg;
constexpr const char* kSuccess = reply_keys::kSuccess;
constexpr const char* kFailure = reply_keys::kFailure;
constexpr const char* kErrorStatus = reply_keys::kStatusError;

// True when the payload counts as a list with at least one element.
bool payloadHasItems(const Value& json) {
  // The first key present decides alone: {"data":null,"results":[1]} has no items, because results
  // is not looked at once data exists.
  if (const Value* data = Util::get(json, kDataKey)) return data->is_array() && !data->empty();
  if (const Value* results = Util::get(json, kStatusResultsKey)) return results->is_array() && !results->empty();
  return true;  // a one-element list holding "modules", present or not
}

// A non-empty dictionary whose values are all strings.
bool isStringDictionary(const Value* v) {
  // One value of another type spoils the whole dictionary: {"msg":"x","code":5} fails here, and
  // the constructor then reads an "error" reply carrying it as unknown.
  if (!Util::isNonEmptyDictionary(v)) return false;
  for (const auto& item : *v) {
    if (!item.is_string()) return false;
  }
  return true;
}

}  // namespace

ResponseStatus::ResponseStatus(const Value& json) {
  const Value* statusValue = Util::get(json, kStatusKey);
  // A status that is not a string, such as 1, counts as no status at all.
  const bool hasStatus = statusValue != nullptr && statusValue->is_string();
  const std::string status = hasStatus ? statusValue->get<std::string>() : std::string();

  if (hasStatus && status == kFailure) {
    // The message goes into the user info as it stands, without a check that it is a string.
    if (const Value* message = Util::get(json, kMessageKey)) {
      *this = error(Error(kErrorDomain, kErrorCode, Value{{Error::kLocalizedDescriptionKey, *message}}));
    } else {
      case_ = Case::unknown;
    }
    return;
  }
  if (hasStatus && status == kErrorStatus) {
    const Value* errorDict = Util::get(json, kErrorKey);
    const Value* msg = isStringDictionary(errorDict) ? Util::get(errorDict, kMsgKey) : nullptr;
    if (msg == nullptr) {
      case_ = Case::unknown;
    } else if (msg->get<std::string>() == kContentOver) {
      case_ = Case::contentOver;
    } else {
      *this = error(Error(kErrorDomain, kErrorCode, *errorDict));
    }
    return;
  }
  // Catches {}, arrays, null and scalars before the payload test, which would count them as having
  // items because they lack both payload keys.
  if (!(hasStatus && status == kSuccess) && (!json.is_object() || json.empty())) {
    case_ = Case::contentOver;
    return;
  }
  // {"status":"success"} alone is a success, while {"status":"success","data":[]} is contentOver.
  case_ = payloadHasItems(json) ? Case::success : Case::contentOver;
}

ResponseStatus ResponseStatus::error(Error e) {
  ResponseStatus s(Case::error);
  s.error_ = std::move(e);
  return s;
}

// Only the error case carries a payload, so for the other cases equal case_ values settle it.
bool ResponseStatus::operator==(const ResponseStatus& other) const {
  if (case_ != other.case_) return false;
  if (case_ != Case::error) return true;
  if (!error_ || !other.error_) return error_.has_value() == other.error_.has_value();
  return error_->domain == other.error_->domain && error_->code == other.error_->code &&
         error_->userInfo == other.error_->userInfo;
}

std::string ResponseStatus::name() const {
  switch (case_) {
    case Case::error: return "error";
    case Case::success: return "success";
    case Case::contentOver: return "contentOver";
    case Case::unknown: return "unknown";
  }
  return "unknown";
}

}  // namespace melvo
