// The JSON stores (user defaults, the secure store) with their file damaged at start or during a
// run: what a damaged file held is set aside, never written over; at start the store goes on
// from its last good copy (the file the last write replaced), else empty, with new values that
// last; damage met during a run loses nothing that memory holds. A process killed at any moment
// of a write leaves the file and its last good copy whole.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/runtime/json_reader.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
#include "support/child_sandbox.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;

class JsonStoreDamageTest : public test::WorldTest {};

// One store seen the same way: where its file is, a write and a read of one text value.
struct StoreAccess {
  const char* name;
  std::function<fs::path()> file;
  std::function<bool(const std::string&, const std::string&)> set;  // true: the write was made
  std::function<std::optional<std::string>(const std::string&)> get;
};

std::vector<StoreAccess> stores(test::TestWorld& tw) {
  return {
      {"user defaults", [] { return UserDefaults::standard().file(); },
       [&tw](const std::string& k, const std::string& v) {
         UserDefaults::standard().set(k, v);
         tw.world().runUntilIdle();
         return UserDefaults::standard().synchronize();
       },
       [](const std::string& k) { return UserDefaults::standard().string(k); }},
      {"secure store", [] { return SecureStore::current().file(); },
       [](const std::string& k, const std::string& v) { return SecureStore::current().setString(k, v); },
       [](const std::string& k) { return SecureStore::current().string(k); }},
  };
}

// Damage done to the file between two runs.
struct Damage {
  const char* name;
  std::function<void(const fs::path&)> apply;
};

// One byte of the file changed where it lies (the same file, as a failing disk changes it).
void flipAByteInPlace(const fs::path& f) {
  std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(io) << f;
  char first = 0;
  io.read(&first, 1);
  io.seekp(0);
  io.put(static_cast<char>(first ^ 0x5A));
  ASSERT_TRUE(io) << f;
}

const Damage kDamages[] = {
    {"a flipped byte", flipAByteInPlace},
    {"cut in half", [](const fs::path& f) {
       const std::string text = *storage::readFile(f);
       ASSERT_TRUE(storage::writeFileAtomically(f, text.substr(0, text.size() / 2)));
     }},
    {"a folder in its place", [](const fs::path& f) {
       fs::remove(f);
       fs::create_directories(f / "inside");
     }},
};

// Runs `body` for every damage and store with the store's file and the name the file is set
// aside under (nothing there before, removed after).
void forEveryDamageAndStore(
    test::TestWorld& tw,
    const std::function<void(const Damage&, const StoreAccess&, const fs::path& file, const fs::path& aside)>& body) {
  for (const Damage& damage : kDamages) {
    for (const StoreAccess& store : stores(tw)) {
      SCOPED_TRACE(std::string(store.name) + ", " + damage.name);
      const fs::path file = store.file();
      const fs::path aside = file.string() + storage::kDamagedFileSuffix;
      fs::remove_all(aside);
      body(damage, store, file, aside);
      fs::remove_all(aside);
    }
  }
}

bool isFolderInPlace(const Damage& damage) { return std::string(damage.name) == "a folder in its place"; }

TEST_F(JsonStoreDamageTest, DamagedAtStartIsSetAsideAndTheStoreStartsEmpty) {
  forEveryDamageAndStore(tw, [this](const Damage& damage, const StoreAccess& store, const fs::path& file,
                                    const fs::path& aside) {
    ASSERT_TRUE(store.set("kept", "before"));
    tw.restart();
    const bool folder = isFolderInPlace(damage);
    damage.apply(file);
    const auto damagedBytes = folder ? std::nullopt : storage::readFile(file);
    tw.restart();
    EXPECT_FALSE(store.get("kept"));
    // Set aside as it was, not deleted and not written over.
    ASSERT_TRUE(fs::exists(aside));
    if (folder) {
      EXPECT_TRUE(fs::is_directory(aside / "inside"));
    } else {
      EXPECT_EQ(storage::readFile(aside), damagedBytes);
    }
    EXPECT_TRUE(store.set("after", "1"));
    tw.restart();
    EXPECT_EQ(store.get("after"), "1");
    EXPECT_TRUE(fs::is_regular_file(file));
  });
}

