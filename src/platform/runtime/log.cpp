#include "platform/runtime/log.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <mutex>
#include <set>
#include <utility>

namespace melvo::platform {
namespace {

void defaultSink(LogLevel level, std::string_view domain, std::string_view message) {
  if (level < LogLevel::Warning) return;
  std::fprintf(stderr, "melvo %s [%.*s] %.*s\n", logLevelName(level), static_cast<int>(domain.size()), domain.data(),
               static_cast<int>(message.size()), message.data());
}

std::atomic<LogLevel> gLogLevel{LogLevel::Info};

struct LogState {
  std::mutex mutex;
  LogSink sink;
  std::set<std::pair<std::string, std::string>> seen;
};

LogState& state() {
  static LogState* s = new LogState();  // lives to the end of the process; logging may run at exit
  return *s;
}

}  // namespace

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

LogSink setLogSink(LogSink sink) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  LogSink previous = std::move(s.sink);
  s.sink = std::move(sink);
  return previous;
}

void setLogLevel(LogLevel level) { gLogLevel.store(level, std::memory_order_relaxed); }

LogLevel logLevel() { return gLogLevel.load(std::memory_order_relaxed); }

void log(LogLevel level, std::string_view domain, std::string_view message) {
  if (level < logLevel()) return;
  LogSink sink;
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    sink = s.sink;  // called outside the lock: a sink may log or set another sink
  }
  if (sink) {
    sink(level, domain, message);
  } else {
    defaultSink(level, domain, message);
  }
}

void logOnce(LogLevel level, std::string_view domain, std::string_view message) {
  if (level < logLevel()) return;
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.seen.emplace(std::string(domain), std::string(message)).second) return;
  }
  log(level, domain, message);
}

void logCaughtException(std::string_view domain, std::string_view where) {
  std::string message(where);
  message += " failed: ";
  try {
    const std::exception_ptr caught = std::current_exception();
    if (!caught) {
      message += "(no exception is being handled)";
    } else {
      std::rethrow_exception(caught);
    }
  } catch (const std::exception& e) {
    message += e.what();
  } catch (...) {
    message += "an exception of a type other than std::exception";
  }
  log(LogLevel::Warning, domain, message);
}

}  // namespace melvo::platform
