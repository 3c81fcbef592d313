#include "foundation/disk_cache.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/crypto/cipher.h"
#include "platform/crypto/digest.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/dispatch.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "support/renames_into.h"
#include "support/sealed_cache_file.h"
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

  static std::string keyString() { return Configuration::current().string(settings::diskCacheKey); }
  static std::array<std::uint8_t, 16> aesKey() { return test::cacheFileKey(); }
  static constexpr std::string_view kHeader = test::kCacheFileHeader;

  // The file's object, deciphered here independently of the cache's read path: header, AES-128-
  // CBC (zero IV, key = the setting's bytes with the first one zeroed) of CBOR, HMAC-SHA256 tag.
  static std::optional<Value> decipherFile(std::string_view name) {
    auto text = platform::storage::readFile(Util::pathForDataFile(name));
    if (!text || text->size() < 40 || !text->starts_with(kHeader)) return std::nullopt;
    const std::string_view body = std::string_view(*text).substr(0, text->size() - 32);
    const std::string_view tag = std::string_view(*text).substr(text->size() - 32);
    if (platform::crypto::toString(platform::crypto::hmacSha256(test::cacheFileTagKey(), platform::crypto::asBytes(body))) !=
        tag) {
      return std::nullopt;
    }
    auto plain = platform::crypto::aesCbcDecrypt(aesKey(), Bytes(16, 0), platform::crypto::asBytes(body.substr(8)));
    if (!plain) return std::nullopt;
    return Value::from_cbor(*plain);
  }

  static std::string sealedFile(const Bytes& archive) { return test::sealedCacheFile(archive); }
  // A file of the older form: the cipher text alone.
  static std::string olderFormFile(const Bytes& archive) {
    return platform::crypto::toString(*platform::crypto::aesCbcEncrypt(aesKey(), Bytes(16, 0), archive));
  }
  static void put(std::string_view name, const std::string& bytes) {
    ASSERT_TRUE(platform::storage::writeFileAtomically(Util::pathForDataFile(name), bytes));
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

// The archives a reader gets of a file's values are those load decodes, whichever way the file
// is read: saved this run (waiting, written), read back after a restart, of the older form, or
// damaged (absent).
TEST_F(DiskCacheTest, ArchivesOfValuesAreWhatLoadsAnswer) {
  const Value dict = {{"launch", {{"list", Value::array({1, "two", {{"t", 3.5}}})}, {"v", nullptr}}},
                      {"home", "h"},
                      {"big", std::string(2 * DiskCache::kValueKeptBytes, 'x')}};
  const std::vector<std::string> keys = {"launch", "home", "big", "absent"};
  const auto archivesNow = [&] {
    std::vector<std::optional<Value>> out;
    DiskCache::current().withArchives("defaultconfig", keys, [&](const DiskCache::ArchiveViews& views) {
      for (const auto& view : views) out.push_back(view ? std::optional<Value>(Value::from_cbor(*view)) : std::nullopt);
    });
    return out;
  };
  const auto expect = [&](bool present) {
    const auto got = archivesNow();
    ASSERT_EQ(got.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(keys[i]);
      EXPECT_EQ(got[i], present ? Util::loadDataFromDisk("defaultconfig", keys[i]) : std::nullopt);
      if (present && keys[i] != "absent") EXPECT_EQ(got[i], dict[keys[i]]);
    }
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    bool present;
  };
  const Case cases[] = {
      {"saved, waiting for its write",
       [&] {
         for (const auto& [k, v] : dict.items()) Util::saveDataToDisk("defaultconfig", k, v);
       },
       true},
      {"saved and written",
       [&] {
         for (const auto& [k, v] : dict.items()) Util::saveDataToDisk("defaultconfig", k, v);
         DiskCache::current().waitUntilIdle();
       },
       true},
      {"read back after a restart",
       [&] {
         for (const auto& [k, v] : dict.items()) Util::saveDataToDisk("defaultconfig", k, v);
         tw.restart();
       },
       true},
      {"read back after a restart, then another key removed",
       [&] {
         for (const auto& [k, v] : dict.items()) Util::saveDataToDisk("defaultconfig", k, v);
         Util::saveDataToDisk("defaultconfig", "gone", Value(1));
         tw.restart();
         Util::saveDataToDisk("defaultconfig", "gone", nullptr);
         DiskCache::current().waitUntilIdle();
         EXPECT_EQ(decipherFile("defaultconfig"), dict);
       },
       true},
      {"of the older form", [&] { put("defaultconfig", olderFormFile(Value::to_cbor(dict))); }, true},
      {"damaged",
       [&] {
         std::string bytes = sealedFile(Value::to_cbor(dict));
         bytes[bytes.size() / 2] ^= 1;
         put("defaultconfig", bytes);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Util::removeDataFile("defaultconfig");
    tw.restart();
    c.make();
    expect(c.present);
  }
}

// A member's archive is found in the archive of its object, and damage finds nothing.
TEST(DiskCacheArchive, MembersAreFoundInAnObjectsArchive) {
  const Value dict = {{"a", 1}, {"list", Value::array({1, 2, {{"x", "y"}}})}, {std::string(300, 'k'), "long key"}};
  const Bytes archive = Value::to_cbor(dict);
  for (const auto& [key, value] : dict.items()) {
    SCOPED_TRACE(key);
    const auto member = disk_cache_file::memberArchive(archive, key);
    ASSERT_TRUE(member);
    EXPECT_EQ(Value::from_cbor(*member), value);
  }
  EXPECT_FALSE(disk_cache_file::memberArchive(archive, "absent"));
  EXPECT_FALSE(disk_cache_file::memberArchive(Value::to_cbor(Value::array({"a", 1})), "a")) << "not an object";
  const Bytes cut(archive.begin(), archive.end() - 3);
  EXPECT_FALSE(disk_cache_file::memberArchive(cut, "long key")) << "cut short";
  std::vector<platform::crypto::ByteView> items;
  EXPECT_TRUE(disk_cache_file::containerItems(Value::to_cbor(Value::array({1, "t"})), items, true));
  EXPECT_EQ(items.size(), 2u);
  const Bytes withBinary = Value::to_cbor(Value::array({Value::binary({1, 2})}));
  EXPECT_FALSE(disk_cache_file::containerItems(withBinary, items, /*plainOnly=*/true)) << "no value holds bytes";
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

// A folder in place of a cache file (the stored queue's "playerData" among them), there at
// start or put there during a run: set aside once, and the saves after it are kept.
TEST_F(DiskCacheTest, AFolderInPlaceOfAFileIsSetAsideOnceAndSavesGoOn) {
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "at start" : "during a run");
    const fs::path path = Util::pathForDataFile("playerData");
    const fs::path aside = path.string() + platform::storage::kDamagedFileSuffix;
    fs::remove_all(path);
    fs::remove_all(aside);
    Util::saveDataToDisk("playerData", "index", 1);
    DiskCache::current().waitUntilIdle();
    fs::remove(path);
    fs::create_directories(path / "inside");
    if (atStart) tw.restart();
    Util::saveDataToDisk("playerData", "queue", Value::array({1, 2}));
    Util::saveDataToDisk("playerData", "index", 2);
    DiskCache::current().waitUntilIdle();
    EXPECT_TRUE(fs::is_directory(aside / "inside"));
    EXPECT_FALSE(fs::exists(aside.string() + "-1"));
    tw.restart();
    EXPECT_EQ(Util::loadDataFromDisk("playerData", "queue"), Value::array({1, 2}));
    EXPECT_EQ(Util::loadDataFromDisk("playerData", "index"), Value(2));
  }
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
  EXPECT_EQ(raw.size() % 16, 8u) << "header, whole blocks, tag";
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
  EXPECT_TRUE(fs::exists(Util::pathForDataFile("defaultconfig"))) << "an unusable setting is not the file's fault";
  Configuration::current().reset(settings::diskCacheKey);
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "home"), Value("data"));

  tw.restart();
  Configuration::current().set(settings::diskCacheKey, "ZZZZZZZZZZZZZZZZ");
  EXPECT_FALSE(Util::loadDataFromDisk("defaultconfig", "home"));
  EXPECT_FALSE(fs::exists(Util::pathForDataFile("defaultconfig"))) << "a foreign file is removed";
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

// A file read for a load is decoded once for the loads of its other keys, as long as it holds
// the same bytes under the same key setting: a file replaced meanwhile, or another setting,
// reads anew.
TEST_F(DiskCacheTest, LoadsOfOneFileAnswerWhatTheFileHoldsNow) {
  put("defaultconfig", sealedFile(Value::to_cbor(Value{{"a", 1}, {"b", 2}})));
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "a"), Value(1));
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "b"), Value(2));

  put("defaultconfig", sealedFile(Value::to_cbor(Value{{"a", 10}, {"c", 3}})));
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "a"), Value(10));
  EXPECT_FALSE(Util::loadDataFromDisk("defaultconfig", "b"));
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "c"), Value(3));

  fs::remove(Util::pathForDataFile("defaultconfig"));
  EXPECT_FALSE(Util::loadDataFromDisk("defaultconfig", "a")) << "a missing file holds nothing";

  put("defaultconfig", sealedFile(Value::to_cbor(Value{{"a", 1}})));
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "a"), Value(1));
  Configuration::current().set(settings::diskCacheKey, "ZZZZZZZZZZZZZZZZ");
  EXPECT_FALSE(Util::loadDataFromDisk("defaultconfig", "a")) << "the same bytes under another key are foreign";
  EXPECT_FALSE(fs::exists(Util::pathForDataFile("defaultconfig")));
}

