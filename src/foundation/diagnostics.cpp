/*
 * Appends time-stamped lines to text logs in the sandbox's Documents folder. The ad and crash
 * writers queue their work on the main queue, while the persistent writer appends on the calling
 * thread; all three end in appendToLogFile, which redacts, locks, trims and writes. The ad and
 * persistent logs also depend on a user default. Without a World nothing is written.
 */
#include "foundation/diagnostics.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {
constexpr const char* kLogTimeFormat = "hh:mm:ss:SSS";

void onMainQueue(std::function<void()> work) {
  if (!platform::World::exists()) return;
  platform::DispatchQueue::main().async(std::move(work));
}
}  // namespace

std::string Util_n::getDocumentsFolderPath() {
  if (!platform::World::exists()) return "";
  return platform::Sandbox::current().documents().string();
}

std::string Util_n::logLine(std::string_view message) {
  // Without a World the line is stamped with time 0.
  const double now = platform::World::exists() ? platform::World::current().clock().now() : 0;
  std::string line = "time = " + platform::formatDate(now, kLogTimeFormat) + ", ";
  line.append(message);
  line += "\n";
  return line;
}

void Util_n::appendToLogFile(std::string_view fileName, std::string_view message) {
  if (!platform::World::exists()) return;
  auto path = platform::Sandbox::fileIn(platform::Sandbox::current().documents(), fileName);
  if (!path) return;
  const std::string line = logLine(redactSecrets(message));
  // Readable by the user only, also when an older file was made with wider rights.
  const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  // One writer at a time, across threads and processes: a line is never interleaved with
  // another, and the trimming below never races an append.
  ::flock(fd, LOCK_EX);
  struct stat info {};
  // The coming line counts too: 1,048,570 bytes plus a line of 20 pass the limit of 1,048,576, so
  // the last 524,288 bytes are read back.
  if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) + line.size() > kMaxLogFileBytes) {
    // Keep the newer half, from the start of a line.
    const off_t keepFrom = info.st_size - static_cast<off_t>(kMaxLogFileBytes / 2);
    std::string tail(static_cast<std::size_t>(info.st_size - keepFrom), '\0');
    const ssize_t got = ::pread(fd, tail.data(), tail.size(), keepFrom);
    // Cuts the buffer to what was really read; a failed read leaves it empty.
    tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto newline = tail.find('\n');
    // The cut mostly falls inside a line, so everything up to the first newline is dropped.
    tail = newline == std::string::npos ? std::string() : tail.substr(newline + 1);
    // The tail is written back only once the file is empty, or it would stand there twice.
    // O_APPEND then puts it at the start.
    if (::ftruncate(fd, 0) == 0 && !tail.empty()) {
      [[maybe_unused]] const ssize_t kept = ::write(fd, tail.data(), tail.size());
    }
  }
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

bool Util_n::isPersistentLogEnabled() {
  if (!platform::World::exists()) return false;
  auto value = platform::UserDefaults::standard().string(kPersistentLoggingKey);
  // Only the exact text "enable" switches it on; a missing value means off.
  return value && *value == kPersistentLoggingOn;
}

void Util_n::writeAdSystemToLogFile(const std::string& message) {
  // The switch is read when the block runs, not when the message is queued.
  onMainQueue([message] {
    if (isPersistentLogEnabled()) appendToLogFile(kAdLogFile, message);
  });
}

void Util_n::writeCrashSystemToLogFile(const std::string& message) {
  onMainQueue([message] { appendToLogFile(kCrashLogFile, message); });
}

void Util_n::writePersistentLog(const std::string& message) {
  if (isPersistentLogEnabled()) appendToLogFile(kPersistentLogFile, message);
}

}  // namespace melvo
