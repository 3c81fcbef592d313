#pragma once
// The data folder's owner: the first process to start on a folder holds an advisory lock
// (flock) on its lock file for its life, and the kernel lets go of it when the process ends,
// however it ends (a process killed leaves no folder locked). A second process asking for the
// folder meanwhile is refused with the folder and the process that holds it.
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace melvo::platform::detail {

// The lock file in a data folder.
inline constexpr const char* kDataFolderLockName = ".melvo-lock";

class DataFolderLock {
 public:
  DataFolderLock() = default;
  ~DataFolderLock();
  DataFolderLock(DataFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Takes `folder` (made when missing, private) for this process. Throws DataFolderInUse when
  // another process holds it. A folder that can be written is always locked: its lock file is
  // opened for writing, made when missing, else for reading (an advisory lock needs no write:
  // a file of another user, readable); one that cannot be opened at all, or is no regular file,
  // throws DataFolderLockUnusable naming it. Only a folder that cannot be written and has no
  // lock file is taken without a lock: nothing can be written there.
  static DataFolderLock take(const std::filesystem::path& folder);

  bool held() const { return fd_ >= 0; }

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// "process 1234 (name)" for the process that holds the lock of `folder`, as its lock file
// says; "another process" when it says nothing readable.
std::string dataFolderHolderName(const std::filesystem::path& folder, pid_t* pid = nullptr);

}  // namespace melvo::platform::detail
