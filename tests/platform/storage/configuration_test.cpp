#include "platform/storage/configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/storage/file_io.h"
#include "platform/storage/secure_store.h"
#include "support/refused_json.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class ConfigurationTest : public test::WorldTest {};

TEST_F(ConfigurationTest, CompiledDefaults) {
  auto& c = Configuration::current();
  EXPECT_EQ(c.string(settings::streamUrlDesKey), "70218453");
  EXPECT_EQ(c.string(settings::phoneDesKey), "60872315");
  EXPECT_EQ(c.string(settings::caBundle), "");
  EXPECT_FALSE(c.value("noSuchSetting"));
  EXPECT_EQ(c.string("noSuchSetting"), "");
}

TEST_F(ConfigurationTest, EnvironmentNames) {
  EXPECT_EQ(Configuration::environmentName("streamUrlDesKey"), "MELVO_STREAM_URL_DES_KEY");
  EXPECT_EQ(Configuration::environmentName("caBundle"), "MELVO_CA_BUNDLE");
  EXPECT_EQ(Configuration::environmentName("diskCacheKey"), "MELVO_DISK_CACHE_KEY");
}

TEST_F(ConfigurationTest, DiskCacheKeyIsMadeOncePerInstallAndKeptInTheSecureStore) {
  const std::string key = Configuration::current().string(settings::diskCacheKey);
  EXPECT_EQ(key.size(), 16u);
  for (unsigned char ch : key) EXPECT_TRUE(std::isalnum(ch));
  EXPECT_EQ(SecureStore::current().string("melvo.settings.diskCacheKey"), key);
  tw.restart();
  EXPECT_EQ(Configuration::current().string(settings::diskCacheKey), key);
  tw.reinstall();  // the secure store survives, and with it the key
  EXPECT_EQ(Configuration::current().string(settings::diskCacheKey), key);
}

TEST(ConfigurationPerInstall, TwoInstallsGetDifferentKeys) {
  std::optional<test::TestWorld> install;
  install.emplace();
  const std::string first = Configuration::current().string(settings::diskCacheKey);
  install.reset();
  install.emplace();  // a fresh sandbox with its own secure store
  EXPECT_NE(Configuration::current().string(settings::diskCacheKey), first);
}

TEST_F(ConfigurationTest, LayersFileThenEnvironmentThenCode) {
  ASSERT_TRUE(storage::writeFileAtomically(tw.root() / "Library/melvo-settings.json",
                                           R"({"streamUrlDesKey": "11111111", "phoneDesKey": "22222222",
                                               "extraFlag": true, "retries": 3})"));
  {
    ScopedEnv env("MELVO_STREAM_URL_DES_KEY", "33333333");
    tw.restart();
    auto& c = Configuration::current();
    EXPECT_EQ(c.string(settings::streamUrlDesKey), "33333333");
    EXPECT_EQ(c.string(settings::phoneDesKey), "22222222");
    c.set(settings::streamUrlDesKey, "44444444");
    EXPECT_EQ(c.string(settings::streamUrlDesKey), "44444444");
    c.reset(settings::streamUrlDesKey);
    EXPECT_EQ(c.string(settings::streamUrlDesKey), "33333333");
  }
  tw.restart();
  auto& c = Configuration::current();
  EXPECT_EQ(c.string(settings::streamUrlDesKey), "11111111");
  EXPECT_TRUE(c.boolean("extraFlag"));
  EXPECT_EQ(c.integer("retries"), 3);
  EXPECT_EQ(c.integer("missing", 7), 7);
  EXPECT_EQ(c.string(settings::phoneDesKey), "22222222");
}

