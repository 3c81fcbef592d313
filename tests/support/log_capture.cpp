/*
 * Installs a log sink that appends each message to a list shared with the capture, and puts the
 * earlier sink and level back on destruction. One mutex guards the list for both the sink and the
 * readers.
 */
#include "support/log_capture.h"

#include <mutex>

namespace melvo::platform {

struct LogCapture::Shared {
  mutable std::mutex mutex;
  std::vector<Entry> entries;
};

LogCapture::LogCapture(std::optional<LogLevel> level) : shared_(std::make_shared<Shared>()), previousLevel_(logLevel()) {
  if (level) setLogLevel(*level);
  // The sink holds a weak pointer, so a call that arrives after the capture is gone finds nothing
  // to lock and drops the message.
  std::weak_ptr<Shared> weak = shared_;
  previous_ = setLogSink([weak](LogLevel at, std::string_view domain, std::string_view message) {
    if (auto s = weak.lock()) {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->entries.push_back({at, std::string(domain), std::string(message)});
    }
  });
}

LogCapture::~LogCapture() {
  setLogSink(std::move(previous_));
  setLogLevel(previousLevel_);
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->entries;
}

bool LogCapture::contains(std::string_view domain, std::string_view fragment) const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  for (const auto& e : shared_->entries) {
    if (e.domain == domain && e.message.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace melvo::platform
