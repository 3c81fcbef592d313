#include "platform/storage/configuration.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/crypto/random.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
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

constexpr std::string_view kConfigurationLogDomain = "storage.configuration";

// The disk cache's key is an AES-128 key string: 1 to 16 bytes, zero-padded.
constexpr std::size_t kDiskCacheKeyMaxBytes = 16;

// Why a value cannot serve as that setting; nothing when it can.
std::optional<std::string> refusal(std::string_view key, const Value& value) {
  if (key == settings::diskCacheKey) {
    const std::size_t length = value.is_string() ? value.get_ref<const std::string&>().size() : 0;
    if (length == 0 || length > kDiskCacheKeyMaxBytes) {
      return "diskCacheKey must be a text of 1 to 16 bytes (it is " + std::to_string(length) +
             " bytes); the per-install key is used instead";
    }
  }
  return std::nullopt;
}

// The settings file's object without refused values; unknown keys and refused values are reported.
Value readSettingsFile(const World& world) {
  fs::path path;
  const char* env = std::getenv(std::string(Configuration::kSettingsFileEnv).c_str());
  const bool named = env != nullptr && *env != '\0';
  path = named ? fs::path(env) : world.options().sandboxRoot / Configuration::kDefaultSettingsFile;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    if (named) logWarning(kConfigurationLogDomain, "settings file " + path.string() + " does not exist; the defaults apply");
    return Value::object();
  }
  auto text = storage::readFile(path);
  std::string reason = "cannot be opened";
  JsonReadOptions options;
  options.allowComments = true;
  std::optional<Value> parsed;
  if (text) parsed = readJson(*text, options, &reason);
  if (parsed && !parsed->is_object()) {
    reason = "is not a JSON object";
    parsed.reset();
  }
  if (!parsed) {
    logWarning(kConfigurationLogDomain, "settings file " + path.string() + " " + (text ? "cannot be read: " : "") + reason +
                               "; the defaults apply");
    return Value::object();
  }
  Value kept = Value::object();
  for (auto& [key, value] : parsed->items()) {
    if (!specFor(key)) {
      logWarning(kConfigurationLogDomain, "settings file " + path.string() + ": unknown setting \"" + key + "\"");
    }
    if (auto why = refusal(key, value)) {
      logError(kConfigurationLogDomain, "settings file " + path.string() + ": " + *why);
      continue;
    }
    kept[key] = std::move(value);
  }
  return kept;
}

// The environment's value of a setting; a refused one is reported (once) and not used.
std::optional<Value> environmentValue(std::string_view key) {
  const std::string name = Configuration::environmentName(key);
  const char* env = std::getenv(name.c_str());
  if (env == nullptr || *env == '\0') return std::nullopt;
  Value value = std::string(env);
  if (auto why = refusal(key, value)) {
    logOnce(LogLevel::Error, kConfigurationLogDomain, "environment variable " + name + ": " + *why);
    return std::nullopt;
  }
  return value;
}

}  // namespace

struct Configuration::State {
  std::mutex mutex;
  Value file = Value::object();
  std::map<std::string, Value, std::less<>> overrides;
  std::map<std::string, Value, std::less<>> generated;
  // What the environment, the file, the default or the secure store gave each key read so far
  // (nullopt: no value anywhere).
  std::map<std::string, std::optional<Value>, std::less<>> resolved;
};

Configuration::Configuration(World& world)
    : secureStore_(world.service<SecureStore>()), state_(std::make_unique<State>()) {
  state_->file = readSettingsFile(world);
  // A key the cache cannot use is reported now, not found out by every later save failing.
  environmentValue(settings::diskCacheKey);
}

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

std::unique_lock<std::mutex> Configuration::lockedValue(std::string_view key, const Value*& out) const {
  std::unique_lock lock(state_->mutex);
  if (auto it = state_->overrides.find(key); it != state_->overrides.end()) {
    out = &it->second;
    return lock;
  }
  auto kept = state_->resolved.find(key);
  if (kept == state_->resolved.end()) {
    // First read of the key: the environment is read outside the lock (a refused value is
    // logged), then the file, the default or the per-install value below it.
    lock.unlock();
    std::optional<Value> found = environmentValue(key);
    lock.lock();
    if (!found) {
      if (auto it = state_->file.find(key); it != state_->file.end() && !it->is_null()) {
        found = *it;
      } else if (const SettingSpec* spec = specFor(key)) {
        found = spec->generatedLength > 0 ? generatedLocked(key, spec->generatedLength)
                                          : Value(std::string(spec->defaultValue));
      }
    }
    // Another thread may have kept the key meanwhile: the first kept value stands.
    kept = state_->resolved.try_emplace(std::string(key), std::move(found)).first;
    // An override set meanwhile wins, as it would have on a later read.
    if (auto it = state_->overrides.find(key); it != state_->overrides.end()) {
      out = &it->second;
      return lock;
    }
  }
  out = kept->second ? &*kept->second : nullptr;
  return lock;
}

std::optional<Value> Configuration::value(std::string_view key) const {
  const Value* v = nullptr;
  auto lock = lockedValue(key, v);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<Value> Configuration::generatedLocked(std::string_view key, std::size_t length) const {
  if (auto it = state_->generated.find(key); it != state_->generated.end()) return it->second;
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
  state_->generated.emplace(std::string(key), v);
  return v;
}

std::string Configuration::string(std::string_view key) const {
  const Value* v = nullptr;
  auto lock = lockedValue(key, v);
  if (!v) return {};
  if (v->is_string()) return v->get_ref<const std::string&>();
  if (v->is_number() || v->is_boolean()) return v->dump();
  return {};
}

bool Configuration::boolean(std::string_view key) const {
  const Value* v = nullptr;
  auto lock = lockedValue(key, v);
  if (!v) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) {
    const std::string s = lower(v->get_ref<const std::string&>());
    return s == "1" || s == "true" || s == "yes";
  }
  return false;
}

std::int64_t Configuration::integer(std::string_view key, std::int64_t fallback) const {
  const Value* v = nullptr;
  auto lock = lockedValue(key, v);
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

Configuration::~Configuration() = default;

void Configuration::set(std::string_view key, const char* text) { set(key, text ? Value(text) : Value()); }

void Configuration::set(std::string_view key, const std::string& text) { set(key, Value(text)); }

void Configuration::set(std::string_view key, Value value) {
  std::lock_guard lock(state_->mutex);
  state_->overrides[std::string(key)] = std::move(value);
}

void Configuration::setInteger(std::string_view key, std::int64_t number) { set(key, Value(number)); }

void Configuration::setUnsigned(std::string_view key, std::uint64_t number) { set(key, Value(number)); }

void Configuration::reset(std::string_view key) {
  std::lock_guard lock(state_->mutex);
  if (auto it = state_->overrides.find(key); it != state_->overrides.end()) state_->overrides.erase(it);
}

}  // namespace melvo::platform
