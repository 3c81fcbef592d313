// A file replaced atomically from bytes handed over in pieces: the file holds all of them once
// committed, the old content until then, and no temporary file is left whatever happens.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/file_io.h"
#include "support/log_capture.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;
using storage::AtomicFileWriter;
using storage::WriteDurability;

class AtomicFileWriterTest : public test::WorldTest {
 protected:
  fs::path dir() { return tw.root() / "Documents" / "pieces"; }
  // The names in the folder but the target's: a temporary file left behind shows here.
  std::vector<std::string> othersBeside(const fs::path& target) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
      if (entry.path().filename() != target.filename()) out.push_back(entry.path().filename().string());
    }
    return out;
  }
};

TEST_F(AtomicFileWriterTest, PiecesBecomeTheFileOnlyOnCommit) {
  const std::string big(300000, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    bool commit;
    WriteDurability durability;
    bool startOut = false;  // the device's write started after each piece
  };
  const Case cases[] = {
      {"no piece", {}, true, WriteDurability::Durable},
      {"one piece", {"whole"}, true, WriteDurability::Durable},
      {"pieces with an empty one", {"a", "", "bc", big, "end"}, true, WriteDurability::Durable},
      {"pieces, visible only", {"v1", "v2"}, true, WriteDurability::Visible},
      {"pieces never committed", {"lost", big}, false, WriteDurability::Durable},
      {"pieces started out as they come", {big, "", "mid", big, "tail"}, true, WriteDurability::Durable, true},
      {"pieces started out, never committed", {big, "lost"}, false, WriteDurability::Durable, true},
  };
  const fs::path target = dir() / "file";
  ASSERT_TRUE(storage::writeFileAtomically(target, "old"));
  std::string expected = "old";
  for (const Case& c : cases) {
    {
      AtomicFileWriter writer(target, fs::perms::owner_read | fs::perms::owner_write);
      ASSERT_TRUE(writer.ok()) << c.what;
      std::string whole;
      for (const std::string& piece : c.pieces) {
        writer.append(piece);
        if (c.startOut) writer.startWriteOut();
        whole += piece;
      }
      EXPECT_TRUE(writer.ok()) << c.what;
      EXPECT_EQ(storage::readFile(target), expected) << c.what << ": nothing shows before the commit";
      if (c.commit) {
        EXPECT_TRUE(writer.commit(c.durability)) << c.what;
        expected = whole;
      }
    }
    EXPECT_EQ(storage::readFile(target), expected) << c.what;
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << c.what;
    EXPECT_TRUE(othersBeside(target).empty()) << c.what;
  }
}

TEST_F(AtomicFileWriterTest, FailedCommitKeepsWhatStandsAndLeavesNoTemporaryFile) {
  // A folder in the file's place cannot be replaced by a file: the folder and what it holds stay.
  const fs::path target = dir() / "folder";
  fs::create_directories(target / "inside");
  {
    AtomicFileWriter writer(target, fs::perms::owner_read | fs::perms::owner_write);
    writer.append("bytes");
    EXPECT_FALSE(writer.commit(WriteDurability::Durable));
    EXPECT_FALSE(writer.commit(WriteDurability::Durable)) << "a writer commits once";
  }
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_TRUE(othersBeside(target).empty());
  // A folder that cannot be made: nothing opens, nothing is written.
  const fs::path blocked = dir() / "plain" / "file";
  ASSERT_TRUE(storage::writeFileAtomically(dir() / "plain", "a file, not a folder"));
  AtomicFileWriter writer(blocked, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(writer.ok());
  writer.append("bytes");
  EXPECT_FALSE(writer.commit(WriteDurability::Durable));
  EXPECT_EQ(storage::readFile(dir() / "plain"), "a file, not a folder");
}

}  // namespace
}  // namespace melvo::platform

namespace melvo::platform::storage {
namespace {

// A store's failed write is said once per cause: the same cause in the system's words alone and
// with SQLite's words beside them (a seed copy and a statement meeting one full disk) is one; a
// new cause is said again.
TEST(StoreWriteFailureReport, OneCauseInTwoWordingsIsSaidOnce) {
  test::TestWorld tw;
  LogCapture log;
  reportStoreWriteFailure("library.db", "myLibrary.sql", "No space left on device");
  reportStoreWriteFailure("library.db", "myLibrary.sql", "No space left on device (database or disk is full)");
  reportStoreWriteFailure("library.db", "myLibrary.sql", "Read-only file system");
  std::vector<std::string> said;
  for (const auto& entry : log.entries()) {
    if (entry.domain == "library.db") said.push_back(entry.message);
  }
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("No space left on device"), std::string::npos);
  EXPECT_NE(said[1].find("Read-only file system"), std::string::npos);
}

}  // namespace
}  // namespace melvo::platform::storage
