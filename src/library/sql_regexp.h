#pragma once
// The SQL function `regexp(text, pattern)` of the library store: POSIX extended regular
// expressions, called in function form with the text first. It answers the integer code of the
// match, 0 when the text matches and 1 when it does not, so statements compare it with 0; any
// argument count other than two gives NULL. A pattern is compiled once and kept; a pattern that
// does not compile matches nothing.
#include <cstdint>
#include <string>

namespace melvo {

namespace platform {
class SqliteDatabase;
}

namespace sql_regexp {

inline constexpr const char* kFunctionName = "regexp";
inline constexpr std::int64_t kMatch = 0;
inline constexpr std::int64_t kNoMatch = 1;

// 0 when `text` matches `pattern`, 1 otherwise (also when the pattern does not compile).
std::int64_t match(const std::string& text, const std::string& pattern);

// Registers the function on the connection; false when SQLite refuses it.
bool registerOn(platform::SqliteDatabase& database);

}  // namespace sql_regexp
}  // namespace melvo
