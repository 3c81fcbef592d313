#pragma once
// One logging facility for the whole library. Each message carries a domain (the component
// that speaks: "service.api", "disk_cache", "av.player") and a level. The host may set a
// sink; the default one writes warnings and errors to stderr. Secrets (tokens, cookies,
// phone numbers, keys) are never passed here: callers redact before they log.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "melvo/log.h"

namespace melvo::platform {

void log(LogLevel level, std::string_view domain, std::string_view message);
inline void logDebug(std::string_view domain, std::string_view message) { log(LogLevel::Debug, domain, message); }
inline void logInfo(std::string_view domain, std::string_view message) { log(LogLevel::Info, domain, message); }
inline void logWarning(std::string_view domain, std::string_view message) { log(LogLevel::Warning, domain, message); }
inline void logError(std::string_view domain, std::string_view message) { log(LogLevel::Error, domain, message); }

// Logs the message the first time this (domain, message) pair is seen in the process, so a
// condition hit on every call (an absent port) is reported once where a developer sees it.
void logOnce(LogLevel level, std::string_view domain, std::string_view message);

// Called inside a catch block where an exception must go no further (a thread's body, a queued
// task, a call through a port): logs the exception being handled as a warning, saying where it was
// caught ("<where> failed: <what>"), so a failure is seen rather than turned silently into
// "nothing". Outside a catch block it logs that there was nothing to report.
void logCaughtException(std::string_view domain, std::string_view where);

// Runs a call into another layer (a port's answer) whose failure must go no further: an exception
// it throws is logged as logCaughtException does and `neutral` is returned instead. `where` is a
// text, or a function giving one, called only on a failure (for a text that costs to build).
template <class Result, class Where, class Call>
Result guardedCall(std::string_view domain, const Where& where, Result neutral, Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (...) {
    if constexpr (std::is_invocable_v<const Where&>) {
      logCaughtException(domain, where());
    } else {
      logCaughtException(domain, where);
    }
  }
  return neutral;
}

}  // namespace melvo::platform
