#include "platform/storage/coalesced_file.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"

namespace melvo::platform {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kCoalescedFileLogDomain = "storage.file";
}  // namespace

struct CoalescedFile::Core {
  fs::path file;
  fs::perms mode;
  fs::perms folderMode;
  std::mutex writeMutex;  // one write at a time; held while the snapshot runs
  Snapshot snapshot;      // guarded by writeMutex; empty once closed
  storage::ReadsBack readsBack;  // guarded by writeMutex: set when the last good copy is kept
  bool unsynced = false;  // guarded by writeMutex: the file was written visibly, not yet synced
  std::mutex stateMutex;  // the counters below
  std::uint64_t changes = 0;
  std::uint64_t written = 0;  // the changes the file holds
  bool scheduled = false;  // a write is on its way to the writer thread
  bool waiting = false;    // a change that may wait has a timer on the main loop

  bool flush(storage::WriteDurability durability) {
    std::lock_guard write(writeMutex);
    std::uint64_t upTo = 0;
    {
      std::lock_guard state(stateMutex);
      scheduled = false;
      upTo = changes;
      if (changes == written) {
        // Nothing new; a durable flush still takes a visible write down to the device.
        if (durability == storage::WriteDurability::Durable) syncLocked();
        return true;
      }
    }
    // Taken after the count: the snapshot holds at least the changes counted.
    std::optional<std::string> bytes = snapshot ? snapshot() : std::nullopt;
    if (bytes) {
      // A write that cannot be made stays pending (logged); something other than a file in
      // the file's place is set aside so that the next write is made.
      const auto replaced =
          readsBack ? storage::replacedFileFor(file, readsBack) : storage::ReplacedFile::Dropped;
      if (!storage::ensureDirectory(file.parent_path(), folderMode) ||
          !storage::writeStoreFile(file, *bytes, mode, durability, kCoalescedFileLogDomain, replaced)) {
        return false;
      }
      unsynced = durability == storage::WriteDurability::Visible;
    }
    std::lock_guard state(stateMutex);
    written = std::max(written, upTo);
    return written == changes;
  }

  void sync() {
    std::lock_guard write(writeMutex);
    syncLocked();
  }

 private:
  void syncLocked() {
    if (unsynced && storage::syncFile(file)) unsynced = false;
  }
};

namespace {

// Files with an owner alive, written out when the process exits through exit().
std::mutex& liveMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::weak_ptr<CoalescedFile::Core>>& liveFiles() {
  static std::vector<std::weak_ptr<CoalescedFile::Core>> files;
  return files;
}

void flushLiveFilesAtExit() {
  std::vector<std::shared_ptr<CoalescedFile::Core>> files;
  {
    std::lock_guard lock(liveMutex());
    for (const auto& weak : liveFiles()) {
      if (auto core = weak.lock()) files.push_back(std::move(core));
    }
  }
  for (const auto& core : files) core->flush(storage::WriteDurability::Durable);
}

void track(const std::shared_ptr<CoalescedFile::Core>& core) {
  static std::once_flag registered;
  // The list and its lock are made before the handler is registered, so they are destroyed
  // after it runs.
  auto& files = liveFiles();
  std::lock_guard lock(liveMutex());
  std::call_once(registered, [] { std::atexit(flushLiveFilesAtExit); });
  files.erase(std::remove_if(files.begin(), files.end(), [](const auto& w) { return w.expired(); }), files.end());
  files.push_back(core);
}

void untrack(const CoalescedFile::Core* core) {
  std::lock_guard lock(liveMutex());
  auto& files = liveFiles();
  files.erase(std::remove_if(files.begin(), files.end(),
                             [core](const auto& w) {
                               auto live = w.lock();
                               return !live || live.get() == core;
                             }),
              files.end());
}

}  // namespace

CoalescedFile::CoalescedFile(fs::path file, Snapshot snapshot, fs::perms mode, fs::perms folderMode)
    : core_(std::make_shared<Core>()) {
  core_->file = std::move(file);
  core_->mode = mode;
  core_->folderMode = folderMode;
  core_->snapshot = std::move(snapshot);
  if (World::exists()) writer_ = DispatchQueue::serial("com.melvo.storage.writer." + core_->file.filename().string());
  track(core_);
}

CoalescedFile::~CoalescedFile() {
  close();
  // Finishes the writes queued meanwhile (they find nothing left to write).
  writer_.reset();
}

const fs::path& CoalescedFile::file() const { return core_->file; }

void CoalescedFile::keepLastGoodCopy(std::function<bool(std::string_view)> readsBack) {
  std::lock_guard write(core_->writeMutex);
  core_->readsBack = std::move(readsBack);
}

void CoalescedFile::changed() {
  {
    std::lock_guard state(core_->stateMutex);
    ++core_->changes;
    if (core_->scheduled) return;
    core_->scheduled = true;
  }
  if (!writer_ || !World::exists()) {
    core_->flush(storage::WriteDurability::Durable);
    return;
  }
  // Work posted now runs after what the loop already holds: the end of this turn.
  World::current().mainLoop().post([core = std::weak_ptr<Core>(core_), writer = std::weak_ptr<DispatchQueue>(writer_)] {
    auto c = core.lock();
    auto q = writer.lock();
    if (c && q) q->async([c] { c->flush(storage::WriteDurability::Durable); });
  });
}

void CoalescedFile::changedWithin(double seconds) {
  {
    std::lock_guard state(core_->stateMutex);
    ++core_->changes;
    if (core_->scheduled || core_->waiting) return;
    if (writer_ && World::exists()) core_->waiting = true;
  }
  if (!writer_ || !World::exists()) {
    core_->flush(storage::WriteDurability::Durable);
    return;
  }
  World::current().mainLoop().postAfter(
      Duration::seconds(seconds), [core = std::weak_ptr<Core>(core_), writer = std::weak_ptr<DispatchQueue>(writer_)] {
        auto c = core.lock();
        auto q = writer.lock();
        if (!c || !q) return;
        {
          std::lock_guard state(c->stateMutex);
          c->waiting = false;
          // Written meanwhile, or a write already on its way: it takes this change too.
          if (c->changes == c->written || c->scheduled) return;
          c->scheduled = true;
        }
        q->async([c] { c->flush(storage::WriteDurability::Durable); });
      });
}

bool CoalescedFile::flush() {
  if (!writer_) return core_->flush(storage::WriteDurability::Durable);
  // The caller waits for the write to be in place, not for the device: the writer thread
  // takes it down to the device next.
  const bool current = core_->flush(storage::WriteDurability::Visible);
  writer_->async([c = core_] { c->sync(); });
  return current;
}

void CoalescedFile::close() {
  core_->flush(storage::WriteDurability::Durable);
  {
    std::lock_guard write(core_->writeMutex);
    core_->snapshot = nullptr;
  }
  untrack(core_.get());
}

}  // namespace melvo::platform
