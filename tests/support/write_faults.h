#pragma once
// Faults of the file system, put in place by tests: a folder that cannot be written (a read-only
// mount, a folder of another user) or a full disk, below a given folder. The system's own
// writers ask for them (platform/runtime/write_faults.h), and every SQLite connection a test
// opens goes through a file layer of the test support that meets them where the platform's
// layer would, so a test run as root (which the permission bits do not stop) meets the same
// failures a user does, with the same errno. A fault stays until lifted, across Worlds. The
// data folder's check at a World's start is not among them: it asks the system alone, so a test
// of it makes the folder read-only by its mode bits (support/permission_bits.h).
#include <filesystem>

namespace melvo::test {

// From now on a write below `folder` fails as the system fails it with `error`: EROFS or
// EACCES (nothing can be made or changed there; a file opens for reading only) or ENOSPC
// (nothing more can be written). 0 lifts the fault of that folder.
void injectWriteFault(const std::filesystem::path& folder, int error);
// Lifts every fault.
void clearWriteFaults();
// Puts the file layer under the SQLite connections opened from now on and registers the faults
// with the system's writers; done by every TestWorld and by injectWriteFault.
void installWriteFaultLayer();

}  // namespace melvo::test
