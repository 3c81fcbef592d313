#include "platform/storage/secure_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/runtime/resources.h"
#include "platform/storage/file_io.h"
#include "support/permission_bits.h"
#include "support/refused_json.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;

class SecureStoreTest : public test::WorldTest {};

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// The data folder of this test program when no sandbox is named (keyed by the program's path).
std::string ownFolder() { return dataFolderKeyOf(fs::read_symlink("/proc/self/exe")); }

// A host that names no sandbox keeps its secrets with the rest of its data, in the user's data
// folder and private to the user, never in the folder it was started from.
TEST(SecureStoreDefaultPlaceTest, SecretsGoToTheUsersDataFolderNotTheWorkingFolder) {
  const fs::path scratch = fs::temp_directory_path() / ("melvo-secure-default-" + std::to_string(::getpid()));
  fs::create_directories(scratch / "data");
  fs::create_directories(scratch / "started-here");
  const fs::path previousFolder = fs::current_path();
  const char* previousData = std::getenv("XDG_DATA_HOME");
  const std::string keptData = previousData ? previousData : "";
  ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  fs::current_path(scratch / "started-here");
  {
    WorldSetup options;  // no sandboxRoot, no secureStoreDir
    options.mode = platform::WorldMode::Deterministic;
    World world(options);
    EXPECT_TRUE(SecureStore::current().setString("token", "secret"));
    EXPECT_EQ(world.options().sandboxRoot, scratch / "data" / ownFolder() / "melvo");
  }
  fs::current_path(previousFolder);
  if (previousData) ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");

  const fs::path keychain = scratch / "data" / ownFolder() / "melvo" / "Keychain";
  EXPECT_TRUE(fs::exists(keychain / SecureStore::kFileName));
  EXPECT_EQ(modeOf(keychain), 0700u);
  EXPECT_EQ(modeOf(keychain / SecureStore::kFileName), 0600u);
  EXPECT_FALSE(fs::exists(scratch / "started-here" / "Keychain"));
  fs::remove_all(scratch);
}

// A file the store may not read (mode 000) is a permission problem, not damage: it stays where
// it is, untouched, the last good copy is read meanwhile, and nothing is written over it.
TEST_F(SecureStoreTest, AFileThatCannotBeReadForItsPermissionsIsLeftAlone) {
  const fs::path dir = world().options().sandboxRoot / "locked-keychain";
  {
    SecureStore store(dir, [] { return 0.0; });
    ASSERT_TRUE(store.setString("id", "older"));
    ASSERT_TRUE(store.setString("id", "newest"));
  }
  const fs::path file = dir / SecureStore::kFileName;
  const auto newest = storage::readFile(file);
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  {
    test::PermissionBitsHold bits;
    if (!bits.held()) GTEST_SKIP() << "cannot make the permission bits hold here";
    SecureStore store(dir, [] { return 0.0; });
    EXPECT_EQ(store.string("id"), "older");
    EXPECT_FALSE(store.setString("id", "written over"));
  }
  EXPECT_EQ(modeOf(file), 0u);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(storage::readFile(file), newest);
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().string().find(storage::kDamagedFileSuffix), std::string::npos) << entry.path();
  }
}

TEST_F(SecureStoreTest, StringItemsSurviveRestartAndReinstall) {
  auto& s = SecureStore::current();
  EXPECT_FALSE(s.string("id"));
  EXPECT_TRUE(s.setString("id", "did_v1_X"));
  EXPECT_TRUE(s.setString("old_id", "y"));
  EXPECT_TRUE(s.setString("id", "did_v1_Z"));  // replaces
  EXPECT_TRUE(s.remove("old_id"));
  EXPECT_FALSE(s.remove("old_id"));

  tw.restart();
  EXPECT_EQ(SecureStore::current().string("id"), "did_v1_Z");
  tw.reinstall();
  EXPECT_EQ(SecureStore::current().string("id"), "did_v1_Z");
  EXPECT_FALSE(SecureStore::current().string("old_id"));
}

// The text an item already holds is not written again (a trailing line end put into the file
// stays), a changed one is.
TEST_F(SecureStoreTest, SettingTheHeldTextAgainWritesNothing) {
  auto& s = SecureStore::current();
  ASSERT_TRUE(s.setString("id", "did_v1_X"));
  auto text = storage::readFile(s.file());
  ASSERT_TRUE(text);
  ASSERT_TRUE(storage::writeFileAtomically(s.file(), *text + "\n"));
  EXPECT_TRUE(s.setString("id", "did_v1_X"));
  EXPECT_EQ(storage::readFile(s.file()), *text + "\n");
  EXPECT_TRUE(s.setString("id", "did_v1_Y"));
  EXPECT_NE(storage::readFile(s.file())->back(), '\n');
  tw.restart();
  EXPECT_EQ(SecureStore::current().string("id"), "did_v1_Y");
}