// --- Damaged, foreign and older files ---------------------------------------------------------

TEST_F(DiskCacheTest, AnyChangedByteMakesTheFileAbsentAndRemoved) {
  Util::saveDataToDisk("loggedInUserData", "user", Value{{"name", "asha"}, {"plan", 2}});
  ASSERT_TRUE(Util::loadDataFromDisk("loggedInUserData", "user"));
  const fs::path path = Util::pathForDataFile("loggedInUserData");
  const std::string good = fileBytes(path);
  ASSERT_GE(good.size(), 8u + 16u + 32u);
  struct Case {
    const char* what;
    std::size_t at;
  };
  const Case cases[] = {
      {"header", 3},           {"first cipher block", 8},          {"last cipher block", good.size() - 33},
      {"tag", good.size() - 1}, {"first tag byte", good.size() - 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = good;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x01);
    put("loggedInUserData", damaged);
    tw.restart();
    EXPECT_FALSE(Util::loadDataFromDisk("loggedInUserData", "user"));
    EXPECT_FALSE(fs::exists(path));
  }
  for (std::size_t cut : {std::size_t{1}, std::size_t{32}, good.size() - 1}) {
    put("loggedInUserData", good.substr(0, cut));
    tw.restart();
    EXPECT_EQ(Util::loadAllDataFromDisk("loggedInUserData"), std::nullopt) << "truncated to " << cut;
    EXPECT_FALSE(fs::exists(path));
  }
}

