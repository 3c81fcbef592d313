#include "support/write_faults.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/runtime/write_faults.h"

namespace melvo::test {

namespace {

struct InjectedWriteFaults {
  std::mutex mutex;
  std::map<std::string, int> byFolder;
  std::atomic<bool> any{false};
};

InjectedWriteFaults& injectedWriteFaults() {
  static InjectedWriteFaults faults;
  return faults;
}

// The path as compared: normal, without a trailing separator.
std::string faultKeyOf(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal.string();
}

// The fault put on `path` or a folder above it; 0 when none (at once when none was ever put).
int faultAt(const std::filesystem::path& path) {
  auto& faults = injectedWriteFaults();
  if (!faults.any.load(std::memory_order_relaxed)) return 0;
  std::lock_guard lock(faults.mutex);
  for (std::filesystem::path at = faultKeyOf(path); !at.empty(); at = at.parent_path()) {
    if (auto it = faults.byFolder.find(at.string()); it != faults.byFolder.end()) return it->second;
    if (at == at.parent_path()) break;
  }
  return 0;
}

// The file layer every connection of a test opens through (the process's default from the
// first TestWorld or fault on): the platform's own, with the faults put on a folder met where the
// platform's would meet them. A folder that cannot be written opens its databases for reading
// only (as the platform's layer does when the file's mode refuses a write) and makes no new file;
// a full disk fails each write with SQLITE_FULL, errno ENOSPC.
constexpr const char* kFaultVfsName = "melvo-test-faults";

struct FaultVfsFile {
  sqlite3_file base;
  const char* name;  // SQLite keeps it until the file is closed; nullptr for a temporary file
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_vfs* gPlatformVfs = nullptr;

FaultVfsFile* faultFileOf(sqlite3_file* file) { return reinterpret_cast<FaultVfsFile*>(file); }
sqlite3_file* realFileOf(sqlite3_file* file) { return faultFileOf(file)->real(); }
const sqlite3_io_methods& realMethodsOf(sqlite3_file* file) { return *realFileOf(file)->pMethods; }

int faultFileClose(sqlite3_file* file) { return realMethodsOf(file).xClose(realFileOf(file)); }
int faultFileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return realMethodsOf(file).xRead(realFileOf(file), buffer, amount, offset);
}
int faultFileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  const char* name = faultFileOf(file)->name;
  if (const int fault = name != nullptr ? faultAt(name) : 0; fault != 0) {
    // A full disk refuses what needs new room only: pages written over in place still go (a
    // rollback puts the old pages back so).
    sqlite3_int64 size = 0;
    const bool grows = realMethodsOf(file).xFileSize(realFileOf(file), &size) != SQLITE_OK || offset + amount > size;
    if (fault != ENOSPC || grows) {
      errno = fault;
      return fault == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
  }
  return realMethodsOf(file).xWrite(realFileOf(file), buffer, amount, offset);
}
int faultFileTruncate(sqlite3_file* file, sqlite3_int64 size) {
  return realMethodsOf(file).xTruncate(realFileOf(file), size);
}
int faultFileSync(sqlite3_file* file, int flags) { return realMethodsOf(file).xSync(realFileOf(file), flags); }
int faultFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return realMethodsOf(file).xFileSize(realFileOf(file), size);
}
int faultFileLock(sqlite3_file* file, int level) { return realMethodsOf(file).xLock(realFileOf(file), level); }
int faultFileUnlock(sqlite3_file* file, int level) { return realMethodsOf(file).xUnlock(realFileOf(file), level); }
int faultFileCheckReserved(sqlite3_file* file, int* out) {
  return realMethodsOf(file).xCheckReservedLock(realFileOf(file), out);
}
int faultFileControl(sqlite3_file* file, int op, void* arg) {
  return realMethodsOf(file).xFileControl(realFileOf(file), op, arg);
}
int faultFileSectorSize(sqlite3_file* file) { return realMethodsOf(file).xSectorSize(realFileOf(file)); }
int faultFileDeviceCharacteristics(sqlite3_file* file) {
  return realMethodsOf(file).xDeviceCharacteristics(realFileOf(file));
}
int faultFileShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return realMethodsOf(file).xShmMap(realFileOf(file), page, size, extend, out);
}
int faultFileShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return realMethodsOf(file).xShmLock(realFileOf(file), offset, n, flags);
}
void faultFileShmBarrier(sqlite3_file* file) { realMethodsOf(file).xShmBarrier(realFileOf(file)); }
int faultFileShmUnmap(sqlite3_file* file, int deleteFlag) {
  return realMethodsOf(file).xShmUnmap(realFileOf(file), deleteFlag);
}
int faultFileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return realMethodsOf(file).xFetch(realFileOf(file), offset, amount, out);
}
int faultFileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return realMethodsOf(file).xUnfetch(realFileOf(file), offset, page);
}

