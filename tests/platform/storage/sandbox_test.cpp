#include "platform/storage/sandbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crypto/digest.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;

class SandboxTest : public test::WorldTest {};

TEST_F(SandboxTest, FoldersLiveUnderTheRootAndExistWhenAskedFor) {
  auto& sb = Sandbox::current();
  EXPECT_EQ(sb.root(), tw.root());
  EXPECT_EQ(sb.documents(), tw.root() / "Documents");
  EXPECT_TRUE(fs::is_directory(tw.root() / "Documents"));
  EXPECT_EQ(sb.library(), tw.root() / "Library");
  EXPECT_EQ(sb.caches(), tw.root() / "Caches");
  EXPECT_TRUE(fs::is_directory(sb.sharedContainer()));
  EXPECT_EQ(sb.resources(), tw.options().resourcesDir);
  // The same World answers with the same instance.
  EXPECT_EQ(&sb, &world().service<Sandbox>());
}

mode_t sandboxModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The sandbox's folders are the user's only whatever the umask: made so with their missing
// parents, and an earlier version's folders readable by others made private; a folder above the
// sandbox that was already there keeps its mode.
TEST(SandboxModes, FoldersAreTheUsersOnlyWhateverTheUmask) {
  const fs::path scratch = fs::temp_directory_path() / ("melvo-sandbox-modes-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::permissions(scratch, fs::perms(0755));
  const fs::path root = scratch / "missing" / "parents" / "sandbox";
  const mode_t umask = ::umask(0);
  {
    WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.sandboxRoot = root;
    test::TestWorld tw(options);
    fs::permissions(root / "Library", fs::perms(0755));  // as an earlier version left it
    auto& sb = Sandbox::current();
    for (const fs::path& dir : {sb.documents(), sb.library(), sb.caches(), sb.sharedContainer()}) {
      SCOPED_TRACE(dir.string());
      EXPECT_EQ(sandboxModeOf(dir), 0700u);
    }
    for (const fs::path& dir : {scratch / "missing", scratch / "missing" / "parents", root}) {
      EXPECT_EQ(sandboxModeOf(dir), 0700u) << dir;
    }
  }
  ::umask(umask);
  EXPECT_EQ(sandboxModeOf(scratch), 0755u);
  fs::remove_all(scratch);
}

TEST(SandboxConfinement, AcceptsOnlyOnePlainComponent) {
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {"artwork_123.jpg", true},
      {"Melvo.defaultconfig", true},
      {"...", true},  // an odd but plain name
      {"..hidden", true},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.lrc", true},  // unicode is fine
      {"", false},
      {".", false},
      {"..", false},
      {"../etc/passwd", false},
      {"a/b", false},
      {"/abs", false},
      {"dir/", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"line\nbreak", false},
      {"tab\there", false},
      {"bell\x07", false},
      {"del\x7f", false},
      {std::string(255, 'x'), true},
      {std::string(256, 'x'), false},
  };
  for (const auto& c : cases) {
    auto got = Sandbox::confineName(c.name);
    EXPECT_EQ(got.has_value(), c.accepted) << "name: " << c.name;
    if (got) {
      EXPECT_EQ(*got, c.name);
    }
    const std::string safe = Sandbox::confineNameOrHash(c.name);
    EXPECT_EQ(safe, c.accepted ? c.name : crypto::sha1Hex(c.name));
    EXPECT_TRUE(Sandbox::confineName(safe)) << "hashed stand-in must itself be acceptable";
  }
}

TEST(SandboxConfinement, FileInStaysInTheFolder) {
  const fs::path dir = "/sandbox/Documents";
  EXPECT_EQ(Sandbox::fileIn(dir, "song.mp3"), dir / "song.mp3");
  EXPECT_FALSE(Sandbox::fileIn(dir, "../Library/x"));
  EXPECT_FALSE(Sandbox::fileIn(dir, "/etc/passwd"));  // would replace the folder when joined
}

}  // namespace
}  // namespace melvo::platform
