#pragma once
// Small file helpers shared by the stores: whole-file reads and atomic replacement.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/json_reader.h"

namespace melvo::platform::storage {

// The whole file, or nullopt when it is missing or cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);
// The same into `out`, whose room is reused (a large file read again and again); false (and
// `out` empty) when the file is missing or cannot be read.
bool readFileInto(const std::filesystem::path& path, std::string& out);

// A file of JSON read back: its value, or nothing when the file is missing or is not one JSON
// value within the limits of the reader of outside JSON (a damaged or foreign file). A file
// that exists but is refused is logged at debug level under `logDomain` (the reason only,
// never the content: stores keep secrets).
std::optional<Value> readJsonFile(const std::filesystem::path& path, std::string_view logDomain,
                                  const JsonReadOptions& options = {});

// The suffix of a damaged store file moved out of the way.
inline constexpr const char* kDamagedFileSuffix = ".damaged";
// The suffix of a store file's last good copy, kept beside it ("<file>.last-good").
inline constexpr const char* kLastGoodCopySuffix = ".last-good";

// The modes of the data: every file the system writes is readable by its user only, in folders
// that are the user's only.
inline constexpr std::filesystem::perms kPrivateFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
inline constexpr std::filesystem::perms kPrivateFolderMode = std::filesystem::perms::owner_all;

// Moves a store's file (or whatever stands in its place: a folder, a device) out of the way to
// "<file>.damaged", or "<file>.damaged-1", "-2" ... while an earlier one is still there, so one
// damaged file never replaces another; it is never deleted. Logged under `logDomain`; the new
// path, or nullopt when nothing could be moved.
std::optional<std::filesystem::path> setAsideDamagedFile(const std::filesystem::path& path,
                                                         std::string_view logDomain);

// Whether a store file's bytes read back as what the store wrote (a JSON store: one JSON object).
using ReadsBack = std::function<bool(std::string_view bytes)>;
bool readsAsJsonObject(std::string_view bytes);

// A store's JSON object read back at start. A missing file reads as nothing. A file that
// cannot be read, is not one JSON object within the limits of the reader of outside JSON, or
// is not a regular file at all is set aside (setAsideDamagedFile), never written over; the
// store's last good copy (below) is then read instead and put back in the file's place, and
// without one that reads the store starts empty.
// A file that cannot be read for its permissions (mode 000, another user's) is not damage: it is
// left in place, said once as a permission problem, and its last good copy read instead.
std::optional<Value> readJsonStoreFile(const std::filesystem::path& path, std::string_view logDomain);
// Whether a file stands there that this process may not read (EACCES, EPERM).
bool unreadableForItsPermissions(const std::filesystem::path& path);

// A store file that did not read back (`readsBack`): set aside as damaged (a missing file, or
// one that cannot be set aside, is left as it is), then its last good copy read in its place.
// The copy's bytes when they read back, put back as the file (a file of its own: the copy stays);
// nothing otherwise. Logged under `logDomain`.
std::optional<std::string> recoverFromLastGoodCopy(const std::filesystem::path& path, const ReadsBack& readsBack,
                                                   std::string_view logDomain);

// How far a write goes before it returns. Durable: the bytes reach the storage device
// (fsync) before the new file takes the old one's place, so even a power loss leaves the old
// content or the new one. Visible: the new file takes the old one's place at once and survives
// the process being killed (the kernel holds it), but only a later syncFile() makes it last
// through a power loss.
enum class WriteDurability { Durable, Visible };

// What a write does with the file it replaces, just before the new one takes its place (the
// file's name never stands empty in between):
// - Dropped: nothing; it is gone once replaced.
// - KeptAsLastGood: it becomes the last good copy, "<file>.last-good" (a second name of the same
//   bytes, no copy), replacing the one before. Only a file that was read back whole is kept so:
//   the copy before stays until a newer file proves good.
// - SetAside: it did not read back; it is kept as "<file>.damaged..." (setAsideDamagedFile) and
//   never written over unseen: when it cannot be set aside, the write fails.
enum class ReplacedFile { Dropped, KeptAsLastGood, SetAside };

// The path of the last good copy of a store file.
std::filesystem::path lastGoodCopyOf(const std::filesystem::path& path);
// What a write keeping a last good copy does with the file in place: nothing when there is none,
// keeps it when its bytes read back (`readsBack`), sets it aside otherwise.
ReplacedFile replacedFileFor(const std::filesystem::path& path, const ReadsBack& readsBack);

// Replaces the file with `data` atomically: the bytes go to a temporary file in the same
// folder (created with exactly `mode`, whatever the umask), which is renamed over the target,
// so a reader sees the old content or the new one, never a part. Missing parent folders are
// created private (kPrivateFolderMode). On failure the temporary file is removed, the old file
// stays and false is returned, with errno the system's reason (ENOSPC: the disk is full).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::filesystem::perms mode = kPrivateFileMode,
                         WriteDurability durability = WriteDurability::Durable,
                         ReplacedFile replaced = ReplacedFile::Dropped);

