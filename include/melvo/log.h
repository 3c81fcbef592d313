#pragma once
// The SDK's log, as a host sees it: each message carries a domain (the component that speaks:
// "service.api", "disk_cache", "av.player") and a level. The host may set a sink of its own; the
// default one writes warnings and errors to stderr. Secrets (tokens, cookies, phone numbers,
// keys) are never logged: the SDK redacts before it logs.
#include <functional>
#include <string_view>

#include "melvo/export.h"

namespace melvo::platform {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

MELVO_API const char* logLevelName(LogLevel level);

using LogSink = std::function<void(LogLevel, std::string_view domain, std::string_view message)>;

// Replaces the process's sink; an empty function restores the default (stderr, warnings
// and errors). Returns the sink that was in place, so a test can put it back.
MELVO_API LogSink setLogSink(LogSink sink);

// The process's log level: a message below it is not logged. Info by default. It also sets how
// much of a request or a reply a log line may show: at Debug their whole text with secrets
// redacted, above it their shape alone. Any thread.
MELVO_API void setLogLevel(LogLevel level);
MELVO_API LogLevel logLevel();

}  // namespace melvo::platform
