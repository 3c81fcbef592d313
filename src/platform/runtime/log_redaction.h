#pragma once
// What of a secret may reach a log: nothing. `redactSecrets` replaces the value after a name
// that is a secret's ("token=...", "\"cookie\": \"...\"", "Authorization: Basic ...") by
// kRedactedValue; the file logs pass every line through it, and debug-level descriptions of
// requests and replies too. At the default level a request is described by its shape alone
// (platform/net/request_log.h, `requestForLog`), so a secret of a shape no table names never
// reaches the log there.
#include <string>
#include <string_view>

namespace melvo::platform {

inline constexpr const char* kRedactedValue = "<redacted>";

// The message with the value after a secret's name replaced by kRedactedValue (the names and
// the shapes they are recognised in: platform/runtime/README.md).
std::string redactSecrets(std::string_view message);

}  // namespace melvo::platform
