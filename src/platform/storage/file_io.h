#pragma once
// Small file helpers shared by the stores: whole-file reads and atomic replacement.
#include <filesystem>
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

// How far a write goes before it returns. Durable: the bytes reach the storage device
// (fsync) before the new file takes the old one's place, so even a power loss leaves the old
// content or the new one. Visible: the new file takes the old one's place at once and survives
// the process being killed (the kernel holds it), but only a later syncFile() makes it last
// through a power loss.
enum class WriteDurability { Durable, Visible };

// Replaces the file with `data` atomically: the bytes go to a temporary file in the same
// folder (created with `mode`), which is renamed over the target, so a reader sees the old
// content or the new one, never a part. Missing parent folders are created. On failure the
// temporary file is removed, the old file stays and false is returned.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read,
                         WriteDurability durability = WriteDurability::Durable);

// Flushes the file's bytes to the storage device; false when it cannot be opened or flushed.
bool syncFile(const std::filesystem::path& path);

// Creates the folder (and its parents) when missing; false when it cannot.
bool ensureDirectory(const std::filesystem::path& dir,
                     std::filesystem::perms mode = std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);

// What follows the last "/" of a path written as text (the whole text when there is none).
std::string lastPathComponent(const std::string& path);

}  // namespace melvo::platform::storage
