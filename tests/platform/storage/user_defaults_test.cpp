/*
 * Checks that values stored through UserDefaults come back with their types, and at which moment
 * they reach the JSON file behind a suite. A test sets values on a shared suite object, then
 * either runs the world until idle and reads the file directly, or restarts the test world and
 * reads through UserDefaults again. Both views matter, because a value can be readable at once
 * while its write is still waiting. After a restart or reinstall the tests call standard() again
 * rather than use a reference obtained before it.
 */
#include "platform/storage/user_defaults.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "support/refused_json.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;

// Adds nothing of its own: the test world tw and the world() accessor come from test::WorldTest.
class UserDefaultsTest : public test::WorldTest {};

TEST_F(UserDefaultsTest, KeepsEveryValueKindAcrossARestart) {
  auto& d = UserDefaults::standard();
  EXPECT_FALSE(d.exists("ssid"));
  EXPECT_FALSE(d.get("ssid"));
  d.set("ssid", "did_v1_ABC");
  d.set("count", 42);
  d.set("ratio", 0.5);
  d.set("flag", true);
  d.set("nested", Value{{"a", Value::array({1, "two", nullptr})}});
  d.set("gone", 1);
  d.remove("gone");
  // Removing a key that was never set must be harmless and must not disturb the other values.
  d.remove("never-there");

  // No turn of the world is run before this, so the restart itself has to get the pending values
  // into the file.
  tw.restart();
  auto& again = UserDefaults::standard();
  EXPECT_EQ(again.get("ssid"), Value("did_v1_ABC"));
  // The type is checked apart from the number, because JSON values compare by number: 42 and 42.0
  // are equal, and a comparison alone would miss an integer that came back as a float.
  EXPECT_TRUE(again.get("count")->is_number_integer());
  EXPECT_EQ(again.integer("count"), 42);
  EXPECT_TRUE(again.get("ratio")->is_number_float());
  EXPECT_EQ(again.get("flag"), Value(true));
  EXPECT_EQ(again.get("nested"), (Value{{"a", Value::array({1, "two", nullptr})}}));
  EXPECT_FALSE(again.exists("gone"));
  EXPECT_TRUE(again.synchronize());
}

// Whether the file was written since markWritten: the mark is a trailing line end, which a
// write of the file does not leave.
void markWritten(const fs::path& file) {
  // An ASSERT in here ends only this helper, not the test that called it. The added line end is
  // white space to JSON, so the marked file still holds the same values.
  auto text = storage::readFile(file);
  ASSERT_TRUE(text);
  ASSERT_TRUE(storage::writeFileAtomically(file, *text + "\n"));
}
bool writtenSinceMark(const fs::path& file) {
  auto text = storage::readFile(file);
  // An unreadable file counts as not written and an empty one as written. The empty check must
  // come first, since back() on an empty string is undefined.
  return text && (text->empty() || text->back() != '\n');
}

// A plain value a key already holds is not written again; one equal in number but of another
// type, a changed one, or a structured one (its numbers may differ in type) is.
TEST_F(UserDefaultsTest, StoringTheHeldValueAgainWritesNothing) {
  auto& d = UserDefaults::standard();
  d.set("count", 1);
  d.set("flag", true);
  // The first write has to be finished before the mark is made: markWritten needs a file to read,
  // and a write still waiting would wipe the mark.
  world().runUntilIdle();
  markWritten(d.file());
  d.set("count", 1);
  d.set("flag", true);
  world().runUntilIdle();
  EXPECT_FALSE(writtenSinceMark(d.file()));

  struct Case {
    const char* what;
    Value value;
  };
  // The order matters, as each case is stored over the value the one before it left: 1, 1.0, "1",
  // 2, [1], [1] again, [1.0]. The fifth case therefore stores an equal list and still expects a
  // write.
  const Case cases[] = {{"a float equal to the integer", 1.0},
                        {"a text", "1"},
                        {"another integer", 2},
                        {"a list", Value::array({1})},
                        {"the same list", Value::array({1})},
                        {"the list with a float", Value::array({1.0})}};
  for (const auto& c : cases) {
    // Marked anew in each pass, because the write of the previous pass removed the mark.
    markWritten(d.file());
    d.set("count", c.value);
    world().runUntilIdle();
    EXPECT_TRUE(writtenSinceMark(d.file())) << c.what;
    auto written = storage::readJsonFile(d.file(), "test");
    ASSERT_TRUE(written) << c.what;
    // The texts are compared, not the values: 1 and 1.0 are equal as values but dump as "1" and
    // "1.0".
    EXPECT_EQ((*written)["count"].dump(), c.value.dump()) << c.what;
  }
}

