#include "foundation/disk_cache.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/crypto/cipher.h"
#include "platform/runtime/dispatch.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace fs = std::filesystem;
using platform::Configuration;
using platform::crypto::Bytes;
namespace settings = platform::settings;

class DiskCacheTest : public test::WorldTest {
 protected:
  static std::string fileBytes(const fs::path& p) { return platform::storage::readFile(p).value_or(""); }

  // The file's object, deciphered here independently of the cache's read path.
  static std::optional<Value> decipherFile(std::string_view name) {
    auto text = platform::storage::readFile(Util::pathForDataFile(name));
    if (!text) return std::nullopt;
    std::array<std::uint8_t, 16> key{};
    const std::string ks = Configuration::current().string(settings::diskCacheKey);
    std::memcpy(key.data(), ks.data(), std::min<std::size_t>(ks.size(), 16));
    key[0] = 0;
    auto plain = platform::crypto::aesCbcDecrypt(key, Bytes(16, 0), platform::crypto::asBytes(*text));
    if (!plain) return std::nullopt;
    return Value::from_cbor(*plain);
  }
};

TEST_F(DiskCacheTest, ImmediateLoadSeesTheQueuedSave) {
  const Value user = {{"username", "asha"}, {"plan", 2}};
  Util::saveDataToDisk("loggedInUserData", "user", user);
  EXPECT_EQ(Util::loadDataFromDisk("loggedInUserData", "user"), user);
  EXPECT_FALSE(Util::loadDataFromDisk("loggedInUserData", "other"));
  EXPECT_FALSE(Util::loadDataFromDisk("neverWritten", "user"));
}

TEST_F(DiskCacheTest, EveryValueKindSurvivesARestart) {
  const Value launch = {{"int", 7},
                        {"neg", -3},
                        {"float", 2.5},
                        {"whole float", 3.0},
                        {"bool", false},
                        {"null", nullptr},
                        {"text", "caf\xc3\xa9"},
                        {"list", Value::array({1, "two", Value::array({3.5}), Value::object()})},
                        {"deep", {{"a", {{"b", {{"c", true}}}}}}}};
  Util::saveDataToDisk("defaultconfig", "currentDefaultConfig", launch);
  Util::saveDataToDisk("defaultconfig", "nullValue", Value());
  tw.restart();
  auto back = Util::loadDataFromDisk("defaultconfig", "currentDefaultConfig");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, launch);
  EXPECT_TRUE((*back)["whole float"].is_number_float());
  EXPECT_TRUE((*back)["int"].is_number_integer());
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "nullValue"), Value()) << "null is a value, not nothing";
}

TEST_F(DiskCacheTest, SavingNothingRemovesOnlyThatKey) {
  Util::saveDataToDisk("playerData", "queue", Value::array({1, 2}));
  Util::saveDataToDisk("playerData", "index", 1);
  Util::saveDataToDisk("playerData", "queue", nullptr);
  EXPECT_FALSE(Util::loadDataFromDisk("playerData", "queue"));
  EXPECT_EQ(Util::loadDataFromDisk("playerData", "index"), Value(1));
  tw.restart();
  EXPECT_FALSE(Util::loadDataFromDisk("playerData", "queue"));
  EXPECT_EQ(Util::loadAllDataFromDisk("playerData"), (Value{{"index", 1}}));
}

TEST_F(DiskCacheTest, FilesSharingAKeyStaySeparate) {
  Util::saveDataToDisk("defaultconfig", "usermymusic", "in defaultconfig");
  Util::saveDataToDisk("usermymusic", "usermymusic", "in usermymusic");
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "usermymusic"), Value("in defaultconfig"));
  EXPECT_EQ(Util::loadDataFromDisk("usermymusic", "usermymusic"), Value("in usermymusic"));
  tw.restart();
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "usermymusic"), Value("in defaultconfig"));
  EXPECT_EQ(Util::loadDataFromDisk("usermymusic", "usermymusic"), Value("in usermymusic"));
}