// The same version as the platform layer's (3 on Linux): every method is answered by its own.
const sqlite3_io_methods kFaultFileMethods = {
    3,
    faultFileClose,
    faultFileRead,
    faultFileWrite,
    faultFileTruncate,
    faultFileSync,
    faultFileSize,
    faultFileLock,
    faultFileUnlock,
    faultFileCheckReserved,
    faultFileControl,
    faultFileSectorSize,
    faultFileDeviceCharacteristics,
    faultFileShmMap,
    faultFileShmLock,
    faultFileShmBarrier,
    faultFileShmUnmap,
    faultFileFetch,
    faultFileUnfetch,
};

int faultVfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  FaultVfsFile* own = faultFileOf(file);
  own->base.pMethods = nullptr;
  own->name = name;
  const int fault = name != nullptr ? faultAt(name) : 0;
  if ((fault == EROFS || fault == EACCES) && (flags & SQLITE_OPEN_READWRITE) != 0) {
    // Nothing is made there; a database already there opens for reading only.
    if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || ::access(name, F_OK) != 0) {
      errno = fault;
      return SQLITE_CANTOPEN;
    }
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  const int rc = gPlatformVfs->xOpen(gPlatformVfs, name, own->real(), flags, outFlags);
  if (rc == SQLITE_OK && own->real()->pMethods != nullptr) own->base.pMethods = &kFaultFileMethods;
  return rc;
}

int faultVfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
  return gPlatformVfs->xDelete(gPlatformVfs, name, syncDir);
}
int faultVfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return gPlatformVfs->xAccess(gPlatformVfs, name, flags, out);
}
int faultVfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return gPlatformVfs->xFullPathname(gPlatformVfs, name, size, out);
}
void* faultVfsDlOpen(sqlite3_vfs*, const char* name) { return gPlatformVfs->xDlOpen(gPlatformVfs, name); }
void faultVfsDlError(sqlite3_vfs*, int size, char* out) { gPlatformVfs->xDlError(gPlatformVfs, size, out); }
void (*faultVfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return gPlatformVfs->xDlSym(gPlatformVfs, handle, symbol);
}
void faultVfsDlClose(sqlite3_vfs*, void* handle) { gPlatformVfs->xDlClose(gPlatformVfs, handle); }
int faultVfsRandomness(sqlite3_vfs*, int size, char* out) { return gPlatformVfs->xRandomness(gPlatformVfs, size, out); }
int faultVfsSleep(sqlite3_vfs*, int microseconds) { return gPlatformVfs->xSleep(gPlatformVfs, microseconds); }
int faultVfsCurrentTime(sqlite3_vfs*, double* out) { return gPlatformVfs->xCurrentTime(gPlatformVfs, out); }
int faultVfsGetLastError(sqlite3_vfs*, int size, char* out) {
  return gPlatformVfs->xGetLastError(gPlatformVfs, size, out);
}
int faultVfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return gPlatformVfs->xCurrentTimeInt64(gPlatformVfs, out);
}

sqlite3_vfs gFaultVfs{};

void registerFaultVfs() {
  gPlatformVfs = sqlite3_vfs_find(nullptr);
  if (gPlatformVfs == nullptr) return;
  gFaultVfs.iVersion = 2;
  gFaultVfs.szOsFile = static_cast<int>(sizeof(FaultVfsFile)) + gPlatformVfs->szOsFile;
  gFaultVfs.mxPathname = gPlatformVfs->mxPathname;
  gFaultVfs.zName = kFaultVfsName;
  gFaultVfs.xOpen = faultVfsOpen;
  gFaultVfs.xDelete = faultVfsDelete;
  gFaultVfs.xAccess = faultVfsAccess;
  gFaultVfs.xFullPathname = faultVfsFullPathname;
  gFaultVfs.xDlOpen = faultVfsDlOpen;
  gFaultVfs.xDlError = faultVfsDlError;
  gFaultVfs.xDlSym = faultVfsDlSym;
  gFaultVfs.xDlClose = faultVfsDlClose;
  gFaultVfs.xRandomness = faultVfsRandomness;
  gFaultVfs.xSleep = faultVfsSleep;
  gFaultVfs.xCurrentTime = faultVfsCurrentTime;
  gFaultVfs.xGetLastError = faultVfsGetLastError;
  gFaultVfs.xCurrentTimeInt64 = faultVfsCurrentTimeInt64;
  // The default of every connection opened from now on.
  if (sqlite3_vfs_register(&gFaultVfs, 1) != SQLITE_OK) gPlatformVfs = nullptr;
}

}  // namespace

void installWriteFaultLayer() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerFaultVfs();
    platform::registerWriteFaultSource(faultAt);
  });
}

void injectWriteFault(const std::filesystem::path& folder, int error) {
  installWriteFaultLayer();
  auto& faults = injectedWriteFaults();
  std::lock_guard lock(faults.mutex);
  const std::string key = faultKeyOf(folder);
  if (error == 0) {
    faults.byFolder.erase(key);
  } else {
    faults.byFolder[key] = error;
  }
  faults.any = !faults.byFolder.empty();
}

void clearWriteFaults() {
  auto& faults = injectedWriteFaults();
  std::lock_guard lock(faults.mutex);
  faults.byFolder.clear();
  faults.any = false;
}

}  // namespace melvo::test
