#include "foundation/diagnostics.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>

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
  const double now = platform::World::exists() ? platform::World::current().clock().now() : 0;
  std::string line = "time = " + platform::formatDate(now, kLogTimeFormat) + ", ";
  line.append(message);
  line += "\n";
  return line;
}

std::string Util_n::redactSecrets(std::string_view message) {
  // A value that follows one of these names (name=value, name: value, "name":"value") or the
  // word "Bearer" never reaches a file.
  static constexpr std::string_view kSecretNames[] = {"token",  "cookie", "password", "passwd",  "authorization",
                                                      "secret", "phone",  "msisdn",   "apikey",  "api_key",
                                                      "bearer"};
  std::string lower(message);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string out;
  out.reserve(message.size());
  std::size_t i = 0;
  auto isValueEnd = [](char c) {
    return c == '"' || c == '\'' || c == '&' || c == ',' || c == ';' || c == '}' || c == ']' ||
           std::isspace(static_cast<unsigned char>(c)) != 0;
  };
  while (i < message.size()) {
    std::size_t nameEnd = std::string::npos;
    for (auto name : kSecretNames) {
      if (lower.compare(i, name.size(), name) != 0) continue;
      // Whole words of the name, with any suffix of letters, digits and "_" ("access_token",
      // "sessionId"): the separator must follow.
      std::size_t j = i + name.size();
      while (j < message.size() && (std::isalnum(static_cast<unsigned char>(message[j])) != 0 || message[j] == '_'))
        ++j;
      nameEnd = j;
      break;
    }
    if (nameEnd == std::string::npos) {
      out += message[i++];
      continue;
    }
    std::size_t j = nameEnd;
    while (j < message.size() && (message[j] == '"' || message[j] == '\'' || message[j] == ' ')) ++j;
    const bool bearer = lower.compare(i, 6, "bearer") == 0;
    if (!bearer && (j >= message.size() || (message[j] != '=' && message[j] != ':'))) {
      out.append(message.substr(i, nameEnd - i));
      i = nameEnd;
      continue;
    }
    if (!bearer) ++j;
    while (j < message.size() && (message[j] == '"' || message[j] == '\'' || message[j] == ' ')) ++j;
    // An authorization scheme word is kept; the credential after it is the secret.
    for (std::string_view scheme : {"bearer ", "basic "}) {
      if (!bearer && lower.compare(j, scheme.size(), scheme) == 0) {
        j += scheme.size();
        while (j < message.size() && message[j] == ' ') ++j;
      }
    }
    std::size_t valueEnd = j;
    while (valueEnd < message.size() && !isValueEnd(message[valueEnd])) ++valueEnd;
    out.append(message.substr(i, j - i));
    if (valueEnd > j) out += kRedactedValue;
    i = valueEnd;
  }
  return out;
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
  if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) + line.size() > kMaxLogFileBytes) {
    // Keep the newer half, from the start of a line.
    const off_t keepFrom = info.st_size - static_cast<off_t>(kMaxLogFileBytes / 2);
    std::string tail(static_cast<std::size_t>(info.st_size - keepFrom), '\0');
    const ssize_t got = ::pread(fd, tail.data(), tail.size(), keepFrom);
    tail.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto newline = tail.find('\n');
    tail = newline == std::string::npos ? std::string() : tail.substr(newline + 1);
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
  return value && *value == kPersistentLoggingOn;
}

void Util_n::writeAdSystemToLogFile(const std::string& message) {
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