// Each write keeps the file it replaces as the last good copy: damaged at start, the file is set
// aside as it was and the store goes on from that copy (the values of every write but the last),
// put back in the file's place. Every case is tried and reported.
TEST_F(JsonStoreDamageTest, DamagedAtStartFallsBackToTheLastGoodCopy) {
  forEveryDamageAndStore(tw, [this](const Damage& damage, const StoreAccess& store, const fs::path& file,
                                    const fs::path& aside) {
    // A store of its own in every case.
    fs::remove_all(file);
    fs::remove(storage::lastGoodCopyOf(file));
    tw.restart();
    for (int n = 1; n <= 60; ++n) EXPECT_TRUE(store.set("key " + std::to_string(n), damage.name));
    EXPECT_TRUE(store.set("last", "1"));
    tw.restart();
    const bool folder = isFolderInPlace(damage);
    damage.apply(file);
    const auto damagedBytes = folder ? std::nullopt : storage::readFile(file);
    tw.restart();
    int kept = 0;
    for (int n = 1; n <= 60; ++n) kept += store.get("key " + std::to_string(n)) == damage.name ? 1 : 0;
    EXPECT_EQ(kept, 60) << "keys read back from the last good copy";
    EXPECT_FALSE(store.get("last")) << "the last write is not in the copy";
    // Set aside as it was, and made again from the copy, which stays.
    ASSERT_TRUE(fs::exists(aside));
    if (folder) {
      EXPECT_TRUE(fs::is_directory(aside / "inside"));
    } else {
      EXPECT_EQ(storage::readFile(aside), damagedBytes);
    }
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(storage::readFile(file), storage::readFile(storage::lastGoodCopyOf(file)));
    EXPECT_TRUE(store.set("after", "1"));
    tw.restart();
    EXPECT_EQ(store.get("after"), "1");
    EXPECT_EQ(store.get("key 60"), damage.name);
  });
}

// A last good copy that does not read either is never taken: the store starts empty, the file
// set aside, the copy left as it is.
TEST_F(JsonStoreDamageTest, ACopyThatDoesNotReadIsNotTaken) {
  for (const StoreAccess& store : stores(tw)) {
    SCOPED_TRACE(store.name);
    EXPECT_TRUE(store.set("first", "1"));
    EXPECT_TRUE(store.set("second", "2"));
    tw.restart();
    const fs::path file = store.file();
    const fs::path copy = storage::lastGoodCopyOf(file);
    flipAByteInPlace(file);
    flipAByteInPlace(copy);
    const auto copyBytes = storage::readFile(copy);
    tw.restart();
    EXPECT_FALSE(store.get("first"));
    EXPECT_FALSE(store.get("second"));
    EXPECT_TRUE(fs::exists(file.string() + storage::kDamagedFileSuffix));
    EXPECT_EQ(storage::readFile(copy), copyBytes);
    EXPECT_TRUE(store.set("third", "3"));
    tw.restart();
    EXPECT_EQ(store.get("third"), "3");
  }
}

// Both stores answer reads from memory and write their whole file at every change, so damage
// met during a run costs nothing: the next change sets the damaged file aside (never writing
// over it unseen) and writes the file anew from memory. The damaged file never becomes the last
// good copy. Damage after the last change of a run is met at the next start, like damage between
// runs.
TEST_F(JsonStoreDamageTest, DamageDuringARunIsReplacedByTheNextChangeWithEveryValue) {
  forEveryDamageAndStore(tw, [this](const Damage& damage, const StoreAccess& store, const fs::path& file,
                                    const fs::path& aside) {
    // Values of their own in every case: setting the held value again writes nothing.
    const std::string v = damage.name;
    ASSERT_TRUE(store.set("first", v + "1"));
    const auto beforeDamage = storage::readFile(file);
    damage.apply(file);
    EXPECT_EQ(store.get("first"), v + "1");
    EXPECT_TRUE(store.set("second", v + "2"));
    EXPECT_TRUE(fs::exists(aside)) << "the damaged file is set aside";
    EXPECT_EQ(fs::is_directory(aside), isFolderInPlace(damage));
    if (const auto copy = storage::readFile(storage::lastGoodCopyOf(file))) {
      EXPECT_TRUE(storage::readsAsJsonObject(*copy)) << "the damaged file became the last good copy";
    }
    EXPECT_TRUE(store.set("third", v + "3"));
    // The file the change made read back, and is the copy now.
    EXPECT_NE(storage::readFile(storage::lastGoodCopyOf(file)), beforeDamage);
    EXPECT_FALSE(fs::exists(file.string() + storage::kDamagedFileSuffix + "-1"));
    tw.restart();
    EXPECT_EQ(store.get("first"), v + "1");
    EXPECT_EQ(store.get("second"), v + "2");
    EXPECT_EQ(store.get("third"), v + "3");
  });
}

