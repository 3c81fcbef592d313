#pragma once
// A data folder for a death test, in the threadsafe style (set here). In that style the child
// runs the test again from its start, in a process of its own, while the parent's World holds
// the parent's folder for its life (one process per data folder): the child takes a folder of its
// own beside it. The parent removes both when it ends; the child, which dies, removes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime/world.h"

namespace melvo::test {

// Sets the threadsafe style itself: whether this process is the child is read from the style.
class DeathTestSandbox {
 public:
  DeathTestSandbox()
      : child_((GTEST_FLAG_SET(death_test_style, "threadsafe"), ::testing::internal::InDeathTestChild())),
        base_(std::filesystem::temp_directory_path() /
              ("melvo-death-" + std::to_string(child_ ? ::getppid() : ::getpid()))) {}
  ~DeathTestSandbox() {
    std::error_code ec;
    if (!child_) std::filesystem::remove_all(base_, ec);
  }
  DeathTestSandbox(const DeathTestSandbox&) = delete;
  DeathTestSandbox& operator=(const DeathTestSandbox&) = delete;

  platform::WorldSetup options() const {
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.sandboxRoot = base_ / (child_ ? "child-" + std::to_string(::getpid()) : std::string("parent"));
    return options;
  }

 private:
  bool child_;
  std::filesystem::path base_;
};

}  // namespace melvo::test
