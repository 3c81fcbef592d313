#pragma once
// A file rewritten from its owner's state with its changes coalesced: a change schedules one
// write at the end of the current turn of the World's main loop, and that write runs on a
// writer thread of the file's own, so the main loop never waits for the disk. Each write
// replaces the file atomically (writeFileAtomically: flushed, then renamed), so after a crash
// the file holds the state of the last write that finished, never a part of one.
//
// What is written is taken when the write runs (the snapshot function, called on the writer
// thread; it takes the owner's lock itself), so the changes of a turn, and any made before the
// write starts, go to the disk together. flush() puts the file in place at once, so what it
// wrote survives the process being killed right after, and leaves the flush to the storage
// device (fsync) to the writer thread, so the caller never waits for the device; close() (the
// owner's destructor) writes what is pending, flushed to the device, and detaches the
// snapshot. Pending writes also reach the disk when the process exits through exit() with the
// owner still alive. Without a World the file is written through, flushed, at every change.
//
// Lock order: the owner may call changed() and flush() without holding its own lock only
// (the snapshot function takes it).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace melvo::platform {

class DispatchQueue;

class CoalescedFile {
 public:
  // The file's bytes for the current state; nothing when nothing should be written.
  using Snapshot = std::function<std::optional<std::string>()>;

  // `mode`: the file's permissions; `folderMode`: its folder's, when the folder is made (both
  // the user's only unless said otherwise).
  CoalescedFile(std::filesystem::path file, Snapshot snapshot,
                std::filesystem::perms mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perms folderMode = std::filesystem::perms::owner_all);
  ~CoalescedFile();
  CoalescedFile(const CoalescedFile&) = delete;
  CoalescedFile& operator=(const CoalescedFile&) = delete;

  // The owner's state changed: the file is rewritten at the end of this turn of the main loop.
  void changed();
  // A change that may wait (a value that moves with nearly every event): the file takes it with
  // the next write, at the latest `seconds` later, and when it closes or the process exits.
  void changedWithin(double seconds);
  // From now on every write keeps the file's last good copy (storage::writeStoreFileKeepingLastGood:
  // the file it replaces, when its bytes read back as `readsBack` says; one that does not is set
  // aside). Call it before the first change.
  void keepLastGoodCopy(std::function<bool(std::string_view)> readsBack);
  // Writes now when anything changed since the last write that finished; true when the file
  // holds the current state (a failed write stays pending and is tried again at the next change).
  // The write is in place on return; its flush to the device follows on the writer thread.
  bool flush();
  // Writes what is pending and stops calling the snapshot function. Call it before the state
  // the snapshot reads is gone.
  void close();

  const std::filesystem::path& file() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  std::shared_ptr<DispatchQueue> writer_;
};

}  // namespace melvo::platform