// A value stored unhurried is not written at the end of its turn, yet nothing that a plain set
// would have kept is lost: the file takes it within the unhurried delay, with the next plain
// write, on synchronize(), when the World ends and when the process exits through exit().
TEST_F(UserDefaultsTest, AnUnhurriedValueReachesTheFileByEveryRoadAPlainOneDoes) {
  struct Case {
    const char* what;
    std::function<void(test::TestWorld&)> then;
  };
  const Case cases[] = {
      {"the delay passes", [](test::TestWorld& tw) { tw.world().advance(UserDefaults::kUnhurriedWriteSeconds); }},
      {"a plain value set in a later turn",
       [](test::TestWorld& tw) {
         tw.world().runUntilIdle();
         UserDefaults::standard().set("plain", 1);
         tw.world().runUntilIdle();
       }},
      {"synchronize", [](test::TestWorld&) { EXPECT_TRUE(UserDefaults::standard().synchronize()); }},
      {"the World ends", [](test::TestWorld& tw) { tw.restart(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from wiped defaults. Otherwise the "last" written by the case before would
    // still be in the file and the early check would fail.
    tw.reinstall();
    auto& d = UserDefaults::standard();
    // Gives the file something to hold, so that the early read below succeeds and the absence of
    // "last" means it is waiting, not that there is no file.
    d.set("first", 1);
    world().runUntilIdle();
    // Two values wait under one key. The later one, 8.5, must be both what is read and what is
    // written.
    d.setUnhurried("last", 7.5);
    d.setUnhurried("last", 8.5);
    EXPECT_EQ(d.number("last"), 8.5) << "read at once";
    world().runUntilIdle();
    auto early = storage::readJsonFile(d.file(), "test");
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->contains("last")) << "not written at the end of its turn";
    c.then(tw);
    auto written = storage::readJsonFile(UserDefaults::standard().file(), "test");
    ASSERT_TRUE(written);
    // The default 0.0 turns a missing key into a failed comparison instead of an exception.
    EXPECT_EQ(written->value("last", 0.0), 8.5);
  }
}

// A plain value set while an unhurried one waits is written at the end of its turn, with it.
TEST_F(UserDefaultsTest, APlainValueIsNotHeldBackByAnUnhurriedOne) {
  auto& d = UserDefaults::standard();
  d.setUnhurried("last", 7.5);
  // Ends the turn with 7.5 still waiting, so the plain value is set in a later turn and its write
  // must take the waiting one along.
  world().runUntilIdle();
  d.set("plain", 1);
  world().runUntilIdle();
  auto written = storage::readJsonFile(d.file(), "test");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->value("plain", 0), 1);
  EXPECT_EQ(written->value("last", 0.0), 7.5);
}

// A process that exits through exit() with an unhurried value waiting leaves it in the file.
TEST_F(UserDefaultsTest, AnUnhurriedValueIsWrittenWhenTheProcessExits) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer starts no thread in a forked child";
#endif
  const fs::path file = UserDefaults::standard().file();
  UserDefaults::standard().set("first", 1);
  world().runUntilIdle();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must end here; returning would run the rest of the tests a second time in the copied
  // process. std::exit is needed because it runs exit handlers and static destructors, which _exit
  // would skip.
  if (child == 0) {
    UserDefaults::standard().setUnhurried("last", 9.5);
    std::exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // False if a signal ended the child, so a crash during exit is reported here and not as a
  // missing value.
  ASSERT_TRUE(WIFEXITED(status));
  auto written = storage::readJsonFile(file, "test");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->value("last", 0.0), 9.5);
}

