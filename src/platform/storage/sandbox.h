#pragma once
// The install's sandbox: Documents/, Library/, Caches/ and a shared container below the
// World's sandbox root, and the read-only resources folder. Folders are created on first use,
// private to the user (0700, whatever the umask, the root and any missing parent too); one
// found readable by others is made private.
//
// File names that come from outside data (server records, deep links, user text) must pass
// confineName() before they are joined to a folder: only one plain path component is accepted,
// so the file always stays in the folder it was meant for.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace melvo::platform {

class World;

class Sandbox {
 public:
  explicit Sandbox(World& world);
  // A sandbox on explicit folders (tools and tests that run without a World).
  Sandbox(std::filesystem::path root, std::filesystem::path resources);

  // The current World's sandbox.
  static Sandbox& current();

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path documents() const;
  std::filesystem::path library() const;
  std::filesystem::path caches() const;
  // The app-group container shared with the host (its own Library/ below it).
  std::filesystem::path sharedContainer() const;
  // Read-only: never written by the system.
  const std::filesystem::path& resources() const { return resources_; }

  // `name` when it is one plain path component: non-empty, not "." or "..", no "/" or "\",
  // no NUL or other control character, at most 255 bytes. Anything else: nullopt.
  static std::optional<std::string> confineName(std::string_view name);
  // `name` when confineName() accepts it, else the 40 hex digits of its SHA-1: a stable,
  // harmless stand-in, so the same outside name always maps to the same file.
  static std::string confineNameOrHash(std::string_view name);
  // dir / name for an acceptable name, else nullopt.
  static std::optional<std::filesystem::path> fileIn(const std::filesystem::path& dir, std::string_view name);

 private:
  std::filesystem::path ensure(std::filesystem::path dir) const;

  std::filesystem::path root_;
  std::filesystem::path resources_;
};

}  // namespace melvo::platform
