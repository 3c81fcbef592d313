// The JSON stores (user defaults, the secure store) with their file damaged at start or during a
// run: what a damaged file held at start is set aside, never written over, and the store goes on
// with new values that last; damage met during a run loses nothing that memory holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/storage/file_io.h"
#include "platform/storage/secure_store.h"
#include "platform/storage/user_defaults.h"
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

const Damage kDamages[] = {
    {"a flipped byte", [](const fs::path& f) {
       std::string text = *storage::readFile(f);
       text[0] = static_cast<char>(text[0] ^ 0x5A);
       ASSERT_TRUE(storage::writeFileAtomically(f, text));
     }},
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

// Both stores answer reads from memory and write their whole file at every change, so damage
// met during a run costs nothing: the next change writes the file anew from memory (a folder in
// its place is set aside once first). Damage after the last change of a run is met at the next
// start, like damage between runs.
TEST_F(JsonStoreDamageTest, DamageDuringARunIsReplacedByTheNextChangeWithEveryValue) {
  forEveryDamageAndStore(tw, [this](const Damage& damage, const StoreAccess& store, const fs::path& file,
                                    const fs::path& aside) {
    // Values of their own in every case: setting the held value again writes nothing.
    const std::string v = damage.name;
    ASSERT_TRUE(store.set("first", v + "1"));
    damage.apply(file);
    EXPECT_EQ(store.get("first"), v + "1");
    EXPECT_TRUE(store.set("second", v + "2"));
    EXPECT_TRUE(store.set("third", v + "3"));
    EXPECT_EQ(fs::is_directory(aside), isFolderInPlace(damage));
    EXPECT_FALSE(fs::exists(file.string() + storage::kDamagedFileSuffix + "-1"));
    tw.restart();
    EXPECT_EQ(store.get("first"), v + "1");
    EXPECT_EQ(store.get("second"), v + "2");
    EXPECT_EQ(store.get("third"), v + "3");
  });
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
