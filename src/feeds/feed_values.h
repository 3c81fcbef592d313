#pragma once
// Small value helpers the feed screens share when they build tracking copies of sections and
// items.
#include <optional>

#include "platform/runtime/value.h"

namespace melvo::feed_values {

// A copy of `into` (a new object when it is not one) with the entries of `from` (an object)
// added over it.
Value merged(Value into, const Value& from);
// Sets `key` of `dict` (made an object when it is not one) to `position`.
void setPosition(Value& dict, const char* key, long position);
// The same, unless `dict` already holds a non-empty text under `key`.
void setPositionUnlessText(Value& dict, const char* key, long position);

// The userInfo of a follow notification when it is one to act on, else nothing: "status" and
// "type" must be texts (and "personType" with `needsPersonType`); a status other than "success"
// shows its "reason" as a toast when it has one; a success needs a "typeID".
std::optional<Value> successfulFollow(const Value& userInfo, bool needsPersonType);

}  // namespace melvo::feed_values
