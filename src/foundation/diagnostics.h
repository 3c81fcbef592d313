#pragma once
// Support helpers: the text file logs in Documents and a few screen operations that do nothing
// in this system. The view-hierarchy dump is foundation_ui/view_diagnostics.h; the diagnostics
// block of feedback mails and the duplicate-cookie sweep need the signed-in user and live in
// service/diagnostics.h.
//
// File logs: each line is "time = <hh:mm:ss:SSS>, <message>\n" (local time, 12-hour clock,
// milliseconds), appended as UTF-8 on the main queue, so lines from one thread keep their
// order. A log that cannot be written is skipped silently. Callers never pass secrets; values
// named like secrets are redacted all the same. The files are readable by the user only, kept
// under kMaxLogFileBytes (the older half goes) and written under an exclusive file lock, so
// several threads or processes never interleave their lines.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/runtime/log_redaction.h"
#include "platform/runtime/value.h"

namespace melvo {

namespace Util_n {
inline constexpr const char* kAdLogFile = "melvoAdLog.txt";
inline constexpr const char* kCrashLogFile = "melvoCrashLog.txt";
// The persistent log of the download manager, switched on by the user default
// "persistentLogging" holding "enable".
inline constexpr const char* kPersistentLogFile = "melvoPLog.txt";
inline constexpr const char* kPersistentLoggingKey = "persistentLogging";
inline constexpr const char* kPersistentLoggingOn = "enable";

inline constexpr std::size_t kMaxLogFileBytes = 1024 * 1024;
inline constexpr const char* kRedactedValue = platform::kRedactedValue;

std::string getDocumentsFolderPath();
// The message with the value after a secret's name ("token=...", "\"cookie\": \"...\"",
// "Authorization: Bearer ...") replaced by kRedactedValue: the platform's one redaction.
inline std::string redactSecrets(std::string_view message) { return platform::redactSecrets(message); }
// "time = <now>, <message>\n".
std::string logLine(std::string_view message);
// Appends a line to a log file in Documents (created when missing), at once on this thread.
void appendToLogFile(std::string_view fileName, std::string_view message);
// Queued on the main queue: "melvoAdLog.txt" only while the persistent logging switch is on.
void writeAdSystemToLogFile(const std::string& message);
// Queued on the main queue: "melvoCrashLog.txt" whatever the switch.
void writeCrashSystemToLogFile(const std::string& message);
// The persistent logging switch.
bool isPersistentLogEnabled();
// The download manager's log writer: appends to "melvoPLog.txt" while the switch is on.
void writePersistentLog(const std::string& message);
}  // namespace Util_n

namespace Util {
// Do nothing in this system.
inline void showUnavailableModalIn(const void*, const std::string&) {}
inline void setApplicationShortcutItems() {}
inline void dismissNotification() {}
inline void showHardUpgrade(const Value&, bool) {}
}  // namespace Util

}  // namespace melvo
