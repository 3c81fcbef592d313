// The feed screens' value helpers.
#include "feeds/feed_values.h"

namespace melvo::feed_values {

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

}  // namespace melvo::feed_values
