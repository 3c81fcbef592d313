#include "saved_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <string>
#include <system_error>

#include "platform/runtime/json_reader.h"
#include "platform/runtime/resources.h"

namespace melvo::localservice::detail {

namespace {

struct KeptStateFile {
  const char* name;
  std::initializer_list<const char*> keys;
};

const KeptStateFile kKeptStateFiles[] = {
    {"sessions.json", {"user_state", "signed_in", "login_cookie"}},
    {"library.json", {"libraries", "follows", "user_playlists", "playlist_clock"}},
    {"radio.json", {"radio_stations", "radio_ratings"}},
};

std::optional<std::string> readWholeKeptFile(const std::filesystem::path& file) {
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

bool writeWholeKeptFile(const std::filesystem::path& file, const std::string& text) {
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
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

}  // namespace

Value keptStateOf(const Value& state) {
  Value kept = Value::object();
  for (const KeptStateFile& file : kKeptStateFiles) {
    Value& part = kept[file.name] = Value::object();
    if (!state.is_object()) continue;
    for (const char* key : file.keys) {
      if (auto it = state.find(key); it != state.end()) part[key] = *it;
    }
  }
  return kept;
}

void loadKeptState(const std::filesystem::path& folder, Value& state) {
  if (folder.empty()) return;
  for (const KeptStateFile& file : kKeptStateFiles) {
    const auto text = readWholeKeptFile(folder / file.name);
    if (!text) continue;
    const auto saved = platform::readJson(*text);
    if (!saved || !saved->is_object()) continue;
    for (const char* key : file.keys) {
      if (auto it = saved->find(key); it != saved->end()) state[key] = *it;
    }
  }
}

bool saveKeptStateIfChanged(const std::filesystem::path& folder, const Value& before, const Value& state) {
  if (folder.empty()) return true;
  const Value now = keptStateOf(state);
  bool written = true;
  for (const KeptStateFile& file : kKeptStateFiles) {
    const Value& part = now[file.name];
    if (before.is_object() && before.contains(file.name) && before[file.name] == part) continue;
    std::error_code ec;
    platform::makeFolders(folder);
    const auto path = folder / file.name;
    const auto fresh = folder / (std::string(file.name) + ".new");
    if (!writeWholeKeptFile(fresh, part.dump())) {
      written = false;
      continue;
    }
    std::filesystem::rename(fresh, path, ec);
    written = written && !ec;
  }
  return written;
}

}  // namespace melvo::localservice::detail
