#pragma once
// Small value helpers the feed screens share when they build tracking copies of sections and
// items.
#include "platform/runtime/value.h"

namespace melvo::feed_values {

// A copy of `into` (a new object when it is not one) with the entries of `from` (an object)
// added over it.
Value merged(Value into, const Value& from);
// Sets `key` of `dict` (made an object when it is not one) to `position`.
void setPosition(Value& dict, const char* key, long position);

}  // namespace melvo::feed_values
