#include "platform/storage/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/crypto/random.h"
#include "platform/runtime/log.h"
#include "platform/runtime/resources.h"
#include "platform/runtime/world.h"
#include "platform/runtime/write_faults.h"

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

namespace {

constexpr std::string_view kFileIoLogDomain = "storage.file";

// The first name "<file>.damaged", "<file>.damaged-1", ... that nothing stands at.
std::string damagedNameFor(const fs::path& path) {
  std::error_code ec;
  const std::string base = path.string() + kDamagedFileSuffix;
  std::string target = base;
  for (int n = 1; fs::exists(fs::symlink_status(target, ec)); ++n) target = base + "-" + std::to_string(n);
  return target;
}

void logSetAside(const fs::path& path, const std::string& target, std::string_view logDomain) {
  logWarning(logDomain, path.filename().string() + " was damaged and was set aside as " +
                            fs::path(target).filename().string());
}

// Sets the file aside under a second name, leaving it in place until the write that follows
// replaces it, so the file's name never stands empty; a folder (or a file system without hard
// links) is moved away instead.
bool setAsideInPlace(const fs::path& path, std::string_view logDomain) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string target = damagedNameFor(path);
    if (::link(path.c_str(), target.c_str()) == 0) {
      logSetAside(path, target, logDomain);
      return true;
    }
    if (errno == ENOENT) return true;  // nothing there any more: nothing is written over
    if (errno != EEXIST) break;        // taken meanwhile: the next name
  }
  return setAsideDamagedFile(path, logDomain).has_value();
}

// Makes the file in place the last good copy: a second name of its bytes, put over the copy
// before in one rename. A failure is logged and keeps the copy before.
void keepAsLastGoodCopy(const fs::path& path) {
  const fs::path kept = lastGoodCopyOf(path);
  const fs::path link = path.parent_path() / ("." + kept.filename().string() + ".tmp");
  ::unlink(link.c_str());
  if (::link(path.c_str(), link.c_str()) == 0) {
    if (::rename(link.c_str(), kept.c_str()) == 0) return;
    ::unlink(link.c_str());
  } else if (errno == ENOENT) {
    return;  // nothing in place to keep
  } else if (auto bytes = readFile(path)) {
    // A file system without hard links: a copy of its own.
    if (writeFileAtomically(kept, *bytes, kPrivateFileMode, WriteDurability::Durable)) return;
  }
  logWarning(kFileIoLogDomain, "the last good copy of " + path.filename().string() + " was not renewed");
}

}  // namespace

std::optional<fs::path> setAsideDamagedFile(const fs::path& path, std::string_view logDomain) {
  std::error_code ec;
  const std::string target = damagedNameFor(path);
  fs::rename(path, target, ec);
  if (ec) {
    logError(logDomain, "the damaged file " + path.filename().string() + " could not be set aside: " + ec.message());
    return std::nullopt;
  }
  logSetAside(path, target, logDomain);
  return fs::path(target);
}

bool readsAsJsonObject(std::string_view bytes) {
  const auto value = readJson(bytes);
  return value && value->is_object();
}

fs::path lastGoodCopyOf(const fs::path& path) { return path.string() + kLastGoodCopySuffix; }

std::optional<std::string> recoverFromLastGoodCopy(const fs::path& path, const ReadsBack& readsBack,
                                                   std::string_view logDomain) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec)) && !setAsideDamagedFile(path, logDomain)) return std::nullopt;
  const fs::path kept = lastGoodCopyOf(path);
  if (!fs::exists(fs::symlink_status(kept, ec))) return std::nullopt;
  auto bytes = readFile(kept);
  if (!bytes || !readsBack(*bytes)) {
    logWarning(logDomain, "the last good copy of " + path.filename().string() + " does not read either");
    return std::nullopt;
  }
  // The file is made again from the copy, as a file of its own: damage to one never reaches the
  // other.
  if (!writeFileAtomically(path, *bytes, kPrivateFileMode, WriteDurability::Durable)) {
    logWarning(logDomain, path.filename().string() + " could not be made again from its last good copy");
  }
  logWarning(logDomain, path.filename().string() + " was read back from its last good copy");
  return bytes;
}

bool unreadableForItsPermissions(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(path, ec))) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == EACCES || errno == EPERM;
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
    if (unreadableForItsPermissions(path)) {
      // Not damage: what it holds may be the newest of all. It stays where it is, and its last
      // good copy is read in the meantime (without being put in its place).
      logWarning(logDomain, "file " + path.filename().string() + " cannot be read: permission denied (its mode or "
                                "owner); it is left as it is, and its last good copy is used until it can be read");
      const auto kept = readFile(lastGoodCopyOf(path));
      return kept && readsAsJsonObject(*kept) ? readJson(*kept) : std::nullopt;
    }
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
  if (auto kept = recoverFromLastGoodCopy(path, readsAsJsonObject, logDomain)) return readJson(*kept);
  return std::nullopt;
}

ReplacedFile replacedFileFor(const fs::path& path, const ReadsBack& readsBack) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return ReplacedFile::Dropped;
  if (!fs::is_regular_file(status)) return ReplacedFile::SetAside;
  const auto bytes = readFile(path);
  return bytes && readsBack(*bytes) ? ReplacedFile::KeptAsLastGood : ReplacedFile::SetAside;
}

