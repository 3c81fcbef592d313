#pragma once
// The diagnostics block appended to feedback mails and the weekly duplicate-cookie sweep. (The
// file logs are in foundation/diagnostics.h, the view dumps in foundation_ui/view_diagnostics.h.)
#include <string>

namespace melvo::Util {

inline constexpr const char* kDiagnosticsTitle = "Support Diagnostics (Do Not Delete)";
inline constexpr const char* kLoggedOutMark = "< logged out >";
inline constexpr const char* kLastDuplicateCookiesCheckKey = "last_check_duplicate_cookies";
inline constexpr long kDuplicateCookiesInterval = 604800;  // seven days

// Four empty lines, a rule, the title, a rule, the lines U (user), V (version), H (hardware),
// G (country), R, D (device identifier), M (free space), BR (bitrate), C (network), a rule.
std::string getFeedbackDiagnostics();
// At most once per process, and at most once in seven days: one cookie kept per name.
void checkDuplicateCookies();

}  // namespace melvo::Util
