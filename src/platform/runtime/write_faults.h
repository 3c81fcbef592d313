#pragma once
// Faults of the file system, put in place by tests: a folder that cannot be written (a
// read-only mount, a folder of another user) or a full disk, below a given folder. The
// system's own writers (the atomic file writes, SQLite's file layer, the data folder's check at
// start) ask here before they write, so a test run as root (which the permission bits do not
// stop) meets the same failures a user does, with the same errno.
#include <filesystem>

namespace melvo::platform {

// From now on a write below `folder` fails as the system fails it with `error`: EROFS or
// EACCES (nothing can be made or changed there; a file opens for reading only) or ENOSPC
// (nothing more can be written). 0 lifts the fault of that folder.
void injectWriteFault(const std::filesystem::path& folder, int error);
// Lifts every fault.
void clearWriteFaults();
// The fault put on `path` or a folder above it; 0 when none (at once when none was ever put).
int injectedWriteFault(const std::filesystem::path& path);

}  // namespace melvo::platform
