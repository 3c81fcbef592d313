// File logs.
#include "foundation/diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/storage/sandbox.h"
#include "platform/storage/user_defaults.h"
#include "support/test_world.h"

namespace melvo {
namespace {

std::string read(const std::string& name) {
  std::ifstream in(platform::Sandbox::current().documents() / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileLogTest : public test::WorldTest {};

TEST_F(FileLogTest, CrashLogIsCreatedThenAppendedInCallOrder) {
  Util_n::writeCrashSystemToLogFile("first");
  Util_n::writeCrashSystemToLogFile("second");
  EXPECT_EQ(read(Util_n::kCrashLogFile), "");  // queued on the main queue
  world().runUntilIdle();
  // 2026-01-01T00:00:00Z on the virtual clock, UTC, 12-hour clock.
  EXPECT_EQ(read(Util_n::kCrashLogFile), "time = 12:00:00:000, first\ntime = 12:00:00:000, second\n");
  world().advance(3723.25);
  Util_n::writeCrashSystemToLogFile("third");
  world().runUntilIdle();
  EXPECT_NE(read(Util_n::kCrashLogFile).find("time = 01:02:03:250, third\n"), std::string::npos);
}

TEST_F(FileLogTest, AdAndPersistentLogsWriteOnlyWhileSwitchedOn) {
  Util_n::writeAdSystemToLogFile("off");
  Util_n::writePersistentLog("off");
  world().runUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::current().documents() / Util_n::kAdLogFile));
  EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::current().documents() / Util_n::kPersistentLogFile));
  platform::UserDefaults::standard().set(Util_n::kPersistentLoggingKey, Util_n::kPersistentLoggingOn);
  Util_n::writeAdSystemToLogFile("on");
  Util_n::writePersistentLog("on");
  world().runUntilIdle();
  EXPECT_EQ(read(Util_n::kAdLogFile), "time = 12:00:00:000, on\n");
  EXPECT_EQ(read(Util_n::kPersistentLogFile), "time = 12:00:00:000, on\n");
}

}  // namespace
}  // namespace melvo
