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

namespace {

// A name whose value never reaches a file. Short names count only at the start of a word
// ("x-api-key", "user_pin", not "monkey" or "spinner"); any name takes a suffix of letters,
// digits and "_" ("access_token", "sessionId", "signature").
struct SecretName {
  std::string_view name;
  bool wordStart;
  bool restOfLine;  // an unquoted value runs to the end of the line (a header's later cookies)
};
constexpr SecretName kSecretNames[] = {
    {"token", false, false},  {"cookie", false, true},   {"password", false, false}, {"passwd", false, false},
    {"authorization", false, false}, {"secret", false, false}, {"phone", false, false}, {"msisdn", false, false},
    {"apikey", false, false}, {"api_key", false, false}, {"bearer", false, false},  {"sig", true, false},
    {"key", true, false},     {"otp", true, false},      {"pin", true, false},
};

bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
// Quotes (plain or JSON-escaped) and blanks around a name and its separator.
bool isWrapping(char c) { return c == '"' || c == '\'' || c == '\\' || isBlank(c); }

}  // namespace

std::string Util_n::redactSecrets(std::string_view message) {
  // A value that follows one of the names (name=value, name: value, "name":"value", the same
  // JSON-escaped or URL-encoded as name%3Dvalue) or the word "Bearer" never reaches a file.
  std::string lower(message);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t size = message.size();
  std::string out;
  out.reserve(size);
  std::size_t i = 0;
  const auto at = [&](std::size_t pos, std::string_view text) { return lower.compare(pos, text.size(), text) == 0; };
  while (i < size) {
    const SecretName* found = nullptr;
    std::size_t nameEnd = 0;
    for (const SecretName& secret : kSecretNames) {
      if (!at(i, secret.name)) continue;
      if (secret.wordStart && i > 0 && std::isalnum(static_cast<unsigned char>(message[i - 1])) != 0) continue;
      found = &secret;
      nameEnd = i + secret.name.size();
      while (nameEnd < size && isNameCharacter(message[nameEnd])) ++nameEnd;
      break;
    }
    if (found == nullptr) {
      out += message[i++];
      continue;
    }
    const bool bearer = found->name == "bearer";
    std::size_t j = nameEnd;
    while (j < size && isWrapping(message[j])) ++j;
    if (!bearer) {
      if (j < size && (message[j] == '=' || message[j] == ':')) {
        ++j;
      } else if (at(j, "%3d")) {
        j += 3;
      } else {
        out.append(message.substr(i, nameEnd - i));
        i = nameEnd;
        continue;
      }
    }
    // The value starts after the blanks and quotes; a quote right before it closes it.
    while (j < size && isWrapping(message[j])) ++j;
    const char quote = j > 0 && (message[j - 1] == '"' || message[j - 1] == '\'') ? message[j - 1] : '\0';
    // An authorization scheme word is kept; the credential after it is the secret.
    for (std::string_view scheme : {"bearer", "basic"}) {
      if (!bearer && at(j, scheme) && j + scheme.size() < size && isBlank(message[j + scheme.size()])) {
        j += scheme.size();
        while (j < size && isBlank(message[j])) ++j;
      }
    }
    std::size_t valueEnd = j;
    if (quote != '\0') {
      // Up to the closing quote (escaped or not): a quoted value may hold blanks and commas.
      while (valueEnd < size && message[valueEnd] != quote && message[valueEnd] != '\n') ++valueEnd;
      if (valueEnd > j && message[valueEnd - 1] == '\\') --valueEnd;
    } else if (found->restOfLine) {
      while (valueEnd < size && message[valueEnd] != '\n' && message[valueEnd] != '\r') ++valueEnd;
    } else {
      const auto ends = [&](std::size_t pos) {
        const char c = message[pos];
        return c == '"' || c == '\'' || c == '\\' || c == '&' || c == ',' || c == ';' || c == '}' || c == ']' ||
               std::isspace(static_cast<unsigned char>(c)) != 0 || at(pos, "%26");
      };
      while (valueEnd < size && !ends(valueEnd)) ++valueEnd;
    }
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