// Records kept as JSON text and the store's own file are read back through the reader of
// outside JSON: text after a NUL byte or nesting past the limit reads as absent.
TEST_F(SecureStoreTest, JsonBeyondTheReadersLimitsReadsAsAbsent) {
  auto& s = SecureStore::current();
  s.setString("record", R"({"id": 1})");
  EXPECT_EQ(s.json("record"), (Value{{"id", 1}}));
  s.setString("record", "");
  EXPECT_FALSE(s.json("record"));
  EXPECT_FALSE(s.json("missing"));
  for (const auto& refused : test::refusedJsonTexts()) {
    s.setString("record", refused.text);
    EXPECT_FALSE(s.json("record")) << refused.name;
  }

  const fs::path file = s.file();
  for (const auto& refused : test::refusedJsonTexts()) {
    ASSERT_TRUE(storage::writeFileAtomically(file, test::withMember(refused.text, R"("strings": {"id": "x"})")));
    tw.restart();
    EXPECT_FALSE(SecureStore::current().string("id")) << refused.name;
  }
}

TEST_F(SecureStoreTest, LivesOutsideDocumentsReadableByTheOwnerOnly) {
  auto& s = SecureStore::current();
  s.setString("k", "secret");
  EXPECT_EQ(s.file().parent_path(), tw.root() / "Keychain");
  EXPECT_EQ(modeOf(s.file()), 0600u);
  EXPECT_EQ(modeOf(s.file().parent_path()), 0700u);
}

TEST(SecureStoreOptions, HonoursTheConfiguredFolder) {
  const fs::path dir = fs::temp_directory_path() / ("melvo-keychain-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    WorldSetup o;
    o.mode = platform::WorldMode::Deterministic;
    o.secureStoreDir = dir;
    test::TestWorld tw(o);
    SecureStore::current().setString("k", "v");
    EXPECT_EQ(SecureStore::current().file().parent_path(), dir);
    EXPECT_TRUE(fs::exists(dir / SecureStore::kFileName));
  }
  fs::remove_all(dir);
}

TEST_F(SecureStoreTest, GenericPasswordsNewestFirst) {
  auto& s = SecureStore::current();
  const auto none = crypto::ByteView{};
  ASSERT_TRUE(s.addPassword("svc", "alice", none, true));
  world().advance(10);
  ASSERT_TRUE(s.addPassword("svc", "bob", crypto::asBytes("pw"), true));
  world().advance(10);
  ASSERT_TRUE(s.addPassword("other", "carol", none, false));
  EXPECT_FALSE(s.addPassword("svc", "alice", none, true)) << "duplicate add is refused";

  auto items = s.passwords({.service = "svc"});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].account, "bob");
  EXPECT_EQ(items[0].passwordString(), "pw");
  EXPECT_TRUE(items[0].synchronizable);
  EXPECT_EQ(items[1].account, "alice");
  EXPECT_GT(items[0].modificationDate, items[1].modificationDate);

  // An update makes alice the newest.
  world().advance(10);
  EXPECT_TRUE(s.updatePassword("svc", "alice", crypto::asBytes("new"), true));
  EXPECT_FALSE(s.updatePassword("svc", "nobody", none, true));
  items = s.passwords({.synchronizable = true});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].account, "alice");
  EXPECT_EQ(items[0].passwordString(), "new");

  tw.restart();
  auto& again = SecureStore::current();
  items = again.passwords();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].account, "alice");
  EXPECT_EQ(items[0].passwordString(), "new");
  EXPECT_EQ(again.removePasswords({.account = "bob"}), 1u);
  EXPECT_EQ(again.passwords({.service = "svc"}).size(), 1u);
}

TEST_F(SecureStoreTest, EqualDatesKeepTheLaterChangeFirst) {
  auto& s = SecureStore::current();
  s.addPassword("svc", "first", {}, true);
  s.addPassword("svc", "second", {}, true);  // same virtual second
  auto items = s.passwords();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].account, "second");
  tw.restart();
  EXPECT_EQ(SecureStore::current().passwords()[0].account, "second");
}

}  // namespace
}  // namespace melvo::platform
