#pragma once
// How the library reads the service's replies to its own calls.
#include "platform/runtime/value.h"

namespace melvo::library_replies {

// The reply carries an "error" entry (any value).
bool hasError(const Value& reply);
// A refusal of a library change: a dictionary with an "error" entry or a "status" of "error"
// or "failure".
bool isRefusal(const Value& reply);
// The records of a details reply: the values of a dictionary keyed by id, or the elements of a
// list, keeping only non-empty dictionaries (a value of another kind is no record).
Value recordsOf(const Value& reply);

}  // namespace melvo::library_replies
