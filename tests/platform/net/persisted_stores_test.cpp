// The preferences and the cookie stores write their changes together once per turn of the main
// loop, off the main loop. What reaches the disk: everything at the end of a turn, everything
// when the World ends or the process exits through exit(), and after a crash (the process
// killed) the state of the last turn that ended, in a whole file.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/cookie_storage.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "support/child_sandbox.h"
#include "support/test_child.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSite = "https://example.com/";

std::vector<std::string> cookieNames() {
  std::vector<std::string> out;
  for (const auto& c : CookieStorage::shared().all()) out.push_back(c.name);
  return out;
}

void changeBoth(const std::string& name) {
  UserDefaults::standard().set(name, name);
  CookieStorage::shared().setFromResponse({name + "=1; Max-Age=3600"}, kSite);
}

class CoalescedWritesTest : public test::WorldTest {};

TEST_F(CoalescedWritesTest, ChangesOfATurnReachTheDiskTogetherWhenItEnds) {
  const fs::path prefs = UserDefaults::standard().file();
  const fs::path cookies = Sandbox::current().library() / "Cookies" / CookieStorage::kSharedFileName;
  for (const char* name : {"a", "b", "c"}) changeBoth(name);
  EXPECT_FALSE(fs::exists(prefs)) << "nothing is written during the turn";
  EXPECT_FALSE(fs::exists(cookies));

  world().runUntilIdle();
  auto written = storage::readJsonFile(prefs, "test");
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, (Value{{"a", "a"}, {"b", "b"}, {"c", "c"}}));
  auto cookieFile = storage::readFile(cookies);
  ASSERT_TRUE(cookieFile);
  for (const char* name : {"\"a\"", "\"b\"", "\"c\""}) EXPECT_NE(cookieFile->find(name), std::string::npos) << name;

  // synchronize() does not wait for the turn.
  UserDefaults::standard().set("d", 4);
  EXPECT_TRUE(UserDefaults::standard().synchronize());
  EXPECT_EQ(storage::readJsonFile(prefs, "test")->value("d", 0), 4);
}

// A child process changes both stores, then ends as `end` says; the parent reads the install
// back in a World of its own.
class ChildProcessTest : public test::ChildSandboxTest {
 protected:
  // Runs `body` in a child with a World of its own on the install (never returning into the
  // test runner) and answers the child's wait status.
  int inChild(const std::function<void()>& body) {
    if (test::inTestChild()) {
      // Left alive on purpose: an exit() does not end the World. Held by a static, so the leak
      // check at exit sees it reachable.
      static World* world = nullptr;
      world = new World(options());
      body();
      ::_exit(0);
    }
    return startAndWait();
  }
};

TEST_F(ChildProcessTest, AKilledProcessKeepsWhatItsEndedTurnsChangedInWholeFiles) {
  const int status = inChild([] {
    changeBoth("kept");
    drivenLoop(World::current()).runUntilIdle();
    changeBoth("lost");
    ::kill(::getpid(), SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  test::TestWorld again(options());
  EXPECT_EQ(UserDefaults::standard().get("kept"), Value("kept"));
  EXPECT_FALSE(UserDefaults::standard().exists("lost")) << "changed in a turn that never ended";
  EXPECT_EQ(cookieNames(), std::vector<std::string>{"kept"});
}

// synchronize() and a secure-store change return without waiting for the storage device, but
// what they wrote is in place: a process killed at once, mid-turn, keeps it.
TEST_F(ChildProcessTest, AKilledProcessKeepsWhatSynchronizeAndTheSecureStoreReturnedFor) {
  const int status = inChild([] {
    UserDefaults::standard().set("synchronized", 1);
    if (!UserDefaults::standard().synchronize()) ::_exit(3);
    if (!SecureStore::current().setString("token", "kept")) ::_exit(4);
    UserDefaults::standard().set("afterwards", 2);
    ::kill(::getpid(), SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  test::TestWorld again(options());
  EXPECT_EQ(UserDefaults::standard().get("synchronized"), Value(1));
  EXPECT_FALSE(UserDefaults::standard().exists("afterwards")) << "changed after the synchronize, in a turn that never ended";
  EXPECT_EQ(SecureStore::current().string("token"), std::optional<std::string>("kept"));
}

TEST_F(ChildProcessTest, AProcessExitingWithItsWorldAliveKeepsEveryChange) {
  const int status = inChild([] {
    changeBoth("first");
    drivenLoop(World::current()).runUntilIdle();
    changeBoth("second");
    std::exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  test::TestWorld again(options());
  EXPECT_EQ(UserDefaults::standard().get("first"), Value("first"));
  EXPECT_EQ(UserDefaults::standard().get("second"), Value("second"));
  EXPECT_EQ(cookieNames(), (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace melvo::platform