// A process that writes one store entry after another is killed at any moment of a write: every
// entry acknowledged is read back, the file and its last good copy (when there is one) read back
// whole, the copy holds no entry the file lacks, and nothing was set aside.
class JsonStoreKillTest : public test::ChildSandboxTest {};

test::StoreUnderDamage jsonStoreUnderKill(const char* name, std::filesystem::path file,
                                          const std::function<bool(const std::string&, const std::string&)>& set,
                                          const std::function<std::optional<std::string>(const std::string&)>& get,
                                          const std::function<Value()>& all) {
  test::StoreUnderDamage store;
  store.name = name;
  store.file = std::move(file);
  store.wire = [](World&) {};
  const auto key = [](int n) { return "entry " + std::to_string(n); };
  store.add = [set, key](int n) { return set(key(n), std::to_string(n)); };
  store.has = [get, key](int n) { return get(key(n)) == std::to_string(n); };
  store.count = [all] { return static_cast<std::int64_t>(all().size()); };
  store.afterKill = [all, relative = store.file] {
    const fs::path path = Sandbox::current().root() / relative;
    const auto file = storage::readFile(path);
    EXPECT_TRUE(file && storage::readsAsJsonObject(*file)) << "the file does not read back";
    EXPECT_FALSE(fs::exists(path.string() + storage::kDamagedFileSuffix)) << "a file was set aside";
    const fs::path copyPath = storage::lastGoodCopyOf(path);
    if (!fs::exists(copyPath)) return;
    const auto copy = storage::readFile(copyPath);
    const auto copied = copy ? readJson(*copy) : std::nullopt;
    EXPECT_TRUE(copied && copied->is_object()) << "the last good copy does not read back";
    if (!copied || !file) return;
    // The copy is the file as an earlier write left it: entries are only ever added.
    const Value held = *readJson(*file);
    const Value& strings = held.contains("strings") ? held["strings"] : held;
    const Value& copiedStrings = copied->contains("strings") ? (*copied)["strings"] : *copied;
    for (const auto& [k, v] : copiedStrings.items()) EXPECT_TRUE(strings.contains(k)) << k;
  };
  return store;
}

TEST_F(JsonStoreKillTest, AKillAtAnyMomentOfAWriteLeavesTheFileAndItsCopyWhole) {
  expectNoKillLoses(jsonStoreUnderKill(
      "user defaults", fs::path("Library") / UserDefaultsSuites::kStandardFile,
      [](const std::string& k, const std::string& v) {
        UserDefaults::standard().set(k, v);
        return UserDefaults::standard().synchronize();
      },
      [](const std::string& k) { return UserDefaults::standard().string(k); },
      [] { return UserDefaults::standard().dictionaryRepresentation(); }));
  expectNoKillLoses(jsonStoreUnderKill(
      "secure store", fs::path("Keychain") / SecureStore::kFileName,
      [](const std::string& k, const std::string& v) { return SecureStore::current().setString(k, v); },
      [](const std::string& k) { return SecureStore::current().string(k); },
      [] {
        Value all = Value::object();
        for (int n = 0;; ++n) {
          auto v = SecureStore::current().string("entry " + std::to_string(n));
          if (!v) return all;
          all["entry " + std::to_string(n)] = *v;
        }
      }));
}

// Damaged files set aside one after the other keep their own copies.
TEST_F(JsonStoreDamageTest, EachDamagedFileKeepsItsOwnCopy) {
  const fs::path file = SecureStore::current().file();
  for (const char* text : {"first damage", "second damage"}) {
    ASSERT_TRUE(storage::writeFileAtomically(file, text));
    tw.restart();
    EXPECT_FALSE(SecureStore::current().string("k"));  // the store reads its file
  }
  EXPECT_EQ(storage::readFile(file.string() + storage::kDamagedFileSuffix), "first damage");
  EXPECT_EQ(storage::readFile(file.string() + storage::kDamagedFileSuffix + "-1"), "second damage");
}

}  // namespace
}  // namespace melvo::platform