// Reads are kept: a value set in code is seen by the very next read, and dropping it brings
// back the kept value below; the environment counts as it stood at a setting's first read
// (a new World reads it again).
TEST_F(ConfigurationTest, KeptReadsSeeCodeChangesAtOnce) {
  auto& c = Configuration::current();
  EXPECT_EQ(c.string(settings::socialPictureDomain), "graph.social.example");
  c.set(settings::socialPictureDomain, "");
  EXPECT_EQ(c.string(settings::socialPictureDomain), "");
  c.set(settings::socialPictureDomain, "pictures.example");
  EXPECT_EQ(c.string(settings::socialPictureDomain), "pictures.example");
  EXPECT_EQ(c.value(settings::socialPictureDomain), Value("pictures.example"));
  c.set(settings::httpMaxBodyBytes, 1024);
  EXPECT_EQ(c.integer(settings::httpMaxBodyBytes), 1024);
  c.set("aFlagNoFileNames", true);
  EXPECT_TRUE(c.boolean("aFlagNoFileNames"));
  c.reset("aFlagNoFileNames");
  EXPECT_FALSE(c.value("aFlagNoFileNames"));
  c.reset(settings::socialPictureDomain);
  EXPECT_EQ(c.string(settings::socialPictureDomain), "graph.social.example");

  // Set before the first read of its setting, a variable counts; after it, not until a new World.
  ScopedEnv before("MELVO_HELP_PAGE_URL", "https://help.example");
  EXPECT_EQ(c.string(settings::helpPageUrl), "https://help.example");
  ScopedEnv after("MELVO_SOCIAL_PICTURE_DOMAIN", "late.example");
  EXPECT_EQ(c.string(settings::socialPictureDomain), "graph.social.example");
  tw.restart();
  EXPECT_EQ(Configuration::current().string(settings::socialPictureDomain), "late.example");
}

