#include "platform/storage/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/crypto/random.h"
#include "platform/runtime/log.h"

namespace melvo::platform::storage {

namespace fs = std::filesystem;

bool readFileInto(const fs::path& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const std::size_t hint = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  // One byte past the size, so the end is seen without growing; the file may change meanwhile.
  out.resize(std::max<std::size_t>({hint + 1, out.capacity(), 4096}));
  std::size_t used = 0;
  bool ok = true;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(ok ? used : 0);
  return ok;
}

std::optional<std::string> readFile(const fs::path& path) {
  std::string out;
  if (!readFileInto(path, out)) return std::nullopt;
  return out;
}

std::optional<Value> readJsonFile(const fs::path& path, std::string_view logDomain, const JsonReadOptions& options) {
  auto text = readFile(path);
  if (!text) return std::nullopt;
  std::string reason;
  auto value = readJson(*text, options, &reason);
  if (!value) logDebug(logDomain, "file " + path.filename().string() + " read as absent: " + reason);
  return value;
}

std::optional<fs::path> setAsideDamagedFile(const fs::path& path, std::string_view logDomain) {
  std::error_code ec;
  const std::string base = path.string() + kDamagedFileSuffix;
  std::string target = base;
  for (int n = 1; fs::exists(fs::symlink_status(target, ec)); ++n) target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    logError(logDomain, "the damaged file " + path.filename().string() + " could not be set aside: " + ec.message());
    return std::nullopt;
  }
  logWarning(logDomain, path.filename().string() + " was damaged and was set aside as " +
                            fs::path(target).filename().string());
  return fs::path(target);
}

std::optional<Value> readJsonStoreFile(const fs::path& path, std::string_view logDomain) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (!fs::exists(status)) return std::nullopt;
  std::string reason;
  std::optional<Value> value;
  if (!fs::is_regular_file(status)) {
    reason = "it is not a file";
  } else if (auto text = readFile(path); !text) {
    reason = "it cannot be read";
  } else {
    value = readJson(*text, &reason);
    if (value && !value->is_object()) {
      value.reset();
      reason = "it does not hold an object";
    }
  }
  if (value) return value;
  logWarning(logDomain, "file " + path.filename().string() + " is unreadable (" + reason + ")");
  setAsideDamagedFile(path, logDomain);
  return std::nullopt;
}

bool ensureDirectory(const fs::path& dir, fs::perms mode) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)) return false;
  fs::permissions(dir, mode, fs::perm_options::replace, ec);
  return true;
}

namespace {
bool writeAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

AtomicFileWriter::AtomicFileWriter(fs::path path, fs::perms mode) : path_(std::move(path)) {
  const fs::path dir = path_.parent_path();
  if (!dir.empty() && !ensureDirectory(dir)) return;
  // A hidden, unique name next to the target: rename() is atomic only within one file system.
  std::string tempName(".");
  tempName += path_.filename().string();
  tempName += ".tmp-";
  tempName += crypto::randomString(8, crypto::kAlphanumerics);
  temp_ = dir / tempName;
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode) & 0777);
  if (fd_ < 0) return;
  // The umask may have taken bits away; set exactly what was asked.
  ::fchmod(fd_, static_cast<mode_t>(mode) & 0777);
  ok_ = true;
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::append(std::string_view bytes) {
  if (ok_) ok_ = writeAll(fd_, bytes);
  if (ok_) appended_ += bytes.size();
}

void AtomicFileWriter::startWriteOut() {
  if (!ok_ || appended_ == startedOut_) return;
  // Only a hint: a failure here shows again in the commit's flush.
  (void)::sync_file_range(fd_, static_cast<off_t>(startedOut_), static_cast<off_t>(appended_ - startedOut_),
                          SYNC_FILE_RANGE_WRITE);
  startedOut_ = appended_;
}

bool AtomicFileWriter::commit(WriteDurability durability) {
  if (fd_ < 0) return false;
  bool ok = ok_ && (durability == WriteDurability::Visible || ::fsync(fd_) == 0);
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  if (ok) ok = ::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  ok_ = false;
  return ok;
}

void AtomicFileWriter::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
  fd_ = -1;
  ok_ = false;
}

bool writeFileAtomically(const fs::path& path, std::string_view data, fs::perms mode, WriteDurability durability) {
  AtomicFileWriter writer(path, mode);
  writer.append(data);
  return writer.commit(durability);
}

bool writeStoreFile(const fs::path& path, std::string_view data, fs::perms mode, WriteDurability durability,
                    std::string_view logDomain) {
  if (writeFileAtomically(path, data, mode, durability)) return true;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status) && setAsideDamagedFile(path, logDomain) &&
      writeFileAtomically(path, data, mode, durability)) {
    return true;
  }
  logError(logDomain, "file " + path.filename().string() + " could not be written");
  return false;
}

bool syncFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string lastPathComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace melvo::platform::storage