// Typed reads convert where they can: "12abc" gives its leading number 12, 2.75 is cut to 2 and
// not rounded to 3, and the integer 0 reads as the text "0". An object has no text form and counts
// as 0, and a missing key reads as no string or as false.
TEST_F(UserDefaultsTest, TypedReads) {
  auto& d = UserDefaults::standard();
  d.set("s", "12abc");
  d.set("yes", "YES");
  d.set("zero", 0);
  d.set("f", 2.75);
  d.set("obj", Value::object());
  EXPECT_EQ(d.string("s"), "12abc");
  EXPECT_EQ(d.string("zero"), "0");
  EXPECT_FALSE(d.string("obj"));
  EXPECT_FALSE(d.string("missing"));
  EXPECT_TRUE(d.boolean("yes"));
  EXPECT_FALSE(d.boolean("zero"));
  EXPECT_FALSE(d.boolean("missing"));
  EXPECT_EQ(d.integer("s"), 12);
  EXPECT_EQ(d.integer("f"), 2);
  EXPECT_EQ(d.integer("obj"), 0);
  EXPECT_DOUBLE_EQ(d.number("f"), 2.75);
}

TEST_F(UserDefaultsTest, SuitesAreSeparateFilesAndReinstallWipesTheStandardOne) {
  UserDefaults::standard().set("k", "standard");
  UserDefaults::appGroup().set("k", "group");
  EXPECT_NE(UserDefaults::standard().file(), UserDefaults::appGroup().file());
  EXPECT_EQ(UserDefaults::appGroup().get("k"), Value("group"));
  // Both suites write at the end of the turn, so the files can only be looked for after it.
  world().runUntilIdle();
  EXPECT_TRUE(fs::exists(tw.root() / "Library/Preferences/defaults.json"));
  EXPECT_TRUE(fs::exists(tw.root() / "SharedContainer/Library/Preferences/group.json"));

  tw.reinstall();
  EXPECT_FALSE(UserDefaults::standard().exists("k"));
}

TEST_F(UserDefaultsTest, AtomicWriteLeavesNoTemporaryFile) {
  auto& d = UserDefaults::standard();
  for (int i = 0; i < 20; ++i) {
    d.set("k" + std::to_string(i), i);
    // Run inside the loop so that the values are written in separate turns and not gathered into
    // one write.
    world().runUntilIdle();
  }
  // The file and its last good copy, nothing else.
  const fs::path lastGood = storage::lastGoodCopyOf(d.file());
  for (const auto& e : fs::directory_iterator(d.file().parent_path())) {
    EXPECT_TRUE(e.path() == d.file() || e.path() == lastGood) << "stray file " << e.path();
  }
}

TEST_F(UserDefaultsTest, DamagedFileStartsEmptyAndIsReplaced) {
  const fs::path file = UserDefaults::standard().file();
  UserDefaults::standard().set("a", 1);
  // Gets "a" written out first, so that no pending write can replace the damaged text put into the
  // file next.
  tw.restart();
  ASSERT_TRUE(storage::writeFileAtomically(file, "{ not json"));
  tw.restart();
  auto& d = UserDefaults::standard();
  EXPECT_FALSE(d.exists("a"));
  d.set("b", 2);
  tw.restart();
  EXPECT_EQ(UserDefaults::standard().get("b"), Value(2));
}

TEST_F(UserDefaultsTest, FileBeyondTheJsonReadersLimitsStartsEmpty) {
  const fs::path file = UserDefaults::standard().file();
  for (const auto& refused : test::refusedJsonTexts()) {
    // The refused text also carries the valid member "kept", so finding it afterwards would mean
    // the file was taken in part.
    ASSERT_TRUE(storage::writeFileAtomically(file, test::withMember(refused.text, R"("kept": 1)")));
    tw.restart();
    EXPECT_FALSE(UserDefaults::standard().exists("kept")) << refused.name;
    EXPECT_FALSE(UserDefaults::standard().exists("a")) << refused.name;
  }
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
  auto& d = UserDefaults::standard();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&d, t] {
      for (int i = 0; i < 25; ++i) d.set("t" + std::to_string(t) + "_" + std::to_string(i), i);
    });
  }
  // The threads use d by reference, so they must be finished before the restart. Their keys
  // differ, t0_0 to t3_24, which makes 4 x 25 = 100 entries; one lost update would show as a
  // smaller count.
  for (auto& th : threads) th.join();
  tw.restart();
  EXPECT_EQ(UserDefaults::standard().dictionaryRepresentation().size(), 100u);
}

}  // namespace
}  // namespace melvo::platform
