#include "platform/storage/configuration.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/crypto/random.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/secure_store.h"

namespace melvo::platform {

namespace fs = std::filesystem;

namespace {

struct SettingSpec {
  std::string_view key;
  std::string_view defaultValue;
  std::size_t generatedLength;
};

constexpr SettingSpec kSpecs[] = {
#define MELVO_SETTING_SPEC(name, def, generated) {#name, def, generated},
    MELVO_SETTINGS(MELVO_SETTING_SPEC)
#undef MELVO_SETTING_SPEC
};

const SettingSpec* specFor(std::string_view key) {
  for (const auto& s : kSpecs) {
    if (s.key == key) return &s;
  }
  return nullptr;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

Value readSettingsFile(const World& world) {
  fs::path path;
  if (const char* env = std::getenv(std::string(Configuration::kSettingsFileEnv).c_str()); env && *env) {
    path = env;
  } else {
    path = world.options().sandboxRoot / Configuration::kDefaultSettingsFile;
  }
  auto text = storage::readFile(path);
  if (!text) return Value::object();
  Value parsed = Value::parse(*text, nullptr, false, /*ignore_comments=*/true);
  return parsed.is_object() ? parsed : Value::object();
}

}  // namespace

Configuration::Configuration(World& world)
    : secureStore_(world.service<SecureStore>()), file_(readSettingsFile(world)) {}

Configuration& Configuration::current() { return World::current().service<Configuration>(); }

std::string Configuration::environmentName(std::string_view key) {
  std::string out(kEnvPrefix);
  for (std::size_t i = 0; i < key.size(); ++i) {
    const unsigned char c = key[i];
    if (std::isupper(c) && i > 0) out.push_back('_');
    out.push_back(static_cast<char>(std::isalnum(c) ? std::toupper(c) : '_'));
  }
  return out;
}

std::optional<Value> Configuration::value(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
  if (const char* env = std::getenv(environmentName(key).c_str()); env && *env) return Value(std::string(env));
  if (auto it = file_.find(key); it != file_.end() && !it->is_null()) return *it;
  const SettingSpec* spec = specFor(key);
  if (!spec) return std::nullopt;
  if (spec->generatedLength > 0) return generatedLocked(key, spec->generatedLength);
  return Value(std::string(spec->defaultValue));
}

std::optional<Value> Configuration::generatedLocked(std::string_view key, std::size_t length) const {
  if (auto it = generated_.find(key); it != generated_.end()) return it->second;
  const std::string storeKey = std::string(kGeneratedKeyPrefix) + std::string(key);
  std::optional<std::string> stored = secureStore_.string(storeKey);
  if (!stored) {
    std::string made = crypto::randomString(length, crypto::kAlphanumerics);
    // When the store cannot keep it, the value still serves this run; the next run makes a
    // new one (data kept under the old one is then unreadable, as after a lost keychain).
    secureStore_.setString(storeKey, made);
    stored = std::move(made);
  }
  Value v(std::move(*stored));
  generated_.emplace(std::string(key), v);
  return v;
}

std::string Configuration::string(std::string_view key) const {
  auto v = value(key);
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number() || v->is_boolean()) return v->dump();
  return {};
}

bool Configuration::boolean(std::string_view key) const {
  auto v = value(key);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) {
    const std::string s = lower(v->get<std::string>());
    return s == "1" || s == "true" || s == "yes";
  }
  return false;
}

std::int64_t Configuration::integer(std::string_view key, std::int64_t fallback) const {
  auto v = value(key);
  if (!v) return fallback;
  if (v->is_number_float()) return static_cast<std::int64_t>(v->get<double>());
  if (v->is_number()) return v->get<std::int64_t>();
  if (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    char* end = nullptr;
    const long long n = std::strtoll(s.c_str(), &end, 10);
    if (end != s.c_str()) return n;
  }
  return fallback;
}

void Configuration::set(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  overrides_[std::string(key)] = std::move(value);
}

void Configuration::reset(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (auto it = overrides_.find(key); it != overrides_.end()) overrides_.erase(it);
}

}  // namespace melvo::platform