// An integer set in code is stored as that number whatever its type: a literal 0 is a null
// pointer constant too, and once picked the text overload and stored null.
TEST_F(ConfigurationTest, IntegersAreStoredAsNumbers) {
  auto& c = Configuration::current();
  const auto key = settings::httpMaxBodyBytes;
  struct Case {
    const char* name;
    std::function<void()> set;
    Value stored;
  };
  const Case cases[] = {
      {"literal 0", [&] { c.set(key, 0); }, Value(0)},
      {"int", [&] { c.set(key, 1024); }, Value(1024)},
      {"negative", [&] { c.set(key, -1); }, Value(-1)},
      {"short 0", [&] { c.set(key, short{0}); }, Value(0)},
      {"unsigned 0", [&] { c.set(key, 0u); }, Value(0u)},
      {"int64 max", [&] { c.set(key, INT64_MAX); }, Value(INT64_MAX)},
      {"uint64 max", [&] { c.set(key, UINT64_MAX); }, Value(UINT64_MAX)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    k.set();
    ASSERT_TRUE(c.value(key));
    EXPECT_EQ(*c.value(key), k.stored);
    EXPECT_TRUE(c.value(key)->is_number_integer());
  }
  c.set(key, 0);
  EXPECT_EQ(c.integer(key, 7), 0);
  // A null text is still no value.
  c.set(key, static_cast<const char*>(nullptr));
  EXPECT_TRUE(c.value(key)->is_null());
}

// Settings are read from any thread while the main thread changes them: every read answers one
// of the values set (tests/tsan runs this for races).
TEST_F(ConfigurationTest, ReadsFromManyThreadsWhileSetsChangeTheValue) {
  auto& c = Configuration::current();
  const std::vector<std::string> allowed = {"graph.social.example", "a.example", "b.example"};
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      const std::string_view key = t % 2 == 0 ? settings::socialPictureDomain : settings::audioCdnHost;
      while (!stop.load()) {
        const std::string v = c.string(key);
        if (key == settings::socialPictureDomain && std::find(allowed.begin(), allowed.end(), v) == allowed.end()) {
          ++wrong;
        }
        if (key == settings::audioCdnHost && v != "aac.melvo.com") ++wrong;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    c.set(settings::socialPictureDomain, allowed[1 + i % 2]);
    if (i % 3 == 0) c.reset(settings::socialPictureDomain);
  }
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ConfigurationTest, SettingsFileFromTheEnvironment) {
  const fs::path file = tw.root() / "elsewhere.json";
  ASSERT_TRUE(storage::writeFileAtomically(file, R"({"caBundle": "/etc/test-ca.pem"})"));
  ScopedEnv env("MELVO_SETTINGS_FILE", file.string());
  tw.restart();
  EXPECT_EQ(Configuration::current().string(settings::caBundle), "/etc/test-ca.pem");
}

// A settings file that cannot be read is reported and the defaults apply; the project's own
// files may carry comments.
TEST_F(ConfigurationTest, DamagedSettingsFileFallsBackToDefaultsAndIsReported) {
  std::vector<test::RefusedJson> cases = {{"truncated", "[1, 2"}, {"not an object", "[1, 2]"}};
  for (const auto& refused : test::refusedJsonTexts()) {
    cases.push_back({refused.name, test::withMember(refused.text, R"("streamUrlDesKey": "11111111")")});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(storage::writeFileAtomically(tw.root() / "Library/melvo-settings.json", c.text));
    LogCapture log;
    tw.restart();
    EXPECT_EQ(Configuration::current().string(settings::streamUrlDesKey), "70218453");
    EXPECT_TRUE(log.contains("storage.configuration", "melvo-settings.json")) << c.name;
  }
  ASSERT_TRUE(storage::writeFileAtomically(tw.root() / "Library/melvo-settings.json",
                                           "// deployment\n{\"streamUrlDesKey\": \"11111111\"}"));
  LogCapture log;
  tw.restart();
  EXPECT_EQ(Configuration::current().string(settings::streamUrlDesKey), "11111111");
  EXPECT_FALSE(log.contains("storage.configuration", ""));
}

TEST_F(ConfigurationTest, UnknownKeysAreReportedAndStillRead) {
  ASSERT_TRUE(storage::writeFileAtomically(tw.root() / "Library/melvo-settings.json",
                                           R"({"streamUrlDesKey": "11111111", "streamUrlDesKye": "x"})"));
  LogCapture log;
  tw.restart();
  EXPECT_EQ(Configuration::current().string("streamUrlDesKye"), "x");
  std::vector<LogCapture::Entry> reported;
  for (const auto& e : log.entries()) {
    if (e.domain == "storage.configuration") reported.push_back(e);
  }
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].level, LogLevel::Warning);
  EXPECT_NE(reported[0].message.find("\"streamUrlDesKye\""), std::string::npos);
}

// A disk-cache key the cache cannot use (AES-128: 1 to 16 bytes) is refused when the settings
// are read, with an error, instead of every later save failing; the per-install key serves.
TEST_F(ConfigurationTest, DiskCacheKeyOfTheWrongLengthIsRefusedAtStartUp) {
  const std::string installed = Configuration::current().string(settings::diskCacheKey);
  ASSERT_TRUE(storage::writeFileAtomically(tw.root() / "Library/melvo-settings.json",
                                           R"({"diskCacheKey": "0123456789abcdefX"})"));
  {
    LogCapture log;
    tw.restart();
    EXPECT_EQ(Configuration::current().string(settings::diskCacheKey), installed);
    EXPECT_TRUE(log.contains("storage.configuration", "diskCacheKey must be"));
  }
  ASSERT_TRUE(storage::writeFileAtomically(tw.root() / "Library/melvo-settings.json", R"({"diskCacheKey": "short"})"));
  tw.restart();
  EXPECT_EQ(Configuration::current().string(settings::diskCacheKey), "short");

  ScopedEnv env("MELVO_DISK_CACHE_KEY", std::string(40, 'k'));
  LogCapture log;
  tw.restart();
  EXPECT_EQ(Configuration::current().string(settings::diskCacheKey), "short");
  EXPECT_TRUE(log.contains("storage.configuration", "MELVO_DISK_CACHE_KEY"));
}

}  // namespace
}  // namespace melvo::platform
