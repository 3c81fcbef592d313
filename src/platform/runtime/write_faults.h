#pragma once
// Where the system's own writers (the atomic file writes, a store's check of its file) ask
// whether a write below a path fails beyond what the file system itself says. Nothing answers
// in the SDK: only the test support registers a source (faults put on folders,
// tests/support/write_faults.h), so a test run as root, which the permission bits do not stop,
// meets the failures a user meets, with the same errno. SQLite's connections are not
// asked here: the test support puts its own file layer under them.
#include <filesystem>

namespace melvo::platform {

// The error a write below `path` meets (EROFS, EACCES, ENOSPC), or 0.
using WriteFaultSource = int (*)(const std::filesystem::path& path);

// Puts `source` in place for the process (nullptr removes it).
void registerWriteFaultSource(WriteFaultSource source);
// The registered source's answer for `path`; 0 when none is registered.
int writeFaultAt(const std::filesystem::path& path);

}  // namespace melvo::platform
