#include "foundation/disk_cache.h"

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>

#include "foundation/value_guards.h"
#include "platform/crypto/cipher.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"

namespace melvo {

namespace fs = std::filesystem;
namespace crypto = platform::crypto;

// ---------------------------------------------------------------------------------------------
// AES on byte buffers

namespace {

constexpr std::array<std::uint8_t, crypto::kAesBlockSize> kZeroIv{};
constexpr std::size_t kAes128KeyBytes = 16;
constexpr std::size_t kAes256KeyBytes = 32;

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> keyBuffer(std::string_view key, bool zeroFirstByte) {
  if (key.size() > N) return std::nullopt;
  std::array<std::uint8_t, N> buffer{};
  std::memcpy(buffer.data(), key.data(), key.size());
  if (zeroFirstByte) buffer[0] = 0;
  return buffer;
}

template <std::size_t N>
bool crypt(crypto::Bytes& data, std::string_view key, bool zeroFirstByte, bool encrypt) {
  auto k = keyBuffer<N>(key, zeroFirstByte);
  if (!k) return false;
  auto out = encrypt ? crypto::aesCbcEncrypt(*k, kZeroIv, data) : crypto::aesCbcDecrypt(*k, kZeroIv, data);
  if (!out) return false;
  data = std::move(*out);
  return true;
}

}  // namespace

bool encryptWithKey(crypto::Bytes& data, std::string_view key, bool keyPtrFlag) {
  return crypt<kAes128KeyBytes>(data, key, keyPtrFlag, true);
}
bool decryptWithKey(crypto::Bytes& data, std::string_view key, bool keyPtrFlag) {
  return crypt<kAes128KeyBytes>(data, key, keyPtrFlag, false);
}
bool encrypt256WithKey(crypto::Bytes& data, std::string_view key) {
  return crypt<kAes256KeyBytes>(data, key, false, true);
}
bool decrypt256WithKey(crypto::Bytes& data, std::string_view key) {
  return crypt<kAes256KeyBytes>(data, key, false, false);
}

// ---------------------------------------------------------------------------------------------
// The cache

namespace {

// The cache always derives its key with the first byte zeroed; files written so rely on it.
constexpr bool kZeroFirstKeyByte = true;

std::uint64_t nowWholeSeconds() {
  double now = platform::World::exists() ? platform::World::current().clock().now()
                                         : static_cast<double>(std::time(nullptr));
  return now > 0 ? static_cast<std::uint64_t>(std::floor(now)) : 0;
}

}  // namespace

DiskCache::DiskCache(platform::World& world)
    : sandbox_(world.service<platform::Sandbox>()),
      configuration_(world.service<platform::Configuration>()),
      queue_(platform::DispatchQueue::serial(std::string(Util::kDiskCacheQueueLabel))) {}

DiskCache::~DiskCache() {
  // Queued saves reach the disk before the World (and its sandbox and settings) goes.
  if (!queue_->isCurrent()) queue_->sync([] {});
}

DiskCache& DiskCache::current() { return platform::World::current().service<DiskCache>(); }

fs::path DiskCache::pathFor(std::string_view name) const {
  return sandbox_.documents() /
         (std::string(Util::kDataFilePrefix) + platform::Sandbox::confineNameOrHash(name));
}

std::string DiskCache::keyString() const { return configuration_.string(platform::settings::diskCacheKey); }

DiskCache::Contents DiskCache::read(const fs::path& path) const {
  Contents c;
  auto text = platform::storage::readFile(path);
  if (!text) return c;
  crypto::Bytes bytes(text->begin(), text->end());
  if (!decryptWithKey(bytes, keyString(), kZeroFirstKeyByte)) return c;  // as if missing
  Value dict = Value::from_cbor(bytes, /*strict=*/true, /*allow_exceptions=*/false);
  if (dict.is_discarded() || !dict.is_object()) {
    c.unreadable = true;
    return c;
  }
  c.dict = std::move(dict);
  return c;
}

bool DiskCache::write(const fs::path& path, const Value& dict) const {
  crypto::Bytes bytes;
  try {
    bytes = Value::to_cbor(dict);
  } catch (const std::exception&) {
    return false;
  }
  if (!encryptWithKey(bytes, keyString(), kZeroFirstKeyByte)) return false;
  return platform::storage::writeFileAtomically(path, crypto::toString(bytes));
}

void DiskCache::onQueue(const std::function<void()>& task) {
  // Waiting on the queue from one of its own blocks would never end: run in place instead.
  if (queue_->isCurrent()) {
    task();
  } else {
    queue_->sync(task);
  }
}

void DiskCache::save(std::string file, std::string key, std::optional<Value> value) {
  queue_->async([this, file = std::move(file), key = std::move(key), value = std::move(value)]() mutable {
    auto slot = std::make_pair(file, key);
    memory_.erase(slot);
    const fs::path path = pathFor(file);
    Contents c = read(path);
    Value dict = c.unreadable ? Value::object() : std::move(c.dict);
    if (value) {
      dict[key] = *value;
      memory_[slot] = std::move(*value);
    } else {
      dict.erase(key);
    }
    write(path, dict);
  });
}

std::optional<Value> DiskCache::load(const std::string& file, const std::string& key) {
  std::optional<Value> result;
  onQueue([&] {
    if (auto it = memory_.find({file, key}); it != memory_.end()) {
      result = it->second;
      return;
    }
    const fs::path path = pathFor(file);
    Contents c = read(path);
    if (c.unreadable) {
      std::error_code ec;
      fs::remove(path, ec);
      return;
    }
    if (auto it = c.dict.find(key); it != c.dict.end()) result = std::move(*it);
  });
  return result;
}

std::optional<Value> DiskCache::loadAll(const std::string& file) {
  std::optional<Value> result;
  onQueue([&] {
    const fs::path path = pathFor(file);
    Contents c = read(path);
    if (c.unreadable) {
      std::error_code ec;
      fs::remove(path, ec);
      return;
    }
    result = std::move(c.dict);
  });
  return result;
}

void DiskCache::saveLRU(const std::string& file, const std::string& key, Value& data) {
  // Only an object can carry the stamp; anything else is refused and the file left as it is.
  if (!data.is_object()) return;
  const fs::path path = pathFor(file);
  Contents c = read(path);
  Value dict = c.unreadable ? Value::object() : std::move(c.dict);
  if (dict.size() >= 2) Util::removeLRUObject(dict);
  data[std::string(Util::kLocalStoredTimestampKey)] = std::to_string(nowWholeSeconds());
  dict[key] = data;
  write(path, dict);
}

void DiskCache::removeFile(const std::string& file) {
  onQueue([&] {
    std::error_code ec;
    fs::remove(pathFor(file), ec);
    for (auto it = memory_.begin(); it != memory_.end();) {
      it = it->first.first == file ? memory_.erase(it) : std::next(it);
    }
  });
}

}  // namespace melvo

