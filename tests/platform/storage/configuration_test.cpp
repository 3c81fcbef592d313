#include "platform/storage/configuration.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/storage/file_io.h"
#include "platform/storage/secure_store.h"
#include "support/test_world.h"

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
  tw.restart();
  auto& c = Configuration::current();
  EXPECT_EQ(c.string(settings::streamUrlDesKey), "11111111");
  EXPECT_TRUE(c.boolean("extraFlag"));
  EXPECT_EQ(c.integer("retries"), 3);
  EXPECT_EQ(c.integer("missing", 7), 7);
  {
    ScopedEnv env("MELVO_STREAM_URL_DES_KEY", "33333333");
    EXPECT_EQ(c.string(settings::streamUrlDesKey), "33333333");
    c.set(settings::streamUrlDesKey, "44444444");
    EXPECT_EQ(c.string(settings::streamUrlDesKey), "44444444");
    c.reset(settings::streamUrlDesKey);
    EXPECT_EQ(c.string(settings::streamUrlDesKey), "33333333");
  }
  EXPECT_EQ(c.string(settings::streamUrlDesKey), "11111111");
  EXPECT_EQ(c.string(settings::phoneDesKey), "22222222");
}

TEST_F(ConfigurationTest, SettingsFileFromTheEnvironment) {
  const fs::path file = tw.root() / "elsewhere.json";
  ASSERT_TRUE(storage::writeFileAtomically(file, R"({"caBundle": "/etc/test-ca.pem"})"));
  ScopedEnv env("MELVO_SETTINGS_FILE", file.string());
  tw.restart();
  EXPECT_EQ(Configuration::current().string(settings::caBundle), "/etc/test-ca.pem");
}

TEST_F(ConfigurationTest, DamagedSettingsFileFallsBackToDefaults) {
  ASSERT_TRUE(storage::writeFileAtomically(tw.root() / "Library/melvo-settings.json", "[1, 2"));
  tw.restart();
  EXPECT_EQ(Configuration::current().string(settings::streamUrlDesKey), "70218453");
}

}  // namespace
}  // namespace melvo::platform
