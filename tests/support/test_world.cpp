/*
 * Builds a World on a sandbox folder and can replace it with a new one on the same folder. The
 * constructor writes the chosen paths back into options_, which is what lets restart() and
 * reinstall() reuse them. Each replacement destroys the old World before touching the files or
 * building the next.
 */
#include "support/test_world.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "support/write_faults.h"

namespace melvo::test {

namespace {

std::filesystem::path makeTempRoot() {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "melvo-test-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable buffer with its own
  // terminator.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    ADD_FAILURE() << "cannot create a temporary sandbox under " << base;
    return base / "melvo-test-fallback";
  }
  return std::filesystem::path(buf.data());
}

std::filesystem::path sourceResources() {
  if (const char* env = std::getenv("MELVO_SOURCE_DIR"); env && *env) {
    return std::filesystem::path(env) / "resources";
  }
  // The build says where the sources are (the path __FILE__ gives may be relative).
  return std::filesystem::path(MELVO_TEST_SOURCE_DIR) / "resources";
}

}  // namespace

void advance(platform::World& world, double seconds) { platform::drivenLoop(world).advance(seconds); }

void shiftWallClock(platform::World& world, double seconds) {
  platform::WorldInternals::shiftWallClock(world, seconds);
}

TestWorld::TestWorld(platform::WorldSetup overrides) : options_(std::move(overrides)) {
  if (options_.sandboxRoot.empty()) {
    options_.sandboxRoot = makeTempRoot();
    // Only a folder created here is removed at the end; one the test supplied is left alone.
    ownsRoot_ = true;
  }
  if (options_.resourcesDir.empty()) options_.resourcesDir = sourceResources();
  // Before any connection opens, so that a fault a test puts later reaches every one.
  installWriteFaultLayer();
  world_ = std::make_unique<DrivenWorld>(options_);
}

TestWorld::~TestWorld() {
  // The World goes first, so that it is not still using the sandbox while the folder is deleted.
  world_.reset();
  if (ownsRoot_) {
    std::error_code ec;
    std::filesystem::remove_all(options_.sandboxRoot, ec);
  }
}

DrivenWorld& TestWorld::world() { return *world_; }

void TestWorld::restart() {
  // Without this reset, make_unique would build the new World while the old one was still alive on
  // the same sandbox.
  world_.reset();
  world_ = std::make_unique<DrivenWorld>(options_);
}

void TestWorld::reinstall() {
  world_.reset();
  std::error_code ec;
  for (const char* dir : {"Documents", "Library", "Caches"}) {
    std::filesystem::remove_all(options_.sandboxRoot / dir, ec);
  }
  world_ = std::make_unique<DrivenWorld>(options_);
}

}  // namespace melvo::test
