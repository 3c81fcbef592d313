#pragma once
// The one reader of JSON that comes from outside the process: service replies, socket
// messages and files read back. It refuses nesting deeper than kMaxJsonDepth and anything
// after the value (a NUL byte included), so no recursive copy, dump or reader downstream
// ever sees a value deeper than that. Surrounding white space is allowed, as in JSON.
// Invalid UTF-8 does not cost the rest of the text: each ill-formed sequence reads as U+FFFD
// (the subsequences a browser replaces), and the log says once per text read that it held some.
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo::platform {

inline constexpr int kMaxJsonDepth = 512;

struct JsonReadOptions {
  int maxDepth = kMaxJsonDepth;
  bool allowComments = false;  // only for the project's own configuration files
};

// The value, or nothing when the text is not one JSON value within the limits. When
// `error` is given it receives a short reason ("not JSON", "nested too deep", "NUL byte").
std::optional<Value> readJson(std::string_view text, std::string* error = nullptr);
std::optional<Value> readJson(std::string_view text, const JsonReadOptions& options, std::string* error = nullptr);

// Whether an in-memory value nests no deeper than `limit` (iterative: safe on any value).
bool jsonDepthWithin(const Value& value, int limit = kMaxJsonDepth);

}  // namespace melvo::platform