TEST_F(DiskCacheTest, FileOfRandomBytesReadsAsNothingAndIsReplaced) {
  Util::saveDataToDisk("lyricsData", "old", "x");
  tw.restart();
  const fs::path path = Util::pathForDataFile("lyricsData");
  std::mt19937 gen(12345);  // fixed bytes: the outcome does not depend on luck
  std::string noise(200, '\0');
  for (auto& ch : noise) ch = static_cast<char>(gen() & 0xff);
  ASSERT_TRUE(platform::storage::writeFileAtomically(path, noise));

  EXPECT_FALSE(Util::loadDataFromDisk("lyricsData", "old"));
  Util::saveDataToDisk("lyricsData", "new", "y");
  tw.restart();
  EXPECT_EQ(Util::loadAllDataFromDisk("lyricsData"), (Value{{"new", "y"}}));
}

TEST_F(DiskCacheTest, DecryptableButUnreadableFileIsDeleted) {
  const fs::path path = Util::pathForDataFile("vektuneData");
  Bytes junk = {0xff, 0xff, 0x00, 0x13};  // not a CBOR object
  ASSERT_TRUE(encryptWithKey(junk, Configuration::current().string(settings::diskCacheKey), true));
  ASSERT_TRUE(platform::storage::writeFileAtomically(path, platform::crypto::toString(junk)));
  EXPECT_FALSE(Util::loadDataFromDisk("vektuneData", "k"));
  EXPECT_FALSE(fs::exists(path));

  ASSERT_TRUE(platform::storage::writeFileAtomically(path, platform::crypto::toString(junk)));
  EXPECT_FALSE(Util::loadAllDataFromDisk("vektuneData")) << "load-all answers nothing, not {}";
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Util::loadAllDataFromDisk("vektuneData"), Value::object()) << "then it is simply missing";
}

TEST_F(DiskCacheTest, FileHoldsNoPlaintextAndUsesTheSettingsKey) {
  const std::string secret = "PLAINTEXT-MARKER-0123456789";
  Util::saveDataToDisk("loggedInUserData", "user", Value{{"name", secret}});
  ASSERT_TRUE(Util::loadDataFromDisk("loggedInUserData", "user"));  // waits for the write
  const std::string raw = fileBytes(Util::pathForDataFile("loggedInUserData"));
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(raw.size() % 16, 0u);
  EXPECT_EQ(raw.find(secret), std::string::npos);
  EXPECT_EQ(raw.find("PLAINTEXT"), std::string::npos);
  // AES-128-CBC, zero IV, key = the setting's bytes with the first one zeroed, CBOR inside.
  EXPECT_EQ(decipherFile("loggedInUserData"), (Value{{"user", {{"name", secret}}}}));
}

TEST_F(DiskCacheTest, AnotherKeySettingCannotReadTheFile) {
  Util::saveDataToDisk("defaultconfig", "home", "data");
  tw.restart();
  Configuration::current().set(settings::diskCacheKey, "Q0000000000000000");  // 17 chars: unusable
  EXPECT_FALSE(Util::loadDataFromDisk("defaultconfig", "home"));
  Configuration::current().set(settings::diskCacheKey, "ZZZZZZZZZZZZZZZZ");
  EXPECT_FALSE(Util::loadDataFromDisk("defaultconfig", "home"));
  EXPECT_TRUE(fs::exists(Util::pathForDataFile("defaultconfig"))) << "undecipherable is not deleted";
  Configuration::current().reset(settings::diskCacheKey);
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "home"), Value("data"));
}

TEST_F(DiskCacheTest, ConfiguredKeyStringIsUsed) {
  Configuration::current().set(settings::diskCacheKey, "0123456789abcdef");
  Util::saveDataToDisk("defaultconfig", "home", 1);
  ASSERT_TRUE(Util::loadDataFromDisk("defaultconfig", "home"));
  // Only the 2nd..16th characters matter.
  Configuration::current().set(settings::diskCacheKey, "X123456789abcdef");
  EXPECT_EQ(decipherFile("defaultconfig"), (Value{{"home", 1}}));
  Configuration::current().set(settings::diskCacheKey, "0123456789abcdeX");
  EXPECT_FALSE(decipherFile("defaultconfig"));
}

