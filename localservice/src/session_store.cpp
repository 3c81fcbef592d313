/*
 * Carries three login keys between the state in memory and one JSON file. sessionsOf cuts those
 * keys out of the full state, and a save compares that cut with an earlier one, so changes
 * elsewhere in the state cost no disk write. Saves to one folder share one temporary file name, so
 * the caller must run them one at a time.
 */
#include "session_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/runtime/json_reader.h"

namespace melvo::localservice::detail {

namespace {

constexpr const char* kSessionsFileName = "sessions.json";
constexpr const char* kSessionKeys[] = {"user_state", "signed_in", "login_cookie"};

std::optional<std::string> readWholeSessionsFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

bool writeWholeSessionsFile(const std::filesystem::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Flushed before the caller renames the file, so the final name does not come to point at data
  // still unwritten. The result of close counts too, as a write error may show only there.
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace

Value sessionsOf(const Value& state) {
  Value sessions = Value::object();
  if (!state.is_object()) return sessions;
  for (const char* key : kSessionKeys) {
    if (auto it = state.find(key); it != state.end()) sessions[key] = *it;
  }
  return sessions;
}

void loadSavedSessions(const std::filesystem::path& folder, Value& state) {
  if (folder.empty()) return;
  const auto text = readWholeSessionsFile(folder / kSessionsFileName);
  if (!text) return;
  const auto saved = platform::readJson(*text);
  if (!saved || !saved->is_object()) return;
  // Only the known keys are copied, and one missing from the file leaves the state's own value
  // alone.
  for (const char* key : kSessionKeys) {
    if (auto it = saved->find(key); it != saved->end()) state[key] = *it;
  }
}

bool saveSessionsIfChanged(const std::filesystem::path& folder, const Value& before, const Value& state) {
  if (folder.empty()) return true;
  const Value now = sessionsOf(state);
  // After a logout the cut is an empty object, which differs from the earlier one, so the file is
  // rewritten without the old login.
  if (now == before) return true;
  std::error_code ec;
  // An error here is not tested, since the open below then fails and reports it.
  std::filesystem::create_directories(folder, ec);
  const auto file = folder / kSessionsFileName;
  const auto fresh = folder / (std::string(kSessionsFileName) + ".new");
  if (!writeWholeSessionsFile(fresh, now.dump())) return false;
  std::filesystem::rename(fresh, file, ec);
  return !ec;
}

}  // namespace melvo::localservice::detail
