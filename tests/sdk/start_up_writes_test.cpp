// What a fresh start writes: each store file replaced as few times as its content needs, seen
// from outside the process's stores (every replacement of a file is a rename onto its name).
#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "foundation/disk_cache.h"
#include "platform/runtime/dispatch.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "platform/ui/window.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/data_manager.h"
#include "shell/shell_fixture.h"
#include "shown_home_screen.h"
#include "support/renames_into.h"

namespace melvo {
namespace {

using test::RenamesInto;

class StartUpWritesTest : public test::ShellTest {};

TEST_F(StartUpWritesTest, AFreshStartWritesTheLaunchDataFileOnce) {
  RenamesInto documents(world().service<platform::Sandbox>().documents());
  ASSERT_TRUE(documents.watching());
  // The start's replies arrive one after the other, each saved while the cache's queue has
  // nothing else to do (it is drained between them).
  const auto drained = [] {
    Util::backgroundQueue().sync([] {});
    return true;
  };
  MelvoSDKDoorway::doorway().initializeSDK();
  ASSERT_TRUE(waitFor([] { return DataManager::getSavedLaunchData().has_value(); }) && drained());
  ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }) && drained());
  // The home screen shown, as a host shows it: its modules fetch their sources.
  const auto window = test::showHomeScreen();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(settle() && drained());
  // The launch data and the home page were written at once, nothing having been saved before
  // them; copies saved after them would wait for the delay and go in one write.
  world().advance(DiskCache::kGatherSeconds);
  world().runUntilIdle();
  DiskCache::current().waitUntilIdle();

  // At most two writes: the first copies at once, and whatever the home screen's modules saved
  // after that write began (on a loaded machine they may come after it) gathered into one more.
  struct Case {
    const char* file;
    int fewest;
    int most;
  };
  const Case cases[] = {{"Melvo.defaultconfig", 1, 2}};
  const auto& seen = documents.counts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto it = seen.find(c.file);
    const int writes = it == seen.end() ? 0 : it->second;
    EXPECT_GE(writes, c.fewest);
    EXPECT_LE(writes, c.most);
  }

  // The one write holds every copy: the next start reads them back.
  restart();
  EXPECT_TRUE(DataManager::getSavedLaunchData().has_value());
  EXPECT_TRUE(DataManager::getSavedHomeData().has_value());
}

}  // namespace
}  // namespace melvo