// writeFileAtomically with the bytes handed over in pieces, so a large file can be written while
// the rest of it is still being made: the pieces go to the temporary file in order, and commit
// makes them the file (as writeFileAtomically does) or, should anything have failed, removes
// the temporary file and keeps the old one. Dropped without commit, the temporary file is
// removed. One thread at a time.
class AtomicFileWriter {
 public:
  AtomicFileWriter(std::filesystem::path path, std::filesystem::perms mode);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  // False once the temporary file could not be made or a piece could not be written.
  bool ok() const { return ok_; }
  // The system's errno of the first failure (ENOSPC for a full disk, EROFS or EACCES for a
  // folder that cannot be written); 0 while nothing failed.
  int error() const { return error_; }
  void append(std::string_view bytes);
  // Starts the storage device's write of the pieces appended since the last call, without
  // waiting for it: a durable commit then waits for less of the file. Nothing on a file system
  // that does not support it.
  void startWriteOut();
  bool commit(WriteDurability durability, ReplacedFile replaced = ReplacedFile::Dropped);
  // Removes the temporary file now (nothing is committed).
  void abandon();

 private:
  std::filesystem::path path_, temp_;
  int fd_ = -1;
  bool ok_ = false;
  int error_ = 0;
  std::size_t appended_ = 0;  // bytes appended
  std::size_t startedOut_ = 0;  // bytes whose write to the device was started
};

// writeFileAtomically for a store's own file: when the write fails because something other
// than a regular file stands in the file's place (a folder), that thing is set aside once and
// the write made again. A write that still fails is reported (reportStoreWriteFailure, the
// system's reason); false then.
bool writeStoreFile(const std::filesystem::path& path, std::string_view data, std::filesystem::perms mode,
                    WriteDurability durability, std::string_view logDomain,
                    ReplacedFile replaced = ReplacedFile::Dropped);
// writeStoreFile keeping the store's last good copy: the file in place becomes it when it reads
// back (`readsBack`), and is set aside when it does not (replacedFileFor). A kill at any moment
// leaves the file, old or new, whole, and a last good copy no newer than the file.
bool writeStoreFileKeepingLastGood(const std::filesystem::path& path, std::string_view data,
                                   std::filesystem::perms mode, WriteDurability durability,
                                   std::string_view logDomain, const ReadsBack& readsBack);

// A store's write that failed, logged at warning level under `logDomain` with the cause (the
// system's words: "No space left on device", "Read-only file system"): once per World, store and
// cause, so a full disk met by every write is said once, and a new cause is said again.
void reportStoreWriteFailure(std::string_view logDomain, std::string_view store, std::string_view cause);

// Flushes the file's bytes to the storage device; false when it cannot be opened or flushed.
bool syncFile(const std::filesystem::path& path);

// Creates the folder and its missing parents, each with exactly `mode` whatever the umask
// (makeFolders); false when it cannot. A folder already there keeps its mode.
bool ensureDirectory(const std::filesystem::path& dir, std::filesystem::perms mode = kPrivateFolderMode);

// What follows the last "/" of a path written as text (the whole text when there is none).
std::string lastPathComponent(const std::string& path);

// A regular file's bytes mapped for reading and read in at once (a file of some 100 MB is mapped,
// not read into a buffer first filled with zeros); nothing mapped when the file is missing, not
// regular or shorter than `atLeast` bytes (at least one). A file replaced by renaming a new one
// into place stays whole while mapped.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path, std::size_t atLeast = 1);
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();
  bool mapped() const { return at_ != nullptr; }
  std::string_view bytes() const { return {static_cast<const char*>(at_), size_}; }

 private:
  void* at_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace melvo::platform::storage