// Damaged while the app runs, in each way the tests above damage a file: this run still answers
// what it saved, and the next save writes that with its own keys, so a restart finds them all
// (not only the keys of the save that met the damage).
TEST_F(DiskCacheTest, DamageDuringARunLosesNothingTheRunHolds) {
  const fs::path path = Util::pathForDataFile("searchData");
  const auto fill = [](int first, int count) {
    for (int i = first; i < first + count; ++i) Util::saveDataToDisk("searchData", "k" + std::to_string(i), Value{{"n", i}});
  };
  const auto deep = [] {
    Bytes archive = {0xa1, 0x61, 'k'};
    archive.insert(archive.end(), 2000, 0x81);
    archive.push_back(0x00);
    return archive;
  };
  std::mt19937 gen(54321);
  std::string noise(600, '\0');
  for (auto& ch : noise) ch = static_cast<char>(gen() & 0xff);
  struct Case {
    const char* what;
    std::function<void(const std::string& good)> damage;
  };
  const auto flipped = [&](std::size_t at) {
    return [&, at](const std::string& good) {
      std::string bytes = good;
      const std::size_t i = std::min(at, good.size() - 1);
      bytes[i] = static_cast<char>(bytes[i] ^ 0x01);
      put("searchData", bytes);
    };
  };
  const auto cut = [&](std::size_t size) {
    return [&, size](const std::string& good) { put("searchData", good.substr(0, std::min(size, good.size() - 1))); };
  };
  const Case cases[] = {
      {"header byte changed", flipped(3)},
      {"cipher byte changed", flipped(8)},
      {"tag byte changed", flipped(std::numeric_limits<std::size_t>::max())},
      {"cut to 0 bytes", cut(0)},
      {"cut to 32 bytes", cut(32)},
      {"cut by one byte", cut(std::numeric_limits<std::size_t>::max())},
      {"random bytes", [&](const std::string&) { put("searchData", noise); }},
      {"not an archive of an object", [&](const std::string&) { put("searchData", sealedFile({0xff, 0xff, 0x00, 0x13})); }},
      {"archive declaring a huge map",
       [&](const std::string&) { put("searchData", sealedFile({0xbb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})); }},
      {"archive nested too deep", [&](const std::string&) { put("searchData", sealedFile(deep())); }},
      {"sealed under another key",
       [&](const std::string&) {
         Configuration::current().set(settings::diskCacheKey, "ZZZZZZZZZZZZZZZZ");
         const std::string foreign = sealedFile(Value::to_cbor(Value{{"k0", "foreign"}}));
         Configuration::current().reset(settings::diskCacheKey);
         put("searchData", foreign);
       }},
      {"a folder in its place",
       [&](const std::string&) {
         fs::remove(path);
         fs::create_directories(path / "inside");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Util::removeDataFile("searchData");
    fs::remove_all(path.string() + platform::storage::kDamagedFileSuffix);
    tw.restart();
    fill(0, 60);
    DiskCache::current().waitUntilIdle();
    c.damage(fileBytes(path));
    EXPECT_EQ(Util::loadDataFromDisk("searchData", "k59"), (Value{{"n", 59}})) << "this run still holds it";
    fill(60, 10);
    DiskCache::current().waitUntilIdle();
    tw.restart();
    const auto all = Util::loadAllDataFromDisk("searchData");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 70u);
    EXPECT_EQ(Util::loadDataFromDisk("searchData", "k0"), (Value{{"n", 0}}));
    EXPECT_EQ(Util::loadDataFromDisk("searchData", "k69"), (Value{{"n", 69}}));
  }
}

TEST_F(DiskCacheTest, ArchivesDeclaringHugeSizesReadAsAbsentInEveryPath) {
  // Authentic files whose archive declares a map or an array of 2^64 - 1 entries, or a string
  // longer than the file: the decoder must never be asked to make room for them.
  const Bytes archives[] = {
      {0xbb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
      {0xa1, 0x61, 'k', 0x9b, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
      {0xa1, 0x61, 'k', 0x7b, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
  };
  for (const Bytes& archive : archives) {
    for (bool older : {false, true}) {
      SCOPED_TRACE(older ? "older form" : "current form");
      put("defaultconfig", older ? olderFormFile(archive) : sealedFile(archive));
      tw.restart();  // the launch copy is read at start-up
      EXPECT_FALSE(Util::loadDataFromDisk("defaultconfig", "currentDefaultConfig"));
      EXPECT_FALSE(fs::exists(Util::pathForDataFile("defaultconfig")));

      put("defaultconfig", older ? olderFormFile(archive) : sealedFile(archive));
      EXPECT_EQ(Util::loadAllDataFromDisk("defaultconfig"), std::nullopt);

      // The background save replaces the damaged file instead of dropping the save.
      put("defaultconfig", older ? olderFormFile(archive) : sealedFile(archive));
      Util::saveDataToDisk("defaultconfig", "home", "saved");
      tw.restart();
      EXPECT_EQ(Util::loadAllDataFromDisk("defaultconfig"), (Value{{"home", "saved"}}));
    }
  }
}

TEST_F(DiskCacheTest, OlderFormIsReadOnceThenRewritten) {
  const Value dict = {{"currentDefaultConfig", {{"v", 1}}}, {"home", "h"}};
  put("defaultconfig", olderFormFile(Value::to_cbor(dict)));
  tw.restart();
  EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "home"), Value("h"));
  EXPECT_EQ(decipherFile("defaultconfig"), dict) << "rewritten in the current form";
  tw.restart();
  EXPECT_EQ(Util::loadAllDataFromDisk("defaultconfig"), dict);
}

TEST_F(DiskCacheTest, ValuesNestedPastTheLimitAreRefusedOnWriteAndRead) {
  const auto nested = [](int depth) {
    Value v = 1;
    for (int i = 0; i < depth; ++i) {
      Value outer = Value::array();
      outer.push_back(std::move(v));
      v = std::move(outer);
    }
    return v;
  };
  Util::saveDataToDisk("playerData", "queue", nested(platform::kMaxJsonDepth));
  Util::saveDataToDisk("playerData", "queue", nested(platform::kMaxJsonDepth + 1));
  Value tooDeepObject = {{"x", nested(platform::kMaxJsonDepth)}};
  Util::saveDataToDiskLRU("lyricsData", "k", tooDeepObject);
  tw.restart();
  EXPECT_EQ(Util::loadDataFromDisk("playerData", "queue"), nested(platform::kMaxJsonDepth)) << "the limit itself is fine";
  EXPECT_EQ(Util::loadAllDataFromDisk("lyricsData"), Value::object());

  // An authentic file nested far deeper than any reader may recurse: absent, removed.
  Bytes archive = {0xa1, 0x61, 'k'};
  archive.insert(archive.end(), 200000, 0x81);
  archive.push_back(0x00);
  put("playerData", sealedFile(archive));
  tw.restart();
  EXPECT_FALSE(Util::loadDataFromDisk("playerData", "k"));
  EXPECT_FALSE(fs::exists(Util::pathForDataFile("playerData")));
}

TEST(DiskCacheArchive, ReadsOnlyOneObjectWithinTheLimits) {
  struct Case {
    const char* what;
    Bytes cbor;
    bool read;
  };
  const Case cases[] = {
      {"empty map", {0xa0}, true},
      {"map of an indefinite array", {0xa1, 0x61, 'k', 0x9f, 0x01, 0x02, 0xff}, true},
      {"map of a chunked string", {0xa1, 0x61, 'k', 0x7f, 0x61, 'a', 0x61, 'b', 0xff}, true},
      {"map of a float and null", {0xa2, 0x61, 'f', 0xfb, 0x40, 0x04, 0, 0, 0, 0, 0, 0, 0x61, 'n', 0xf6}, true},
      {"array, not a map", {0x80}, false},
      {"nothing", {}, false},
      {"truncated map", {0xa2, 0x61, 'k', 0x01}, false},
      {"truncated argument", {0xa1, 0x61, 'k', 0x1b, 0x00}, false},
      {"bytes after the object", {0xa0, 0x00}, false},
      {"stray break", {0xff}, false},
      {"reserved additional information", {0xa1, 0x61, 'k', 0x1c}, false},
      {"unclosed indefinite map", {0xbf, 0x61, 'k', 0x01}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(disk_cache_file::readArchive(c.cbor).has_value(), c.read) << c.what;
  }
  Bytes deepTags = {0xa1, 0x61, 'k'};
  deepTags.insert(deepTags.end(), 100000, 0xc1);
  deepTags.push_back(0x00);
  EXPECT_FALSE(disk_cache_file::readArchive(deepTags));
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

// --- Writing files ---------------------------------------------------------------------------

// The cache writes archives itself; files must hold exactly the bytes the library's CBOR writer
// makes (files written before read back unchanged, and the reader takes them).
TEST(DiskCacheArchive, WritesTheLibrarysBytesForEveryKindAndSize) {
  const auto filled = [](std::size_t n, bool object) {
    Value v = object ? Value::object() : Value::array();
    for (std::size_t i = 0; i < n; ++i) {
      if (object) {
        v["k" + std::to_string(i)] = static_cast<int>(i);
      } else {
        v.push_back(static_cast<int>(i));
      }
    }
    return v;
  };
  const Value cases[] = {
      Value(),
      true,
      false,
      0,
      23,
      24,
      255,
      256,
      65535,
      65536,
      std::int64_t{4294967295},
      std::int64_t{4294967296},
      std::numeric_limits<std::int64_t>::max(),
      -1,
      -24,
      -25,
      -256,
      -257,
      -65537,
      std::int64_t{-4294967297},
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(),
      std::uint64_t{17},
      0.5,
      -0.0,
      0.1,
      1e300,
      static_cast<double>(std::numeric_limits<float>::max()),
      static_cast<double>(std::numeric_limits<float>::max()) * 2,
      static_cast<double>(std::numeric_limits<float>::denorm_min()),
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      "",
      std::string(23, 'a'),
      std::string(24, 'b'),
      std::string(255, 'c'),
      std::string(256, 'd'),
      std::string(65536, 'e'),
      "caf\xc3\xa9",
      Value::binary({1, 2, 3}),
      Value::binary({1, 2, 3}, 5),
      Value::binary({4}, 300),
      Value::binary({}, 70000),
      Value::binary({5}, std::uint64_t{1} << 33),
      filled(0, false),
      filled(23, false),
      filled(24, false),
      filled(256, false),
      filled(0, true),
      filled(23, true),
      filled(24, true),
      filled(300, true),
      {{"modules", Value::array({{{"id", "m1"}, {"data", Value::array({{{"title", "A"}, {"rating", 4.5}}})}}})}},
  };
  for (const Value& v : cases) {
    std::string out = "prefix";
    ASSERT_TRUE(disk_cache_file::appendArchive(v, out, platform::kMaxJsonDepth)) << v.dump();
    const Bytes expected = Value::to_cbor(v);
    EXPECT_EQ(out.substr(6), std::string(expected.begin(), expected.end())) << v.dump().substr(0, 80);
  }
}

TEST(DiskCacheArchive, NestingLimitCountsContainersOnly) {
  const Value twoDeep = Value::array({Value::object({{"k", "scalar"}})});
  struct Case {
    Value value;
    int limit;
    bool written;
  };
  const Case cases[] = {
      {twoDeep, 2, true}, {twoDeep, 1, false}, {"scalar", 0, true}, {Value::array(), 0, false}, {Value::array(), 1, true},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(disk_cache_file::appendArchive(c.value, out, c.limit), c.written) << c.value.dump() << " " << c.limit;
  }
}

// A file sealed piece by piece as its archive is written, with the buffer growing meanwhile, is
// the same file as one sealed in one go, and reads back.
TEST_F(DiskCacheTest, FileSealedInPiecesIsTheSameFile) {
  Value big = Value::object();
  for (int i = 0; i < 3000; ++i) {
    big["item" + std::to_string(i)] = {{"title", "A Fairly Typical Song Title " + std::to_string(i)},
                                       {"rating", 4.5},
                                       {"tags", Value::array({"x", i})}};
  }
  big["huge text"] = std::string(300000, 'z');  // more than a piece in one string
  const std::string key = keyString();
  const auto oneGo = std::optional<std::string>(sealedFile(Value::to_cbor(big)));
  ASSERT_GT(oneGo->size(), 4u * 64 * 1024);
  for (std::size_t startRoom : {std::size_t{0}, oneGo->size() + 100}) {
    std::string file;
    file.reserve(startRoom);
    ASSERT_EQ(disk_cache_file::encodeInto(big, key, file), disk_cache_file::Encoded::Done);
    EXPECT_TRUE(file == *oneGo) << "room at start " << startRoom;
  }
  const auto back = disk_cache_file::decode(*oneGo, key);
  EXPECT_EQ(back.status, disk_cache_file::Status::Read);
  EXPECT_EQ(back.dict, big);

  // Refused past the nesting limit with pieces already sealed: nothing is left behind.
  Value tooDeep = big;
  Value chain = 1;
  for (int i = 0; i < platform::kMaxJsonDepth + 1; ++i) chain = Value::array({std::move(chain)});
  tooDeep["zz last"] = std::move(chain);
  std::string file = "old";
  EXPECT_EQ(disk_cache_file::encodeInto(tooDeep, key, file), disk_cache_file::Encoded::TooDeep);
  EXPECT_TRUE(file.empty());
  EXPECT_EQ(disk_cache_file::encodeInto(big, "seventeen-chars!!", file),
            disk_cache_file::Encoded::Failed);
}

// A file assembled from the archives of its values is the file encoded from the object, whether
// the tag and the file's pieces are taken on other threads or in place; the pieces handed on
// are the file's bytes in order.
TEST_F(DiskCacheTest, FileAssembledFromArchivesIsTheEncodedFile) {
  Value big = Value::array();
  for (int i = 0; i < 5000; ++i) big.push_back({{"title", "A Fairly Typical Song Title " + std::to_string(i)}, {"n", i}});
  const std::string key = keyString();
  Value dict = Value::object();
  disk_cache_file::Archives archives;
  std::string file = "old";
  const auto tagQueue = platform::DispatchQueue::serial("test.tag");
  const auto sinkQueue = platform::DispatchQueue::serial("test.sink");
  std::string handed;
  const auto sink = [&handed](std::string_view piece) { handed += piece; };
  struct Helpers {
    const char* what;
    disk_cache_file::SealHelpers helpers;
  };
  const Helpers helpersTable[] = {
      {"in place", {}},
      {"tag on its queue", {tagQueue.get(), nullptr, {}}},
      {"sink in place", {nullptr, nullptr, sink}},
      {"tag and sink on their queues", {tagQueue.get(), sinkQueue.get(), sink}},
  };
  const auto check = [&](const char* what) {
    const auto expected = disk_cache_file::encode(dict, key);
    for (const Helpers& h : helpersTable) {
      handed.clear();
      ASSERT_EQ(disk_cache_file::assembleInto(archives, key, file, h.helpers), disk_cache_file::Encoded::Done)
          << what << ", " << h.what;
      EXPECT_TRUE(file == expected) << what << ", " << h.what;
      if (h.helpers.sink) EXPECT_TRUE(handed == expected) << what << ", " << h.what;
    }
  };
  check("no values");
  for (auto& [k, v] : std::map<std::string, Value>{{"a", big},
                                                   {"b", 1},
                                                   {"huge text", std::string(300000, 'z')},
                                                   {"list", Value::array({"x", 4.5, nullptr})},
                                                   {"m", {{"nested", {{"deeper", true}}}}}}) {
    dict[k] = v;
    ASSERT_TRUE(disk_cache_file::appendArchive(v, archives[k].bytes, platform::kMaxJsonDepth));
  }
  check("values around and across pieces");
  // A list laid out from its items' kept archives: the head, then runs of pieces shared as they
  // stand (an empty one too), then pieces of its own (an empty one too).
  disk_cache_file::Archive pieced;
  disk_cache_file::appendArrayHead(big.size() + 1, pieced.bytes);
  std::vector<disk_cache_file::Archive::Piece> run;
  for (std::size_t i = 0; i < big.size(); ++i) {
    auto piece = std::make_shared<std::string>();
    ASSERT_TRUE(disk_cache_file::appendArchive(big[i], *piece, platform::kMaxJsonDepth - 1));
    if (i >= 3000) {
      pieced.pieces.push_back(std::move(piece));
      continue;
    }
    run.push_back(std::move(piece));
    if (run.size() == 1000) {
      pieced.runs.push_back(std::make_shared<const std::vector<disk_cache_file::Archive::Piece>>(std::move(run)));
      run = {};
      if (pieced.runs.size() == 1) pieced.runs.push_back(std::make_shared<const std::vector<disk_cache_file::Archive::Piece>>());
    }
  }
  pieced.pieces.push_back(std::make_shared<const std::string>());
  auto last = std::make_shared<std::string>();
  ASSERT_TRUE(disk_cache_file::appendArchive(Value(std::string(100000, 'p')), *last, platform::kMaxJsonDepth - 1));
  pieced.pieces.push_back(std::move(last));
  Value piecedList = big;
  piecedList.push_back(std::string(100000, 'p'));
  EXPECT_EQ(pieced.joined(), platform::crypto::toString(Value::to_cbor(piecedList)));
  archives["pieced"] = std::move(pieced);
  dict["pieced"] = piecedList;
  check("a list laid out from pieces");
  handed.clear();
  for (const Helpers& h : helpersTable) {
    EXPECT_EQ(disk_cache_file::assembleInto(archives, "seventeen-chars!!", file, h.helpers),
              disk_cache_file::Encoded::Failed);
    EXPECT_TRUE(file.empty());
    EXPECT_TRUE(handed.empty());
  }
}

// After every save the file is the archive of the object it should hold, whether its other
// values were saved in this run or read back from a file written elsewhere.
TEST_F(DiskCacheTest, EverySaveWritesTheWholeObject) {
  const Value big = std::string(200000, 'q');
  struct Step {
    const char* what;
    std::optional<Value> fileBefore;  // written behind the cache's back first
    std::string key;
    std::optional<Value> value;  // nothing: remove the key
    Value expected;
  };
  const Step steps[] = {
      {"a key added to a file read back", Value{{"a", 1}, {"b", {{"x", {1, 2}}}}}, "c", "three",
       {{"a", 1}, {"b", {{"x", {1, 2}}}}, {"c", "three"}}},
      {"a value replaced", std::nullopt, "a", Value{{"big", big}}, {{"a", {{"big", big}}}, {"b", {{"x", {1, 2}}}}, {"c", "three"}}},
      {"a key removed", std::nullopt, "b", std::nullopt, {{"a", {{"big", big}}}, {"c", "three"}}},
      {"the file replaced meanwhile", Value{{"z", true}}, "c", 4, {{"z", true}, {"c", 4}}},
      {"a missing key removed", std::nullopt, "a", std::nullopt, {{"z", true}, {"c", 4}}},
  };
  for (const Step& step : steps) {
    if (step.fileBefore) put("defaultconfig", sealedFile(Value::to_cbor(*step.fileBefore)));
    Util::saveDataToDisk("defaultconfig", step.key, step.value ? &*step.value : nullptr);
    DiskCache::current().waitUntilIdle();
    EXPECT_TRUE(fileBytes(Util::pathForDataFile("defaultconfig")) == disk_cache_file::encode(step.expected, keyString()))
        << step.what;
    EXPECT_EQ(Util::loadAllDataFromDisk("defaultconfig"), step.expected) << step.what;
  }
}

// A value whose archive is over DiskCache::kValueKeptBytes is kept as its archive alone, and the
// file's bytes are let go after the write: however it was saved, the file holds the same bytes,
// the value loads back whole, and later writes (the file untouched, or rewritten behind the
// cache's back with the same bytes, which only its identity tells) keep it.
TEST_F(DiskCacheTest, LargeValuesKeptAsArchivesWriteAndLoadTheSame) {
  Value big = Value::array();
  for (int i = 0; big.size() * 300 <= DiskCache::kValueKeptBytes + 200000; ++i) {
    big.push_back(Value{{"id", "s" + std::to_string(i)}, {"title", std::string(300, static_cast<char>('a' + i % 26))}, {"n", i}});
  }
  const fs::path path = Util::pathForDataFile("defaultconfig");
  struct Case {
    const char* what;
    std::function<void()> save;
  };
  const Case cases[] = {
      {"copied", [&] { Util::saveDataToDisk("defaultconfig", "home", big); }},
      {"taken over", [&] { Util::saveDataToDisk("defaultconfig", "home", Value(big)); }},
      {"taken over, small", [&] { Util::saveDataToDisk("defaultconfig", "home", Value(big[0])); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Util::removeDataFile("defaultconfig");
    tw.restart();
    const Value home = std::string(c.what).ends_with("small") ? big[0] : big;
    c.save();
    Util::saveDataToDisk("defaultconfig", "other", Value(1));
    DiskCache::current().waitUntilIdle();
    EXPECT_TRUE(fileBytes(path) == disk_cache_file::encode(Value{{"home", home}, {"other", 1}}, keyString()));
    EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "home"), home);
    // Once written, a large value's archive is not kept: the next save copies it from the file.
    EXPECT_LE(DiskCache::current().archiveBytesHeld("defaultconfig"), DiskCache::kValueKeptBytes);
    Util::saveDataToDisk("defaultconfig", "other", Value(3));
    DiskCache::current().waitUntilIdle();
    EXPECT_TRUE(fileBytes(path) == disk_cache_file::encode(Value{{"home", home}, {"other", 3}}, keyString()));
    EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "home"), home);
    // The same bytes written again behind the cache's back: a new identity.
    const std::string same = fileBytes(path);
    fs::remove(path);
    put("defaultconfig", same);
    Util::saveDataToDisk("defaultconfig", "other", Value(2));
    DiskCache::current().waitUntilIdle();
    EXPECT_TRUE(fileBytes(path) == disk_cache_file::encode(Value{{"home", home}, {"other", 2}}, keyString()));
    EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "home"), home);
    tw.restart();
    EXPECT_EQ(Util::loadAllDataFromDisk("defaultconfig"), (Value{{"home", home}, {"other", 2}}));
  }
}

