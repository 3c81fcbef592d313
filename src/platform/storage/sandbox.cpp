/*
 * Maps a root path to the private data folders and outside names to file names inside them. The
 * constructors only record two paths; each folder getter goes through ensure(), which checks the
 * disk on every call, so a folder deleted meanwhile is made again. The name checks are static and
 * share no state: confineName() decides, and the other two either fall back to a hash or refuse.
 */
#include "platform/storage/sandbox.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/crypto/digest.h"
#include "platform/runtime/resources.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"

namespace melvo::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDocumentsDir = "Documents";
constexpr std::string_view kLibraryDir = "Library";
constexpr std::string_view kCachesDir = "Caches";
constexpr std::string_view kSharedContainerDir = "SharedContainer";
constexpr std::size_t kMaxNameBytes = 255;

}  // namespace

Sandbox::Sandbox(World& world)
    : Sandbox(world.options().sandboxRoot.empty() ? defaultSandboxRoot() : world.options().sandboxRoot,
              world.options().resourcesDir.empty() ? defaultResourcesDir() : world.options().resourcesDir) {}

Sandbox::Sandbox(fs::path root, fs::path resources) : root_(std::move(root)), resources_(std::move(resources)) {}

Sandbox& Sandbox::current() { return World::current().service<Sandbox>(); }

// The path comes back even when the folder could not be made or changed, so callers notice a
// failure only on using it.
fs::path Sandbox::ensure(fs::path dir) const {
  // The data folders are the user's only: made so (their missing parents too), and a folder an
  // earlier version made readable by others loses those rights.
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    // Keeps only the owner's bits: 0755 becomes 0700, but 0555 becomes 0500.
    if ((st.st_mode & 077) != 0) ::chmod(dir.c_str(), st.st_mode & 0700);
  } else {
    storage::ensureDirectory(dir, storage::kPrivateFolderMode);
  }
  return dir;
}

fs::path Sandbox::documents() const { return ensure(root_ / kDocumentsDir); }
fs::path Sandbox::library() const { return ensure(root_ / kLibraryDir); }
fs::path Sandbox::caches() const { return ensure(root_ / kCachesDir); }
fs::path Sandbox::sharedContainer() const { return ensure(root_ / kSharedContainerDir); }

std::optional<std::string> Sandbox::confineName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) return std::nullopt;
  // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and be refused
  // as control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return std::nullopt;
  }
  return std::string(name);
}

std::string Sandbox::confineNameOrHash(std::string_view name) {
  if (auto ok = confineName(name)) return *ok;
  return crypto::sha1Hex(name);
}

// `dir` itself is neither checked nor created here.
std::optional<fs::path> Sandbox::fileIn(const fs::path& dir, std::string_view name) {
  auto ok = confineName(name);
  if (!ok) return std::nullopt;
  return dir / *ok;
}

}  // namespace melvo::platform