TEST_F(DiskCacheTest, MemoryMapAndFileDeletion) {
  Util::saveDataToDisk("usermymusic", "songs", Value::array({1}));
  ASSERT_TRUE(Util::loadDataFromDisk("usermymusic", "songs"));
  // Deleted behind the cache's back: this run still answers from memory...
  fs::remove(Util::pathForDataFile("usermymusic"));
  EXPECT_EQ(Util::loadDataFromDisk("usermymusic", "songs"), Value::array({1}));
  // ...and a restart does not.
  tw.restart();
  EXPECT_FALSE(Util::loadDataFromDisk("usermymusic", "songs"));

  // Deleted through the cache: the file and its remembered keys go together.
  Util::saveDataToDisk("usermymusic", "songs", Value::array({2}));
  Util::saveDataToDisk("defaultconfig", "usermymusic", "kept");
  Util::removeDataFile("usermymusic");
  EXPECT_FALSE(fs::exists(Util::pathForDataFile("usermymusic")));
  EXPECT_FALSE(Util::loadDataFromDisk("usermymusic", "songs"));
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "usermymusic"), Value("kept"));
}

TEST_F(DiskCacheTest, ClearCacheDataDropsTheThreeLaunchKeys) {
  for (const char* key : {"currentDefaultConfig", "home", "usermymusic", "other"}) {
    Util::saveDataToDisk("defaultconfig", key, key);
  }
  Util::clearCacheData();
  EXPECT_EQ(Util::loadAllDataFromDisk("defaultconfig"), (Value{{"other", "other"}}));
}

TEST_F(DiskCacheTest, LoadAllOfAMissingFileIsEmpty) {
  EXPECT_EQ(Util::loadAllDataFromDisk("melvoAutoCompData"), Value::object());
}

TEST_F(DiskCacheTest, FileNamesStayInDocuments) {
  const fs::path docs = platform::Sandbox::current().documents();
  EXPECT_EQ(Util::pathForDataFile("defaultconfig"), docs / "Melvo.defaultconfig");
  const std::string_view names[] = {"../../etc/passwd", "a/b", "", "..", std::string_view("x\0y", 3)};
  for (std::string_view name : names) {
    const fs::path p = Util::pathForDataFile(name);
    EXPECT_EQ(p.parent_path(), docs) << name;
    EXPECT_TRUE(p.filename().string().starts_with("Melvo.")) << name;
  }
  Util::saveDataToDisk("../escape", "k", 1);
  EXPECT_EQ(Util::loadDataFromDisk("../escape", "k"), Value(1));
  tw.restart();
  EXPECT_EQ(Util::loadDataFromDisk("../escape", "k"), Value(1));
  EXPECT_FALSE(fs::exists(tw.root() / "Melvo.escape"));
}

TEST_F(DiskCacheTest, LoadFromTheQueueItselfDoesNotDeadlock) {
  Util::saveDataToDisk("playerData", "k", 5);
  std::optional<Value> seen;
  Util::backgroundQueue().sync([&] { seen = Util::loadDataFromDisk("playerData", "k"); });
  EXPECT_EQ(seen, Value(5));
  EXPECT_EQ(Util::backgroundQueue().label(), "com.melvo.archiveDate.backgroundQueue");
}

// --- Eviction ---------------------------------------------------------------------------------

Value stamped(std::uint64_t when) { return {{"localstoredtimestamp", std::to_string(when)}}; }

TEST_F(DiskCacheTest, LruSaveSettlesAtTwoEntries) {
  Value a = {{"lyrics", "a"}}, b = {{"lyrics", "b"}}, c = {{"lyrics", "c"}};
  Util::saveDataToDiskLRU("lyricsData", "a", a);
  EXPECT_TRUE(a.contains("localstoredtimestamp")) << "the caller's value is stamped";
  world().advance(2);
  Util::saveDataToDiskLRU("lyricsData", "b", b);  // one entry before: nothing evicted
  EXPECT_EQ(Util::loadAllDataFromDisk("lyricsData")->size(), 2u);
  world().advance(2);
  Util::saveDataToDiskLRU("lyricsData", "c", c);  // "a" is the oldest
  auto all = Util::loadAllDataFromDisk("lyricsData");
  ASSERT_TRUE(all);
  EXPECT_FALSE(all->contains("a"));
  EXPECT_TRUE(all->contains("b"));
  EXPECT_EQ((*all)["c"]["lyrics"], "c");
  EXPECT_EQ((*all)["c"]["localstoredtimestamp"], std::to_string(static_cast<std::uint64_t>(world().clock().now())));
}

TEST_F(DiskCacheTest, LruSaveWithinOneSecondEvictsNothingStampedNow) {
  for (const char* k : {"a", "b", "c"}) {
    Value v = {{"k", k}};
    Util::saveDataToDiskLRU("lyricsData", k, v);
  }
  EXPECT_EQ(Util::loadAllDataFromDisk("lyricsData")->size(), 3u);
}