// Keys saved together, and saves of one file that wait for the queue together, go out in one
// write: the file is replaced once (inotify sees one file moved into Documents), and holds all
// of them. A value saved as its archive alone reads back as the value.
TEST_F(DiskCacheTest, KeysSavedTogetherOrWaitingTogetherAreOneWrite) {
  Util::saveDataToDisk("playerData", "gone", Value("soon"));
  Util::backgroundQueue().sync([] {});
  const fs::path path = Util::pathForDataFile("playerData");
  test::RenamesInto renames(path.parent_path());
  ASSERT_TRUE(renames.watching());
  const auto replacements = [&] { return renames.onto(path.filename().string()); };
  const Value list = Value::array({Value{{"id", "a"}}, Value{{"id", "b"}}});
  std::string listArchive;
  disk_cache_file::appendArrayHead(list.size(), listArchive);
  for (const Value& item : list) ASSERT_TRUE(disk_cache_file::appendArchive(item, listArchive, platform::kMaxJsonDepth - 1));
  EXPECT_EQ(listArchive, platform::crypto::toString(Value::to_cbor(list)));
  std::vector<Util::DiskCacheEntry> entries;
  entries.push_back({"list", std::nullopt, listArchive});
  entries.push_back({"mode", Value("2"), std::nullopt});
  entries.push_back({"gone", std::nullopt, std::nullopt});
  Util::saveDataToDisk("playerData", std::move(entries));
  Util::backgroundQueue().sync([] {});
  EXPECT_EQ(replacements(), 1);
  EXPECT_EQ(Util::loadDataFromDisk("playerData", "list"), list) << "decoded from its archive";
  EXPECT_EQ(decipherFile("playerData"), (Value{{"list", list}, {"mode", "2"}}));

  // Saves made while the queue is busy join one write, in the order they were asked for.
  std::promise<void> go;
  auto started = go.get_future().share();
  Util::backgroundQueue().async([started] { started.wait(); });
  Util::saveDataToDisk("playerData", "mode", Value("0"));
  Util::saveDataToDisk("playerData", "list", nullptr);
  Util::saveDataToDisk("playerData", "mode", Value("1"));
  Util::saveDataToDisk("otherFile", "x", Value(1));
  go.set_value();
  Util::backgroundQueue().sync([] {});
  EXPECT_EQ(replacements(), 1);
  EXPECT_EQ(decipherFile("playerData"), (Value{{"mode", "1"}}));

  tw.restart();
  EXPECT_EQ(Util::loadAllDataFromDisk("playerData"), (Value{{"mode", "1"}}));
  EXPECT_EQ(Util::loadDataFromDisk("otherFile", "x"), Value(1));
}

