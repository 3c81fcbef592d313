#include "platform/runtime/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/runtime/log.h"
#include "platform/runtime/resources.h"
#include "platform/runtime/world.h"
#include "platform/runtime/write_faults.h"

namespace melvo::platform {

DataFolderInUse::DataFolderInUse(std::filesystem::path folder, pid_t holder, const std::string& holderName)
    : std::runtime_error("the data folder " + folder.string() + " is in use by " + holderName +
                         ": one process at a time may use a data folder (end that one, or name another folder)"),
      folder_(std::move(folder)),
      holder_(holder) {}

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
  if (!(in >> number) || number <= 0) return "another process";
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
  // what it holds is shown, and the start says once that changes will not be kept.
  int refusal = injectedWriteFault(folder);
  if (refusal != EROFS && refusal != EACCES) refusal = ::access(folder.c_str(), W_OK) == 0 ? 0 : errno;
  // Close-on-exec: a program this one starts does not hold the folder.
  int fd = refusal != 0 ? -1 : ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (refusal == 0 && fd < 0 && (errno == EROFS || errno == EACCES)) refusal = errno;
  if (refusal != 0) {
    logWarning(kDataFolderLogDomain, "the data folder " + folder.string() + " cannot be written (" +
                                         std::strerror(refusal) +
                                         "): what it holds is shown, and changes will not be kept");
  }
  const bool writable = fd >= 0;
  // A folder that can only be read still takes the lock of a file already there: a lock needs
  // no write.
  if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    logInfo(kDataFolderLogDomain,
            "the data folder " + folder.string() + " has no lock file and none can be made: " + std::strerror(errno));
    return {};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      pid_t holder = 0;
      const std::string name = dataFolderHolderName(folder, &holder);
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
