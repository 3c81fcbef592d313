// The feed screens' value helpers.
#include "feeds/feed_values.h"

#include "dialogs/app_alert.h"
#include "foundation/value_guards.h"
#include "service/app_data_ports.h"

namespace melvo::feed_values {

// `into` is taken by value, so the caller's object stays unchanged. On a shared key `from` wins:
// {a: 1, b: 2} with {b: 3} gives {a: 1, b: 3}.
Value merged(Value into, const Value& from) {
  if (!into.is_object()) into = Value::object();
  if (from.is_object()) {
    for (const auto& [key, value] : from.items()) into[key] = value;
  }
  return into;
}

void setPosition(Value& dict, const char* key, long position) {
  if (!dict.is_object()) dict = Value::object();
  dict[key] = position;
}

// The order of the checks decides what the user sees: a failure without a "type" shows no toast,
// while one without a "typeID" still shows its reason, as that is asked for only after a success.
std::optional<Value> successfulFollow(const Value& info, bool needsPersonType) {
  if (!Util::isNonEmptyDictionary(info)) return std::nullopt;
  if (!Util::isNonEmptyString(Util::get(info, "status")) || !Util::isNonEmptyString(Util::get(info, "type"))) {
    return std::nullopt;
  }
  if (needsPersonType && !Util::isNonEmptyString(Util::get(info, "personType"))) return std::nullopt;
  if (Util::checkAndReturnString(Util::get(info, "status")) != "success") {
    const std::string reason = Util::checkAndReturnString(Util::get(info, "reason"));
    if (!reason.empty()) AppAlert::getSingleton().simpleAlert(reason, AppAlertError);
    return std::nullopt;
  }
  if (!Util::isNonEmptyString(Util::get(info, "typeID"))) return std::nullopt;
  return info;
}

// Only a non-empty text is kept; a number already under `key` is replaced.
void setPositionUnlessText(Value& dict, const char* key, long position) {
  if (!dict.is_object()) dict = Value::object();
  if (!Util::isNonEmptyString(Util::get(dict, key))) dict[key] = position;
}

}  // namespace melvo::feed_values