// The launch-data file is written once its delay is over, with every save made meanwhile: a
// start's copies of the service's replies cost one write. Whatever needs the file before then
// has it written first; a removal drops what waited.
TEST_F(DiskCacheTest, LaunchDataSavesAreGatheredIntoOneWrite) {
  const fs::path path = Util::pathForDataFile("defaultconfig");
  platform::storage::ensureDirectory(path.parent_path());
  test::RenamesInto renames(path.parent_path());
  ASSERT_TRUE(renames.watching());
  const auto writes = [&] { return renames.onto(path.filename().string()); };
  const auto saveAll = [] {
    Util::saveDataToDisk("defaultconfig", "currentDefaultConfig", Value{{"v", 1}});
    Util::saveDataToDisk("defaultconfig", "home", Value{{"modules", 2}});
    Util::saveDataToDisk("defaultconfig", "homeSourceApiData", Value{{"charts", 3}});
  };
  const Value all = {{"currentDefaultConfig", {{"v", 1}}}, {"home", {{"modules", 2}}}, {"homeSourceApiData", {{"charts", 3}}}};
  struct Case {
    const char* what;
    std::function<void()> then;  // after the saves, before the delay is over
    int writesBefore;            // writes by then
    std::optional<Value> file;   // what the file holds at the end
  };
  const Case cases[] = {
      {"the delay ends", [] {}, 0, all},
      {"a key that waits is loaded",
       [] { EXPECT_EQ(Util::loadDataFromDisk("defaultconfig", "home"), (Value{{"modules", 2}})); }, 1, all},
      {"a key that does not wait is loaded", [] { EXPECT_FALSE(Util::loadDataFromDisk("defaultconfig", "browse")); },
       0, all},
      {"the whole file is loaded", [&] { EXPECT_EQ(Util::loadAllDataFromDisk("defaultconfig"), all); }, 1, all},
      {"the file is removed", [] { Util::removeDataFile("defaultconfig"); }, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Util::removeDataFile("defaultconfig");
    writes();
    saveAll();
    c.then();
    Util::backgroundQueue().sync([] {});
    EXPECT_EQ(writes(), c.writesBefore);
    world().advance(DiskCache::kGatherSeconds);
    world().runUntilIdle();
    Util::backgroundQueue().sync([] {});
    EXPECT_EQ(writes(), c.file ? 1 - c.writesBefore : 0);
    EXPECT_EQ(decipherFile("defaultconfig"), c.file);
  }

  // The cache's end writes what still waits.
  Util::removeDataFile("defaultconfig");
  writes();
  saveAll();
  tw.restart();
  EXPECT_EQ(writes(), 1);
  EXPECT_EQ(Util::loadAllDataFromDisk("defaultconfig"), all);
}

// An archive left to the queue is made there just before the write, only by the last save of its
// key in that write, and its maker (with what it holds) is dropped once the write is done.
TEST_F(DiskCacheTest, ArchiveMadeOnTheQueueByTheLastSaveOfItsKey) {
  std::promise<void> go;
  auto started = go.get_future().share();
  Util::backgroundQueue().async([started] { started.wait(); });
  std::atomic<int> made{0};
  const auto held = std::make_shared<int>(0);
  const auto save = [&](Value value) {
    std::vector<Util::DiskCacheEntry> entries;
    entries.push_back({"list", std::nullopt, std::nullopt, [&made, held, value] {
                         ++made;
                         return platform::crypto::toString(Value::to_cbor(value));
                       }});
    Util::saveDataToDisk("playerData", std::move(entries));
  };
  save(Value::array({1}));
  save(Value::array({2}));
  EXPECT_EQ(made.load(), 0) << "nothing is archived by the caller";
  go.set_value();
  EXPECT_EQ(Util::loadDataFromDisk("playerData", "list"), Value::array({2}));
  EXPECT_EQ(made.load(), 1);
  EXPECT_EQ(held.use_count(), 1) << "the makers are dropped";
  tw.restart();
  EXPECT_EQ(Util::loadDataFromDisk("playerData", "list"), Value::array({2}));
}

// A value saved as its archive alone is still answered after the file it lives in was replaced
// behind the cache's back (it moves to memory), and the outside file's keys are kept.
TEST_F(DiskCacheTest, ArchivedValueSurvivesAnOutsideReplacementOfItsFile) {
  std::vector<Util::DiskCacheEntry> entries;
  entries.push_back({"list", std::nullopt, platform::crypto::toString(Value::to_cbor(Value::array({1, 2})))});
  Util::saveDataToDisk("playerData", std::move(entries));
  Util::backgroundQueue().sync([] {});
  put("playerData", sealedFile(Value::to_cbor(Value{{"outside", true}})));
  Util::saveDataToDisk("playerData", "mode", Value("1"));
  EXPECT_EQ(Util::loadDataFromDisk("playerData", "list"), Value::array({1, 2}));
  EXPECT_EQ(Util::loadAllDataFromDisk("playerData"), (Value{{"outside", true}, {"mode", "1"}}));
}

// A write lets go of the copy of the file it replaced once the new one is in place: once the
// cache is idle the process holds no copy of a cache file that is gone from the folder, whether
// the write went through or something else stood in the file's place.
TEST_F(DiskCacheTest, WritesLetGoOfTheCopiesTheyReplaced) {
  const fs::path documents = Util::pathForDataFile("playerData").parent_path();
  const auto heldCopiesGone = [&documents] {
    std::vector<std::string> held;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
      const std::string target = fs::read_symlink(entry.path(), ec).string();
      if (!ec && target.starts_with(documents.string()) && target.ends_with(" (deleted)")) held.push_back(target);
    }
    return held;
  };
  const Value big = std::string(200000, 'r');
  Util::saveDataToDisk("playerData", "list", big);
  Util::saveDataToDisk("playerData", "mode", Value("1"));
  DiskCache::current().waitUntilIdle();
  for (int i = 0; i < 3; ++i) Util::saveDataToDisk("playerData", "mode", Value(std::to_string(i)));
  DiskCache::current().waitUntilIdle();
  EXPECT_EQ(heldCopiesGone(), std::vector<std::string>());
  // A folder in the file's place: set aside, and the write made again whole.
  const fs::path path = Util::pathForDataFile("playerData");
  fs::remove(path);
  fs::create_directories(path / "inside");
  Util::saveDataToDisk("playerData", "mode", Value("folder"));
  DiskCache::current().waitUntilIdle();
  EXPECT_EQ(heldCopiesGone(), std::vector<std::string>());
  EXPECT_EQ(Util::loadDataFromDisk("playerData", "mode"), Value("folder"));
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
