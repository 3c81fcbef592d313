/*
 * Creates a uniquely named temporary folder, builds a World in Deterministic mode on it and lends
 * both out by reference, so neither may be used after the BenchWorld is gone.
 */
#pragma once
// A real-mode World on a fresh temporary sandbox for a benchmark binary; the sandbox is removed
// when the benchmark ends.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/runtime/world.h"

namespace melvo::bench {

class BenchWorld {
 public:
  BenchWorld() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "melvo-bench-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it gets a writable, NUL-terminated copy, and
    // root_ takes the finished name from that.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      root_ = fs::temp_directory_path() / ("melvo-bench-" + std::to_string(::getpid()));
      std::error_code ec;
      fs::create_directories(root_, ec);
    } else {
      root_ = buf.data();
    }
    platform::WorldSetup o;
    o.mode = platform::WorldMode::Deterministic;
    o.sandboxRoot = root_;
    world_ = std::make_unique<platform::World>(o);
  }
  ~BenchWorld() {
    // Members are destroyed only after this body, so the World is ended here first, before its
    // folder is deleted.
    world_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  BenchWorld(const BenchWorld&) = delete;
  BenchWorld& operator=(const BenchWorld&) = delete;

  platform::World& world() { return *world_; }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<platform::World> world_;
};

}  // namespace melvo::bench
