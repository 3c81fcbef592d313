#pragma once
// Collects every message the log passes while alive, at the level in force (the process's, Info by
// default, as production logs) unless the test asks for another, and restores the previous sink and
// level after. A test that reads debug lines asks for LogLevel::Debug.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/log.h"

namespace melvo::platform {

class LogCapture {
 public:
  struct Entry {
    LogLevel level;
    std::string domain;
    std::string message;
  };
  explicit LogCapture(std::optional<LogLevel> level = std::nullopt);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<Entry> entries() const;
  bool contains(std::string_view domain, std::string_view fragment) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  LogSink previous_;
  LogLevel previousLevel_;
};

}  // namespace melvo::platform