bool ensureDirectory(const fs::path& dir, fs::perms mode) { return makeFolders(dir, mode); }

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
  if (const int fault = writeFaultAt(path_); fault == EROFS || fault == EACCES) {
    error_ = fault;
    return;
  }
  if (!dir.empty() && !ensureDirectory(dir)) {
    error_ = errno != 0 ? errno : EACCES;
    return;
  }
  // A hidden, unique name next to the target: rename() is atomic only within one file system.
  std::string tempName(".");
  tempName += path_.filename().string();
  tempName += ".tmp-";
  tempName += crypto::randomString(8, crypto::kAlphanumerics);
  temp_ = dir / tempName;
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode) & 0777);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  // The umask may have taken bits away; set exactly what was asked.
  ::fchmod(fd_, static_cast<mode_t>(mode) & 0777);
  ok_ = true;
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

void AtomicFileWriter::append(std::string_view bytes) {
  if (!ok_) return;
  if (const int fault = writeFaultAt(path_); fault != 0) {
    ok_ = false;
    error_ = fault;
    return;
  }
  ok_ = writeAll(fd_, bytes);
  if (ok_) {
    appended_ += bytes.size();
  } else {
    error_ = errno;
  }
}

void AtomicFileWriter::startWriteOut() {
  if (!ok_ || appended_ == startedOut_) return;
  // Only a hint: a failure here shows again in the commit's flush.
  (void)::sync_file_range(fd_, static_cast<off_t>(startedOut_), static_cast<off_t>(appended_ - startedOut_),
                          SYNC_FILE_RANGE_WRITE);
  startedOut_ = appended_;
}

bool AtomicFileWriter::commit(WriteDurability durability, ReplacedFile replaced) {
  if (fd_ < 0) return false;
  const auto failed = [this](bool ok) {
    if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
    return ok;
  };
  bool ok = ok_ && failed(durability == WriteDurability::Visible || ::fsync(fd_) == 0);
  ok = failed(::close(fd_) == 0) && ok;
  fd_ = -1;
  // The file in place is dealt with only once the new one is whole (and, for a durable write, on
  // the device): a kill before the rename leaves the file as it was, with its copies.
  if (ok && replaced == ReplacedFile::KeptAsLastGood) keepAsLastGoodCopy(path_);
  if (ok && replaced == ReplacedFile::SetAside) ok = failed(setAsideInPlace(path_, kFileIoLogDomain));
  if (ok) ok = failed(::rename(temp_.c_str(), path_.c_str()) == 0);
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

bool writeFileAtomically(const fs::path& path, std::string_view data, fs::perms mode, WriteDurability durability,
                         ReplacedFile replaced) {
  AtomicFileWriter writer(path, mode);
  writer.append(data);
  if (writer.commit(durability, replaced)) return true;
  errno = writer.error();
  return false;
}

bool writeStoreFile(const fs::path& path, std::string_view data, fs::perms mode, WriteDurability durability,
                    std::string_view logDomain, ReplacedFile replaced) {
  if (writeFileAtomically(path, data, mode, durability, replaced)) return true;
  int error = errno;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status) && setAsideDamagedFile(path, logDomain)) {
    if (writeFileAtomically(path, data, mode, durability)) return true;
    error = errno;
  }
  reportStoreWriteFailure(logDomain, path.filename().string(), error != 0 ? std::strerror(error) : "unknown cause");
  return false;
}

namespace {
// The write failures said in one World (or, outside any World, in the process).
struct StoreWriteFailuresSaid {
  std::mutex mutex;
  std::set<std::string> said;
};
}  // namespace

void reportStoreWriteFailure(std::string_view logDomain, std::string_view store, std::string_view cause) {
  static StoreWriteFailuresSaid outsideAnyWorld;
  StoreWriteFailuresSaid& failures =
      World::exists() ? World::current().service<StoreWriteFailuresSaid>() : outsideAnyWorld;
  // One cause in two wordings (the system's words alone, or with SQLite's beside them in
  // brackets, as a file copy and a statement of one store tell a full disk) is one cause.
  const std::string_view words = cause.substr(0, cause.find(" ("));
  std::string key(logDomain);
  key.append("\n").append(store).append("\n").append(words);
  {
    std::lock_guard lock(failures.mutex);
    if (!failures.said.insert(std::move(key)).second) return;
  }
  logWarning(logDomain, std::string(store) + " could not be written: " + std::string(cause) +
                            "; the change is not kept (said once for this cause)");
}

bool writeStoreFileKeepingLastGood(const fs::path& path, std::string_view data, fs::perms mode,
                                   WriteDurability durability, std::string_view logDomain,
                                   const ReadsBack& readsBack) {
  return writeStoreFile(path, data, mode, durability, logDomain, replacedFileFor(path, readsBack));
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

MappedFile::MappedFile(const std::filesystem::path& path, std::size_t atLeast) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat facts {};
  if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) &&
      static_cast<std::size_t>(facts.st_size) >= std::max<std::size_t>(atLeast, 1)) {
    const auto size = static_cast<std::size_t>(facts.st_size);
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (at != MAP_FAILED) {
      at_ = at;
      size_ = size;
    }
  }
  ::close(fd);
}

MappedFile::~MappedFile() {
  if (at_ != nullptr) ::munmap(at_, size_);
}

}  // namespace melvo::platform::storage
