#include "platform/runtime/data_folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/runtime/log.h"
#include "platform/runtime/resources.h"
#include "platform/runtime/world.h"

namespace melvo::platform {

DataFolderInUse::DataFolderInUse(std::filesystem::path folder, pid_t holder, const std::string& holderName)
    : DataFolderRefused(folder, "the data folder " + folder.string() + " is in use by " + holderName +
                                    ": one process at a time may use a data folder (end that one, or name another "
                                    "folder)"),
      holder_(holder) {}

DataFolderLockUnusable::DataFolderLockUnusable(std::filesystem::path folder, std::filesystem::path lockFile,
                                               const std::string& reason)
    : DataFolderRefused(folder, "the data folder " + folder.string() + " cannot be locked: its lock file " +
                                    lockFile.string() + " " + reason +
                                    ", so a second process could write the folder at the same time (remove that "
                                    "file, or name another folder)"),
      lockFile_(std::move(lockFile)) {}

namespace detail {

namespace {

constexpr std::string_view kDataFolderLogDomain = "runtime.world";

// The program name of a running process, empty when it cannot be read.
std::string lockHolderProgram(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::string dataFolderHolderName(const std::filesystem::path& folder, pid_t* pid) {
  if (pid != nullptr) *pid = 0;
  std::ifstream in(folder / kDataFolderLockName);
  long number = 0;
  // A lock file that could only be read names an earlier holder, maybe gone: only a process
  // still alive is named.
  if (!(in >> number) || number <= 0 || number > std::numeric_limits<pid_t>::max() ||
      (::kill(static_cast<pid_t>(number), 0) != 0 && errno != EPERM)) {
    return "another process";
  }
  if (pid != nullptr) *pid = static_cast<pid_t>(number);
  const std::string program = lockHolderProgram(static_cast<pid_t>(number));
  return "process " + std::to_string(number) + (program.empty() ? "" : " (" + program + ")");
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DataFolderLock DataFolderLock::take(const std::filesystem::path& folder) {
  makeFolders(folder);
  const std::filesystem::path file = folder / kDataFolderLockName;
  // A folder that cannot be written (a read-only mount, another user's folder) is still used:
  // what it holds is shown, and the start says once that changes will not be kept. Asked with the
  // rights this process writes with (its effective ids and capabilities), not its real ones.
  const int refusal = ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  if (refusal != 0) {
    logWarning(kDataFolderLogDomain, "the data folder " + folder.string() + " cannot be written (" +
                                         std::strerror(refusal) +
                                         "): what it holds is shown, and changes will not be kept");
  }
  // Close-on-exec: a program this one starts does not hold the folder. Never through a symbolic
  // link, and never waiting on a special file put in its place.
  constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = -1;
  // A lock file that is another user's (the system refuses its write as EACCES) is opened for
  // reading below.
  if (refusal == 0) fd = ::open(file.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0600);
  const bool writable = fd >= 0;
  // A lock needs no write: a lock file that can only be read is locked as well.
  if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | kOpenFlags);
  std::string unusable;
  const int openError = fd < 0 ? errno : 0;
  if (fd < 0) {
    // O_NOFOLLOW refuses a symbolic link, dangling or not, as ELOOP.
    unusable = openError == ELOOP ? std::string("is a symbolic link")
                                  : std::string("cannot be opened (") + std::strerror(openError) + ")";
  } else if (struct stat status {}; ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    fd = -1;
    unusable = "is not a file";
  }
  if (fd < 0) {
    // A folder that cannot be written is used without its lock: nothing can be written there,
    // so a second process on it can do no harm.
    if (refusal != 0) {
      logInfo(kDataFolderLogDomain, "the data folder " + folder.string() + " cannot be written and its lock file " +
                                        file.string() + " " + (openError == ENOENT ? "is missing" : unusable) +
                                        ": it is used unlocked");
      return {};
    }
    throw DataFolderLockUnusable(folder, file, unusable);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      // A lock file this process cannot write, its holder could not write either (unless it
      // owns the file): the number in it may be anybody's, so the holder is not named.
      pid_t holder = 0;
      const std::string name = writable ? dataFolderHolderName(folder, &holder) : std::string("another process");
      throw DataFolderInUse(folder, holder, name);
    }
    // A file system without locks: the folder is used unguarded.
    logWarning(kDataFolderLogDomain, "the data folder " + folder.string() +
                                         " cannot be locked (" + std::strerror(error) +
                                         "): a second process on it would not be refused");
    return {};
  }
  if (writable) {
    // Who holds it, for the message of a process refused.
    ::fchmod(fd, 0600);
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
      logDebug(kDataFolderLogDomain, "the data folder's lock file does not name this process");
    }
  }
  return DataFolderLock(fd);
}

}  // namespace detail
}  // namespace melvo::platform
