#pragma once
// The World owns every process-wide thing: the main run loop, the clock, the dispatch
// queues, the notification centre and the lazily created singletons of the system.
// One World exists at a time.
//
// A host makes one World (WorldOptions: at least a data folder of its own) and runs its main
// loop: world.mainLoop().run(), or, with an event loop of its own, host_loop below. The log goes
// to stderr (warnings and errors) unless the host sets a sink of its own (melvo/log.h).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <sys/types.h>

#include "melvo/export.h"
#include "melvo/run_loop.h"
#if defined(MELVO_SDK_INTERNAL)
// The SDK's own build: what its side of the World below names.
#include "platform/runtime/world_prelude.h"
#endif

namespace melvo::platform {

// A World refused its data folder, having written nothing there: the folder is another
// process's (DataFolderInUse) or its lock file cannot be used (DataFolderLockUnusable). what()
// says which and what to do.
class MELVO_API DataFolderRefused : public std::runtime_error {
 public:
  DataFolderRefused(std::filesystem::path folder, const std::string& message)
      : std::runtime_error(message), folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Another process started on the folder and holds it for its life. what() names the folder and
// that process ("... is in use by process 1234 (melvo-demo) ...").
class MELVO_API DataFolderInUse : public DataFolderRefused {
 public:
  DataFolderInUse(std::filesystem::path folder, pid_t holder, const std::string& holderName);
  // The holder's process id; 0 when its lock file did not say.
  pid_t holder() const { return holder_; }

 private:
  pid_t holder_ = 0;
};

// The folder can be written but its lock file cannot be opened, not even for reading (a file of
// another user that this one may not read, mode 000, a dangling symbolic link), or is no file (a
// folder in its place): without its lock a second process could write the folder at the same
// time. what() names the lock file, the system's reason and the remedy (remove it).
class MELVO_API DataFolderLockUnusable : public DataFolderRefused {
 public:
  DataFolderLockUnusable(std::filesystem::path folder, std::filesystem::path lockFile, const std::string& reason);
  const std::filesystem::path& lockFile() const { return lockFile_; }

 private:
  std::filesystem::path lockFile_;
};

// A host's misuse of the World, refused with nothing changed (the World in place, if any, lives on
// untouched): NoWorld for a call that needs a World made while none is (MelvoSDKDoorway::doorway(),
// Configuration::current()), SecondWorld for a World made while another lives. what() says which.
class MELVO_API WorldMisuse : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
class MELVO_API NoWorld : public WorldMisuse {
 public:
  using WorldMisuse::WorldMisuse;
};
class MELVO_API SecondWorld : public WorldMisuse {
 public:
  using WorldMisuse::WorldMisuse;
};

struct WorldOptions {
  // The install's directory: Documents/, Library/ and Caches/ are created below it.
  // Empty: the program's own folder below the user's data folder,
  // $XDG_DATA_HOME/<program>-<digest>/melvo or ~/.local/share/<program>-<digest>/melvo, where
  // <program> is the program's file name and <digest> a short digest of its full real path, so two
  // programs never share one (README, "The World and its options"); a host names a folder of its own.
  std::filesystem::path sandboxRoot;
  // Read-only resources (seed databases, sample catalogue): the package's share/melvo folder.
  // Empty: the installed package's, found from where the shared library (or the program) is.
  std::filesystem::path resourcesDir;
  // Where the secure store lives (outside Documents; survives a "reinstall"; folder 0700, file
  // 0600). Empty: <sandboxRoot>/Keychain.
  std::filesystem::path secureStoreDir;
};

// Only a host's side is exported from the shared library (each member marked).
class World {
 public:
  // Takes the data folder (sandboxRoot) for this process until the World ends: throws
  // DataFolderInUse, having written nothing there, while another process holds it, and
  // DataFolderLockUnusable when the folder's lock file cannot be used (both DataFolderRefused).
  // Throws SecondWorld while another World lives in the process (which goes on untouched).
  MELVO_API explicit World(WorldOptions options);
  MELVO_API ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Whether a World lives in the process. Any thread.
  MELVO_API static bool exists();
  // The options as the World completed them (the folders it found for those left empty).
  MELVO_API const WorldOptions& options() const;
  MELVO_API RunLoop& mainLoop();

#if defined(MELVO_SDK_INTERNAL)
  // The SDK's own side of the World (its services, workers and clocks): not a host's to call.
#include "platform/runtime/world_members.inc"
#endif

 private:
  struct Impl;
  struct Services;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Services> services_;
};

// For a host with an event loop of its own (a real-mode World), instead of mainLoop().run():
//
// - wakeupFd(world): a file descriptor (an eventfd) that turns readable whenever work is posted
//   or scheduled on the main loop from any thread. It belongs to the loop: poll it, never
//   close it.
// - secondsUntilNextTimer(world): how long the host may sleep (zero: work is ready; none:
//   nothing is scheduled, sleep until the descriptor turns readable).
// - runPending(world): runs, on the calling thread (which becomes the main thread),
//   everything that is due now, clears the descriptor and returns how many tasks ran.
namespace host_loop {
MELVO_API int wakeupFd(World& world);
MELVO_API std::optional<Duration> secondsUntilNextTimer(World& world);
MELVO_API std::size_t runPending(World& world);
}  // namespace host_loop

}  // namespace melvo::platform