TEST_F(DiskCacheTest, LruSaveRefusesAValueThatIsNotAnObject) {
  Value a = {{"x", 1}};
  Util::saveDataToDiskLRU("lyricsData", "a", a);
  Value notObject = "text";
  Util::saveDataToDiskLRU("lyricsData", "b", notObject);
  EXPECT_EQ(notObject, Value("text"));
  EXPECT_EQ(Util::loadAllDataFromDisk("lyricsData")->size(), 1u);
}

TEST_F(DiskCacheTest, RemoveLruObjectTable) {
  const auto now = static_cast<std::uint64_t>(world().clock().now());
  struct Case {
    const char* what;
    Value dict;
    Value expected;
  };
  const Case cases[] = {
      {"oldest goes", {{"x", stamped(now - 5)}, {"y", stamped(now - 9)}, {"z", stamped(now - 1)}},
       {{"x", stamped(now - 5)}, {"z", stamped(now - 1)}}},
      {"tie: first in key order", {{"b", stamped(now - 3)}, {"a", stamped(now - 3)}}, {{"b", stamped(now - 3)}}},
      {"unstamped entries stay", {{"plain", {{"v", 1}}}, {"s", stamped(now - 1)}}, {{"plain", {{"v", 1}}}}},
      {"current second stays", {{"n", stamped(now)}, {"f", stamped(now + 10)}},
       {{"n", stamped(now)}, {"f", stamped(now + 10)}}},
      {"numeric stamp", {{"n", {{"localstoredtimestamp", now - 2}}}, {"m", stamped(now - 1)}},
       {{"m", stamped(now - 1)}}},
      {"non-object entries are skipped", {{"s", "text"}, {"o", stamped(now - 1)}}, {{"s", "text"}}},
      {"empty", Value::object(), Value::object()},
  };
  for (auto c : cases) {
    Util::removeLRUObject(c.dict);
    EXPECT_EQ(c.dict, c.expected) << c.what;
  }
  Util::removeLRUObject(nullptr);
  Value array = Value::array({stamped(0)});
  Util::removeLRUObject(array);
  EXPECT_EQ(array.size(), 1u);
}

// --- AES on buffers ---------------------------------------------------------------------------

TEST(DiskCacheCipher, FirstKeyCharacterIsIgnoredWithTheFlag) {
  const Bytes plain = platform::crypto::toBytes("the archive bytes");
  Bytes a = plain, b = plain, c = plain;
  ASSERT_TRUE(encryptWithKey(a, "Akeystring012345", true));
  ASSERT_TRUE(encryptWithKey(b, "Bkeystring012345", true));
  ASSERT_TRUE(encryptWithKey(c, "Bkeystring012345", false));
  EXPECT_EQ(a, b);
  EXPECT_NE(b, c);
  ASSERT_TRUE(decryptWithKey(a, "Zkeystring012345", true));
  EXPECT_EQ(a, plain);
}

TEST(DiskCacheCipher, FailuresLeaveTheBufferUnchanged) {
  Bytes data = platform::crypto::toBytes("abc");
  EXPECT_FALSE(encryptWithKey(data, "seventeen-chars!!", true));
  EXPECT_EQ(data, platform::crypto::toBytes("abc"));
  EXPECT_FALSE(decryptWithKey(data, "short", true));  // not a whole block
  EXPECT_EQ(data, platform::crypto::toBytes("abc"));
  Bytes enc = data;
  ASSERT_TRUE(encryptWithKey(enc, "k", true));
  Bytes copy = enc;
  EXPECT_FALSE(decryptWithKey(copy, "other key", false));
  EXPECT_EQ(copy, enc);
}

TEST(DiskCacheCipher, Aes256RoundTrip) {
  const Bytes plain(100, 0x42);
  Bytes data = plain;
  ASSERT_TRUE(encrypt256WithKey(data, "a 32-byte key string, exactly!!!"));
  EXPECT_NE(data, plain);
  ASSERT_TRUE(decrypt256WithKey(data, "a 32-byte key string, exactly!!!"));
  EXPECT_EQ(data, plain);
  EXPECT_FALSE(encrypt256WithKey(data, std::string(33, 'k')));
}

}  // namespace
}  // namespace melvo
