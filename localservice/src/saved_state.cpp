/*
 * Keeps chosen keys of the service state in a few JSON files, so that they outlast a restart.
 * Loading copies the listed keys from each file into the state and moves a file it cannot use
 * aside. For saving, the caller takes a snapshot with keptStateOf before the state changes and
 * hands it to saveKeptStateIfChanged, which compares it with a new one and rewrites just the files
 * whose part differs. One table decides which key lives in which file, and all three functions
 * follow it.
 */
#include "saved_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <string>
#include <system_error>

#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/resources.h"

namespace melvo::localservice::detail {

namespace {

constexpr std::string_view kSavedStateLogDomain = "localservice.saved_state";

struct KeptStateFile {
  const char* name;
  std::initializer_list<const char*> keys;
};

// A state key not listed here is neither saved nor loaded. Moving a key to another file makes
// loading ignore the value stored in the old one.
const KeptStateFile kKeptStateFiles[] = {
    {"sessions.json", {"user_state", "signed_in", "login_cookie"}},
    {"library.json", {"libraries", "follows", "user_playlists", "playlist_clock"}},
    {"radio.json", {"radio_stations", "radio_ratings"}},
};

// An empty file gives an empty string, while a failed open or read gives nullopt.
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

// Writes the whole text to `file`; on any failure (a full disk among them) the file is removed,
// so no empty or cut file is left behind.
bool writeWholeKeptFile(const std::filesystem::path& file, const std::string& text) {
  // Mode 0600 keeps a newly created file to its owner, since the session file holds the login
  // cookie.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool written = true;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take just part of the text, so the loop goes on from "done"; zero counts as
    // failure, or the loop might never end.
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is flushed before the caller renames the file, so the new name does not come to stand
  // for text still unwritten.
  written = written && ::fsync(fd) == 0;
  // close comes first in the condition so the descriptor is released even after a failed write.
  written = ::close(fd) == 0 && written;
  if (!written) ::unlink(file.c_str());
  return written;
}

// Moves a kept file that does not read out of the way ("<name>.damaged", "-1", "-2" ... while an
// earlier one is there) so the next save does not write over it; the new name, or empty.
std::filesystem::path setAside(const std::filesystem::path& file) {
  std::error_code ec;
  const std::string base = file.string() + ".damaged";
  std::string target = base;
  // symlink_status does not follow links, so a dangling link also counts as a taken name. With
  // "radio.json.damaged" present, the next target is "radio.json.damaged-1".
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n) {
    target = base + "-" + std::to_string(n);
  }
  std::filesystem::rename(file, target, ec);
  return ec ? std::filesystem::path() : std::filesystem::path(target);
}

}  // namespace

Value keptStateOf(const Value& state) {
  Value kept = Value::object();
  for (const KeptStateFile& file : kKeptStateFiles) {
    // Each file gets an object even when the state holds none of its keys, so the lookup by file
    // name while saving always finds one.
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
    const auto path = folder / file.name;
    std::error_code ec;
    // An absent file, as on a first start, is no damage and leaves the state as it is.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
    const auto text = readWholeKeptFile(path);
    // This text stands when the read itself fails, as no JSON is parsed then.
    std::string reason = "it cannot be read";
    const auto saved = text ? platform::readJson(*text, &reason) : std::nullopt;
    if (saved && !saved->is_object()) reason = "it does not hold an object";
    if (!saved || !saved->is_object()) {
      // Said, and kept apart: the service starts without what it held, and its first save does
      // not write over what might still be recovered from it.
      const auto aside = setAside(path);
      platform::logWarning(kSavedStateLogDomain,
                           "the kept file " + path.string() + " is damaged (" + reason + "): " +
                               (aside.empty() ? std::string("it could not be moved aside")
                                              : "set aside as " + aside.filename().string()) +
                               "; the service starts without it");
      continue;
    }
    for (const char* key : file.keys) {
      if (auto it = saved->find(key); it != saved->end()) state[key] = *it;
    }
  }
}

// True also when there is no folder or nothing changed. A failure in one file does not stop the
// others; "before" is left untouched, so a retry needs the same old snapshot again.
bool saveKeptStateIfChanged(const std::filesystem::path& folder, const Value& before, const Value& state) {
  if (folder.empty()) return true;
  const Value now = keptStateOf(state);
  bool written = true;
  for (const KeptStateFile& file : kKeptStateFiles) {
    const Value& part = now[file.name];
    // A "before" that is no object, or lacks this file's part, counts as changed, so the file is
    // written.
    if (before.is_object() && before.contains(file.name) && before[file.name] == part) continue;
    std::error_code ec;
    platform::makeFolders(folder);
    const auto path = folder / file.name;
    // The text goes to a ".new" file in the same folder and then replaces the old one by rename,
    // so a failed write leaves the previous file whole.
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