// ---------------------------------------------------------------------------------------------
// Util

namespace melvo::Util {

platform::DispatchQueue& backgroundQueue() { return DiskCache::current().queue(); }

fs::path pathForDataFile(std::string_view name) { return DiskCache::current().pathFor(name); }

void saveDataToDisk(std::string_view file, std::string_view key, const Value* data) {
  DiskCache::current().save(std::string(file), std::string(key),
                            data ? std::optional<Value>(*data) : std::nullopt);
}

std::optional<Value> loadDataFromDisk(std::string_view file, std::string_view key) {
  return DiskCache::current().load(std::string(file), std::string(key));
}

std::optional<Value> loadAllDataFromDisk(std::string_view file) {
  return DiskCache::current().loadAll(std::string(file));
}

void saveDataToDiskLRU(std::string_view file, std::string_view key, Value& data) {
  DiskCache::current().saveLRU(std::string(file), std::string(key), data);
}

void removeLRUObject(Value* dict) {
  if (dict == nullptr || !dict->is_object()) return;
  std::int64_t oldest = static_cast<std::int64_t>(nowWholeSeconds());
  std::optional<std::string> victim;
  for (auto it = dict->begin(); it != dict->end(); ++it) {
    const Value* stamp = get(*it, kLocalStoredTimestampKey);
    if (stamp == nullptr) continue;
    std::int64_t when;
    if (stamp->is_string()) {
      when = foundation_detail::leadingInteger(stamp->get_ref<const std::string&>());
    } else if (stamp->is_number() || stamp->is_boolean()) {
      when = Util_n::intFrom(stamp);
    } else {
      continue;  // not a time: never the oldest
    }
    if (when < oldest) {
      oldest = when;
      victim = it.key();
    }
  }
  if (victim) dict->erase(*victim);
}

void clearCacheData() {
  for (std::string_view key : {kCurrentDefaultConfigKey, kHomeKey, kUserMyMusicKey}) {
    saveDataToDisk(kDefaultConfigFile, key, nullptr);
  }
}

void removeDataFile(std::string_view file) { DiskCache::current().removeFile(std::string(file)); }

}  // namespace melvo::Util
